// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace service {

// How much structure an XML text from outside may have before any XML reader sees it. An XML
// reader checks an element's attributes against each other (time growing with the square of
// their number) and a document tree grows with its depth and element count, so a text past these
// limits is refused as it arrives, in time that grows only with its length.
struct XmlLimits
{
    int maxDepth = 0;
    int maxAttributes = 0; // on one element
    qint64 maxElements = 0;
};

// A Web Connector call: envelope, Body, method, parameters; an optional Header with a little in it.
inline constexpr XmlLimits soapLimits{16, 16, 256};
// QuickBooks' answer to a request: qbXML nests a handful of levels, a status element carries a
// handful of attributes, and the answer for a large job runs to some hundred thousand elements.
inline constexpr XmlLimits qbxmlAnswerLimits{48, 16, 4000000};

// Follows the markup of an XML text piece by piece, counting elements, nesting and each start
// tag's attributes, without reading the text as XML: quotes, comments, CDATA sections and
// processing instructions are followed only so that what they hold is not counted. A document
// type declaration is refused as well (no entity is ever read). Bytes must be UTF-8 or another
// encoding in which the markup's characters are ASCII; a NUL byte (UTF-16 or UTF-32 text) is
// refused.
class XmlLimitScanner
{
public:
    explicit XmlLimitScanner(XmlLimits limits);

    // Scans the next piece. False once the text has broken a limit; error() then says which, and
    // further pieces are not looked at.
    bool feed(QByteArrayView bytes);
    bool feed(QStringView text);

    bool failed() const { return !m_error.isEmpty(); }
    const QString &error() const { return m_error; }
    qint64 elements() const { return m_elements; }

private:
    enum class State {
        Text,
        TagOpen,     // after '<'
        StartTag,    // in a start tag, outside quotes
        Quoted,      // in an attribute value
        EndTag,      // in an end tag
        Instruction, // in <? ... ?>
        Declaration, // after "<!", until it is known what follows
        Comment,
        CData,
    };

    template<typename Unit>
    bool scan(const Unit *units, qsizetype count);
    bool step(char16_t unit);
    bool fail(const QString &message);

    XmlLimits m_limits;
    State m_state = State::Text;
    char16_t m_quote = 0;
    char16_t m_previous = 0;       // the unit before, in a start tag or a closing sequence
    char16_t m_beforePrevious = 0; // and the one before it
    QString m_declaration;         // what followed "<!" so far
    int m_depth = 0;
    int m_attributes = 0;
    qint64 m_elements = 0;
    QString m_error;
};

} // namespace service
