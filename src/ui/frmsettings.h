// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "settings/settingsfile.h"

#include <QDialog>
#include <QList>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace settings {
class SettingsStore;
}
namespace settings {
struct ProgramSettings;
}

namespace ui {

// "Corvix Settings...": the import stages, the custom fields, the two accounts with their types,
// the sales-tax choice and the company file. It loads the store and the settings in memory when
// it is made; "OK" checks the values, stores them and updates the memory copies; "CANCEL" stores
// nothing. "Export..." writes what the window shows to a settings file, "Import..." reads one into
// the store and ends the program, since the settings in memory are only loaded at start-up.
//
// The window borrows the memory copies and the store; both must outlive it.
class FrmSettings : public QDialog
{
    Q_OBJECT

public:
    FrmSettings(settings::ProgramSettings &memory,
                settings::SettingsStore &store,
                QWidget *parent = nullptr);

    // Shows the one settings window of the parent: made afresh (and deleted on closing) when none
    // is open, otherwise the open one is brought to the front. A modal window blocks the whole
    // program until it is closed.
    static FrmSettings *showFor(settings::ProgramSettings &memory,
                                settings::SettingsStore &store,
                                QWidget *parent,
                                bool modal);

    // What the controls show, in the forms the store and a settings file carry them.
    settings::SettingsValues shownValues() const;

    // "OK": true when the checks passed and the values were stored (the window then closes).
    bool save();
    void exportSettings();
    void importSettings();
    void openCustomFields();
    // The help document at the anchor of group 0 to 4.
    void showHelp(int group);

    // Test seam: what ends the program after a settings import (by default the event loops end
    // at once, so the main window's closing steps do not run). An empty function restores that.
    static void setProgramEnd(std::function<void()> end);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildWindow();
    // The load, step by step, in this order: the rules that run while loading depend on it.
    void load();
    void takeParentIcon();
    void loadImportStages();
    void loadTaxChoice();
    void loadCustomFieldSwitch();
    void loadItemUpdates();
    void populateAccountTypes();
    void loadTexts();
    // The dependency rules, run by a click and by the load when it changes the control.
    void importItemsRule();
    void useCustomRule();
    void taxOptionRule();
    // A program setting as stored, or the window's default when it was never written.
    QString storedForWindow(const QString &key) const;
    void loadCheckBox(QCheckBox *box, const QString &key);
    void loadOption(QRadioButton *option, const QString &key);

    settings::ProgramSettings &m_memory;
    settings::SettingsStore &m_store;

    QCheckBox *m_importAccounts = nullptr;
    QCheckBox *m_importCustomers = nullptr;
    QCheckBox *m_importVendors = nullptr;
    QCheckBox *m_importItems = nullptr;
    QCheckBox *m_modItems = nullptr;
    QCheckBox *m_importEstimate = nullptr;
    QCheckBox *m_createPOs = nullptr;
    QCheckBox *m_useCustom = nullptr;
    QPushButton *m_custom = nullptr;
    QLineEdit *m_income = nullptr;
    QComboBox *m_incomeType = nullptr;
    QLineEdit *m_expense = nullptr;
    QComboBox *m_expenseType = nullptr;
    QButtonGroup *m_taxOptions = nullptr;
    QRadioButton *m_existingTax = nullptr;
    QLineEdit *m_existingTaxName = nullptr;
    QLabel *m_existingTaxLabel = nullptr;
    QRadioButton *m_newTax = nullptr;
    QLineEdit *m_taxVendor = nullptr;
    QLabel *m_taxVendorLabel = nullptr;
    QLineEdit *m_taxRate = nullptr;
    QLabel *m_taxRateLabel = nullptr;
    QLabel *m_percentLabel = nullptr;
    QLineEdit *m_companyFile = nullptr;
    QList<QWidget *> m_helpPictures;
    QList<QGroupBox *> m_groups;
};

} // namespace ui
