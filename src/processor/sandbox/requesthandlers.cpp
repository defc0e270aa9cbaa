// SPDX-License-Identifier: GPL-3.0-or-later
#include "requesthandlers.h"

#include "companyfile.h"
#include "qbxmlrules.h"
#include "requestreader.h"
#include "sandboxerrors.h"

namespace processor::sandbox {

namespace {

// The first string longer than QuickBooks stores in its field, or nullptr.
const XmlNode *tooLongString(const XmlNode &node)
{
    if (node.rule && node.rule->type == ValueType::String && node.rule->maxLength > 0
        && node.text.toUcs4().size() > node.rule->maxLength)
        return &node;
    for (const XmlNode &child : node.children) {
        if (const XmlNode *found = tooLongString(child))
            return found;
    }
    return nullptr;
}

RequestOutcome runRequest(RequestContext &context)
{
    const QString requestId = context.request.attribute(QStringLiteral("requestID"));
    if (requestId.size() > 50)
        return RequestOutcome::error(
            1060,
            QStringLiteral("The request ID \"%1\" is invalid, possibly too long, max 50 chars.")
                .arg(requestId));
    if (const XmlNode *tooLong = tooLongString(context.request))
        return RequestOutcome::error(3070,
                                     QStringLiteral("The string \"%1\" in the field \"%2\" is too "
                                                    "long.")
                                         .arg(tooLong->text, tooLong->name));
    const RequestHandler handler = requestHandlers().value(context.request.name);
    Q_ASSERT(handler); // every request type with a rule has a handler
    return handler(context);
}

void writeResponse(XmlWriter &out, const XmlNode &request, const RequestOutcome &outcome)
{
    const QString name = request.name.chopped(2) + QLatin1String("Rs");
    XmlAttributes attributes;
    if (request.hasAttribute(QStringLiteral("requestID")))
        attributes.append(
            {QStringLiteral("requestID"), request.attribute(QStringLiteral("requestID"))});
    attributes.append({QStringLiteral("statusCode"), QString::number(outcome.statusCode)});
    attributes.append({QStringLiteral("statusSeverity"), outcome.severity});
    attributes.append({QStringLiteral("statusMessage"), outcome.message});
    attributes += outcome.extraAttributes;
    if (outcome.body.isEmpty()) {
        out.empty(name, attributes);
        return;
    }
    out.start(name, attributes);
    out.raw(outcome.body);
    out.end();
}

} // namespace

const HandlerTable &requestHandlers()
{
    static const HandlerTable table = [] {
        HandlerTable handlers;
        addHostHandlers(handlers);
        addListHandlers(handlers);
        addItemHandlers(handlers);
        addDataExtHandlers(handlers);
        addTransactionHandlers(handlers);
        return handlers;
    }();
    return table;
}

QString processDocument(CompanyFile &company, const QString &requestText, QString *detail)
{
    RequestDocument document;
    try {
        document = readRequestDocument(requestText);
        for (const XmlNode &request : std::as_const(document.requests)) {
            if (!requestHandlers().contains(request.name))
                throw RequestRejected(ParseError,
                                      QStringLiteral("the sandbox does not support %1")
                                          .arg(request.name));
        }
    } catch (const RequestRejected &rejected) {
        if (detail)
            *detail = rejected.detail();
        fail(ErrorCode(rejected.code()));
    }
    if (document.onError == OnError::RollbackOnError)
        fail(RollbackNotSupported);

    XmlWriter out;
    out.raw(QStringLiteral("<?xml version=\"1.0\" ?>\n"));
    out.start(QStringLiteral("QBXML"));
    if (document.hasMessageSet) {
        out.start(QStringLiteral("QBXMLMsgsRs"));
        const QDateTime now = QDateTime::currentDateTime();
        bool stopped = false;
        try {
            company.begin();
            for (const XmlNode &request : std::as_const(document.requests)) {
                RequestOutcome outcome;
                if (stopped) {
                    outcome = RequestOutcome::error(3231,
                                                    QStringLiteral(
                                                        "The request has not been processed."));
                } else {
                    RequestContext context{company,
                                           request,
                                           document.versionValue,
                                           now,
                                           document.includeResponseData};
                    company.beginRequest();
                    outcome = runRequest(context);
                    // A failed request leaves nothing of itself in the company.
                    company.endRequest(!outcome.isError());
                    stopped = outcome.isError() && document.onError == OnError::StopOnError;
                }
                writeResponse(out, request, outcome);
            }
            company.commit();
        } catch (const CompanyFileError &error) {
            company.rollback();
            if (detail)
                *detail = QString::fromUtf8(error.what());
            fail(UnexpectedError);
        }
        out.end();
    }
    out.end();
    return out.text();
}

} // namespace processor::sandbox
