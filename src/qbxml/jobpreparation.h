// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

namespace settings {
class SettingsStore;
struct ProgramSettings;
} // namespace settings

namespace source {
class JobTable;
}

namespace qbxml {

struct JobRecords;

// The preparation steps that turn the job table and the settings into the records the request
// builders read. Each step rebuilds its own records from scratch. The import calls them in the
// order they are declared here.

// The expense account (first) and the income account (second). A setting "A:B" names account B
// under parent A; pieces after a second colon are dropped.
void gatherAccounts(JobRecords &records, const settings::ProgramSettings &settings);

// The customer (from the customer record) and the job (from the master record), the job being a
// sub-customer of the customer.
void gatherCustomers(JobRecords &records, const source::JobTable &table);

// One vendor per distinct first 31 characters of the detail lines' vendor column, in file order.
void gatherVendors(JobRecords &records, const source::JobTable &table);

// The custom fields in use: the named slots of the mapping, in slot order, when custom fields
// are switched on; none otherwise.
void gatherCustomFieldNames(JobRecords &records,
                            const settings::ProgramSettings &settings,
                            const settings::SettingsStore &store);

// One parent item per vendor, then one item per detail line with its custom values. A detail line
// without an item name takes its alternative name, and the table keeps that change. Fails when a
// custom field is mapped to a column the table does not have.
common::Status gatherItems(JobRecords &records,
                           source::JobTable &table,
                           const settings::ProgramSettings &settings,
                           const settings::SettingsStore &store);

// The new sales-tax item and its vendor, appended as the last vendor. Does nothing unless a new
// sales-tax item is to be created.
void gatherSalesTax(JobRecords &records, const settings::ProgramSettings &settings);

} // namespace qbxml
