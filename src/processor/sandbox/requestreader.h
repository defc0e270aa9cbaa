// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlnode.h"

#include <QList>
#include <QString>

#include <stdexcept>

namespace processor::sandbox {

enum class OnError { StopOnError, ContinueOnError, RollbackOnError };

// A request document as QuickBooks takes it in: the version its header declares, the message
// set's attributes and its requests, each checked against the schema of that version.
struct RequestDocument
{
    QString version;      // "13.0"
    int versionValue = 0; // versionNumber(version)
    OnError onError = OnError::StopOnError;
    bool includeResponseData = true; // responseData="includeNone" leaves out the *Ret elements
    bool hasMessageSet = false;
    QList<XmlNode> requests;
};

// Why a request text was refused as a whole; the detail names the first fault for a person
// reading a log (QuickBooks itself reports only its parse-error HRESULT).
class RequestRejected : public std::runtime_error
{
public:
    RequestRejected(quint32 code, const QString &detail)
        : std::runtime_error(detail.toStdString())
        , m_code(code)
        , m_detail(detail)
    {}
    quint32 code() const { return m_code; }
    const QString &detail() const { return m_detail; }

private:
    quint32 m_code;
    QString m_detail;
};

// Reads and checks a request text. Throws RequestRejected with the parse-error code
// (0x80040400) when the text is not well-formed, declares no version, carries a DOCTYPE other
// than qbXML's own or any entity declaration, uses a request type the sandbox does not
// understand, or breaks the schema of its version for the types it does; with 0x80040423 when
// the declared version is unknown. External entities are never resolved.
RequestDocument readRequestDocument(const QString &text);

// Reads an XML fragment that the sandbox wrote itself (stored record fields) into a tree.
XmlNode readStoredFragment(const QString &text);

} // namespace processor::sandbox
