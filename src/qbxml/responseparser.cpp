// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseparser.h"

#include "jobstate.h"
#include "piecewisefeeder.h"
#include "plainxmltokens.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QXmlStreamReader>

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <utility>

namespace qbxml {

namespace {

struct StatusKind
{
    const char *elementName;
    const char *kindText;
};

// The response kinds of an import, in the order their records are listed.
constexpr std::array addKinds{
    StatusKind{"AccountAddRs", "Add Account"},
    StatusKind{"CustomerAddRs", "Add Customer"},
    StatusKind{"VendorAddRs", "Add Vendor"},
    StatusKind{"ItemNonInventoryAddRs", "Add Item"},
    StatusKind{"ItemNonInventoryModRs", "Modify Existing Item"},
    StatusKind{"ItemSalesTaxAddRs", "Add Sales Tax Item"},
    StatusKind{"DataExtDefAddRs", "Add Custom Field"},
    StatusKind{"DataExtAddRs", "Add Custom Data"},
    StatusKind{"DataExtModRs", "Modify Custom Data"},
    StatusKind{"DataExtDelRs", "Delete Custom Data"},
    StatusKind{"EstimateAddRs", "Add Estimate"},
    StatusKind{"EstimateModRs", "Modify Estimate"},
    StatusKind{"PurchaseOrderAddRs", "Add PO"},
    StatusKind{"PurchaseOrderModRs", "Modify PO"},
    StatusKind{"TxnDelRs", "Delete PO"}, // an update's purchase order of a vendor dropped
};

// The response kinds of the queries and deletions. Transaction deletions are not listed.
constexpr std::array queryKinds{
    StatusKind{"ItemNonInventoryQueryRs", "Item Query Request"},
    StatusKind{"ListDelRs", "Delete Request"},
    StatusKind{"EstimateQueryRs", "Estimate Query Request"},
    StatusKind{"PurchaseOrderQueryRs", "PO Query Request"},
};

// One status element of a response, typed: its attributes and what it says of the record.
struct ResponseStatus
{
    QString severity;
    QString code;
    QString message;
    QString requestId;
    // Of the first ...Ret below the status (a deletion answers with ListID or TxnID, FullName or
    // RefNumber beside its status instead).
    QString recordId;
    QString editSequence;
    QString name;  // RefNumber, else FullName
    QString party; // CustomerRef/FullName, else VendorRef/FullName
    QString txnDate;
    QString total;
};

// The fields of one element as read, each the first occurrence; what a ResponseStatus is made of.
struct StatusFields
{
    // Below the status element itself.
    std::optional<QString> listId, txnId, fullName, refNumber;
    // Below its first ...Ret.
    bool retSeen = false;
    std::optional<QString> retListId, retTxnId, retEditSequence, retRefNumber, retFullName,
        retTxnDate, retTotal, retCustomer, retVendor;

    ResponseStatus status(ResponseStatus attributes) const
    {
        auto text = [](const std::optional<QString> &value) {
            return value.value_or(QString());
        };
        auto either
            = [&text](const std::optional<QString> &first, const std::optional<QString> &second) {
                  return text(first).isEmpty() ? text(second) : text(first);
              };
        if (retSeen) {
            attributes.recordId = either(retListId, retTxnId);
            attributes.editSequence = text(retEditSequence);
            attributes.name = either(retRefNumber, retFullName);
            attributes.party = either(retCustomer, retVendor);
            attributes.txnDate = text(retTxnDate);
            attributes.total = text(retTotal);
        } else {
            attributes.recordId = text(listId) + text(txnId);
            attributes.name = either(refNumber, fullName);
        }
        return attributes;
    }

    // Which field an element of that name takes directly below the status element, or below its
    // first ...Ret; nothing for any other. Fields are named by member, not by address: the
    // statuses of a response live in a list that moves them as it grows.
    using Field = std::optional<QString> StatusFields::*;
    static Field statusField(QStringView name)
    {
        if (name == QLatin1String("ListID"))
            return &StatusFields::listId;
        if (name == QLatin1String("TxnID"))
            return &StatusFields::txnId;
        if (name == QLatin1String("FullName"))
            return &StatusFields::fullName;
        if (name == QLatin1String("RefNumber"))
            return &StatusFields::refNumber;
        return nullptr;
    }
    static Field retField(QStringView name)
    {
        if (name == QLatin1String("ListID"))
            return &StatusFields::retListId;
        if (name == QLatin1String("TxnID"))
            return &StatusFields::retTxnId;
        if (name == QLatin1String("EditSequence"))
            return &StatusFields::retEditSequence;
        if (name == QLatin1String("RefNumber"))
            return &StatusFields::retRefNumber;
        if (name == QLatin1String("FullName"))
            return &StatusFields::retFullName;
        if (name == QLatin1String("TxnDate"))
            return &StatusFields::retTxnDate;
        if (name == QLatin1String("TotalAmount"))
            return &StatusFields::retTotal;
        return nullptr;
    }
    static Field referenceField(QStringView referenceName)
    {
        if (referenceName == QLatin1String("CustomerRef"))
            return &StatusFields::retCustomer;
        if (referenceName == QLatin1String("VendorRef"))
            return &StatusFields::retVendor;
        return nullptr;
    }
};

// Reads the text once without building anything, to refuse an internal DTD subset before the
// DOM parser could expand what it declares.
bool declaresEntities(const QString &text, QString *reason)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        // A document type declaration stands before the document element, so the scan ends
        // there: reading on through a deeply nested document costs time for nothing.
        if (token == QXmlStreamReader::StartElement)
            return false;
        if (token != QXmlStreamReader::DTD)
            continue;
        if (!reader.entityDeclarations().isEmpty() || reader.text().contains(QLatin1Char('['))) {
            if (reason) {
                *reason = QStringLiteral("The document type declaration has an internal subset; "
                                         "declared entities are not accepted. Line %1, column %2.")
                              .arg(reader.lineNumber())
                              .arg(reader.columnNumber());
            }
            return true;
        }
        // Only one DTD may stand in a document, and nothing after it can declare entities.
        return false;
    }
    return false;
}

// The statuses of one response, in document order, kept compactly while the exchange runs: a
// large job's answer holds tens of thousands, and as ten strings each they took more memory than
// their characters. The texts most statuses repeat ("0", "Info", "Status OK") are kept once, the
// others of a status one after another in a block of text shared with the statuses before it.
class StatusList
{
public:
    // Takes the next place, for a status of that kind (its index in the kinds read), and returns
    // it: a status takes its place where it begins, and is set where it ends.
    qsizetype reserve(int kind)
    {
        Entry entry;
        entry.kind = quint32(kind);
        m_entries.append(entry);
        return m_entries.size() - 1;
    }

    // A status's texts kept in the blocks, in the order they follow one another there.
    template<typename Status>
    static auto blockTexts(Status &status)
    {
        return std::array{&status.requestId,
                          &status.recordId,
                          &status.editSequence,
                          &status.name,
                          &status.party,
                          &status.txnDate,
                          &status.total};
    }

    void set(qsizetype index, const ResponseStatus &status)
    {
        Entry &entry = m_entries[index];
        entry.severity = sharedIndex(status.severity);
        entry.code = sharedIndex(status.code);
        entry.message = sharedIndex(status.message);
        const auto texts = blockTexts(status);
        qsizetype length = 0;
        for (const QString *text : texts)
            length += text->size();
        // A block is written once and never grows past the room it was made with, so the texts
        // already in it never move and no block holds room that is not used but for its tail.
        if (m_blocks.isEmpty() || m_blocks.last().capacity() - m_blocks.last().size() < length) {
            QString block;
            block.reserve(qMax(blockSize, length));
            m_blocks.append(std::move(block));
        }
        QString &block = m_blocks.last();
        entry.block = quint32(m_blocks.size() - 1);
        entry.offset = quint32(block.size());
        for (std::size_t field = 0; field < texts.size(); ++field) {
            entry.lengths[field] = quint32(texts[field]->size());
            block.append(*texts[field]);
        }
    }

    void append(int kind, const ResponseStatus &status) { set(reserve(kind), status); }

    qsizetype size() const { return m_entries.size(); }
    int kind(qsizetype index) const { return int(m_entries.at(index).kind); }

    // The status at that place, its texts as they were read.
    ResponseStatus at(qsizetype index) const
    {
        const Entry &entry = m_entries.at(index);
        ResponseStatus status;
        status.severity = m_shared.at(entry.severity);
        status.code = m_shared.at(entry.code);
        status.message = m_shared.at(entry.message);
        const QChar *text
            = m_blocks.isEmpty() ? nullptr : m_blocks.at(entry.block).constData() + entry.offset;
        const auto texts = blockTexts(status);
        for (std::size_t field = 0; field < texts.size(); ++field) {
            if (entry.lengths[field] > 0)
                *texts[field] = QString(text, entry.lengths[field]);
            text += entry.lengths[field];
        }
        return status;
    }

private:
    enum { FieldCount = 7 };
    static constexpr qsizetype blockSize = 16 * 1024;
    struct Entry
    {
        quint32 kind = 0;
        // In m_shared.
        quint32 severity = 0;
        quint32 code = 0;
        quint32 message = 0;
        // Where the status's other texts begin, and their lengths in the order of set().
        quint32 block = 0;
        quint32 offset = 0;
        std::array<quint32, FieldCount> lengths{};
    };

    quint32 sharedIndex(const QString &text)
    {
        if (text.isEmpty())
            return 0;
        // Most statuses repeat the one before.
        if (text == m_shared.at(m_lastShared))
            return m_lastShared;
        const auto found = m_sharedIndex.constFind(text);
        if (found != m_sharedIndex.cend())
            return m_lastShared = *found;
        // Kept without the room the reader's text may have left to grow: the result records
        // share it for as long as the program runs (an item query's answers each have a message
        // of their own).
        QString kept = text;
        kept.squeeze();
        m_shared.append(kept);
        m_lastShared = quint32(m_shared.size() - 1);
        m_sharedIndex.insert(kept, m_lastShared);
        return m_lastShared;
    }

    QList<Entry> m_entries;
    QList<QString> m_blocks;
    QList<QString> m_shared{QString()};
    QHash<QString, quint32> m_sharedIndex;
    quint32 m_lastShared = 0;
};

// What one pass over a response collects: the statuses in document order, each with its kind,
// and per kind the last estimate number found under its elements (EstimateRet/RefNumber).
struct ReadStatuses
{
    StatusList statuses;
    QList<std::optional<QString>> estimateNumbers;
};

} // namespace

// Reads the statuses in one pass without building a tree, from the text's pieces as they come,
// which for a large job's response takes a fraction of the time and memory: the reader of plain
// XML as far as it is sure, the stream reader from there. Gives up on whatever
// it does not read exactly as the document parser would: a document that is not well-formed, a
// document type declaration, an entity reference, a text of blanks only in a field it reads (the
// document parser drops such texts). The document parser then decides, with its own failure
// message.
class StatusStream : private PlainXmlTokens::Handler
{
public:
    // With plainFirst, the plain reader reads what it is sure of, and the stream reader goes on
    // from where it is not; without, the stream reader reads all.
    explicit StatusStream(std::span<const StatusKind> kinds, bool plainFirst = true)
        : m_kinds(kinds)
        , m_plainFirst(plainFirst)
    {
        for (const StatusKind &kind : kinds)
            m_kindNames.append(QString::fromLatin1(kind.elementName));
        restart();
    }

    void restart()
    {
        m_reader.clear();
        m_reader.setNamespaceProcessing(false);
        m_plain = PlainXmlTokens();
        m_plainReading = m_plainFirst;
        m_primedElements = 0;
        m_statuses = StatusList();
        m_openStatuses.clear();
        m_open.clear();
        m_text.clear();
        m_highSurrogate = QChar();
        m_estimateNumbers.clear();
        m_seenElement = false;
        m_ended = false;
        m_gaveUp = false;
    }

    void add(QStringView piece)
    {
        if (m_gaveUp || m_ended || piece.isEmpty())
            return;
        if (m_plainReading) {
            if (m_plain.add(piece, *this))
                return;
            m_plainReading = false;
            // What stands after the document element is read by the tree, where it may be.
            if (m_plain.documentEnded()) {
                m_gaveUp = true;
                return;
            }
            // The stream reader goes on from where the plain reader stopped, given the elements
            // open there first (their start was read already, and is not read again).
            if (m_plain.consumed()) {
                QString opened = QStringLiteral("<?xml version=\"1.0\"?>");
                for (const QString &name : m_plain.openElements())
                    opened += QLatin1Char('<') + name + QLatin1Char('>');
                m_primedElements = int(m_plain.openElements().size());
                m_reader.addData(opened);
            }
            const QString rest = m_plain.rest();
            m_plain = PlainXmlTokens();
            addToReader(rest);
            return;
        }
        addToReader(piece);
    }

private:
    void addToReader(QStringView piece)
    {
        if (m_gaveUp || m_ended || piece.isEmpty())
            return;
        // The reader takes its data as UTF-8, which cannot hold half of a surrogate pair: a pair
        // cut between two pieces goes with the second.
        if (!m_highSurrogate.isNull()) {
            QString pair(std::exchange(m_highSurrogate, QChar()));
            if (piece.front().isLowSurrogate()) {
                pair += piece.front();
                piece = piece.sliced(1);
            }
            m_reader.addData(pair);
            read();
        }
        if (!piece.isEmpty() && piece.back().isHighSurrogate()) {
            m_highSurrogate = piece.back();
            piece.chop(1);
        }
        // A piece may be as large as one request's answer (an estimate of thousands of lines):
        // the reader, which keeps a UTF-8 copy and a decoded copy of what it was given, is given
        // a slice at a time and reads it before the next.
        while (!piece.isEmpty() && !m_gaveUp && !m_ended) {
            const qsizetype size = pieceEnd(piece, 0, 32 * 1024);
            m_reader.addData(piece.first(size).toString());
            piece = piece.sliced(size);
            read();
        }
    }

public:
    // What was read, taken out of the stream, once every piece was added; nothing when the
    // stream gave up or the text ended before its document element did.
    std::optional<ReadStatuses> finish()
    {
        if (m_gaveUp || !m_seenElement || (!m_ended && !m_open.isEmpty())
            || (m_plainReading && !m_plain.tailIsBlank()))
            return std::nullopt;
        ReadStatuses found;
        found.statuses = std::exchange(m_statuses, {});
        found.estimateNumbers = std::exchange(m_estimateNumbers, {});
        found.estimateNumbers.resize(qsizetype(m_kinds.size()));
        return found;
    }

private:
    // Per open element: what it is to the status element it stands in.
    enum class Role { Other, Status, Ret, Reference, Field };
    struct Open
    {
        Role role = Role::Other;
        int status = -1; // the status element it belongs to, in m_openStatuses
        bool firstRet = false;
        bool estimateRet = false;
        StatusFields::Field reference = nullptr; // a Reference's field
        StatusFields::Field field = nullptr;     // a Field's field (first occurrence only)
        bool estimateNumber = false;             // a RefNumber of an EstimateRet
    };
    // A status element being read: its place among the statuses of its kind (taken when it
    // begins, so that they stay in document order) and what was read of it so far.
    struct OpenStatus
    {
        int kind;
        qsizetype slot;
        ResponseStatus attributes;
        StatusFields fields;
    };

    // Reads the tokens of what was added so far.
    void read()
    {
        while (!m_ended) {
            const QXmlStreamReader::TokenType token = m_reader.readNext();
            if (token == QXmlStreamReader::Invalid) {
                // The end of what was added: the next piece goes on from there.
                if (m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                    m_gaveUp = true;
                return;
            }
            if (!readToken(token)) {
                m_gaveUp = true;
                return;
            }
        }
    }

    bool readToken(QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::EndDocument:
            m_ended = true;
            break;
        case QXmlStreamReader::StartElement:
            if (m_primedElements > 0) {
                --m_primedElements;
                break;
            }
            startElement();
            break;
        case QXmlStreamReader::EndElement:
            endElement();
            break;
        case QXmlStreamReader::Characters:
            return keepText(m_reader.text(), m_reader.isWhitespace() && !m_reader.isCDATA());
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
        return true;
    }

    void endElement() override
    {
        {
            const Open element = m_open.takeLast();
            if (element.role == Role::Status) {
                const OpenStatus status = m_openStatuses.takeLast();
                m_statuses.set(status.slot, status.fields.status(status.attributes));
            } else if (element.role == Role::Field) {
                if (element.field)
                    m_openStatuses[element.status].fields.*element.field = m_text;
                if (element.estimateNumber) {
                    const int kind = m_openStatuses.at(element.status).kind;
                    if (m_estimateNumbers.size() <= kind)
                        m_estimateNumbers.resize(kind + 1);
                    m_estimateNumbers[kind] = m_text;
                }
            }
        }
    }

    // A text in a field is kept; false where the stream must give up (a text of blanks only,
    // which the document tree drops).
    bool keepText(QStringView text, bool whitespace)
    {
        if (!m_open.isEmpty() && m_open.last().role == Role::Field) {
            if (whitespace)
                return false;
            m_text += text;
        }
        return true;
    }

    // The plain reader's text.
    void characters(QStringView text, bool whitespace) override
    {
        if (!keepText(text, whitespace))
            m_gaveUp = true;
    }

    void startElement()
    {
        const QXmlStreamAttributes attributes = m_reader.attributes();
        startElement(m_reader.qualifiedName(), [&attributes](QLatin1String name) {
            return attributes.value(name).toString();
        });
    }

    void startElement(QStringView name,
                      const QList<std::pair<QStringView, QString>> &attributes) override
    {
        startElement(name, [&attributes](QLatin1String wanted) {
            for (const auto &[attribute, value] : attributes) {
                if (attribute == wanted)
                    return value;
            }
            return QString();
        });
    }

    template<typename Attribute>
    void startElement(QStringView name, const Attribute &attribute)
    {
        m_seenElement = true;
        Open element;
        const int kind = int(m_kindNames.indexOf(name));
        const Open *parent = m_open.isEmpty() ? nullptr : &m_open.last();
        if (kind >= 0) {
            ResponseStatus status;
            status.severity = attribute(QLatin1String("statusSeverity"));
            status.code = attribute(QLatin1String("statusCode"));
            status.message = attribute(QLatin1String("statusMessage"));
            status.requestId = attribute(QLatin1String("requestID"));
            m_openStatuses.append({kind, m_statuses.reserve(kind), status, StatusFields()});
            element.role = Role::Status;
            element.status = int(m_openStatuses.size() - 1);
        } else if (parent && parent->role == Role::Status) {
            StatusFields &fields = m_openStatuses[parent->status].fields;
            element.status = parent->status;
            if (name.endsWith(QLatin1String("Ret"))) {
                element.role = Role::Ret;
                element.firstRet = !fields.retSeen;
                fields.retSeen = true;
                element.estimateRet = name == QLatin1String("EstimateRet");
            } else if (const StatusFields::Field field = StatusFields::statusField(name)) {
                element.role = Role::Field;
                element.field = (fields.*field).has_value() ? nullptr : field;
            }
        } else if (parent && parent->role == Role::Ret) {
            StatusFields &fields = m_openStatuses[parent->status].fields;
            element.status = parent->status;
            element.estimateNumber = parent->estimateRet && name == QLatin1String("RefNumber");
            const StatusFields::Field field
                = parent->firstRet ? StatusFields::retField(name) : nullptr;
            const StatusFields::Field reference
                = parent->firstRet ? StatusFields::referenceField(name) : nullptr;
            if (reference) {
                element.role = Role::Reference;
                element.reference = reference;
            } else if (field || element.estimateNumber) {
                element.role = Role::Field;
                element.field = field && !(fields.*field).has_value() ? field : nullptr;
            }
        } else if (parent && parent->role == Role::Reference && name == QLatin1String("FullName")) {
            element.role = Role::Field;
            element.status = parent->status;
            element.field = (m_openStatuses[parent->status].fields.*parent->reference).has_value()
                ? nullptr
                : parent->reference;
        }
        if (element.role == Role::Field)
            m_text.clear();
        m_open.append(element);
    }

    std::span<const StatusKind> m_kinds;
    QList<QString> m_kindNames;
    QXmlStreamReader m_reader;
    // The statuses read so far, and those still open (open elements name theirs by index: a
    // status may stand inside another in an answer that means harm).
    StatusList m_statuses;
    QList<OpenStatus> m_openStatuses;
    QList<Open> m_open;
    QList<std::optional<QString>> m_estimateNumbers;
    QString m_text;
    QChar m_highSurrogate;
    bool m_plainFirst;
    PlainXmlTokens m_plain;
    bool m_plainReading = true;
    int m_primedElements = 0; // elements given to the stream reader again, not to be read twice
    bool m_seenElement = false;
    bool m_ended = false;
    bool m_gaveUp = false;
};

namespace {

// The text of the named child element; nothing when there is none.
std::optional<QString> childText(const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    return child.isNull() ? std::nullopt : std::optional<QString>(child.text());
}

// The same statuses read from a document tree.
ReadStatuses treeStatuses(const QDomDocument &document, std::span<const StatusKind> kinds)
{
    ReadStatuses found;
    found.estimateNumbers.resize(qsizetype(kinds.size()));
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const QDomNodeList elements
            = document.elementsByTagName(QString::fromLatin1(kinds[index].elementName));
        for (int at = 0; at < elements.size(); ++at) {
            const QDomElement element = elements.at(at).toElement();
            ResponseStatus status;
            status.severity = element.attribute(QStringLiteral("statusSeverity"));
            status.code = element.attribute(QStringLiteral("statusCode"));
            status.message = element.attribute(QStringLiteral("statusMessage"));
            status.requestId = element.attribute(QStringLiteral("requestID"));

            StatusFields fields;
            fields.listId = childText(element, QStringLiteral("ListID"));
            fields.txnId = childText(element, QStringLiteral("TxnID"));
            fields.fullName = childText(element, QStringLiteral("FullName"));
            fields.refNumber = childText(element, QStringLiteral("RefNumber"));
            for (QDomElement child = element.firstChildElement(); !child.isNull();
                 child = child.nextSiblingElement()) {
                if (!child.tagName().endsWith(QLatin1String("Ret")))
                    continue;
                fields.retSeen = true;
                fields.retListId = childText(child, QStringLiteral("ListID"));
                fields.retTxnId = childText(child, QStringLiteral("TxnID"));
                fields.retEditSequence = childText(child, QStringLiteral("EditSequence"));
                fields.retRefNumber = childText(child, QStringLiteral("RefNumber"));
                fields.retFullName = childText(child, QStringLiteral("FullName"));
                fields.retTxnDate = childText(child, QStringLiteral("TxnDate"));
                fields.retTotal = childText(child, QStringLiteral("TotalAmount"));
                fields.retCustomer
                    = childText(child.firstChildElement(QStringLiteral("CustomerRef")),
                                QStringLiteral("FullName"));
                fields.retVendor = childText(child.firstChildElement(QStringLiteral("VendorRef")),
                                             QStringLiteral("FullName"));
                break;
            }
            found.statuses.append(int(index), fields.status(status));

            for (QDomElement ret = element.firstChildElement(QStringLiteral("EstimateRet"));
                 !ret.isNull();
                 ret = ret.nextSiblingElement(QStringLiteral("EstimateRet"))) {
                for (QDomElement number = ret.firstChildElement(QStringLiteral("RefNumber"));
                     !number.isNull();
                     number = number.nextSiblingElement(QStringLiteral("RefNumber")))
                    found.estimateNumbers[qsizetype(index)] = number.text();
            }
        }
    }
    return found;
}

// The number a text holds when it is written as QString::number writes it; nothing otherwise.
std::optional<qint64> writtenNumber(QStringView text)
{
    const QStringView digits = text.startsWith(QLatin1Char('-')) ? text.sliced(1) : text;
    if (digits.isEmpty() || digits.size() > 19 || (digits.size() > 1 && digits.front() == u'0'))
        return std::nullopt;
    for (const QChar character : digits) {
        if (character < u'0' || character > u'9')
            return std::nullopt;
    }
    bool numeric = false;
    const qint64 number = text.toLongLong(&numeric);
    if (!numeric || (number == 0 && text.size() > 1))
        return std::nullopt;
    return number;
}

// The result record of one status, joined with the note of its request (when there is one).
ResultRecord resultRecord(const ResponseStatus &status,
                          const QString &responseName,
                          const QString &kindText,
                          const RequestNote *note)
{
    ResultRecord record;
    record.kind = statusKind(status.severity, status.code);
    // Made to its exact length: a record holds it as long as the program runs, and appending
    // piece by piece would leave it room to grow of up to its own size.
    const QLatin1String idOpening(" [RequestID:");
    const QLatin1String idClosing("] ");
    record.message.reserve(kindText.size() + idOpening.size() + status.requestId.size()
                           + idClosing.size() + status.message.size());
    record.message.append(kindText)
        .append(idOpening)
        .append(status.requestId)
        .append(idClosing)
        .append(status.message);
    bool numeric = false;
    const qint64 id = status.requestId.trimmed().toLongLong(&numeric);
    record.requestId = numeric && id > 0 ? id : 0;
    record.requestKind = note ? note->requestKind : responseName.chopped(2);
    record.statusCode = status.code;
    record.statusSeverity = status.severity;
    record.statusMessage = status.message;
    record.recordType = note ? note->recordType : recordTypeOf(record.requestKind);
    record.recordName = status.name.isEmpty() && note ? note->recordName : status.name;
    record.party = status.party.isEmpty() && note ? note->party : status.party;
    record.recordId = status.recordId;
    record.editSequence = status.editSequence;
    record.txnDate = status.txnDate;
    record.total = status.total;
    record.action = recordAction(record.requestKind, status.severity, status.code);
    return record;
}

void appendRecords(const ReadStatuses &statuses,
                   std::span<const StatusKind> kinds,
                   const RequestNotes &notes,
                   ExchangeState &state)
{
    // A note is found by its request id as the request wrote it: a status's id in any other
    // spelling ("007", " 7") names no note.
    QHash<qint64, qsizetype> noteById;
    noteById.reserve(notes.size());
    for (qsizetype index = 0; index < notes.size(); ++index)
        noteById.insert(notes.requestId(index), index);
    const auto noteOf = [&](const QString &requestId) -> std::optional<RequestNote> {
        const std::optional<qint64> id = writtenNumber(requestId);
        const auto found = id ? noteById.constFind(*id) : noteById.cend();
        if (found == noteById.cend())
            return std::nullopt;
        return notes.at(*found);
    };
    const StatusList &list = statuses.statuses;
    state.results.reserve(state.results.size() + list.size());
    for (std::size_t index = 0; index < kinds.size(); ++index) {
        const QString name = QString::fromLatin1(kinds[index].elementName);
        const QString kindText = QString::fromLatin1(kinds[index].kindText);
        for (qsizetype at = 0; at < list.size(); ++at) {
            if (list.kind(at) != int(index))
                continue;
            const ResponseStatus status = list.at(at);
            const std::optional<RequestNote> note = noteOf(status.requestId);
            state.results.append(resultRecord(status, name, kindText, note ? &*note : nullptr));
        }
        if (const std::optional<QString> &number = statuses.estimateNumbers.at(qsizetype(index)))
            state.estimateNumber = *number;
    }
}

// Appends the records of what the stream read or, where it gave up, of the whole text read into a
// tree (wholeText is asked for it only then).
bool appendResponseRecords(const std::optional<ReadStatuses> &streamed,
                           const std::function<common::Result<QString>()> &wholeText,
                           const RequestNotes &notes,
                           std::span<const StatusKind> kinds,
                           ExchangeState &state,
                           ResponseReading reading)
{
    if (streamed) {
        appendRecords(*streamed, kinds, notes, state);
        return true;
    }
    if (reading == ResponseReading::StreamOnly)
        return false;

    QDomDocument document;
    QString reason;
    const common::Result<QString> text = wholeText();
    if (!text || !loadResponse(*text, document, &reason)) {
        ResultRecord failure;
        failure.kind = ResultKind::Error;
        failure.message = QStringLiteral("XML Document Response failed to load, reason: ")
            + (text ? reason : text.error());
        failure.action = RecordAction::Failed;
        state.results.append(failure);
        return false;
    }
    appendRecords(treeStatuses(document, kinds), kinds, notes, state);
    return true;
}

bool parseResponses(const QString &response,
                    const RequestNotes &notes,
                    std::span<const StatusKind> kinds,
                    ExchangeState &state,
                    ResponseReading reading)
{
    std::optional<ReadStatuses> streamed;
    if (reading != ResponseReading::TreeOnly) {
        // Handed in pieces: given a whole large text at once, the stream reader would hold it
        // twice more.
        StatusStream stream(kinds, reading != ResponseReading::StreamReaderFirst);
        forEachPiece(response, [&stream](QStringView piece) { stream.add(piece); });
        streamed = stream.finish();
    }
    return appendResponseRecords(
        streamed,
        [&response]() -> common::Result<QString> { return response; },
        notes,
        kinds,
        state,
        reading);
}

} // namespace

bool loadResponse(const QString &text, QDomDocument &document, QString *reason)
{
    if (declaresEntities(text, reason))
        return false;
    QString message;
    int line = 0;
    int column = 0;
    if (document.setContent(text, &message, &line, &column))
        return true;
    if (reason)
        *reason = QStringLiteral("%1 Line %2, column %3.").arg(message).arg(line).arg(column);
    return false;
}

ResponseStatusReader::ResponseStatusReader()
    : m_stream(std::make_unique<StatusStream>(addKinds))
{}

ResponseStatusReader::~ResponseStatusReader() = default;

void ResponseStatusReader::receive(QStringView piece)
{
    m_stream->add(piece);
}

void ResponseStatusReader::restart()
{
    m_stream->restart();
}

bool parseAddResponses(ExchangeState &state,
                       ResponseStatusReader &reader,
                       const std::function<common::Result<QString>()> &wholeText)
{
    return appendResponseRecords(reader.m_stream->finish(),
                                 wholeText,
                                 state.importNotes,
                                 addKinds,
                                 state,
                                 ResponseReading::StreamFirst);
}

bool parseAddResponses(ExchangeState &state, ResponseReading reading)
{
    return parseResponses(state.importResponse, state.importNotes, addKinds, state, reading);
}

bool parseQueryResponses(ExchangeState &state, ResponseReading reading)
{
    return parseResponses(state.queryResponse, state.queryNotes, queryKinds, state, reading);
}

} // namespace qbxml
