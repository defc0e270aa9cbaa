// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace service {

// The namespace of the Web Connector's methods and their answers.
inline constexpr char16_t webConnectorNamespace[] = u"http://developer.intuit.com/";

// One SOAP 1.1 call: the method (the Body's first element, in the Web Connector's namespace) and
// its parameters (the method element's child elements, by local name, as text).
struct SoapCall
{
    QString method;
    QHash<QString, QString> parameters;

    QString parameter(const QString &name) const { return parameters.value(name); }
};

// Reads a SOAP 1.1 request body. A body that is not well-formed XML, carries a document type
// declaration (so no entity, external or internal, is ever read), is not a SOAP 1.1 envelope, or
// whose method is not in the Web Connector's namespace or has nested parameters, is a failure
// whose message suits a SOAP fault.
common::Result<SoapCall> parseSoapCall(const QByteArray &body);

// Reads the start of a SOAP call as its bytes arrive, so that the HTTP side knows the method before
// the whole body is there, and for receiveResponseXML the ticket, which the Web Connector sends as
// its first parameter: only that call, for a session waiting for QuickBooks' answer, may be large.
// The bytes must have passed an XmlLimitScanner with soapLimits. Only the head is kept.
class SoapCallHead
{
public:
    enum class State { Reading, Known, Unreadable };

    State feed(const QByteArray &bytes);
    State state() const { return m_state; }
    const QString &method() const { return m_method; }
    // The method's first parameter when it is the ticket; empty otherwise.
    const QString &ticket() const { return m_ticket; }

private:
    State known();

    QXmlStreamReader m_reader;
    State m_state = State::Reading;
    int m_depth = 0;
    bool m_inBody = false;
    bool m_inTicket = false;
    QString m_method;
    QString m_ticket;
};

// Answers in the Web Connector's shape: <methodResponse><methodResult>...</methodResult>.
QByteArray soapStringResponse(const QString &method, const QString &result);
QByteArray soapIntResponse(const QString &method, int result);
// An array of strings: <methodResult><string>...</string>...</methodResult>.
QByteArray soapStringArrayResponse(const QString &method, const QStringList &result);

// A SOAP 1.1 fault; code is "Client" (the caller's mistake) or "Server".
QByteArray soapFault(const QString &code, const QString &message);

} // namespace service
