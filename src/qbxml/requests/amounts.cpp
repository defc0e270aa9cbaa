// SPDX-License-Identifier: GPL-3.0-or-later
#include "amounts.h"

#include "common/numbers.h"

#include <cmath>
#include <cstdio>

namespace qbxml {

namespace {

// Fifteen is the count of digits printed in total; the snprintf precision below is one less
// because the %e form puts one digit before the point and the rest after it.
constexpr int significantDigits = 15;

// Adds one to a text of decimal digits.
QString incremented(QString digits)
{
    // Walks from the last digit leftwards, turning each 9 into 0 until a smaller digit takes the
    // carry, so "1299" becomes "1300"; if every digit is a nine, a 1 is put in front, so "99"
    // becomes "100".
    qsizetype index = digits.size() - 1;
    while (index >= 0 && digits.at(index) == QLatin1Char('9')) {
        digits[index] = QLatin1Char('0');
        --index;
    }
    if (index < 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[index] = QChar(digits.at(index).unicode() + 1);
    return digits;
}

common::Failure tooLarge(const QString &what, const QString &itemFullName)
{
    return common::Failure{QStringLiteral("Overflow: the %1 of the line for item \"%2\" is too "
                                          "large to be computed")
                               .arg(what, itemFullName)};
}

} // namespace

// Works on the digit text rather than on double arithmetic. For example, 1.005 with 2 decimals
// prints as "1.00500000000000e+00", giving mantissa "100500000000000", exponent 0 and shift -12.
// The code keeps "100"; the next digit is '5', so it becomes "101", written "1.01".
QString fixedDecimalText(double value, int decimals)
{
    Q_ASSERT(std::isfinite(value));
    Q_ASSERT(decimals >= 0);

    // |value| = d.ddddddddddddddd x 10^exponent, fifteen significant digits.
    char buffer[64];
    // The magnitude is printed and the sign is put back at the end, so rounding only ever deals
    // with a non-negative digit string.
    std::snprintf(buffer, sizeof buffer, "%.*e", significantDigits - 1, std::fabs(value));
    const QString printed = QString::fromLatin1(buffer);
    const qsizetype exponentAt = printed.indexOf(QLatin1Char('e'));
    const QString mantissa = printed.left(exponentAt).remove(QLatin1Char('.'));
    const int exponent = printed.mid(exponentAt + 1).toInt();

    // The value times 10^decimals is the mantissa's digits times 10^shift.
    const int shift = exponent - (significantDigits - 1) + decimals;
    QString scaled;
    // A non-negative shift means the scaled value is a whole number: the fifteen digits followed
    // by shift zeros, as for 1e20.
    if (shift >= 0) {
        scaled = mantissa + QString(shift, QLatin1Char('0'));
    } else if (-shift <= significantDigits) {
        const qsizetype kept = significantDigits + shift;
        scaled = mantissa.left(kept);
        if (scaled.isEmpty())
            scaled = QStringLiteral("0");
        // A half or more of the last kept unit goes up: away from zero, since the sign is apart.
        if (mantissa.at(kept) >= QLatin1Char('5'))
            scaled = incremented(scaled);
    } else {
        // The magnitude is below a tenth of the last decimal's unit, for example 0.0004 with 2
        // decimals (shift -16), so it rounds to zero.
        scaled = QStringLiteral("0");
    }

    // Leading zeros off, then enough of them back for one digit before the point.
    while (scaled.size() > 1 && scaled.startsWith(QLatin1Char('0')))
        scaled.remove(0, 1);
    // Pads to at least decimals + 1 digits, so "1" with 2 decimals becomes "001" and is written
    // "0.01".
    if (scaled.size() <= decimals)
        scaled.prepend(QString(decimals + 1 - scaled.size(), QLatin1Char('0')));
    // A result of all zeros gets no minus sign, so -0.001 with 2 decimals is written "0.00".
    const bool zero = scaled.count(QLatin1Char('0')) == scaled.size();

    QString text = scaled.left(scaled.size() - decimals);
    if (decimals > 0)
        text += QLatin1Char('.') + scaled.right(decimals);
    if (value < 0 && !zero)
        text.prepend(QLatin1Char('-'));
    return text;
}

QString amountText(double value)
{
    return fixedDecimalText(value, 2);
}

QString markupRateText(double value)
{
    // With five decimals there is always a point, so the zero trimming stops at it and never eats
    // the integer part: 100 becomes "100.00000", then "100.", then "100"; and 7.5 becomes "7.5".
    QString text = fixedDecimalText(value, 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

common::Result<QString> lineAmountText(const QString &quantity,
                                       const QString &unitCost,
                                       const QString &itemFullName)
{
    // A product beyond the range of double becomes infinite. The check, which also catches NaN,
    // keeps fixedDecimalText's precondition of a finite value.
    const double amount = common::numericValue(quantity) * common::numericValue(unitCost);
    if (!std::isfinite(amount))
        return tooLarge(QStringLiteral("amount"), itemFullName);
    return amountText(amount);
}

common::Result<QString> lineMarkupRateText(const QString &unitPrice,
                                           const QString &unitCost,
                                           const QString &quantity,
                                           const QString &itemFullName)
{
    // Both the subtraction and the multiplication can leave the range of double; one finiteness
    // check covers either.
    const double markup = (common::numericValue(unitPrice) - common::numericValue(unitCost))
        * common::numericValue(quantity);
    if (!std::isfinite(markup))
        return tooLarge(QStringLiteral("markup"), itemFullName);
    return markupRateText(markup);
}

} // namespace qbxml
