// SPDX-License-Identifier: GPL-3.0-or-later
#include "soapmessage.h"

#include "xmllimits.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>

namespace service {

namespace {

// The SOAP 1.1 envelope namespace. Envelope, Body and Fault are written in it, and Envelope, Body
// and the method's absence from it are checked against it.
constexpr char16_t envelopeNamespace[] = u"http://schemas.xmlsoap.org/soap/envelope/";

// Turns a message into the failed Result that parseSoapCall returns early.
common::Failure failure(const QString &message)
{
    return common::Failure{message};
}

// Moves to the next start or end element, failing on a document type declaration and on text
// other than white space between the envelope's elements.
bool nextElement(QXmlStreamReader &reader, QString &error)
{
    // Comments, processing instructions and the document's start token fall to default and are
    // stepped over.
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::EndElement:
            return true;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            error = QStringLiteral("Document type declarations and entities are not accepted");
            return false;
        case QXmlStreamReader::Characters:
            if (!reader.isWhitespace()) {
                error = QStringLiteral("Unexpected text in the SOAP envelope");
                return false;
            }
            break;
        default:
            break;
        }
    }
    // atEnd without an element means either a parse error, whose text is passed on, or input that
    // stopped short.
    error = reader.hasError() ? reader.errorString()
                              : QStringLiteral("The SOAP envelope ends too early");
    return false;
}

// Writes the text as character data. A carriage return is written as a character reference:
// written as it stands, every XML reader would turn a CR LF into LF, and a qbXML text would not
// arrive as it was made.
void writeText(QXmlStreamWriter &writer, const QString &text)
{
    // Splits the text at each carriage return. The piece before it is written as characters, then
    // the CR as a character reference. For "a\r\nb" this writes "a", &#13;, then "\nb".
    qsizetype start = 0;
    while (true) {
        const qsizetype carriageReturn = text.indexOf(QLatin1Char('\r'), start);
        // A length of -1 takes the rest, so text without a CR is written in one call.
        writer.writeCharacters(text.mid(start, carriageReturn < 0 ? -1 : carriageReturn - start));
        if (carriageReturn < 0)
            return;
        writer.writeEntityReference(QStringLiteral("#13"));
        start = carriageReturn + 1;
    }
}

QByteArray envelope(const std::function<void(QXmlStreamWriter &)> &writeBody)
{
    QByteArray bytes;
    QXmlStreamWriter writer(&bytes);
    writer.writeStartDocument();
    // Declaring the prefix before the first element puts the soap prefix on Envelope, so Envelope,
    // Body and Fault all share it.
    writer.writeNamespace(QString::fromUtf16(envelopeNamespace), QStringLiteral("soap"));
    writer.writeStartElement(QString::fromUtf16(envelopeNamespace), QStringLiteral("Envelope"));
    writer.writeStartElement(QString::fromUtf16(envelopeNamespace), QStringLiteral("Body"));
    // The body writer must leave its elements balanced: the two end calls that follow close Body,
    // then Envelope.
    writeBody(writer);
    writer.writeEndElement();
    writer.writeEndElement();
    writer.writeEndDocument();
    return bytes;
}

QByteArray response(const QString &method, const std::function<void(QXmlStreamWriter &)> &result)
{
    return envelope([&](QXmlStreamWriter &writer) {
        // For the method "authenticate" this writes authenticateResponse with authenticateResult
        // inside. Both take the Web Connector namespace as their default, which is declared on the
        // Response element.
        writer.writeStartElement(method + QStringLiteral("Response"));
        writer.writeDefaultNamespace(QString::fromUtf16(webConnectorNamespace));
        writer.writeStartElement(method + QStringLiteral("Result"));
        result(writer);
        writer.writeEndElement();
        writer.writeEndElement();
    });
}

} // namespace

common::Result<SoapCall> parseSoapCall(const QByteArray &body)
{
    // The markup is counted first, so that the reader is never handed more than it reads quickly.
    XmlLimitScanner limits(soapLimits);
    // The scanner rejects oversized or overly deep markup before any parsing starts.
    if (!limits.feed(body))
        return failure(limits.error());
    QXmlStreamReader reader(body);
    QString error;
    if (!nextElement(reader, error))
        return failure(error);
    // The document's first element must be Envelope in the SOAP namespace; anything else ends the
    // parse here.
    if (reader.namespaceUri() != QString::fromUtf16(envelopeNamespace)
        || reader.name() != QLatin1String("Envelope"))
        return failure(QStringLiteral("The request is not a SOAP 1.1 envelope"));

    // An optional Header, then the Body.
    if (!nextElement(reader, error))
        return failure(error);
    // A Header is recognised by its local name alone. skipCurrentElement moves past its end, so
    // nothing inside it is checked.
    if (reader.isStartElement() && reader.name() == QLatin1String("Header")) {
        reader.skipCurrentElement();
        if (!nextElement(reader, error))
            return failure(error);
    }
    // This also catches an end element, such as an Envelope that is closed at once.
    if (!reader.isStartElement() || reader.namespaceUri() != QString::fromUtf16(envelopeNamespace)
        || reader.name() != QLatin1String("Body"))
        return failure(QStringLiteral("The SOAP envelope has no Body"));

    if (!nextElement(reader, error))
        return failure(error);
    // An empty Body reaches its own end element here.
    if (!reader.isStartElement())
        return failure(QStringLiteral("The SOAP Body names no method"));
    if (reader.namespaceUri() != QString::fromUtf16(webConnectorNamespace))
        return failure(
            QStringLiteral("The method %1 is not in the namespace %2")
                .arg(reader.name().toString(), QString::fromUtf16(webConnectorNamespace)));
    SoapCall call;
    // Only the local name is kept; the prefix plays no part.
    call.method = reader.name().toString();

    // The parameters: simple elements holding text (a qbXML text arrives escaped).
    while (true) {
        // Each turn stands at the method's next child or at its end. An end element can only be
        // the method's own, which ends the list.
        if (!nextElement(reader, error))
            return failure(error);
        if (reader.isEndElement())
            break;
        const QString name = reader.name().toString();
        // ErrorOnUnexpectedElement makes a child element inside a parameter an error, so nested
        // parameters fail the whole call.
        const QString value = reader.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (reader.hasError())
            return failure(QStringLiteral("The parameter %1 is not a simple value: %2")
                               .arg(name, reader.errorString()));
        // A repeated parameter name keeps its last value.
        call.parameters.insert(name, value);
    }

    // The rest must close the Body and the envelope and nothing may follow.
    while (!reader.atEnd()) {
        // After the method, any further start element, DTD or entity fails. Reading on to the end
        // brings out errors in the closing markup.
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            return failure(QStringLiteral("The SOAP Body holds more than one method"));
        if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
            return failure(QStringLiteral("Document type declarations and entities are not "
                                          "accepted"));
    }
    // An unclosed Body or envelope, or broken markup after the method, shows here.
    if (reader.hasError())
        return failure(reader.errorString());
    return call;
}

SoapCallHead::State SoapCallHead::feed(const QByteArray &bytes)
{
    // Once Known or Unreadable, later bytes are ignored and the state is returned unchanged.
    if (m_state != State::Reading)
        return m_state;
    // A ticket is 64 characters; anything much longer is not one.
    constexpr qsizetype longestTicket = 128;
    // Bytes add up in the reader, and readNext goes on from where the last feed stopped.
    m_reader.addData(bytes);
    while (true) {
        const QXmlStreamReader::TokenType token = m_reader.readNext();
        if (m_reader.hasError()) {
            // A premature end only means more bytes are needed: the state stays Reading until the
            // next feed.
            if (m_reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
                return m_state;
            m_state = State::Unreadable;
            return m_state;
        }
        switch (token) {
        case QXmlStreamReader::StartElement:
            ++m_depth;
            // Depth 1 is Envelope and depth 2 its children. m_inBody follows the latest depth-2
            // element, so it is false inside a Header.
            if (m_depth == 2) {
                m_inBody = m_reader.name() == QLatin1String("Body");
            } else if (m_depth == 3 && m_inBody) {
                m_method = m_reader.name().toString();
                // Any other method is Known as soon as its name is read, with an empty ticket.
                if (m_method != QLatin1String("receiveResponseXML"))
                    return known();
            } else if (m_depth == 4 && !m_method.isEmpty()) {
                // The first parameter of receiveResponseXML must be ticket; otherwise the call is
                // Known without one.
                if (m_reader.name() != QLatin1String("ticket"))
                    return known();
                m_inTicket = true;
            } else if (m_inTicket) {
                // An element nested in the ticket means the ticket is not plain text, so it is
                // dropped.
                m_ticket.clear();
                return known();
            }
            break;
        case QXmlStreamReader::Characters:
            if (m_inTicket) {
                // The ticket's text can arrive in several Characters tokens, across several feeds,
                // so it is appended.
                m_ticket += m_reader.text();
                if (m_ticket.size() > longestTicket) {
                    m_ticket.clear();
                    return known();
                }
            }
            break;
        case QXmlStreamReader::EndElement:
            --m_depth;
            // The ticket's end finishes the head. So does the method's end (depth back to 2) when
            // it had no children.
            if (m_inTicket || (m_depth == 2 && !m_method.isEmpty()))
                return known();
            break;
        case QXmlStreamReader::EndDocument:
            // The document ended without a method element inside Body.
            return m_method.isEmpty() ? (m_state = State::Unreadable) : known();
        default:
            break;
        }
    }
}

SoapCallHead::State SoapCallHead::known()
{
    m_state = State::Known;
    // White space around the ticket's text is dropped.
    m_ticket = m_ticket.trimmed();
    // What was read is no longer needed.
    m_reader.clear();
    return m_state;
}

QByteArray soapStringResponse(const QString &method, const QString &result)
{
    return response(method, [&](QXmlStreamWriter &writer) { writeText(writer, result); });
}

QByteArray soapIntResponse(const QString &method, int result)
{
    // The number goes out as its decimal text inside Result.
    return soapStringResponse(method, QString::number(result));
}

QByteArray soapStringArrayResponse(const QString &method, const QStringList &result)
{
    return response(method, [&](QXmlStreamWriter &writer) {
        // An empty list gives an empty Result element.
        for (const QString &text : result) {
            writer.writeStartElement(QStringLiteral("string"));
            writeText(writer, text);
            writer.writeEndElement();
        }
    });
}

QByteArray soapFault(const QString &code, const QString &message)
{
    return envelope([&](QXmlStreamWriter &writer) {
        writer.writeStartElement(QString::fromUtf16(envelopeNamespace), QStringLiteral("Fault"));
        // The code takes the soap prefix the envelope declares: "Client" becomes "soap:Client".
        // faultcode and faultstring carry no namespace.
        writer.writeTextElement(QStringLiteral("faultcode"), QStringLiteral("soap:") + code);
        writer.writeTextElement(QStringLiteral("faultstring"), message);
        writer.writeEndElement();
    });
}

} // namespace service
