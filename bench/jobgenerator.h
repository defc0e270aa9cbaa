// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace bench {

// The seed every benchmark, the timing script and the large-job test use, so that they all work
// on the same jobs.
inline constexpr quint64 defaultJobSeed = 20260115;

// A Bidlo import file of a large job, as the estimating program exports it: one master record
// (25 fields), detailLines detail records (30 fields) in groups of 5 to 20 lines, each group led
// by a "B" line and bought from one of 20 to 60 vendors, then one customer record (11 fields).
// Lines are taxable materials and non-taxable labour, with descriptions of realistic length,
// inch marks written as doubled quotes (2""x4""), prices with thousands separators from 1,000
// up, and some names and descriptions with characters of the Windows code page (é, ½, –).
// CR LF line ends, Windows-1252 bytes. The same seed gives the same bytes on every platform.
QByteArray generateJob(int detailLines, quint64 seed = defaultJobSeed);

// Settings (an INI file for CORVIX_SETTINGS) that import such a job into a fresh company: new
// accounts, a new sales-tax item, purchase orders, and custom fields on with two slots (the cost
// code and the unit of every line), so that every line adds two custom-data requests.
QByteArray largeJobSettings();

} // namespace bench
