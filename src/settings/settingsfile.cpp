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

// A stored check-box value as the window's check box takes it: a whole number, 0 or 1. Anything
// else cannot be set on a two-state box, and leaves the box as it was.
std::optional<QString> checkBoxValue(const QString &stored)
{
    bool isNumber = false;
    const int value = stored.trimmed().toInt(&isNumber);
    if (!isNumber || (value != 0 && value != 1))
        return std::nullopt;
    return QString::number(value);
}

// A stored option value read as a truth value; nothing when it is neither a truth word nor a
// number, so the option stays as it was.
std::optional<bool> optionValue(const QString &stored)
{
    const QString trimmed = stored.trimmed();
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
        || trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        return isTrue(trimmed);
    }
    bool isNumber = false;
    trimmed.toDouble(&isNumber);
    if (!isNumber)
        return std::nullopt;
    return isTrue(trimmed);
}

QString truthWord(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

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
    QList<std::pair<QString, QString>> lines{
        {keys::importAccounts, values.importAccounts},
        {keys::importCustomers, values.importCustomers},
        {keys::importVendors, values.importVendors},
        {keys::importItems, values.importItems},
        {keys::modExistingItems, values.modExistingItems},
        {keys::importEstimate, values.importEstimate},
        {keys::createPOs, values.createPOs},
        {keys::useCustom, values.useCustom},
        {keys::incomeAccount, values.incomeAccount},
        {keys::incomeAccountType, values.incomeAccountType},
        {keys::expenseAccount, values.expenseAccount},
        {keys::expenseAccountType, values.expenseAccountType},
        {keys::useExistingTax, values.useExistingTax},
        {keys::existingTaxName, values.existingTaxName},
        {keys::newTax, values.newTax},
        {keys::taxVendor, values.taxVendor},
        {keys::taxRate, values.taxRate},
        {keys::quickbooksFile, values.quickbooksFile},
    };
    using KeyOfSlot = QString (*)(int);
    for (const KeyOfSlot keyOfSlot : {&keys::field, &keys::mapCol, &keys::mapRow}) {
        for (int slot = 1; slot <= keys::customFieldSlots; ++slot) {
            const QString key = keyOfSlot(slot);
            lines.append(
                {customFieldsPrefix + QLatin1Char('_') + key, store.read(keys::customFields, key)});
        }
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
    const auto stored = [&store](const QString &key, const QString &defaultValue) {
        return store.read(keys::programSettings, key, defaultValue);
    };
    const auto loadCheckBox = [&stored](QString &value, const QString &key, const char *fallback) {
        if (const std::optional<QString> loaded
            = checkBoxValue(stored(key, QLatin1String(fallback))))
            value = *loaded;
    };

    // In the window's load order; a value that cannot be converted leaves the control as it was.
    loadCheckBox(values.importCustomers, keys::importCustomers, "1");
    loadCheckBox(values.importAccounts, keys::importAccounts, "1");
    loadCheckBox(values.importVendors, keys::importVendors, "1");
    loadCheckBox(values.importItems, keys::importItems, "1");
    loadCheckBox(values.importEstimate, keys::importEstimate, "1");
    loadCheckBox(values.createPOs, keys::createPOs, "0");

    // The two tax options are one exclusive pair: selecting one clears the other, clearing one
    // leaves the other as it is (so both may end up cleared).
    bool newTax = isTrue(values.newTax);
    bool useExistingTax = isTrue(values.useExistingTax);
    if (const std::optional<bool> loaded = optionValue(stored(keys::newTax, QStringLiteral("0")))) {
        newTax = *loaded;
        if (newTax)
            useExistingTax = false;
    }
    if (const std::optional<bool> loaded
        = optionValue(stored(keys::useExistingTax, QStringLiteral("1")))) {
        useExistingTax = *loaded;
        if (useExistingTax)
            newTax = false;
    }
    values.newTax = truthWord(newTax);
    values.useExistingTax = truthWord(useExistingTax);

    values.existingTaxName = stored(keys::existingTaxName, QString());
    loadCheckBox(values.useCustom, keys::useCustom, "0");
    loadCheckBox(values.modExistingItems, keys::modExistingItems, "1");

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
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (const std::optional<Setting> setting = settingOfLine(line))
            store.write(setting->section, setting->key, setting->value);
        ui.processEvents();
    }
    if (!store.flush()) {
        return common::Failure{QStringLiteral("The settings of %1 could not be saved to %2. "
                                              "Please check that the file can be written.")
                                   .arg(path, store.location())};
    }
    return common::success();
}

} // namespace settings
