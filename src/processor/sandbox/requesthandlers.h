// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "requestreader.h"
#include "xmlnode.h"
#include "xmlwriter.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <functional>

namespace processor::sandbox {

class CompanyFile;

// The answer to one request: QuickBooks' status code, severity and message, and whether the
// response's content (the *Ret elements) was written to the context's ret writer.
struct RequestOutcome
{
    int statusCode = 0;
    QString severity = QStringLiteral("Info");
    QString message = QStringLiteral("Status OK");
    bool retWritten = false;
    XmlAttributes extraAttributes; // after the status attributes, e.g. retCount

    bool isError() const { return severity == QLatin1String("Error"); }
    static RequestOutcome error(int code, const QString &message)
    {
        return {code, QStringLiteral("Error"), message, false, {}};
    }
    // The status of a query: 500 when an asked-for name or id (the last of them) was not found,
    // 1 when nothing matched, "Status OK" otherwise.
    static RequestOutcome query(const QString &missing, bool foundNothing);
};

// What a handler works with: the company (inside the document's transaction), the request
// element (checked against its schema rule), the writer its *Ret elements go to (empty when the
// handler starts; one writer serves every request of a document, so that its room is not made
// anew for each), the document's qbXML version and the time of the exchange.
struct RequestContext
{
    CompanyFile &company;
    const XmlNode &request;
    XmlWriter &ret;
    int version = 0;
    QDateTime now;
    bool includeRetData = true;
    // Where the response is handed over as it is written, a handler whose answer is certain to
    // be "Status OK" with no attributes beyond the status may call this before it writes a large
    // *Ret: the response's start tag is written and the *Ret goes to the receiver as it is
    // written, instead of being held whole. Empty where the response is not handed over so.
    std::function<void()> handOverRet;
    // Indentation depth of the *Ret elements in the response.
    static constexpr int retDepth = 3;
};

using RequestHandler = RequestOutcome (*)(RequestContext &context);
using HandlerTable = QHash<QString, RequestHandler>;

// Each group of request types adds its handlers, keyed by the request element's name
// ("AccountAddRq"). A request type is served when it has a rule (qbxmlrules.cpp) and a handler.
void addHostHandlers(HandlerTable &table);
void addListHandlers(HandlerTable &table);
void addItemHandlers(HandlerTable &table);
void addDataExtHandlers(HandlerTable &table);
void addTransactionHandlers(HandlerTable &table);

const HandlerTable &requestHandlers();

// Runs a request document on the company and returns QuickBooks' response text. The accepted
// requests are committed together at the end; a document refused as a whole changes nothing.
// Throws ProcessorError: parse errors (0x80040400), an unknown version (0x80040423),
// rollbackOnError (0x80040413), a fault of the company file (0x80040402). The detail, when
// given, receives a description of the fault for a person to read; the progress, when given, is
// told after each request carried out how many have been.
QString processDocument(CompanyFile &company,
                        RequestText requestText,
                        QString *detail,
                        const std::function<void(qint64)> &progress = {});
// The same, with the response handed to the receiver in pieces as the requests are carried out
// (a large job's response runs to tens of megabytes). When it throws, what was handed over is no
// answer.
void processDocument(CompanyFile &company,
                     RequestText requestText,
                     ResponseReceiver &receiver,
                     QString *detail,
                     const std::function<void(qint64)> &progress = {});

} // namespace processor::sandbox
