// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxtesting.h"

#include "support/clirunner.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QTextStream>

using namespace sandboxtesting;

namespace {

using Run = testsupport::CliOutcome;
using testsupport::runCli;

QString writeRequest(const ProgramFolder &home, const QString &name, const QString &text)
{
    const QString path = home.path(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toLatin1());
    return path;
}

} // namespace

class tst_SandboxCli : public QObject
{
    Q_OBJECT

private slots:
    void companiesSendAndList();
    void failedCallsReportQuickBooksText();
    void listsItemsEstimatesAndOrders();
    void importOfTheExampleJob();
};

void tst_SandboxCli::companiesSendAndList()
{
    ProgramFolder home;
    const QString company = home.path(QStringLiteral("Jobs.qbsx"));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("new"), company}).status, 0);
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("new"), company}).status, 1);
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("open"), company}).status, 0);
    QVERIFY(runCli({QStringLiteral("sandbox"), QStringLiteral("status")})
                .out.contains(QDir::toNativeSeparators(QFileInfo(company).absoluteFilePath())));

    // Latin-1 bytes as the importer writes them; "é" travels as a byte, not a reference.
    const QString request
        = writeRequest(home,
                       QStringLiteral("job.xml"),
                       document(vendorAdd(QString::fromUtf8("Café Supply"))
                                + customerAdd(QStringLiteral("Acme"))
                                + customerAdd(QStringLiteral("Deck"),
                                              parentRef(QStringLiteral("Acme")))));
    const Run sent = runCli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
    QCOMPARE(sent.status, 0);
    QVERIFY(sent.err.isEmpty());
    const auto answer = responses(sent.out);
    QCOMPARE(answer.size(), 3);
    QCOMPARE(answer.at(0).retText(QStringLiteral("Name")), QString::fromUtf8("Café Supply"));
    bool valid = false;
    if (schemaCheck(sent.out, valid))
        QVERIFY(valid);

    const Run customers
        = runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("customers")});
    QCOMPARE(customers.status, 0);
    const QStringList lines = customers.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(1).startsWith(QLatin1String("Acme ")));
    QVERIFY(lines.at(2).startsWith(QLatin1String("Acme:Deck ")));
    QVERIFY(runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("vendors")})
                .out.contains(QString::fromUtf8("Café Supply")));
    QVERIFY(runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("accounts")})
                .out.contains(QLatin1String("no accounts")));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("jobs")})
                 .status,
             2);

    // --company reaches another company without opening it.
    const QString other = home.path(QStringLiteral("Other.qbsx"));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("new"), other}).status, 0);
    QVERIFY(runCli({QStringLiteral("sandbox"),
                    QStringLiteral("list"),
                    QStringLiteral("customers"),
                    QStringLiteral("--company"),
                    other})
                .out.contains(QLatin1String("no customers")));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("send"), QStringLiteral("--help")})
                 .status,
             0);
}

void tst_SandboxCli::failedCallsReportQuickBooksText()
{
    ProgramFolder home;
    const QString request
        = writeRequest(home, QStringLiteral("host.xml"), document(QStringLiteral("<HostQueryRq/>")));

    // deny refuses the application by the name given; from then on every send is refused with the
    // login text until allow names it again.
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("deny"), QStringLiteral("Corvix")})
                 .status,
             0);
    Run sent = runCli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
    QCOMPARE(sent.status, 1);
    QVERIFY(sent.out.isEmpty());
    QVERIFY(sent.err.startsWith(
        QLatin1String("This application is not allowed to log into this QuickBooks company")));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("allow"), QStringLiteral("Corvix")})
                 .status,
             0);
    // After allow, the same request goes through again.
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("send"), request}).status, 0);

    // Oops is not an element HostQueryRq takes, so the whole document is refused with the
    // parse-error text.
    const QString broken = writeRequest(home,
                                        QStringLiteral("broken.xml"),
                                        document(QStringLiteral("<HostQueryRq><Oops/>"
                                                                "</HostQueryRq>")));
    sent = runCli({QStringLiteral("sandbox"), QStringLiteral("send"), broken});
    QCOMPARE(sent.status, 1);
    QVERIFY(sent.err.startsWith(
        QLatin1String("QuickBooks found an error when parsing the provided XML text stream.\n")));

    // Once the company is closed, sends fail with the text for an unreachable company. Status then
    // says no company is open, which shows this test expects a fresh program folder to start with
    // one open.
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("close")}).status, 0);
    sent = runCli({QStringLiteral("sandbox"), QStringLiteral("send"), request});
    QCOMPARE(sent.status, 1);
    QVERIFY(sent.err.startsWith(QLatin1String("If QuickBooks is not running")));
    QVERIFY(runCli({QStringLiteral("sandbox"), QStringLiteral("status")})
                .out.contains(QLatin1String("No company is open.")));
}

void tst_SandboxCli::listsItemsEstimatesAndOrders()
{
    ProgramFolder home;
    // Runs the list subcommand for one kind; pos is the kind for purchase orders, as its
    // empty-list message shows.
    auto list = [](const char *kind) {
        return runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QLatin1String(kind)});
    };
    // In a fresh program folder both lists are still empty.
    QVERIFY(list("estimates").out.contains(QLatin1String("no estimates")));
    QVERIFY(list("pos").out.contains(QLatin1String("no purchase orders")));

    // The document adds a vendor, a customer, a parent item named like the vendor and a sub-item
    // Stud under it. Stud has a sales price of 5.40, a cost of 4.15 and the vendor as preferred
    // vendor. An estimate and a purchase order follow, each for two Studs.
    const QString request = writeRequest(
        home,
        QStringLiteral("job.xml"),
        document(vendorAdd(QStringLiteral("Acme Supply")) + customerAdd(QStringLiteral("Smith"))
                 + QStringLiteral(
                     "<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>Acme Supply</Name>"
                     "<SalesOrPurchase><Price>1.00</Price></SalesOrPurchase></ItemNonInventoryAdd>"
                     "</ItemNonInventoryAddRq>"
                     "<ItemNonInventoryAddRq><ItemNonInventoryAdd><Name>Stud</Name><ParentRef>"
                     "<FullName>Acme Supply</FullName></ParentRef><SalesAndPurchase><SalesPrice>"
                     "5.40</SalesPrice><PurchaseCost>4.15</PurchaseCost><PrefVendorRef><FullName>"
                     "Acme Supply</FullName></PrefVendorRef></SalesAndPurchase>"
                     "</ItemNonInventoryAdd></ItemNonInventoryAddRq>"
                     "<EstimateAddRq><EstimateAdd><CustomerRef><FullName>Smith</FullName>"
                     "</CustomerRef><TxnDate>2024-05-01</TxnDate><EstimateLineAdd><ItemRef>"
                     "<FullName>Acme Supply:Stud</FullName></ItemRef><Quantity>2</Quantity>"
                     "</EstimateLineAdd></EstimateAdd></EstimateAddRq>"
                     "<PurchaseOrderAddRq><PurchaseOrderAdd><VendorRef><FullName>Acme Supply"
                     "</FullName></VendorRef><PurchaseOrderLineAdd><ItemRef><FullName>Acme "
                     "Supply:Stud</FullName></ItemRef><Quantity>2</Quantity>"
                     "</PurchaseOrderLineAdd></PurchaseOrderAdd></PurchaseOrderAddRq>")));
    QCOMPARE(runCli({QStringLiteral("sandbox"), QStringLiteral("send"), request}).status, 0);

    // The listing has one line before the records, then the parent item and Acme Supply:Stud. The
    // Stud row shows its price, its cost and its preferred vendor.
    const QStringList items = list("items").out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(items.size(), 3);
    QVERIFY(items.at(1).startsWith(QLatin1String("Acme Supply  ")));
    QVERIFY(items.at(2).contains(
        QRegularExpression(QStringLiteral("^Acme Supply:Stud +5.40 +4.15 +Acme Supply +8"))));
    // The lines take the item's price on an estimate and its cost on a purchase order.
    const QStringList estimates
        = list("estimates").out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(estimates.size(), 2);
    // Two Studs at the 5.40 price make a subtotal of 10.80; with 0.00 tax the total is also 10.80.
    QVERIFY(estimates.at(1).contains(
        QRegularExpression(QStringLiteral("^1 +2024-05-01 +Smith +1 +10.80 +0.00 +10.80 "))));
    const QStringList orders = list("pos").out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(orders.size(), 2);
    // Two Studs at the 4.15 cost make 8.30 on the purchase order.
    QVERIFY(
        orders.at(1).contains(QRegularExpression(QStringLiteral("^1 .* Acme Supply +1 +8.30 "))));
}

// The example job imported into a fresh sandbox company, then again while another user holds one
// of its items.
void tst_SandboxCli::importOfTheExampleJob()
{
    ProgramFolder home;
    const QString job = home.path(QStringLiteral("kitchen-remodel.txt"));
    const QString settings = home.path(QStringLiteral("kitchen-remodel.ini"));
    // The example job and its settings are copied from the source tree into the program folder, so
    // the runs work only on the copies.
    QVERIFY(QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), job));
    QVERIFY(
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), settings));
    // Gives the copy owner read and write permission, whatever permissions the source file had.
    QFile::setPermissions(settings, QFile::ReadOwner | QFile::WriteOwner);
    // Points every later run of the tool at the copied settings file.
    qputenv("CORVIX_SETTINGS", settings.toUtf8());
    // The sandbox company, also where QuickBooks is the default backend (Windows).
    qputenv("CORVIX_PROCESSOR", "sandbox");
    // The guard unsets both variables whenever the function returns, including the early return of
    // a failed QVERIFY, so later tests do not inherit them.
    const auto cleanup = qScopeGuard([] {
        qunsetenv("CORVIX_SETTINGS");
        qunsetenv("CORVIX_PROCESSOR");
    });

    // On failure the tool's whole output is printed to show why.
    const Run first = runCli({QStringLiteral("import"), job});
    QVERIFY2(first.status == 0, qPrintable(first.out + first.err));

    // The estimate is at price: the lines' quantity times price (cost plus markup) make the
    // subtotal 11373.60, 6.25 % tax on the taxable lines' 6971.60 is 435.73.
    const QStringList estimates
        = runCli({QStringLiteral("sandbox"), QStringLiteral("list"), QStringLiteral("estimates")})
              .out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(estimates.size(), 2);
    // Worked total: 6971.60 × 6.25 % = 435.725, rounded to 435.73; added to the subtotal of
    // 11373.60 this gives 11809.33.
    QVERIFY2(estimates.at(1).contains(QRegularExpression(QStringLiteral(
                 "Henderson:Henderson Kitchen Remodel +18 +11373.60 +435.73 +11809.33 "))),
             qPrintable(estimates.join(QLatin1Char('\n'))));

    // Another user holds one item open: its modification fails, and so does the run. Names that
    // exist already are warnings.
    const QString held = QStringLiteral("Prairie Lumber & Supply:Framing:2x4 Stud 92-5/8");
    // hold marks the item as in use by another user, so the rerun's modification of that item is
    // refused.
    QCOMPARE(runCli(
                 {QStringLiteral("sandbox"), QStringLiteral("hold"), QStringLiteral("items"), held})
                 .status,
             0);
    // --rerun all sends every step again over the records that the first run created.
    const Run second = runCli({QStringLiteral("import"),
                               job,
                               QStringLiteral("--rerun"),
                               QStringLiteral("all"),
                               QStringLiteral("--verbose")});
    QCOMPARE(second.status, 1);
    // Only lines that begin with "Error: " count. Exactly one is expected, the held item's
    // modification, and it alone makes the run exit with 1.
    const QStringList errors
        = second.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Error: ")));
    QCOMPARE(errors.size(), 1);
    QVERIFY2(
        errors.first().contains(QRegularExpression(QStringLiteral(
            "^Error: Modify Existing Item \\[RequestID:[0-9]+\\] Object \"[^\"]+\" specified in "
            "the request cannot be processed because it is already in use\\."))),
        qPrintable(errors.first()));
    // The repeated customer add is reported as a warning, so it is not among the errors counted
    // above.
    QVERIFY(second.out.contains(QRegularExpression(QStringLiteral(
        "Warning: Add Customer \\[RequestID:[0-9]+\\] The name .* is already in use"))));

    // Releasing the item lets a third full rerun succeed.
    QCOMPARE(runCli({QStringLiteral("sandbox"),
                     QStringLiteral("release"),
                     QStringLiteral("items"),
                     held})
                 .status,
             0);
    const Run third
        = runCli({QStringLiteral("import"), job, QStringLiteral("--rerun"), QStringLiteral("all")});
    QVERIFY2(third.status == 0, qPrintable(third.out));
    // Holding a name that the company does not have exits with status 1.
    QCOMPARE(runCli({QStringLiteral("sandbox"),
                     QStringLiteral("hold"),
                     QStringLiteral("items"),
                     QStringLiteral("No Such Item")})
                 .status,
             1);
}

QTEST_GUILESS_MAIN(tst_SandboxCli)
#include "tst_sandboxcli.moc"
