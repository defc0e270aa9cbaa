// SPDX-License-Identifier: GPL-3.0-or-later
// The settings window driven as a user would: what a store shows after the load, the rules that tie
// controls together, the checks and writes of "OK", cancel, the help pictures, and the settings
// files written and read through the file dialogs.
#include "controlarrays.h"
#include "uitestsupport.h"

#include "import/importrun.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/programsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "support/clirunner.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"
#include "ui/frmcustomfields.h"
#include "ui/frmmain.h"
#include "ui/frmsettings.h"
#include "ui/kit/filedialog.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/uiresources.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using common::MessageIcon;
using ui::FileDialog;
using ui::FrmSettings;
using ui::MessageBox;
namespace keys = settings::keys;

namespace {

// The default passed to store reads. A read that returns it means the key was never written.
const QString absent = QStringLiteral("<absent>");

// The check boxes of the import stages, with their captions, in screen order.
const QList<std::pair<QString, QString>> stageBoxes = {
    {"ChkImportAccnts", "Import Accounts"},
    {"ChkImportCusts", "Import Customers"},
    {"ChkImportVendors", "Import Vendors"},
    {"ChkImportItems", "Import Items"},
    {"ChkModItems", "Update Existing Items"},
    {"ChkImportEstimate", "Import Estimate"},
    {"ChkCreatePO", "Create Vendor POs"},
};

// A control's state as "on" or "off" (check box or option) or its text, followed by "/disabled"
// when it cannot be used.
QString stateOf(const QWidget *window, const QString &name)
{
    // findChild searches all descendants by object name. A missing control gives "<missing>", so a
    // renamed control fails with a readable value rather than a null dereference.
    const QWidget *control = window->findChild<QWidget *>(name);
    if (!control)
        return QStringLiteral("<missing>");
    QString state;
    // QAbstractButton covers check boxes, options and push buttons. A push button is not
    // checkable, so it reads "off", and only "/disabled" tells it apart.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        state = button->isChecked() ? QStringLiteral("on") : QStringLiteral("off");
    else if (const auto *edit = qobject_cast<const QLineEdit *>(control))
        state = edit->text();
    else if (const auto *label = qobject_cast<const QLabel *>(control))
        state = label->text();
    // The suffix is added for any control, so the enabled state of labels is compared along with
    // their text.
    if (!control->isEnabled())
        state += QStringLiteral("/disabled");
    return state;
}

// A click on a check box or an option, where its box is: the buttons react only to clicks on
// their box and caption, not on the empty rest of their row.
void clickBox(QAbstractButton *button)
{
    // The click lands 6 pixels from the left edge at half the height. A plain mouseClick aims at
    // the centre of the widget, which in a wide row can miss the box.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// The texts of each message box recorded since the last clear, in the order they were raised.
QStringList messageTexts()
{
    QStringList texts;
    for (const MessageBox::Shown &shown : MessageBox::shownMessages())
        texts.append(shown.text);
    return texts;
}

} // namespace

// Each test gets a fresh temporary home, settings file and store from init(). cleanup() restores
// the hooks replaced there, so one test's boxes, dialogs or program-end calls do not leak into the
// next.
class tst_FrmSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshStoreShowsTheInitialValues();
    void savingAFreshWindowStoresEveryKeyForTheImport();
    void loadRunsTheRulesOnlyForChanges_data();
    void loadRunsTheRulesOnlyForChanges();
    void accountTypesMatchExactly();
    void saveRefusesWhatEveryImportWouldFail_data();
    void saveRefusesWhatEveryImportWouldFail();
    void saveWithAStrayLineInTheSettingsFile();
    void importItemsRule();
    void customAndTaxRules();
    void saveChecksInOrder_data();
    void saveChecksInOrder();
    void saveWritesWhatTheWindowShowsAndUpdatesMemory();
    void cancelStoresNothing();
    void editOpensTheCustomFieldWindowModally();
    void helpPicturesOpenTheirAnchors_data();
    void helpPicturesOpenTheirAnchors();
    void pointerOverHelpPictures();
    void exportWritesUnsavedValues();
    void exportCancelledOrUnwritable();
    void exportImportRoundTrip();
    void importOfAnUnreadableFileChangesNothing();
    void importOfAFileWithoutSettingsKeepsTheProgram_data();
    void importOfAFileWithoutSettingsKeepsTheProgram();
    void importEndsTheProgramWithoutTheMainWindowsClosingSteps();
    void showForReusesTheOpenWindow();

private:
    // Builds the window on the test's memory settings and store and shows it, so visibility checks
    // and clicks work.
    std::unique_ptr<FrmSettings> makeWindow();
    // qFatal stops the whole test program, not just the current test, when a control name is not
    // found.
    template<typename T>
    T *control(FrmSettings &window, const char *name)
    {
        auto *found = window.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    // Reads a key of the program settings section from the test's store, giving absent when the
    // key was never written.
    QString stored(const QString &key) const
    {
        return m_store->read(keys::programSettings, key, absent);
    }

    // Per-test temporary folder; its path is exported in init() as the program home and settings
    // file location.
    std::unique_ptr<QTemporaryDir> m_home;
    // Created after the environment variables are set, so it reads and writes the settings file in
    // the temporary folder.
    std::unique_ptr<settings::SettingsStore> m_store;
    // The in-memory settings the window opens with and updates on a successful save.
    settings::ProgramSettings m_memory;
    // URLs the window asked to open, collected by the opener hook set in init() instead of
    // launching anything.
    QList<QUrl> m_openedDocuments;
    // Counts calls of the program-end hook, so an import that ends the program can be checked
    // without ending the test.
    int m_programEnds = 0;
};

void tst_FrmSettings::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    // Both variables must be set before the store is constructed. A default-constructed
    // SettingsStore reads the file named by the settings variable, as the rereads in later tests
    // rely on.
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
    qputenv("CORVIX_SETTINGS", m_home->filePath(QStringLiteral("settings.ini")).toLocal8Bit());
    m_store = std::make_unique<settings::SettingsStore>();
    // The memory settings start from defaults, not from the store, so the window opens on default
    // values unless a test loads or edits them.
    m_memory = settings::ProgramSettings{};
    MessageBox::clearShownMessages();
    // Every message box is answered with Ok at once and recorded instead of blocking the test.
    MessageBox::setAutoAnswer(QMessageBox::Ok);
    FileDialog::clearAskedDialogs();
    m_openedDocuments.clear();
    // Help links and documents go to this recorder instead of a browser.
    ui::setDocumentOpener([this](const QUrl &url) { m_openedDocuments.append(url); });
    m_programEnds = 0;
    // Ending the program only increments the counter, so an import can be tested without quitting.
    FrmSettings::setProgramEnd([this] { ++m_programEnds; });
}

void tst_FrmSettings::cleanup()
{
    // NoButton clears the automatic answer set in init().
    MessageBox::setAutoAnswer(QMessageBox::NoButton);
    MessageBox::clearShownMessages();
    FileDialog::clearAskedDialogs();
    ui::setDocumentOpener({});
    FrmSettings::setProgramEnd({});
    // The store is released here; the temporary folder lives until the next init() replaces it.
    m_store.reset();
}

std::unique_ptr<FrmSettings> tst_FrmSettings::makeWindow()
{
    auto window = std::make_unique<FrmSettings>(m_memory, *m_store);
    window->show();
    return window;
}

void tst_FrmSettings::freshStoreShowsTheInitialValues()
{
    // Loading from an empty store gives the initial values the window must show.
    m_memory.load(*m_store);
    auto window = makeWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("Corvix Settings..."));

    // Each stage box carries its caption and is enabled; all of them are checked except "Create
    // POs".
    for (const auto &[name, caption] : stageBoxes) {
        auto *box = control<QCheckBox>(*window, name.toLatin1().constData());
        QCOMPARE(box->text(), caption);
        QVERIFY(box->isEnabled());
        // "Create POs" defaults to "0" here, although an import on an empty store makes them.
        QCOMPARE(box->isChecked(), name != QLatin1String("ChkCreatePO"));
    }
    // Custom fields are off, so the Edit button checked below is disabled.
    QCOMPARE(stateOf(window.get(), QStringLiteral("ChkUseCustom")), QStringLiteral("off"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("OptExistingTax")), QStringLiteral("on"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("OptNewTax")), QStringLiteral("off"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtExistingTax")), QString());
    QCOMPARE(stateOf(window.get(), QStringLiteral("LblNewTax")), QStringLiteral("Tax Name:"));
    // The existing-tax option is on, so the new-tax vendor, rate and their labels are shown
    // disabled with their default texts.
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtTaxVendor")),
             QStringLiteral("State Department of Taxation/disabled"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtTaxRate")), QStringLiteral("0.00/disabled"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("LblTaxVendor")),
             QStringLiteral("Tax Vendor:/disabled"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("LblTaxRate")), QStringLiteral("Rate:/disabled"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("LblPercent")), QStringLiteral("%/disabled"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtIncome")), QStringLiteral("Income"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtExpense")), QStringLiteral("Expense"));
    QCOMPARE(stateOf(window.get(), QStringLiteral("TxtQBfile")), QString());
    QVERIFY(!control<QPushButton>(*window, "CmdCustom")->isEnabled());
    // The rate field takes at most seven characters.
    QCOMPARE(control<QLineEdit>(*window, "TxtTaxRate")->maxLength(), 7);

    // Sixteen account types are offered. Each entry shows words and keeps the stored type name as
    // its item data.
    auto *incomeType = control<QComboBox>(*window, "CboIncomeType");
    QCOMPARE(incomeType->count(), 16);
    // In words, as QuickBooks' own windows name them; the type itself is what is stored.
    QCOMPARE(incomeType->itemText(0), QStringLiteral("Accounts Payable"));
    QCOMPARE(incomeType->itemData(0).toString(), QStringLiteral("AccountsPayable"));
    QCOMPARE(incomeType->itemText(3), QStringLiteral("Cost of Goods Sold"));
    QCOMPARE(incomeType->itemText(11), QStringLiteral("Other Current Asset"));
    QCOMPARE(incomeType->itemText(15), QStringLiteral("Non-Posting"));
    // Not editable, so only a listed type can be chosen, never free text.
    QVERIFY(!incomeType->isEditable());
    QCOMPARE(incomeType->currentText(), QStringLiteral("Income"));
    QCOMPARE(control<QComboBox>(*window, "CboExpenseType")->currentText(),
             QStringLiteral("Expense"));

    // Object name and caption of each push button.
    const QList<std::pair<const char *, const char *>> buttons = {{"CmdImport", "Import..."},
                                                                  {"CmdExport", "Export..."},
                                                                  {"CmdSave", "OK"},
                                                                  {"CmdCancel", "CANCEL"},
                                                                  {"CmdCustom", "Edit..."}};
    for (const auto &[name, caption] : buttons)
        QCOMPARE(control<QPushButton>(*window, name)->text(), QLatin1String(caption));

    // The load ran no rule and asked nothing; the window shows what a settings export from the
    // command line would write for the same store.
    QVERIFY(MessageBox::shownMessages().isEmpty());
    // The values shown are compared field by field with loadedSettingsValues for the same store
    // and memory, which the comment above ties to the command-line export.
    const settings::SettingsValues shown = window->shownValues();
    const settings::SettingsValues loaded = settings::loadedSettingsValues(*m_store, m_memory);
    QCOMPARE(shown.createPOs, loaded.createPOs);
    QCOMPARE(shown.useExistingTax, loaded.useExistingTax);
    QCOMPARE(shown.newTax, loaded.newTax);
    QCOMPARE(shown.modExistingItems, loaded.modExistingItems);
    QCOMPARE(shown.incomeAccountType, loaded.incomeAccountType);
    QCOMPARE(shown.taxRate, loaded.taxRate);
}

void tst_FrmSettings::savingAFreshWindowStoresEveryKeyForTheImport()
{
    m_memory.load(*m_store);
    QTemporaryDir jobs;
    // A job file of three records written into its own temporary folder, used only for the start
    // check.
    const QString job
        = testsupport::writeFile(jobs,
                                 QStringLiteral("job.txt"),
                                 testsupport::bidloLines({testsupport::numberedRecord('M', 25),
                                                          testsupport::numberedRecord('D', 30),
                                                          testsupport::numberedRecord('C', 11)}));
    qbxml::JobState state;
    testsupport::RecordingUserInterface ui;
    // An empty store has no existing tax name: the import refuses to start.
    QVERIFY(!importing::ImportRun(state, *m_store, ui, {})
                 .passesStartChecks(QStringLiteral("job.txt"), job));

    // The window opens on the memory just loaded from the empty store.
    auto window = makeWindow();
    // The existing tax name is the one value the start check missed. It is the only change before
    // OK.
    control<QLineEdit>(*window, "TxtExistingTax")->setText(QStringLiteral("State Sales Tax"));
    // With every check passed, OK closes the window with Accepted.
    QTest::mouseClick(control<QPushButton>(*window, "CmdSave"), Qt::LeftButton);
    QVERIFY(!window->isVisible());
    QCOMPARE(window->result(), int(QDialog::Accepted));

    // The words stored per key: "1" and "0" for the stage and custom switches, "True" and "False"
    // for the two tax options, "0.00" for the rate, and the type names for the account types.
    const QList<std::pair<QString, QString>> expected = {
        {keys::importCustomers, "1"},
        {keys::importAccounts, "1"},
        {keys::importVendors, "1"},
        {keys::importItems, "1"},
        {keys::importEstimate, "1"},
        {keys::createPOs, "0"},
        {keys::incomeAccount, "Income"},
        {keys::expenseAccount, "Expense"},
        {keys::quickbooksFile, ""},
        {keys::taxVendor, "State Department of Taxation"},
        {keys::newTax, "False"},
        {keys::useExistingTax, "True"},
        {keys::existingTaxName, "State Sales Tax"},
        {keys::taxRate, "0.00"},
        {keys::useCustom, "0"},
        {keys::modExistingItems, "1"},
        {keys::incomeAccountType, "Income"},
        {keys::expenseAccountType, "Expense"},
    };
    // Read back through a second store on the same file: the values reached the disk.
    settings::SettingsStore reread;
    // A second store constructed now rereads the same file, so a value cached only in m_store
    // would not pass.
    for (const auto &[key, value] : expected)
        QCOMPARE(reread.read(keys::programSettings, key, absent), value);
    // A successful save also updates the memory settings the window was given.
    QCOMPARE(m_memory.existingTaxName, QStringLiteral("State Sales Tax"));

    // The import reads the stored words: the start check passes, and the stages read their
    // switches from the store ("Create POs" is now off).
    QVERIFY(importing::ImportRun(state, reread, ui, {})
                .passesStartChecks(QStringLiteral("job.txt"), job));
    // The recording interface took one message during the passing check.
    QCOMPARE(ui.messages.size(), 1);
    // A fresh ProgramSettings loaded from the reread store shows what the next start would see.
    settings::ProgramSettings restarted;
    restarted.load(reread);
    QCOMPARE(restarted.taxRate, QStringLiteral("0.00"));
    QCOMPARE(restarted.newTax, false);
    QCOMPARE(restarted.existingTaxName, QStringLiteral("State Sales Tax"));
}

void tst_FrmSettings::loadRunsTheRulesOnlyForChanges_data()
{
    // Each stored entry is written as key=value.
    QTest::addColumn<QStringList>("storedValues");   // key=value pairs
    // Each expected entry is control=state, using stateOf's words.
    QTest::addColumn<QStringList>("expectedStates"); // control=state pairs

    // Loading "Import Items=0" disables updating but leaves it checked. A click on the box, in
    // importItemsRule, unchecks it as well.
    QTest::newRow("import items off: update existing items checked again but disabled")
        << QStringList{"Import Items=0"}
        << QStringList{"ChkImportItems=off", "ChkModItems=on/disabled"};
    QTest::newRow("import items and updating off")
        << QStringList{"Import Items=0", "Mod Existing Items=0"}
        << QStringList{"ChkImportItems=off", "ChkModItems=off/disabled"};
    // Vendors off and items on: the load does not change "Import Items", so nothing is asked.
    QTest::newRow("vendors off, items on")
        << QStringList{"Import Vendors=0"}
        << QStringList{"ChkImportVendors=off", "ChkImportItems=on", "ChkModItems=on"};
    // A button is never "on": "off" alone means it can be used.
    QTest::newRow("custom fields on")
        << QStringList{"Use Custom=1"} << QStringList{"ChkUseCustom=on", "CmdCustom=off"};
    // The stored "Tax Vendor" does not reach the field, which shows the default vendor. Selecting
    // new tax enables its fields and disables the existing-tax name and label.
    QTest::newRow("new tax as the word, existing off")
        << QStringList{"New Tax=True", "Use Existing Tax=False", "Tax Vendor=ignored"}
        << QStringList{"OptNewTax=on",
                       "OptExistingTax=off",
                       "TxtTaxVendor=State Department of Taxation",
                       "TxtTaxRate=0.00",
                       "LblPercent=%",
                       "TxtExistingTax=/disabled",
                       "LblNewTax=Tax Name:/disabled"};
    // "-1" is read as true and "0" as false for the two tax options.
    QTest::newRow("new tax as -1, existing as 0")
        << QStringList{"New Tax=-1", "Use Existing Tax=0"}
        << QStringList{"OptNewTax=on", "TxtTaxVendor=State Department of Taxation"};
    // Both stored true: the existing tax is selected last and its rule runs again.
    QTest::newRow("both options true")
        << QStringList{"New Tax=true", "Use Existing Tax=1", "Existing Tax Name=IL Sales Tax"}
        << QStringList{"OptNewTax=off",
                       "OptExistingTax=on",
                       "TxtExistingTax=IL Sales Tax",
                       "TxtTaxVendor=State Department of Taxation/disabled"};
    // Clearing an option runs no rule: neither is selected, the fields keep their initial state.
    QTest::newRow("both options false") << QStringList{"New Tax=False", "Use Existing Tax=False"}
                                        << QStringList{"OptNewTax=off",
                                                       "OptExistingTax=off",
                                                       "TxtExistingTax=",
                                                       "TxtTaxRate=0.00/disabled"};
    // Values a check box or an option cannot take leave the control as it is, without a message.
    QTest::newRow("unconvertible values") << QStringList{"Import Accounts=yes",
                                                         "Create POs=2",
                                                         "Import Estimate=",
                                                         "Use Custom=on",
                                                         "New Tax=perhaps",
                                                         "Use Existing Tax=maybe",
                                                         "Mod Existing Items=1.5"}
                                          << QStringList{"ChkImportAccnts=on",
                                                         "ChkCreatePO=on",
                                                         "ChkImportEstimate=on",
                                                         "ChkUseCustom=off",
                                                         "CmdCustom=off/disabled",
                                                         "OptNewTax=off",
                                                         "OptExistingTax=on",
                                                         "ChkModItems=on"};
    // "x" for the existing tax leaves that option as the new-tax rule left it, off, and the rate
    // field enabled.
    QTest::newRow("unconvertible existing tax after a new tax")
        << QStringList{"New Tax=1", "Use Existing Tax=x"}
        << QStringList{"OptNewTax=on", "OptExistingTax=off", "TxtTaxRate=0.00"};
}

void tst_FrmSettings::loadRunsTheRulesOnlyForChanges()
{
    QFETCH(QStringList, storedValues);
    QFETCH(QStringList, expectedStates);
    // Each pair is split at its first '=', so a key cannot contain '='. An empty value, as in
    // "Import Estimate=", writes an empty string.
    for (const QString &pair : std::as_const(storedValues)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        // Values go straight into the store, while m_memory stays at its defaults. The rows
        // therefore differ from a fresh window only by what the window reads from the store.
        m_store->write(keys::programSettings, pair.left(equals), pair.mid(equals + 1));
    }
    // The window loads here, and any rule the load runs has run by the time it is shown.
    auto window = makeWindow();
    for (const QString &pair : std::as_const(expectedStates)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        const QString name = pair.left(equals);
        // Compared with the name, so that a failure says which control it is.
        QCOMPARE(name + QLatin1Char('=') + stateOf(window.get(), name), pair);
    }
    // None of the rows raises a message, including the one where vendors are off and items on.
    QVERIFY(MessageBox::shownMessages().isEmpty());
}

void tst_FrmSettings::accountTypesMatchExactly()
{
    // A type that differs from a list entry only in letter case selects nothing. "OK" then
    // refuses the empty type, since QuickBooks would refuse to create the account, until the user
    // picks one.
    m_memory.incomeAccountType = QStringLiteral("income");
    // The type name stored for cost of goods sold, which matches an item's data exactly.
    m_memory.expenseAccountType = QStringLiteral("CostOfGoodsSold");
    // A non-default rate, to check it is shown as is and stored again unchanged.
    m_memory.taxRate = QStringLiteral("7.25");
    auto window = makeWindow();
    // "income" matches no entry exactly, so nothing is selected (index -1). "CostOfGoodsSold"
    // matches entry 3.
    QCOMPARE(control<QComboBox>(*window, "CboIncomeType")->currentIndex(), -1);
    QCOMPARE(control<QComboBox>(*window, "CboExpenseType")->currentIndex(), 3);
    QCOMPARE(control<QLineEdit>(*window, "TxtTaxRate")->text(), QStringLiteral("7.25"));
    // The existing tax name is filled, so the only reason left for refusal is the income type.
    control<QLineEdit>(*window, "TxtExistingTax")->setText(QStringLiteral("Tax"));
    // save() refuses with one message, and no key reaches the store.
    QVERIFY(!window->save());
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QVERIFY2(messageTexts().first().startsWith("No income account type is chosen"),
             qPrintable(messageTexts().first()));
    QCOMPARE(stored(keys::incomeAccountType), absent);

    // setCurrentText selects by the shown words. The stored value is the entry's data form,
    // "OtherIncome".
    control<QComboBox>(*window, "CboIncomeType")->setCurrentText(QStringLiteral("Other Income"));
    QVERIFY(window->save());
    QCOMPARE(stored(keys::incomeAccountType), QStringLiteral("OtherIncome"));
    QCOMPARE(stored(keys::expenseAccountType), QStringLiteral("CostOfGoodsSold"));
    // The rate is stored exactly as it was shown.
    QCOMPARE(stored(keys::taxRate), QStringLiteral("7.25"));
    // Memory gets the data form too, not the words.
    QCOMPARE(m_memory.incomeAccountType, QStringLiteral("OtherIncome"));
}

void tst_FrmSettings::saveRefusesWhatEveryImportWouldFail_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value");
    // The command-line arguments that set the same value through the settings command.
    QTest::addColumn<QStringList>("command");

    // The section name of the program settings, passed as an argument of the command.
    const QString program = keys::programSettings;
    // A rate with a percent sign is refused.
    QTest::newRow("tax rate with %")
        << "TxtTaxRate"
        << "6.25%" << QStringList{"settings", "set", program, "Tax Rate", "6.25%"};
    // An income account three levels deep is refused.
    QTest::newRow("three account levels")
        << "TxtIncome"
        << "Sales:Jobs:Kitchens"
        << QStringList{"settings", "set", program, "Income Account", "Sales:Jobs:Kitchens"};
}

void tst_FrmSettings::saveRefusesWhatEveryImportWouldFail()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QStringList, command);

    auto window = makeWindow();
    // The new-tax option is selected first, so the rate field is enabled and checked on save.
    clickBox(this->control<QRadioButton>(*window, "OptNewTax"));
    // this-> is needed because the fetched QString named control hides the member template
    // control<T>.
    this->control<QLineEdit>(*window, control.toLatin1().constData())->setText(value);
    // OK is pressed through the button, as a user would.
    QTest::mouseClick(this->control<QPushButton>(*window, "CmdSave"), Qt::LeftButton);
    // The refusal shows one information box and leaves the window open.
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Information);
    QVERIFY(window->isVisible());
    // Nothing was written: the settings file does not even exist.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("settings.ini"))));

    // The command line refuses the same value with the same words, and stores nothing either.
    const testsupport::CliOutcome outcome = testsupport::runCli(command);
    QCOMPARE(outcome.status, 1);
    QCOMPARE(outcome.err, messageTexts().first() + QLatin1Char('\n'));
    // The refused command also leaves the settings file absent.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("settings.ini"))));
}

void tst_FrmSettings::saveWithAStrayLineInTheSettingsFile()
{
    // A line typed by hand into the INI file is no reason to say the settings were not saved.
    testsupport::writeFile(*m_home,
                           QStringLiteral("settings.ini"),
                           "[Program%20Settings]\nthis line is no setting\nTax%20Rate=1.5\n");
    // The store is recreated after the hand-written file exists, so it reads the file with its
    // stray line.
    m_store = std::make_unique<settings::SettingsStore>();
    auto window = makeWindow();
    control<QLineEdit>(*window, "TxtExistingTax")->setText(QStringLiteral("State Tax"));
    // save() succeeds despite the stray line. The one box is information, starting with "The
    // settings were saved." and naming the settings file.
    QVERIFY(window->save());
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Information);
    QVERIFY2(messageTexts().first().startsWith("The settings were saved.\nThe settings file "),
             qPrintable(messageTexts().first()));
    settings::SettingsStore reread;
    // The saved value is read back through a new store on the same file.
    QCOMPARE(reread.read(keys::programSettings, keys::existingTaxName), QStringLiteral("State Tax"));
}

void tst_FrmSettings::importItemsRule()
{
    auto window = makeWindow();
    // The three boxes the items rule ties together.
    auto *items = control<QCheckBox>(*window, "ChkImportItems");
    auto *vendors = control<QCheckBox>(*window, "ChkImportVendors");
    auto *update = control<QCheckBox>(*window, "ChkModItems");

    // Unchecking items unchecks and disables updating.
    clickBox(items);
    // A click that unchecks items also unchecks updating and disables it.
    QCOMPARE(stateOf(window.get(), QStringLiteral("ChkModItems")), QStringLiteral("off/disabled"));

    // Unchecking vendors runs no rule; checking items again warns and checks vendors too.
    clickBox(vendors);
    QVERIFY(!vendors->isChecked());
    QVERIFY(MessageBox::shownMessages().isEmpty());
    // Checking items while vendors are off raises one information box, checks vendors again, and
    // re-enables and re-checks updating.
    clickBox(items);
    QCOMPARE(messageTexts(),
             QStringList{"Please be aware that importing items without vendors may cause "
                         "problems.\nEnsure that each item's vendor already exists within "
                         "Quickbooks,\notherwise enable the Import Vendors option also."});
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Information);
    // The box carries the program's own name as its title.
    QCOMPARE(MessageBox::shownMessages().first().title, QStringLiteral("Corvix"));
    QVERIFY(items->isChecked() && vendors->isChecked());
    QVERIFY(update->isChecked() && update->isEnabled());

    // With items on, vendors can still be turned off afterwards, silently.
    MessageBox::clearShownMessages();
    // Once items are on, turning vendors off is allowed and raises no message.
    clickBox(vendors);
    QVERIFY(!vendors->isChecked() && items->isChecked());
    QVERIFY(MessageBox::shownMessages().isEmpty());
}

void tst_FrmSettings::customAndTaxRules()
{
    auto window = makeWindow();
    auto *custom = control<QPushButton>(*window, "CmdCustom");
    // The custom-fields box enables the Edit button, and a second click disables it again.
    clickBox(control<QCheckBox>(*window, "ChkUseCustom"));
    QVERIFY(custom->isEnabled());
    clickBox(control<QCheckBox>(*window, "ChkUseCustom"));
    QVERIFY(!custom->isEnabled());

    const QStringList newTaxControls
        = {"TxtTaxVendor", "LblTaxVendor", "TxtTaxRate", "LblTaxRate", "LblPercent"};
    const QStringList existingTaxControls = {"TxtExistingTax", "LblNewTax"};
    // The order new, existing, new checks both directions of the rule. It also checks that
    // clicking one option clears the other.
    for (const char *option : {"OptNewTax", "OptExistingTax", "OptNewTax"}) {
        clickBox(control<QRadioButton>(*window, option));
        const bool newTax = QLatin1String(option) == QLatin1String("OptNewTax");
        QCOMPARE(control<QRadioButton>(*window, "OptNewTax")->isChecked(), newTax);
        QCOMPARE(control<QRadioButton>(*window, "OptExistingTax")->isChecked(), !newTax);
        // The new-tax fields are enabled only while new tax is selected; the existing-tax name and
        // its label only while existing tax is.
        for (const QString &name : newTaxControls)
            QCOMPARE(window->findChild<QWidget *>(name)->isEnabled(), newTax);
        for (const QString &name : existingTaxControls)
            QCOMPARE(window->findChild<QWidget *>(name)->isEnabled(), !newTax);
    }
}

void tst_FrmSettings::saveChecksInOrder_data()
{
    QTest::addColumn<bool>("newTax");
    QTest::addColumn<QString>("taxVendor");
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("expense");
    QTest::addColumn<QString>("existingTaxName");
    // An empty message marks a row that saves successfully.
    QTest::addColumn<QString>("message"); // empty: saved

    const QString vendorMessage
        = "When selecting the option to import tax, you must specify a tax vendor.";
    const QString accountMessage = "You must specify an Income and Expense account";
    const QString taxNameMessage
        = "You must specify an existing tax name if using existing tax reference.";
    // With new tax and everything empty, the vendor message wins: the vendor is checked before the
    // accounts.
    QTest::newRow("new tax without vendor comes before empty accounts") << true << ""
                                                                        << ""
                                                                        << ""
                                                                        << "" << vendorMessage;
    // Empty income with an expense filled gives the accounts message.
    QTest::newRow("empty income account") << false << "Vendor"
                                          << ""
                                          << "Costs"
                                          << "" << accountMessage;
    // Empty expense gives the accounts message as well, before the missing tax name is considered.
    QTest::newRow("empty expense account, no tax name") << false << "Vendor"
                                                        << "Sales"
                                                        << ""
                                                        << "" << accountMessage;
    // The tax-name message comes only once both accounts are filled.
    QTest::newRow("tax name asked only once both accounts are filled") << false << "Vendor"
                                                                       << "Sales"
                                                                       << "Costs"
                                                                       << "" << taxNameMessage;
    // New tax does not need an existing tax name.
    QTest::newRow("the tax name is not needed for a new tax") << true << "Vendor"
                                                              << "Sales"
                                                              << "Costs"
                                                              << ""
                                                              << "";
    // Existing tax does not need a vendor.
    QTest::newRow("the vendor is not needed for an existing tax") << false << ""
                                                                  << "Sales"
                                                                  << "Costs"
                                                                  << "Tax"
                                                                  << "";
    // Single spaces pass every check, so the values are not trimmed before testing.
    QTest::newRow("blanks count as text") << true << " "
                                          << " "
                                          << " "
                                          << ""
                                          << "";
}

void tst_FrmSettings::saveChecksInOrder()
{
    QFETCH(bool, newTax);
    QFETCH(QString, taxVendor);
    QFETCH(QString, income);
    QFETCH(QString, expense);
    QFETCH(QString, existingTaxName);
    QFETCH(QString, message);

    auto window = makeWindow();
    // The option is chosen by a click, which runs its rule before the fields are filled.
    clickBox(control<QRadioButton>(*window, newTax ? "OptNewTax" : "OptExistingTax"));
    control<QLineEdit>(*window, "TxtTaxVendor")->setText(taxVendor);
    control<QLineEdit>(*window, "TxtIncome")->setText(income);
    control<QLineEdit>(*window, "TxtExpense")->setText(expense);
    control<QLineEdit>(*window, "TxtExistingTax")->setText(existingTaxName);
    // The save runs through the OK button.
    QTest::mouseClick(control<QPushButton>(*window, "CmdSave"), Qt::LeftButton);

    // A passing row closes the window, stores the income account and updates the memory copy.
    if (message.isEmpty()) {
        QVERIFY(MessageBox::shownMessages().isEmpty());
        QVERIFY(!window->isVisible());
        QCOMPARE(stored(keys::incomeAccount), income);
        QCOMPARE(m_memory.expenseAccount, expense);
        return;
    }
    // A refusing row shows exactly its one message, as an information box.
    QCOMPARE(messageTexts(), QStringList{message});
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Information);
    // The window stays open and nothing reached the store or memory.
    QVERIFY(window->isVisible());
    // The stage switch is absent as well as the income account, so a refused save writes no key at
    // all.
    QVERIFY(m_store->read(keys::programSettings, keys::incomeAccount, absent) == absent);
    QVERIFY(m_store->read(keys::programSettings, keys::importAccounts, absent) == absent);
    // Memory keeps its default income account.
    QCOMPARE(m_memory.incomeAccount, QStringLiteral("Income"));
}

void tst_FrmSettings::saveWritesWhatTheWindowShowsAndUpdatesMemory()
{
    // With items stored off, the load leaves "Update Existing Items" checked but disabled.
    m_store->write(keys::programSettings, keys::importItems, QStringLiteral("0"));
    // An old company file in memory, replaced on save by what the file field shows.
    m_memory.companyFile = QStringLiteral("C:\\Books\\old.qbw");
    auto window = makeWindow();
    // "Update Existing Items" is checked but disabled after this load: it is stored as shown.
    clickBox(control<QCheckBox>(*window, "ChkImportAccnts"));
    clickBox(control<QCheckBox>(*window, "ChkCreatePO"));
    clickBox(control<QCheckBox>(*window, "ChkUseCustom"));
    clickBox(control<QRadioButton>(*window, "OptNewTax"));
    // Leading and trailing blanks are stored in the vendor as typed.
    control<QLineEdit>(*window, "TxtTaxVendor")->setText(QStringLiteral(" Revenue Dept "));
    control<QLineEdit>(*window, "TxtTaxRate")->setText(QStringLiteral("6.5"));
    control<QLineEdit>(*window, "TxtIncome")->setText(QStringLiteral("Sales:Kitchens"));
    control<QLineEdit>(*window, "TxtQBfile")->setText(QStringLiteral("/books/new.qbsx"));
    // Entry 3 of the expense types, stored in its data form "CostOfGoodsSold".
    control<QComboBox>(*window, "CboExpenseType")->setCurrentIndex(3);
    QVERIFY(window->save());

    QCOMPARE(stored(keys::importAccounts), QStringLiteral("0"));
    QCOMPARE(stored(keys::importItems), QStringLiteral("0"));
    // Updating is stored as "1": checked though disabled, as shown.
    QCOMPARE(stored(keys::modExistingItems), QStringLiteral("1"));
    QCOMPARE(stored(keys::createPOs), QStringLiteral("1"));
    QCOMPARE(stored(keys::useCustom), QStringLiteral("1"));
    QCOMPARE(stored(keys::newTax), QStringLiteral("True"));
    QCOMPARE(stored(keys::useExistingTax), QStringLiteral("False"));
    QCOMPARE(stored(keys::taxVendor), QStringLiteral(" Revenue Dept "));
    QCOMPARE(stored(keys::expenseAccountType), QStringLiteral("CostOfGoodsSold"));

    QCOMPARE(m_memory.incomeAccount, QStringLiteral("Sales:Kitchens"));
    QCOMPARE(m_memory.expenseAccountType, QStringLiteral("CostOfGoodsSold"));
    // Memory takes the company file from the field, replacing the old path.
    QCOMPARE(m_memory.companyFile, QStringLiteral("/books/new.qbsx"));
    QCOMPARE(m_memory.taxVendor, QStringLiteral(" Revenue Dept "));
    QCOMPARE(m_memory.taxRate, QStringLiteral("6.5"));
    QVERIFY(m_memory.newTax);
    QVERIFY(m_memory.useCustom);
}

void tst_FrmSettings::cancelStoresNothing()
{
    // Both ways out of the window are tried: the CANCEL button and a plain close().
    for (const char *how : {"CANCEL", "close"}) {
        auto window = makeWindow();
        clickBox(control<QCheckBox>(*window, "ChkImportVendors"));
        control<QLineEdit>(*window, "TxtIncome")->setText(QStringLiteral("Changed"));
        control<QLineEdit>(*window, "TxtExistingTax")->setText(QStringLiteral("Tax"));
        if (QLatin1String(how) == QLatin1String("CANCEL"))
            QTest::mouseClick(control<QPushButton>(*window, "CmdCancel"), Qt::LeftButton);
        else
            window->close();
        // Either way the window is gone, and neither the store nor memory holds the typed changes.
        QVERIFY2(!window->isVisible(), how);
        QCOMPARE(stored(keys::importVendors), absent);
        QCOMPARE(stored(keys::incomeAccount), absent);
        QCOMPARE(m_memory.incomeAccount, QStringLiteral("Income"));
    }
}

void tst_FrmSettings::editOpensTheCustomFieldWindowModally()
{
    auto window = makeWindow();
    // The custom-fields box must be checked first, or the Edit button stays disabled.
    clickBox(control<QCheckBox>(*window, "ChkUseCustom"));
    QTest::mouseClick(control<QPushButton>(*window, "CmdCustom"), Qt::LeftButton);
    // The custom-field window is created as a child of the settings window, so findChild finds it.
    auto *custom = window->findChild<ui::FrmCustomFields *>();
    QVERIFY(custom);
    QVERIFY(custom->isVisible());
    QVERIFY(custom->isModal());
    // The settings window stays open behind it.
    QVERIFY(window->isVisible());
    // Rejecting it closes the modal window before the test's window is destroyed.
    custom->reject();
}

void tst_FrmSettings::helpPicturesOpenTheirAnchors_data()
{
    // Each help picture's position in the ImgHelp array, with its anchor and tool tip.
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("toolTip");
    // Five pictures, indices 0 to 4, each opening the help document at its own anchor.
    QTest::newRow("import") << 0 << "settings_import"
                            << "Help with import settings";
    QTest::newRow("custom fields") << 1 << "settings_customfields"
                                   << "Help with custom field settings";
    QTest::newRow("accounts") << 2 << "settings_accounts"
                              << "Help with account settings";
    QTest::newRow("tax") << 3 << "settings_importtax"
                         << "Help with tax settings";
    QTest::newRow("company file") << 4 << "settings_qbfile"
                                  << "Help with the company file setting";
}

void tst_FrmSettings::helpPicturesOpenTheirAnchors()
{
    QFETCH(int, index);
    QFETCH(QString, anchor);
    QFETCH(QString, toolTip);
    auto window = makeWindow();
    // arrayControl finds the picture at this index of the ImgHelp group.
    auto *picture = uitest::arrayControl<QLabel>(window.get(), QStringLiteral("ImgHelp"), index);
    QVERIFY(picture);
    QCOMPARE(picture->toolTip(), toolTip);
    // The click goes to the opener hook from init(), not to a browser.
    QTest::mouseClick(picture, Qt::LeftButton);
    // The help document of the program folder (CORVIX_HOME holds none of its own), unless the
    // store names another one.
    const QUrl expected = QUrl::fromLocalFile(QCoreApplication::applicationDirPath()
                                              + QStringLiteral("/help/help.htm"));
    // One click opens exactly one document.
    QCOMPARE(m_openedDocuments.size(), 1);
    // The fragment is stripped before the comparison, so only the document's location is checked
    // here.
    QCOMPARE(m_openedDocuments.first().adjusted(QUrl::RemoveFragment), expected);
    QCOMPARE(m_openedDocuments.first().fragment(), anchor);

    const QString manual
        = testsupport::writeFile(*m_home, QStringLiteral("corvix.htm"), "<html></html>");
    // A help file named under the store's help section replaces the program folder's document on
    // the next click.
    m_store->write(keys::help, QStringLiteral("File"), manual);
    QTest::mouseClick(picture, Qt::LeftButton);
    // The named file opens with the same anchor.
    QCOMPARE(m_openedDocuments.last().toLocalFile(), manual);
    QCOMPARE(m_openedDocuments.last().fragment(), anchor);
    QVERIFY(MessageBox::shownMessages().isEmpty());

    // The anchor is one the help document has.
    QFile document(QStringLiteral(CORVIX_SOURCE_DIR "/resources/help/help.htm"));
    // The help document of the source tree, located by the CORVIX_SOURCE_DIR macro the build
    // defines.
    QVERIFY(document.open(QIODevice::ReadOnly));
    // The anchor must appear as an id attribute in the document.
    QVERIFY(document.readAll().contains("id=\"" + anchor.toLatin1() + "\""));
}

void tst_FrmSettings::pointerOverHelpPictures()
{
    auto window = makeWindow();
    // Picture 3 and frame 3 of their arrays, used as the two areas to hover.
    auto *picture = uitest::arrayControl<QLabel>(window.get(), QStringLiteral("ImgHelp"), 3);
    auto *frame = uitest::arrayControl<QGroupBox>(window.get(), QStringLiteral("Frame"), 3);
    QVERIFY(picture && frame);
    // The window starts with the ordinary arrow.
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    // Hovering the picture sets a bitmap pointer on the whole window. Its cacheKey matches
    // linkPointer(), so it is that picture and not a system shape.
    uitest::hover(picture);
    // The program's own pointer picture, over the whole window until the pointer moves on.
    QCOMPARE(window->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(window->cursor().pixmap().cacheKey(), ui::linkPointer().pixmap().cacheKey());
    // Moving onto the frame restores the arrow.
    uitest::hover(frame);
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
    // After another pass over the picture, hovering the window itself restores the arrow too.
    uitest::hover(picture);
    uitest::hover(window.get());
    QCOMPARE(window->cursor().shape(), Qt::ArrowCursor);
}

void tst_FrmSettings::exportWritesUnsavedValues()
{
    // Custom field keys in the store, which the export must carry.
    m_store->write(keys::customFields, QStringLiteral("Field2"), QStringLiteral("Room"));
    m_store->write(keys::customFields, QStringLiteral("MapRow2"), QStringLiteral("1"));
    auto window = makeWindow();
    // Two changes made in the window but not saved.
    clickBox(control<QCheckBox>(*window, "ChkCreatePO"));
    control<QLineEdit>(*window, "TxtIncome")->setText(QStringLiteral("Unsaved Income"));

    // A name typed without an extension gets ".cvx".
    const QString path = m_home->filePath(QStringLiteral("export.cvx"));
    // The next save dialog answers with a name that has no extension. The file appears as
    // export.cvx.
    FileDialog::setNextFileName(m_home->filePath(QStringLiteral("export")));
    QTest::mouseClick(control<QPushButton>(*window, "CmdExport"), Qt::LeftButton);

    // One save dialog was asked, with its title and the filter for settings files.
    QCOMPARE(FileDialog::askedDialogs().size(), 1);
    QCOMPARE(FileDialog::askedDialogs().first().kind, FileDialog::Kind::Save);
    QCOMPARE(FileDialog::askedDialogs().first().title, QStringLiteral("Export Corvix Settings..."));
    QCOMPARE(FileDialog::askedDialogs().first().filter,
             QStringLiteral("Corvix Settings File (*.cvx)"));
    // The success box has no icon, and the window stays open.
    QCOMPARE(messageTexts(), QStringList{"Export Complete!"});
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::None);
    QVERIFY(window->isVisible());

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Splitting on '\n' gives 31 pieces for 30 lines: the text after the last newline is an empty
    // piece.
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 31); // 30 lines, each ended by CR LF
    // Each line reads "Key = value" ended by CR. Custom fields carry the "CustomFields_" prefix,
    // and MapCol2 is written empty although the store lacks it.
    for (const QByteArray line : {"Create POs = 1\r",
                                  "Income Account = Unsaved Income\r",
                                  "Use Existing Tax = True\r",
                                  "New Tax = False\r",
                                  "Tax Rate = 0.00\r",
                                  "CustomFields_Field2 = Room\r",
                                  "CustomFields_MapRow2 = 1\r",
                                  "CustomFields_MapCol2 = \r"})
        QVERIFY2(lines.contains(line), line.constData());
    // Nothing was saved.
    QCOMPARE(stored(keys::createPOs), absent);
    // The unsaved income account was exported but not stored.
    QCOMPARE(stored(keys::incomeAccount), absent);
}

void tst_FrmSettings::exportCancelledOrUnwritable()
{
    auto window = makeWindow();
    // An empty file name is a cancelled dialog: no message and no file.
    FileDialog::setNextFileName(QString());
    QTest::mouseClick(control<QPushButton>(*window, "CmdExport"), Qt::LeftButton);
    QCOMPARE(FileDialog::askedDialogs().size(), 1);
    QVERIFY(MessageBox::shownMessages().isEmpty());

    // A path inside a folder that does not exist cannot be written.
    const QString path = m_home->filePath(QStringLiteral("no such folder/export.cvx"));
    FileDialog::setNextFileName(path);
    QTest::mouseClick(control<QPushButton>(*window, "CmdExport"), Qt::LeftButton);
    // The failure shows one critical box naming the file; no file is made and the window stays
    // open.
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Critical);
    QVERIFY(MessageBox::shownMessages().first().text.contains(QStringLiteral("export.cvx")));
    QVERIFY(!QFile::exists(path));
    QVERIFY(window->isVisible());
}

void tst_FrmSettings::exportImportRoundTrip()
{
    // One installation's settings, partly unsaved in the window, exported...
    m_store->write(keys::customFields, QStringLiteral("Field1"), QStringLiteral("Room"));
    // Custom field keys in the store, which the export must carry over.
    m_store->write(keys::customFields, QStringLiteral("MapCol1"), QStringLiteral("4"));
    m_store->write(keys::customFields, QStringLiteral("MapRow1"), QStringLiteral("2"));
    // Custom fields are on in the store, and the import must carry that through.
    m_store->write(keys::programSettings, keys::useCustom, QStringLiteral("1"));
    // Memory values the window shows and the export writes, never saved in this installation.
    m_memory.incomeAccount = QStringLiteral("Construction Income");
    m_memory.expenseAccountType = QStringLiteral("CostOfGoodsSold");
    const QString path = m_home->filePath(QStringLiteral("carried.cvx"));
    // The values shown just before the export, used as the expected stage switches after the
    // import.
    settings::SettingsValues exported;
    {
        // The exporting window lives in this inner scope and is destroyed before the second
        // installation starts.
        auto window = makeWindow();
        clickBox(control<QRadioButton>(*window, "OptNewTax"));
        control<QLineEdit>(*window, "TxtTaxRate")->setText(QStringLiteral("8.25"));
        control<QLineEdit>(*window, "TxtQBfile")->setText(QStringLiteral("C:\\Books\\Job.qbw"));
        exported = window->shownValues();
        FileDialog::setNextFileName(path);
        // exportSettings() is called directly; the dialog answer set above supplies the path.
        window->exportSettings();
    }
    // Cleared so the import's message is the only one compared below.
    MessageBox::clearShownMessages();

    // ... and imported into another installation's empty store.
    QTemporaryDir other;
    // The settings variable now names another folder's file. The store created after it reads that
    // empty file.
    const QString otherIni = other.filePath(QStringLiteral("settings.ini"));
    qputenv("CORVIX_SETTINGS", otherIni.toLocal8Bit());
    m_store = std::make_unique<settings::SettingsStore>();
    // Memory goes back to defaults, as in a fresh installation.
    m_memory = settings::ProgramSettings{};
    auto window = makeWindow();
    FileDialog::setNextFileName(path);
    // Import runs through its button, with the next open dialog answering the exported path.
    QTest::mouseClick(control<QPushButton>(*window, "CmdImport"), Qt::LeftButton);

    // An open dialog was asked, with the import title and the settings-file filter.
    QCOMPARE(FileDialog::askedDialogs().last().kind, FileDialog::Kind::Open);
    QCOMPARE(FileDialog::askedDialogs().last().title, QStringLiteral("Import Corvix Settings..."));
    QCOMPARE(FileDialog::askedDialogs().last().filter,
             QStringLiteral("Corvix Settings File (*.cvx)"));
    QCOMPARE(messageTexts(),
             QStringList{"Import Complete\nThe program will now shut down.\nYou will need to "
                         "restart the program for the new settings to take effect."});
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::None);
    // The program-end hook ran once and the settings window closed.
    QCOMPARE(m_programEnds, 1);
    QVERIFY(!window->isVisible());
    // The memory copies are left alone: the values apply from the next start.
    QCOMPARE(m_memory.incomeAccount, QStringLiteral("Income"));

    // A store on the explicit file path reads what the import wrote.
    settings::SettingsStore imported(otherIni);
    // Stage switches are compared with the values shown at export. useCustom comes from the first
    // store, and the tax and file values come from the unsaved window.
    const QList<std::pair<QString, QString>> expected = {
        {keys::importAccounts, exported.importAccounts},
        {keys::createPOs, exported.createPOs},
        {keys::useCustom, QStringLiteral("1")},
        {keys::incomeAccount, QStringLiteral("Construction Income")},
        {keys::expenseAccountType, QStringLiteral("CostOfGoodsSold")},
        {keys::useExistingTax, QStringLiteral("False")},
        {keys::newTax, QStringLiteral("True")},
        {keys::taxRate, QStringLiteral("8.25")},
        {keys::quickbooksFile, QStringLiteral("C:\\Books\\Job.qbw")},
        {keys::taxVendor, QStringLiteral("State Department of Taxation")},
    };
    for (const auto &[key, value] : expected)
        QCOMPARE(imported.read(keys::programSettings, key, absent), value);
    QCOMPARE(imported.read(keys::customFields, QStringLiteral("Field1"), absent),
             QStringLiteral("Room"));
    QCOMPARE(imported.read(keys::customFields, QStringLiteral("MapCol1"), absent),
             QStringLiteral("4"));
    QCOMPARE(imported.read(keys::customFields, QStringLiteral("MapRow1"), absent),
             QStringLiteral("2"));
    // Field4 was never set in the source store, yet it reads as an empty string rather than
    // absent, so the import wrote it empty.
    QCOMPARE(imported.read(keys::customFields, QStringLiteral("Field4"), absent), QString());

    // The next start shows the imported choice.
    settings::ProgramSettings restarted;
    restarted.load(imported);
    // A window on the restarted settings and the imported store. stateOf reads it without showing
    // it.
    auto reopened = std::make_unique<FrmSettings>(restarted, imported);
    QCOMPARE(stateOf(reopened.get(), QStringLiteral("OptNewTax")), QStringLiteral("on"));
    QCOMPARE(stateOf(reopened.get(), QStringLiteral("TxtTaxRate")), QStringLiteral("8.25"));
    QCOMPARE(stateOf(reopened.get(), QStringLiteral("TxtIncome")),
             QStringLiteral("Construction Income"));
}

void tst_FrmSettings::importOfAnUnreadableFileChangesNothing()
{
    auto window = makeWindow();
    // An empty name cancels the import without a message.
    FileDialog::setNextFileName(QString());
    QTest::mouseClick(control<QPushButton>(*window, "CmdImport"), Qt::LeftButton);
    QVERIFY(MessageBox::shownMessages().isEmpty());

    // A file that does not exist gives one critical box naming it, does not end the program, and
    // keeps the window open.
    const QString missing = m_home->filePath(QStringLiteral("missing.cvx"));
    FileDialog::setNextFileName(missing);
    QTest::mouseClick(control<QPushButton>(*window, "CmdImport"), Qt::LeftButton);
    QCOMPARE(MessageBox::shownMessages().size(), 1);
    QCOMPARE(MessageBox::shownMessages().first().icon, MessageIcon::Critical);
    QVERIFY(MessageBox::shownMessages().first().text.contains(QStringLiteral("missing.cvx")));
    QCOMPARE(m_programEnds, 0);
    QVERIFY(window->isVisible());
    // Either no settings file was created, or it holds no imported stage switch.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("settings.ini")))
            || settings::SettingsStore().read(keys::programSettings, keys::importAccounts, absent)
                == absent);
}

void tst_FrmSettings::importOfAFileWithoutSettingsKeepsTheProgram_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    // The explicit size 20 keeps the embedded NUL bytes, which would end a plain C string early.
    // The text " a = b" inside is shaped like a line but names no setting.
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0=\xff\xfe a = b\0", 20);
    // A job file for import, not a settings file.
    QTest::newRow("Bidlo import file")
        << QByteArray("M,Kitchen Remodel,1001,12 Oak St,,,Springfield,IL,62701\r\n"
                      "D,1,Cabinets,1,ea,100.00,Cabinet=Maple\r\n"
                      "C,1001,Jane Smith,12 Oak St\r\n");
}

void tst_FrmSettings::importOfAFileWithoutSettingsKeepsTheProgram()
{
    QFETCH(QByteArray, content);
    // Each row's content is written as job.cvx in the temporary home.
    const QString path = testsupport::writeFile(*m_home, QStringLiteral("job.cvx"), content);
    auto window = makeWindow();
    FileDialog::setNextFileName(path);
    QTest::mouseClick(control<QPushButton>(*window, "CmdImport"), Qt::LeftButton);
    // One message names the file and says nothing was imported.
    QCOMPARE(messageTexts(),
             QStringList{"The file " + path + " holds no settings; nothing was imported."});
    QCOMPARE(m_programEnds, 0);
    QVERIFY(window->isVisible());
    // The program was not ended and no settings file was written.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("settings.ini"))));
}

void tst_FrmSettings::importEndsTheProgramWithoutTheMainWindowsClosingSteps()
{
    // The real end: the event loops stop at once, the main window is not closed, so it does not
    // store its drive and folder.
    FrmSettings::setProgramEnd({});
    // Two settings lines: one program setting and one custom field.
    const QString path = testsupport::writeFile(*m_home,
                                                QStringLiteral("site.cvx"),
                                                "Income Account = Site Income\r\n"
                                                "CustomFields_Field3 = Finish\r\n");
    qbxml::JobState state;
    // A main window built on the sandbox request processor, with the test's store.
    ui::FrmMain main(state,
                     *m_store,
                     processor::requestProcessorFactory(QStringLiteral("sandbox")).value());
    // Counts closed() signals; the real end must not close the main window.
    QSignalSpy closed(&main, &ui::FrmMain::closed);
    main.show();
    // showFor opens the settings window modal over the main window.
    FrmSettings *window = FrmSettings::showFor(state.settings, *m_store, &main, true);
    QVERIFY(window->isModal());

    FileDialog::setNextFileName(path);
    // The click is queued to run once exec() below has started the event loop, so the program end
    // has a running loop to stop.
    QTimer::singleShot(0, window, [window] {
        QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("CmdImport")),
                          Qt::LeftButton);
    });
    // A guard: if the end never comes, the loop exits with 99 after ten seconds and the comparison
    // fails instead of hanging.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
    // The real end stops the loop with status 0.
    QCOMPARE(QCoreApplication::exec(), 0);

    // The main window was never closed and stays visible.
    QCOMPARE(closed.count(), 0);
    QVERIFY(main.isVisible());
    settings::SettingsStore reread;
    // The imported program setting and custom field are in the settings file.
    QCOMPARE(reread.read(keys::programSettings, keys::incomeAccount), QStringLiteral("Site Income"));
    QCOMPARE(reread.read(keys::customFields, QStringLiteral("Field3")), QStringLiteral("Finish"));
    // The drive and folder keys stay absent, since the main window's closing steps did not run.
    QCOMPARE(reread.read(keys::programSettings, keys::drivePath, absent), absent);
    QCOMPARE(reread.read(keys::programSettings, keys::dirPath, absent), absent);
}

void tst_FrmSettings::showForReusesTheOpenWindow()
{
    QWidget main;
    main.show();
    // A non-modal window is opened as a child of main and is deleted when closed.
    FrmSettings *first = FrmSettings::showFor(m_memory, *m_store, &main, false);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    // While it is open, showFor returns the same window even when asked for a modal one, and main
    // has just one such child.
    QCOMPARE(FrmSettings::showFor(m_memory, *m_store, &main, true), first);
    QCOMPARE(main.findChildren<FrmSettings *>().size(), 1);
    // close() schedules deletion. The zero wait and the DeferredDelete dispatch carry it out
    // before the count is checked.
    first->close();
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(main.findChildren<FrmSettings *>().isEmpty());
    // Once the first is deleted, showFor makes a new window, modal this time.
    FrmSettings *second = FrmSettings::showFor(m_memory, *m_store, &main, true);
    QVERIFY(second->isModal());
    // Closed so the test leaves no open window behind.
    second->close();
}

// QTEST_MAIN creates the application object and runs each private slot as a test, with init()
// before and cleanup() after each one.
QTEST_MAIN(tst_FrmSettings)
#include "tst_frmsettings.moc"
