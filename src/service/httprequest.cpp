// SPDX-License-Identifier: GPL-3.0-or-later
#include "httprequest.h"

#include <QList>

namespace service {

namespace {

// A length of up to 18 digits fits in qint64 with room to spare.
constexpr qsizetype longestLength = 18;

bool isTokenCharacter(char character)
{
    // Letters, digits and the listed punctuation are the token characters of HTTP. These are all
    // that method and header names may use.
    if ((character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z')
        || (character >= '0' && character <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(character);
}

bool isToken(QByteArrayView text)
{
    // An empty text is not a token, so an empty method or header name is refused.
    if (text.isEmpty())
        return false;
    for (const char character : text) {
        if (!isTokenCharacter(character))
            return false;
    }
    return true;
}

// Only refusal and reason are set. The other fields keep their defaults, which callers ignore when
// refusal is non-zero.
HttpRequestHead refused(int status, const QString &reason)
{
    HttpRequestHead head;
    head.refusal = status;
    head.refusalReason = reason;
    return head;
}

} // namespace

HeadEnd findHeadEnd(QByteArrayView buffer)
{
    HeadEnd end;
    // Each LF must follow a CR. The first bare LF ends the search, even if a complete head would
    // have followed it.
    for (qsizetype index = 0; index < buffer.size(); ++index) {
        if (buffer.at(index) != '\n')
            continue;
        // An LF at index 0 has no CR before it, so a buffer starting with LF is refused.
        if (index == 0 || buffer.at(index - 1) != '\r') {
            end.bareLineFeed = true;
            return end;
        }
        // CR LF CR LF: the blank line.
        if (index >= 3 && buffer.at(index - 2) == '\n' && buffer.at(index - 3) == '\r') {
            // For example, "GET / HTTP/1.1\r\n\r\n" has its second LF at index 17, with LF and CR
            // at 15 and 14, so the length is 18.
            end.length = index + 1;
            return end;
        }
    }
    return end;
}

HttpRequestHead readRequestHead(QByteArrayView head)
{
    // Trailing CR LF pairs are removed, so the blank line does not become an empty header line.
    while (head.endsWith("\r\n"))
        head.chop(2);
    QList<QByteArrayView> lines;
    // Splitting uses "<=" so an empty head still yields one empty line. That line then fails the
    // request-line check.
    for (qsizetype start = 0; start <= head.size();) {
        qsizetype end = head.indexOf("\r\n", start);
        if (end < 0)
            end = head.size();
        lines.append(head.sliced(start, end - start));
        start = end + 2;
    }

    // The request line is split on each single space. A doubled space creates an empty part, so
    // the line has more than three parts or an empty target and is refused.
    const QList<QByteArrayView> requestLine = [&lines] {
        QList<QByteArrayView> parts;
        const QByteArrayView line = lines.value(0);
        qsizetype start = 0;
        while (true) {
            const qsizetype space = line.indexOf(' ', start);
            parts.append(line.sliced(start, (space < 0 ? line.size() : space) - start));
            if (space < 0)
                return parts;
            start = space + 1;
        }
    }();
    if (requestLine.size() != 3 || !isToken(requestLine.at(0)) || requestLine.at(1).isEmpty())
        return refused(400, QStringLiteral("Not an HTTP request"));
    const QByteArrayView version = requestLine.at(2);
    if (!version.startsWith("HTTP/"))
        return refused(400, QStringLiteral("Not an HTTP request"));
    // A version of another form gets 505. A third part that is not HTTP/ at all gets 400.
    if (version != "HTTP/1.1" && version != "HTTP/1.0")
        return refused(505, QStringLiteral("Only HTTP/1.0 and HTTP/1.1 are served"));

    HttpRequestHead request;
    request.method = requestLine.at(0).toByteArray();
    // The target is a path ("/qbwc"), or a whole address whose path is taken.
    QByteArrayView target = requestLine.at(1);
    for (const QByteArrayView scheme : {QByteArrayView("http://"), QByteArrayView("https://")}) {
        if (target.startsWith(scheme)) {
            const qsizetype path = target.indexOf('/', scheme.size());
            target = path < 0 ? QByteArrayView("/") : target.sliced(path);
        }
    }
    if (!target.startsWith('/'))
        return refused(400, QStringLiteral("The request's target is not a path"));
    const qsizetype query = target.indexOf('?');
    // "/qbwc?wsdl" becomes "/qbwc", so a query never changes which page is served.
    request.path = (query < 0 ? target : target.first(query)).toByteArray();
    // HTTP/1.1 keeps the connection open by default and HTTP/1.0 does not. A Connection header may
    // change either.
    request.keepAlive = version == "HTTP/1.1";

    bool transferEncoding = false;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const QByteArrayView line = lines.at(index);
        // A line folded onto the one before is an old form that readers disagree on.
        if (line.startsWith(' ') || line.startsWith('\t'))
            return refused(400, QStringLiteral("Folded header lines are not accepted"));
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0, or a name with a space before the colon such as "Host :", fails
        // the token test.
        if (colon <= 0 || !isToken(line.first(colon)))
            return refused(400, QStringLiteral("A header line does not read"));
        // Header names are compared lower-cased. Values are trimmed of surrounding whitespace.
        const QByteArray name = line.first(colon).toByteArray().toLower();
        const QByteArray value = line.sliced(colon + 1).trimmed().toByteArray();
        if (name == "content-length") {
            // A second Content-Length is refused even when it repeats the same value.
            if (request.contentLength >= 0)
                return refused(400, QStringLiteral("The request gives its length more than once"));
            // Only 1 to 18 plain digits are accepted, so "+5", "-1" and "1e3" are refused. The
            // largest accepted value, eighteen nines, fits in qint64, so toLongLong cannot
            // overflow.
            const bool digits = !value.isEmpty() && value.size() <= longestLength
                && std::all_of(value.begin(), value.end(), [](char character) {
                       return character >= '0' && character <= '9';
                   });
            if (!digits)
                return refused(400, QStringLiteral("The request's length does not read"));
            request.contentLength = value.toLongLong();
        } else if (name == "transfer-encoding") {
            transferEncoding = true;
        } else if (name == "connection") {
            // Options are comma-separated, and the last "close" or "keep-alive" wins. For example,
            // "keep-alive, close" gives false.
            for (const QByteArray &option : value.toLower().split(',')) {
                if (option.trimmed() == "close")
                    request.keepAlive = false;
                else if (option.trimmed() == "keep-alive")
                    request.keepAlive = true;
            }
        } else if (name == "expect") {
            // When Expect appears more than once, the last one decides.
            request.expectContinue = value.toLower() == "100-continue";
        }
    }

    if (transferEncoding && request.contentLength >= 0)
        return refused(400, QStringLiteral("The request gives both a length and a transfer coding"));
    // POST with a transfer coding gets 501 and POST with no length gets 411. Any other method may
    // give "Content-Length: 0" but no longer length.
    if (request.method == "POST") {
        if (transferEncoding)
            return refused(501, QStringLiteral("Requests must give their length"));
        if (request.contentLength < 0)
            return refused(411, QStringLiteral("Requests must give their length"));
    } else if (transferEncoding || request.contentLength > 0) {
        // A body on a request that has none would be read as the next request.
        return refused(400,
                       QStringLiteral("A %1 request carries no body")
                           .arg(QString::fromLatin1(request.method)));
    }
    return request;
}

} // namespace service
