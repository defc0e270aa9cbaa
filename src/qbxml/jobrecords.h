// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <QStringList>
#include <optional>
#include <utility>

#include <array>
#include <span>

namespace qbxml {

// The typed records that the request builders read, derived from the job table and the settings.
// Lists are zero-based here: the first vendor is vendors[0].

struct AccountRecord
{
    QString name;       // the account's own name
    QString parentName; // empty when the account has no parent
    QString accountType;
    QString fullName; // the whole setting text
};

struct CustomerRecord
{
    QString name;
    QString parentName;
    QString companyName;
    QString firstName;
    QString lastName;
    QString billAddr1;
    QString billAddr2;
    QString billAddr3;
    QString billAddr4;
    QString billCity;
    QString billState;
    QString billPostalCode;
    QString shipAddr1;
    QString shipAddr2;
    QString shipAddr3;
    QString shipAddr4;
    QString shipCity;
    QString shipState;
    QString shipPostalCode;
    QString phone;
    QString fax;
    QString jobName;
    QString jobFullName;
};

struct VendorRecord
{
    QString name;
    QString companyName;
    QString firstName;
    QString lastName;
    QString addr1;
    QString addr2;
    QString addr3;
    QString addr4;
    QString city;
    QString state;
    QString postalCode;
    QString phone;
    QString fax;
};

struct CustomValue
{
    QString fieldName;
    QString itemFullName;
    QString value;
};

struct ItemRecord
{
    QString name; // at most 31 characters
    QString fullName;
    QString salesTaxCode; // "Tax" or "Non"
    QString parentFullName;
    QString incomeAccount;
    QString salesPrice;
    QString salesDesc;
    QString purchaseCost;
    QString purchaseDesc;
    QString expenseAccount;
    QString prefVendor;
    QString quantity;
    QList<CustomValue> customValues; // one per custom field in use, detail-line items only
    QString listId;                  // set when the item already exists in QuickBooks
    QString editSequence;
    // What QuickBooks holds of the item at the paths a modification sends (itemModificationPaths),
    // as the item query's answer gave them, when that answer was read by the stream; nothing
    // when it was not.
    std::optional<QList<std::pair<QString, QString>>> heldValues = {};
};

struct SalesTaxRecord
{
    QString name;
    QString itemDesc;
    QString taxRate;
    QString taxVendor;
};

// A custom field in use: its slot (1 to 4) in the mapping settings and its name.
struct CustomFieldSlot
{
    int slot = 0;
    QString name;
};

inline constexpr int expenseAccountIndex = 0;
inline constexpr int incomeAccountIndex = 1;
inline constexpr int customerIndex = 0;
inline constexpr int jobIndex = 1;

struct JobRecords
{
    std::array<AccountRecord, 2> accounts;   // expense account, then income account
    std::array<CustomerRecord, 2> customers; // the customer, then the job
    QList<VendorRecord> vendors;
    QList<CustomFieldSlot> customFields;
    // One parent item per vendor first (vendorItemCount of them), then one item per detail line.
    QList<ItemRecord> items;
    qsizetype vendorItemCount = 0;
    SalesTaxRecord salesTax;

    QStringList customFieldNames() const;
    // The items made from detail lines, in file order.
    std::span<const ItemRecord> detailItems() const
    {
        return {items.constData() + vendorItemCount, std::size_t(items.size() - vendorItemCount)};
    }
};

} // namespace qbxml
