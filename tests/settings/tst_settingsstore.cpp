// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/programsettings.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"

#include <QTemporaryDir>
#include <QTest>

namespace keys = settings::keys;

class tst_SettingsStore : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object, and each test function gets its own ini file inside
    // it, so values written by one test never reach another.
    QTemporaryDir m_folder;

    QString iniPath() const
    {
        // Every row of a data-driven test shares one file, because the name comes only from the
        // test function: in truthValues the path ends in "truthValues.ini".
        return m_folder.filePath(QStringLiteral("%1.ini").arg(QTest::currentTestFunction()));
    }

private slots:
    void readGivesTheCallersDefaultUntilWritten()
    {
        settings::SettingsStore store(iniPath());
        // An unwritten key gives back whatever default the caller passes, so two calls with
        // different defaults give two different answers.
        QCOMPARE(store.read(keys::programSettings, keys::createPOs, QStringLiteral("1")),
                 QStringLiteral("1"));
        QCOMPARE(store.read(keys::programSettings, keys::createPOs, QStringLiteral("0")),
                 QStringLiteral("0"));
        // With no default given, an unwritten key reads as an empty string.
        QCOMPARE(store.read(keys::programSettings, keys::existingTaxName), QString());
        // The write is visible to a read on the same store at once, with no flush in between, and
        // it then wins over the caller's default.
        store.write(keys::programSettings, keys::createPOs, QStringLiteral("0"));
        QCOMPARE(store.read(keys::programSettings, keys::createPOs, QStringLiteral("1")),
                 QStringLiteral("0"));
    }

    // Keys with spaces, values with commas, "=", quotes and non-ASCII text come back as written,
    // also after the store has been reopened.
    void valuesSurviveAReopen_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("spaces in key")
            << keys::programSettings << keys::existingTaxName << "State Tax";
        QTest::newRow("comma") << keys::programSettings << keys::taxVendor << "Revenue, Dept. of";
        QTest::newRow("equals and quotes") << keys::customFields << keys::field(1) << "a=\"b\"";
        QTest::newRow("accents") << keys::programSettings << keys::quickbooksFile
                                 << "C:\\Données\\Café Co.qbw";
        QTest::newRow("empty") << keys::help << "URL"
                               << "";
        QTest::newRow("surrounding blanks") << keys::programSettings << keys::taxRate << " 7.5 ";
    }
    // Runs once per data row, each time against the same file named after this function.
    void valuesSurviveAReopen()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        {
            settings::SettingsStore store(iniPath());
            store.write(section, key, value);
            // flush must report success for the value to be taken as written to disk.
            QVERIFY(store.flush());
        }
        settings::SettingsStore reopened(iniPath());
        // The "default" here makes the "empty" row meaningful: it passes only if a stored empty
        // value comes back as empty rather than as the default. The " 7.5 " row likewise shows
        // that blanks around a value are not trimmed.
        QCOMPARE(reopened.read(section, key, QStringLiteral("default")), value);
    }

    // Any text that parses as a non-zero number counts as true, including -1 and 2.5. "True" is
    // accepted in either case. Zero in any form, empty text, "yes" and "nan" are false.
    void truthValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("True") << "True" << true;
        QTest::newRow("true") << "true" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("2.5") << "2.5" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("0.0") << "0.0" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("yes") << "yes" << false;
        QTest::newRow("nan") << "nan" << false;
    }
    void truthValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        QCOMPARE(settings::isTrue(text), expected);
    }

    void programSettingsDefaultsOnAnEmptyStore()
    {
        settings::SettingsStore store(iniPath());
        settings::ProgramSettings loaded;
        loaded.companyFile = QStringLiteral("stale");
        loaded.load(store);
        QCOMPARE(loaded.companyFile, QString());
        QCOMPARE(loaded.incomeAccount, QStringLiteral("Income"));
        QCOMPARE(loaded.expenseAccount, QStringLiteral("Expense"));
        QCOMPARE(loaded.incomeAccountType, QStringLiteral("Income"));
        QCOMPARE(loaded.expenseAccountType, QStringLiteral("Expense"));
        QCOMPARE(loaded.newTax, false);
        QCOMPARE(loaded.taxVendor, QStringLiteral("State Department of Taxation"));
        QCOMPARE(loaded.taxRate, QStringLiteral("0.00"));
        QCOMPARE(loaded.existingTaxName, QString());
        QCOMPARE(loaded.useCustom, false);
    }

    // Values are written in their stored text form: newTax as "-1", which isTrue reads as true,
    // and useCustom as "1".
    void programSettingsReadTheStore()
    {
        settings::SettingsStore store(iniPath());
        const QString &section = keys::programSettings;
        store.write(section, keys::quickbooksFile, QStringLiteral("C:\\Books\\Co.qbw"));
        store.write(section, keys::incomeAccount, QStringLiteral("Sales:Remodels"));
        store.write(section, keys::expenseAccountType, QStringLiteral("CostOfGoodsSold"));
        store.write(section, keys::newTax, QStringLiteral("-1"));
        store.write(section, keys::taxRate, QStringLiteral("8.25"));
        store.write(section, keys::existingTaxName, QStringLiteral("IL Tax"));
        store.write(section, keys::useCustom, QStringLiteral("1"));

        // The tax settings and the account settings are loaded in two steps at start-up.
        settings::ProgramSettings loaded;
        // After only the tax step, incomeAccount still holds its default, so loadTaxSettings
        // leaves the account fields alone.
        loaded.loadTaxSettings(store);
        QCOMPARE(loaded.newTax, true);
        QCOMPARE(loaded.taxRate, QStringLiteral("8.25"));
        QCOMPARE(loaded.existingTaxName, QStringLiteral("IL Tax"));
        QCOMPARE(loaded.incomeAccount, QStringLiteral("Income"));
        loaded.loadAccountSettings(store);
        QCOMPARE(loaded.companyFile, QStringLiteral("C:\\Books\\Co.qbw"));
        QCOMPARE(loaded.incomeAccount, QStringLiteral("Sales:Remodels"));
        QCOMPARE(loaded.expenseAccountType, QStringLiteral("CostOfGoodsSold"));
        QCOMPARE(loaded.useCustom, true);
    }

    void environmentNamesTheStore()
    {
        const QString path = iniPath();
        qputenv("CORVIX_SETTINGS", path.toLocal8Bit());
        {
            // With no path given, the store takes its location from CORVIX_SETTINGS.
            settings::SettingsStore store;
            QCOMPARE(store.location(), path);
            store.write(keys::programSettings, keys::taxRate, QStringLiteral("6"));
        }
        // The variable is cleared before the reopen, so the check below goes only through the
        // explicit path.
        qunsetenv("CORVIX_SETTINGS");
        QCOMPARE(settings::SettingsStore(path).read(keys::programSettings, keys::taxRate),
                 QStringLiteral("6"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsStore)
#include "tst_settingsstore.moc"
