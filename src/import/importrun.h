// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "qbxml/exchange.h"
#include "source/bidloreader.h"

#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace common {
class UserInterface;
}

namespace journal {
class Journal;
struct RunEntry;
} // namespace journal

namespace qbxml {
struct JobState;
}
namespace settings {
class SettingsStore;
}

namespace importing {

struct JobCheck;
struct EarlierImports;
struct JobUpdate;

// How far an import got.
enum class ImportOutcome {
    Refused,  // a start check failed; nothing was read or sent
    Stopped,  // the job's check found an error, or the user did not go ahead; nothing was sent
    NotSent,  // the run ended before its document was handed to QuickBooks
    Declined, // the user (or the command line's options) said no to a question; nothing was sent
    Completed // the document was handed over; the result records tell how it went
};

// One import of a Bidlo file into QuickBooks, shared by the desktop program, the command line and
// the tests. The checks of the Import File button come first, then the run: read the file, open a
// session, prepare the job records, build one request document stage by stage as the settings
// allow, send it, and turn the response into result records. Every outcome reaches the user
// through the user interface and the state's result records; a failure never escapes.
class ImportRun
{
public:
    ImportRun(qbxml::JobState &state,
              settings::SettingsStore &store,
              common::UserInterface &ui,
              processor::RequestProcessorFactory processorFactory);

    // The Import File button: the start checks, then the run. selectedFileName is the file list's
    // selection (empty when nothing is selected); path is the full path formed from it.
    ImportOutcome start(const QString &selectedFileName, const QString &path);

    // The start checks alone: true when the run may begin.
    bool passesStartChecks(const QString &selectedFileName, const QString &path);

    // The run itself, without the start checks.
    ImportOutcome run(const QString &path);

    // Whether the job's check before the run also asks QuickBooks what it holds (read-only
    // queries on the query channel), so that the user sees what will be created, modified and
    // used. Off by default: the check then looks at the file and the settings alone.
    void setCompanyCheck(bool on) { m_companyCheck = on; }
    // Whether that look goes into the import's own session, opened for it (QuickBooks then opens
    // the company once for the whole run). Only for a caller whose approval does not wait for a
    // person: a preview held open would hold the session, and the company, with it.
    void setCheckInImportSession(bool on) { m_checkInImportSession = on; }

    // Who sees the job's check before anything is sent (the desktop program's preview, the
    // command line's printed problems) and answers whether the import goes ahead; it may not
    // while an error stands. Without one, errors are shown in one message and stop the run.
    using Approval = std::function<bool(const importing::JobCheck &report)>;
    void setApproval(Approval approval) { m_approval = std::move(approval); }

    // Keeps a record of every run in the journal, and checks it before sending: when the job's
    // last import went into another company file, or the job was imported into this company
    // before (or QuickBooks holds an estimate for its customer:job), the user is asked first (see
    // Question). Without a journal the run neither asks nor records.
    void setJournal(std::shared_ptr<journal::Journal> journal);

    // For a run of a job from the Web Connector service's queue: the job's number there, and the
    // path the file was queued from, which the journal keeps in place of the path of the copy the
    // run reads.
    void setQueuedJob(qint64 number, const QString &queuedPath)
    {
        m_queuedJob = number;
        m_queuedPath = queuedPath;
    }

    // The journal entry's number of the last run; 0 when it was not recorded.
    qint64 recordedRun() const { return m_recordedRun; }

private:
    bool approveJob(const QString &path);
    // Both ask QuickBooks through the factory given: the import's own session.
    bool checkEarlierImports(const processor::RequestProcessorFactory &factory);
    bool prepareUpdate(const processor::RequestProcessorFactory &factory);
    // The run's journal entry from the writer's notes and the result records read so far (none
    // before the answer came back).
    journal::RunEntry journalEntry(bool responseRead) const;
    void recordBeforeSending();
    void recordInJournal();
    bool stageEnabled(const QString &switchKey) const;
    void letQueryAnswerGo();
    void buildAndSend();
    void handleError(const QString &description);
    void reportEstimate();

    qbxml::JobState &m_state;
    settings::SettingsStore &m_store;
    common::UserInterface &m_ui;
    processor::RequestProcessorFactory m_processorFactory;
    bool m_documentHandedOver = false;
    bool m_responseRead = false;
    QString m_jobSha256;
    // The text the approved check read: the run imports these bytes, not the file read again.
    std::optional<source::SourceText> m_checkedSource;
    bool m_companyCheck = false;
    bool m_checkInImportSession = false;
    // The import's session when the check opened it; the run sends its document in it.
    std::unique_ptr<qbxml::ExchangeSession> m_session;
    Approval m_approval;
    bool m_declined = false;
    std::shared_ptr<journal::Journal> m_journal;
    // Set when the job was imported before and the user chose to go on: what is there already.
    std::shared_ptr<importing::EarlierImports> m_earlier;
    bool m_importMissingOnly = false;
    // Set when the user chose to update what earlier imports created.
    std::shared_ptr<importing::JobUpdate> m_update;
    QString m_rerunChoice;
    QHash<QString, QString> m_valuesBefore;
    // The custom values this run changes or removes, as they were, by record name.
    QHash<QString, QString> m_customValuesBefore;
    qint64 m_recordedRun = 0;
    QString m_path; // the job file of the run
    qint64 m_queuedJob = 0;
    QString m_queuedPath;
};

} // namespace importing
