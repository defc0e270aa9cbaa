// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseparser.h"

#include "jobstate.h"
#include "piecewisefeeder.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QXmlStreamReader>

#include <array>
#include <optional>

namespace qbxml {

namespace {

// The statuses that say the name of the record exists already: 3100, "The name ... of the list
// element is already in use.", which QuickBooks also gives a custom-field definition whose name
// exists. The record is there, so the request is not a failure of the import. Other statuses keep
// their severity even when their message says "already in use": QuickBooks says that of a record
// another user holds (3170, 3175, 3176, 3180), and then nothing was saved.
bool isNameExistsStatus(const QString &code)
{
    return code.trimmed() == QLatin1String("3100");
}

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
    StatusKind{"PurchaseOrderAddRs", "Add PO"},
};

// The response kinds of the queries and deletions. Transaction deletions are not listed.
constexpr std::array queryKinds{
    StatusKind{"ItemNonInventoryQueryRs", "Item Query Request"},
    StatusKind{"ListDelRs", "Delete Request"},
    StatusKind{"EstimateQueryRs", "Estimate Query Request"},
    StatusKind{"PurchaseOrderQueryRs", "PO Query Request"},
};

// The result record of one status element.
void appendStatus(const QString &severity,
                  const QString &code,
                  const QString &message,
                  const QString &requestId,
                  const QString &kindText,
                  ExchangeState &state)
{
    ResultKind kind = ResultKind::Information;
    if (severity == QLatin1String("Warn"))
        kind = ResultKind::Warning;
    else if (severity == QLatin1String("Error"))
        kind = ResultKind::Error;
    if (isNameExistsStatus(code))
        kind = ResultKind::Warning;

    state.results.append(
        {kind,
         kindText + QStringLiteral(" [RequestID:") + requestId + QStringLiteral("] ") + message});
}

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

// One status element of a response, as the result records take it.
struct StatusElement
{
    QString severity;
    QString code;
    QString message;
    QString requestId;
};

// What one pass over a response collects: the status elements of each kind in document order,
// and per kind the last estimate number found under its elements (EstimateRet/RefNumber).
struct StreamedStatuses
{
    QList<QList<StatusElement>> perKind;
    QList<std::optional<QString>> estimateNumbers;
};

// Reads the statuses in one pass without building a tree, which for a large job's response takes
// a fraction of the time and memory. Gives up (nothing) on whatever it does not read exactly as
// the document parser would: a document that is not well-formed, a document type declaration, an
// entity reference, a text of blanks only in a RefNumber (the document parser drops such texts).
// The document parser then decides, with its own failure message.
template<std::size_t Size>
std::optional<StreamedStatuses> streamStatuses(const QString &response,
                                               const std::array<StatusKind, Size> &kinds)
{
    QList<QString> kindNames;
    for (const StatusKind &kind : kinds)
        kindNames.append(QString::fromLatin1(kind.elementName));
    StreamedStatuses found;
    found.perKind.resize(qsizetype(Size));
    found.estimateNumbers.resize(qsizetype(Size));

    // Per open element: the kind it is of (-1: none), and what it is below a status element.
    enum class Role { Other, EstimateRet, RefNumber };
    struct Open
    {
        int kind = -1;
        Role role = Role::Other;
        int ownerKind = -1; // for EstimateRet and RefNumber, the kind of the status element
    };
    QList<Open> open;
    QString number;
    int numberDepth = -1; // depth of the RefNumber being read, -1 when none is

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
            element.kind = int(kindNames.indexOf(name));
            if (!open.isEmpty()) {
                const Open &parent = open.last();
                if (parent.kind >= 0 && name == QLatin1String("EstimateRet")) {
                    element.role = Role::EstimateRet;
                    element.ownerKind = parent.kind;
                } else if (parent.role == Role::EstimateRet && name == QLatin1String("RefNumber")) {
                    element.role = Role::RefNumber;
                    element.ownerKind = parent.ownerKind;
                    number.clear();
                    numberDepth = int(open.size());
                }
            }
            if (element.kind >= 0) {
                const QXmlStreamAttributes attributes = reader.attributes();
                found.perKind[element.kind].append(
                    {attributes.value(QLatin1String("statusSeverity")).toString(),
                     attributes.value(QLatin1String("statusCode")).toString(),
                     attributes.value(QLatin1String("statusMessage")).toString(),
                     attributes.value(QLatin1String("requestID")).toString()});
            }
            open.append(element);
            break;
        }
        case QXmlStreamReader::EndElement: {
            const Open element = open.takeLast();
            if (element.role == Role::RefNumber) {
                found.estimateNumbers[element.ownerKind] = number;
                numberDepth = -1;
            }
            break;
        }
        case QXmlStreamReader::Characters:
            if (numberDepth >= 0) {
                if (reader.isWhitespace() && !reader.isCDATA())
                    return std::nullopt;
                number += reader.text();
            }
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return std::nullopt;
        default:
            break;
        }
    }
    return found;
}

template<std::size_t Size>
bool parseResponses(const QString &response,
                    const std::array<StatusKind, Size> &kinds,
                    ExchangeState &state,
                    ResponseReading reading)
{
    const std::optional<StreamedStatuses> streamed
        = reading == ResponseReading::TreeOnly ? std::nullopt : streamStatuses(response, kinds);
    if (streamed) {
        for (std::size_t index = 0; index < Size; ++index) {
            const QString kindText = QString::fromLatin1(kinds[index].kindText);
            for (const StatusElement &status : streamed->perKind.at(qsizetype(index)))
                appendStatus(status.severity,
                             status.code,
                             status.message,
                             status.requestId,
                             kindText,
                             state);
            if (const std::optional<QString> &number
                = streamed->estimateNumbers.at(qsizetype(index)))
                state.estimateNumber = *number;
        }
        return true;
    }
    if (reading == ResponseReading::StreamOnly)
        return false;

    QDomDocument document;
    QString reason;
    if (!loadResponse(response, document, &reason)) {
        state.results.append(
            {ResultKind::Error,
             QStringLiteral("XML Document Response failed to load, reason: ") + reason});
        return false;
    }
    for (const StatusKind &kind : kinds) {
        collectStatuses(document,
                        QString::fromLatin1(kind.elementName),
                        QString::fromLatin1(kind.kindText),
                        state);
    }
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
    return parseResponses(state.importResponse, addKinds, state, reading);
}

bool parseQueryResponses(ExchangeState &state, ResponseReading reading)
{
    return parseResponses(state.queryResponse, queryKinds, state, reading);
}

void collectStatuses(const QDomDocument &response,
                     const QString &elementName,
                     const QString &kindText,
                     ExchangeState &state)
{
    const QDomNodeList elements = response.elementsByTagName(elementName);
    for (int index = 0; index < elements.size(); ++index) {
        const QDomElement element = elements.at(index).toElement();
        appendStatus(element.attribute(QStringLiteral("statusSeverity")),
                     element.attribute(QStringLiteral("statusCode")),
                     element.attribute(QStringLiteral("statusMessage")),
                     element.attribute(QStringLiteral("requestID")),
                     kindText,
                     state);

        for (QDomElement ret = element.firstChildElement(QStringLiteral("EstimateRet"));
             !ret.isNull();
             ret = ret.nextSiblingElement(QStringLiteral("EstimateRet"))) {
            for (QDomElement number = ret.firstChildElement(QStringLiteral("RefNumber"));
                 !number.isNull();
                 number = number.nextSiblingElement(QStringLiteral("RefNumber")))
                state.estimateNumber = number.text();
        }
    }
}

} // namespace qbxml
