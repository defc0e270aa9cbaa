// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

namespace standin {

// The stand-in's response document to a qbXML request document (see standinprocessor.h for what
// it answers), or nothing when the text has no well-formed QBXMLMsgsRq element, which the request
// processor refuses as a whole. This is a scanner of tags, not an XML parser: enough for the
// layer's tests, which send well-formed qbXML.
std::optional<std::wstring> answerRequest(const std::wstring &request);

} // namespace standin
