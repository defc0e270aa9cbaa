// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbers.h"

#include <QRegularExpression>

#include <cmath>

namespace common {

double numericValue(const QString &text)
{
    QString number;
    bool seenDigit = false;
    bool seenPoint = false;
    // Blanks, tabs and line feeds are skipped wherever they stand, so "1 250" collects "1250". A
    // sign counts only before anything else is collected, so "5-3" stops at the minus and reads 5.
    for (const QChar character : text) {
        if (character == QLatin1Char(' ') || character == QLatin1Char('\t')
            || character == QLatin1Char('\n'))
            continue;
        if ((character == QLatin1Char('+') || character == QLatin1Char('-')) && number.isEmpty()) {
            number.append(character);
        } else if (character >= QLatin1Char('0') && character <= QLatin1Char('9')) {
            number.append(character);
            seenDigit = true;
        } else if (character == QLatin1Char('.') && !seenPoint) {
            number.append(character);
            seenPoint = true;
        } else {
            break;
        }
    }
    // Empty text, a lone sign or a lone point collects no digit and gives 0.
    if (!seenDigit)
        return 0.0;
    // The collected text is digits with at most one point and a leading sign: always a number.
    return number.toDouble();
}

double roundHalfEven(double value)
{
    const double lower = std::floor(value);
    const double fraction = value - lower;
    if (fraction > 0.5)
        return lower + 1.0;
    if (fraction < 0.5)
        return lower;
    // This is exactly a half: an even floor stays and an odd one rises. For -2.5 the floor is -3
    // and fmod gives -1, so the result is -2.
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

QString withoutThousandsSeparators(const QString &text)
{
    static const QRegularExpression grouped(
        QStringLiteral("^[+-]?[0-9]{1,3}(,[0-9]{3})+(\\.[0-9]+)?$"));
    // The anchored pattern needs at least one comma group, so "1250" and "1,25" come back
    // unchanged, while "-12,000.5" becomes "-12000.5".
    if (!grouped.match(text).hasMatch())
        return text;
    QString plain = text;
    plain.remove(QLatin1Char(','));
    return plain;
}

QString plainNumberText(const QString &text)
{
    static const QRegularExpression leadingPoint(QStringLiteral("^[+-]?\\.[0-9]+$"));
    if (leadingPoint.match(text).hasMatch()) {
        QString number = text;
        // The zero goes at index 0 when the text starts with the point, and at index 1 when a sign
        // comes first, so "-.25" becomes "-0.25".
        number.insert(text.startsWith(QLatin1Char('.')) ? 0 : 1, QLatin1Char('0'));
        return number;
    }
    return withoutThousandsSeparators(text);
}

} // namespace common
