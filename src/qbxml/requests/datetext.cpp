// SPDX-License-Identifier: GPL-3.0-or-later
#include "datetext.h"

#include <QStringList>

namespace qbxml {

namespace {

// A date read with one locale format; a two-digit year is placed in 1930 to 2029.
QDate dateInFormat(const QString &text, const QLocale &locale, const QString &format)
{
    QDate date = locale.toDate(text, format);
    if (date.isValid() && !format.contains(QLatin1String("yyyy")) && date.year() < 1930)
        date = date.addYears(100);
    return date;
}

// The formats of the user's dates: the locale's short form, the same with a four-digit year
// where it has a two-digit one (3/5/2024 as well as 3/5/24), and its long form.
QStringList localeFormats(const QLocale &locale)
{
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    QStringList formats{shortFormat};
    if (!shortFormat.contains(QLatin1String("yyyy"))) {
        QString fullYear = shortFormat;
        fullYear.replace(QLatin1String("yy"), QLatin1String("yyyy"));
        formats.append(fullYear);
    }
    formats.append(locale.dateFormat(QLocale::LongFormat));
    return formats;
}

} // namespace

QString estimateDateText(const QString &text, const QLocale &locale)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    for (const QString &format : localeFormats(locale)) {
        const QDate date = dateInFormat(trimmed, locale, format);
        if (date.isValid())
            return dateText(date);
    }
    for (const QString &format : {QStringLiteral("M/d/yyyy"), QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = QDate::fromString(trimmed, format);
        if (date.isValid())
            return dateText(date);
    }
    return QString();
}

QString dateText(QDate date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

} // namespace qbxml
