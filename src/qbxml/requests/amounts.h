// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace qbxml {

// The numbers the estimate and purchase-order lines compute from the item texts. Texts are read
// with common::numericValue (a text that does not begin with a number counts as 0), the
// arithmetic is done in double precision, and the result is written the way qbXML's number types
// accept it: no exponent, no thousands separator, a point as decimal separator.
//
// Rounding works on the number as it would be printed with 15 significant digits, so that a
// product such as 1.005 (held in binary as 1.00499999...) rounds the way it reads, and a half goes
// away from zero.

// The value rounded to the given number of decimals and written with exactly that many, a digit
// always before the point ("0.50", "-3.50", "12.00"). A result that rounds to zero is written
// without a sign. The value must be finite.
QString fixedDecimalText(double value, int decimals);

// An amount: two decimals, as qbXML's amount type requires ("0.50", "234.50", "-3.50", "0.00").
QString amountText(double value);

// A markup rate: at most five decimals (qbXML's price type), trailing zeros and a bare point
// dropped, a zero before the point of a magnitude below 1: 7.5, 12, 0.5, -0.33333.
QString markupRateText(double value);

// A line's amount: the quantity times the unit cost. Fails when the product is too large to be
// computed (an infinite product); the message names the line.
common::Result<QString> lineAmountText(const QString &quantity,
                                       const QString &unitCost,
                                       const QString &itemFullName);

// A line's whole markup: (unit price minus unit cost) times the quantity. Fails like
// lineAmountText.
common::Result<QString> lineMarkupRateText(const QString &unitPrice,
                                           const QString &unitCost,
                                           const QString &quantity,
                                           const QString &itemFullName);

} // namespace qbxml
