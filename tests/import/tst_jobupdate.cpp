// SPDX-License-Identifier: GPL-3.0-or-later
//
// A revised job imported again with --rerun update, through corvix-cli and the sandbox company:
// the estimate and purchase orders are changed in place and end up as a fresh import of the
// revised job would make them; an undo gives back what the first import made; edits made in
// QuickBooks since stop the update unless --overwrite-edited is given.
#include "import/jobupdate.h"
#include "qbxml/requests/heldtransaction.h"
#include "support/journalfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using testsupport::cli;
using testsupport::CliOutcome;
using testsupport::diagnosis;
using testsupport::exampleJob;

namespace {

// The example job revised (examples/kitchen-remodel-revised.txt): two quantities changed (studs
// 48 -> 60, drywall 22 -> 25), one line added (crown molding from the cabinet maker), one removed
// (the GFCI outlets), every line of the countertop maker removed, and a new vendor with a group
// and a line.
QByteArray revisedJob()
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel-revised.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A transaction as compared: its lines without their ids, and its total.
struct Compared
{
    QList<qbxml::HeldLine> lines;
    QString total;
    QString refNumber;
    QString memo;

    friend bool operator==(const Compared &a, const Compared &b)
    {
        return a.lines == b.lines && a.total == b.total;
    }
};

char *toString(const Compared &compared)
{
    QStringList lines;
    for (const qbxml::HeldLine &line : compared.lines)
        lines.append(QStringLiteral("%1 %2 x %3 = %4 (+%5)")
                         .arg(line.item, line.quantity, line.rate, line.amount, line.markupRate));
    return qstrdup(qPrintable(QStringLiteral("total %1: ").arg(compared.total)
                              + lines.join(QStringLiteral("; "))));
}

} // namespace

class tst_JobUpdate
    : public QObject
    , private testsupport::JournalFixture
{
    Q_OBJECT

    // What the company holds: the estimates, and the purchase orders by vendor.
    struct Holdings
    {
        QList<Compared> estimates;
        QHash<QString, Compared> orders;
        int orderCount = 0;
    };

    Holdings holdings() const
    {
        const QString request = writeFile(
            QStringLiteral("holdings.xml"),
            "<?xml version=\"1.0\"?><?qbxml version=\"13.0\"?><QBXML>"
            "<QBXMLMsgsRq onError=\"continueOnError\">"
            "<EstimateQueryRq><IncludeLineItems>true</IncludeLineItems></EstimateQueryRq>"
            "<PurchaseOrderQueryRq><IncludeLineItems>true</IncludeLineItems>"
            "</PurchaseOrderQueryRq></QBXMLMsgsRq></QBXML>");
        const CliOutcome sent = cli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
        Holdings found;
        for (qbxml::HeldTransaction txn : qbxml::parseHeldTransactions(sent.out)) {
            for (qbxml::HeldLine &line : txn.lines)
                line.txnLineId.clear();
            const Compared compared{txn.lines, txn.total, txn.refNumber, txn.memo};
            if (txn.isEstimate()) {
                found.estimates.append(compared);
            } else {
                found.orders.insert(txn.party, compared);
                ++found.orderCount;
            }
        }
        return found;
    }

    // Sets the memo of the company's only estimate, as a user would in QuickBooks.
    void editEstimateMemo(const QString &memo)
    {
        const std::unique_ptr<CompanyFile> held = company();
        const processor::sandbox::TxnRecord estimate
            = held->txns(QStringLiteral("Estimate")).first();
        const QString request
            = writeFile(QStringLiteral("memo.xml"),
                        QStringLiteral(
                            "<?xml version=\"1.0\"?><?qbxml version=\"13.0\"?><QBXML>"
                            "<QBXMLMsgsRq onError=\"stopOnError\"><EstimateModRq><EstimateMod>"
                            "<TxnID>%1</TxnID><EditSequence>%2</EditSequence><Memo>%3</Memo>"
                            "</EstimateMod></EstimateModRq></QBXMLMsgsRq></QBXML>")
                            .arg(estimate.txnId, estimate.editSequence, memo)
                            .toUtf8());
        const CliOutcome sent = cli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
        QVERIFY2(sent.out.contains(QStringLiteral("statusCode=\"0\"")), qPrintable(diagnosis(sent)));
    }

private slots:
    void init() { setUpProgramFolder(); }

    // A held line is kept by the first new line of its item (without letter case), each held line
    // once and in order; a line the held transaction does not have is new (-1).
    void linesAreKeptByItemInOrder_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("same lines")
            << QStringList{"A", "B"} << QStringList{"A", "B"} << QStringList{"1", "2"};
        QTest::newRow("reordered, one new")
            << QStringList{"A", "B"} << QStringList{"C", "B", "A"} << QStringList{"-1", "2", "1"};
        QTest::newRow("an item twice") << QStringList{"A", "B", "A"} << QStringList{"A", "A", "A"}
                                       << QStringList{"1", "3", "-1"};
        QTest::newRow("letter case")
            << QStringList{"Lumber:Stud"} << QStringList{"lumber:STUD"} << QStringList{"1"};
        QTest::newRow("all removed") << QStringList{"A"} << QStringList{} << QStringList{};
    }

    void linesAreKeptByItemInOrder()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, items);
        QFETCH(QStringList, ids);
        QList<qbxml::HeldLine> lines;
        for (qsizetype index = 0; index < held.size(); ++index) {
            qbxml::HeldLine line;
            line.txnLineId = QString::number(index + 1);
            line.item = held.at(index);
            lines.append(line);
        }
        QCOMPARE(importing::keptLineIds(lines, items), ids);
    }

    // The update leaves the company as a fresh import of the revised job leaves an empty one,
    // with the first import's estimate number; its undo gives back the first import's.
    void updateMatchesAFreshImportAndUndoGivesTheFirstBack()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        const Holdings first = holdings();
        QCOMPARE(first.estimates.size(), 1);
        QCOMPARE(first.orderCount, 5);

        const QString revised = writeFile(QStringLiteral("revised.txt"), revisedJob());
        const CliOutcome update = cli({QStringLiteral("import"),
                                       revised,
                                       QStringLiteral("--rerun"),
                                       QStringLiteral("update")});
        QVERIFY2(update.status == 0, qPrintable(diagnosis(update)));
        QVERIFY2(update.out.contains(
                     QStringLiteral("Estimate #%1").arg(first.estimates.first().refNumber)),
                 qPrintable(update.out));
        // The summary counts the dropped vendor's purchase order among what the update did.
        QVERIFY2(update.out.contains(QStringLiteral("; deleted 1; 0 failed.")),
                 qPrintable(update.out));
        const Holdings updated = holdings();

        // The same company folder would hold the update: a fresh one takes the revised job.
        std::unique_ptr<QTemporaryDir> updatedHome = std::move(m_home);
        setUpProgramFolder();
        const QString fresh = writeFile(QStringLiteral("revised.txt"), revisedJob());
        QCOMPARE(cli({QStringLiteral("import"), fresh}).status, 0);
        const Holdings expected = holdings();
        m_home = std::move(updatedHome);
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());

        QCOMPARE(updated.estimates.size(), 1);
        QCOMPARE(updated.estimates.first().refNumber, first.estimates.first().refNumber);
        QCOMPARE(updated.estimates.first(), expected.estimates.first());
        QVERIFY2(updated.orderCount == expected.orderCount, qPrintable(diagnosis(update)));
        QCOMPARE(updated.orders.keys().size(), expected.orders.keys().size());
        for (auto order = expected.orders.cbegin(); order != expected.orders.cend(); ++order)
            QCOMPARE(updated.orders.value(order.key()), order.value());
        QVERIFY(!updated.orders.contains(QStringLiteral("Stone Crafters Countertops")));
        // The purchase orders of vendors still in the job keep their numbers.
        QCOMPARE(updated.orders.value(QStringLiteral("Midwest Cabinet Co.")).refNumber,
                 first.orders.value(QStringLiteral("Midwest Cabinet Co.")).refNumber);

        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        QVERIFY2(undo.out.contains(QStringLiteral("(QuickBooks gives it a new number)")),
                 qPrintable(undo.out));
        const Holdings undone = holdings();
        QCOMPARE(undone.estimates.size(), 1);
        QCOMPARE(undone.estimates.first().refNumber, first.estimates.first().refNumber);
        QCOMPARE(undone.estimates.first(), first.estimates.first());
        QCOMPARE(undone.orderCount, first.orderCount);
        for (auto order = first.orders.cbegin(); order != first.orders.cend(); ++order)
            QCOMPARE(undone.orders.value(order.key()), order.value());
        QVERIFY(!undone.orders.contains(QStringLiteral("Tile Masters")));

        // The order added again is the job's: importing what is missing adds no second one for
        // its vendor, and the removal lists it among the job's records.
        const CliOutcome missing = cli({QStringLiteral("import"),
                                        exampleJobPath(),
                                        QStringLiteral("--rerun"),
                                        QStringLiteral("missing")});
        QVERIFY2(missing.status == 0, qPrintable(diagnosis(missing)));
        QCOMPARE(holdings().orderCount, first.orderCount);
        const CliOutcome removal = cli({QStringLiteral("remove"), exampleJobPath()});
        static const QRegularExpression addedAgain(
            QStringLiteral("Stone Crafters Countertops, total [0-9.]+, run [0-9]+\\)"));
        QVERIFY2(removal.out.contains(addedAgain), qPrintable(diagnosis(removal)));
    }

    // The check shows what the update would change as a difference, in text and in JSON, and
    // sends nothing.
    void checkShowsTheDifference()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        const QString revised = writeFile(QStringLiteral("revised.txt"), revisedJob());
        const Holdings before = holdings();

        const CliOutcome text = cli(
            {QStringLiteral("check"), QStringLiteral("--rerun"), QStringLiteral("update"), revised});
        QVERIFY2(text.status == 0, qPrintable(diagnosis(text)));
        for (const char *line :
             {"Estimate #1 for Ren\u00e9e Henderson:Henderson Kitchen Remodel: modified",
              "  changed Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8: Quantity 48 -> 60, "
              "Amount 199.20 -> 249.00",
              "  added Midwest Cabinet Co.:Cabinets:Crown Molding",
              "  removed Bright Spark Electric:Electrical:GFCI Outlet 20A",
              "  kept Prairie Lumber & Supply:Framing:Framing Labor",
              "Purchase order #3 for Stone Crafters Countertops: deleted",
              "Purchase order for Tile Masters: added"})
            QVERIFY2(text.out.contains(QString::fromUtf8(line)), qPrintable(text.out + line));

        const CliOutcome json = cli({QStringLiteral("check"),
                                     QStringLiteral("--rerun"),
                                     QStringLiteral("update"),
                                     QStringLiteral("--format"),
                                     QStringLiteral("json"),
                                     revised});
        const QJsonObject update = QJsonDocument::fromJson(json.out.toUtf8())
                                       .object()
                                       .value(QStringLiteral("plan"))
                                       .toObject()
                                       .value(QStringLiteral("update"))
                                       .toObject();
        const QJsonArray transactions = update.value(QStringLiteral("transactions")).toArray();
        QVERIFY2(transactions.size() == 7, qPrintable(json.out)); // the estimate, 6 orders
        const QJsonObject estimate = transactions.first().toObject();
        QCOMPARE(estimate.value(QStringLiteral("change")).toString(), QStringLiteral("modified"));
        QCOMPARE(estimate.value(QStringLiteral("number")).toString(), QStringLiteral("1"));
        QCOMPARE(estimate.value(QStringLiteral("totalBefore")).toString(),
                 QStringLiteral("7941.54"));
        const QJsonObject stud = estimate.value(QStringLiteral("lines")).toArray().at(1).toObject();
        QCOMPARE(stud.value(QStringLiteral("change")).toString(), QStringLiteral("changed"));
        QCOMPARE(stud.value(QStringLiteral("values")).toObject().value(QStringLiteral("Quantity")),
                 QJsonValue(QJsonObject{{QStringLiteral("before"), QStringLiteral("48")},
                                        {QStringLiteral("after"), QStringLiteral("60")}}));
        QCOMPARE(transactions.last().toObject().value(QStringLiteral("change")).toString(),
                 QStringLiteral("deleted"));
        QCOMPARE(update.value(QStringLiteral("editedSince")).toArray().size(), 0);

        const Holdings after = holdings();
        QCOMPARE(after.estimates.first(), before.estimates.first());
        QCOMPARE(after.orderCount, before.orderCount);
    }

    // An estimate edited in QuickBooks since the import is not overwritten: the update names it
    // and sends nothing; with --overwrite-edited it goes ahead.
    void editsMadeSinceStopTheUpdate()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        editEstimateMemo(QStringLiteral("Customer asked for soft-close hinges"));
        const QString revised = writeFile(QStringLiteral("revised.txt"), revisedJob());
        const Holdings before = holdings();

        const CliOutcome stopped = cli({QStringLiteral("import"),
                                        revised,
                                        QStringLiteral("--rerun"),
                                        QStringLiteral("update")});
        QVERIFY2(stopped.status != 0, qPrintable(diagnosis(stopped)));
        QVERIFY2(stopped.err.contains(
                     QStringLiteral("memo is now \"Customer asked for soft-close hinges\"")),
                 qPrintable(diagnosis(stopped)));
        QVERIFY(stopped.err.contains(
            QStringLiteral("Estimate #%1").arg(before.estimates.first().refNumber)));
        QVERIFY(stopped.err.contains(QStringLiteral("--overwrite-edited")));
        const Holdings after = holdings();
        QCOMPARE(after.estimates.first(), before.estimates.first());
        QCOMPARE(after.estimates.first().memo,
                 QStringLiteral("Customer asked for soft-close hinges"));
        QCOMPARE(after.orderCount, before.orderCount);

        const CliOutcome overwritten = cli({QStringLiteral("import"),
                                            revised,
                                            QStringLiteral("--rerun"),
                                            QStringLiteral("update"),
                                            QStringLiteral("--overwrite-edited")});
        QVERIFY2(overwritten.status == 0, qPrintable(diagnosis(overwritten)));
        const Holdings updated = holdings();
        QCOMPARE(updated.estimates.size(), 1);
        QCOMPARE(updated.estimates.first().refNumber, before.estimates.first().refNumber);
        QVERIFY(updated.estimates.first().memo.isEmpty());
        QVERIFY(!(updated.estimates.first() == before.estimates.first()));
    }
};

QTEST_GUILESS_MAIN(tst_JobUpdate)
#include "tst_jobupdate.moc"
