// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetext.h"

namespace transactions {

namespace {

// A date read with a locale format; a two-digit year is placed in 1930 to 2029.
QDate localeDate(const QString &text, const QLocale &locale, QLocale::FormatType formatType)
{
    const QString format = locale.dateFormat(formatType);
    QDate date = locale.toDate(text, format);
    // The century is only moved for a format without a four-digit year: a parse that gives 1925
    // becomes 2025, while 1930 stays as it is.
    if (date.isValid() && !format.contains(QLatin1String("yyyy")) && date.year() < 1930)
        date = date.addYears(100);
    return date;
}

} // namespace

QString estimateDateText(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // The locale's short format is tried first, then its long one, then the fixed M/d/yyyy and ISO
    // forms, so a locale reading wins over the fixed ones.
    QDate date = localeDate(trimmed, locale, QLocale::ShortFormat);
    if (!date.isValid())
        date = localeDate(trimmed, locale, QLocale::LongFormat);
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("M/d/yyyy"));
    if (!date.isValid())
        date = QDate::fromString(trimmed, QStringLiteral("yyyy-MM-dd"));
    // A readable date always comes back as yyyy-MM-dd; text that no format reads gives an empty
    // text.
    return date.isValid() ? dateText(date) : QString();
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace transactions
