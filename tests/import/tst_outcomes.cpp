// SPDX-License-Identifier: GPL-3.0-or-later
//
// What an import's result records come to: the lines the desktop program and the command line
// show, the counts and the summary, all from the same records and the one rule for failure.
#include "import/outcomes.h"

#include <QTest>

using namespace importing;
using qbxml::ResultKind;
using qbxml::ResultRecord;

namespace {

ResultRecord status(qint64 id,
                    const QString &requestKind,
                    const QString &recordType,
                    const QString &name,
                    const QString &severity,
                    const QString &code,
                    const QString &message = QStringLiteral("Status OK"),
                    const QString &party = {},
                    const QString &recordId = {})
{
    ResultRecord record;
    record.requestId = id;
    record.requestKind = requestKind;
    record.recordType = recordType;
    record.recordName = name;
    record.statusSeverity = severity;
    record.statusCode = code;
    record.statusMessage = message;
    record.party = party;
    record.recordId = recordId;
    record.kind = qbxml::statusKind(severity, code);
    record.message = requestKind + QStringLiteral(" [RequestID:") + QString::number(id)
        + QStringLiteral("] ") + message;
    record.action = qbxml::recordAction(requestKind, severity, code);
    return record;
}

// An import in which a little of everything happens, in the order the parser lists records.
QList<ResultRecord> mixedImport()
{
    const QString held = QStringLiteral("Object \"8-9\" specified in the request cannot be "
                                        "processed because it is already in use.");
    return {
        status(1,
               "ItemNonInventoryQuery",
               "ItemNonInventory",
               "Tile",
               "Info",
               "0",
               "Status OK",
               {},
               "8-1"),
        status(2,
               "ItemNonInventoryQuery",
               "ItemNonInventory",
               "Grout",
               "Warn",
               "500",
               "could not be found"),
        status(3,
               "ItemNonInventoryQuery",
               "ItemNonInventory",
               "Base",
               "Warn",
               "500",
               "could not be found"),
        status(4,
               "ItemNonInventoryQuery",
               "ItemNonInventory",
               "Odd",
               "Error",
               "3000",
               "The query failed"),
        status(10,
               "CustomerAdd",
               "Customer",
               "Smith",
               "Error",
               "3100",
               "The name \"Smith\" of the list element is already in use."),
        status(11, "CustomerAdd", "Customer", "Smith:Kitchen", "Info", "0", "Status OK", {}, "8-2"),
        status(12, "VendorAdd", "Vendor", "Midwest Cabinet Co.", "Info", "0", "Status OK", {}, "8-3"),
        status(13,
               "ItemNonInventoryAdd",
               "ItemNonInventory",
               "Cabinets:Base",
               "Warn",
               "530",
               "Something to note",
               {},
               "8-4"),
        status(14, "ItemNonInventoryMod", "ItemNonInventory", "Tile", "Error", "3175", held),
        status(15, "DataExtMod", "DataExt", "Cost Code of Tile", "Info", "0", "Status OK", "Tile"),
        status(16, "EstimateAdd", "Estimate", "57", "Info", "0", "Status OK", "Smith:Kitchen", "1A-1"),
        status(17,
               "PurchaseOrderAdd",
               "PurchaseOrder",
               "Midwest Cabinet Co.",
               "Error",
               "3140",
               "There is an invalid reference",
               "Midwest Cabinet Co."),
        {ResultKind::Warning, "The run could not be recorded in the journal."},
    };
}

} // namespace

class tst_Outcomes : public QObject
{
    Q_OBJECT

private slots:
    void linesNameRecordsAndFoldTheItemQuery();
    void verboseLinesAreTheResultList();
    void countsAndSummaryFollowTheOneRuleForFailure();
    void summaryOfNothing();
};

void tst_Outcomes::linesNameRecordsAndFoldTheItemQuery()
{
    const QList<OutcomeLine> expected{
        // The expected answers of the item query are one line where the first stood; the query
        // QuickBooks refused stays an error of its own.
        {ResultKind::Information, "Item query: 1 of 3 items are in QuickBooks already, 2 are new"},
        {ResultKind::Error, "Item Odd: failed: The query failed"},
        // A name QuickBooks holds already is used, not a warning.
        {ResultKind::Information, "Customer Smith: already in QuickBooks, used"},
        {ResultKind::Information, "Job Smith:Kitchen: created"},
        {ResultKind::Information, "Vendor Midwest Cabinet Co.: created"},
        {ResultKind::Warning, "Item Cabinets:Base: created; QuickBooks warns: Something to note"},
        {ResultKind::Error,
         "Item Tile: failed: Object \"8-9\" specified in the request cannot be processed because "
         "it is already in use."},
        {ResultKind::Information, "Custom value Cost Code of Tile: modified"},
        {ResultKind::Information, "Estimate #57 for Smith:Kitchen: created"},
        {ResultKind::Error,
         "Purchase order for Midwest Cabinet Co.: failed: There is an invalid reference"},
        {ResultKind::Warning, "The run could not be recorded in the journal."},
    };
    const QList<OutcomeLine> lines = outcomeLines(mixedImport());
    for (qsizetype index = 0; index < qMin(lines.size(), expected.size()); ++index) {
        QCOMPARE(lines.at(index).text, expected.at(index).text);
        QCOMPARE(lines.at(index).kind, expected.at(index).kind);
    }
    QCOMPARE(lines.size(), expected.size());
}

void tst_Outcomes::verboseLinesAreTheResultList()
{
    const QList<ResultRecord> records = mixedImport();
    const QList<OutcomeLine> lines = outcomeLines(records, Verbosity::Verbose);
    QCOMPARE(lines.size(), records.size());
    for (qsizetype index = 0; index < records.size(); ++index) {
        QCOMPARE(lines.at(index).text, records.at(index).message);
        QCOMPARE(lines.at(index).kind, records.at(index).kind);
    }
}

void tst_Outcomes::countsAndSummaryFollowTheOneRuleForFailure()
{
    QList<ResultRecord> records = mixedImport();
    // The held item, the refused purchase order and the refused query fail; the name in use and
    // the warnings do not. The item added with a warning (530, not 0) is not counted as created.
    QCOMPARE(summaryLine(records),
             QStringLiteral("Created 1 customer, 1 vendor, 1 estimate; modified 1; 3 failed."));
    QVERIFY(anyFailure(records));

    // A failure of the run itself counts too, as it makes the exit status 1.
    records.append({ResultKind::Error, "Program Error: Error while parsing response XML!"});
    QCOMPARE(countOutcomes(records).failed, 4);

    const QList<ResultRecord> clean{records.at(4), records.at(5)};
    QVERIFY(!anyFailure(clean));
    QCOMPARE(countOutcomes(clean).failed, 0);
}

void tst_Outcomes::summaryOfNothing()
{
    QCOMPARE(summaryLine(QList<ResultRecord>()),
             QStringLiteral("Created nothing; modified 0; 0 failed."));
}

QTEST_GUILESS_MAIN(tst_Outcomes)
#include "tst_outcomes.moc"
