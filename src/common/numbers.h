// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace common {

// The numeric value of a text: the longest leading part that reads as a decimal number, with the
// point as decimal separator and blanks, tabs and line feeds ignored wherever they stand; an
// optional sign is allowed. Reading stops at the first other character, so "1,250" reads as 1 and
// "abc" as 0.
double numericValue(const QString &text);

// Rounds to the nearest whole number, a half going to the even neighbour (2.5 gives 2, 3.5 gives 4).
double roundHalfEven(double value);

// A number written with thousands separators ("1,250.00", "-12,000": one to three digits, then
// groups of a comma and three digits, then an optional decimal part) without its separators.
// Any other text, including a number without separators, comes back as it stands.
QString withoutThousandsSeparators(const QString &text);

// A number of the job's lines (a quantity, cost or price) as the import sends it: without
// thousands separators, and with a 0 before a leading point (".5" is "0.5", "-.25" is "-0.25"),
// since QuickBooks reads a number only with a digit before its point. Any other text comes back
// as it stands.
QString plainNumberText(const QString &text);

} // namespace common
