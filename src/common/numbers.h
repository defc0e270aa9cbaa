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

} // namespace common
