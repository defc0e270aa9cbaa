// SPDX-License-Identifier: GPL-3.0-or-later
#include "responseparser.h"

#include "shell/appstate.h"

#include <QDomDocument>
#include <QDomElement>
#include <QDomNodeList>
#include <QXmlStreamReader>

#include <array>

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

// Reads the text once without building anything, to refuse an internal DTD subset before the
// DOM parser could expand what it declares.
bool declaresEntities(const QString &text, QString *reason)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::DTD)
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

template<std::size_t Size>
bool parseResponses(const QString &response,
                    const std::array<StatusKind, Size> &kinds,
                    shell::AppState &state)
{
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

bool parseAddResponses(shell::AppState &state)
{
    return parseResponses(state.importResponse, addKinds, state);
}

bool parseQueryResponses(shell::AppState &state)
{
    return parseResponses(state.queryResponse, queryKinds, state);
}

void collectStatuses(const QDomDocument &response,
                     const QString &elementName,
                     const QString &kindText,
                     shell::AppState &state)
{
    const QDomNodeList elements = response.elementsByTagName(elementName);
    for (int index = 0; index < elements.size(); ++index) {
        const QDomElement element = elements.at(index).toElement();
        const QString severity = element.attribute(QStringLiteral("statusSeverity"));
        const QString message = element.attribute(QStringLiteral("statusMessage"));
        const QString requestId = element.attribute(QStringLiteral("requestID"));

        ResultKind kind = ResultKind::Information;
        if (severity == QLatin1String("Warn"))
            kind = ResultKind::Warning;
        else if (severity == QLatin1String("Error"))
            kind = ResultKind::Error;
        // A name QuickBooks already holds is not a failure of the import: the record is there.
        if (message.contains(QLatin1String("already in use"))
            || message.contains(QLatin1String("already exists")))
            kind = ResultKind::Warning;

        state.results.append({kind,
                              kindText + QStringLiteral(" [RequestID:") + requestId
                                  + QStringLiteral("] ") + message});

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
