// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingsfile.h"

#include "common/userinterface.h"
#include "common/windows1252.h"
#include "programsettings.h"
#include "settingskeys.h"
#include "settingsstore.h"
#include "settingstable.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <optional>
#include <utility>

namespace settings {

namespace {

const QString customFieldsPrefix = QStringLiteral("CustomFields");

// The list entry a type selects: the type itself when it is one of the list's entries, letter
// case counting; otherwise no entry, which reads as the empty text.
QString listedAccountType(const QString &type)
{
    return accountTypes().contains(type) ? type : QString();
}

// The 30 lines of a settings file, in order.
QList<std::pair<QString, QString>> fileLines(const SettingsValues &values,
                                             const SettingsStore &store)
{
    QList<std::pair<QString, QString>> lines;
    for (const SettingDeclaration &setting : settingsTable()) {
        // The program settings as given; the custom-field mapping as stored (empty if absent).
        const QString value
            = setting.value ? values.*setting.value : store.read(setting.section, setting.key);
        lines.append({setting.fileName(), value});
    }
    return lines;
}

bool isBlank(QChar character)
{
    return character == QLatin1Char(' ') || character == QLatin1Char('\t');
}

// The text without the blanks (spaces and tabs) at both ends.
QString withoutBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text.at(start)))
        ++start;
    while (end > start && isBlank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

struct Setting
{
    QString section;
    QString key;
    QString value;
};

// One line of a settings file as a setting, or nothing for a line without a name and "=".
std::optional<Setting> settingOfLine(const QString &line)
{
    const qsizetype separator = line.indexOf(QLatin1Char('='));
    if (separator < 0)
        return std::nullopt;
    QString name = withoutBlanks(line.left(separator));
    QString value = withoutBlanks(line.mid(separator + 1));
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        value = value.mid(1, value.size() - 2);

    QString section = keys::programSettings;
    if (name.startsWith(customFieldsPrefix)) {
        section = keys::customFields;
        name.remove(0, customFieldsPrefix.size());
        if (name.startsWith(QLatin1Char('_')))
            name.remove(0, 1);
    }
    if (name.isEmpty())
        return std::nullopt;
    return Setting{section, name, value};
}

} // namespace

SettingsValues loadedSettingsValues(const SettingsStore &store, const ProgramSettings &memory)
{
    SettingsValues values;
    const auto stored = [&store](const QString &key) {
        const SettingDeclaration &setting = programSetting(key);
        return store.read(setting.section, setting.key, setting.windowDefault);
    };
    const auto loadCheckBox = [&stored](QString &value, const QString &key) {
        if (const std::optional<bool> loaded = checkBoxValue(stored(key)))
            value = *loaded ? QStringLiteral("1") : QStringLiteral("0");
    };

    // In the window's load order; a value that cannot be converted leaves the control as it was.
    loadCheckBox(values.importCustomers, keys::importCustomers);
    loadCheckBox(values.importAccounts, keys::importAccounts);
    loadCheckBox(values.importVendors, keys::importVendors);
    loadCheckBox(values.importItems, keys::importItems);
    loadCheckBox(values.importEstimate, keys::importEstimate);
    loadCheckBox(values.createPOs, keys::createPOs);

    // The two tax options are one exclusive pair: selecting one clears the other, clearing one
    // leaves the other as it is (so both may end up cleared).
    bool newTax = isTrue(values.newTax);
    bool useExistingTax = isTrue(values.useExistingTax);
    if (const std::optional<bool> loaded = optionValue(stored(keys::newTax))) {
        newTax = *loaded;
        if (newTax)
            useExistingTax = false;
    }
    if (const std::optional<bool> loaded = optionValue(stored(keys::useExistingTax))) {
        useExistingTax = *loaded;
        if (useExistingTax)
            newTax = false;
    }
    values.newTax = truthWord(newTax);
    values.useExistingTax = truthWord(useExistingTax);

    values.existingTaxName = stored(keys::existingTaxName);
    loadCheckBox(values.useCustom, keys::useCustom);
    loadCheckBox(values.modExistingItems, keys::modExistingItems);

    values.incomeAccountType = listedAccountType(memory.incomeAccountType);
    values.expenseAccountType = listedAccountType(memory.expenseAccountType);

    values.incomeAccount = memory.incomeAccount;
    values.expenseAccount = memory.expenseAccount;
    values.quickbooksFile = memory.companyFile;
    values.taxVendor = memory.taxVendor;
    values.taxRate = memory.taxRate;
    return values;
}

common::Status exportSettingsFile(const QString &path,
                                  const SettingsValues &values,
                                  const SettingsStore &store)
{
    QString text;
    for (const auto &[name, value] : fileLines(values, store)) {
        // A file of single-byte text cannot carry every character; rather than write '?' in
        // place of one, which would import as a different value, the export stops.
        if (!common::fitsWindows1252(value)) {
            return common::Failure{
                QStringLiteral("The settings file %1 was not written: the setting \"%2\" holds "
                               "characters that a settings file (Windows-1252 text) cannot carry.")
                    .arg(path, name)};
        }
        // A line end inside a value would start a line of its own when the file is read back.
        if (value.contains(QLatin1Char('\n')) || value.contains(QLatin1Char('\r'))) {
            return common::Failure{
                QStringLiteral("The settings file %1 was not written: the setting \"%2\" holds a "
                               "line break, which a settings file cannot carry.")
                    .arg(path, name)};
        }
        text += name + QStringLiteral(" = ") + value + QStringLiteral("\r\n");
    }

    // Written to a temporary file that replaces the old one only when complete, so a failure
    // part-way leaves an earlier export as it was.
    QSaveFile file(path);
    const QByteArray bytes = common::encodeWindows1252(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        return common::Failure{QStringLiteral("The settings file %1 could not be written: %2")
                                   .arg(path, file.errorString())};
    }
    return common::success();
}

common::Status importSettingsFile(const QString &path,
                                  SettingsStore &store,
                                  common::UserInterface &ui)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return common::Failure{QStringLiteral("The settings file %1 could not be read: %2")
                                   .arg(path, file.errorString())};
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return common::Failure{QStringLiteral("The settings file %1 could not be read: %2")
                                   .arg(path, file.errorString())};
    }

    // The whole file is read before anything is stored, so an unreadable file stores nothing.
    QString text = common::decodeWindows1252(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QList<Setting> settings;
    bool holdsASetting = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (std::optional<Setting> setting = settingOfLine(line)) {
            holdsASetting = holdsASetting || findSetting(setting->section, setting->key);
            settings.append(std::move(*setting));
        }
        ui.processEvents();
    }
    // An empty file, a binary one or a job file picked by mistake names no setting the program
    // knows: storing its stray "name = value" lines would import nothing and end the program.
    if (!holdsASetting) {
        return common::Failure{
            QStringLiteral("The file %1 holds no settings; nothing was imported.").arg(path)};
    }
    for (const Setting &setting : std::as_const(settings))
        store.write(setting.section, setting.key, setting.value);
    if (!store.flush()) {
        return common::Failure{QStringLiteral("The settings of %1 could not be saved to %2. "
                                              "Please check that the file can be written.")
                                   .arg(path, store.location())};
    }
    return common::success();
}

} // namespace settings
