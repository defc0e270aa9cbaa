// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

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

// Answers in the Web Connector's shape: <methodResponse><methodResult>...</methodResult>.
QByteArray soapStringResponse(const QString &method, const QString &result);
QByteArray soapIntResponse(const QString &method, int result);
// An array of strings: <methodResult><string>...</string>...</methodResult>.
QByteArray soapStringArrayResponse(const QString &method, const QStringList &result);

// A SOAP 1.1 fault; code is "Client" (the caller's mistake) or "Server".
QByteArray soapFault(const QString &code, const QString &message);

} // namespace service
