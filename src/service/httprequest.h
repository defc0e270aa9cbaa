// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace service {

// Where the head of the request at the start of a buffer ends.
struct HeadEnd
{
    qsizetype length = -1;     // the head's length with its blank line; -1 while incomplete
    bool bareLineFeed = false; // a line ends in LF alone: the request is refused
};

// Looks for the blank line that ends a request's head. Only CR LF ends a line: a request whose
// lines end in LF alone is refused rather than read the way some other reader might read it.
HeadEnd findHeadEnd(QByteArrayView buffer);

// A request's head as the service reads it: HTTP/1.0 or HTTP/1.1, at most one length, which
// must be plain digits. Anything that would leave where the request ends in doubt is refused.
struct HttpRequestHead
{
    int refusal = 0;       // an HTTP status when the request is refused, 0 when it is read
    QString refusalReason; // why, for the log and the answer

    QByteArray method;
    QByteArray path; // without a query
    bool keepAlive = true;
    qint64 contentLength = -1; // -1 when the request gives none
    bool expectContinue = false;
};

// Reads a head (as findHeadEnd found it, blank line included or not). A request that may carry a
// body (POST) must give its length; one that may not (GET) must not send one.
HttpRequestHead readRequestHead(QByteArrayView head);

} // namespace service
