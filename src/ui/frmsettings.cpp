// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmsettings.h"

#include "common/programfolder.h"
#include "frmcustomfields.h"
#include "settings/programsettings.h"
#include "settings/settingscheck.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingstable.h"
#include "ui/kit/filedialog.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"
#include "widgetuserinterface.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

namespace ui {

namespace {

using common::MessageIcon;
using ui::MessageBox;

// The anchors are indexed by the help index given to each group in buildWindow (0 Import to 4
// company file); showHelp rejects any index outside this table.
const QString helpAnchors[] = {
    QStringLiteral("#settings_import"),
    QStringLiteral("#settings_customfields"),
    QStringLiteral("#settings_accounts"),
    QStringLiteral("#settings_importtax"),
    QStringLiteral("#settings_qbfile"),
};

// A function-local static shared by every settings window. setProgramEnd fills it, and
// importSettings calls it; while it is empty, importSettings falls back to QCoreApplication::exit.
std::function<void()> &programEnd()
{
    static std::function<void()> end;
    return end;
}

QString checkBoxText(const QCheckBox *box)
{
    // Check boxes are stored as "1" or "0", while the tax options use truthWord instead.
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

QString optionText(const QRadioButton *option)
{
    return settings::truthWord(option->isChecked());
}

QCheckBox *makeCheckBox(const char *name, const char *caption, QWidget *parent)
{
    auto *box = new QCheckBox(QLatin1String(caption), parent);
    box->setObjectName(QLatin1String(name));
    // Every check box made here starts checked. So loadCheckBox runs a rule only when the stored
    // value is 0 and unchecks the box.
    box->setChecked(true);
    return box;
}

QLineEdit *makeTextBox(const char *name, const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    return edit;
}

// An account type as QuickBooks' windows write it: "CostOfGoodsSold" is "Cost of Goods Sold".
QString accountTypeWords(const QString &type)
{
    if (type == QLatin1String("NonPosting"))
        return QStringLiteral("Non-Posting");
    QString words;
    for (const QChar character : type) {
        if (character.isUpper() && !words.isEmpty())
            words += QLatin1Char(' ');
        words += character;
    }
    return words.replace(QStringLiteral(" Of "), QStringLiteral(" of "));
}

QComboBox *makeTypeList(const char *name, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(false);
    // The words are shown; the type QuickBooks knows it by is what is stored.
    for (const QString &type : settings::accountTypes())
        list->addItem(accountTypeWords(type), type);
    // No type is selected at first, so an unmatched stored type leaves the list empty, and
    // shownValues then reads an empty type.
    list->setCurrentIndex(-1);
    list->setMinimumContentsLength(16);
    return list;
}

} // namespace

// The window is built before load runs, because load sets the values of the controls and runs
// their rules.
FrmSettings::FrmSettings(settings::ProgramSettings &memory,
                         settings::SettingsStore &store,
                         QWidget *parent)
    : QDialog(parent)
    , m_memory(memory)
    , m_store(store)
{
    ui::initResources();
    setObjectName(QStringLiteral("FrmSettings"));
    setWindowTitle(QStringLiteral("Corvix Settings..."));
    setFont(ui::formFont());
    buildWindow();
    load();
}

// A visible settings window that is a direct child of parent is raised instead of a second one
// being made. If several exist, the last one found is used. A reused window keeps the modality it
// was opened with.
FrmSettings *FrmSettings::showFor(settings::ProgramSettings &memory,
                                  settings::SettingsStore &store,
                                  QWidget *parent,
                                  bool modal)
{
    // Without a parent nothing is searched for, and a new window is always made.
    FrmSettings *window = nullptr;
    if (parent) {
        for (FrmSettings *open : parent->findChildren<FrmSettings *>(Qt::FindDirectChildrenOnly)) {
            if (open->isVisible())
                window = open;
        }
    }
    if (!window) {
        window = new FrmSettings(memory, store, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal);
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

void FrmSettings::buildWindow()
{
    // The help index is stored on both the group and the picture as the "index" property. The
    // click passes it to showHelp, which appends the anchor of that index.
    auto addGroup = [this](const QString &title, int helpIndex, const char *toolTip) {
        auto *group = new QGroupBox(title, this);
        group->setObjectName(QStringLiteral("Frame"));
        group->setProperty("index", helpIndex);
        auto *help = new ui::ClickableLabel(group);
        help->setObjectName(QStringLiteral("ImgHelp"));
        help->setProperty("index", helpIndex);
        help->setPixmap(ui::picture(QStringLiteral("help"))
                            .scaled(18, 18, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        help->setFixedSize(18, 18);
        if (toolTip)
            help->setToolTip(QLatin1String(toolTip));
        connect(help, &ui::ClickableLabel::clicked, this, [this, helpIndex] {
            showHelp(helpIndex);
        });
        m_helpPictures.append(help);
        m_groups.append(group);
        auto *grid = new QGridLayout(group);
        grid->setContentsMargins(12, 14, 10, 10);
        grid->setHorizontalSpacing(8);
        grid->setVerticalSpacing(6);
        // The help picture sits in the group's top right corner, beside its first line.
        grid->addWidget(help, 0, 9, Qt::AlignRight | Qt::AlignTop);
        grid->setColumnStretch(8, 1);
        return std::pair{group, grid};
    };

    // Import stages.
    auto [stages, stagesGrid] = addGroup(QStringLiteral("Import"), 0, "Help with import settings");
    m_importAccounts = makeCheckBox("ChkImportAccnts", "Import Accounts", stages);
    m_importCustomers = makeCheckBox("ChkImportCusts", "Import Customers", stages);
    m_importVendors = makeCheckBox("ChkImportVendors", "Import Vendors", stages);
    m_importItems = makeCheckBox("ChkImportItems", "Import Items", stages);
    m_modItems = makeCheckBox("ChkModItems", "Update Existing Items", stages);
    m_importEstimate = makeCheckBox("ChkImportEstimate", "Import Estimate", stages);
    m_createPOs = makeCheckBox("ChkCreatePO", "Create Vendor POs", stages);
    int row = 0;
    for (QCheckBox *box : {m_importAccounts,
                           m_importCustomers,
                           m_importVendors,
                           m_importItems,
                           m_modItems,
                           m_importEstimate,
                           m_createPOs}) {
        // "Update Existing Items" belongs to "Import Items": it is set below it, indented.
        if (box == m_modItems)
            stagesGrid->addWidget(box, row++, 1, 1, 8);
        else
            stagesGrid->addWidget(box, row++, 0, 1, 9);
    }
    stagesGrid->setColumnMinimumWidth(0, 18);
    stagesGrid->setRowStretch(row, 1);

    // Custom fields.
    auto [custom, customGrid]
        = addGroup(QStringLiteral("Custom Fields"), 1, "Help with custom field settings");
    m_useCustom = new QCheckBox(QStringLiteral("Use Custom Fields"), custom);
    m_useCustom->setObjectName(QStringLiteral("ChkUseCustom"));
    m_custom = new QPushButton(QStringLiteral("Edit..."), custom);
    m_custom->setObjectName(QStringLiteral("CmdCustom"));
    // The Edit button stays disabled until "Use Custom Fields" is checked, either by a click or by
    // loading, through useCustomRule.
    m_custom->setEnabled(false);
    m_custom->setAutoDefault(false);
    customGrid->addWidget(m_useCustom, 0, 0, 1, 8);
    customGrid->addWidget(m_custom, 1, 0, 1, 2, Qt::AlignLeft);

    // Accounts.
    auto [accounts, accountsGrid]
        = addGroup(QStringLiteral("Accounts"), 2, "Help with account settings");
    m_income = makeTextBox("TxtIncome", QStringLiteral("Income"), accounts);
    m_incomeType = makeTypeList("CboIncomeType", accounts);
    m_expense = makeTextBox("TxtExpense", QStringLiteral("Expense"), accounts);
    m_expenseType = makeTypeList("CboExpenseType", accounts);
    accountsGrid->addWidget(new QLabel(QStringLiteral("Income Account:"), accounts), 0, 0);
    accountsGrid->addWidget(m_income, 0, 1, 1, 8);
    accountsGrid->addWidget(new QLabel(QStringLiteral("Type:"), accounts), 1, 0, Qt::AlignRight);
    accountsGrid->addWidget(m_incomeType, 1, 1, 1, 8);
    accountsGrid->addWidget(new QLabel(QStringLiteral("Expense Account:"), accounts), 2, 0);
    accountsGrid->addWidget(m_expense, 2, 1, 1, 8);
    accountsGrid->addWidget(new QLabel(QStringLiteral("Type:"), accounts), 3, 0, Qt::AlignRight);
    accountsGrid->addWidget(m_expenseType, 3, 1, 1, 8);

    // Sales tax: the two options are one exclusive pair, each with the fields it needs below it.
    auto [tax, taxGrid] = addGroup(QStringLiteral("Sales Tax"), 3, "Help with tax settings");
    m_existingTax = new QRadioButton(QStringLiteral("Use Existing Tax Reference"), tax);
    m_existingTax->setObjectName(QStringLiteral("OptExistingTax"));
    // The existing tax reference is the default option, so only its name box starts enabled; the
    // new-reference fields start disabled to match.
    m_existingTax->setChecked(true);
    m_existingTaxName = makeTextBox("TxtExistingTax", QString(), tax);
    m_existingTaxLabel = new QLabel(QStringLiteral("Tax Name:"), tax);
    m_existingTaxLabel->setObjectName(QStringLiteral("LblNewTax"));
    m_newTax = new QRadioButton(QStringLiteral("New Tax Reference"), tax);
    m_newTax->setObjectName(QStringLiteral("OptNewTax"));
    m_taxVendor = makeTextBox("TxtTaxVendor", QStringLiteral("State Department of Taxation"), tax);
    m_taxVendor->setEnabled(false);
    m_taxVendorLabel = new QLabel(QStringLiteral("Tax Vendor:"), tax);
    m_taxVendorLabel->setObjectName(QStringLiteral("LblTaxVendor"));
    m_taxVendorLabel->setEnabled(false);
    m_taxRate = makeTextBox("TxtTaxRate", QStringLiteral("0.00"), tax);
    m_taxRate->setMaxLength(7);
    m_taxRate->setEnabled(false);
    // The box is about nine digit widths wide plus 12 pixels of margin, enough for its seven
    // characters.
    m_taxRate->setMaximumWidth(m_taxRate->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 9
                               + 12);
    m_taxRateLabel = new QLabel(QStringLiteral("Rate:"), tax);
    m_taxRateLabel->setObjectName(QStringLiteral("LblTaxRate"));
    m_taxRateLabel->setEnabled(false);
    m_percentLabel = new QLabel(QStringLiteral("%"), tax);
    m_percentLabel->setObjectName(QStringLiteral("LblPercent"));
    m_percentLabel->setEnabled(false);
    // The group makes the two options exclusive, so checking one unchecks the other. loadOption
    // turns this off briefly to clear one.
    m_taxOptions = new QButtonGroup(this);
    m_taxOptions->addButton(m_existingTax);
    m_taxOptions->addButton(m_newTax);

    taxGrid->setColumnMinimumWidth(0, 18);
    taxGrid->addWidget(m_existingTax, 0, 0, 1, 9);
    taxGrid->addWidget(m_existingTaxLabel, 1, 1);
    taxGrid->addWidget(m_existingTaxName, 1, 2, 1, 7);
    taxGrid->addWidget(m_newTax, 2, 0, 1, 9);
    taxGrid->addWidget(m_taxVendorLabel, 3, 1);
    taxGrid->addWidget(m_taxVendor, 3, 2, 1, 7);
    taxGrid->addWidget(m_taxRateLabel, 4, 1);
    auto *rateRow = new QHBoxLayout;
    rateRow->setSpacing(4);
    rateRow->addWidget(m_taxRate);
    rateRow->addWidget(m_percentLabel);
    rateRow->addStretch(1);
    taxGrid->addLayout(rateRow, 4, 2, 1, 7);

    // Company file.
    auto [company, companyGrid] = addGroup(QStringLiteral("QuickBooks Company File"),
                                           4,
                                           "Help with the company file setting");
    m_companyFile = makeTextBox("TxtQBfile", QString(), company);
    m_companyFile->setPlaceholderText(QStringLiteral("the company open in QuickBooks"));
    companyGrid->addWidget(new QLabel(QStringLiteral("QB File:"), company), 0, 0);
    companyGrid->addWidget(m_companyFile, 0, 1, 1, 8);

    // The buttons.
    auto *tasksLabel = new QLabel(QStringLiteral("Settings Tasks:"), this);
    auto *importButton = new QPushButton(QStringLiteral("Import..."), this);
    importButton->setObjectName(QStringLiteral("CmdImport"));
    auto *exportButton = new QPushButton(QStringLiteral("Export..."), this);
    exportButton->setObjectName(QStringLiteral("CmdExport"));
    auto *okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setObjectName(QStringLiteral("CmdSave"));
    okButton->setDefault(true);
    auto *cancelButton = new QPushButton(QStringLiteral("CANCEL"), this);
    cancelButton->setObjectName(QStringLiteral("CmdCancel"));
    // Turning autoDefault off on the other buttons keeps Enter on OK, whichever button has focus.
    for (QPushButton *button : {importButton, exportButton, cancelButton})
        button->setAutoDefault(false);
    okButton->setMinimumWidth(88);
    cancelButton->setMinimumWidth(88);

    // Import stages and custom fields on the left, accounts and sales tax on the right, the
    // company file across the bottom.
    auto *left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(stages, 1);
    left->addWidget(custom);
    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    right->addWidget(accounts);
    right->addWidget(tax, 1);
    auto *columns = new QHBoxLayout;
    columns->setSpacing(10);
    columns->addLayout(left, 2);
    columns->addLayout(right, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(tasksLabel);
    buttons->addWidget(importButton);
    buttons->addWidget(exportButton);
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addLayout(columns);
    layout->addWidget(company);
    layout->addLayout(buttons);
    resize(660, sizeHint().height());

    // The rules are wired to clicked, which programmatic setChecked does not emit, so the loaders
    // call the rules themselves.
    connect(m_importItems, &QCheckBox::clicked, this, &FrmSettings::importItemsRule);
    connect(m_useCustom, &QCheckBox::clicked, this, &FrmSettings::useCustomRule);
    connect(m_existingTax, &QRadioButton::clicked, this, &FrmSettings::taxOptionRule);
    connect(m_newTax, &QRadioButton::clicked, this, &FrmSettings::taxOptionRule);
    connect(m_custom, &QPushButton::clicked, this, &FrmSettings::openCustomFields);
    connect(importButton, &QPushButton::clicked, this, &FrmSettings::importSettings);
    connect(exportButton, &QPushButton::clicked, this, &FrmSettings::exportSettings);
    connect(okButton, &QPushButton::clicked, this, &FrmSettings::save);
    connect(cancelButton, &QPushButton::clicked, this, &FrmSettings::reject);

    // The pointer changes over the help pictures and comes back over the background and frames.
    setMouseTracking(true);
    installEventFilter(this);
    for (QGroupBox *group : std::as_const(m_groups)) {
        group->setMouseTracking(true);
        group->installEventFilter(this);
    }
    for (QWidget *help : std::as_const(m_helpPictures))
        help->installEventFilter(this);
}

void FrmSettings::load()
{
    // The order matters. "Import Items" must run its rule before "Update Existing Items" is
    // loaded, and the tax options must be set before the account types and the texts.
    takeParentIcon();
    loadImportStages();
    loadTaxChoice();
    loadCustomFieldSwitch();
    loadItemUpdates();
    populateAccountTypes();
    loadTexts();
}

void FrmSettings::takeParentIcon()
{
    // Uses the icon of the parent's window, or the program's own icon when there is no parent.
    setWindowIcon(parentWidget() ? parentWidget()->window()->windowIcon() : ui::applicationIcon());
}

void FrmSettings::loadImportStages()
{
    // "Update Existing Items" is loaded later, once "Import Items" has run its rule.
    loadCheckBox(m_importCustomers, settings::keys::importCustomers);
    loadCheckBox(m_importAccounts, settings::keys::importAccounts);
    loadCheckBox(m_importVendors, settings::keys::importVendors);
    loadCheckBox(m_importItems, settings::keys::importItems);
    loadCheckBox(m_importEstimate, settings::keys::importEstimate);
    loadCheckBox(m_createPOs, settings::keys::createPOs);
}

void FrmSettings::loadTaxChoice()
{
    // newTax is loaded before useExistingTax. Stored 1 and 0 select the new reference. Both 1 end
    // with the existing reference selected, since the second selection wins. Both 0 clear the
    // existing option, leaving neither selected.
    loadOption(m_newTax, settings::keys::newTax);
    loadOption(m_existingTax, settings::keys::useExistingTax);
    // The existing tax name comes from the store, with the window's default; the other texts come
    // from the settings in memory.
    m_existingTaxName->setText(storedForWindow(settings::keys::existingTaxName));
}

void FrmSettings::loadCustomFieldSwitch()
{
    loadCheckBox(m_useCustom, settings::keys::useCustom);
}

void FrmSettings::loadItemUpdates()
{
    // Loaded after "Import Items": a stored "Import Items" of 0 has unchecked and disabled it by
    // now, and this may check it again while it stays disabled.
    loadCheckBox(m_modItems, settings::keys::modExistingItems);
}

void FrmSettings::loadTexts()
{
    // The texts come from the settings in memory, which the last save (or start-up) set.
    m_income->setText(m_memory.incomeAccount);
    m_expense->setText(m_memory.expenseAccount);
    m_companyFile->setText(m_memory.companyFile);
    m_taxVendor->setText(m_memory.taxVendor);
    m_taxRate->setText(m_memory.taxRate);
    // Long texts show their beginning.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        edit->setCursorPosition(0);
}

QString FrmSettings::storedForWindow(const QString &key) const
{
    const settings::SettingDeclaration &setting = settings::programSetting(key);
    // The window's default is used when the store has no value for the key.
    return m_store.read(setting.section, setting.key, setting.windowDefault);
}

void FrmSettings::loadCheckBox(QCheckBox *box, const QString &key)
{
    // A value a check box cannot show leaves the box as it is: nothing changes, no rule runs.
    const std::optional<bool> loaded = settings::checkBoxValue(storedForWindow(key));
    // As with a click, the box's rule runs only when its value changes.
    if (!loaded || box->isChecked() == *loaded)
        return;
    box->setChecked(*loaded);
    // Only these two boxes have rules. The others are just set.
    if (box == m_importItems)
        importItemsRule();
    else if (box == m_useCustom)
        useCustomRule();
}

void FrmSettings::loadOption(QRadioButton *option, const QString &key)
{
    // A value that is neither a truth word nor a number leaves the option as it is.
    const std::optional<bool> loaded = settings::optionValue(storedForWindow(key));
    if (!loaded)
        return;
    if (*loaded) {
        // Selecting an option runs the rule; selecting the selected one changes nothing.
        if (!option->isChecked()) {
            // This is a programmatic change, so clicked does not fire, and the rule is run here by
            // hand.
            option->setChecked(true);
            taxOptionRule();
        }
    } else if (option->isChecked()) {
        // Clearing one runs no rule and may leave neither option selected.
        m_taxOptions->setExclusive(false);
        option->setChecked(false);
        m_taxOptions->setExclusive(true);
    }
}

void FrmSettings::populateAccountTypes()
{
    // Exact, case-sensitive matches only; otherwise the list keeps its selection.
    const int income = settings::accountTypes().indexOf(m_memory.incomeAccountType);
    if (income >= 0)
        m_incomeType->setCurrentIndex(income);
    const int expense = settings::accountTypes().indexOf(m_memory.expenseAccountType);
    if (expense >= 0)
        m_expenseType->setCurrentIndex(expense);
}

void FrmSettings::importItemsRule()
{
    // Checking "Import Items" while "Import Vendors" is off shows the notice and then checks
    // vendors. In either direction, "Update Existing Items" is then checked and enabled, or
    // unchecked and disabled, together with items.
    const bool importItems = m_importItems->isChecked();
    if (importItems && !m_importVendors->isChecked()) {
        MessageBox::show(this,
                         QStringLiteral(
                             "Please be aware that importing items without vendors may cause "
                             "problems.\nEnsure that each item's vendor already exists within "
                             "Quickbooks,\notherwise enable the Import Vendors option also."),
                         MessageIcon::Information);
        m_importVendors->setChecked(true);
    }
    m_modItems->setChecked(importItems);
    m_modItems->setEnabled(importItems);
}

void FrmSettings::useCustomRule()
{
    m_custom->setEnabled(m_useCustom->isChecked());
}

void FrmSettings::taxOptionRule()
{
    // The new-reference fields follow m_newTax and the name fields follow m_existingTax. If
    // loading leaves neither option checked, both sets are disabled.
    const bool newTax = m_newTax->isChecked();
    for (QWidget *control : {static_cast<QWidget *>(m_taxVendor),
                             static_cast<QWidget *>(m_taxVendorLabel),
                             static_cast<QWidget *>(m_taxRate),
                             static_cast<QWidget *>(m_taxRateLabel),
                             static_cast<QWidget *>(m_percentLabel)})
        control->setEnabled(newTax);
    const bool existingTax = m_existingTax->isChecked();
    m_existingTaxName->setEnabled(existingTax);
    m_existingTaxLabel->setEnabled(existingTax);
}

settings::SettingsValues FrmSettings::shownValues() const
{
    settings::SettingsValues values;
    values.importAccounts = checkBoxText(m_importAccounts);
    values.importCustomers = checkBoxText(m_importCustomers);
    values.importVendors = checkBoxText(m_importVendors);
    values.importItems = checkBoxText(m_importItems);
    values.modExistingItems = checkBoxText(m_modItems);
    values.importEstimate = checkBoxText(m_importEstimate);
    values.createPOs = checkBoxText(m_createPOs);
    values.useCustom = checkBoxText(m_useCustom);
    values.incomeAccount = m_income->text();
    // The stored value is the type name held as item data, not the words shown, and it is empty
    // when nothing is selected.
    values.incomeAccountType = m_incomeType->currentData().toString();
    values.expenseAccount = m_expense->text();
    values.expenseAccountType = m_expenseType->currentData().toString();
    values.useExistingTax = optionText(m_existingTax);
    values.existingTaxName = m_existingTaxName->text();
    values.newTax = optionText(m_newTax);
    values.taxVendor = m_taxVendor->text();
    values.taxRate = m_taxRate->text();
    values.quickbooksFile = m_companyFile->text();
    return values;
}

// The values are checked first. Then every table entry with a value member is written to the
// store, and the settings in memory are updated, before the store is flushed to disk.
bool FrmSettings::save()
{
    // The first problem is the only one shown; the window stays open and nothing is stored.
    const settings::SettingsValues values = shownValues();
    const QList<settings::SettingProblem> problems = settings::checkSettings(values);
    if (!problems.isEmpty()) {
        MessageBox::show(this, problems.first().message, MessageIcon::Information);
        return false;
    }

    for (const settings::SettingDeclaration &setting : settings::settingsTable()) {
        // Table entries without a value member have no control in this window and are not written.
        if (setting.value)
            m_store.write(setting.section, setting.key, values.*setting.value);
    }

    // The memory is updated even if the flush below fails, so the new settings still apply until
    // the program ends.
    m_memory.incomeAccount = values.incomeAccount;
    m_memory.expenseAccount = values.expenseAccount;
    m_memory.incomeAccountType = values.incomeAccountType;
    m_memory.expenseAccountType = values.expenseAccountType;
    m_memory.companyFile = values.quickbooksFile;
    m_memory.taxVendor = values.taxVendor;
    m_memory.newTax = m_newTax->isChecked();
    m_memory.taxRate = values.taxRate;
    m_memory.useCustom = m_useCustom->isChecked();
    m_memory.existingTaxName = values.existingTaxName;

    // Both outcomes still accept and close the window. A failed write is reported as critical, and
    // lines dropped as unreadable are reported after a successful save.
    if (!m_store.flush()) {
        MessageBox::show(this,
                         QStringLiteral("The settings could not be written to %1.\nThey apply "
                                        "until Corvix ends.")
                             .arg(m_store.location()),
                         MessageIcon::Critical);
    } else if (m_store.droppedUnreadableLines()) {
        MessageBox::show(this,
                         QStringLiteral("The settings were saved.\n") + m_store.droppedLinesNote(),
                         MessageIcon::Information);
    }
    accept();
    return true;
}

void FrmSettings::exportSettings()
{
    // A name typed without an extension gets the settings files' own.
    const QString path = FileDialog::getSaveFileName(this,
                                                     QStringLiteral("Export Corvix Settings..."),
                                                     QStringLiteral("Corvix Settings File (*.cvx)"),
                                                     QStringLiteral("cvx"));
    if (path.isEmpty())
        return;
    // The export takes the values shown in the window, so edits not yet saved are exported too.
    const common::Status exported = settings::exportSettingsFile(path, shownValues(), m_store);
    if (!exported) {
        MessageBox::show(this, exported.error(), MessageIcon::Critical);
        return;
    }
    MessageBox::show(this, QStringLiteral("Export Complete!"), MessageIcon::None);
}

void FrmSettings::importSettings()
{
    const QString path
        = FileDialog::getOpenFileName(this,
                                      QStringLiteral("Import Corvix Settings..."),
                                      QStringLiteral("Corvix Settings File (*.cvx)"));
    if (path.isEmpty())
        return;
    // The user interface is given to the import so that anything it needs to tell the user appears
    // over this window.
    ui::WidgetUserInterface ui(this);
    const common::Status imported = settings::importSettingsFile(path, m_store, ui);
    if (!imported) {
        MessageBox::show(this, imported.error(), MessageIcon::Critical);
        return;
    }
    // The program ends next and nothing writes the store after this: the values must be on disk.
    if (!m_store.flush()) {
        MessageBox::show(this,
                         QStringLiteral("The imported settings could not be written to %1.")
                             .arg(m_store.location()),
                         MessageIcon::Critical);
        return;
    }
    MessageBox::show(this,
                     QStringLiteral("Import Complete\nThe program will now shut down.\nYou will "
                                    "need to restart the program for the new settings to take "
                                    "effect."),
                     MessageIcon::None);
    // The settings in memory are only loaded at start-up, so the program ends here, without the
    // main window's closing steps (which would store its drive and folder).
    if (programEnd())
        programEnd()();
    else
        QCoreApplication::exit(0);
    // Closes the dialog after the end has been requested. With QCoreApplication::exit, the event
    // loop ends once control returns to it.
    done(QDialog::Rejected);
}

void FrmSettings::setProgramEnd(std::function<void()> end)
{
    programEnd() = std::move(end);
}

void FrmSettings::openCustomFields()
{
    // open() makes the custom fields window modal to this one only. It deletes itself when closed.
    auto *dialog = new FrmCustomFields(m_store, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void FrmSettings::showHelp(int group)
{
    if (group < 0 || group >= int(std::size(helpAnchors)))
        return;
    // The help file's path can be set in the store, under the key "File" of the help section.
    // Otherwise help/help.htm in the program folder is used, with the group's anchor appended.
    const QString document = m_store.read(settings::keys::help,
                                          QStringLiteral("File"),
                                          common::programFilePath(QStringLiteral("help/help.htm")));
    ui::openDocumentOrSay(this, document + helpAnchors[group]);
}

bool FrmSettings::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        // Each help picture is named "ImgHelp", so the name alone picks them out. The pointer is
        // set on the dialog and stays in place until a move over the background or a frame resets
        // it.
        if (watched->objectName() == QLatin1String("ImgHelp"))
            setCursor(ui::linkPointer());
        else if (watched == this || qobject_cast<QGroupBox *>(watched))
            unsetCursor();
    }
    // The event is always passed on, so the watched widgets still handle their own mouse moves.
    return QDialog::eventFilter(watched, event);
}

} // namespace ui
