// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxmlanswer.h"

#include <cwctype>
#include <string_view>

namespace standin {

namespace {

struct Tag
{
    std::wstring_view name;
    std::wstring_view attributes;
    // Set when the tag begins with "</"; the slash is removed before the name is split off.
    bool closing = false;
    // Set when a slash comes just before '>'; that slash is removed too, so it never ends up in
    // the name or the attributes.
    bool empty = false; // <name/>
};

// The next element tag at or after the position, skipping text, comments, processing instructions
// and the DOCTYPE declaration; nothing at the end of the text or on a tag that does not end.
std::optional<Tag> nextTag(std::wstring_view text, std::size_t &position)
{
    // Each round either returns a tag or skips one declaration, comment or processing instruction
    // and scans again from just after it.
    while (true) {
        const std::size_t start = text.find(L'<', position);
        if (start == std::wstring_view::npos)
            return std::nullopt;
        const std::wstring_view rest = text.substr(start);
        if (rest.starts_with(L"<?") || rest.starts_with(L"<!")) {
            // Comments end at "-->", processing instructions at "?>", and other "<!" declarations
            // at the first '>'.
            const std::wstring_view terminator = rest.starts_with(L"<!--") ? L"-->"
                : rest.starts_with(L"<?")                                  ? L"?>"
                                                                           : L">";
            // The search starts two characters in so that the opening "<?" cannot supply the "?"
            // of its own "?>", as in "<?>".
            const std::size_t end = text.find(terminator, start + 2);
            if (end == std::wstring_view::npos)
                return std::nullopt;
            position = end + terminator.size();
            continue;
        }
        // The tag ends at the first '>' outside a quoted attribute value.
        wchar_t quote = 0;
        std::size_t end = start + 1;
        for (; end < text.size(); ++end) {
            const wchar_t character = text[end];
            if (quote != 0) {
                if (character == quote)
                    quote = 0;
            } else if (character == L'"' || character == L'\'') {
                quote = character;
            } else if (character == L'>') {
                break;
            }
        }
        // Running off the end without a closing '>' means the tag never ends, so nothing is
        // returned.
        if (end == text.size())
            return std::nullopt;
        // position moves past '>' now, so the next call resumes after this tag whatever its kind.
        position = end + 1;

        Tag tag;
        // inside is the text between '<' and '>'; for <a b="1"/> the slash is stripped so the name
        // is a, the attributes are b="1" with a leading space, and empty is set.
        std::wstring_view inside = text.substr(start + 1, end - start - 1);
        if (inside.starts_with(L'/')) {
            tag.closing = true;
            inside.remove_prefix(1);
        }
        if (inside.ends_with(L'/')) {
            tag.empty = true;
            inside.remove_suffix(1);
        }
        std::size_t nameEnd = 0;
        while (nameEnd < inside.size() && !std::iswspace(inside[nameEnd]))
            ++nameEnd;
        tag.name = inside.substr(0, nameEnd);
        // attributes keeps its leading whitespace, which attributeValue uses to recognise where a
        // name starts.
        tag.attributes = inside.substr(nameEnd);
        return tag;
    }
}

// The raw value of an attribute (entity references left as they are); nothing when it is absent.
std::optional<std::wstring_view> attributeValue(std::wstring_view attributes, std::wstring_view name)
{
    std::size_t position = 0;
    // Every occurrence of name is tried in turn; position moves past it before any check so that a
    // rejected match is never found again.
    while ((position = attributes.find(name, position)) != std::wstring_view::npos) {
        // A match counts only at the start or after whitespace, so looking for requestID does not
        // stop inside xrequestID.
        const bool startsName = position == 0 || std::iswspace(attributes[position - 1]);
        std::size_t cursor = position + name.size();
        position = cursor;
        if (!startsName)
            continue;
        while (cursor < attributes.size() && std::iswspace(attributes[cursor]))
            ++cursor;
        // An occurrence not followed by '=' (whitespace allowed) is skipped, for instance the name
        // appearing inside another value.
        if (cursor >= attributes.size() || attributes[cursor] != L'=')
            continue;
        ++cursor;
        while (cursor < attributes.size() && std::iswspace(attributes[cursor]))
            ++cursor;
        if (cursor >= attributes.size())
            return std::nullopt;
        // The value runs from the opening quote to the next identical quote; for ` requestID =
        // "7"` the cursor lands on the first '"' and the result is 7.
        const wchar_t quote = attributes[cursor];
        const std::size_t end = attributes.find(quote, cursor + 1);
        // An unquoted or unclosed value ends the search with nothing instead of looking at later
        // occurrences.
        if ((quote != L'"' && quote != L'\'') || end == std::wstring_view::npos)
            return std::nullopt;
        return attributes.substr(cursor + 1, end - cursor - 1);
    }
    return std::nullopt;
}

// Attributes of a successful response: the requestID copied raw when the request had one, then a
// fixed success status, e.g. ` requestID="7" statusCode="0" ...`.
std::wstring statusAttributes(std::optional<std::wstring_view> requestId)
{
    std::wstring attributes;
    if (requestId)
        attributes += L" requestID=\"" + std::wstring(*requestId) + L"\"";
    return attributes + L" statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"Status OK\"";
}

// What a current QuickBooks Desktop says about itself.
std::wstring hostQueryAnswer(std::optional<std::wstring_view> requestId)
{
    // The host fields are fixed text; only the requestID varies between answers.
    std::wstring answer = L"<HostQueryRs" + statusAttributes(requestId)
        + L"><HostRet><ProductName>Corvix stand-in request processor"
          L"</ProductName><MajorVersion>33</MajorVersion>"
          L"<MinorVersion>0</MinorVersion><Country>US</Country>";
    // One SupportedQBXMLVersion element per listed version, in list order.
    for (const wchar_t *version : {L"1.0",
                                   L"1.1",
                                   L"2.0",
                                   L"2.1",
                                   L"3.0",
                                   L"4.0",
                                   L"4.1",
                                   L"5.0",
                                   L"6.0",
                                   L"7.0",
                                   L"8.0",
                                   L"9.0",
                                   L"10.0",
                                   L"11.0",
                                   L"12.0",
                                   L"13.0",
                                   L"14.0",
                                   L"15.0",
                                   L"16.0"})
        answer += L"<SupportedQBXMLVersion>" + std::wstring(version) + L"</SupportedQBXMLVersion>";
    return answer
        + L"<IsAutomaticLogin>false</IsAutomaticLogin><QBFileMode>SingleUser</QBFileMode>"
          L"</HostRet></HostQueryRs>";
}

} // namespace

std::optional<std::wstring> answerRequest(const std::wstring &request)
{
    std::size_t position = 0;
    std::optional<Tag> tag;
    // Skips tags until the first opening or empty QBXMLMsgsRq tag; a closing tag of that name does
    // not count.
    do {
        tag = nextTag(request, position);
    } while (tag && (tag->closing || tag->name != L"QBXMLMsgsRq"));
    if (!tag)
        return std::nullopt;

    std::wstring answers;
    // An empty <QBXMLMsgsRq/> gets a response whose QBXMLMsgsRs holds no answers.
    if (!tag->empty) {
        // depth counts open elements below QBXMLMsgsRq: a closing tag at depth 0 ends QBXMLMsgsRq,
        // and an opening tag at depth 0 is a request.
        int depth = 0;
        while (true) {
            tag = nextTag(request, position);
            // Running out of tags before QBXMLMsgsRq closes fails the whole document.
            if (!tag)
                return std::nullopt;
            // Closing tag names are not matched against opening ones; only their count matters.
            if (tag->closing) {
                if (depth == 0)
                    break; // the end of QBXMLMsgsRq
                --depth;
                continue;
            }
            if (depth == 0) {
                // Each direct child must be named ...Rq; any other child fails the whole document,
                // so no partial answer is produced.
                if (!tag->name.ends_with(L"Rq"))
                    return std::nullopt;
                const std::optional<std::wstring_view> requestId
                    = attributeValue(tag->attributes, L"requestID");
                if (tag->name == L"HostQueryRq") {
                    answers += hostQueryAnswer(requestId);
                } else {
                    std::wstring responseName(tag->name);
                    // Replacing the final 'q' turns, for instance, CustomerQueryRq into
                    // CustomerQueryRs.
                    responseName.back() = L's';
                    answers += L"<" + responseName + statusAttributes(requestId) + L"/>";
                }
                answers += L"\r\n";
            }
            // Empty elements open nothing, so only non-empty tags raise depth; the children of a
            // request, at depth 1 or more, are passed over.
            if (!tag->empty)
                ++depth;
        }
    }
    // The answers, each followed by CRLF and in request order, are wrapped in a fixed prolog and
    // QBXML envelope.
    return L"<?xml version=\"1.0\" ?>\r\n<QBXML>\r\n<QBXMLMsgsRs>\r\n" + answers
        + L"</QBXMLMsgsRs>\r\n</QBXML>\r\n";
}

} // namespace standin
