// SPDX-License-Identifier: GPL-3.0-or-later
//
// Undo through corvix-cli and the sandbox company: what a run created is deleted, what it modified
// is put back, and what others use or changed since is left.
#include "support/journalfixture.h"

#include <QTest>

using testsupport::cli;
using testsupport::CliOutcome;
using testsupport::diagnosis;
using testsupport::exampleJob;

class tst_Undo
    : public QObject
    , private testsupport::JournalFixture
{
    Q_OBJECT

private slots:
    void init() { setUpProgramFolder(); }

    void undoLeavesAFreshCompany()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted estimate 1")),
                 qPrintable(diagnosis(undo)));
        QVERIFY(undo.out.contains(QStringLiteral("Deleted item Prairie Lumber & Supply:Framing")));
        QVERIFY(undo.out.contains(QStringLiteral("Recorded as run 2 in the journal.")));

        // Nothing the import made is left: a fresh company holds only its sales-tax codes (and
        // the estimate and purchase-order templates the company made for itself).
        const std::unique_ptr<CompanyFile> held = company();
        QCOMPARE(held->txns(QStringLiteral("Estimate")).size(), 0);
        QCOMPARE(held->txns(QStringLiteral("PurchaseOrder")).size(), 0);
        QCOMPARE(held->listRecords({QStringLiteral("ItemNonInventory")}).size(), 0);

        // Once only.
        const CliOutcome again
            = cli({QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--yes")});
        QCOMPARE(again.status, 1);
        QVERIFY2(again.err.contains(QStringLiteral("undone already")), qPrintable(again.err));
        QVERIFY(cli({QStringLiteral("history")}).out.contains(QStringLiteral("undo of run 1")));

        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        for (const char *type : {"Account", "Customer", "Vendor", "ItemSalesTax"})
            QCOMPARE(held->listRecords({QLatin1String(type)}).size(), 0);
    }

    void undoPutsAModifiedPriceBack()
    {
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);
        // The stud's price goes from 5.40 to 6.10 in a fixed file imported again.
        QByteArray text = exampleJob();
        text.replace(",4.15,5.40,", ",4.15,6.10,");
        const QString fixed = writeFile(QStringLiteral("fixed.txt"), text);
        const CliOutcome second = cli(
            {QStringLiteral("import"), fixed, QStringLiteral("--rerun"), QStringLiteral("missing")});
        QVERIFY2(second.status == 0, qPrintable(diagnosis(second)));
        const auto price = [this] {
            for (const auto &item : company()->listRecords({QStringLiteral("ItemNonInventory")})) {
                if (item.name == QLatin1String("2x4 Stud 92-5/8"))
                    return item.fields.section(QStringLiteral("<SalesPrice>"), 1).section(u'<', 0, 0);
            }
            return QString();
        };
        QCOMPARE(price(), QStringLiteral("6.10"));

        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        QCOMPARE(price(), QStringLiteral("5.40"));
        // The first run's estimate and orders stay: the undone run made none.
        QCOMPARE(txnIds(QStringLiteral("Estimate")).size(), 1);
    }

    // An import that changed, removed and added custom values of items an earlier import made:
    // its undo sets each back as it was, except one changed in QuickBooks since.
    void undoTakesCustomValuesBack()
    {
        QVERIFY(testsupport::mapCustomField(1, QStringLiteral("Cost Code"), 2));
        QCOMPARE(cli({QStringLiteral("import"), exampleJobPath()}).status, 0);

        // The second import changes the studs' cost code, empties the framing's, and adds a
        // second field (the vendor of the line) to every item.
        QVERIFY(testsupport::mapCustomField(2, QStringLiteral("Supplier"), 5));
        QByteArray text = exampleJob();
        text.replace("\"06-110\"", "\"06-111\"");
        text.replace("\"06-100\"", "\"\"");
        const QString second = writeFile(QStringLiteral("second.txt"), text);
        const CliOutcome changed = cli({QStringLiteral("import"),
                                        second,
                                        QStringLiteral("--rerun"),
                                        QStringLiteral("missing")});
        QVERIFY2(changed.status == 0, qPrintable(diagnosis(changed)));

        const QString stud = QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8");
        const QString framing = QStringLiteral("Prairie Lumber & Supply:Framing");
        const QString drywall = QStringLiteral("Prairie Lumber & Supply:Framing:1/2 Drywall 4x8");
        QCOMPARE(customValues(stud).value(QStringLiteral("Cost Code")), QStringLiteral("06-111"));
        QVERIFY(!customValues(framing).contains(QStringLiteral("Cost Code")));
        QCOMPARE(customValues(drywall).value(QStringLiteral("Supplier")),
                 QStringLiteral("Prairie Lumber & Supply"));

        // Somebody changes the studs' supplier in QuickBooks.
        const QString request
            = writeFile(QStringLiteral("supplier.xml"),
                        QStringLiteral(
                            "<?xml version=\"1.0\"?><?qbxml version=\"13.0\"?><QBXML>"
                            "<QBXMLMsgsRq onError=\"stopOnError\"><DataExtModRq><DataExtMod>"
                            "<OwnerID>0</OwnerID><DataExtName>Supplier</DataExtName>"
                            "<ListDataExtType>Item</ListDataExtType><ListObjRef><FullName>%1"
                            "</FullName></ListObjRef><DataExtValue>Acme</DataExtValue>"
                            "</DataExtMod></DataExtModRq></QBXMLMsgsRq></QBXML>")
                            .arg(stud.toHtmlEscaped())
                            .toUtf8());
        const CliOutcome sent = cli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
        QVERIFY2(sent.status == 0 && sent.out.contains(QStringLiteral("statusCode=\"0\"")),
                 qPrintable(diagnosis(sent)));

        const CliOutcome undo = cli({QStringLiteral("undo"), QStringLiteral("--yes")});
        QVERIFY2(undo.status == 0, qPrintable(diagnosis(undo)));
        QVERIFY2(undo.out.contains(QStringLiteral("Put back custom value Cost Code of ") + stud),
                 qPrintable(undo.out));
        QVERIFY(undo.out.contains(
            QStringLiteral("Left custom value Supplier of %1: changed in QuickBooks since run 2")
                .arg(stud)));
        QCOMPARE(customValues(stud),
                 (QHash<QString, QString>{{QStringLiteral("Cost Code"), QStringLiteral("06-110")},
                                          {QStringLiteral("Supplier"), QStringLiteral("Acme")}}));
        QCOMPARE(customValues(framing),
                 (QHash<QString, QString>{{QStringLiteral("Cost Code"), QStringLiteral("06-100")}}));
        QCOMPARE(customValues(drywall).keys(), QStringList{QStringLiteral("Cost Code")});
    }

    void undoKeepsWhatOthersUseAndWhatChanged()
    {
        const QString jobA = writeJob(QStringLiteral("a.txt"), "Smith", "Kitchen", "Acme Lumber");
        const QString jobB = writeJob(QStringLiteral("b.txt"), "Smith", "Kitchen 2", "Acme Lumber");
        QCOMPARE(cli({QStringLiteral("import"), jobA}).status, 0);
        QCOMPARE(cli({QStringLiteral("import"), jobB}).status, 0);

        const CliOutcome undo
            = cli({QStringLiteral("undo"), QStringLiteral("1"), QStringLiteral("--yes")});
        // A's own job and transactions go; the customer and vendor B uses stay, and so do the
        // items B's import modified since.
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted estimate 1")),
                 qPrintable(diagnosis(undo)));
        QVERIFY(undo.out.contains(QStringLiteral("Deleted purchase order 1")));
        QVERIFY(undo.out.contains(
            QStringLiteral("Left customer Smith: kept: still used by customer Smith:Kitchen 2")));
        QVERIFY(undo.out.contains(QStringLiteral("Left vendor Acme Lumber: kept: still used by ")));
        QVERIFY(undo.out.contains(QStringLiteral(": changed in QuickBooks since run 1")));
        const std::unique_ptr<CompanyFile> held = company();
        QCOMPARE(held->txns(QStringLiteral("Estimate")).size(), 1);
        QCOMPARE(held->txns(QStringLiteral("PurchaseOrder")).size(), 1);
        QVERIFY2(undo.out.contains(QStringLiteral("Deleted job Smith:Kitchen")),
                 qPrintable(undo.out));
        QCOMPARE(held->listRecords({QStringLiteral("Customer")}).size(), 2);
        QCOMPARE(undo.status, 0);
    }
};

QTEST_GUILESS_MAIN(tst_Undo)
#include "tst_undo.moc"
