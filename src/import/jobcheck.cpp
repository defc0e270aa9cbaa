// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobcheck.h"

#include "common/numbers.h"
#include "common/quietuserinterface.h"
#include "companyholdings.h"
#include "importdocument.h"
#include "qbxml/documentguard.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobrecords.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/amounts.h"
#include "qbxml/requests/customfields.h"
#include "qbxml/requests/datetext.h"
#include "qbxml/requests/estimate.h"
#include "qbxml/requests/items.h"
#include "qbxml/requests/lists.h"
#include "qbxml/requests/purchaseorders.h"
#include "settings/programsettings.h"
#include "settings/settingscheck.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingsvalues.h"
#include "source/bidlogrid.h"
#include "source/bidloreader.h"
#include "source/jobtable.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace importing {

namespace {

namespace keys = settings::keys;

// Whether a value the job sends equals the one QuickBooks holds: numbers by their value ("12" and
// "12.00" are one price), names without letter case (as QuickBooks compares them), other texts as
// they stand.
bool sameValue(const QString &sent, const QString &held, bool isName)
{
    // Matches plain decimal texts such as "12", "12.00", "-3" or ".5"; "1,000", "12." and the
    // empty text do not match, so they fall through to the text comparison below.
    static const QRegularExpression number(QStringLiteral("^-?\\d*\\.?\\d+$"));
    // Both sides are shifted by 1.0 because qFuzzyCompare cannot compare with zero; "12" and
    // "12.00" become 13 and 13 and count as equal, as do "0" and "0.00".
    if (number.match(sent).hasMatch() && number.match(held).hasMatch())
        return qFuzzyCompare(1.0 + sent.toDouble(), 1.0 + held.toDouble());
    // Names ignore letter case, so "Stone" equals "STONE"; other texts must match exactly. An
    // empty held value never equals a non-empty sent one, so a field QuickBooks does not report
    // shows as a change.
    return sent.compare(held, isName ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

// The values an item modification changes, by what QuickBooks holds of the item (see
// qbxml::addItemRequest for what a modification sends).
QList<ValueChange> itemChanges(const qbxml::ItemRecord &item, const QHash<QString, QString> &held)
{
    // One compared field: the label the plan shows, the slash path under which the held values are
    // keyed, the value this import sends, and whether it compares as a name.
    struct Field
    {
        const char *label;
        const char *path;
        QString sent;
        bool isName;
    };
    QList<Field> fields;
    // An item record without a parent is compared on its price alone; one with a parent is
    // compared on all six fields listed below.
    if (item.parentFullName.isEmpty()) {
        // A top-level item: its price only, kept in whichever form the item has.
        const bool salesAndPurchase = held.contains(QStringLiteral("SalesAndPurchase/SalesPrice"));
        fields.append({"Price",
                       salesAndPurchase ? "SalesAndPurchase/SalesPrice" : "SalesOrPurchase/Price",
                       item.salesPrice,
                       false});
    } else {
        fields = {
            {"Sales-tax code", "SalesTaxCodeRef/FullName", item.salesTaxCode, true},
            {"Sales description", "SalesAndPurchase/SalesDesc", item.salesDesc, false},
            {"Sales price", "SalesAndPurchase/SalesPrice", item.salesPrice, false},
            {"Purchase description", "SalesAndPurchase/PurchaseDesc", item.purchaseDesc, false},
            {"Purchase cost", "SalesAndPurchase/PurchaseCost", item.purchaseCost, false},
            {"Preferred vendor", "SalesAndPurchase/PrefVendorRef/FullName", item.prefVendor, true},
        };
    }
    QList<ValueChange> changes;
    for (const Field &field : std::as_const(fields)) {
        // A path missing from the held values reads as an empty text.
        const QString before = held.value(QLatin1String(field.path));
        // Each differing field becomes one change: its label, the held value as it was, and the
        // sent value. For example, "12" sent over a held "12.00" adds nothing, while "15" sent
        // over "12.00" adds a Price change from 12.00 to 15.
        if (!sameValue(field.sent, before, field.isName))
            changes.append({QLatin1String(field.label), before, field.sent});
    }
    return changes;
}

// The numeric value of a computed line number; 0 when it cannot be computed (the document's
// building reports that).
double computedValue(const common::Result<QString> &text)
{
    // A failed computation counts as 0, so the plan's totals still come out. This function does
    // not report the failure.
    return text ? common::numericValue(text.value()) : 0.0;
}

// QuickBooks' name length, as the messages below say. Every vendor and item comparison in this
// file cuts names to this length.
constexpr int nameLength = 31;
// Columns are field positions within a record. Field 0 is the record letter, so column n takes
// description n - 1 in FileMap.
constexpr int jobNameColumn = 3;
constexpr int dateColumn = 2;
constexpr int customerNameColumn = 2;
constexpr int vendorColumn = 5;
constexpr int alternativeItemColumn = 6;
constexpr int itemColumn = 7;
constexpr int lineKindColumn = 10;
constexpr int taxableColumn = 12;
constexpr int quantityColumn = 14;
constexpr int costColumn = 17;
constexpr int priceColumn = 18;
constexpr int descriptionColumn = 29;

// Appended to problem messages to say where the user corrects the problem. Both texts begin with a
// blank, so they can follow a finished sentence directly.
const QString fixInFile
    = QStringLiteral(" Correct it in the estimating program and export the job again.");
const QString fixInSettings = QStringLiteral(" Correct it in the program settings.");

// A value as a message quotes it: a long text is shortened.
QString quoted(const QString &value)
{
    // A 75-character value shows as its first 60 characters followed by "...", all inside double
    // quotes.
    constexpr int shown = 60;
    const QString text = value.size() > shown ? value.left(shown) + QStringLiteral("...") : value;
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Used as an index into FileMap's description lines: Master is 0, Detail 1 and Customer 2.
// addQuoteRuleNotes derives the same indexes from the record letters M, D and any other letter.
enum class RowKind { Master, Detail, Customer };

// Where a problem of the job's records is found in the file.
struct Place
{
    // 0 when the problem is not tied to a line of the file, as for a setting or the file as a
    // whole; problemText then leaves the line out.
    int line = 0;
    QString field;
    QString value;
};

// The file's lines and field names for the job's table: master row 0 is line 1, detail row r is
// line r + 1, the customer row the last line (the layout check has made sure that every record
// is one line).
class FileMap
{
public:
    // Keeps a reference to the table, so the table must outlive the map. Only the first three
    // description lines are read, and a missing one is passed on as an empty text.
    FileMap(const source::JobTable &table, const QStringList &descriptionLines)
        : m_table(table)
    {
        for (int kind = 0; kind < 3; ++kind)
            m_descriptions.append(source::columnDescriptions(descriptionLines.value(kind)));
    }

    // The customer record is the table's last row. Detail rows therefore run from 1 to lastRow() -
    // 1, the range every detail loop in this file uses.
    int customerRow() const { return m_table.lastRow(); }
    int lineOf(int row) const { return row + 1; }

    QString fieldName(RowKind kind, int column) const
    {
        // Columns count from 1 after the record letter, while descriptions count from 0. Column 5
        // of a detail row takes description 4, or reads "Field #5" when that description is empty.
        const QString description = m_descriptions.value(int(kind)).value(column - 1);
        return description.isEmpty() ? QStringLiteral("Field #%1").arg(column) : description;
    }

    Place place(RowKind kind, int row, int column) const
    {
        // The place carries the row's text at that column as parsed, which is the value messages
        // quote.
        return {lineOf(row), fieldName(kind, column), m_table.value(row, column)};
    }
    Place master(int column) const { return place(RowKind::Master, 0, column); }
    Place customer(int column) const { return place(RowKind::Customer, customerRow(), column); }
    Place detail(int row, int column) const { return place(RowKind::Detail, row, column); }

private:
    const source::JobTable &m_table;
    QList<QStringList> m_descriptions;
};

// What a request of the check's document was made from; the kinds follow DocumentPart.
struct RequestSource
{
    // buildDocument casts DocumentPart's integer value to this type, so the two enumerations must
    // keep the same order.
    enum Kind { Account, Customer, Vendor, SalesTax, Item, CustomField, Estimate, PurchaseOrder };
    Kind kind;
    // For items, an index below vendorItemCount names an item made for a vendor. Any higher index
    // names a detail line's item (see placeOf).
    int index = 0; // the account, customer, vendor or item index
};

// Checks one job. checkJob builds a fresh checker for each call, and the members below hold the
// table, records and problems of that single check.
class JobChecker
{
public:
    JobChecker(const settings::ProgramSettings &settings, const settings::SettingsStore &store)
        : m_settings(settings)
        , m_store(store)
    {}

    JobCheck run(const QString &path, const processor::RequestProcessorFactory *company);

private:
    // A missing setting reads as "1", so every stage is on by default. Any stored text other than
    // "1" turns the stage off.
    bool stageEnabled(const QString &key) const
    {
        return m_store.read(keys::programSettings, key, QStringLiteral("1")) == QLatin1String("1");
    }

    // This only collects the problem; finish removes duplicates and sorts the list before the
    // result is returned.
    void add(Severity severity, const Place &place, const QString &message)
    {
        m_result.problems.append({severity, place.line, place.field, place.value, message});
    }
    void addSetting(Severity severity,
                    const QString &setting,
                    const QString &value,
                    const QString &message)
    {
        m_result.problems.append({severity, 0, setting, value, message});
    }

    void checkSettings();
    bool settingHasError(const QString &setting) const;
    void addQuoteRuleNotes(const QString &text);
    void noteLeadingPoints();
    void checkNames();
    void checkItemNames();
    QList<qbxml::GuardFinding> buildDocument();
    void checkDocument(const QList<qbxml::GuardFinding> &findings);
    Place placeOf(const qbxml::GuardFinding &finding, QString &prefix) const;
    void askCompany(const processor::RequestProcessorFactory &factory);
    void planTransactions(const CompanyHoldings *holdings);
    int firstRowOfVendor(const QString &vendorName) const;
    QList<int> rowsOfVendor(const QString &vendorName) const;
    void finish();

    const settings::ProgramSettings &m_settings;
    const settings::SettingsStore &m_store;
    JobCheck m_result;
    source::JobTable m_table;
    std::optional<FileMap> m_map;
    qbxml::JobRecords m_records;
    // Indexed by row - 1, so detail row 1 is entry 0. It is filled in run before any check that
    // reads it.
    QList<int> m_itemColumns; // per detail row: the column its item name came from
    // Indexed by the request number of a guard finding. The written hook in buildDocument fills
    // it, and placeOf reads it.
    QList<RequestSource> m_sources;
};

int JobChecker::firstRowOfVendor(const QString &vendorName) const
{
    // Searches only the detail rows, comparing each row's vendor, cut to 31 characters, with exact
    // case. Returns -1 when no line has the vendor, as happens for a tax vendor taken from the
    // settings.
    for (int row = 1; row < m_table.lastRow(); ++row) {
        if (m_table.value(row, vendorColumn).left(nameLength) == vendorName)
            return row;
    }
    return -1;
}

QList<int> JobChecker::rowsOfVendor(const QString &vendorName) const
{
    // Returns all of the vendor's detail rows in file order. placeOf takes the purchase order's
    // n-th line to come from the n-th of these rows.
    QList<int> rows;
    for (int row = 1; row < m_table.lastRow(); ++row) {
        if (m_table.value(row, vendorColumn).left(nameLength) == vendorName)
            rows.append(row);
    }
    return rows;
}

// The settings an import reads, checked as the settings window checks them: each problem names
// its setting.
void JobChecker::checkSettings()
{
    for (const settings::SettingProblem &problem :
         settings::checkSettings(settings::storedSettingsValues(m_store)))
        addSetting(Severity::Error, problem.key, problem.value, problem.message);
}

bool JobChecker::settingHasError(const QString &setting) const
{
    // True when an error for this setting is already listed. Only line-0 entries count, so a file
    // field that happens to share the name is not mistaken for the setting.
    return std::any_of(m_result.problems.begin(),
                       m_result.problems.end(),
                       [&setting](const Problem &problem) {
                           return problem.line == 0 && problem.field == setting
                               && problem.severity == Severity::Error;
                       });
}

JobCheck JobChecker::run(const QString &path, const processor::RequestProcessorFactory *company)
{
    // Settings are checked first, so their errors are reported even when the file turns out to be
    // unusable.
    m_result.path = path;
    checkSettings();
    const Place wholeFile{0, QStringLiteral("File"), path};
    if (!QFileInfo::exists(path)) {
        add(Severity::Error, wholeFile, QStringLiteral("The file does not exist."));
        // Every early return passes through finish, so the problems come out sorted and without
        // duplicates on each path.
        finish();
        return m_result;
    }
    // The reader's own messages go nowhere. A failure to read shows up here as a problem of the
    // check instead.
    common::QuietUserInterface quiet;
    const std::optional<source::SourceText> source = source::readSourceFile(path, quiet);
    if (!source) {
        add(Severity::Error, wholeFile, QStringLiteral("The file cannot be read."));
        finish();
        return m_result;
    }
    if (!source::isBidloText(source->text)) {
        add(Severity::Error,
            {1, QStringLiteral("Record letter"), QString()},
            QStringLiteral("This is not a Bidlo import file: its first field is not \"M\". "
                           "Choose the file the estimating program exported for the job."));
        finish();
        return m_result;
    }
    // The text read is kept with the result, so the caller can import the same bytes that were
    // checked.
    m_result.source = source;
    if (source->utf8) {
        add(Severity::Information,
            {0, QStringLiteral("File"), QString()},
            QStringLiteral("The file is read as UTF-8 (it is valid UTF-8 and not plain ASCII), "
                           "so names such as \"Renée\" are imported as they stand."));
    }

    // Runs before the layout check: a field cut short by the quote rule also shows up as a layout
    // error, and this note explains why.
    addQuoteRuleNotes(source->text);
    const QList<source::LayoutProblem> layout = source::layoutProblems(source->text);
    for (const source::LayoutProblem &problem : layout) {
        add(Severity::Error,
            {problem.line, QStringLiteral("Record"), QString()},
            problem.message + fixInFile);
    }
    // The table is parsed only when the layout is sound. With layout errors, those errors already
    // say what is wrong, so "ends before" is added only when parsing fails on a sound layout.
    if (!layout.isEmpty() || !source::parseBidloText(source->text, m_table, quiet)) {
        if (layout.isEmpty()) {
            add(Severity::Error,
                {0, QStringLiteral("Record"), QString()},
                QStringLiteral("The file ends before all of its records were read.") + fixInFile);
        }
        // The records cannot be told apart, so nothing in them can be named by its line.
        finish();
        // m_map is never built on this path, so none of the checks that dereference it can run.
        return m_result;
    }
    // FileMap exists only from here on, and every check below dereferences m_map. They must
    // therefore stay after the early returns above.
    m_map.emplace(m_table, source::readColumnDescriptionLines());

    // A line whose item field is empty takes its item name from the alternative column. The name
    // checks and placeOf look the chosen column up in this list.
    for (int row = 1; row < m_table.lastRow(); ++row)
        m_itemColumns.append(m_table.value(row, itemColumn).isEmpty() ? alternativeItemColumn
                                                                      : itemColumn);
    qbxml::gatherAccounts(m_records, m_settings);
    qbxml::gatherCustomers(m_records, m_table);
    qbxml::gatherVendors(m_records, m_table);
    qbxml::gatherCustomFieldNames(m_records, m_settings, m_store);
    const common::Status items = qbxml::gatherItems(m_records, m_table, m_settings, m_store);
    // A failed item gathering is reported under "Custom fields" and ends the check. checkItemNames
    // expects one item record for each detail row.
    if (!items.ok()) {
        addSetting(Severity::Error, QStringLiteral("Custom fields"), QString(), items.error());
        finish();
        return m_result;
    }
    // Counted before the sales-tax records are gathered. The loop below therefore compares the tax
    // vendor only with vendors that came from the detail lines.
    const qsizetype detailVendorCount = m_records.vendors.size();
    qbxml::gatherSalesTax(m_records, m_settings);

    checkNames();
    checkItemNames();
    noteLeadingPoints();
    // These notes apply only when the import creates the sales tax itself.
    if (m_settings.newTax) {
        // Adds one warning for each detail vendor whose name equals the tax vendor.
        for (qsizetype index = 0; index < detailVendorCount; ++index) {
            if (m_records.vendors.at(index).name == m_settings.taxVendor) {
                addSetting(Severity::Warning,
                           keys::taxVendor,
                           m_settings.taxVendor,
                           QStringLiteral("The tax vendor is also a vendor of the detail lines: "
                                          "its lines will appear in two purchase orders."));
            }
        }
        // rowsOfVendor compares the cut names with exact case, so a tax vendor that differs only
        // in letter case counts as having no lines.
        if (rowsOfVendor(m_settings.taxVendor).isEmpty()) {
            addSetting(Severity::Information,
                       keys::taxVendor,
                       m_settings.taxVendor,
                       QStringLiteral("The tax vendor has no lines: it is created, but no "
                                      "purchase order is made for it."));
        }
    }
    // A date that estimateDateText cannot read comes back empty. This is only a warning, because
    // the import still proceeds and dates the estimate the day of the import.
    if (stageEnabled(keys::importEstimate)) {
        const QString date = m_table.value(0, dateColumn);
        if (qbxml::estimateDateText(date).isEmpty()) {
            add(Severity::Warning,
                m_map->master(dateColumn),
                (date.trimmed().isEmpty()
                     ? QStringLiteral("The estimate date is empty")
                     : QStringLiteral("%1 does not read as a date here").arg(quoted(date)))
                    + QStringLiteral(": the estimate will be dated the day of the import. Write "
                                     "it as M/D/YYYY or YYYY-MM-DD to keep the job's date."));
        }
    }

    // The document is built before the company is asked, so m_sources is complete whenever a
    // finding's place is looked up.
    checkDocument(buildDocument());
    // Without a factory, QuickBooks is not asked, and the plan marks every record as one to
    // create.
    if (company)
        askCompany(*company);
    else
        planTransactions(nullptr);
    finish();
    return m_result;
}

// Where the reader's rule for doubled quotes changes a value (an inch mark at the end of a quoted
// field is dropped, one before a capital letter cuts the field short), the user sees the value as
// written and as read. Named before the layout is checked: a field cut short also shows as a
// record with a field too many.
void JobChecker::addQuoteRuleNotes(const QString &text)
{
    // Read here because FileMap does not exist yet; the records may not even parse.
    const QStringList descriptionLines = source::readColumnDescriptionLines();
    for (const source::QuoteRuleNote &note : source::quoteRuleNotes(text)) {
        // M is the master record and D a detail record; any other letter is taken as the customer
        // record. These are the same indexes RowKind uses.
        const int kind = note.recordLetter == QLatin1Char('M') ? 0
            : note.recordLetter == QLatin1Char('D')            ? 1
                                                               : 2;
        const QString description
            = source::columnDescriptions(descriptionLines.value(kind)).value(note.column - 1);
        // Column 0 is the record letter itself, which has no description.
        const QString field = note.column == 0 ? QStringLiteral("Record letter")
            : description.isEmpty()            ? QStringLiteral("Field #%1").arg(note.column)
                                               : description;
        add(Severity::Warning,
            {note.line, field, note.written},
            QStringLiteral("As written: [%1]; as read: [%2]. A pair of double quotes (\"\") "
                           "reads as one only before a blank, a comma and a blank, or a "
                           "lower-case x; elsewhere it ends a quoted field or stays two quotes. "
                           "To keep the value, put a blank after the inch mark (blanks at the "
                           "ends of a value are dropped) in the estimating program and export "
                           "the job again.")
                .arg(note.written, note.read));
    }
}

// A quantity, cost or price written with its point first (".5") is sent with a 0 before it.
void JobChecker::noteLeadingPoints()
{
    // Looks at the quantity, cost and price of every detail row.
    for (int row = 1; row < m_table.lastRow(); ++row) {
        for (const int column : {quantityColumn, costColumn, priceColumn}) {
            const Place place = m_map->detail(row, column);
            const QString sent = common::plainNumberText(place.value);
            // Only a change beyond dropping thousands separators is noted. For example, ".5" read
            // as "0.5" is noted, while a value whose only change is losing its separators is not.
            if (sent != common::withoutThousandsSeparators(place.value))
                add(Severity::Information,
                    place,
                    QStringLiteral("%1 is read as %2.").arg(quoted(place.value), sent));
        }
    }
}

void JobChecker::checkNames()
{
    const FileMap &map = *m_map;
    // An empty name and a name holding a colon are errors; any other name passes. The colon test
    // is skipped for an empty value.
    auto checkName = [this](const Place &place, const QString &what) {
        if (place.value.isEmpty()) {
            add(Severity::Error,
                place,
                QStringLiteral("The %1 is empty; QuickBooks needs a name.").arg(what) + fixInFile);
        } else if (place.value.contains(QLatin1Char(':'))) {
            add(Severity::Error,
                place,
                QStringLiteral("%1 holds a colon, which QuickBooks reads as a level of its "
                               "lists (parent:child) and refuses in a name. Write it without "
                               "the colon.")
                        .arg(quoted(place.value))
                    + fixInFile);
        }
    };
    // The customer's name comes from the customer record and the job's name from the master
    // record.
    checkName(map.customer(customerNameColumn), QStringLiteral("customer name"));
    checkName(map.master(jobNameColumn), QStringLiteral("job name"));

    // Vendors: each line's name, cut to 31 characters; two names that become one are one vendor.
    QHash<QString, int> vendorRows; // cut name in lower case -> first row
    // Each detail line names its own vendor, so every line is checked.
    for (int row = 1; row < m_table.lastRow(); ++row) {
        const Place vendor = map.detail(row, vendorColumn);
        checkName(vendor, QStringLiteral("vendor name"));
        // A cut name is only a warning: the import goes on with the first 31 characters.
        if (vendor.value.size() > nameLength) {
            add(Severity::Warning,
                vendor,
                QStringLiteral("The vendor name is cut to QuickBooks' 31 characters: %1 becomes "
                               "%2.")
                    .arg(quoted(vendor.value), quoted(vendor.value.left(nameLength))));
        }
        // The key follows QuickBooks' comparison, the first 31 characters in lower case. "Stone"
        // and "STONE" therefore share a key.
        const QString key = vendor.value.left(nameLength).toLower();
        const auto first = vendorRows.constFind(key);
        // The first row with each key is remembered, and later rows with that key are compared
        // against it.
        if (first == vendorRows.constEnd()) {
            vendorRows.insert(key, row);
        } else if (m_table.value(*first, vendorColumn) != vendor.value) {
            // Reached when the key is the same but the text as written differs. Identical names on
            // several lines are simply one vendor and raise nothing; several empty names also
            // share the empty key.
            add(Severity::Error,
                vendor,
                QStringLiteral("The vendor names %1 (line %2) and %3 (line %4) are the same in "
                               "QuickBooks, which keeps 31 characters and ignores letter case: "
                               "the two vendors would become one. Make them differ in their "
                               "first 31 characters.")
                        .arg(quoted(m_table.value(*first, vendorColumn)))
                        .arg(map.lineOf(*first))
                        .arg(quoted(vendor.value))
                        .arg(map.lineOf(row))
                    + fixInFile);
        }
    }
}

void JobChecker::checkItemNames()
{
    const FileMap &map = *m_map;
    // Keyed by the item record's full name in lower case, the name the import sends for the item.
    QHash<QString, int> itemRows; // full name in lower case -> first row
    bool groupSeen = false;
    for (int row = 1; row < m_table.lastRow(); ++row) {
        // The item list holds vendorItemCount items made for vendors first, then one item per
        // detail row in file order. Detail row 1 is therefore item vendorItemCount.
        const qbxml::ItemRecord &item = m_records.items.at(m_records.vendorItemCount + row - 1);
        const int column = m_itemColumns.at(row - 1);
        const Place name = map.detail(row, column);
        // An empty name is reported against the item column, even when the line's name would have
        // come from the alternative column.
        if (name.value.isEmpty()) {
            add(Severity::Error,
                {name.line, map.fieldName(RowKind::Detail, itemColumn), QString()},
                QStringLiteral("The line has no item name (neither %1 nor %2 is filled in).")
                        .arg(map.fieldName(RowKind::Detail, itemColumn),
                             map.fieldName(RowKind::Detail, alternativeItemColumn))
                    + fixInFile);
        } else if (name.value.contains(QLatin1Char(':'))) {
            add(Severity::Error,
                name,
                QStringLiteral("%1 holds a colon, which QuickBooks reads as a level of its item "
                               "list (parent:child): the item would land elsewhere and the "
                               "estimate and purchase order could not find it. Write it without "
                               "the colon.")
                        .arg(quoted(name.value))
                    + fixInFile);
        } else if (name.value.size() > nameLength) {
            // Quotes the item record's name, as gathered and cut, next to the name as written.
            add(Severity::Warning,
                name,
                QStringLiteral("The item name is cut to QuickBooks' 31 characters: %1 becomes %2.")
                    .arg(quoted(name.value), quoted(item.name)));
        }

        // The first detail line must be a group line ("B"). Once a group line has been seen, later
        // lines of any kind pass this check.
        if (m_table.value(row, lineKindColumn) == QLatin1String("B")) {
            groupSeen = true;
        } else if (!groupSeen) {
            add(Severity::Error,
                map.detail(row, lineKindColumn),
                QStringLiteral("This detail line comes before the first group line (\"B\"): its "
                               "item would have no parent, and the estimate and purchase order "
                               "lines would refer to an item QuickBooks cannot find. Start the "
                               "job's lines with a group line.")
                    + fixInFile);
        }

        const QString key = item.fullName.toLower();
        const auto first = itemRows.constFind(key);
        if (first == itemRows.constEnd()) {
            itemRows.insert(key, row);
        } else {
            const QString earlier = m_table.value(*first, m_itemColumns.at(*first - 1));
            // The same key reached from two different written names is an error. Repeats of one
            // written name are simply the same item.
            if (earlier != name.value) {
                add(Severity::Error,
                    name,
                    QStringLiteral("The item names %1 (line %2) and %3 (line %4) are one item in "
                                   "QuickBooks, which keeps 31 characters and ignores letter "
                                   "case: the two items would be merged into one. Make them "
                                   "differ in their first 31 characters.")
                            .arg(quoted(earlier))
                            .arg(map.lineOf(*first))
                            .arg(quoted(name.value))
                            .arg(map.lineOf(row))
                        + fixInFile);
            }
        }
    }
}

// The document the import would send, written by the import's own writer, each request's source
// noted. The item query of "Mod Existing Items" is not part of the document, and items go out as
// additions unless the company says otherwise.
QList<qbxml::GuardFinding> JobChecker::buildDocument()
{
    // The document numbers its requests through this counter. The written hook reads it after each
    // part to learn how many requests exist so far.
    qint64 counter = 0;
    qbxml::RequestDocument document(counter);
    // The check needs the guard's findings and the notes, not the text: none is written.
    document.keepNoText();
    // Each stage follows its switch in the settings, so the check builds only the parts the import
    // would send.
    DocumentStages stages;
    stages.accounts = stageEnabled(keys::importAccounts);
    stages.customers = stageEnabled(keys::importCustomers);
    stages.vendors = stageEnabled(keys::importVendors);
    stages.items = stageEnabled(keys::importItems);
    stages.estimate = stageEnabled(keys::importEstimate);
    stages.purchaseOrders = stageEnabled(keys::createPOs);
    DocumentHooks hooks;
    // Pads m_sources up to the current count, so every request written since the previous call is
    // attributed to this part and index. With 4 entries recorded and the counter at 6, entries 4
    // and 5 get this part.
    hooks.written = [this, &counter](DocumentPart part, int index) {
        while (m_sources.size() < counter)
            m_sources.append({RequestSource::Kind(int(part)), index});
    };
    // A part the writer could not build is reported as a setting-level error: under "Estimate" for
    // the estimate part and "Purchase order" for any other part.
    hooks.failed = [this](DocumentPart part, int, const QString &reason) {
        addSetting(Severity::Error,
                   part == DocumentPart::Estimate ? QStringLiteral("Estimate")
                                                  : QStringLiteral("Purchase order"),
                   QString(),
                   reason);
    };
    // Built from the master record's date and the gathered records, using the same writer as the
    // import.
    writeImportDocument(document, m_records, m_table.value(0, dateColumn), m_settings, stages, hooks);
    // Every value was held to the guard's rules as it was written.
    return document.guardFindings();
}

void JobChecker::checkDocument(const QList<qbxml::GuardFinding> &findings)
{
    // Each guard finding becomes one error, at the place placeOf finds for it.
    for (const qbxml::GuardFinding &finding : findings) {
        QString prefix;
        const Place place = placeOf(finding, prefix);
        const bool setting = place.line == 0;
        // A setting the settings check has named already is not named twice.
        if (setting && settingHasError(place.field))
            continue;
        // The finding's own value replaces the place's value, so the message quotes the text the
        // guard objected to.
        add(Severity::Error,
            {place.line, place.field, finding.value},
            prefix + finding.message + (setting ? fixInSettings : fixInFile));
    }
}

// The line and field a finding of the document comes from. Values the import computes (a line's
// amount and markup) are named by the field they come from, with a prefix that says so.
Place JobChecker::placeOf(const qbxml::GuardFinding &finding, QString &prefix) const
{
    const FileMap &map = *m_map;
    // A request number with no recorded source falls back to the custom-fields place.
    const RequestSource source = m_sources.value(finding.request, {RequestSource::CustomField, 0});
    const QString &path = finding.path;
    auto leaf = [&path]() {
        // The last segment of the path, such as "City" from "BillAddress/City".
        return path.section(QLatin1Char('/'), -1);
    };
    auto addressPlace = [&]() -> Place {
        // Customer address fields, given as columns of the customer record. A leaf not listed here
        // falls back to the customer's name column.
        static const QHash<QString, int> customerColumns{{QStringLiteral("Addr1"), 2},
                                                         {QStringLiteral("Addr2"), 3},
                                                         {QStringLiteral("Addr3"), 4},
                                                         {QStringLiteral("City"), 5},
                                                         {QStringLiteral("State"), 6},
                                                         {QStringLiteral("PostalCode"), 7}};
        // The ship-to address comes from the master record, each field one column further along
        // than in the customer record. A leaf not listed falls back to the job name.
        static const QHash<QString, int> jobColumns{{QStringLiteral("Addr1"), 3},
                                                    {QStringLiteral("Addr2"), 4},
                                                    {QStringLiteral("Addr3"), 5},
                                                    {QStringLiteral("City"), 6},
                                                    {QStringLiteral("State"), 7},
                                                    {QStringLiteral("PostalCode"), 8}};
        if (path.startsWith(QLatin1String("ShipAddress")))
            return map.master(jobColumns.value(leaf(), jobNameColumn));
        return map.customer(customerColumns.value(leaf(), customerNameColumn));
    };
    // Maps a finding on an item or transaction line back to a column of its detail row, chosen by
    // the element's name. Anything unmatched is charged to the column the row's item name came
    // from.
    auto detailPlace = [&](int row) -> Place {
        const QString name = leaf();
        int column = m_itemColumns.value(row - 1, itemColumn);
        if (name == QLatin1String("Quantity"))
            column = quantityColumn;
        else if (name == QLatin1String("Rate") || name == QLatin1String("PurchaseCost"))
            column = costColumn;
        else if (name == QLatin1String("SalesPrice") || name == QLatin1String("Price"))
            column = priceColumn;
        else if (name.endsWith(QLatin1String("Desc")))
            column = descriptionColumn;
        else if (path.startsWith(QLatin1String("ParentRef"))
                 || path.startsWith(QLatin1String("PrefVendorRef")))
            column = vendorColumn;
        else if (path.startsWith(QLatin1String("SalesTaxCodeRef")))
            column = taxableColumn;
        else if (name == QLatin1String("Amount")) {
            // The computed amount has no field of its own. It is charged to the quantity column,
            // with a prefix saying the value was computed.
            column = quantityColumn;
            prefix = QStringLiteral("The line's amount (quantity times unit cost) ");
        } else if (name == QLatin1String("MarkupRate")) {
            // The computed markup is charged to the price column, with its own prefix.
            column = priceColumn;
            prefix = QStringLiteral("The line's markup ((price minus cost) times quantity) ");
        } else if (path.startsWith(QLatin1String("CustomerRef"))) {
            // The line's customer reference is charged to the customer record's name.
            return map.customer(customerNameColumn);
        }
        return map.detail(row, column);
    };

    switch (source.kind) {
    case RequestSource::Account: {
        // expenseAccountIndex selects the expense settings; any other index selects the income
        // ones. The AccountType element maps to the account-type setting.
        const bool expense = source.index == qbxml::expenseAccountIndex;
        const bool type = path == QLatin1String("AccountType");
        const QString &setting = expense ? (type ? keys::expenseAccountType : keys::expenseAccount)
                                         : (type ? keys::incomeAccountType : keys::incomeAccount);
        return {0, setting, QString()};
    }
    case RequestSource::Customer:
        // On the job record, ParentRef refers to the customer, so it is charged to the customer's
        // name. The job's other fields are charged to the job name.
        if (source.index == qbxml::jobIndex)
            return path.startsWith(QLatin1String("ParentRef")) ? map.customer(customerNameColumn)
                                                               : map.master(jobNameColumn);
        if (path.startsWith(QLatin1String("BillAddress"))
            || path.startsWith(QLatin1String("ShipAddress")))
            return addressPlace();
        // Phone and fax are read from the customer record's fields 8 and 10.
        if (path == QLatin1String("Phone"))
            return map.customer(8);
        if (path == QLatin1String("Fax"))
            return map.customer(10);
        return map.customer(customerNameColumn);
    case RequestSource::Vendor: {
        // A vendor that appears on no detail line is the tax vendor from the settings.
        const int row = firstRowOfVendor(m_records.vendors.value(source.index).name);
        if (row < 0)
            return {0, keys::taxVendor, QString()};
        return map.detail(row, vendorColumn);
    }
    case RequestSource::SalesTax:
        return {0,
                path.startsWith(QLatin1String("TaxVendorRef")) ? keys::taxVendor : keys::taxRate,
                QString()};
    case RequestSource::Item: {
        // Items made for vendors are charged to their vendor's first line. Detail items are
        // charged to their row, which is the index minus vendorItemCount, plus one.
        if (source.index < m_records.vendorItemCount) {
            const int row = firstRowOfVendor(m_records.items.value(source.index).name);
            return row < 0 ? Place{0, keys::taxVendor, QString()} : map.detail(row, vendorColumn);
        }
        return detailPlace(int(source.index - m_records.vendorItemCount) + 1);
    }
    case RequestSource::CustomField:
        return {0, QStringLiteral("Custom fields"), QString()};
    case RequestSource::Estimate:
        if (finding.lineIndex >= 0)
            return detailPlace(finding.lineIndex + 1);
        if (path == QLatin1String("TxnDate"))
            return map.master(dateColumn);
        if (path.startsWith(QLatin1String("BillAddress")))
            return addressPlace();
        if (path.startsWith(QLatin1String("ItemSalesTaxRef")))
            return {0, m_settings.newTax ? keys::taxRate : keys::existingTaxName, QString()};
        return map.customer(customerNameColumn);
    case RequestSource::PurchaseOrder: {
        const QString vendor = m_records.vendors.value(source.index).name;
        // The n-th line of a vendor's purchase order comes from the vendor's n-th detail row. An
        // index beyond those rows falls back to row 1.
        if (finding.lineIndex >= 0)
            return detailPlace(rowsOfVendor(vendor).value(finding.lineIndex, 1));
        const int row = firstRowOfVendor(vendor);
        return row < 0 ? Place{0, keys::taxVendor, QString()} : map.detail(row, vendorColumn);
    }
    }
    return {};
}

void JobChecker::askCompany(const processor::RequestProcessorFactory &factory)
{
    // Gathers every name the import would send, so QuickBooks can be asked about all of them in
    // one round.
    const QString customer = m_records.customers[qbxml::customerIndex].name;
    const QString customerJob = qbxml::estimateCustomerReference(m_records);
    CompanyQuestions questions;
    // A parent account is asked about before its full name, and the plan entries below keep that
    // order.
    for (const qbxml::AccountRecord &account : m_records.accounts) {
        if (!account.parentName.isEmpty())
            questions.accounts.append(account.parentName);
        questions.accounts.append(account.fullName);
    }
    // Vendor names are also asked about as customers, and the customer's name as a vendor. The
    // clash checks below depend on these answers.
    questions.customers = {customer, customerJob};
    for (const qbxml::VendorRecord &vendor : std::as_const(m_records.vendors)) {
        questions.customers.append(vendor.name);
        questions.vendors.append(vendor.name);
    }
    questions.vendors.append(customer);
    for (const qbxml::ItemRecord &item : std::as_const(m_records.items))
        questions.items.append(item.fullName);
    questions.salesTaxItems.append(qbxml::salesTaxItemName(m_settings));
    questions.estimatesOf = customerJob;

    // An unreachable company produces a warning, and the plan falls back to listing what would be
    // requested.
    const CompanyHoldings holdings = importing::askCompany(factory, m_settings, questions);
    if (!holdings.reached) {
        addSetting(Severity::Warning,
                   QStringLiteral("QuickBooks"),
                   QString(),
                   QStringLiteral("QuickBooks could not be asked what it holds (%1). The plan "
                                  "lists what the import would request, not what exists.")
                       .arg(holdings.failure.trimmed()));
        // plan.companyAsked stays false here, so planTransactions lists every record as one to
        // create.
        planTransactions(nullptr);
        return;
    }
    // Set before planTransactions runs, so that function does not add a second, create-everything
    // list.
    m_result.plan.companyAsked = true;
    const bool modifyItems = stageEnabled(keys::modExistingItems);
    // A record QuickBooks holds gets the action passed in; a record it does not hold is planned
    // for creation.
    auto plan = [this](const QString &kind, const QString &name, bool held, Action ifHeld) {
        m_result.plan.records.append({kind, name, held ? ifHeld : Action::Create});
    };
    // Names are normalised with CompanyHoldings::key on both sides of the comparison.
    auto holds = [](const QSet<QString> &set, const QString &name) {
        return set.contains(CompanyHoldings::key(name));
    };

    for (const QString &account : std::as_const(questions.accounts))
        plan(QStringLiteral("Account"), account, holds(holdings.accounts, account), Action::Use);
    plan(QStringLiteral("Customer"), customer, holds(holdings.customers, customer), Action::Use);
    plan(QStringLiteral("Job"), customerJob, holds(holdings.customers, customerJob), Action::Use);
    for (const qbxml::VendorRecord &vendor : std::as_const(m_records.vendors))
        plan(QStringLiteral("Vendor"),
             vendor.name,
             holds(holdings.vendors, vendor.name),
             Action::Use);
    const QString taxItem = qbxml::salesTaxItemName(m_settings);
    // A sales-tax item counts as held when its name appears among the held rates.
    const bool taxItemHeld = holdings.salesTaxRates.contains(CompanyHoldings::key(taxItem));
    // An empty tax item name gets no plan entry.
    if (!taxItem.isEmpty())
        plan(QStringLiteral("Sales-tax item"), taxItem, taxItemHeld, Action::Use);
    for (const qbxml::ItemRecord &item : std::as_const(m_records.items)) {
        plan(QStringLiteral("Item"),
             item.fullName,
             holds(holdings.items, item.fullName),
             modifyItems ? Action::Modify : Action::Use);
        // Changes are listed only for an item actually planned as modified, meaning it is held and
        // the modify stage is on. Entries planned as Use or Create get none.
        if (m_result.plan.records.last().action == Action::Modify) {
            m_result.plan.records.last().changes
                = itemChanges(item, holdings.itemValues.value(CompanyHoldings::key(item.fullName)));
        }
    }

    // One name space for customers, jobs and vendors: a name another kind of record holds is
    // refused.
    if (holds(holdings.vendors, customer)) {
        // Customers, jobs and vendors share one name space in QuickBooks, so a held vendor with
        // the customer's name is an error.
        add(Severity::Error,
            m_map->customer(customerNameColumn),
            QStringLiteral("QuickBooks already holds a vendor named %1, and a customer cannot "
                           "have a vendor's name: QuickBooks would refuse the customer, its job "
                           "and the estimate. Rename the customer or the vendor.")
                .arg(quoted(customer)));
    }
    // A vendor with no detail row is the tax vendor. It is then named by the tax-vendor setting,
    // with the clashing name as its value.
    for (const qbxml::VendorRecord &vendor : std::as_const(m_records.vendors)) {
        if (!vendor.name.isEmpty() && holds(holdings.customers, vendor.name)) {
            const int row = firstRowOfVendor(vendor.name);
            const Place place = row < 0 ? Place{0, keys::taxVendor, vendor.name}
                                        : m_map->detail(row, vendorColumn);
            add(Severity::Error,
                place,
                QStringLiteral("QuickBooks already holds a customer or job named %1, and a vendor "
                               "cannot have that name: QuickBooks would refuse the vendor and "
                               "its purchase order. Rename the vendor.")
                    .arg(quoted(vendor.name)));
        }
    }
    // An existing tax item is needed only when the estimate is sent, so this error stands only
    // with that stage on.
    if (!m_settings.newTax && !taxItem.isEmpty() && !taxItemHeld
        && stageEnabled(keys::importEstimate)) {
        addSetting(Severity::Error,
                   keys::existingTaxName,
                   taxItem,
                   QStringLiteral("QuickBooks holds no sales-tax item of this name, so it would "
                                  "refuse the estimate. Name an existing sales-tax item in the "
                                  "program settings, or let the import create a new one."));
    }
    // With estimates #12 and #15 held, the warning reads "2 estimates ... (#12, #15)".
    m_result.plan.heldEstimates = holdings.estimateNumbers;
    if (!holdings.estimateNumbers.isEmpty()) {
        addSetting(Severity::Warning,
                   QStringLiteral("Customer:Job"),
                   customerJob,
                   QStringLiteral("QuickBooks already holds %1 for this customer:job (#%2): this "
                                  "job may have been imported before. Importing everything again "
                                  "would add another estimate and purchase orders.")
                       .arg(
                           holdings.estimateNumbers.size() == 1
                               ? QStringLiteral("an estimate")
                               : QStringLiteral("%1 estimates").arg(holdings.estimateNumbers.size()))
                       .arg(holdings.estimateNumbers.join(QStringLiteral(", #"))));
    }
    // With the company's answers available, totals use the held rate of an existing sales-tax
    // item.
    planTransactions(&holdings);
}

// The estimate's total as QuickBooks works it out: each line at its amount plus its markup, the
// taxable lines (sales-tax code "Tax") taxed at the sales-tax item's rate, every step rounded to
// cents. Purchase orders: the sum of their lines' amounts.
void JobChecker::planTransactions(const CompanyHoldings *holdings)
{
    Plan &plan = m_result.plan;
    // Without the company's answers, every record is planned for creation, in the order the
    // gathered records hold them.
    if (!plan.companyAsked) {
        for (const qbxml::AccountRecord &account : m_records.accounts) {
            if (!account.parentName.isEmpty())
                plan.records.append({QStringLiteral("Account"), account.parentName, Action::Create});
            plan.records.append({QStringLiteral("Account"), account.fullName, Action::Create});
        }
        plan.records.append({QStringLiteral("Customer"),
                             m_records.customers[qbxml::customerIndex].name,
                             Action::Create});
        plan.records.append(
            {QStringLiteral("Job"), qbxml::estimateCustomerReference(m_records), Action::Create});
        for (const qbxml::VendorRecord &vendor : std::as_const(m_records.vendors))
            plan.records.append({QStringLiteral("Vendor"), vendor.name, Action::Create});
        // A sales-tax item is planned only when the import creates one. An existing tax item is
        // not listed.
        if (m_settings.newTax)
            plan.records.append(
                {QStringLiteral("Sales-tax item"), m_records.salesTax.name, Action::Create});
        for (const qbxml::ItemRecord &item : std::as_const(m_records.items))
            plan.records.append({QStringLiteral("Item"), item.fullName, Action::Create});
    }

    // Rounds by way of the amount text, so each value keeps only the digits amountText writes.
    auto cents = [](double value) {
        return common::numericValue(qbxml::amountText(value));
    };
    // The same detail lines feed the purchase orders below, even when the estimate stage is off.
    const std::span<const qbxml::ItemRecord> lines = m_records.detailItems();
    if (stageEnabled(keys::importEstimate) && !lines.empty()) {
        // The rate is a percentage. With an existing tax item and no company answers it stays 0,
        // so the planned total then leaves tax out.
        double rate = 0;
        if (m_settings.newTax) {
            rate = common::numericValue(m_settings.taxRate);
        } else if (holdings) {
            rate = common::numericValue(holdings->salesTaxRates.value(
                CompanyHoldings::key(qbxml::salesTaxItemName(m_settings))));
        }
        double subtotal = 0;
        double taxable = 0;
        for (const qbxml::ItemRecord &line : lines) {
            const double amount = computedValue(
                qbxml::lineAmountText(line.quantity, line.purchaseCost, line.fullName));
            const double markup = computedValue(qbxml::lineMarkupRateText(line.salesPrice,
                                                                          line.purchaseCost,
                                                                          line.quantity,
                                                                          line.fullName));
            // Each line is rounded before it is added: an amount of 100.00 with a markup of 25.004
            // gives 125.00.
            const double total = cents(amount + markup);
            subtotal += total;
            // Only lines whose code is exactly "Tax" count as taxable.
            if (line.salesTaxCode == QLatin1String("Tax"))
                taxable += total;
        }
        // Tax is worked out once, on the taxable sum. For example, 200.00 taxable at 8.25 gives
        // 16.50.
        const double tax = cents(taxable * rate / 100);
        plan.estimate = PlannedTransaction{qbxml::estimateCustomerReference(m_records),
                                           int(lines.size()),
                                           qbxml::amountText(cents(subtotal) + tax)};
    }
    if (stageEnabled(keys::createPOs)) {
        // Lines are matched to a vendor by the exact name of their preferred vendor. A vendor with
        // no lines gets no purchase order.
        for (const qbxml::VendorRecord &vendor : std::as_const(m_records.vendors)) {
            int count = 0;
            double total = 0;
            for (const qbxml::ItemRecord &line : lines) {
                if (line.prefVendor != vendor.name)
                    continue;
                ++count;
                // Purchase-order amounts are added unrounded, and amountText rounds the sum once.
                total += computedValue(
                    qbxml::lineAmountText(line.quantity, line.purchaseCost, line.fullName));
            }
            if (count > 0)
                plan.purchaseOrders.append({vendor.name, count, qbxml::amountText(total)});
        }
    }
}

void JobChecker::finish()
{
    QList<Problem> &problems = m_result.problems;
    // One problem once: a cost that is not a number is the item's, the estimate line's and the
    // purchase-order line's.
    QList<Problem> unique;
    // Problems count as duplicates when severity, line, field and message all agree. The value is
    // not compared, so the first problem's value is the one kept.
    for (const Problem &problem : std::as_const(problems)) {
        const bool seen
            = std::any_of(unique.begin(), unique.end(), [&problem](const Problem &other) {
                  return other.severity == problem.severity && other.line == problem.line
                      && other.field == problem.field && other.message == problem.message;
              });
        if (!seen)
            unique.append(problem);
    }
    // Sorts by the Severity enumeration's values, then by line, so line-0 problems (settings and
    // the file) come first within each severity. The stable sort keeps discovery order among equal
    // entries.
    std::stable_sort(unique.begin(), unique.end(), [](const Problem &a, const Problem &b) {
        if (a.severity != b.severity)
            return int(a.severity) < int(b.severity);
        return a.line < b.line;
    });
    problems = unique;
}

} // namespace

// True when at least one problem is an error. An approval may not go ahead while an error stands.
bool JobCheck::hasErrors() const
{
    return count(Severity::Error) > 0;
}

int JobCheck::count(Severity severity) const
{
    return int(std::count_if(problems.begin(), problems.end(), [severity](const Problem &problem) {
        return problem.severity == severity;
    }));
}

JobCheck checkJob(const QString &path,
                  const settings::ProgramSettings &settings,
                  const settings::SettingsStore &store,
                  const processor::RequestProcessorFactory *company)
{
    // A new checker for each call, so nothing carries over from an earlier check.
    return JobChecker(settings, store).run(path, company);
}

// The lower-case word used when a problem is printed.
QString severityName(Severity severity)
{
    switch (severity) {
    case Severity::Error:
        return QStringLiteral("error");
    case Severity::Warning:
        return QStringLiteral("warning");
    case Severity::Information:
        return QStringLiteral("information");
    }
    // Returned only for a value outside the enumeration.
    return QString();
}

QString problemText(const Problem &problem)
{
    QString text;
    if (problem.line > 0)
        text = QStringLiteral("line %1, ").arg(problem.line);
    if (!problem.field.isEmpty())
        text += problem.field + QStringLiteral(": ");
    return text + problem.message;
}

// The lower-case verb the plan shows for each record.
QString actionName(Action action)
{
    switch (action) {
    case Action::Create:
        return QStringLiteral("create");
    case Action::Modify:
        return QStringLiteral("modify");
    case Action::Use:
        return QStringLiteral("use");
    }
    return QString();
}

} // namespace importing
