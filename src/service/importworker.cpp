// SPDX-License-Identifier: GPL-3.0-or-later
#include "importworker.h"

#include "common/userinterface.h"
#include "journal/journal.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace service {

namespace {

// Keeps the messages of the run for the job's report; statuses are not kept. Nobody is there to
// answer a question: it is answered as the job's answers say, and one they do not answer is
// declined (nothing is sent). The question is kept in the report either way, so that the user
// reads what was found.
class RecordingUserInterface : public common::UserInterface
{
public:
    RecordingUserInterface(QList<JobMessage> &messages, const JobAnswers &answers)
        : m_messages(messages)
        , m_answers(answers)
    {}

    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override
    {
        m_messages.append({text, icon, title});
    }
    void setStatus(const QString &) override {}

    int choose(common::Question question, const QString &text, const QStringList &answers) override
    {
        int answer = -1;
        if (question == common::Question::Rerun) {
            if (const std::optional<common::RerunChoice> choice
                = common::rerunChoiceNamed(m_answers.rerun))
                answer = int(*choice);
        } else if (question == common::Question::CompanyChanged && m_answers.companyChangedOk)
            answer = 0;
        if (answer < 0 || answer >= answers.size()) {
            m_declined = question;
            m_messages.append({text, common::MessageIcon::Exclamation, QStringLiteral("Question")});
            return -1;
        }
        m_messages.append(
            {text + QStringLiteral("\nAnswer given when the job was queued: ") + answers.at(answer),
             common::MessageIcon::Information,
             QStringLiteral("Question")});
        return answer;
    }

    // The question no answer was given for, if one was asked.
    std::optional<common::Question> declined() const { return m_declined; }

private:
    QList<JobMessage> &m_messages;
    const JobAnswers &m_answers;
    std::optional<common::Question> m_declined;
};

// The command that queues the job again with the answers it had and the one it lacked.
QString retryCommand(qint64 id, JobAnswers answers)
{
    QString command = QStringLiteral("corvix-cli queue --retry %1").arg(id);
    if (!answers.rerun.isEmpty())
        command += QStringLiteral(" --rerun ") + answers.rerun;
    if (answers.companyChangedOk)
        command += QStringLiteral(" --company-changed-ok");
    return command;
}

} // namespace

ImportWorker::ImportWorker(QueuedJob job, std::shared_ptr<Conversation> conversation)
    : m_job(std::move(job))
    , m_conversation(std::move(conversation))
{}

void ImportWorker::run()
{
    RecordingUserInterface ui(m_report.messages, m_job.answers);
    // The reader takes a file and writes its work copy beside it: the job's bytes as they were
    // queued go into a folder of their own, removed with everything in it afterwards.
    QTemporaryDir folder;
    const QString fileName = QFileInfo(m_job.fileName).fileName();
    const QString path = folder.filePath(fileName.isEmpty() ? QStringLiteral("job.txt") : fileName);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(m_job.content) != m_job.content.size() || !file.flush()) {
        m_report.results.append({qbxml::ResultKind::Error,
                                 QStringLiteral("Program Error: Cannot write the job to %1")
                                     .arg(QDir::toNativeSeparators(path))});
        m_outcome = importing::ImportOutcome::NotSent;
        return;
    }
    file.close();

    settings::SettingsStore store;
    qbxml::JobState state;
    state.settings.load(store);
    // The request and response are in the logs; nothing of the service shows them again.
    state.keepImportTexts = false;
    const std::shared_ptr<Conversation> conversation = m_conversation;
    importing::ImportRun run(state, store, ui, [conversation] {
        return std::make_unique<ServiceProcessor>(conversation);
    });
    // On record as a direct import is, opened on this thread (a database connection serves the
    // thread that opened it). A journal that cannot be opened does not stop the import.
    const auto journal = journal::Journal::open();
    if (journal) {
        run.setJournal(journal.value());
        // Jobs queued before their path was kept are known by their file name.
        run.setQueuedJob(m_job.id, m_job.sourcePath.isEmpty() ? m_job.fileName : m_job.sourcePath);
    } else {
        ui.showMessage(journal.error()
                           + QStringLiteral("\nThe import goes ahead without a record in the "
                                            "journal."),
                       common::MessageIcon::Exclamation,
                       QStringLiteral("Error"));
    }
    m_outcome = run.start(fileName, path);
    m_report.results = state.results;
    m_estimateNumber = state.estimateNumber;
    if (run.recordedRun())
        ui.showMessage(QStringLiteral("Recorded as run %1 in the journal.").arg(run.recordedRun()),
                       common::MessageIcon::Information,
                       QStringLiteral("Corvix"));

    if (m_outcome != importing::ImportOutcome::Declined)
        return;
    JobAnswers wanted = m_job.answers;
    QString guidance;
    if (ui.declined() == common::Question::CompanyChanged) {
        wanted.companyChangedOk = true;
        m_declined = QStringLiteral("not sent: the job's last import went into another company "
                                    "file; to import it into this one: %1")
                         .arg(retryCommand(m_job.id, wanted));
        guidance = QStringLiteral("Nothing was sent to QuickBooks: the job's last import went "
                                  "into another company file than the one the Web Connector has "
                                  "open, and nobody was there to answer. To import it into the "
                                  "company that is open, queue it again:\n%1")
                       .arg(retryCommand(m_job.id, wanted));
    } else if (ui.declined() == common::Question::EditedSince) {
        // The queue takes no answer to this question: overwriting edits made in QuickBooks is
        // for someone who has looked at them.
        m_declined = QStringLiteral("not sent: records the update would change were edited in "
                                    "QuickBooks since the last import");
        guidance = QStringLiteral("Nothing was sent to QuickBooks: the estimate or purchase "
                                  "orders the update would change were edited in QuickBooks "
                                  "since the last import (see the question above). Look at them "
                                  "in QuickBooks; to overwrite the edits, import the job on the "
                                  "computer with QuickBooks with 'corvix-cli import FILE --rerun "
                                  "update --overwrite-edited'.");
    } else {
        wanted.rerun = QStringLiteral("update");
        const QString update = retryCommand(m_job.id, wanted);
        wanted.rerun = QStringLiteral("missing");
        const QString missing = retryCommand(m_job.id, wanted);
        wanted.rerun = QStringLiteral("all");
        const QString all = retryCommand(m_job.id, wanted);
        m_declined = QStringLiteral("not sent: the job was imported before; to import it "
                                    "again: %1 (or --rerun missing, --rerun all)")
                         .arg(update);
        guidance = QStringLiteral("Nothing was sent to QuickBooks: the job was imported before, "
                                  "and nobody was there to answer. To import it again, queue it "
                                  "again with an answer:\n%1\n    changes the estimate and "
                                  "purchase orders in place;\n%2\n    imports what is missing (no "
                                  "second estimate, and no second purchase order for a vendor "
                                  "that has one);\n%3\n    imports everything again.")
                       .arg(update, missing, all);
    }
    ui.showMessage(guidance, common::MessageIcon::Critical, QStringLiteral("Corvix"));
}

} // namespace service
