// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QString>

namespace processor::sandbox {

// "QuickBooks running with a company open", for the sandbox: which company is open is recorded
// in a small text file in the data folder (common::dataFolder(), so CORVIX_HOME moves it).
// The file holds the company's absolute path, or nothing when no company is open; while it does
// not exist at all the sandbox has never been used.

// The record file: <data folder>/sandbox-open-company.txt.
QString openCompanyRecordPath();

// The company a fresh installation opens: <data folder>/Sandbox Company.qbsx.
QString defaultCompanyPath();

// Records the open company; an empty path records that no company is open.
common::Status setOpenCompany(const QString &companyPath);

// The open company's path, or an empty text when no company is open. On first use (no record
// yet) the default company is created (unless it exists) and recorded as open, so that a fresh
// installation imports at once.
common::Result<QString> openCompany();

} // namespace processor::sandbox
