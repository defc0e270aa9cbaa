// SPDX-License-Identifier: GPL-3.0-or-later
#include "requesthandlers.h"

#include "companyfile.h"
#include "qbxmlrules.h"
#include "requestreader.h"
#include "sandboxerrors.h"
#include "statusmessages.h"

#include <optional>

namespace processor::sandbox {

namespace {

// The characters of a text, a surrogate pair counting as one.
qsizetype characterCount(const QString &text)
{
    qsizetype count = text.size();
    for (qsizetype index = 1; index < text.size(); ++index) {
        if (text.at(index).isLowSurrogate() && text.at(index - 1).isHighSurrogate())
            --count;
    }
    return count;
}

// The first value of the request, in document order, that QuickBooks refuses for this request
// alone: a value that does not convert to its field's type (3010, 3020, 3040), or a string longer
// than QuickBooks stores in its field (3070).
std::optional<RequestOutcome> valueFault(const XmlNode &node)
{
    if (node.rule && isConvertedPerRequest(node.rule->type)
        && !isValidValue(node.rule->type, node.text)) {
        const ConversionFailure failure = conversionFailure(node.rule->type, node.text, node.name);
        return RequestOutcome::error(failure.code, failure.message);
    }
    // A text has no more characters than UTF-16 units: only one of more units than the limit is
    // counted.
    if (node.rule && node.rule->type == ValueType::String && node.rule->maxLength > 0
        && node.text.size() > node.rule->maxLength
        && characterCount(node.text) > node.rule->maxLength)
        return RequestOutcome::error(3070,
                                     QStringLiteral("The string \"%1\" in the field \"%2\" is too "
                                                    "long.")
                                         .arg(node.text, node.name));
    for (const XmlNode &child : node.children) {
        if (std::optional<RequestOutcome> fault = valueFault(child))
            return fault;
    }
    return std::nullopt;
}

RequestOutcome runRequest(RequestContext &context)
{
    const QString requestId = context.request.attribute(QStringLiteral("requestID"));
    if (requestId.size() > 50)
        return RequestOutcome::error(
            1060,
            QStringLiteral("The request ID \"%1\" is invalid, possibly too long, max 50 chars.")
                .arg(requestId));
    if (std::optional<RequestOutcome> fault = valueFault(context.request))
        return *fault;
    const RequestHandler handler = requestHandlers().value(context.request.name);
    Q_ASSERT(handler); // every request type with a rule has a handler
    return handler(context);
}

// A writer's text beyond this many characters is let go once it is handed on, not kept for
// reuse.
constexpr qsizetype largeText = 256 * 1024;
// A *Ret handed over as it is written goes in pieces of about this many characters.
constexpr qsizetype handOverSize = 64 * 1024;

// The response element's name and attributes for the request's outcome.
QString responseName(const XmlNode &request)
{
    // A document asks a few kinds of request thousands of times: each kind's name is made once.
    thread_local QHash<QString, QString> names;
    const auto known = names.constFind(request.name);
    if (known != names.constEnd())
        return known.value();
    const QString name = request.name.chopped(2) + QLatin1String("Rs");
    names.insert(request.name, name); // only request names the handlers know come here
    return name;
}

XmlAttributes responseAttributes(const XmlNode &request, const RequestOutcome &outcome)
{
    XmlAttributes attributes;
    attributes.reserve(4 + outcome.extraAttributes.size());
    if (request.hasAttribute(QStringLiteral("requestID")))
        attributes.append(
            {QStringLiteral("requestID"), request.attribute(QStringLiteral("requestID"))});
    attributes.append({QStringLiteral("statusCode"), QString::number(outcome.statusCode)});
    attributes.append({QStringLiteral("statusSeverity"), outcome.severity});
    attributes.append({QStringLiteral("statusMessage"), outcome.message});
    attributes += outcome.extraAttributes;
    return attributes;
}

// Writes the response of one request to out. Where a receiver is given and the *Ret is large,
// the text so far and the *Ret go to the receiver as they stand, so that the *Ret is not copied
// into out. Where the *Ret was handed over as it was written (retHandedOver), the response's
// start tag is written already and only the rest of the *Ret and the end tag are left.
void writeResponse(XmlWriter &out,
                   const XmlNode &request,
                   const RequestOutcome &outcome,
                   const XmlWriter &ret,
                   ResponseReceiver *receiver,
                   bool retHandedOver)
{
    if (retHandedOver) {
        if (!ret.text().isEmpty())
            receiver->receive(ret.text());
        out.end();
        return;
    }
    const QString name = responseName(request);
    const XmlAttributes attributes = responseAttributes(request, outcome);
    if (!outcome.retWritten) {
        out.empty(name, attributes);
        return;
    }
    out.start(name, attributes);
    if (receiver && ret.text().size() > largeText) {
        receiver->receive(out.text());
        out.clearText();
        receiver->receive(ret.text());
    } else {
        out.raw(ret.text());
    }
    out.end();
}

// Runs one request of a document on the company (inside the document's transaction) and writes
// its response (see writeResponse for the receiver).
void applyRequest(CompanyFile &company,
                  const XmlNode &request,
                  const RequestDocument &document,
                  const QDateTime &now,
                  bool &stopped,
                  XmlWriter &out,
                  XmlWriter &ret,
                  ResponseReceiver *receiver = nullptr)
{
    ret.clearText();
    RequestOutcome outcome;
    bool retHandedOver = false;
    if (stopped) {
        outcome
            = RequestOutcome::error(3231, QStringLiteral("The request has not been processed."));
    } else {
        RequestContext context{company,
                               request,
                               ret,
                               document.versionValue,
                               now,
                               document.includeResponseData,
                               {}};
        if (receiver) {
            context.handOverRet = [&] {
                out.start(responseName(request), responseAttributes(request, RequestOutcome()));
                receiver->receive(out.text());
                out.clearText();
                ret.handOverTo(receiver, handOverSize);
                retHandedOver = true;
            };
        }
        company.beginRequest();
        outcome = runRequest(context);
        ret.handOverTo(nullptr, 0);
        // The start tag written says "Status OK": a handler that handed its *Ret over must
        // answer so.
        Q_ASSERT(!retHandedOver
                 || (outcome.statusCode == 0 && !outcome.isError() && outcome.retWritten
                     && outcome.extraAttributes.isEmpty()));
        // A failed request leaves nothing of itself in the company.
        company.endRequest(!outcome.isError());
        stopped = outcome.isError() && document.onError == OnError::StopOnError;
    }
    writeResponse(out, request, outcome, ret, receiver, retHandedOver);
    // A large *Ret (a transaction of thousands of lines) does not keep its room for the rest of
    // the document.
    if (ret.text().capacity() > largeText)
        ret = XmlWriter(RequestContext::retDepth);
}

// How far a document read one request at a time got.
enum class Streamed {
    Done,     // the response is handed over
    NotPlain, // the plain road gave up: the stream road reads the document again
    Refused,  // not of the plain shape, or refused: the document is read whole
};

// A document of the plain shape, read and applied one request at a time by the given road; when
// the document is not of that shape, is refused as a whole, or is not of the plain road's form,
// what was applied is rolled back first and the caller reads the document another way.
// The response is handed to the receiver in pieces of about pieceSize characters, each ending
// with a request's response; when the document then goes another way after all, the receiver
// is told to start again.
Streamed processStreamed(CompanyFile &company,
                         RequestText requestText,
                         RequestStream::Road road,
                         ResponseReceiver &receiver,
                         QString *detail,
                         const std::function<void(qint64)> &progress)
{
    constexpr qsizetype pieceSize = 64 * 1024;
    RequestStream stream(requestText, road);
    RequestDocument header;
    const Streamed notStarted
        = road == RequestStream::Road::Plain ? Streamed::NotPlain : Streamed::Refused;
    try {
        if (!stream.start(header))
            return notStarted;
        if (header.onError == OnError::RollbackOnError)
            return Streamed::Refused;
    } catch (const RequestRejected &) {
        return Streamed::Refused;
    }
    // Hands the pieces on and notes that some were.
    class Handing : public ResponseReceiver
    {
    public:
        explicit Handing(ResponseReceiver &receiver)
            : m_receiver(receiver)
        {}
        void receive(QStringView piece) override
        {
            handedOver = true;
            m_receiver.receive(piece);
        }
        void restart() override { m_receiver.restart(); }
        bool handedOver = false;

    private:
        ResponseReceiver &m_receiver;
    } handing(receiver);
    auto giveUp = [&handing](Streamed how) {
        if (handing.handedOver)
            handing.restart();
        return how;
    };

    XmlWriter out;
    XmlWriter ret(RequestContext::retDepth);
    out.raw(QStringLiteral("<?xml version=\"1.0\" ?>\n"));
    out.start(QStringLiteral("QBXML"));
    out.start(QStringLiteral("QBXMLMsgsRs"));
    const QDateTime now = CompanyFile::exchangeTime();
    bool stopped = false;
    try {
        company.begin();
        qint64 done = 0;
        while (std::optional<XmlNode> request = stream.next()) {
            if (!requestHandlers().contains(request->name))
                throw RequestRejected(ParseError, QString());
            applyRequest(company, *request, header, now, stopped, out, ret, &handing);
            if (out.text().size() >= pieceSize) {
                handing.receive(out.text());
                out.clearText();
                if (out.text().capacity() > largeText)
                    out.releaseText();
            }
            if (progress)
                progress(++done);
        }
        stream.finish();
        company.commit();
    } catch (const RequestRejected &) {
        company.rollback();
        return giveUp(Streamed::Refused);
    } catch (const RequestStream::NotPlain &) {
        company.rollback();
        return giveUp(Streamed::NotPlain);
    } catch (const CompanyFileError &error) {
        company.rollback();
        // A document refused as a whole is refused for that, not for the company's fault: the
        // rest is read before the fault is reported.
        try {
            while (stream.next()) {
            }
            stream.finish();
        } catch (const RequestRejected &) {
            return giveUp(Streamed::Refused);
        } catch (const RequestStream::NotPlain &) {
            return giveUp(Streamed::NotPlain);
        }
        if (detail)
            *detail = QString::fromUtf8(error.what());
        fail(UnexpectedError);
    }
    out.end();
    out.end();
    handing.receive(out.text());
    return Streamed::Done;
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

QString processDocument(CompanyFile &company,
                        RequestText requestText,
                        QString *detail,
                        const std::function<void(qint64)> &progress)
{
    // Joins the pieces into one text.
    class WholeText : public ResponseReceiver
    {
    public:
        void receive(QStringView piece) override { text += piece; }
        void restart() override { text.clear(); }
        QString text;
    } whole;
    processDocument(company, requestText, whole, detail, progress);
    whole.text.squeeze();
    return std::move(whole.text);
}

void processDocument(CompanyFile &company,
                     RequestText requestText,
                     ResponseReceiver &receiver,
                     QString *detail,
                     const std::function<void(qint64)> &progress)
{
    // The documents the import sends are read and applied one request at a time, by the plain
    // road where they are of its form and by the stream road where not; any other, or one
    // refused as a whole, is read whole first.
    Streamed streamed = Streamed::NotPlain;
    for (const RequestStream::Road road :
         {RequestStream::Road::Plain, RequestStream::Road::Stream}) {
        streamed = processStreamed(company, requestText, road, receiver, detail, progress);
        if (streamed != Streamed::NotPlain)
            break;
    }
    if (streamed == Streamed::Done)
        return;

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
        XmlWriter ret(RequestContext::retDepth);
        const QDateTime now = CompanyFile::exchangeTime();
        bool stopped = false;
        try {
            company.begin();
            qint64 done = 0;
            for (const XmlNode &request : std::as_const(document.requests)) {
                applyRequest(company, request, document, now, stopped, out, ret);
                if (progress)
                    progress(++done);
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
    receiver.receive(out.text());
}

RequestOutcome RequestOutcome::query(const QString &missing, bool foundNothing)
{
    RequestOutcome outcome;
    if (!missing.isEmpty()) {
        outcome.statusCode = 500;
        outcome.severity = QStringLiteral("Warn");
        outcome.message = QStringLiteral("The query request has not been fully completed. There "
                                         "was a required element (\"%1\") that could not be "
                                         "found in QuickBooks.")
                              .arg(missing);
    } else if (foundNothing) {
        outcome.statusCode = 1;
        outcome.message
            = QStringLiteral("A query request did not find a matching object in QuickBooks");
    }
    return outcome;
}

} // namespace processor::sandbox
