// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobpreparation.h"

#include "common/numbers.h"
#include "jobrecords.h"
#include "settings/programsettings.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/jobtable.h"

#include <QSet>

#include <cmath>

namespace qbxml {

namespace {

// Names taken from the table are cut to this many characters with left(), so two vendors that
// differ only after the 31st character become one.
constexpr int nameLength = 31;
// Column indexes into the table's detail lines; gatherCustomers reads the customer and master
// records by their own fixed columns.
constexpr int vendorColumn = 5;
constexpr int alternativeItemColumn = 6;
constexpr int itemColumn = 7;
constexpr int lineKindColumn = 10;
constexpr int taxableColumn = 12;
constexpr int quantityColumn = 14;
constexpr int purchaseCostColumn = 17;
constexpr int salesPriceColumn = 18;
constexpr int descriptionColumn = 29;

// "Parent:Name", made to its exact length: the job's records keep one per item for as long as the
// program holds the job.
QString childName(const QString &parent, const QString &name)
{
    QString fullName;
    fullName.reserve(parent.size() + 1 + name.size());
    fullName.append(parent).append(QLatin1Char(':')).append(name);
    return fullName;
}

// Only the first colon splits: "Expenses:Job:Materials" gives parent "Expenses" and name "Job"
// while fullName keeps the whole text; "Materials" gives an empty parent; "A:" gives parent "A"
// and an empty name.
AccountRecord accountFromSetting(const QString &setting, const QString &accountType)
{
    AccountRecord account;
    const QStringList pieces = setting.split(QLatin1Char(':'));
    if (pieces.size() > 1) {
        account.parentName = pieces.at(0);
        account.name = pieces.at(1);
    } else {
        account.name = setting;
    }
    account.accountType = accountType;
    account.fullName = setting;
    return account;
}

// The row a custom value comes from, chosen by the first character of the slot's row setting;
// any other character keeps the row of the value before.
int customValueRow(const QString &mapRow, int detailRow, int customerRow, int previousRow)
{
    // Row 0 is the master record, "1" picks the item's own detail line and "2" the customer
    // record. gatherItems carries previousRow across mappings and across items, starting at 0, so
    // a slot with an empty or other setting reads the row the slot before it chose.
    if (mapRow.startsWith(QLatin1Char('0')))
        return 0;
    if (mapRow.startsWith(QLatin1Char('1')))
        return detailRow;
    if (mapRow.startsWith(QLatin1Char('2')))
        return customerRow;
    return previousRow;
}

// One custom field's source: its name, the raw row setting handed to customValueRow, and a column
// already checked to lie within the table.
struct ValueMapping
{
    QString fieldName;
    QString mapRow;
    int column = 0;
};

// One mapping per entry of records.customFields, in the same order, so gatherCustomFieldNames must
// have run first; the first column out of range stops the read with a failure naming that field.
common::Result<QList<ValueMapping>> readValueMappings(const JobRecords &records,
                                                      const settings::SettingsStore &store)
{
    namespace keys = settings::keys;
    QList<ValueMapping> mappings;
    for (const CustomFieldSlot &field : records.customFields) {
        const QString mapCol = store.read(keys::customFields, keys::mapCol(field.slot));
        // The setting is read as a number and rounded half to even, so "4.5" maps to column 4 and
        // "5.5" to column 6.
        const double column = common::roundHalfEven(common::numericValue(mapCol));
        // The bounds test runs on the rounded double before the cast to int, so a very large
        // setting fails here instead of overflowing the conversion.
        if (column < 0 || column >= source::JobTable::columnCount) {
            return common::Failure{
                QStringLiteral("The custom field \"%1\" is mapped to column %2, but Bidlo import "
                               "files have only the columns 0 to %3.\nPlease correct its column "
                               "number in the custom field settings.")
                    .arg(field.name, mapCol.trimmed())
                    .arg(source::JobTable::columnCount - 1)};
        }
        mappings.append(
            {field.name, store.read(keys::customFields, keys::mapRow(field.slot)), int(column)});
    }
    return mappings;
}

} // namespace

// Only the account name and type settings are read; both slots are overwritten in place.
void gatherAccounts(JobRecords &records, const settings::ProgramSettings &settings)
{
    records.accounts[expenseAccountIndex]
        = accountFromSetting(settings.expenseAccount, settings.expenseAccountType);
    records.accounts[incomeAccountIndex]
        = accountFromSetting(settings.incomeAccount, settings.incomeAccountType);
}

void gatherCustomers(JobRecords &records, const source::JobTable &table)
{
    // The last row is the customer record and row 0 the master record: billing, phone and fax come
    // from the former, the shipping address and the job name from the latter.
    const int customerRow = table.lastRow();
    const QString name = table.value(customerRow, 2);

    CustomerRecord customer;
    customer.name = name;
    // The first name is the text before the first space and the last name the text after the last
    // one: "Mary Ann Smith" gives "Mary" and "Smith", while a one-word name becomes the first name
    // with an empty last name.
    const qsizetype firstBlank = name.indexOf(QLatin1Char(' '));
    customer.firstName = firstBlank < 0 ? name : name.left(firstBlank);
    const qsizetype lastBlank = name.lastIndexOf(QLatin1Char(' '));
    customer.lastName = lastBlank < 0 ? QString() : name.mid(lastBlank + 1);
    customer.billAddr1 = name;
    customer.billAddr2 = table.value(customerRow, 3);
    customer.billAddr3 = table.value(customerRow, 4);
    customer.billCity = table.value(customerRow, 5);
    customer.billState = table.value(customerRow, 6);
    customer.billPostalCode = table.value(customerRow, 7);
    // The ship-to columns sit one further along than the bill-to ones, and row 0's column 3 feeds
    // both shipAddr1 and the job name.
    customer.shipAddr1 = table.value(0, 3);
    customer.shipAddr2 = table.value(0, 4);
    customer.shipAddr3 = table.value(0, 5);
    customer.shipCity = table.value(0, 6);
    customer.shipState = table.value(0, 7);
    customer.shipPostalCode = table.value(0, 8);
    customer.phone = table.value(customerRow, 8);
    customer.fax = table.value(customerRow, 10);
    customer.jobName = table.value(0, 3);
    customer.jobFullName = customer.name + QLatin1Char(':') + customer.jobName;

    // The job carries only its name and its parent; all its other fields stay empty.
    CustomerRecord job;
    job.name = table.value(0, 3);
    job.parentName = customer.name;

    records.customers[customerIndex] = customer;
    records.customers[jobIndex] = job;
}

void gatherVendors(JobRecords &records, const source::JobTable &table)
{
    records.vendors.clear();
    QSet<QString> seen;
    // Row 0 is skipped and only rows whose column 0 is exactly "D" count; unlike gatherItems, this
    // loop also looks at the last row.
    for (int row = 1; row <= table.lastRow(); ++row) {
        if (table.value(row, 0) != QLatin1String("D"))
            continue;
        const QString name = table.value(row, vendorColumn).left(nameLength);
        // Duplicates are judged after the cut to 31 characters, and the first occurrence wins,
        // which keeps the file order.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        VendorRecord vendor;
        vendor.name = name;
        vendor.companyName = name;
        vendor.addr1 = name;
        records.vendors.append(vendor);
    }
}

void gatherCustomFieldNames(JobRecords &records,
                            const settings::ProgramSettings &settings,
                            const settings::SettingsStore &store)
{
    namespace keys = settings::keys;
    // Clearing first means a run with custom fields switched off leaves none from an earlier job.
    records.customFields.clear();
    if (!settings.useCustom)
        return;
    // Slots with an empty name are skipped, so the slot numbers kept may have gaps, for example 1
    // and 3.
    for (int slot = 1; slot <= keys::customFieldSlots; ++slot) {
        const QString name = store.read(keys::customFields, keys::field(slot));
        if (!name.isEmpty())
            records.customFields.append({slot, name});
    }
}

common::Status gatherItems(JobRecords &records,
                           source::JobTable &table,
                           const settings::ProgramSettings &settings,
                           const settings::SettingsStore &store)
{
    // The mappings are checked before anything is changed, so a bad column leaves the items and
    // the table as they were.
    const common::Result<QList<ValueMapping>> mappings = readValueMappings(records, store);
    if (!mappings)
        return common::Failure{mappings.error()};

    const int customerRow = table.lastRow();
    records.items.clear();
    // Room for one parent per vendor plus rows 1 to customerRow - 1; qMax keeps the count from
    // going negative for a table of one row or none.
    records.items.reserve(records.vendors.size() + qMax(customerRow - 1, 0));
    // Parent items are made from records.vendors, so gatherVendors must run first; the tax vendor
    // that gatherSalesTax appends later gets no parent item.
    for (const VendorRecord &vendor : std::as_const(records.vendors)) {
        ItemRecord parent;
        parent.name = vendor.name;
        parent.fullName = vendor.name;
        parent.incomeAccount = settings.incomeAccount;
        records.items.append(parent);
    }
    // detailItems() starts its span at this count.
    records.vendorItemCount = records.items.size();

    QString currentParent;
    int valueRow = 0;
    // Every row between the master and the customer record is read as a detail line, whatever its
    // column 0 holds.
    for (int row = 1; row < customerRow; ++row) {
        // The alternative name is copied into the table itself when the item cell is present but
        // empty, so later readers of the table see it too.
        if (table.value(row, itemColumn).isEmpty() && table.contains(row, itemColumn))
            table.copyValue(row, itemColumn, row, alternativeItemColumn);

        ItemRecord item;
        item.name = table.value(row, itemColumn).left(nameLength);
        // A line of kind "B" starts a group: it sits under its vendor's parent item and becomes
        // the parent of the lines after it. Vendor "ACME" with item "Kit" gives "ACME:Kit", and a
        // following line "Pipe" gives "ACME:Kit:Pipe".
        if (table.value(row, lineKindColumn) == QLatin1String("B")) {
            item.parentFullName = table.value(row, vendorColumn).left(nameLength);
            item.fullName = childName(item.parentFullName, item.name);
            currentParent = item.fullName;
        } else {
            // Before any "B" line currentParent is empty, so the full name begins with the colon,
            // as in ":Pipe".
            item.parentFullName = currentParent;
            item.fullName = childName(currentParent, item.name);
        }
        // Only an exact "Y" makes the item taxable; "y", a blank or anything else gives "Non".
        item.salesTaxCode = table.value(row, taxableColumn) == QLatin1String("Y")
            ? QStringLiteral("Tax")
            : QStringLiteral("Non");
        item.salesDesc = table.value(row, descriptionColumn);
        item.salesPrice = common::plainNumberText(table.value(row, salesPriceColumn));
        item.incomeAccount = settings.incomeAccount;
        item.purchaseDesc = item.salesDesc;
        item.purchaseCost = common::plainNumberText(table.value(row, purchaseCostColumn));
        item.expenseAccount = settings.expenseAccount;
        item.quantity = common::plainNumberText(table.value(row, quantityColumn));
        item.prefVendor = table.value(row, vendorColumn).left(nameLength);

        item.customValues.reserve(mappings.value().size());
        for (const ValueMapping &mapping : mappings.value()) {
            // Each value is keyed by the item's full name and read from the mapped column of the
            // row chosen for it.
            valueRow = customValueRow(mapping.mapRow, row, customerRow, valueRow);
            item.customValues.append(
                {mapping.fieldName, item.fullName, table.value(valueRow, mapping.column)});
        }
        records.items.append(item);
    }
    return common::success();
}

void gatherSalesTax(JobRecords &records, const settings::ProgramSettings &settings)
{
    if (!settings.newTax)
        return;
    // The tax vendor is appended after gatherItems has built the vendor parent items, so it is the
    // last vendor and has no parent item.
    VendorRecord vendor;
    vendor.name = settings.taxVendor;
    vendor.companyName = settings.taxVendor;
    vendor.addr1 = settings.taxVendor;
    records.vendors.append(vendor);

    // The rate text is used as it stands for both the name and the description: a rate of "7.5"
    // gives "Sales Tax @ 7.5%".
    const QString name = QStringLiteral("Sales Tax @ ") + settings.taxRate + QLatin1Char('%');
    records.salesTax = {name, name, settings.taxRate, settings.taxVendor};
}

} // namespace qbxml
