// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/jobpreparation.h"
#include "qbxml/jobrecords.h"
#include "settings/programsettings.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/jobtable.h"

#include <QTemporaryDir>
#include <QTest>

namespace keys = settings::keys;

namespace {

// A detail line given by the columns that matter to the preparation.
struct Line
{
    // Vendor text goes to column 5 of the detail row; rows with an empty vendor are expected to
    // collapse into a single vendor with an empty name.
    QString vendor;
    QString item;
    // Written to column 10; a "B" here marks a line that opens a new group, and lines after it
    // nest under that group until the next "B" line.
    QString kind = {};
    // Written to column 12; the tests expect only an upper-case "Y" to give the "Tax" code, so "N"
    // and "y" both give "Non".
    QString taxable = {};
    // Written to column 6; used as the item name when the item column is empty.
    QString alternative = {};
};

// Builds a table with the master row "M" at row 0, one "D" row per line, and a customer row "C"
// last, so two lines give rows 0, 1 and 2 for master and details and row 3 for the customer.
source::JobTable makeTable(const QList<Line> &lines,
                           const QString &customer = QStringLiteral("Acme"))
{
    source::JobTable table;
    // Thirty columns means indexes 0 to 29 are valid, so column 29 holds the description and
    // column 30 is already outside the table.
    table.reset(int(lines.size()) + 2, 30);
    table.setValue(0, 0, QStringLiteral("M"));
    // The master row carries the date in column 2 and the job name in column 3, which the
    // custom-field tests read back through row setting 0.
    table.setValue(0, 2, QStringLiteral("11/30/2026"));
    table.setValue(0, 3, QStringLiteral("Kitchen"));
    int row = 1;
    for (const Line &line : lines) {
        table.setValue(row, 0, QStringLiteral("D"));
        table.setValue(row, 5, line.vendor);
        table.setValue(row, 6, line.alternative);
        table.setValue(row, 7, line.item);
        table.setValue(row, 10, line.kind);
        table.setValue(row, 12, line.taxable);
        // Quantity, purchase cost and sales price sit in columns 14, 17 and 18;
        // numbersAreCarriedPlain overwrites these three cells.
        table.setValue(row, 14, QStringLiteral("2"));
        table.setValue(row, 17, QStringLiteral("10.00"));
        table.setValue(row, 18, QStringLiteral("12.50"));
        // The text uses the table row, not the line index, so the first detail line reads
        // "Description 1" and the third reads "Description 3".
        table.setValue(row, 29, QStringLiteral("Description %1").arg(row));
        ++row;
    }
    // After the loop, row equals the number of lines plus one, which is the last row reset made
    // room for.
    table.setValue(row, 0, QStringLiteral("C"));
    table.setValue(row, 2, customer);
    return table;
}

} // namespace

// Each test builds a small table with makeTable, runs one or more gather steps into a fresh
// JobRecords and checks the records; custom-field slots are read from a settings store that init
// recreates before every test function and data row.
class tst_JobPreparation : public QObject
{
    Q_OBJECT

private:
    // Holds the ini files of every test for the life of the test object; each test function gets
    // its own file name inside it.
    QTemporaryDir m_folder;
    std::unique_ptr<settings::SettingsStore> m_store;

    // Gathers vendors, custom fields and items as the import does.
    common::Status gather(qbxml::JobRecords &records,
                          source::JobTable &table,
                          const settings::ProgramSettings &programSettings = {})
    {
        // Only the status of the item step is returned; the vendor and custom-field-name steps
        // report nothing back here.
        qbxml::gatherVendors(records, table);
        qbxml::gatherCustomFieldNames(records, programSettings, *m_store);
        return qbxml::gatherItems(records, table, programSettings, *m_store);
    }

    // Writes the raw text of a slot's name, column and row, so tests can feed values such as
    // "2.5", "abc" or "2 (customer)" unchanged.
    void setSlot(int slot, const QString &name, const QString &column, const QString &row)
    {
        m_store->write(keys::customFields, keys::field(slot), name);
        m_store->write(keys::customFields, keys::mapCol(slot), column);
        m_store->write(keys::customFields, keys::mapRow(slot), row);
    }

private slots:
    void init()
    {
        // The file is named after the test function, so data rows of one function share a file;
        // each such test writes the same slot in every row.
        m_store = std::make_unique<settings::SettingsStore>(
            m_folder.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction())));
    }

    void accounts_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::newRow("no colon") << "Materials"
                                  << "Materials"
                                  << "";
        QTest::newRow("parent and sub-account") << "Job Costs:Materials"
                                                << "Materials"
                                                << "Job Costs";
        // Only the first two colon-separated pieces are used, while fullName still keeps the whole
        // setting.
        QTest::newRow("pieces after the second colon are dropped") << "A:B:C"
                                                                   << "B"
                                                                   << "A";
        // An empty setting yields an empty name and parent.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void accounts()
    {
        QFETCH(QString, setting);
        QFETCH(QString, name);
        QFETCH(QString, parent);
        settings::ProgramSettings programSettings;
        // The setting is split at the colon: "Job Costs:Materials" gives parent "Job Costs" and
        // name "Materials".
        programSettings.expenseAccount = setting;
        programSettings.expenseAccountType = QStringLiteral("CostOfGoodsSold");
        qbxml::JobRecords records;
        qbxml::gatherAccounts(records, programSettings);
        const qbxml::AccountRecord &expense = records.accounts[qbxml::expenseAccountIndex];
        QCOMPARE(expense.name, name);
        QCOMPARE(expense.parentName, parent);
        QCOMPARE(expense.fullName, setting);
        QCOMPARE(expense.accountType, QStringLiteral("CostOfGoodsSold"));
        // The income account is named "Income" whatever the expense setting holds.
        QCOMPARE(records.accounts[qbxml::incomeAccountIndex].name, QStringLiteral("Income"));
    }

    void customerNames_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        // The first and last words become the names and the middle word is dropped; a single word
        // becomes the first name only.
        QTest::newRow("three words") << "John Q Public"
                                     << "John"
                                     << "Public";
        QTest::newRow("one word") << "Acme"
                                  << "Acme"
                                  << "";
    }
    void customerNames()
    {
        QFETCH(QString, customer);
        QFETCH(QString, first);
        QFETCH(QString, last);
        // With no detail lines the table is just the master row 0 and the customer row 1.
        const source::JobTable table = makeTable({}, customer);
        qbxml::JobRecords records;
        qbxml::gatherCustomers(records, table);
        const qbxml::CustomerRecord &record = records.customers[qbxml::customerIndex];
        QCOMPARE(record.firstName, first);
        QCOMPARE(record.lastName, last);
        QCOMPARE(record.billAddr1, customer);
        QCOMPARE(record.shipAddr1, QStringLiteral("Kitchen"));
        // The job's full name joins the customer name and the master row's job name with a colon.
        QCOMPARE(record.jobFullName, customer + QStringLiteral(":Kitchen"));
        const qbxml::CustomerRecord &job = records.customers[qbxml::jobIndex];
        QCOMPARE(job.name, QStringLiteral("Kitchen"));
        QCOMPARE(job.parentName, customer);
        // The job record carries its name and parent but no address or phone of its own.
        QVERIFY(job.billAddr1.isEmpty() && job.phone.isEmpty());
    }

    void vendorsAreDistinctOnTheirFirst31Characters()
    {
        // This name is 34 characters, so it and the same name followed by " West" share their
        // first 31 characters.
        const QString longName = QStringLiteral("Prairie Lumber and Building Supply");
        source::JobTable table
            = makeTable({{longName, QStringLiteral("A")},
                         {longName + QStringLiteral(" West"), QStringLiteral("B")},
                         {QString(), QStringLiteral("C")},
                         {QStringLiteral("Midwest Cabinet"), QStringLiteral("D")},
                         {QString(), QStringLiteral("E")}});
        qbxml::JobRecords records;
        qbxml::gatherVendors(records, table);
        // Five lines give three vendors: the two long names merge, the two empty names merge, and
        // the order is that of first appearance.
        QCOMPARE(records.vendors.size(), 3);
        QCOMPARE(records.vendors.at(0).name, longName.left(31));
        QCOMPARE(records.vendors.at(0).companyName, longName.left(31));
        QCOMPARE(records.vendors.at(0).addr1, longName.left(31));
        QCOMPARE(records.vendors.at(1).name, QString());
        QCOMPARE(records.vendors.at(2).name, QStringLiteral("Midwest Cabinet"));
    }

    void itemsFollowTheirGroups()
    {
        // Table rows 1 to 5 hold these lines in order, so the Drywall line is table row 4.
        source::JobTable table
            = makeTable({{QStringLiteral("V"), QStringLiteral("Loose"), {}, {}},
                         {QStringLiteral("V"), QStringLiteral("Walls"), "B", "Y"},
                         {QStringLiteral("V"), QStringLiteral("Paint"), {}, "Y"},
                         {QStringLiteral("W"), {}, {}, "N", "Drywall"},
                         {QStringLiteral("W"), QStringLiteral("Trim"), "B", "y"}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table).ok());

        // One vendor entry each for V and W is placed ahead of the detail items.
        QCOMPARE(records.vendorItemCount, 2);
        QCOMPARE(records.items.at(0).fullName, QStringLiteral("V"));
        QCOMPARE(records.items.at(1).name, QStringLiteral("W"));
        QCOMPARE(records.items.at(1).incomeAccount, QStringLiteral("Income"));

        // The five detail lines, in table order, following the vendor entries.
        const auto details = records.detailItems();
        QCOMPARE(details.size(), std::size_t(5));
        // A line before the first group has no parent, so its full name starts with a colon.
        QCOMPARE(details[0].fullName, QStringLiteral(":Loose"));
        QCOMPARE(details[0].parentFullName, QString());
        QCOMPARE(details[1].fullName, QStringLiteral("V:Walls"));
        QCOMPARE(details[1].parentFullName, QStringLiteral("V"));
        // Paint is not a "B" line, so it nests under the open Walls group and its full name
        // extends that group's full name.
        QCOMPARE(details[2].fullName, QStringLiteral("V:Walls:Paint"));
        QCOMPARE(details[2].parentFullName, QStringLiteral("V:Walls"));
        // The group stays open across vendors until the next "B" line.
        QCOMPARE(details[3].fullName, QStringLiteral("V:Walls:Drywall"));
        QCOMPARE(details[3].prefVendor, QStringLiteral("W"));
        // Trim is a "B" line, so it starts a new group directly under its own vendor W.
        QCOMPARE(details[4].fullName, QStringLiteral("W:Trim"));

        // Walls has "Y" and Drywall has "N" in the taxable column.
        QCOMPARE(details[1].salesTaxCode, QStringLiteral("Tax"));
        QCOMPARE(details[3].salesTaxCode, QStringLiteral("Non"));
        QCOMPARE(details[4].salesTaxCode, QStringLiteral("Non")); // only an upper-case Y is taxable
        // details[2] is table row 3, so its description is the one makeTable wrote for row 3.
        QCOMPARE(details[2].salesDesc, QStringLiteral("Description 3"));
        QCOMPARE(details[2].purchaseDesc, details[2].salesDesc);
        QCOMPARE(details[2].quantity, QStringLiteral("2"));
        QCOMPARE(details[2].purchaseCost, QStringLiteral("10.00"));
        QCOMPARE(details[2].salesPrice, QStringLiteral("12.50"));
        // With default settings the detail items name "Expense" as their expense account.
        QCOMPARE(details[2].expenseAccount, QStringLiteral("Expense"));
        QVERIFY(details[2].customValues.isEmpty());

        // The alternative name fills the empty item column, and the table keeps it.
        QCOMPARE(details[3].name, QStringLiteral("Drywall"));
        // The table is passed by non-const reference because the item step writes the chosen name
        // back into the item column.
        QCOMPARE(table.value(4, 7), QStringLiteral("Drywall"));
    }

    void itemNamesAreCutTo31Characters()
    {
        // This name is longer than 31 characters; the cut applies to the name, and the full name
        // is then built from the cut name.
        const QString name = QStringLiteral("Calacatta Quartz Slab 3cm Polished Edge");
        source::JobTable table = makeTable({{QStringLiteral("V"), name, "B"}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table).ok());
        QCOMPARE(records.detailItems()[0].name, name.left(31));
        QCOMPARE(records.detailItems()[0].fullName, QStringLiteral("V:") + name.left(31));
    }

    // QuickBooks reads a number only with a digit before its point; the job's numbers are carried
    // in the form it reads.
    void numbersAreCarriedPlain_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("carried");
        // Commas are dropped only when they split the digits into groups of three.
        QTest::newRow("grouped with decimals") << "1,250.00"
                                               << "1250.00";
        QTest::newRow("two groups") << "-1,000,000"
                                    << "-1000000";
        QTest::newRow("plain number") << "1250.00"
                                      << "1250.00";
        // A group of two digits is not a valid grouping, so the text is carried unchanged.
        QTest::newRow("not three digits") << "1,25"
                                          << "1,25";
        QTest::newRow("text") << "n/a"
                              << "n/a";
        // A zero is put before a leading point, with or without a minus sign.
        QTest::newRow("leading point") << ".5"
                                       << "0.5";
        QTest::newRow("signed leading point") << "-.25"
                                              << "-0.25";
        // A point with no digits, or followed by text, is left as written.
        QTest::newRow("point alone") << "."
                                     << ".";
        QTest::newRow("point then text") << ".5 ea"
                                         << ".5 ea";
    }
    void numbersAreCarriedPlain()
    {
        QFETCH(QString, written);
        QFETCH(QString, carried);
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("Slab"), "B"}});
        // The same text goes into quantity, cost and price, so one row checks all three fields.
        table.setValue(1, 14, written);
        table.setValue(1, 17, written);
        table.setValue(1, 18, written);
        qbxml::JobRecords records;
        QVERIFY(gather(records, table).ok());
        const qbxml::ItemRecord &item = records.detailItems()[0];
        QCOMPARE(item.quantity, carried);
        QCOMPARE(item.purchaseCost, carried);
        QCOMPARE(item.salesPrice, carried);
        QCOMPARE(table.value(1, 17), written); // the table itself is left as read
    }

    void customFieldsOffGiveNoValues()
    {
        // The slot has a name and mapping, but useCustom keeps its default, so neither field names
        // nor values are produced.
        setSlot(1, QStringLiteral("Cost Code"), QStringLiteral("2"), QStringLiteral("1"));
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A"), "B"}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table).ok());
        QVERIFY(records.customFields.isEmpty());
        QVERIFY(records.detailItems()[0].customValues.isEmpty());
    }

    void customValuesFollowTheirSlots()
    {
        // Row setting 2 reads the customer row, so column 2 there yields the customer's name.
        setSlot(1, QStringLiteral("Customer"), QStringLiteral("2"), QStringLiteral("2"));
        // Row setting 1 reads the item's own detail row: the second item sits on table row 2, so
        // it gets "Description 2".
        setSlot(2, QStringLiteral("Own Description"), QStringLiteral("29"), QStringLiteral("1"));
        // An empty column falls back to column 0, read here on the master row, which holds "M".
        setSlot(3, QStringLiteral("Letter"), QString(), QStringLiteral("0"));
        // Column 27 is inside the table but empty on the master row, so the value is an empty
        // string.
        setSlot(4, QStringLiteral("Past The Master"), QStringLiteral("27"), QStringLiteral("0"));
        settings::ProgramSettings programSettings;
        programSettings.useCustom = true;
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A"), "B"},
                                            {QStringLiteral("V"), QStringLiteral("B")}},
                                           QStringLiteral("Renée Henderson"));
        qbxml::JobRecords records;
        QVERIFY(gather(records, table, programSettings).ok());
        QCOMPARE(records.customFieldNames(),
                 (QStringList{"Customer", "Own Description", "Letter", "Past The Master"}));
        // Vendor entries get no custom values.
        QCOMPARE(records.items.at(0).customValues.size(), 0); // vendor entries get none
        const qbxml::ItemRecord &second = records.detailItems()[1];
        QCOMPARE(second.customValues.size(), 4);
        QCOMPARE(second.customValues[0].fieldName, QStringLiteral("Customer"));
        // B is not a group line, so it nests under the A group, giving "V:A:B".
        QCOMPARE(second.customValues[0].itemFullName, QStringLiteral("V:A:B"));
        QCOMPARE(second.customValues[0].value, QStringLiteral("Renée Henderson"));
        QCOMPARE(second.customValues[1].value, QStringLiteral("Description 2"));
        QCOMPARE(second.customValues[2].value, QStringLiteral("M")); // empty column: column 0
        QCOMPARE(second.customValues[3].value, QString());
    }

    // A named slot after an empty one uses its own column and row, not those of the slot whose
    // place it takes in the list of names.
    void slotsWithGapsKeepTheirOwnMapping()
    {
        // Slot 1 has no name and is skipped; slot 2 is never written.
        setSlot(1, QString(), QStringLiteral("3"), QStringLiteral("0"));
        // Column 5 on the item's own row is the vendor column, so the value is the vendor's name.
        setSlot(3, QStringLiteral("Vendor"), QStringLiteral("5"), QStringLiteral("1"));
        settings::ProgramSettings programSettings;
        programSettings.useCustom = true;
        source::JobTable table = makeTable({{QStringLiteral("Bright Spark"), QStringLiteral("A")}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table, programSettings).ok());
        QCOMPARE(records.customFieldNames(), QStringList{"Vendor"});
        QCOMPARE(records.detailItems()[0].customValues.size(), 1);
        QCOMPARE(records.detailItems()[0].customValues[0].value, QStringLiteral("Bright Spark"));
    }

    void columnAndRowSettings_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        // "2.5" rounds to the even column 2, which on the master row holds the date.
        QTest::newRow("half rounds to even, down") << "2.5"
                                                   << "0"
                                                   << "11/30/2026";
        // Just over a half rounds up to column 3, the master row's job name.
        QTest::newRow("above a half rounds up") << "2.5000001"
                                                << "0"
                                                << "Kitchen";
        // Only the leading number is read, so "3 (job)" is column 3.
        QTest::newRow("leading number") << "3 (job)"
                                        << "0"
                                        << "Kitchen";
        // Text that is not a number gives column 0; on the item's own row that is "D".
        QTest::newRow("not a number is column 0") << "abc"
                                                  << "1"
                                                  << "D";
        // A row setting that is not 0, 1 or 2 reads the master row, whose column 0 holds "M".
        QTest::newRow("unknown row keeps the master row") << "0"
                                                          << "x"
                                                          << "M";
        // Only the first character "2" is read, selecting the customer row, where column 2 holds
        // "Acme".
        QTest::newRow("row text read by its first character") << "2"
                                                              << "2 (customer)"
                                                              << "Acme";
    }
    void columnAndRowSettings()
    {
        QFETCH(QString, column);
        QFETCH(QString, row);
        QFETCH(QString, value);
        setSlot(1, QStringLiteral("F"), column, row);
        settings::ProgramSettings programSettings;
        programSettings.useCustom = true;
        // One detail line gives master row 0, detail row 1 and customer row 2.
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A")}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table, programSettings).ok());
        QCOMPARE(records.detailItems()[0].customValues[0].value, value);
    }

    void columnOutsideTheTableIsReported_data()
    {
        QTest::addColumn<QString>("column");
        // Thirty is one past the last column index, 29.
        QTest::newRow("30") << "30";
        QTest::newRow("negative") << "-1";
        // A value too large for an int must still be reported, with its text as written appearing
        // in the error.
        QTest::newRow("huge") << "99999999999999999999";
    }
    void columnOutsideTheTableIsReported()
    {
        QFETCH(QString, column);
        // Slot 2 is used so the error is shown to name the field by its own name rather than by
        // slot 1.
        setSlot(2, QStringLiteral("Cost Code"), column, QStringLiteral("1"));
        settings::ProgramSettings programSettings;
        programSettings.useCustom = true;
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A")}});
        qbxml::JobRecords records;
        const common::Status status = gather(records, table, programSettings);
        QVERIFY(!status.ok());
        // The field name appears in double quotes in the error text.
        QVERIFY2(status.error().contains(QStringLiteral("\"Cost Code\"")),
                 qPrintable(status.error()));
        QVERIFY(status.error().contains(column));
    }

    void newSalesTax()
    {
        settings::ProgramSettings programSettings;
        programSettings.newTax = true;
        // The tax item's name and description are built from this rate: "7.5" gives "Sales Tax @
        // 7.5%".
        programSettings.taxRate = QStringLiteral("7.5");
        // This name is longer than 31 characters and is expected to be kept whole, unlike ordinary
        // vendor names.
        programSettings.taxVendor = QStringLiteral("Illinois Department of Revenue and Taxation");
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A")}});
        qbxml::JobRecords records;
        QVERIFY(gather(records, table, programSettings).ok());
        // Run after the vendor step, so the tax vendor is appended after the vendors taken from
        // the table.
        qbxml::gatherSalesTax(records, programSettings);
        QCOMPARE(records.salesTax.name, QStringLiteral("Sales Tax @ 7.5%"));
        QCOMPARE(records.salesTax.itemDesc, QStringLiteral("Sales Tax @ 7.5%"));
        QCOMPARE(records.salesTax.taxRate, QStringLiteral("7.5"));
        QCOMPARE(records.salesTax.taxVendor, programSettings.taxVendor);
        // The tax vendor is the last vendor, uncut, and has no parent item.
        QCOMPARE(records.vendors.size(), 2);
        QCOMPARE(records.vendors.last().name, programSettings.taxVendor);
        // Still one vendor entry, for V only; the tax vendor gets none.
        QCOMPARE(records.vendorItemCount, 1);
    }

    void noNewSalesTaxLeavesVendorsAlone()
    {
        source::JobTable table = makeTable({{QStringLiteral("V"), QStringLiteral("A")}});
        qbxml::JobRecords records;
        qbxml::gatherVendors(records, table);
        // With default settings no tax vendor is added and the tax item stays unnamed.
        qbxml::gatherSalesTax(records, settings::ProgramSettings{});
        QCOMPARE(records.vendors.size(), 1);
        QCOMPARE(records.salesTax.name, QString());
    }
};

// Runs each private slot as a test without a GUI application; the moc include below is needed
// because this Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_JobPreparation)
#include "tst_jobpreparation.moc"
