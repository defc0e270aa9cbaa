// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "journal.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestnote.h"
#include "qbxml/resultrecord.h"

#include <QHash>
#include <QString>

namespace settings {
struct ProgramSettings;
class SettingsStore;
} // namespace settings

namespace journal {

// What the journal keeps of a run besides the requests: where the job came from, which company
// it went into and with which settings (a JSON object).
struct RunFacts
{
    RunKind kind = RunKind::Import;
    QString jobPath;
    // The SHA-256 of the job's bytes as the run read them; when empty, the file at jobPath is
    // read for it.
    QString jobSha256;
    QString jobName; // customer:job
    QString companyFile;
    QString companyName;
    QString settings;
    qint64 undoes = 0;
};

// The settings an import uses, as the journal keeps them: a JSON object of the settings held in
// memory, the stage switches read from the store, and the re-run choice when there was one.
QString settingsRecord(const settings::ProgramSettings &programSettings,
                       const settings::SettingsStore &store,
                       const QString &rerunChoice = {});

// The values of items before a run changed them, by ListID: a JSON object of paths below the
// item's record to their texts ("SalesAndPurchase/SalesPrice": "12.00"). They are the values the
// item query's reading kept with each item QuickBooks holds; where that reading kept none (its
// answer went the tree's way), they are read from the answer itself (every ItemNonInventoryRet
// in it).
QHash<QString, QString> itemValuesBefore(const QList<qbxml::ItemRecord> &items,
                                         const QString &itemQueryResponse);

// The journal entry of a removal or an undo from the request text it sent and the response
// QuickBooks gave: one record per request, in request order, with its status and what QuickBooks
// answered (ids, edit sequence, a transaction's number, party, date and total). A response that
// does not read gives records of requests without status, and the outcome says so.
RunEntry runEntry(const RunFacts &facts, const QString &requestText, const QString &responseText);

// The journal entry of an import from what the run already holds: the notes its request writer
// kept (one record per request, in request order, with what the request was about and the values
// before) joined by request id with the result records read from QuickBooks' response (status,
// ids, edit sequence, a transaction's number, party, date and total). Neither text is read again.
// When the response was not read, the records have no status and the outcome says so.
RunEntry runEntry(const RunFacts &facts,
                  const qbxml::RequestNotes &notes,
                  const QList<qbxml::ResultRecord> &results,
                  bool responseRead);

// The name of a custom value's record: "Cost Code of Acme:Stud".
QString customValueName(const QString &fieldName, const QString &itemFullName);

} // namespace journal
