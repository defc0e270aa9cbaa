// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace processor {
class RequestProcessor;
}
namespace common {
class UserInterface;
}

namespace qbxml {

// Asks QuickBooks, on the open session of the ticket, which qbXML versions it supports and returns
// the highest one exactly as QuickBooks wrote it (leading and trailing blanks removed), the first
// one when two are equal. A response that does not load or lists no version greater than 0 gives
// an empty text. The question is a document of its own that takes no request id and is neither
// logged nor kept.
//
// Throws processor::ProcessorError when the processor fails, and also when a listed version is
// not a number, so that the caller's error handler reports it like any failed exchange.
QString queryHostVersion(processor::RequestProcessor &processor, const QString &ticket);

// The request text to send: the XML declaration, a line break (CR LF), the version header and the
// body (the serialized request document). Versions from 2.0 on get the <?qbxml version="X.Y"?>
// processing instruction; older, empty or unreadable versions get the qbXML 1.x DOCTYPE with the
// version text, and every one of them except "1.1" first shows the warning that recommends
// updating QuickBooks 2002 Release 1.
QString buildRequestText(const QString &version, const QString &body, common::UserInterface &ui);
// What buildRequestText puts before the body (the declaration, the line break and the version
// header), for a caller that writes the body after it without joining the two.
QString requestTextHead(const QString &version, common::UserInterface &ui);
// The head and the body joined into the request text, made at its exact size.
QString joinRequestText(const QString &head, const QString &body);

// The qbXML 1.x DOCTYPE declaration for the version text, e.g. for "1.0":
// <!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD 1.0//EN' 'http://developer.intuit.com'>
QString qbxml1Doctype(const QString &version);

} // namespace qbxml
