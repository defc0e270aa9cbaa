// SPDX-License-Identifier: GPL-3.0-or-later
#include "settingscheck.h"

#include "settingskeys.h"
#include "settingsstore.h"
#include "settingstable.h"
#include "settingsvalues.h"

#include "common/numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace settings {

namespace {

// The levels of an account name the import can create: an account, or a parent and one
// sub-account ("Parent:Account"); a third level would be sent as a sub-account named after the
// second, and the items would refer to an account that does not exist.
constexpr int creatableAccountLevels = 2;

SettingProblem problem(const QString &key, const QString &value, const QString &message)
{
    return SettingProblem{keys::programSettings, key, value, message};
}

// QuickBooks' number type for rates and prices: an optional sign, at most ten digits before the
// point and at most five after it, nothing else (no blanks, no "%").
bool isQuickBooksRate(const QString &text)
{
    static const QRegularExpression pattern(
        QStringLiteral("\\A[+\\-]?[0-9]{1,10}(\\.[0-9]{1,5})?\\z"));
    return text.isEmpty() || pattern.match(text).hasMatch();
}

std::optional<SettingProblem> taxRateProblem(const QString &rate)
{
    if (isQuickBooksRate(rate))
        return std::nullopt;
    return problem(keys::taxRate,
                   rate,
                   QStringLiteral("The tax rate \"%1\" is not a number QuickBooks reads. Type the "
                                  "rate as a number without the % sign, with at most five "
                                  "decimals, for example 6.25.")
                       .arg(rate));
}

// "income" or "expense", for the messages about either account.
QString accountWord(const QString &key)
{
    return key == keys::incomeAccount || key == keys::incomeAccountType ? QStringLiteral("income")
                                                                        : QStringLiteral("expense");
}

std::optional<SettingProblem> accountTypeProblem(const QString &key, const QString &type)
{
    // Letter case counts: QuickBooks reads "income" as no account type at all.
    if (accountTypes().contains(type))
        return std::nullopt;
    const QString account = accountWord(key);
    const QString what = type.isEmpty()
        ? QStringLiteral("No %1 account type is chosen").arg(account)
        : QStringLiteral("The %1 account type \"%2\" is not one of "
                         "QuickBooks' account types")
              .arg(account, type);
    return problem(key,
                   type,
                   QStringLiteral("%1, so QuickBooks would refuse to create the %2 account. "
                                  "Choose one of these, written exactly so: %3.")
                       .arg(what, account, accountTypes().join(QStringLiteral(", "))));
}

std::optional<SettingProblem> accountDepthProblem(const QString &key, const QString &name)
{
    const qsizetype levels = name.count(QLatin1Char(':')) + 1;
    if (levels <= creatableAccountLevels)
        return std::nullopt;
    return problem(key,
                   name,
                   QStringLiteral("The %1 account \"%2\" has %3 levels, but the import can create "
                                  "only an account or a parent and one sub-account "
                                  "(\"Parent:Account\"). Use at most one \":\" in the name, or "
                                  "create the account in QuickBooks and turn off Import Accounts.")
                       .arg(accountWord(key), name)
                       .arg(levels));
}

// The import's stage switches: check boxes, on only when exactly "1".
bool isStageSwitch(const QString &key)
{
    static const QStringList switches{keys::importAccounts,
                                      keys::importCustomers,
                                      keys::importVendors,
                                      keys::importItems,
                                      keys::modExistingItems,
                                      keys::importEstimate,
                                      keys::createPOs};
    return switches.contains(key);
}

std::optional<SettingProblem> stageSwitchProblem(const QString &key, const QString &value)
{
    if (value == QLatin1String("1") || value == QLatin1String("0"))
        return std::nullopt;
    return problem(key,
                   value,
                   QStringLiteral("\"%1\" is a check box: 1 (checked) or 0 (unchecked). The import "
                                  "would read \"%2\" as unchecked.")
                       .arg(key, value));
}

// The custom-field slot a mapping key belongs to ("MapCol3" gives 3); 0 for any other key.
int mappingSlot(const QString &key, const QString &prefix)
{
    if (!key.startsWith(prefix))
        return 0;
    bool number = false;
    const int slot = key.mid(prefix.size()).toInt(&number);
    return number && slot >= 1 && slot <= keys::customFieldSlots ? slot : 0;
}

// A slot's column: empty (a slot not in use), or a number the custom-field window takes and the
// import reads as the same column of the job's table.
std::optional<SettingProblem> mapColumnProblem(const QString &key, int slot, const QString &value)
{
    constexpr int lastColumn = 29;
    const QString text = value.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool number = false;
    const double column = text.toDouble(&number);
    if (!number) {
        return SettingProblem{keys::customFields,
                              key,
                              value,
                              QStringLiteral("Only numbers can be entered into Map Data Columns: "
                                             "give the column of custom field %1 as a number "
                                             "from 0 to %2.")
                                  .arg(slot)
                                  .arg(lastColumn)};
    }
    // The import reads the digits (and point) the text begins with, rounded to a whole column, so
    // a number in exponent form would be read as another column than it names.
    const double rounded = common::roundHalfEven(column);
    if (std::isfinite(column) && common::numericValue(text) == column && rounded >= 0
        && rounded <= lastColumn)
        return std::nullopt;
    return SettingProblem{keys::customFields,
                          key,
                          value,
                          QStringLiteral("The column %1 of custom field %2 is not a column of a "
                                         "Bidlo import file: give a number from 0 to %3.")
                              .arg(text)
                              .arg(slot)
                              .arg(lastColumn)};
}

// A slot's record: the custom-field window's list position.
std::optional<SettingProblem> mapRowProblem(const QString &key, int slot, const QString &value)
{
    static const QStringList rows{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    if (rows.contains(value))
        return std::nullopt;
    return SettingProblem{keys::customFields,
                          key,
                          value,
                          QStringLiteral("The record of custom field %1 is 0 (Master (M)), 1 "
                                         "(Detail Items (D)) or 2 (Customer (C)), not \"%2\".")
                              .arg(slot)
                              .arg(value)};
}

void append(QList<SettingProblem> &problems, std::optional<SettingProblem> found)
{
    if (found)
        problems.append(std::move(*found));
}

} // namespace

QList<SettingProblem> checkSettings(const SettingsValues &values)
{
    QList<SettingProblem> problems;
    const bool newTax = isTrue(values.newTax);
    const bool existingTax = isTrue(values.useExistingTax);

    // The settings window's own checks, with its texts. Empty means the empty text: a text of
    // blanks passes.
    if (newTax && values.taxVendor.isEmpty()) {
        problems.append(problem(keys::taxVendor,
                                values.taxVendor,
                                QStringLiteral("When selecting the option to import tax, you must "
                                               "specify a tax vendor.")));
    }
    if (values.incomeAccount.isEmpty() || values.expenseAccount.isEmpty()) {
        const bool income = values.incomeAccount.isEmpty();
        problems.append(problem(income ? keys::incomeAccount : keys::expenseAccount,
                                QString(),
                                QStringLiteral("You must specify an Income and Expense account")));
    }
    if (existingTax && values.existingTaxName.isEmpty()) {
        problems.append(problem(keys::existingTaxName,
                                values.existingTaxName,
                                QStringLiteral("You must specify an existing tax name if using "
                                               "existing tax reference.")));
    }

    // What would make every import fail. The rate is sent only for a new tax item.
    if (newTax)
        append(problems, taxRateProblem(values.taxRate));
    if (values.importAccounts == QLatin1String("1")) {
        append(problems, accountTypeProblem(keys::incomeAccountType, values.incomeAccountType));
        append(problems, accountTypeProblem(keys::expenseAccountType, values.expenseAccountType));
        append(problems, accountDepthProblem(keys::incomeAccount, values.incomeAccount));
        append(problems, accountDepthProblem(keys::expenseAccount, values.expenseAccount));
    }
    return problems;
}

QList<SettingProblem> checkSettingValue(const QString &section,
                                        const QString &key,
                                        const QString &value)
{
    QList<SettingProblem> problems;
    if (section == keys::customFields) {
        if (const int slot = mappingSlot(key, QStringLiteral("MapCol")))
            append(problems, mapColumnProblem(key, slot, value));
        else if (const int row = mappingSlot(key, QStringLiteral("MapRow")))
            append(problems, mapRowProblem(key, row, value));
        return problems;
    }
    if (section != keys::programSettings)
        return problems;
    if (key == keys::taxRate)
        append(problems, taxRateProblem(value));
    else if (key == keys::incomeAccountType || key == keys::expenseAccountType)
        append(problems, accountTypeProblem(key, value));
    else if (isStageSwitch(key))
        append(problems, stageSwitchProblem(key, value));
    return problems;
}

} // namespace settings
