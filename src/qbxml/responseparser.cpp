// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseparser.h"

#include "jobstate.h"
#include "piecewisefeeder.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QHash>
#include <QXmlStreamReader>

#include <array>
#include <optional>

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

    // The field an element of that name takes directly below the status element, or below its
    // first ...Ret; nothing for any other.
    std::optional<QString> *statusField(QStringView name)
    {
        if (name == QLatin1String("ListID"))
            return &listId;
        if (name == QLatin1String("TxnID"))
            return &txnId;
        if (name == QLatin1String("FullName"))
            return &fullName;
        if (name == QLatin1String("RefNumber"))
            return &refNumber;
        return nullptr;
    }
    std::optional<QString> *retField(QStringView name)
    {
        if (name == QLatin1String("ListID"))
            return &retListId;
        if (name == QLatin1String("TxnID"))
            return &retTxnId;
        if (name == QLatin1String("EditSequence"))
            return &retEditSequence;
        if (name == QLatin1String("RefNumber"))
            return &retRefNumber;
        if (name == QLatin1String("FullName"))
            return &retFullName;
        if (name == QLatin1String("TxnDate"))
            return &retTxnDate;
        if (name == QLatin1String("TotalAmount"))
            return &retTotal;
        return nullptr;
    }
    std::optional<QString> *referenceField(QStringView referenceName)
    {
        if (referenceName == QLatin1String("CustomerRef"))
            return &retCustomer;
        if (referenceName == QLatin1String("VendorRef"))
            return &retVendor;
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

// What one pass over a response collects: the statuses of each kind in document order, and per
// kind the last estimate number found under its elements (EstimateRet/RefNumber).
struct ReadStatuses
{
    QList<QList<ResponseStatus>> perKind;
    QList<std::optional<QString>> estimateNumbers;
};

// Reads the statuses in one pass without building a tree, which for a large job's response takes
// a fraction of the time and memory. Gives up (nothing) on whatever it does not read exactly as
// the document parser would: a document that is not well-formed, a document type declaration, an
// entity reference, a text of blanks only in a field it reads (the document parser drops such
// texts). The document parser then decides, with its own failure message.
template<std::size_t Size>
std::optional<ReadStatuses> streamStatuses(const QString &response,
                                           const std::array<StatusKind, Size> &kinds)
{
    QList<QString> kindNames;
    for (const StatusKind &kind : kinds)
        kindNames.append(QString::fromLatin1(kind.elementName));
    ReadStatuses found;
    found.perKind.resize(qsizetype(Size));
    found.estimateNumbers.resize(qsizetype(Size));

    // Per open element: what it is to the status element it stands in.
    enum class Role { Other, Status, Ret, Reference, Field };
    struct Open
    {
        Role role = Role::Other;
        int status = -1; // the index of the status element (in fields) it belongs to
        bool firstRet = false;
        bool estimateRet = false;
        std::optional<QString> *reference = nullptr; // a Reference's field
        std::optional<QString> *field = nullptr;     // a Field's field (first occurrence only)
        bool estimateNumber = false;                 // a RefNumber of an EstimateRet
    };
    struct Pending
    {
        int kind;
        ResponseStatus attributes;
        StatusFields fields;
    };
    QList<Pending> statuses;
    QList<Open> open;
    QString text;

    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    PiecewiseFeeder feeder(response, reader);
    feeder.feed();
    bool seenElement = false;
    bool ended = false;
    while (!ended) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            if (reader.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return std::nullopt;
            if (feeder.feed())
                continue;
            // The text is all read: complete when its document element was closed.
            if (!seenElement || !open.isEmpty())
                return std::nullopt;
            break;
        }
        switch (token) {
        case QXmlStreamReader::EndDocument:
            ended = true;
            break;
        case QXmlStreamReader::StartElement: {
            seenElement = true;
            const QStringView name = reader.qualifiedName();
            Open element;
            const int kind = int(kindNames.indexOf(name));
            const Open *parent = open.isEmpty() ? nullptr : &open.last();
            if (kind >= 0) {
                const QXmlStreamAttributes attributes = reader.attributes();
                ResponseStatus status;
                status.severity = attributes.value(QLatin1String("statusSeverity")).toString();
                status.code = attributes.value(QLatin1String("statusCode")).toString();
                status.message = attributes.value(QLatin1String("statusMessage")).toString();
                status.requestId = attributes.value(QLatin1String("requestID")).toString();
                statuses.append({kind, status, StatusFields()});
                element.role = Role::Status;
                element.status = int(statuses.size() - 1);
            } else if (parent && parent->role == Role::Status) {
                StatusFields &fields = statuses[parent->status].fields;
                element.status = parent->status;
                if (name.endsWith(QLatin1String("Ret"))) {
                    element.role = Role::Ret;
                    element.firstRet = !fields.retSeen;
                    fields.retSeen = true;
                    element.estimateRet = name == QLatin1String("EstimateRet");
                } else if (std::optional<QString> *field = fields.statusField(name)) {
                    element.role = Role::Field;
                    element.field = field->has_value() ? nullptr : field;
                }
            } else if (parent && parent->role == Role::Ret) {
                StatusFields &fields = statuses[parent->status].fields;
                element.status = parent->status;
                element.estimateNumber = parent->estimateRet && name == QLatin1String("RefNumber");
                std::optional<QString> *field = parent->firstRet ? fields.retField(name) : nullptr;
                std::optional<QString> *reference
                    = parent->firstRet ? fields.referenceField(name) : nullptr;
                if (reference) {
                    element.role = Role::Reference;
                    element.reference = reference;
                } else if (field || element.estimateNumber) {
                    element.role = Role::Field;
                    element.field = field && !field->has_value() ? field : nullptr;
                }
            } else if (parent && parent->role == Role::Reference
                       && name == QLatin1String("FullName")) {
                element.role = Role::Field;
                element.status = parent->status;
                element.field = parent->reference->has_value() ? nullptr : parent->reference;
            }
            if (element.role == Role::Field)
                text.clear();
            open.append(element);
            break;
        }
        case QXmlStreamReader::EndElement: {
            const Open element = open.takeLast();
            if (element.role == Role::Field) {
                if (element.field)
                    *element.field = text;
                if (element.estimateNumber)
                    found.estimateNumbers[statuses.at(element.status).kind] = text;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (!open.isEmpty() && open.last().role == Role::Field) {
                if (reader.isWhitespace() && !reader.isCDATA())
                    return std::nullopt;
                text += reader.text();
            }
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    for (const Pending &pending : std::as_const(statuses))
        found.perKind[pending.kind].append(pending.fields.status(pending.attributes));
    return found;
}

// The text of the named child element; nothing when there is none.
std::optional<QString> childText(const QDomElement &parent, const QString &name)
{
    const QDomElement child = parent.firstChildElement(name);
    return child.isNull() ? std::nullopt : std::optional<QString>(child.text());
}

// The same statuses read from a document tree.
template<std::size_t Size>
ReadStatuses treeStatuses(const QDomDocument &document, const std::array<StatusKind, Size> &kinds)
{
    ReadStatuses found;
    found.perKind.resize(qsizetype(Size));
    found.estimateNumbers.resize(qsizetype(Size));
    for (std::size_t index = 0; index < Size; ++index) {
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
            found.perKind[qsizetype(index)].append(fields.status(status));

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

// The result record of one status, joined with the note of its request (when there is one).
ResultRecord resultRecord(const ResponseStatus &status,
                          const QString &responseName,
                          const QString &kindText,
                          const RequestNote *note)
{
    ResultRecord record;
    record.kind = statusKind(status.severity, status.code);
    record.message = kindText + QStringLiteral(" [RequestID:") + status.requestId
        + QStringLiteral("] ") + status.message;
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

template<std::size_t Size>
void appendRecords(const ReadStatuses &statuses,
                   const std::array<StatusKind, Size> &kinds,
                   const RequestNotes &notes,
                   ExchangeState &state)
{
    QHash<QString, const RequestNote *> noteById;
    noteById.reserve(notes.size());
    for (const RequestNote &note : notes)
        noteById.insert(QString::number(note.requestId), &note);
    for (std::size_t index = 0; index < Size; ++index) {
        const QString name = QString::fromLatin1(kinds[index].elementName);
        const QString kindText = QString::fromLatin1(kinds[index].kindText);
        for (const ResponseStatus &status : statuses.perKind.at(qsizetype(index)))
            state.results.append(
                resultRecord(status, name, kindText, noteById.value(status.requestId)));
        if (const std::optional<QString> &number = statuses.estimateNumbers.at(qsizetype(index)))
            state.estimateNumber = *number;
    }
}

template<std::size_t Size>
bool parseResponses(const QString &response,
                    const RequestNotes &notes,
                    const std::array<StatusKind, Size> &kinds,
                    ExchangeState &state,
                    ResponseReading reading)
{
    const std::optional<ReadStatuses> streamed
        = reading == ResponseReading::TreeOnly ? std::nullopt : streamStatuses(response, kinds);
    if (streamed) {
        appendRecords(*streamed, kinds, notes, state);
        return true;
    }
    if (reading == ResponseReading::StreamOnly)
        return false;

    QDomDocument document;
    QString reason;
    if (!loadResponse(response, document, &reason)) {
        ResultRecord failure;
        failure.kind = ResultKind::Error;
        failure.message = QStringLiteral("XML Document Response failed to load, reason: ") + reason;
        failure.action = RecordAction::Failed;
        state.results.append(failure);
        return false;
    }
    appendRecords(treeStatuses(document, kinds), kinds, notes, state);
    return true;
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

bool parseAddResponses(ExchangeState &state, ResponseReading reading)
{
    return parseResponses(state.importResponse, state.importNotes, addKinds, state, reading);
}

bool parseQueryResponses(ExchangeState &state, ResponseReading reading)
{
    return parseResponses(state.queryResponse, state.queryNotes, queryKinds, state, reading);
}

} // namespace qbxml
