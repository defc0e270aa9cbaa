// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as the body of a call to the Web Connector service: the markup limits, the start of
// the call read piece by piece as it arrives, and the whole call. Whatever the bytes, the pieces
// agree with the whole: a call read whole broke no limit and its start names the same method; and
// every parameter the service read goes back to the caller, in an answer, as it came.

#include "fuzzsupport.h"

#include "service/soapmessage.h"
#include "service/xmllimits.h"

namespace {

// The text of the answer's <methodResult>.
QString resultText(const QByteArray &answer, const QString &method)
{
    QXmlStreamReader reader(answer);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement
            && reader.name() == QString(method + QStringLiteral("Result")))
            return reader.readElementText();
    }
    fuzzsupport::fault(QStringLiteral("an answer does not read: ") + reader.errorString());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const common::Result<service::SoapCall> call = service::parseSoapCall(body);

    // The pieces' sizes come from the input, so that every split is tried.
    const qsizetype piece = size == 0 ? 1 : 1 + data[0] % 13;
    service::XmlLimitScanner limits(service::soapLimits);
    service::SoapCallHead head;
    for (qsizetype at = 0; at < body.size(); at += piece) {
        const QByteArray bytes = body.mid(at, piece);
        if (!limits.feed(bytes))
            break;
        head.feed(bytes);
    }
    service::XmlLimitScanner whole(service::soapLimits);
    if (whole.feed(body) != !limits.failed() || whole.error() != limits.error())
        fuzzsupport::fault(QStringLiteral("the limits read in pieces and whole disagree: %1 / %2")
                               .arg(limits.error(), whole.error()));
    if (!call.ok())
        return 0;
    if (limits.failed())
        fuzzsupport::fault(QStringLiteral("a call was read that broke the limits: ")
                           + limits.error());
    if (head.state() != service::SoapCallHead::State::Known || head.method() != call->method)
        fuzzsupport::fault(QStringLiteral("the start of the call names %1, the whole %2")
                               .arg(head.method(), call->method));

    for (auto parameter = call->parameters.cbegin(); parameter != call->parameters.cend();
         ++parameter) {
        const QByteArray answer = service::soapStringResponse(call->method, parameter.value());
        if (resultText(answer, call->method) != parameter.value())
            fuzzsupport::fault(QStringLiteral("the parameter %1 does not come back as it came")
                                   .arg(parameter.key()));
    }
    return 0;
}
