// SPDX-License-Identifier: GPL-3.0-or-later
#include "companyfile.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QTimeZone>

#include <sqlite3.h>

#include <algorithm>

namespace processor::sandbox {

namespace {

// Stored under the company table's "format" key when a file is created; open() accepts a file only
// when that key holds exactly this text.
const QLatin1String formatMarker("corvix-sandbox-company");
// The counter behind list ids starts here: each new id takes the counter's current value and
// stores the next one (see takeNumber).
constexpr qint64 firstListNumber = 0x80000001;

// SQLite's text for the connection's latest error, read right after the call that failed.
QString errorText(sqlite3 *database)
{
    return QString::fromUtf8(sqlite3_errmsg(database));
}

} // namespace

// One prepared statement of the company's connection. Texts are bound as UTF-8, the database's
// own encoding, from buffers the statement keeps until its next run; a text given in UTF-8
// already is bound as it stands.
class CompanyFile::Statement
{
public:
    // running lists the file's statements whose rows are not all read.
    Statement(sqlite3 *database, sqlite3_stmt *statement, QList<Statement *> &running)
        : m_database(database)
        , m_statement(statement)
        , m_running(running)
    {}
    // Each Statement owns its prepared statement and finalises it once; copying is forbidden so
    // that no second owner could finalise it again.
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    // Binds the values to placeholders 1, 2, ... in order and takes the first step at once, so a
    // write takes effect and an error throws here rather than at the first next(). An unfinished
    // earlier run is finished first: one cached statement serves one run at a time, and starting
    // the same SQL again ends a run whose rows a caller was still reading.
    void start(const Binding *values, const Binding *end)
    {
        if (!m_finished)
            finish();
        m_finished = false;
        int index = 0;
        for (; values != end; ++values) {
            const Binding &value = *values;
            ++index;
            int result = SQLITE_OK;
            // A value marked null, or a null QString, becomes SQL NULL; an empty but non-null
            // QString stays an empty text.
            if (value.m_null || (value.m_text && value.m_text->isNull())) {
                result = sqlite3_bind_null(m_statement, index);
            } else if (value.m_utf8) {
                // UTF-8 bytes are bound without a copy, so the caller's QByteArray must live until
                // this run is finished or started again.
                result = sqlite3_bind_text(m_statement,
                                           index,
                                           value.m_utf8->constData(),
                                           int(value.m_utf8->size()),
                                           SQLITE_STATIC);
            } else if (value.m_text) {
                // The converted text is kept in m_buffers for the same reason: with SQLITE_STATIC,
                // SQLite reads the bytes in place until the bindings are cleared.
                m_buffers.append(value.m_text->toUtf8());
                const QByteArray &bytes = m_buffers.constLast();
                result = sqlite3_bind_text(m_statement,
                                           index,
                                           bytes.constData(),
                                           int(bytes.size()),
                                           SQLITE_STATIC);
            } else {
                // Neither null nor text: the binding's number.
                result = sqlite3_bind_int64(m_statement, index, value.m_number);
            }
            if (result != SQLITE_OK)
                throw CompanyFileError(errorText(m_database).toStdString());
        }
        // A first row is stepped to here; m_pending holds it for the first next(), which hands it
        // out without stepping again.
        m_pending = step();
    }

    // Moves to the next row; false after the last.
    bool next()
    {
        if (m_pending) {
            m_pending = false;
            return true;
        }
        // After SQLITE_DONE the statement is finished and no longer active, so it is not stepped
        // again, which would start the finished statement over.
        return m_active && step();
    }

    QString text(int column) const
    {
        // SQL NULL gives no pointer and becomes a null QString. The byte count is asked after the
        // text, the order SQLite prescribes, and lets a text with embedded zero characters come
        // through whole.
        const auto *bytes
            = reinterpret_cast<const char *>(sqlite3_column_text(m_statement, column));
        if (!bytes)
            return QString();
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_statement, column); }

    // Ends the statement's run, so that it holds no lock on the file, and lets the texts bound
    // to it go (a large transaction's fields are megabytes).
    void finish()
    {
        // Only an active run is listed in m_running, so a statement finished twice is removed
        // once.
        if (m_active)
            m_running.removeOne(this);
        // Resetting ends the run and lets go of its lock on the file; clearing sets every
        // placeholder to NULL before the buffers those placeholders pointed into are freed.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        m_buffers.clear();
        m_pending = false;
        m_active = false;
        m_finished = true;
    }

private:
    bool step()
    {
        // SQLITE_ROW marks the statement running, listing it on its first row only; SQLITE_DONE
        // ends the run; any other result, such as SQLITE_BUSY once the busy timeout has passed,
        // throws.
        switch (sqlite3_step(m_statement)) {
        case SQLITE_ROW:
            if (!m_active)
                m_running.append(this);
            m_active = true;
            return true;
        case SQLITE_DONE:
            finish(); // a statement that wrote, or read its last row, lets its texts go
            return false;
        default: {
            // The message is taken before finish() resets the statement.
            const std::string error = errorText(m_database).toStdString();
            finish();
            throw CompanyFileError(error);
        }
        }
    }

    sqlite3 *m_database;
    sqlite3_stmt *m_statement;
    // The file's list of statements with unread rows, shared by every statement of the connection;
    // finishStatements empties it through finish().
    QList<Statement *> &m_running;
    QList<QByteArray> m_buffers;
    bool m_pending = false; // the first row, stepped to when the statement ran
    // Set while the run has rows left to read; exactly then the statement is listed in m_running.
    bool m_active = false;
    bool m_finished = true; // reset, bound to nothing: ready to run again as it stands
};

namespace {

// The tables of a new company file, run once by create() before upgradeStatements. A list name is
// unique within its name space, compared by full_name_key rather than by its spelling.
const char *const schemaStatements[] = {
    "CREATE TABLE company (key TEXT PRIMARY KEY, value TEXT NOT NULL)",
    "CREATE TABLE list_record ("
    " list_id TEXT PRIMARY KEY,"
    " list_type TEXT NOT NULL,"
    " name_space TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " full_name TEXT NOT NULL,"
    " full_name_key TEXT NOT NULL,"
    " parent_id TEXT,"
    " sublevel INTEGER NOT NULL,"
    " is_active INTEGER NOT NULL,"
    " time_created TEXT NOT NULL,"
    " time_modified TEXT NOT NULL,"
    " edit_sequence TEXT NOT NULL,"
    " fields TEXT NOT NULL,"
    " UNIQUE (name_space, full_name_key))",
    "CREATE TABLE application (name_key TEXT PRIMARY KEY, name TEXT NOT NULL,"
    " refused INTEGER NOT NULL)",
};

// Tables and indexes that came with items, transactions and custom fields; a company file made
// before gets them when it is opened.
const char *const upgradeStatements[] = {
    "CREATE INDEX IF NOT EXISTS list_record_full_name ON list_record (full_name_key)",
    "CREATE INDEX IF NOT EXISTS list_record_parent ON list_record (parent_id)",
    "CREATE TABLE IF NOT EXISTS txn ("
    " txn_id TEXT PRIMARY KEY,"
    " txn_type TEXT NOT NULL,"
    " txn_number INTEGER NOT NULL,"
    " ref_number TEXT NOT NULL,"
    " entity_id TEXT,"
    " txn_date TEXT NOT NULL,"
    " time_created TEXT NOT NULL,"
    " time_modified TEXT NOT NULL,"
    " edit_sequence TEXT NOT NULL,"
    " fields TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS txn_by_type ON txn (txn_type, txn_number)",
    "CREATE TABLE IF NOT EXISTS txn_item (txn_id TEXT NOT NULL, item_id TEXT NOT NULL)",
    "CREATE INDEX IF NOT EXISTS txn_item_by_item ON txn_item (item_id)",
    "CREATE INDEX IF NOT EXISTS txn_item_by_txn ON txn_item (txn_id)",
    "CREATE TABLE IF NOT EXISTS data_ext_def ("
    " owner_id TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " data_ext_id INTEGER NOT NULL,"
    " name TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " assign_to TEXT NOT NULL,"
    " list_require TEXT NOT NULL,"
    " txn_require TEXT NOT NULL,"
    " format_string TEXT NOT NULL,"
    " PRIMARY KEY (owner_id, name_key))",
    "CREATE TABLE IF NOT EXISTS data_ext ("
    " object_id TEXT NOT NULL,"
    " owner_id TEXT NOT NULL,"
    " name_key TEXT NOT NULL,"
    " object_type TEXT NOT NULL,"
    " name TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " value TEXT NOT NULL,"
    " PRIMARY KEY (object_id, owner_id, name_key))",
};

// A text for a NOT NULL column: QSQLITE binds a null QString as NULL.
QString stored(const QString &text)
{
    // A null text becomes an empty, non-null one, which the statement binds as an empty text
    // instead of NULL.
    return text.isNull() ? QStringLiteral("") : text;
}

// Column indexes follow the order of txnColumns below; the two must change together.
TxnRecord readTxn(const CompanyFile::Statement &query)
{
    TxnRecord txn;
    txn.txnId = query.text(0);
    txn.txnType = query.text(1);
    txn.txnNumber = query.integer(2);
    txn.refNumber = query.text(3);
    txn.entityId = query.text(4);
    txn.txnDate = query.text(5);
    txn.timeCreated = query.text(6);
    txn.timeModified = query.text(7);
    txn.editSequence = query.text(8);
    txn.fields = query.text(9);
    return txn;
}

const QLatin1String txnColumns(
    "SELECT txn_id, txn_type, txn_number, ref_number, entity_id, txn_date, time_created,"
    " time_modified, edit_sequence, fields FROM txn");

// Column indexes follow recordColumns, which leaves out full_name_key, so parent_id is column 5; a
// record with no parent reads a null QString there.
ListRecord readRecord(const CompanyFile::Statement &query)
{
    ListRecord record;
    record.listId = query.text(0);
    record.listType = query.text(1);
    record.nameSpace = query.text(2);
    record.name = query.text(3);
    record.fullName = query.text(4);
    record.parentId = query.text(5);
    record.sublevel = int(query.integer(6));
    record.active = (query.integer(7) != 0);
    record.timeCreated = query.text(8);
    record.timeModified = query.text(9);
    record.editSequence = query.text(10);
    record.fields = query.text(11);
    return record;
}

const QLatin1String recordColumns(
    "SELECT list_id, list_type, name_space, name, full_name, parent_id, sublevel, is_active,"
    " time_created, time_modified, edit_sequence, fields FROM list_record");

// "list_type IN (?, ?, ...)" for the given number of types.
QString typeCondition(qsizetype count)
{
    // For a count of 3 this gives "list_type IN (?, ?, ?)"; callers bind the types first, in the
    // same order as the list.
    QStringList marks(count, QStringLiteral("?"));
    return QStringLiteral("list_type IN (%1)").arg(marks.join(QLatin1String(", ")));
}

} // namespace

// The path is made absolute once, so the object keeps naming the same file even if the working
// directory changes later.
CompanyFile::CompanyFile(const QString &path)
    : m_path(QFileInfo(path).absoluteFilePath())
{}

// Only a connected file has anything to undo or close. The statements are finalised before the
// connection is closed.
CompanyFile::~CompanyFile()
{
    if (m_database) {
        rollback(); // a document that never finished leaves the file as it was
        // Clearing the map destroys every cached Statement, and each destructor finalises its
        // statement, so none is left open when sqlite3_close_v2 runs.
        m_statements.clear();
        sqlite3_close_v2(m_database);
    }
}

// Returns false when SQLite could not open the file; m_database may then still hold a handle whose
// error message create() reports, and it stays null only when SQLite could not allocate one. The
// busy timeout is in milliseconds: a locked file is retried for up to five seconds before a
// statement fails.
bool CompanyFile::connect()
{
    // A file that cannot be written is opened to be read, as SQLite does by itself.
    // SQLite takes the name in UTF-8 on every system.
    const int result = sqlite3_open_v2(QDir::toNativeSeparators(m_path).toUtf8().constData(),
                                       &m_database,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                       nullptr);
    if (result != SQLITE_OK)
        return false;
    // Another session's document holds the company for as long as it takes; wait for it.
    sqlite3_busy_timeout(m_database, 5000);
    // Each request's savepoint keeps what it changes in a statement journal, which SQLite moves
    // to a temporary file once it grows; kept in memory, it costs no system call for every page
    // a request changes in a large company (a seventh of the sandbox's time at 50,000 lines).
    // Only the temporary store moves: the company's own rollback journal stays on disk.
    sqlite3_exec(m_database, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr);
    return true;
}

// Every check comes before anything is opened: an empty name, an existing file or a missing folder
// each fail at once. After that, the schema, the format marker, the id counter, the creation time
// and two sales tax codes are written in a single transaction, so a failure at any step rolls back
// every one of them.
common::Status CompanyFile::create(const QString &path)
{
    if (path.isEmpty())
        return common::Failure{QStringLiteral("No company file name given.")};
    if (QFileInfo::exists(path))
        return common::Failure{QStringLiteral("The file \"%1\" exists already.").arg(path)};
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir())
        return common::Failure{
            QStringLiteral("The folder \"%1\" does not exist.").arg(folder.filePath())};
    // A local object: its destructor closes the connection on every return below.
    CompanyFile company(path);
    if (!company.connect())
        return common::Failure{QStringLiteral("Cannot create the company file \"%1\": %2")
                                   .arg(path,
                                        company.m_database ? errorText(company.m_database)
                                                           : QStringLiteral("out of memory"))};
    try {
        // begin() also turns the cache on, so the counter values taken for the ids below stay in
        // the cache until commit() writes them.
        company.begin();
        for (const char *statement : schemaStatements)
            company.run(QString::fromLatin1(statement));
        for (const char *statement : upgradeStatements)
            company.run(QString::fromLatin1(statement));
        const QDateTime now = QDateTime::currentDateTime();
        // The counter starts at firstListNumber; the two codes below take firstListNumber and
        // firstListNumber + 1, and the commit leaves firstListNumber + 2 stored.
        company.run(QStringLiteral(
                        "INSERT INTO company (key, value) VALUES (?, ?), (?, ?), (?, ?)"),
                    {QStringLiteral("format"),
                     QString(formatMarker),
                     QStringLiteral("nextListNumber"),
                     QString::number(firstListNumber),
                     QStringLiteral("created"),
                     timestamp(now)});
        // A new QuickBooks company with sales tax turned on holds these two codes.
        const struct
        {
            const char *name;
            const char *description;
            const char *taxable;
        } codes[] = {{"Tax", "Taxable Sales", "true"}, {"Non", "Non-Taxable Sales", "false"}};
        for (const auto &code : codes) {
            ListRecord record;
            record.listId = company.newListId(now);
            record.listType = QStringLiteral("SalesTaxCode");
            record.nameSpace = QStringLiteral("SalesTaxCode");
            record.name = QString::fromLatin1(code.name);
            record.fullName = record.name;
            record.timeCreated = timestamp(now);
            record.timeModified = record.timeCreated;
            // The edit sequence is the creation time in seconds since the epoch, as text.
            record.editSequence = QString::number(now.toSecsSinceEpoch());
            record.fields
                = QStringLiteral("<Fields><IsTaxable>%1</IsTaxable><Desc>%2</Desc></Fields>")
                      .arg(QLatin1String(code.taxable), QLatin1String(code.description));
            company.insert(record);
        }
        // commit() writes the counter value still held in the cache before it runs COMMIT.
        company.commit();
    } catch (const CompanyFileError &error) {
        // Undoes whatever the transaction had written when one of its steps threw.
        company.rollback();
        return common::Failure{QStringLiteral("Cannot create the company file \"%1\": %2")
                                   .arg(path, QString::fromUtf8(error.what()))};
    }
    return common::success();
}

// Null for an empty or missing path, a file that is not a company, or one whose schema cannot be
// brought up to date; otherwise the caller owns the open company.
std::unique_ptr<CompanyFile> CompanyFile::open(const QString &path)
{
    // Opening would create a missing file; a company that is not there must stay not there.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    std::unique_ptr<CompanyFile> company(new CompanyFile(path));
    if (!company->connect())
        return nullptr;
    try {
        // Any other file (not SQLite, or SQLite without the company's table) is not a company.
        Statement &query = company->run(QStringLiteral("SELECT value FROM company WHERE key = ?"),
                                        {QStringLiteral("format")});
        // The format key must hold exactly the marker: a missing row or any other value means the
        // file is no company.
        const bool marked = query.next() && query.text(0) == formatMarker;
        // Finished at once, so that the read holds no lock on the file while the schema is
        // upgraded.
        query.finish();
        if (!marked)
            return nullptr;
    } catch (const CompanyFileError &) {
        return nullptr;
    }
    try {
        // Upgrading writes to the file only when the schema lacks the newer tables; a current file
        // needs no write and opens even when read-only.
        company->upgradeSchema();
    } catch (const CompanyFileError &) {
        return nullptr; // a read-only file of an earlier sandbox cannot serve
    }
    return company;
}

// Opens and checks the file, then closes it again as the returned object is discarded at once.
bool CompanyFile::isCompanyFile(const QString &path)
{
    return open(path) != nullptr;
}

// The data_ext table is the last one upgradeStatements creates, so its presence stands for the
// whole list. Every upgrade statement says IF NOT EXISTS, so a file that has only part of the list
// gets just what it lacks.
void CompanyFile::upgradeSchema()
{
    Statement &query = run(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = ?"),
                           {QStringLiteral("data_ext")});
    const bool current = query.next() && int(query.integer(0)) > 0;
    query.finish();
    if (current)
        return;
    for (const char *statement : upgradeStatements)
        run(QString::fromLatin1(statement));
}

// One prepared statement for each SQL text, prepared on first use and kept for the life of the
// file. operator[] inserts an empty entry first; when preparing fails, that entry is removed
// again, so a later call prepares anew instead of finding an empty pointer.
CompanyFile::Statement &CompanyFile::statement(const QString &sql)
{
    std::shared_ptr<Statement> &cached = m_statements[sql];
    if (!cached) {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt *prepared = nullptr;
        if (sqlite3_prepare_v3(m_database,
                               text.constData(),
                               int(text.size()),
                               SQLITE_PREPARE_PERSISTENT,
                               &prepared,
                               nullptr)
                != SQLITE_OK
            || !prepared) {
            sqlite3_finalize(prepared);
            m_statements.remove(sql);
            throw CompanyFileError(errorText(m_database).toStdString());
        }
        cached = std::make_shared<Statement>(m_database, prepared, m_running);
    }
    return *cached;
}

// Both overloads return the cached statement itself: the reference stays valid, but a later run of
// the same SQL replaces its rows.
CompanyFile::Statement &CompanyFile::run(const QString &sql, std::initializer_list<Binding> values)
{
    Statement &query = statement(sql);
    query.start(values.begin(), values.end());
    return query;
}

CompanyFile::Statement &CompanyFile::run(const QString &sql, const QList<Binding> &values)
{
    Statement &query = statement(sql);
    query.start(values.constData(), values.constData() + values.size());
    return query;
}

// Called before COMMIT, ROLLBACK and the end of a request's savepoint, so that no statement keeps
// a run open across them. Each finish() removes the statement from m_running, which lets the loop
// end.
void CompanyFile::finishStatements()
{
    // A statement that ran to its end finished itself; only one whose rows were left unread
    // still holds its run open.
    while (!m_running.isEmpty())
        m_running.constLast()->finish();
}

namespace {

// The case folding of a Latin-1 character, or 0 for the one whose folding leaves Latin-1 (the
// micro sign folds to the Greek letter mu). Capitals fold to their small letters; every other
// Latin-1 character is its own folding.
char16_t foldedLatin1(char16_t code)
{
    // Capitals are A to Z and 0xC0 to 0xDE without 0xD7, the multiplication sign; each lies 0x20
    // below its small letter, e.g. 0xC9 folds to 0xE9.
    if ((code >= u'A' && code <= u'Z') || (code >= 0xC0 && code <= 0xDE && code != 0xD7))
        return char16_t(code + 0x20);
    return code == 0xB5 ? 0 : code;
}

} // namespace

// A name with no capital comes back as the same string. For "acME" the first capital is found at
// index 2 and folding starts there, giving "acme". Any character above U+00FF, or the micro sign,
// sends the whole name to Qt's own case folding.
QString CompanyFile::nameKey(const QString &name)
{
    // Names are Latin-1 mostly, whose case folding is done here without Unicode's tables; a
    // name with no capital is its own key, shared rather than copied.
    const auto *const begin = reinterpret_cast<const char16_t *>(name.utf16());
    const char16_t *const end = begin + name.size();
    const char16_t *capital = nullptr;
    for (const char16_t *at = begin; at != end; ++at) {
        if (*at > 0xFF)
            return name.toCaseFolded();
        const char16_t folded = foldedLatin1(*at);
        if (folded == 0)
            return name.toCaseFolded();
        if (!capital && folded != *at)
            capital = at;
    }
    if (!capital)
        return name;
    QString key = name;
    // data() makes the copy its own before it is written, so name is left unchanged.
    char16_t *const out = reinterpret_cast<char16_t *>(key.data());
    // Characters before the first capital are already their own folding and are skipped.
    for (qsizetype index = capital - begin; index < key.size(); ++index)
        out[index] = foldedLatin1(out[index]);
    return key;
}

// A name never recorded is not refused. Names are compared by their key, so the lookup does not
// depend on case.
bool CompanyFile::isApplicationRefused(const QString &applicationName)
{
    Statement &query = run(QStringLiteral("SELECT refused FROM application WHERE name_key = ?"),
                           {nameKey(applicationName)});
    const bool refused = query.next() && (query.integer(0) != 0);
    query.finish();
    return refused;
}

void CompanyFile::setApplicationRefused(const QString &applicationName, bool refused)
{
    // The row is keyed by the name's key: storing "Importer" after "IMPORTER" replaces that row
    // and keeps the newer spelling.
    run(QStringLiteral("INSERT OR REPLACE INTO application (name_key, name, refused) "
                       "VALUES (?, ?, ?)"),
        {nameKey(applicationName), applicationName, refused ? 1 : 0});
}

// BEGIN IMMEDIATE takes the write lock at the start, waiting up to the busy timeout, rather than
// at the document's first write. The cache is on only from here until commit() or rollback().
void CompanyFile::begin()
{
    run(QStringLiteral("BEGIN IMMEDIATE"));
    resetCache(true);
}

// The deferred values are written while the transaction is still open; then the cache is switched
// off and every open read finished before COMMIT.
void CompanyFile::commit()
{
    writeValues();
    resetCache(false);
    finishStatements();
    run(QStringLiteral("COMMIT"));
}

// The cache goes first, since nothing it learnt during the transaction survives. ROLLBACK runs
// through sqlite3_exec and not run(), so no error of it is thrown.
void CompanyFile::rollback()
{
    resetCache(false);
    finishStatements();
    if (m_database)
        sqlite3_exec(m_database,
                     "ROLLBACK",
                     nullptr,
                     nullptr,
                     nullptr); // nothing to undo is no fault
}

// Each request runs inside a savepoint named request, nested in the document's transaction;
// requestWrote records whether the request changed anything the cache may have learnt.
void CompanyFile::beginRequest()
{
    run(QStringLiteral("SAVEPOINT request"));
    m_cache.requestWrote = false;
}

// A kept request's values join keptValues, to be written at commit. A dropped one is undone back
// to its savepoint; ROLLBACK TO leaves the savepoint open, so it is released in both cases.
void CompanyFile::endRequest(bool keep)
{
    finishStatements();
    if (keep) {
        for (const QString &key : std::as_const(m_cache.requestValues))
            m_cache.keptValues.insert(key, m_cache.values.value(key));
        m_cache.requestValues.clear();
    } else {
        // What the request wrote is undone, and so must be what the cache learnt from it; the
        // values of the requests kept before stay to be written.
        if (m_cache.requestWrote) {
            // Copied because resetCache replaces the whole cache, keptValues included.
            const QHash<QString, QString> kept = m_cache.keptValues;
            resetCache(m_cache.active);
            m_cache.keptValues = kept;
            // The values restart from the kept ones, so a key set only by the dropped request is
            // read from the file again.
            m_cache.values = kept;
        }
        run(QStringLiteral("ROLLBACK TO SAVEPOINT request"));
    }
    run(QStringLiteral("RELEASE SAVEPOINT request"));
}

// Replaces the whole cache with an empty one; active tells whether lookups may use it.
void CompanyFile::resetCache(bool active)
{
    m_cache = Cache();
    m_cache.active = active;
}

// A record whose fields are all below U+0100 keeps them as Latin-1 bytes, half the room of UTF-16,
// and its record copy loses the text; any other record keeps its fields as text.
CompanyFile::CachedRecord CompanyFile::toCached(const ListRecord &record)
{
    CachedRecord cached{record, {}, false};
    const QString &fields = record.fields;
    if (std::all_of(fields.cbegin(), fields.cend(), [](QChar character) {
            return character.unicode() < 0x100;
        })) {
        cached.latin1Fields = fields.toLatin1();
        cached.fieldsInLatin1 = true;
        cached.record.fields = QString();
    }
    return cached;
}

ListRecord CompanyFile::fromCached(const CachedRecord &cached, Fields fields)
{
    // At most 256 converted field texts are kept; on reaching that number the whole map is
    // emptied, not a single entry.
    constexpr qsizetype keptFields = 256;
    ListRecord record = cached.record;
    // Fields::None returns the record without fields, and a record whose fields are kept as text
    // returns as it is. Otherwise the Latin-1 bytes are converted once, and later lookups of the
    // same id share the converted text.
    if (fields == Fields::None) {
        record.fields = QString();
        return record;
    }
    if (!cached.fieldsInLatin1)
        return record;
    const auto known = m_cache.recentFields.constFind(record.listId);
    if (known != m_cache.recentFields.constEnd()) {
        record.fields = known.value();
        return record;
    }
    record.fields = QString::fromLatin1(cached.latin1Fields);
    // E.g. the 257th id converted finds 256 texts kept, clears them all and becomes the first of a
    // new set.
    if (m_cache.recentFields.size() >= keptFields)
        m_cache.recentFields.clear();
    m_cache.recentFields.insert(record.listId, record.fields);
    return record;
}

// The id's converted fields are dropped first, so recentFields cannot hand out the old text once
// the record changes. An absent record is cached as nullopt, so a later lookup knows it is gone
// without a query.
void CompanyFile::cacheById(const QString &listId, const std::optional<ListRecord> &record)
{
    m_cache.recentFields.remove(listId);
    if (record)
        m_cache.recordsById.insert(listId, toCached(*record));
    else
        m_cache.recordsById.insert(listId, std::nullopt);
}

// Records are cached only while the cache is on, between begin() and commit() or rollback().
void CompanyFile::cacheRecord(const ListRecord &record)
{
    if (m_cache.active)
        cacheById(record.listId, record);
}

// Returns the ids of the records whose full name has this key, in table order, and caches each of
// those records.
QStringList CompanyFile::idsNamed(const QString &fullNameKey)
{
    Q_ASSERT(m_cache.active);
    const auto known = m_cache.idsByNameKey.constFind(fullNameKey);
    if (known != m_cache.idsByNameKey.constEnd()) {
        // Every record of a cached name is cached itself (insert, update and remove keep both in
        // step).
        return known.value();
    }
    // A large document adds thousands of records, each first asking whether its name is in
    // use: after a few such questions, every name of the table is read once, so that a new name
    // is known to be free without a statement.
    if (!m_cache.allNameKeysRead && ++m_cache.namesAsked > 32) {
        // Reached on the 33rd question that idsByNameKey could not answer; from then on nameKeys
        // holds every key of the table, and insert and update add new ones.
        Statement &keys = run(QStringLiteral("SELECT full_name_key FROM list_record"));
        while (keys.next())
            m_cache.nameKeys.insert(keys.text(0));
        keys.finish();
        m_cache.allNameKeysRead = true;
    }
    // A key missing from the complete set has no records, and that empty answer is cached too.
    if (m_cache.allNameKeysRead && !m_cache.nameKeys.contains(fullNameKey)) {
        m_cache.idsByNameKey.insert(fullNameKey, {});
        return {};
    }
    // Otherwise the records are read in table order and each one is cached, so cachedRecord()
    // works for every id returned.
    Statement &query = run(recordColumns + QLatin1String(" WHERE full_name_key = ? ORDER BY rowid"),
                           {fullNameKey});
    QList<ListRecord> records;
    QStringList ids;
    while (query.next()) {
        records.append(readRecord(query));
        ids.append(records.last().listId);
    }
    query.finish();
    for (const ListRecord &record : std::as_const(records))
        cacheRecord(record);
    m_cache.idsByNameKey.insert(fullNameKey, ids);
    return ids;
}

// The id must be cached as a present record; idsNamed ensures that for every id it returns.
const CompanyFile::CachedRecord &CompanyFile::cachedRecord(const QString &listId) const
{
    return *m_cache.recordsById.constFind(listId).value();
}

// For a counter value of 255 the id begins "FF", padded to "000000FF", followed by "-" and the
// seconds since the epoch; a longer hex number is kept whole.
QString CompanyFile::newListId(const QDateTime &now)
{
    const qint64 number = takeNumber(QStringLiteral("nextListNumber"), firstListNumber);
    // Written by hand: a document of thousands of records makes as many ids.
    QString id = QString::number(number, 16).toUpper();
    if (id.size() < 8)
        id.prepend(QString(8 - id.size(), QLatin1Char('0')));
    id += QLatin1Char('-');
    id += QString::number(now.toSecsSinceEpoch());
    return id;
}

// Placeholders are bound types first, then the value, matching the text "<columns> WHERE list_type
// IN (...) AND <condition>". Only the first row is read; the run is then finished, or it has
// finished itself when no row came.
std::optional<ListRecord> CompanyFile::findOne(const QString &condition,
                                               const QStringList &listTypes,
                                               const QString &value,
                                               Fields fields)
{
    QList<Binding> values;
    for (const QString &type : listTypes)
        values.append(type);
    values.append(value);
    Statement &query = run(QStringLiteral("%1 WHERE %2 AND %3")
                               .arg(recordColumns, typeCondition(listTypes.size()), condition),
                           values);
    if (!query.next())
        return std::nullopt;
    ListRecord record = readRecord(query);
    query.finish();
    if (fields == Fields::None)
        record.fields = QString();
    return record;
}

std::optional<ListRecord> CompanyFile::findByFullName(const QStringList &listTypes,
                                                      const QString &fullName)
{
    return findNamed(listTypes, fullName, Fields::Whole);
}

std::optional<ListRecord> CompanyFile::findEntryByFullName(const QStringList &listTypes,
                                                           const QString &fullName)
{
    return findNamed(listTypes, fullName, Fields::None);
}

std::optional<ListRecord> CompanyFile::findById(const QStringList &listTypes, const QString &listId)
{
    return findTyped(listTypes, listId, Fields::Whole);
}

std::optional<ListRecord> CompanyFile::findEntryById(const QStringList &listTypes,
                                                     const QString &listId)
{
    return findTyped(listTypes, listId, Fields::None);
}

// Without the cache, SQL does the lookup. With it, the first id of the name in table order whose
// type is in listTypes wins: for a Customer and a Vendor with the same name, a Vendor lookup
// passes over the Customer.
std::optional<ListRecord> CompanyFile::findNamed(const QStringList &listTypes,
                                                 const QString &fullName,
                                                 Fields fields)
{
    if (!m_cache.active)
        return findOne(QStringLiteral("full_name_key = ?"), listTypes, nameKey(fullName), fields);
    // The type is looked at in the cache, so that only the record handed out is made whole.
    for (const QString &listId : idsNamed(nameKey(fullName))) {
        const CachedRecord &cached = cachedRecord(listId);
        if (listTypes.contains(cached.record.listType))
            return fromCached(cached, fields);
    }
    return std::nullopt;
}

std::optional<ListRecord> CompanyFile::findTyped(const QStringList &listTypes,
                                                 const QString &listId,
                                                 Fields fields)
{
    if (!m_cache.active)
        return findOne(QStringLiteral("list_id = ?"), listTypes, listId, fields);
    // An empty outer optional means the id is not cached; an inner null means it is cached as
    // absent, which answers at once.
    if (const std::optional<const CachedRecord *> known = knownById(listId)) {
        if (!*known || !listTypes.contains((*known)->record.listType))
            return std::nullopt;
        return fromCached(**known, fields);
    }
    // findById caches the record or its absence whatever its type, so the type is checked only
    // afterwards.
    std::optional<ListRecord> record = findById(listId);
    if (!record || !listTypes.contains(record->listType))
        return std::nullopt;
    if (fields == Fields::None)
        record->fields = QString();
    return record;
}

// Three outcomes: nullopt when the cache is off or the id unknown, a null pointer when the id is
// cached as absent, otherwise the cached record.
std::optional<const CompanyFile::CachedRecord *> CompanyFile::knownById(const QString &listId) const
{
    if (!m_cache.active)
        return std::nullopt;
    const auto known = m_cache.recordsById.constFind(listId);
    if (known == m_cache.recordsById.constEnd())
        return std::nullopt;
    return known.value() ? &*known.value() : nullptr;
}

// With the cache off every call queries the file; with it on, the answer, absence included, is
// stored so later calls need no statement.
std::optional<ListRecord> CompanyFile::findById(const QString &listId)
{
    if (const std::optional<const CachedRecord *> known = knownById(listId)) {
        if (!*known)
            return std::nullopt;
        return fromCached(**known);
    }
    Statement &query = run(recordColumns + QLatin1String(" WHERE list_id = ?"), {listId});
    std::optional<ListRecord> record;
    if (query.next())
        record = readRecord(query);
    query.finish();
    if (m_cache.active)
        cacheById(listId, record);
    return record;
}

// A cached record answers with its name without converting its fields.
std::optional<QString> CompanyFile::fullNameOf(const QString &listId)
{
    if (const std::optional<const CachedRecord *> known = knownById(listId)) {
        if (!*known)
            return std::nullopt;
        return (*known)->record.fullName;
    }
    const std::optional<ListRecord> record = findById(listId);
    if (!record)
        return std::nullopt;
    return record->fullName;
}

// The same key may be taken in another name space; only a record of the given name space counts.
// The cached path goes through idsNamed and so gains from its full read of keys.
bool CompanyFile::fullNameInUse(const QString &nameSpace, const QString &fullName)
{
    if (m_cache.active) {
        const QStringList ids = idsNamed(nameKey(fullName));
        return std::any_of(ids.cbegin(), ids.cend(), [this, &nameSpace](const QString &listId) {
            return cachedRecord(listId).record.nameSpace == nameSpace;
        });
    }
    Statement &query = run(QStringLiteral("SELECT 1 FROM list_record WHERE name_space = ? AND "
                                          "full_name_key = ?"),
                           {nameSpace, nameKey(fullName)});
    const bool found = query.next();
    query.finish();
    return found;
}

// Reading to the last row lets the statement finish itself.
QList<ListRecord> CompanyFile::listRecords(const QStringList &listTypes)
{
    QList<Binding> values;
    for (const QString &type : listTypes)
        values.append(type);
    Statement &query = run(QStringLiteral("%1 WHERE %2 ORDER BY rowid")
                               .arg(recordColumns, typeCondition(listTypes.size())),
                           values);
    QList<ListRecord> records;
    while (query.next())
        records.append(readRecord(query));
    return records;
}

// requestWrote is set before the statement, so even an insert that throws makes a dropped request
// reset the cache. An empty parent id is stored as NULL.
void CompanyFile::insert(const ListRecord &record)
{
    m_cache.requestWrote = true;
    const QString fullNameKey = nameKey(record.fullName);
    run(QStringLiteral("INSERT INTO list_record (list_id, list_type, name_space, name, full_name,"
                       " full_name_key, parent_id, sublevel, is_active, time_created,"
                       " time_modified, edit_sequence, fields)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {record.listId,
         record.listType,
         record.nameSpace,
         record.name,
         record.fullName,
         fullNameKey,
         Binding::nullIfEmpty(record.parentId),
         record.sublevel,
         record.active ? 1 : 0,
         record.timeCreated,
         record.timeModified,
         record.editSequence,
         record.fields});
    if (m_cache.active) {
        cacheRecord(record);
        // A name no record had yet is the new record's alone; a new record comes last in the
        // table, so it goes at the end of its name's list.
        const bool newName = m_cache.allNameKeysRead && !m_cache.nameKeys.contains(fullNameKey);
        m_cache.nameKeys.insert(fullNameKey);
        // A cached id list of the name gains the new id; a name shown to be new by the full read
        // of keys starts its own list; otherwise nothing is cached for the name, and the next
        // idsNamed reads it from the file.
        const auto known = m_cache.idsByNameKey.find(fullNameKey);
        if (known != m_cache.idsByNameKey.end())
            known.value().append(record.listId);
        else if (newName)
            m_cache.idsByNameKey.insert(fullNameKey, {record.listId});
    }
}

// Reads to the last row, which finishes the statement; the children are not cached.
QList<ListRecord> CompanyFile::children(const QString &parentId)
{
    Statement &query
        = run(recordColumns + QLatin1String(" WHERE parent_id = ? ORDER BY rowid"), {parentId});
    QList<ListRecord> records;
    while (query.next())
        records.append(readRecord(query));
    return records;
}

// The old name's id list is dropped through the cached record; when that record is not cached its
// old name is unknown, and every cached list is dropped. The new name's list goes too, and its key
// joins nameKeys so that the full set stays complete.
void CompanyFile::update(const ListRecord &record)
{
    m_cache.requestWrote = true;
    if (m_cache.active) {
        // The record keeps its place in the table; its old and new names are asked anew.
        const auto known = m_cache.recordsById.constFind(record.listId);
        if (known != m_cache.recordsById.constEnd() && known.value())
            m_cache.idsByNameKey.remove(nameKey(known.value()->record.fullName));
        else
            m_cache.idsByNameKey.clear();
        m_cache.idsByNameKey.remove(nameKey(record.fullName));
        m_cache.nameKeys.insert(nameKey(record.fullName));
    }
    run(QStringLiteral("UPDATE list_record SET list_type = ?, name_space = ?, name = ?,"
                       " full_name = ?, full_name_key = ?, parent_id = ?, sublevel = ?,"
                       " is_active = ?, time_created = ?, time_modified = ?, edit_sequence = ?,"
                       " fields = ? WHERE list_id = ?"),
        {record.listType,
         record.nameSpace,
         record.name,
         record.fullName,
         nameKey(record.fullName),
         Binding::nullIfEmpty(record.parentId),
         record.sublevel,
         record.active ? 1 : 0,
         record.timeCreated,
         record.timeModified,
         record.editSequence,
         record.fields,
         record.listId});
    // The record is cached only after the update succeeded.
    cacheRecord(record);
}

// The removed id is cached as absent and every name list is dropped; its key stays in nameKeys,
// which only costs a query later. Its custom field values are deleted with it.
void CompanyFile::remove(const ListRecord &record)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("DELETE FROM list_record WHERE list_id = ?"), {record.listId});
    if (m_cache.active) {
        cacheById(record.listId, std::nullopt);
        m_cache.idsByNameKey.clear();
    }
    removeDataExtValues(record.listId);
}

// A key the file lacks reads as a null QString, and that answer is cached as well.
QString CompanyFile::value(const QString &key)
{
    if (m_cache.active) {
        const auto known = m_cache.values.constFind(key);
        if (known != m_cache.values.constEnd())
            return known.value();
    }
    Statement &query = run(QStringLiteral("SELECT value FROM company WHERE key = ?"), {key});
    const QString text = query.next() ? query.text(0) : QString();
    query.finish();
    if (m_cache.active)
        m_cache.values.insert(key, text);
    return text;
}

void CompanyFile::setValue(const QString &key, const QString &value)
{
    m_cache.requestWrote = true;
    if (m_cache.active) {
        // Running numbers change with nearly every request, and many times in some (a line of an
        // estimate takes one each): the last values are written when the document is committed.
        m_cache.values.insert(key, stored(value));
        m_cache.requestValues.insert(key);
        return;
    }
    // With the cache off, the value is written to the file at once.
    run(QStringLiteral("INSERT OR REPLACE INTO company (key, value) VALUES (?, ?)"),
        {key, stored(value)});
}

// Each key is written once with its last value, however often it changed; keptValues is empty
// afterwards.
void CompanyFile::writeValues()
{
    // Values set outside any request (while a new company is made) count as kept.
    for (const QString &key : std::as_const(m_cache.requestValues))
        m_cache.keptValues.insert(key, m_cache.values.value(key));
    m_cache.requestValues.clear();
    for (auto value = m_cache.keptValues.cbegin(); value != m_cache.keptValues.cend(); ++value)
        run(QStringLiteral("INSERT OR REPLACE INTO company (key, value) VALUES (?, ?)"),
            {value.key(), value.value()});
    m_cache.keptValues.clear();
}

// A held flag is a company value whose key is the prefix plus the id; an empty id is never held.
bool CompanyFile::isHeld(const QString &listId)
{
    return !listId.isEmpty() && !value(QStringLiteral("heldByAnotherUser.") + listId).isEmpty();
}

void CompanyFile::setHeld(const QString &listId, bool held)
{
    // Clearing stores an empty text, which isHeld reads as not held: after setHeld(id, false),
    // isHeld(id) is false.
    setValue(QStringLiteral("heldByAnotherUser.") + listId,
             held ? QStringLiteral("true") : QString());
}

// If the stored value is "7", the call returns 7 and leaves "8"; a missing or empty value returns
// firstValue and leaves firstValue + 1.
qint64 CompanyFile::takeNumber(const QString &key, qint64 firstValue)
{
    const QString stored = value(key);
    const qint64 number = stored.isEmpty() ? firstValue : stored.toLongLong();
    setValue(key, QString::number(number + 1));
    return number;
}

// The fields are bound as the given UTF-8 bytes without conversion. Each item id makes one
// txn_item row, repeats included, and itemInUse finds the transaction through any of them. The
// list cache is untouched.
void CompanyFile::insertTxn(const TxnRecord &txn,
                            const QByteArray &fieldsUtf8,
                            const QStringList &itemIds)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("INSERT INTO txn (txn_id, txn_type, txn_number, ref_number, entity_id,"
                       " txn_date, time_created, time_modified, edit_sequence, fields)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {txn.txnId,
         txn.txnType,
         txn.txnNumber,
         stored(txn.refNumber),
         Binding::nullIfEmpty(txn.entityId),
         stored(txn.txnDate),
         txn.timeCreated,
         txn.timeModified,
         txn.editSequence,
         fieldsUtf8});
    for (const QString &itemId : itemIds)
        run(QStringLiteral("INSERT INTO txn_item (txn_id, item_id) VALUES (?, ?)"),
            {txn.txnId, itemId});
}

// Both the id and the type must match, so an id of another transaction type is not found.
std::optional<TxnRecord> CompanyFile::findTxn(const QString &txnType, const QString &txnId)
{
    Statement &query
        = run(txnColumns + QLatin1String(" WHERE txn_id = ? AND txn_type = ?"), {txnId, txnType});
    if (!query.next())
        return std::nullopt;
    const TxnRecord txn = readTxn(query);
    query.finish();
    return txn;
}

// Ordered by transaction number; reading to the last row finishes the statement.
QList<TxnRecord> CompanyFile::txns(const QString &txnType)
{
    Statement &query
        = run(txnColumns + QLatin1String(" WHERE txn_type = ? ORDER BY txn_number"), {txnType});
    QList<TxnRecord> result;
    while (query.next())
        result.append(readTxn(query));
    return result;
}

// The transaction, its item links and its custom field values are deleted together.
void CompanyFile::removeTxn(const TxnRecord &txn)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("DELETE FROM txn WHERE txn_id = ?"), {txn.txnId});
    run(QStringLiteral("DELETE FROM txn_item WHERE txn_id = ?"), {txn.txnId});
    removeDataExtValues(txn.txnId);
}

// The type, the number and the creation time stay as they are; the item links are replaced whole
// by the given list.
void CompanyFile::updateTxn(const TxnRecord &txn,
                            const QByteArray &fieldsUtf8,
                            const QStringList &itemIds)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("UPDATE txn SET ref_number = ?, entity_id = ?, txn_date = ?,"
                       " time_modified = ?, edit_sequence = ?, fields = ? WHERE txn_id = ?"),
        {stored(txn.refNumber),
         Binding::nullIfEmpty(txn.entityId),
         stored(txn.txnDate),
         txn.timeModified,
         txn.editSequence,
         fieldsUtf8,
         txn.txnId});
    run(QStringLiteral("DELETE FROM txn_item WHERE txn_id = ?"), {txn.txnId});
    for (const QString &itemId : itemIds)
        run(QStringLiteral("INSERT INTO txn_item (txn_id, item_id) VALUES (?, ?)"),
            {txn.txnId, itemId});
}

bool CompanyFile::itemInUse(const QString &listId)
{
    Statement &query
        = run(QStringLiteral("SELECT 1 FROM txn_item WHERE item_id = ? LIMIT 1"), {listId});
    const bool used = query.next();
    query.finish();
    return used;
}

// Three checks in turn: item links, then a transaction naming the id as its entity or in its
// fields, then another list record's fields. The id "AB-12" is looked for as
// "%<ListID>AB-12</ListID>%".
bool CompanyFile::recordInUse(const QString &listId)
{
    if (itemInUse(listId))
        return true;
    // References are stored in the fields text as <ListID>...</ListID>; a ListID holds no
    // character that LIKE reads as a pattern.
    const QString reference = QStringLiteral("%<ListID>") + listId + QStringLiteral("</ListID>%");
    Statement &byTxn = run(QStringLiteral("SELECT 1 FROM txn WHERE entity_id = ? OR fields LIKE ? "
                                          "LIMIT 1"),
                           {listId, reference});
    bool used = byTxn.next();
    byTxn.finish();
    if (used)
        return true;
    // The record's own fields are left out by list_id <> ?, so a record that mentions itself does
    // not count.
    Statement &byRecord = run(QStringLiteral("SELECT 1 FROM list_record WHERE list_id <> ? AND "
                                             "fields LIKE ? LIMIT 1"),
                              {listId, reference});
    used = byRecord.next();
    byRecord.finish();
    return used;
}

// An absent definition is cached too, as an empty optional, so repeated lookups of a missing field
// need no query.
std::optional<DataExtDefinition> CompanyFile::findDataExtDef(const QString &ownerId,
                                                             const QString &name)
{
    // The owner never holds a line feed, so the two make one key.
    const QString cacheKey = ownerId + QLatin1Char('\n') + nameKey(name);
    if (m_cache.active) {
        const auto known = m_cache.definitions.constFind(cacheKey);
        if (known != m_cache.definitions.constEnd())
            return known.value();
    }
    std::optional<DataExtDefinition> found = readDataExtDef(ownerId, name);
    if (m_cache.active)
        m_cache.definitions.insert(cacheKey, found);
    return found;
}

std::optional<DataExtDefinition> CompanyFile::readDataExtDef(const QString &ownerId,
                                                             const QString &name)
{
    Statement &query = run(QStringLiteral("SELECT owner_id, data_ext_id, name, type, assign_to,"
                                          " list_require, txn_require, format_string"
                                          " FROM data_ext_def WHERE owner_id = ? AND name_key = ?"),
                           {ownerId, nameKey(name)});
    if (!query.next())
        return std::nullopt;
    DataExtDefinition definition;
    definition.ownerId = query.text(0);
    definition.dataExtId = query.integer(1);
    definition.name = query.text(2);
    definition.type = query.text(3);
    // Stored joined by spaces; empty parts are dropped, so a stored empty text gives an empty
    // list.
    definition.assignTo = query.text(4).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    definition.listRequire = query.text(5);
    definition.txnRequire = query.text(6);
    definition.formatString = query.text(7);
    query.finish();
    return definition;
}

// The cached answer is dropped first, so the next lookup reads the new row; every column is NOT
// NULL, hence stored() on each text.
void CompanyFile::insertDataExtDef(const DataExtDefinition &definition)
{
    m_cache.requestWrote = true;
    m_cache.definitions.remove(definition.ownerId + QLatin1Char('\n') + nameKey(definition.name));
    run(QStringLiteral("INSERT INTO data_ext_def (owner_id, name_key, data_ext_id, name, type,"
                       " assign_to, list_require, txn_require, format_string)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {stored(definition.ownerId),
         stored(nameKey(definition.name)),
         definition.dataExtId,
         stored(definition.name),
         stored(definition.type),
         stored(definition.assignTo.join(QLatin1Char(' '))),
         stored(definition.listRequire),
         stored(definition.txnRequire),
         stored(definition.formatString)});
}

bool CompanyFile::hasDataExtValue(const QString &objectId,
                                  const QString &ownerId,
                                  const QString &name)
{
    Statement &query = run(QStringLiteral("SELECT 1 FROM data_ext WHERE object_id = ? AND"
                                          " owner_id = ? AND name_key = ?"),
                           {objectId, ownerId, nameKey(name)});
    const bool found = query.next();
    query.finish();
    return found;
}

namespace {

// Shared by both inserting methods; addDataExtValue appends its conflict clause to it.
const QString dataExtInsert = QStringLiteral(
    "INSERT INTO data_ext (object_id, owner_id, name_key, object_type, name, type, value)"
    " VALUES (?, ?, ?, ?, ?, ?, ?)");

} // namespace

void CompanyFile::insertDataExtValue(const QString &objectId,
                                     const QString &objectType,
                                     const DataExtValue &value)
{
    insertDataExt(dataExtInsert, objectId, objectType, value);
}

// sqlite3_changes gives the rows the last INSERT changed: 1 when the value was stored, 0 when the
// conflict clause skipped it, which means the object already had a value of that field.
bool CompanyFile::addDataExtValue(const QString &objectId,
                                  const QString &objectType,
                                  const DataExtValue &value)
{
    // One statement asks and stores: the object's value of the field is its key.
    static const QString insertNew
        = dataExtInsert + QLatin1String(" ON CONFLICT (object_id, owner_id, name_key) DO NOTHING");
    insertDataExt(insertNew, objectId, objectType, value);
    return sqlite3_changes(m_database) > 0;
}

void CompanyFile::insertDataExt(const QString &insert,
                                const QString &objectId,
                                const QString &objectType,
                                const DataExtValue &value)
{
    m_cache.requestWrote = true;
    run(insert,
        {stored(objectId),
         stored(value.ownerId),
         stored(nameKey(value.name)),
         stored(objectType),
         stored(value.name),
         stored(value.type),
         stored(value.value)});
}

// When no row matches, nothing changes and nothing fails.
void CompanyFile::updateDataExtValue(const QString &objectId,
                                     const QString &ownerId,
                                     const QString &name,
                                     const QString &value)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("UPDATE data_ext SET value = ? WHERE object_id = ? AND owner_id = ? AND"
                       " name_key = ?"),
        {stored(value), objectId, ownerId, nameKey(name)});
}

void CompanyFile::deleteDataExtValue(const QString &objectId,
                                     const QString &ownerId,
                                     const QString &name)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("DELETE FROM data_ext WHERE object_id = ? AND owner_id = ? AND"
                       " name_key = ?"),
        {objectId, ownerId, nameKey(name)});
}

// Owners are filtered here rather than in SQL, so one statement text serves every owner list; an
// empty owner list answers without a query.
QList<DataExtValue> CompanyFile::dataExtValues(const QString &objectId, const QStringList &ownerIds)
{
    QList<DataExtValue> values;
    if (ownerIds.isEmpty())
        return values;
    Statement &query = run(QStringLiteral("SELECT owner_id, name, type, value FROM data_ext"
                                          " WHERE object_id = ? ORDER BY rowid"),
                           {objectId});
    while (query.next()) {
        const QString owner = query.text(0);
        if (ownerIds.contains(owner))
            values.append({owner, query.text(1), query.text(2), query.text(3)});
    }
    return values;
}

void CompanyFile::removeDataExtValues(const QString &objectId)
{
    m_cache.requestWrote = true;
    run(QStringLiteral("DELETE FROM data_ext WHERE object_id = ?"), {objectId});
}

// The local time is turned into a time at its current fixed offset, e.g. +3600 seconds, so that
// timestamp can reuse its text for every record of the exchange.
QDateTime CompanyFile::exchangeTime()
{
    const QDateTime local = QDateTime::currentDateTime();
    return local.toOffsetFromUtc(local.offsetFromUtc());
}

// The text is the local time followed by the offset: an offset of -18000 seconds gives "-05:00",
// one of 19800 gives "+05:30".
QString CompanyFile::timestamp(const QDateTime &time)
{
    // A time at a fixed offset (exchangeTime) is already the local time of its instant; its
    // text is made once, as every record of an exchange takes the same time stamp.
    // (A fixed offset of 0 is UTC to QDateTime.)
    const bool fixed = time.timeSpec() == Qt::OffsetFromUTC || time.timeSpec() == Qt::UTC;
    thread_local QDateTime lastTime;
    thread_local QString lastText;
    // Both checks are needed: QDateTime's == compares instants, so the same instant at another
    // offset is equal yet has another text.
    if (fixed && lastTime.isValid() && lastTime == time
        && lastTime.offsetFromUtc() == time.offsetFromUtc())
        return lastText;
    // A time in any other spec is converted to local time first, and its text is not kept.
    const QDateTime local = fixed ? time : time.toLocalTime();
    int offset = local.offsetFromUtc();
    const QChar sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
    offset = qAbs(offset);
    const QString text = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"))
        + QStringLiteral("%1%2:%3")
              .arg(sign)
              .arg(offset / 3600, 2, 10, QLatin1Char('0'))
              .arg((offset % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (fixed) {
        lastTime = time;
        lastText = text;
    }
    return text;
}

} // namespace processor::sandbox
