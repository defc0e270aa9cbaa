// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "common/windows1252.h"
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/listrecords.h"
#include "processor/sandbox/requestreader.h"
#include "processor/sandbox/sandboxhost.h"
#include "processor/sandbox/sandboxprocessor.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>

namespace cli {

namespace {

using namespace processor::sandbox;

// Printed whole for -h or --help and passed with every usage error this command reports.
const char *const sandboxHelp
    = "Usage: corvix-cli sandbox new PATH\n"
      "       corvix-cli sandbox open PATH\n"
      "       corvix-cli sandbox close\n"
      "       corvix-cli sandbox status\n"
      "       corvix-cli sandbox allow|deny APPNAME [--company PATH]\n"
      "       corvix-cli sandbox send FILE [--company PATH]\n"
      "       corvix-cli sandbox hold|release accounts|customers|vendors|salestax|items NAME\n"
      "                               [--company PATH]\n"
      "       corvix-cli sandbox list accounts|customers|vendors|salestax|items|estimates|pos\n"
      "                               [--company PATH]\n"
      "\n"
      "Manages the sandbox company, the embedded stand-in for QuickBooks Desktop. Its company\n"
      "files are SQLite databases (.qbsx). The sandbox's open company plays \"QuickBooks\n"
      "running with a company open\"; on first use the program folder's \"Sandbox "
      "Company.qbsx\"\n"
      "is created and opened.\n"
      "\n"
      "  new PATH         Create a company: sales tax on, codes Tax and Non, nothing else.\n"
      "  open PATH        Make the company the open one.\n"
      "  close            Leave no company open (QuickBooks then needs a company file name).\n"
      "  status           Print the open company.\n"
      "  allow APPNAME    Let the application log in to the company (the default).\n"
      "  deny APPNAME     Refuse the application's logins to the company.\n"
      "  send FILE        Send the qbXML request in FILE as application \"Corvix\" in one\n"
      "                   exchange and print the response; a failed call prints QuickBooks'\n"
      "                   description and exits with 1.\n"
      "  list KIND        Print the company's accounts, customers (with jobs), vendors,\n"
      "                   sales-tax items, non-inventory items, estimates or purchase orders.\n"
      "  hold KIND NAME   Act as another QuickBooks user who has the record of that full name\n"
      "                   open for editing: modifying or deleting it, or saving a transaction\n"
      "                   for it, then fails as QuickBooks fails it (\"already in use\").\n"
      "  release KIND NAME  End such a hold.\n"
      "\n"
      "Options:\n"
      "  --company PATH   Work on this company instead of the open one.\n"
      "  -h, --help       Show this help.\n";

// Holds the command line once --company has been taken out of it.
struct Arguments
{
    // Arguments that do not start with '-' (or are exactly "-"), in the order given; the first one
    // is the action and the rest are its operands.
    QStringList positional;
    // Empty when --company was not given (or was given as "--company="), which makes the commands
    // fall back to the open company.
    QString company;
};

// Splits the arguments into positional ones and --company; false on an unknown option.
bool readArguments(const QStringList &arguments, Arguments &result, QString &error)
{
    // A later --company replaces an earlier one, so only the last one counts.
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString &argument = arguments.at(index);
        if (argument == QLatin1String("--company")) {
            if (index + 1 >= arguments.size()) {
                error = QStringLiteral("--company needs a company file");
                return false;
            }
            // The pre-increment consumes the value so the loop does not read it again as a
            // positional argument; a value that starts with '-' is still taken as the path.
            result.company = arguments.at(++index);
        } else if (argument.startsWith(QLatin1String("--company="))) {
            // section with start 1 and no end keeps everything after the first '=', so
            // "--company=a=b.qbsx" gives "a=b.qbsx".
            result.company = argument.section(QLatin1Char('='), 1);
        } else if (argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
            error = QStringLiteral("unknown option '%1'").arg(argument);
            return false;
        } else {
            result.positional.append(argument);
        }
    }
    return true;
}

// The company a command works on: --company, else the open one (created on first use).
bool companyPath(const Arguments &arguments, Console console, QString &path)
{
    // An explicit --company is used as given, with no check that the file exists; openCompanyFile
    // makes that check later.
    if (!arguments.company.isEmpty()) {
        path = arguments.company;
        return true;
    }
    // Failing to read which company is open and having none open are reported separately: the
    // first passes on the lookup's error, the second tells the user how to name one.
    const common::Result<QString> open = openCompany();
    if (!open) {
        console.err << "ERROR: " << open.error() << Qt::endl;
        return false;
    }
    path = open.value();
    // An empty path is what 'sandbox close' stores through setOpenCompany(QString()).
    if (path.isEmpty()) {
        console.err << "ERROR: No sandbox company is open. Open one with 'corvix-cli sandbox "
                       "open PATH' or name it with --company PATH."
                    << Qt::endl;
        return false;
    }
    return true;
}

std::unique_ptr<CompanyFile> openCompanyFile(const QString &path, Console console)
{
    // A null result is returned to the caller unchanged, and the message has already been printed,
    // so callers only return Failure.
    std::unique_ptr<CompanyFile> company = CompanyFile::open(path);
    if (!company)
        console.err << "ERROR: \"" << path << "\" is not a sandbox company file." << Qt::endl;
    return company;
}

// The company the command names (--company, else the open one), opened; nothing when there is
// none or it cannot be opened, which the console has been told.
std::unique_ptr<CompanyFile> openNamedCompany(const Arguments &arguments, Console console)
{
    // The path is left empty when companyPath fails, and the function returns before it is used.
    QString path;
    if (!companyPath(arguments, console, path))
        return nullptr;
    return openCompanyFile(path, console);
}

// A request file's text: the encoding its XML declaration names (ISO-8859-1 as the importer
// writes it, Windows-1252, or else UTF-8).
QString decodeRequest(const QByteArray &bytes)
{
    // Static, so the pattern is compiled once; it is anchored at the very start, so a declaration
    // preceded by anything (whitespace, a leading byte sequence) is not seen and the text is read
    // as UTF-8.
    static const QRegularExpression declaration(
        QStringLiteral(R"(^<\?xml[^>]*encoding\s*=\s*["']([A-Za-z0-9._-]+)["'])"));
    // Latin-1 maps every byte to one character, so the declaration can be matched before the real
    // encoding is known; only the first 200 bytes are searched.
    const QRegularExpressionMatch match = declaration.match(QString::fromLatin1(bytes.left(200)));
    const QString encoding = match.hasMatch() ? match.captured(1).toLower() : QString();
    // The captured name is lowercased first, so encoding="ISO-8859-1" matches here and the whole
    // file is read as Latin-1.
    if (encoding == QLatin1String("iso-8859-1") || encoding == QLatin1String("latin1"))
        return QString::fromLatin1(bytes);
    if (encoding == QLatin1String("windows-1252"))
        return common::decodeWindows1252(bytes);
    // Every other name, "utf-8" included, and a file with no declaration all end up here.
    QByteArray text = bytes;
    // These three leading bytes are removed before decoding so they do not become part of the
    // request text.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    return QString::fromUtf8(text);
}

// Sends one request file in a single connect, session, request, end, close exchange and prints the
// response exactly as returned, with no line end added.
int sendFile(const QString &file, const Arguments &arguments, Console console)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) {
        console.err << "ERROR: Cannot read \"" << file << "\": " << input.errorString() << Qt::endl;
        return Failure;
    }
    // A file that cannot be opened fails before any connection is attempted; an empty file is
    // still sent.
    const QString request = decodeRequest(input.readAll());
    SandboxProcessor sandbox;
    // These two record how far the exchange got, so that after a failure the cleanup undoes only
    // the steps that succeeded.
    bool connected = false;
    QString ticket;
    try {
        // The request is always sent under this application name, so an 'allow' or 'deny' for that
        // name decides whether it can log in.
        sandbox.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
        connected = true;
        // arguments.company is passed as given, empty when --company was not used; sendFile does
        // not resolve the open company through companyPath.
        ticket = sandbox.beginSession(arguments.company, processor::FileMode::DoNotCare);
        const QString response = sandbox.processRequest(ticket, request);
        sandbox.endSession(ticket);
        sandbox.closeConnection();
        // The response is printed only after the session has ended and the connection has closed,
        // so a failure in those steps prints no response at all.
        console.out << response << Qt::flush;
        return Success;
    } catch (const processor::ProcessorError &error) {
        console.err << error.description() << Qt::endl;
        if (!sandbox.lastErrorDetail().isEmpty())
            console.err << "(sandbox: " << sandbox.lastErrorDetail() << ")" << Qt::endl;
        // Cleanup runs only when the connection was opened: it ends the session if a ticket was
        // issued, then closes the connection.
        if (connected) {
            try {
                if (!ticket.isEmpty())
                    sandbox.endSession(ticket);
                sandbox.closeConnection();
            } catch (const processor::ProcessorError &) {
                // the exchange failed already; that failure is the one to report
            }
        }
        return Failure;
    }
}

// Each column's width is its longest cell over all rows, heading included, and rows may differ in
// length. For example, "Vendor" (6) and "Acme Supply" (11) give a width of 11, so the heading is
// padded with five spaces.
void printTable(QTextStream &out, const QList<QStringList> &rows)
{
    QList<qsizetype> widths;
    for (const QStringList &row : rows) {
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (widths.size() <= column)
                widths.append(0);
            widths[column] = qMax(widths[column], row.at(column).size());
        }
    }
    for (const QStringList &row : rows) {
        QString line;
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0)
                line += QLatin1String("  ");
            // Cells are joined by two spaces and each one is padded to its column's width, so the
            // columns line up.
            line += row.at(column).leftJustified(widths.at(column));
        }
        // trimmed removes the padding of the last cell, so no line ends in blanks.
        out << line.trimmed() << '\n';
    }
    out.flush();
}

// The text of a *Ret child for a table cell: a value as it stands, a reference by its full name.
// The path may name alternatives separated by blanks ("SalesOrPurchase/Price
// SalesAndPurchase/SalesPrice"); the first that is present counts.
QString fieldText(const XmlNode &ret, const QString &paths)
{
    // The alternatives are tried left to right, and the first path whose every step exists gives
    // the cell.
    for (const QString &path : paths.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const XmlNode *node = &ret;
        // Each '/' segment steps to a named child; a missing step leaves node null, and the next
        // alternative is tried.
        for (const QString &part : path.split(QLatin1Char('/'))) {
            node = node->child(part);
            if (!node)
                break;
        }
        // A leaf gives its own text, and an element with children (a reference such as VendorRef)
        // gives its FullName child's text, empty if it has none.
        if (node)
            return node->children.isEmpty() ? node->text
                                            : node->childText(QStringLiteral("FullName"));
    }
    // No alternative matched, so the cell is left blank.
    return QString();
}

// The company's estimates or purchase orders, in the order they were entered.
int listTransactions(const QString &kindName, const Arguments &arguments, Console console)
{
    // Any name other than "estimates" lists purchase orders; listRecords passes only "estimates"
    // or "pos" here.
    const bool estimates = kindName == QLatin1String("estimates");
    std::unique_ptr<CompanyFile> company = openNamedCompany(arguments, console);
    if (!company)
        return Failure;
    try {
        const QList<TxnRecord> txns = company->txns(estimates ? QStringLiteral("Estimate")
                                                              : QStringLiteral("PurchaseOrder"));
        // The message replaces the table, so no lone heading row is printed.
        if (txns.isEmpty()) {
            console.out << "The company holds no " << (estimates ? "estimates" : "purchase orders")
                        << "." << Qt::endl;
            return Success;
        }
        // Purchase orders get six columns. Estimates get Subtotal and Tax inserted at 4 and 5,
        // which moves Total to 6 and TxnID to 7; the rows below insert at the same positions.
        QList<QStringList> rows
            = {{estimates ? QStringLiteral("Estimate #") : QStringLiteral("PO #"),
                QStringLiteral("Date"),
                estimates ? QStringLiteral("Customer:Job") : QStringLiteral("Vendor"),
                QStringLiteral("Lines"),
                QStringLiteral("Total"),
                QStringLiteral("TxnID")}};
        if (estimates) {
            // An estimate's total is its subtotal (the lines' amounts with their markup) plus
            // the sales tax.
            rows.first().insert(4, QStringLiteral("Subtotal"));
            rows.first().insert(5, QStringLiteral("Tax"));
        }
        for (const TxnRecord &txn : txns) {
            // Every cell except the number, date and TxnID is read from this element, so the child
            // names used below decide what the table shows.
            const XmlNode fields = completed(*company, readStoredFragment(txn.fields));
            const QString lineName = estimates ? QStringLiteral("EstimateLineRet")
                                               : QStringLiteral("PurchaseOrderLineRet");
            // The line count is the number of line elements of the transaction's kind, for example
            // EstimateLineRet for an estimate.
            QStringList row = {txn.refNumber,
                               txn.txnDate,
                               fieldText(fields,
                                         estimates ? QStringLiteral("CustomerRef")
                                                   : QStringLiteral("VendorRef")),
                               QString::number(fields.childrenNamed(lineName).size()),
                               fields.childText(QStringLiteral("TotalAmount")),
                               txn.txnId};
            if (estimates) {
                row.insert(4, fields.childText(QStringLiteral("Subtotal")));
                row.insert(5, fields.childText(QStringLiteral("SalesTaxTotal")));
            }
            rows.append(row);
        }
        // The table comes out in the order txns returned the transactions; no sort is applied
        // here.
        printTable(console.out, rows);
    } catch (const CompanyFileError &error) {
        console.err << "ERROR: " << QString::fromUtf8(error.what()) << Qt::endl;
        return Failure;
    }
    return Success;
}

int listRecords(const QString &kindName, const Arguments &arguments, Console console)
{
    // Describes one list: the word on the command line, the list type it names, the column
    // headings, and the field paths passed to fieldText. There is one heading more than there are
    // fields, because the first column is the full name.
    struct KindColumns
    {
        const char *argument;
        const char *listType;
        QStringList headings;
        QStringList fields;
    };
    // A field entry may hold alternatives separated by blanks; for items, Price reads
    // SalesOrPurchase/Price and falls back to SalesAndPurchase/SalesPrice.
    const QList<KindColumns> kinds = {
        {"accounts",
         "Account",
         {QStringLiteral("Account"), QStringLiteral("Type"), QStringLiteral("Number")},
         {QStringLiteral("AccountType"), QStringLiteral("AccountNumber")}},
        {"customers",
         "Customer",
         {QStringLiteral("Customer:Job"), QStringLiteral("Company")},
         {QStringLiteral("CompanyName")}},
        {"vendors",
         "Vendor",
         {QStringLiteral("Vendor"), QStringLiteral("Company")},
         {QStringLiteral("CompanyName")}},
        {"salestax",
         "ItemSalesTax",
         {QStringLiteral("Sales-tax item"), QStringLiteral("Rate"), QStringLiteral("Tax agency")},
         {QStringLiteral("TaxRate"), QStringLiteral("TaxVendorRef")}},
        {"items",
         "ItemNonInventory",
         {QStringLiteral("Item"),
          QStringLiteral("Price"),
          QStringLiteral("Cost"),
          QStringLiteral("Tax"),
          QStringLiteral("Vendor")},
         {QStringLiteral("SalesOrPurchase/Price SalesAndPurchase/SalesPrice"),
          QStringLiteral("SalesAndPurchase/PurchaseCost"),
          QStringLiteral("SalesTaxCodeRef"),
          QStringLiteral("SalesAndPurchase/PrefVendorRef")}},
    };
    // Transactions have a table of their own and are not in kinds, so they are sent to
    // listTransactions before the lookup.
    if (kindName == QLatin1String("estimates") || kindName == QLatin1String("pos"))
        return listTransactions(kindName, arguments, console);
    const auto kind = std::find_if(kinds.begin(), kinds.end(), [&kindName](const KindColumns &k) {
        return kindName == QLatin1String(k.argument);
    });
    // An unknown kind is a usage error reported before any company is opened.
    if (kind == kinds.end())
        return usageError(console,
                          QStringLiteral("unknown list '%1': accounts, customers, vendors, "
                                         "salestax, items, estimates or pos")
                              .arg(kindName),
                          QString::fromLatin1(sandboxHelp));
    std::unique_ptr<CompanyFile> company = openNamedCompany(arguments, console);
    if (!company)
        return Failure;
    // The list type is mapped to its ListKind, whose listTypes() decide which stored records are
    // loaded.
    const ListKind &listKind = processor::sandbox::listKind(QLatin1String(kind->listType));
    try {
        QList<ListRecord> records = company->listRecords(listKind.listTypes());
        // Sorted by each full name's key with every ':' turned into QChar(1), which sorts below
        // every printable character. For the keys "A", "A B" and "A:J", plain comparison puts "A
        // B" between the other two, since a blank sorts before ':'; after the replacement "A:J"
        // comes right after "A", so a job follows its customer. The sort is stable, so equal keys
        // keep the order listRecords returned.
        std::stable_sort(records.begin(),
                         records.end(),
                         [](const ListRecord &a, const ListRecord &b) {
                             QString keyA = CompanyFile::nameKey(a.fullName);
                             QString keyB = CompanyFile::nameKey(b.fullName);
                             keyA.replace(QLatin1Char(':'), QChar(1));
                             keyB.replace(QLatin1Char(':'), QChar(1));
                             return keyA < keyB;
                         });
        // The ListID column is always last, after the kind's own headings.
        QList<QStringList> rows = {kind->headings + QStringList{QStringLiteral("ListID")}};
        for (const ListRecord &record : std::as_const(records)) {
            const XmlNode ret = retElement(*company, listKind, record);
            QStringList row
                = {record.fullName + (record.active ? QString() : QStringLiteral(" (inactive)"))};
            for (const QString &field : kind->fields)
                row.append(fieldText(ret, field));
            row.append(record.listId);
            rows.append(row);
        }
        // Checked after the rows are built, when only the heading row exists; the message is
        // printed instead of that bare heading.
        if (records.isEmpty()) {
            console.out << "The company holds no " << kindName << "." << Qt::endl;
            return Success;
        }
        printTable(console.out, rows);
    } catch (const CompanyFileError &error) {
        console.err << "ERROR: " << QString::fromUtf8(error.what()) << Qt::endl;
        return Failure;
    }
    return Success;
}

// Allows or refuses an application's logins to the company; refused is true for 'deny' and false
// for 'allow'.
int setApplication(const QString &application,
                   bool refused,
                   const Arguments &arguments,
                   Console console)
{
    std::unique_ptr<CompanyFile> company = openNamedCompany(arguments, console);
    if (!company)
        return Failure;
    try {
        // The confirmation below is printed only when this call did not throw.
        company->setApplicationRefused(application, refused);
    } catch (const CompanyFileError &error) {
        console.err << "ERROR: " << QString::fromUtf8(error.what()) << Qt::endl;
        return Failure;
    }
    console.out << (refused ? "Refused" : "Allowed") << " \"" << application << "\" on "
                << company->path() << Qt::endl;
    return Success;
}

// Holds or releases a list record as another user editing it would.
int holdRecord(const QString &kindName,
               const QString &fullName,
               bool held,
               const Arguments &arguments,
               Console console)
{
    // Hold and release accept only these five list kinds, not estimates or purchase orders; the
    // map is static, so it is built once.
    static const QHash<QString, QString> listTypes = {
        {QStringLiteral("accounts"), QStringLiteral("Account")},
        {QStringLiteral("customers"), QStringLiteral("Customer")},
        {QStringLiteral("vendors"), QStringLiteral("Vendor")},
        {QStringLiteral("salestax"), QStringLiteral("ItemSalesTax")},
        {QStringLiteral("items"), QStringLiteral("ItemNonInventory")},
    };
    if (!listTypes.contains(kindName))
        return usageError(console,
                          QStringLiteral("sandbox hold and release take accounts, customers, "
                                         "vendors, salestax or items"),
                          QString::fromLatin1(sandboxHelp));
    std::unique_ptr<CompanyFile> company = openNamedCompany(arguments, console);
    if (!company)
        return Failure;
    try {
        // The name is looked up only within the kind's own list type, so a vendor named like a
        // customer is not found through 'customers'.
        const std::optional<ListRecord> record
            = company->findByFullName({listTypes.value(kindName)}, fullName);
        if (!record) {
            console.err << "ERROR: The company holds no " << kindName << " record \"" << fullName
                        << "\"." << Qt::endl;
            return Failure;
        }
        // The hold is set by ListID, and the confirmation names the record by the full name stored
        // in the company.
        company->setHeld(record->listId, held);
        console.out << (held ? "Held" : "Released") << " \"" << record->fullName << "\" on "
                    << company->path() << Qt::endl;
    } catch (const CompanyFileError &error) {
        console.err << "ERROR: " << QString::fromUtf8(error.what()) << Qt::endl;
        return Failure;
    }
    return Success;
}

} // namespace

// Dispatches the sandbox subcommands: new, open, close and status work on the record of which
// company is open, and ignore --company; allow, deny, send, hold, release and list work on the
// company that --company or the open one names.
int runSandbox(const QStringList &commandArguments, Console console)
{
    const QString help = QString::fromLatin1(sandboxHelp);
    // Help is looked for anywhere among the arguments before parsing, so "sandbox list --help"
    // prints help rather than a usage error.
    if (commandArguments.contains(QLatin1String("--help"))
        || commandArguments.contains(QLatin1String("-h"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    Arguments arguments;
    QString error;
    if (!readArguments(commandArguments, arguments, error))
        return usageError(console, error, help);
    // value(0) gives an empty string when there are no positional arguments, which leads to the
    // "sandbox needs an action" error at the end.
    const QString action = arguments.positional.value(0);
    const QStringList rest = arguments.positional.mid(1);
    // Requires exactly count operands. On a mismatch it reports the usage and returns false, and
    // its caller returns UsageError itself.
    auto needs = [&](int count, const char *usage) {
        if (rest.size() == count)
            return true;
        usageError(console, QStringLiteral("sandbox %1").arg(QLatin1String(usage)), help);
        return false;
    };

    if (action == QLatin1String("new")) {
        if (!needs(1, "new takes PATH"))
            return UsageError;
        // A relative PATH is created relative to the working directory; the message shows it as an
        // absolute path.
        const common::Status created = CompanyFile::create(rest.first());
        if (!created) {
            console.err << "ERROR: " << created.error() << Qt::endl;
            return Failure;
        }
        console.out << "Created " << QFileInfo(rest.first()).absoluteFilePath() << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("open")) {
        if (!needs(1, "open takes PATH"))
            return UsageError;
        // The file is checked before it is recorded as the open company, so a path that is not a
        // company file is never stored.
        if (!CompanyFile::isCompanyFile(rest.first())) {
            console.err << "ERROR: \"" << rest.first() << "\" is not a sandbox company file."
                        << Qt::endl;
            return Failure;
        }
        const common::Status opened = setOpenCompany(rest.first());
        if (!opened) {
            console.err << "ERROR: " << opened.error() << Qt::endl;
            return Failure;
        }
        console.out << "Open company: " << QFileInfo(rest.first()).absoluteFilePath() << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("close")) {
        if (!needs(0, "close takes no arguments"))
            return UsageError;
        // Storing an empty path leaves no company open; companyPath and status then report that
        // none is open.
        const common::Status closed = setOpenCompany(QString());
        if (!closed) {
            console.err << "ERROR: " << closed.error() << Qt::endl;
            return Failure;
        }
        console.out << "No company is open." << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("status")) {
        if (!needs(0, "status takes no arguments"))
            return UsageError;
        const common::Result<QString> open = openCompany();
        if (!open) {
            console.err << "ERROR: " << open.error() << Qt::endl;
            return Failure;
        }
        if (open.value().isEmpty())
            console.out << "No company is open." << Qt::endl;
        else
            console.out << "Open company: " << open.value() << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("allow") || action == QLatin1String("deny")) {
        if (!needs(1, "allow and deny take APPNAME"))
            return UsageError;
        // deny passes refused = true, allow passes false.
        return setApplication(rest.first(), action == QLatin1String("deny"), arguments, console);
    }
    if (action == QLatin1String("send")) {
        if (!needs(1, "send takes FILE"))
            return UsageError;
        return sendFile(rest.first(), arguments, console);
    }
    if (action == QLatin1String("hold") || action == QLatin1String("release")) {
        if (!needs(2, "hold and release take KIND and NAME"))
            return UsageError;
        // The kind comes first and the full name second; a name that contains blanks must be
        // passed as one quoted argument.
        return holdRecord(rest.at(0),
                          rest.at(1),
                          action == QLatin1String("hold"),
                          arguments,
                          console);
    }
    if (action == QLatin1String("list")) {
        if (!needs(1, "list takes KIND"))
            return UsageError;
        return listRecords(rest.first(), arguments, console);
    }
    // With no action the message says so; otherwise it names the unknown action.
    return usageError(console,
                      action.isEmpty() ? QStringLiteral("sandbox needs an action")
                                       : QStringLiteral("unknown sandbox action '%1'").arg(action),
                      help);
}

} // namespace cli
