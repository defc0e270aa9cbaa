// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestreader.h"

#include "qbxmlrules.h"
#include "sandboxerrors.h"

#include <QHash>
#include <QRegularExpression>
#include <QVarLengthArray>
#include <QXmlStreamReader>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace processor::sandbox {

namespace {

[[noreturn]] void reject(const QString &detail)
{
    throw RequestRejected(ParseError, detail);
}

bool isBlank(const QString &text)
{
    for (const QChar character : text) {
        if (character != QLatin1Char(' ') && character != QLatin1Char('\t')
            && character != QLatin1Char('\n') && character != QLatin1Char('\r'))
            return false;
    }
    return true;
}

// A reader given its text in pieces as it asks for them, which reads exactly as the whole text
// given at once. Given a whole text, the reader keeps a UTF-8 copy (three bytes reserved a
// character) and decodes it again: for a large job's request several times the text's own size.
// Each piece is given as characters, so that Latin-1 bytes are read as the characters they are,
// whatever encoding the text's declaration names.
class PieceReader : public QXmlStreamReader
{
public:
    // The text must outlive the reader.
    explicit PieceReader(RequestText text)
        : m_text(text)
    {
        feed();
    }

    // Stands in for QXmlStreamReader::readNext (called on a PieceReader): when the pieces given
    // so far end before the document does, the next one is added and reading goes on.
    TokenType readNext()
    {
        for (;;) {
            const TokenType token = QXmlStreamReader::readNext();
            if (token != Invalid || error() != PrematureEndOfDocumentError || !feed())
                return token;
        }
    }

private:
    bool feed()
    {
        constexpr qsizetype pieceSize = 64 * 1024;
        if (m_fed >= m_text.size())
            return false;
        qsizetype end = qMin(m_fed + pieceSize, m_text.size());
        if (end < m_text.size() && m_text.isHighSurrogateAt(end - 1))
            ++end; // a surrogate pair stays in one piece
        addData(m_text.mid(m_fed, end - m_fed));
        m_fed = end;
        return true;
    }

    const RequestText m_text;
    qsizetype m_fed = 0;
};

QString position(const QXmlStreamReader &reader)
{
    return QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
}

// qbXML nests elements a handful of levels deep. A document nested far deeper is refused before
// the recursion below (and the checks that walk the nodes) could run out of stack.
constexpr int maximumDepth = 64;

// The element's name as a shared text: a large document names the same few hundred elements
// hundreds of thousands of times, and each name of its own would be one more allocation.
QString elementName(QStringView name)
{
    // Each key views the text of its own value, which stays where it is while the hash grows.
    thread_local QHash<QStringView, QString> names;
    const auto known = names.constFind(name);
    if (known != names.constEnd())
        return known.value();
    const QString text = name.toString();
    if (names.size() < 4096) // a document of made-up names does not grow it without end
        names.insert(QStringView(text), text);
    return text;
}

QString elementName(QLatin1StringView name)
{
    QVarLengthArray<char16_t, 128> characters(name.size());
    for (qsizetype index = 0; index < name.size(); ++index)
        characters[index] = char16_t(uchar(name.data()[index]));
    return elementName(QStringView(characters.data(), characters.size()));
}

// Reads the element the reader stands on, with everything inside it; depth counts the elements
// it stands in, itself included.
XmlNode readElement(PieceReader &reader, int depth = 1)
{
    if (depth > maximumDepth)
        reject(QStringLiteral("elements nested more than %1 deep at %2")
                   .arg(maximumDepth)
                   .arg(position(reader)));
    XmlNode node;
    node.name = elementName(reader.name());
    if (!reader.namespaceUri().isEmpty() || !reader.namespaceDeclarations().isEmpty())
        reject(QStringLiteral("element %1 uses a namespace (%2); qbXML has none")
                   .arg(node.name, position(reader)));
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            node.children.append(readElement(reader, depth + 1));
            break;
        case QXmlStreamReader::Characters:
            node.text += reader.text();
            break;
        case QXmlStreamReader::EndElement:
            return node;
        case QXmlStreamReader::EntityReference:
            reject(QStringLiteral("entity reference &%1; at %2")
                       .arg(reader.name().toString(), position(reader)));
        default:
            break; // comments and processing instructions carry no data
        }
    }
    reject(QStringLiteral("not well-formed: %1 at %2").arg(reader.errorString(), position(reader)));
}

// The one DOCTYPE QuickBooks knows: qbXML's public identifier with its version, in either
// quote, optionally followed by a system identifier. An internal subset (entity declarations and
// the like) never matches, and nothing of the DOCTYPE is ever fetched.
QString doctypeVersion(QXmlStreamReader &reader)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^<!DOCTYPE\s+QBXML\s+PUBLIC\s+(["'])-//INTUIT//DTD QBXML QBD ([0-9]+\.[0-9]+)//EN\1(?:\s+(["'])[^"'\[\]<>]*\3)?\s*>$)"));
    const QString doctype = reader.text().toString().trimmed();
    if (!reader.entityDeclarations().isEmpty() || !reader.notationDeclarations().isEmpty())
        reject(QStringLiteral("the DOCTYPE declares entities or notations"));
    const QRegularExpressionMatch match = pattern.match(doctype);
    if (!match.hasMatch())
        reject(QStringLiteral("a DOCTYPE other than qbXML's: %1").arg(doctype.left(200)));
    return match.captured(2);
}

QString instructionVersion(const QString &data)
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*version\s*=\s*(["'])([^"']*)\1\s*$)"));
    const QRegularExpressionMatch match = pattern.match(data);
    if (!match.hasMatch())
        reject(QStringLiteral("the qbxml processing instruction names no version: %1").arg(data));
    return match.captured(2);
}

void checkAttributes(const XmlNode &node, const QList<AttributeRule> &rules)
{
    for (const auto &attribute : node.attributes) {
        const AttributeRule *rule = nullptr;
        for (const AttributeRule &candidate : rules) {
            if (candidate.name == attribute.first)
                rule = &candidate;
        }
        if (!rule)
            reject(
                QStringLiteral("attribute %1 is not allowed on %2").arg(attribute.first, node.name));
        if (!rule->values.isEmpty() && !rule->values.contains(attribute.second))
            reject(QStringLiteral("attribute %1 of %2 has the value \"%3\"")
                       .arg(attribute.first, node.name, attribute.second));
    }
    for (const AttributeRule &rule : rules) {
        if (rule.required && !node.hasAttribute(rule.name))
            reject(QStringLiteral("%1 needs the attribute %2").arg(node.name, rule.name));
    }
}

bool nullable(const Particle &particle);

bool nullableContent(const Particle &particle)
{
    switch (particle.kind) {
    case Particle::Kind::Element:
        return false;
    case Particle::Kind::Sequence:
        for (const Particle &child : particle.children) {
            if (!nullable(child))
                return false;
        }
        return true;
    case Particle::Kind::Choice:
        for (const Particle &child : particle.children) {
            if (nullable(child))
                return true;
        }
        return false;
    }
    return false;
}

bool nullable(const Particle &particle)
{
    return particle.minOccurs == 0 || nullableContent(particle);
}

// True when an element of that name can begin the particle.
bool canStart(const Particle &particle, const QString &name)
{
    switch (particle.kind) {
    case Particle::Kind::Element:
        return particle.name == name;
    case Particle::Kind::Sequence:
        for (const Particle &child : particle.children) {
            if (canStart(child, name))
                return true;
            if (!nullable(child))
                return false;
        }
        return false;
    case Particle::Kind::Choice:
        for (const Particle &child : particle.children) {
            if (canStart(child, name))
                return true;
        }
        return false;
    }
    return false;
}

QStringList firstNames(const Particle &particle)
{
    if (particle.kind == Particle::Kind::Element)
        return {particle.name};
    QStringList names;
    for (const Particle &child : particle.children) {
        names += firstNames(child);
        if (particle.kind == Particle::Kind::Sequence && !nullable(child))
            break;
    }
    return names;
}

void checkElement(XmlNode &node, const Particle &rule, int version);

// Matches a list of sibling elements against a content model. qbXML's content models are
// deterministic (each element name picks one path), so a greedy walk decides like a validator.
class ContentMatcher
{
public:
    ContentMatcher(XmlNode &parent, int version)
        : m_parent(parent)
        , m_version(version)
    {}

    void matchAll(const QList<Particle> &sequence)
    {
        for (const Particle &particle : sequence)
            match(particle);
        if (m_position < m_parent.children.size())
            reject(QStringLiteral("element %1 is not expected at this place in %2")
                       .arg(m_parent.children.at(m_position).name, m_parent.name));
    }

private:
    void match(const Particle &particle)
    {
        int count = 0;
        while ((particle.maxOccurs < 0 || count < particle.maxOccurs)
               && m_position < m_parent.children.size()
               && canStart(particle, m_parent.children.at(m_position).name)) {
            const qsizetype before = m_position;
            matchOnce(particle);
            ++count;
            if (m_position == before)
                break;
        }
        if (count < particle.minOccurs && !(count == 0 && nullableContent(particle)))
            reject(QStringLiteral("%1 lacks a required element (%2)")
                       .arg(m_parent.name, firstNames(particle).join(QLatin1String(" | "))));
    }

    void matchOnce(const Particle &particle)
    {
        switch (particle.kind) {
        case Particle::Kind::Element:
            checkElement(m_parent.children[m_position], particle, m_version);
            ++m_position;
            break;
        case Particle::Kind::Sequence:
            for (const Particle &child : particle.children)
                match(child);
            break;
        case Particle::Kind::Choice: {
            const QString name = m_parent.children.at(m_position).name;
            for (const Particle &branch : particle.children) {
                if (canStart(branch, name)) {
                    match(branch);
                    break;
                }
            }
            break;
        }
        }
    }

    XmlNode &m_parent;
    int m_version;
    qsizetype m_position = 0;
};

void checkElement(XmlNode &node, const Particle &rule, int version)
{
    if (rule.sinceVersion > version)
        reject(QStringLiteral("element %1 is newer than the declared qbXML version").arg(node.name));
    checkAttributes(node, rule.attributes);
    node.rule = &rule;
    if (rule.type == ValueType::Complex) {
        if (!isBlank(node.text))
            reject(QStringLiteral("element %1 holds text").arg(node.name));
        ContentMatcher(node, version).matchAll(rule.children);
        return;
    }
    if (!node.children.isEmpty())
        reject(QStringLiteral("element %1 holds elements").arg(node.name));
    // A value of a type converted per request is judged by its request (runRequest), so it is
    // not checked here.
    bool valid = isConvertedPerRequest(rule.type) || isValidValue(rule.type, node.text);
    if (valid && rule.type == ValueType::Enumeration)
        valid = rule.enumeration.contains(node.text);
    if (valid && rule.type == ValueType::Integer) {
        const qint64 value = node.text.simplified().toLongLong();
        valid = (!rule.hasMinimum || value >= rule.minimum)
            && (!rule.hasMaximum || value <= rule.maximum);
    }
    // A value that does not convert is answered by its own request (runRequest); the document
    // goes on.
    if (!valid && !isConvertedPerRequest(rule.type))
        reject(QStringLiteral("\"%1\" is not a valid value of %2").arg(node.text, node.name));
}

const QList<AttributeRule> &messageSetAttributes()
{
    static const QList<AttributeRule> attributes = {
        {QStringLiteral("onError"),
         true,
         {QStringLiteral("continueOnError"),
          QStringLiteral("rollbackOnError"),
          QStringLiteral("stopOnError")}},
        {QStringLiteral("oldMessageSetID"), false, {}},
        {QStringLiteral("newMessageSetID"), false, {}},
        {QStringLiteral("responseData"),
         false,
         {QStringLiteral("includeAll"), QStringLiteral("includeNone")}},
    };
    return attributes;
}

// The message set's attributes, checked, into the document.
void readMessageSetAttributes(const XmlNode &messageSet, RequestDocument &document)
{
    checkAttributes(messageSet, messageSetAttributes());
    const QString onError = messageSet.attribute(QStringLiteral("onError"));
    document.onError = onError == QLatin1String("continueOnError") ? OnError::ContinueOnError
        : onError == QLatin1String("rollbackOnError")              ? OnError::RollbackOnError
                                                                   : OnError::StopOnError;
    document.includeResponseData
        = messageSet.attribute(QStringLiteral("responseData")) != QLatin1String("includeNone");
}

void checkRequest(XmlNode &request, int version)
{
    const Particle *rule = requestRule(request.name);
    if (!rule)
        reject(QStringLiteral("the sandbox does not support %1").arg(request.name));
    checkElement(request, *rule, version);
}

void readMessageSet(XmlNode &messageSet, RequestDocument &document)
{
    checkAttributes(messageSet, messageSetAttributes());
    if (!isBlank(messageSet.text))
        reject(QStringLiteral("QBXMLMsgsRq holds text"));
    readMessageSetAttributes(messageSet, document);
    for (XmlNode &request : messageSet.children)
        checkRequest(request, document.versionValue);
    document.requests = messageSet.children;
}

// The name and attributes of the element the reader stands on, without its content; nothing
// when it uses a namespace.
std::optional<XmlNode> startTag(const QXmlStreamReader &reader)
{
    if (!reader.namespaceUri().isEmpty() || !reader.namespaceDeclarations().isEmpty())
        return std::nullopt;
    XmlNode node;
    node.name = reader.name().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    for (const QXmlStreamAttribute &attribute : attributes)
        node.attributes.append({attribute.qualifiedName().toString(), attribute.value().toString()});
    return node;
}

} // namespace

RequestDocument readRequestDocument(RequestText text)
{
    PieceReader reader(text);
    RequestDocument document;
    XmlNode root;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (reader.documentVersion() != QLatin1String("1.0"))
                reject(QStringLiteral("XML version %1").arg(reader.documentVersion()));
            break;
        case QXmlStreamReader::DTD: {
            const QString version = doctypeVersion(reader);
            if (document.version.isEmpty())
                document.version = version;
            break;
        }
        case QXmlStreamReader::ProcessingInstruction:
            if (!haveRoot && reader.processingInstructionTarget() == QLatin1String("qbxml")
                && document.version.isEmpty())
                document.version
                    = instructionVersion(reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::StartElement:
            root = readElement(reader);
            haveRoot = true;
            break;
        case QXmlStreamReader::EntityReference:
            reject(QStringLiteral("entity reference &%1;").arg(reader.name().toString()));
        default:
            break;
        }
    }
    if (reader.hasError())
        reject(
            QStringLiteral("not well-formed: %1 at %2").arg(reader.errorString(), position(reader)));
    if (!haveRoot)
        reject(QStringLiteral("no document element"));
    if (document.version.isEmpty())
        reject(QStringLiteral("no qbXML version: neither <?qbxml version=\"...\"?> nor the qbXML "
                              "DOCTYPE"));
    if (!supportedVersions().contains(document.version))
        throw RequestRejected(UnknownQbxmlVersion,
                              QStringLiteral("unknown qbXML version %1").arg(document.version));
    document.versionValue = versionNumber(document.version);

    if (root.name != QLatin1String("QBXML"))
        reject(QStringLiteral("the document element is %1, not QBXML").arg(root.name));
    if (!root.attributes.isEmpty())
        reject(QStringLiteral("QBXML takes no attributes"));
    if (!isBlank(root.text))
        reject(QStringLiteral("QBXML holds text"));
    if (root.children.size() > 1)
        reject(QStringLiteral("QBXML holds more than one message set"));
    if (root.children.isEmpty())
        return document;
    XmlNode &messageSet = root.children.first();
    if (messageSet.name != QLatin1String("QBXMLMsgsRq"))
        reject(QStringLiteral("the sandbox does not support %1").arg(messageSet.name));
    document.hasMessageSet = true;
    readMessageSet(messageSet, document);
    return document;
}

namespace {

// Reads text of the plain form that the sandbox's XmlWriter and the import's request writer give
// (elements with attributes in double quotes, text with the five predefined entities and
// character references, nothing else) without a stream reader, which costs more to set up than
// such a fragment costs to read and more per element than a large request document needs.
// Anything else (comments, CDATA, namespaces, characters XML does not allow, carriage returns in
// content, a fault) makes it give up, and the stream reader reads the text instead, with its own
// rules and refusals: where this reader reads a text, it reads it as the stream reader does.
//
// It reads characters (Char QChar) or Latin-1 bytes (Char char), each byte the character of its
// code.
inline char16_t codeOf(QChar character)
{
    return character.unicode();
}
inline char16_t codeOf(char character)
{
    return char16_t(uchar(character));
}
inline QStringView viewOf(const QChar *start, qsizetype size)
{
    return QStringView(start, size);
}
inline QLatin1StringView viewOf(const char *start, qsizetype size)
{
    return QLatin1StringView(start, size);
}
inline QString textOf(QStringView view)
{
    return view.toString();
}
inline QString textOf(QLatin1StringView view)
{
    return QString(view);
}

template<typename Char>
class PlainReader
{
public:
    // With compact, each element's lists are kept without the room their growth left: a large
    // request's tree is held while it is carried out (a stored record's small tree is not worth
    // the reallocations).
    PlainReader(const Char *begin, const Char *end, bool compact = false)
        : m_end(end)
        , m_at(begin)
        , m_compact(compact)
    {}

    bool atEnd() const { return m_at == m_end; }
    bool startsWith(QLatin1StringView text) const
    {
        return m_end - m_at >= text.size() && viewOf(m_at, text.size()) == text;
    }
    void skip(qsizetype count) { m_at += count; }

    void skipSpace()
    {
        while (m_at != m_end
               && (codeOf(*m_at) == u' ' || codeOf(*m_at) == u'\t' || codeOf(*m_at) == u'\n'))
            ++m_at;
    }
    // White space where a reader keeps none (the prolog, after the document element), carriage
    // returns included.
    void skipSpaceAndReturns()
    {
        while (m_at != m_end
               && (codeOf(*m_at) == u' ' || codeOf(*m_at) == u'\t' || codeOf(*m_at) == u'\n'
                   || codeOf(*m_at) == u'\r'))
            ++m_at;
    }

    bool name(QString &out)
    {
        const Char *start = m_at;
        if (m_at == m_end || !isNameStart(codeOf(*m_at)))
            return false;
        while (m_at != m_end && isNameCharacter(codeOf(*m_at)))
            ++m_at;
        out = elementName(viewOf(start, m_at - start));
        return true;
    }

    // The element whose '<' the reader stands on, with everything inside it; depth counts the
    // elements it stands in, itself included.
    bool element(XmlNode &node, int depth)
    {
        bool selfClosed = false;
        if (!startTag(node, depth, selfClosed))
            return false;
        if (selfClosed)
            return true;
        std::vector<XmlNode> &gathered = gatheredChildren(depth);
        gathered.clear();
        for (;;) {
            if (!characters(node.text, u'<'))
                return false;
            ++m_at; // '<'
            if (m_at == m_end)
                return false;
            if (codeOf(*m_at) == u'/') {
                --m_at;
                takeGathered(node, gathered);
                if (m_compact && node.children.capacity() > node.children.size())
                    node.children.squeeze();
                return endTag(node.name);
            }
            --m_at;
            XmlNode child;
            if (!element(child, depth + 1))
                return false;
            if (node.children.isEmpty() && qsizetype(gathered.size()) < gatheredAtMost) {
                gathered.push_back(std::move(child));
            } else {
                takeGathered(node, gathered);
                node.children.append(std::move(child));
            }
        }
    }

    // The start tag the reader stands on: its name and attributes; selfClosed tells an empty
    // element written <Name/>.
    bool startTag(XmlNode &node, int depth, bool &selfClosed)
    {
        if (depth > maximumDepth || m_at == m_end || codeOf(*m_at) != u'<')
            return false;
        ++m_at; // '<'
        if (!name(node.name))
            return false;
        for (;;) {
            const Char *beforeSpace = m_at;
            skipSpace();
            if (m_at == m_end)
                return false;
            if (codeOf(*m_at) == u'/') {
                ++m_at;
                if (m_at == m_end || codeOf(*m_at) != u'>')
                    return false;
                ++m_at;
                selfClosed = true;
                return true;
            }
            if (codeOf(*m_at) == u'>') {
                ++m_at;
                selfClosed = false;
                return true;
            }
            if (m_at == beforeSpace)
                return false; // attributes are set apart by space
            QString attributeName;
            if (!name(attributeName) || attributeName.startsWith(QLatin1String("xml")))
                return false;
            for (const auto &attribute : std::as_const(node.attributes)) {
                if (attribute.first == attributeName)
                    return false;
            }
            skipSpace();
            if (m_at == m_end || codeOf(*m_at) != u'=')
                return false;
            ++m_at;
            skipSpace();
            if (m_at == m_end || codeOf(*m_at) != u'"')
                return false;
            ++m_at;
            QString value;
            if (!characters(value, u'"'))
                return false;
            ++m_at; // the closing quote
            node.attributes.append({attributeName, value});
        }
    }

    // The end tag of the named element, which the reader stands on.
    bool endTag(const QString &elementName)
    {
        if (!startsWith(QLatin1StringView("</")))
            return false;
        m_at += 2;
        const Char *start = m_at;
        while (m_at != m_end && isNameCharacter(codeOf(*m_at)))
            ++m_at;
        if (viewOf(start, m_at - start) != elementName)
            return false;
        skipSpace();
        if (m_at == m_end || codeOf(*m_at) != u'>')
            return false;
        ++m_at;
        return true;
    }

    // Blanks (spaces, tabs, line feeds) up to the next '<', which the reader then stands on.
    bool blanksToTag()
    {
        skipSpace();
        return m_at != m_end && codeOf(*m_at) == u'<';
    }

    // A processing instruction <?target data?> the reader stands on: its target and data; only
    // plain characters, and data set apart from the target by a space.
    bool instruction(QString &target, QString &data)
    {
        if (!startsWith(QLatin1StringView("<?")))
            return false;
        m_at += 2;
        if (!name(target))
            return false;
        if (m_at == m_end || codeOf(*m_at) != u' ')
            return false;
        skipSpace();
        const Char *start = m_at;
        while (m_at != m_end && !startsWith(QLatin1StringView("?>"))) {
            if (!isPlain(codeOf(*m_at)))
                return false;
            ++m_at;
        }
        if (m_at == m_end)
            return false;
        data = textOf(viewOf(start, m_at - start));
        m_at += 2;
        return true;
    }

private:
    // An element's children are gathered in a list of their depth and go into the element's
    // own list once, at its exact size, instead of that list being made anew as it grows. An
    // element of more children (an estimate of thousands of lines) takes the rest straight into
    // its list. The lists serve every reader of the thread: a reader reads no other document
    // while it reads one.
    static constexpr qsizetype gatheredAtMost = 64;
    static std::vector<XmlNode> &gatheredChildren(int depth)
    {
        thread_local std::array<std::vector<XmlNode>, maximumDepth + 1> lists;
        return lists[depth];
    }
    static void takeGathered(XmlNode &node, std::vector<XmlNode> &gathered)
    {
        if (gathered.empty())
            return;
        node.children.reserve(node.children.size() + qsizetype(gathered.size()));
        for (XmlNode &child : gathered)
            node.children.append(std::move(child));
        gathered.clear();
    }

    static bool isNameStart(char16_t code)
    {
        return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || code == '_';
    }
    static bool isNameCharacter(char16_t code)
    {
        return isNameStart(code) || (code >= '0' && code <= '9') || code == '-' || code == '.';
    }
    // A character the stream reader takes as it stands in text or an attribute value.
    static bool isPlain(char16_t code)
    {
        return (code >= 0x20 && code < 0xD800) || (code >= 0xE000 && code < 0xFFFE) || code == '\t'
            || code == '\n';
    }

    // Text up to the next '<' (or the closing quote of an attribute value), entities replaced.
    // Runs of characters that stand as they are go into the text at once.
    bool characters(QString &out, char16_t stop)
    {
        const bool inAttribute = stop == u'"';
        while (m_at != m_end && codeOf(*m_at) != stop) {
            const Char *run = m_at;
            while (m_at != m_end && codeOf(*m_at) != stop && codeOf(*m_at) != u'&') {
                const char16_t character = codeOf(*m_at);
                // Raw '>' could close a CDATA end marker; tabs and line feeds in an attribute
                // value are normalized by a reader: neither is written so, so both go the long
                // way.
                if (!isPlain(character) || character == u'>'
                    || (inAttribute
                        && (character == u'<' || character == u'\t' || character == u'\n')))
                    return false;
                ++m_at;
            }
            if (m_at != run)
                out.append(viewOf(run, m_at - run));
            if (m_at != m_end && codeOf(*m_at) == u'&' && !reference(out))
                return false;
        }
        return m_at != m_end;
    }

    bool reference(QString &out)
    {
        const Char *start = ++m_at;
        while (m_at != m_end && codeOf(*m_at) != u';' && m_at - start < 10)
            ++m_at;
        if (m_at == m_end || codeOf(*m_at) != u';')
            return false;
        const auto entity = viewOf(start, m_at - start);
        ++m_at;
        static const struct
        {
            const char *name;
            char character;
        } predefined[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
        for (const auto &known : predefined) {
            if (entity == QLatin1String(known.name)) {
                out += QLatin1Char(known.character);
                return true;
            }
        }
        if (entity.size() < 2 || codeOf(start[0]) != u'#')
            return false;
        bool ok = false;
        const QString number = textOf(entity);
        const uint code = number.size() > 2 && number.at(1) == QLatin1Char('x')
            ? QStringView(number).mid(2).toUInt(&ok, 16)
            : QStringView(number).mid(1).toUInt(&ok, 10);
        // Only characters of the basic plane that XML allows, and carriage returns.
        if (!ok || code > 0xFFFF || !(isPlain(char16_t(code)) || code == '\r'))
            return false;
        out += QChar(char16_t(code));
        return true;
    }

    const Char *m_end;
    const Char *m_at;
    bool m_compact;
};

} // namespace

std::optional<XmlNode> readPlainFragment(const QString &text)
{
    PlainReader<QChar> reader(text.constData(), text.constData() + text.size());
    reader.skipSpace();
    XmlNode root;
    if (!reader.element(root, 1))
        return std::nullopt;
    return root;
}

std::optional<XmlNode> readPlainElement(QStringView text)
{
    PlainReader<QChar> reader(text.data(), text.data() + text.size());
    XmlNode element;
    if (!reader.element(element, 1))
        return std::nullopt;
    return element;
}

XmlNode readFragmentByStream(const QString &text)
{
    PieceReader reader(text);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return readElement(reader);
    }
    return XmlNode();
}

XmlNode readStoredFragment(const QString &text)
{
    // An estimate line reads its item's stored fields several times (price, cost, tax code), and
    // a large document names the same records again and again: the trees of the texts read last
    // are kept (a tree is shared, not copied, when it is handed out). Equal texts give equal
    // trees, so nothing here can go stale.
    // Only the small texts of list records are kept: a transaction's fields run to megabytes,
    // and a tree kept would outlive the exchange that read it.
    constexpr qsizetype keptTrees = 256;
    constexpr qsizetype largestKept = 4096;
    thread_local QHash<QString, XmlNode> trees;
    const bool keep = text.size() <= largestKept;
    if (keep) {
        const auto known = trees.constFind(text);
        if (known != trees.constEnd())
            return known.value();
    }
    std::optional<XmlNode> plain = readPlainFragment(text);
    const XmlNode tree = plain ? std::move(*plain) : readFragmentByStream(text);
    if (keep) {
        if (trees.size() >= keptTrees)
            trees.clear();
        trees.insert(text, tree);
    }
    return tree;
}

namespace {

// The plain reader of a text of either kind, reading it as it stands.
using AnyPlainReader = std::variant<PlainReader<QChar>, PlainReader<char>>;

AnyPlainReader plainReaderOf(RequestText text)
{
    return text.visit([](auto view) -> AnyPlainReader {
        using Char = std::remove_cv_t<std::remove_pointer_t<decltype(view.data())>>;
        return PlainReader<Char>(view.data(), view.data() + view.size(), true);
    });
}

} // namespace

struct RequestStream::State
{
    State(RequestText text, Road chosen)
        : road(chosen)
        , plain(plainReaderOf(text))
    {
        if (chosen == Road::Stream)
            reader.emplace(text);
    }
    Road road;
    AnyPlainReader plain;
    std::optional<PieceReader> reader;
    int versionValue = 0;
};

RequestStream::RequestStream(RequestText text, Road road)
    : m_state(std::make_unique<State>(text, road))
{}

RequestStream::~RequestStream() = default;

namespace {

// The prolog and the start of the message set on the plain road: the XML declaration of version
// 1.0 as the import writes it (without an encoding, or naming the ISO-8859-1 its bytes go out in;
// the text here is characters already, or Latin-1 bytes read as the characters of their codes,
// and the stream reader, given characters, decodes nothing by the declaration), blanks, the qbxml
// processing instruction, blanks, QBXML without attributes, blanks, the QBXMLMsgsRq start tag.
// False for anything else.
template<typename Char>
bool startPlain(PlainReader<Char> &plain, RequestDocument &header)
{
    bool declared = false;
    for (const char *declaration : {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                    "<?xml version=\"1.0\"?>",
                                    "<?xml version=\"1.0\" ?>"}) {
        if (plain.startsWith(QLatin1StringView(declaration))) {
            plain.skip(qsizetype(qstrlen(declaration)));
            declared = true;
            break;
        }
    }
    if (!declared)
        return false;
    plain.skipSpaceAndReturns();
    QString target;
    QString data;
    if (!plain.instruction(target, data) || target != QLatin1String("qbxml"))
        return false;
    header.version = instructionVersion(data);
    if (!supportedVersions().contains(header.version))
        return false;
    header.versionValue = versionNumber(header.version);
    plain.skipSpaceAndReturns();
    if (!plain.startsWith(QLatin1StringView("<QBXML>")))
        return false;
    plain.skip(7);
    plain.skipSpaceAndReturns();
    XmlNode messageSet;
    bool selfClosed = false;
    if (!plain.startTag(messageSet, 2, selfClosed) || selfClosed
        || messageSet.name != QLatin1String("QBXMLMsgsRq"))
        return false;
    readMessageSetAttributes(messageSet, header);
    header.hasMessageSet = true;
    return true;
}

} // namespace

bool RequestStream::start(RequestDocument &header)
{
    if (m_state->road == Road::Plain) {
        if (!std::visit([&header](auto &plain) { return startPlain(plain, header); },
                        m_state->plain))
            return false;
        m_state->versionValue = header.versionValue;
        return true;
    }
    PieceReader &reader = *m_state->reader;
    // The prolog, as readRequestDocument reads it.
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement)
            break;
        switch (token) {
        case QXmlStreamReader::StartDocument:
            if (reader.documentVersion() != QLatin1String("1.0"))
                return false;
            break;
        case QXmlStreamReader::DTD: {
            const QString version = doctypeVersion(reader);
            if (header.version.isEmpty())
                header.version = version;
            break;
        }
        case QXmlStreamReader::ProcessingInstruction:
            if (reader.processingInstructionTarget() == QLatin1String("qbxml")
                && header.version.isEmpty())
                header.version = instructionVersion(reader.processingInstructionData().toString());
            break;
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    if (header.version.isEmpty() || !supportedVersions().contains(header.version))
        return false;
    header.versionValue = versionNumber(header.version);
    m_state->versionValue = header.versionValue;

    // QBXML without attributes, then the message set, with nothing but blanks before it.
    const std::optional<XmlNode> root = startTag(reader);
    if (!root || root->name != QLatin1String("QBXML") || !root->attributes.isEmpty())
        return false;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (!isBlank(reader.text().toString()))
                return false;
            break;
        case QXmlStreamReader::StartElement: {
            const std::optional<XmlNode> messageSet = startTag(reader);
            if (!messageSet || messageSet->name != QLatin1String("QBXMLMsgsRq"))
                return false;
            readMessageSetAttributes(*messageSet, header);
            header.hasMessageSet = true;
            return true;
        }
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment:
            break;
        default:
            return false; // the end of QBXML, a fault, an entity reference
        }
    }
}

std::optional<XmlNode> RequestStream::next()
{
    if (m_state->road == Road::Plain) {
        return std::visit(
            [this](auto &plain) -> std::optional<XmlNode> {
                // Blanks between the requests; raw carriage returns go the stream road.
                if (!plain.blanksToTag())
                    throw NotPlain();
                if (plain.startsWith(QLatin1StringView("</"))) {
                    if (!plain.endTag(QStringLiteral("QBXMLMsgsRq")))
                        throw NotPlain();
                    return std::nullopt;
                }
                // Requests stand in QBXMLMsgsRq in QBXML: the third level.
                XmlNode request;
                if (!plain.element(request, 3))
                    throw NotPlain();
                checkRequest(request, m_state->versionValue);
                return request;
            },
            m_state->plain);
    }
    PieceReader &reader = *m_state->reader;
    for (;;) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (!isBlank(reader.text().toString()))
                reject(QStringLiteral("QBXMLMsgsRq holds text"));
            break;
        case QXmlStreamReader::StartElement: {
            // Requests stand in QBXMLMsgsRq in QBXML: the third level.
            XmlNode request = readElement(reader, 3);
            checkRequest(request, m_state->versionValue);
            return request;
        }
        case QXmlStreamReader::EndElement:
            return std::nullopt;
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::Comment:
            break;
        default:
            reject(QStringLiteral("not well-formed: %1 at %2")
                       .arg(reader.errorString(), position(reader)));
        }
    }
}

void RequestStream::finish()
{
    if (m_state->road == Road::Plain) {
        // The end of QBXML after blanks, then nothing but white space.
        std::visit(
            [](auto &plain) {
                if (!plain.blanksToTag() || !plain.endTag(QStringLiteral("QBXML")))
                    throw NotPlain();
                plain.skipSpaceAndReturns();
                if (!plain.atEnd())
                    throw NotPlain();
            },
            m_state->plain);
        return;
    }
    PieceReader &reader = *m_state->reader;
    // Blanks up to the end of QBXML, then whatever may follow a document element.
    bool rootEnded = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::Characters:
            if (!rootEnded && !isBlank(reader.text().toString()))
                reject(QStringLiteral("QBXML holds text"));
            break;
        case QXmlStreamReader::StartElement:
            reject(QStringLiteral("QBXML holds more than one message set"));
        case QXmlStreamReader::EndElement:
            rootEnded = true;
            break;
        case QXmlStreamReader::EntityReference:
            reject(QStringLiteral("entity reference &%1;").arg(reader.name().toString()));
        default:
            break;
        }
    }
    if (reader.hasError())
        reject(
            QStringLiteral("not well-formed: %1 at %2").arg(reader.errorString(), position(reader)));
}

} // namespace processor::sandbox
