// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeprocessor.h"

namespace testsupport {

// Failures pile up without a duplicate check, so several can target different occurrences of the
// same operation.
void ProcessorScript::failOn(const QString &operation, const QString &description, int occurrence)
{
    failures.append({operation, occurrence, description});
}

// The lambda captures only the script's address, and each processor keeps a reference to it, so
// the script must stay alive while any processor it made does.
processor::RequestProcessorFactory ProcessorScript::factory()
{
    return [this] {
        return std::make_unique<FakeProcessor>(*this);
    };
}

FakeProcessor::FakeProcessor(ProcessorScript &script)
    : m_script(script)
{}

// The call is appended before counting, so the count includes it and starts at 1. For example, the
// third beginSession counts 3 and throws if failOn("beginSession", ..., 3) was set. A failing call
// is still recorded.
void FakeProcessor::record(const QString &operation, const QStringList &arguments)
{
    m_script.calls.append((QStringList{operation} + arguments).join(QLatin1Char(' ')));
    int occurrence = 0;
    for (const QString &call : std::as_const(m_script.calls)) {
        if (call.section(QLatin1Char(' '), 0, 0) == operation)
            ++occurrence;
    }
    for (const ProcessorScript::Failure &failure : std::as_const(m_script.failures)) {
        if (failure.operation == operation && failure.occurrence == occurrence)
            throw processor::ProcessorError(failure.description);
    }
}

// The request is stored before record may throw, but the response is taken only after. A failed
// call therefore leaves its answer for the next call.
QString FakeProcessor::processRequest(const QString &ticket, const QString &request)
{
    m_script.requests.append(request);
    record(QStringLiteral("processRequest"), {ticket});
    return m_script.responses.isEmpty() ? QString() : m_script.responses.takeFirst();
}

void FakeProcessor::processRequestInPieces(const QString &ticket,
                                           const QString &request,
                                           processor::ResponseReceiver &receiver)
{
    // Zero or a negative size leaves delivery to the base class.
    if (m_script.pieceSize <= 0) {
        RequestProcessor::processRequestInPieces(ticket, request, receiver);
        return;
    }
    // Unlike processRequest, the answer is taken and the first piece is handed over before record.
    // A failing call therefore uses up its answer, and the receiver has already seen a start.
    m_script.requests.append(request);
    const QString answer
        = m_script.responses.isEmpty() ? QString() : m_script.responses.takeFirst();
    if (!m_script.falseStart.isEmpty()) {
        receiver.receive(m_script.falseStart);
        receiver.restart();
    }
    // Pieces are cut in UTF-16 units. A 10-character answer with size 4 gives characters 0–3
    // before record, then 4–7 and 8–9. An empty answer hands over one empty piece and skips the
    // loop.
    const QStringView pieces(answer);
    receiver.receive(pieces.left(m_script.pieceSize));
    record(QStringLiteral("processRequest"), {ticket});
    for (qsizetype at = m_script.pieceSize; at < pieces.size(); at += m_script.pieceSize)
        receiver.receive(pieces.mid(at, m_script.pieceSize));
}

void FakeProcessor::openConnection(const QString &applicationId, const QString &applicationName)
{
    record(QStringLiteral("openConnection"), {applicationId, applicationName});
}

void FakeProcessor::closeConnection()
{
    record(QStringLiteral("closeConnection"));
}

QString FakeProcessor::beginSession(const QString &companyFile, processor::FileMode mode)
{
    record(QStringLiteral("beginSession"), {companyFile, QString::number(int(mode))});
    return m_script.ticket;
}

void FakeProcessor::endSession(const QString &ticket)
{
    record(QStringLiteral("endSession"), {ticket});
}

// Versions are wrapped one by one in the given order; an empty list yields a HostRet with no
// SupportedQBXMLVersion elements.
QString hostQueryResponse(const QStringList &versions)
{
    QString list;
    for (const QString &version : versions)
        list += QStringLiteral("<SupportedQBXMLVersion>%1</SupportedQBXMLVersion>").arg(version);
    return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><HostQueryRs "
                          "statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\">"
                          "<HostRet><ProductName>QuickBooks Pro</ProductName>"
                          "<MajorVersion>33</MajorVersion><MinorVersion>0</MinorVersion>%1"
                          "</HostRet></HostQueryRs></QBXMLMsgsRs></QBXML>")
        .arg(list);
}

} // namespace testsupport
