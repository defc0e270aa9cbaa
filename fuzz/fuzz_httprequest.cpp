// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as the start of an HTTP request to the Web Connector service: where its head ends and
// what the head says. A head that is read leaves no doubt about the request's body (a POST gives
// its length, nothing else carries one); a refused one gets an error status and a reason; and
// where a head ends does not change with what follows it.

#include "fuzzsupport.h"

#include "service/httprequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const service::HeadEnd end = service::findHeadEnd(bytes);
    if (end.length > bytes.size() || (end.bareLineFeed && end.length >= 0))
        fuzzsupport::fault(
            QStringLiteral("a head's end beyond the bytes, or found past a bare LF"));
    if (end.length >= 0) {
        const service::HeadEnd again = service::findHeadEnd(bytes + "GET / HTTP/1.1\r\n\r\n");
        if (again.length != end.length || again.bareLineFeed)
            fuzzsupport::fault(QStringLiteral("the head's end moved with what follows it"));
    }

    const service::HttpRequestHead head
        = service::readRequestHead(end.length >= 0 ? bytes.left(end.length) : bytes);
    if (head.refusal != 0) {
        if (head.refusal < 400 || head.refusal > 505 || head.refusalReason.isEmpty())
            fuzzsupport::fault(QStringLiteral("a refusal with status %1").arg(head.refusal));
        return 0;
    }
    if (head.method.isEmpty() || head.path.isEmpty())
        fuzzsupport::fault(QStringLiteral("a head read without a method or a path"));
    if (head.method == "POST" ? head.contentLength < 0 : head.contentLength > 0)
        fuzzsupport::fault(QStringLiteral("a %1 read with the length %2")
                               .arg(QString::fromLatin1(head.method))
                               .arg(head.contentLength));
    return 0;
}
