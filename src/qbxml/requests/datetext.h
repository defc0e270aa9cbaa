// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

namespace qbxml {

// The date text of the estimate, from the job's date as the source file gives it. A date written
// in the user's locale (its short form, also with a four-digit year where the locale writes two,
// or its long form), as M/D/YYYY (the estimating program's own form, leading zeros optional) or
// as YYYY-MM-DD is written "YYYY-MM-DD". The locale is tried first, so an ambiguous 03/05/2024
// means what the user's own dates mean; a two-digit year is read in the window 1930 to 2029. Any
// other text, an impossible date such as 2/30/2024 included, gives an empty text: QuickBooks then
// dates the estimate today, where a text that is not a date would make it refuse the whole
// request document.
QString estimateDateText(const QString &text, const QLocale &locale = QLocale::system());

// A date as "YYYY-MM-DD"; the purchase orders are dated with today's.
QString dateText(QDate date);
inline QString todayDateText()
{
    return dateText(QDate::currentDate());
}

} // namespace qbxml
