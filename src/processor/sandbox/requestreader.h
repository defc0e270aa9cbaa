// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlnode.h"

#include <QLatin1StringView>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>
#include <stdexcept>

namespace processor::sandbox {

enum class OnError { StopOnError, ContinueOnError, RollbackOnError };

// A request document as QuickBooks takes it in: the version its header declares, the message
// set's attributes and its requests, each checked against the schema of that version.
struct RequestDocument
{
    QString version;      // "13.0"
    int versionValue = 0; // versionNumber(version)
    OnError onError = OnError::StopOnError;
    bool includeResponseData = true; // responseData="includeNone" leaves out the *Ret elements
    bool hasMessageSet = false;
    QList<XmlNode> requests;
};

// Why a request text was refused as a whole; the detail names the first fault for a person
// reading a log (QuickBooks itself reports only its parse-error HRESULT).
class RequestRejected : public std::runtime_error
{
public:
    RequestRejected(quint32 code, const QString &detail)
        : std::runtime_error(detail.toStdString())
        , m_code(code)
        , m_detail(detail)
    {}
    quint32 code() const { return m_code; }
    const QString &detail() const { return m_detail; }

private:
    quint32 m_code;
    QString m_detail;
};

// A request text as the sandbox is handed it: characters (a QString), or Latin-1 bytes, one byte
// a character (a request whose every character is below U+0100 travels so in half the room). It
// views the text, which must outlive it; the readers read either without a copy of the other kind.
class RequestText
{
public:
    RequestText(const QString &text)
        : m_characters(text)
    {}
    explicit RequestText(QLatin1StringView latin1)
        : m_latin1(latin1)
        , m_isLatin1(true)
    {}

    qsizetype size() const { return m_isLatin1 ? m_latin1.size() : m_characters.size(); }
    // The characters from..from + count, as characters.
    QString mid(qsizetype from, qsizetype count) const
    {
        return m_isLatin1 ? QString(m_latin1.mid(from, count))
                          : m_characters.mid(from, count).toString();
    }
    // Whether the character at the index is the first half of a surrogate pair.
    bool isHighSurrogateAt(qsizetype index) const
    {
        return !m_isLatin1 && m_characters.at(index).isHighSurrogate();
    }
    // Calls the visitor with the text's view: a QStringView or a QLatin1StringView.
    template<typename Visitor>
    decltype(auto) visit(Visitor &&visitor) const
    {
        return m_isLatin1 ? visitor(m_latin1) : visitor(m_characters);
    }

private:
    QStringView m_characters;
    QLatin1StringView m_latin1;
    bool m_isLatin1 = false;
};

// Reads and checks a request text. Throws RequestRejected with the parse-error code
// (0x80040400) when the text is not well-formed, declares no version, carries a DOCTYPE other
// than qbXML's own or any entity declaration, uses a request type the sandbox does not
// understand, or breaks the schema of its version for the types it does; with 0x80040423 when
// the declared version is unknown. A truth value, date, amount, price, quantity or percentage
// that does not convert is not refused here: its request fails alone when it runs. External
// entities are never resolved.
RequestDocument readRequestDocument(RequestText text);

// Reads a request document one request at a time, so that the requests of a large document are
// never all held at once. It takes documents of the plain shape the import sends: the prolog,
// QBXML without attributes holding one QBXMLMsgsRq. Whatever it does not take, or finds at fault,
// readRequestDocument reads whole and decides, with the refusals it gives.
//
// It reads by one of two roads. The stream road reads with a QXmlStreamReader. The plain road
// reads without one, and takes only the form the import's writer gives: the XML declaration
// with no encoding or ISO-8859-1, the qbxml processing instruction, elements with attributes
// in double quotes, text with the predefined entities and character references; no comments,
// CDATA, DOCTYPE, namespaces or carriage returns in content. Where the text holds anything
// else, or anything the plain road is not sure of, it throws NotPlain (or start gives false),
// and the document is read again by the stream road; what the plain road reads, it reads as
// the stream road does.
//
//     RequestStream stream(text);
//     RequestDocument header;
//     if (stream.start(header)) {
//         while (std::optional<XmlNode> request = stream.next())
//             ...
//         stream.finish();
//     }
class RequestStream
{
public:
    enum class Road { Plain, Stream };
    // Thrown on the plain road where the text is not of the plain form.
    struct NotPlain
    {};

    // The text must outlive the stream.
    explicit RequestStream(RequestText text, Road road = Road::Stream);
    ~RequestStream();
    RequestStream(const RequestStream &) = delete;
    RequestStream &operator=(const RequestStream &) = delete;

    // Reads up to the first request: the version and the message set's attributes into the
    // header (its requests stay empty). False for a document not of the plain shape (on the
    // plain road: not of the plain form), or without a version the sandbox knows. Throws
    // RequestRejected.
    bool start(RequestDocument &header);
    // The next request, checked against the schema of the document's version; nothing after
    // the last one. Throws RequestRejected, and NotPlain on the plain road.
    std::optional<XmlNode> next();
    // Reads the rest of the document after the last request. Throws RequestRejected when it
    // holds more than the message set or is not well-formed, and NotPlain on the plain road.
    void finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Reads an XML fragment that the sandbox wrote itself (stored record fields) into a tree.
XmlNode readStoredFragment(const QString &text);
// The two roads readStoredFragment takes: a plain reader for the form the sandbox's own writer
// gives (nothing where the text holds anything else: comments, CDATA, namespaces, characters XML
// does not allow, a fault), and the stream reader for the rest, which throws RequestRejected
// where it finds a fault. Where the plain reader reads a text, its tree is the stream reader's.
std::optional<XmlNode> readPlainFragment(const QString &text);
XmlNode readFragmentByStream(const QString &text);
// The element at the start of the text, read by the plain reader, which stops at its end tag
// (nothing where the element is not of the plain form).
std::optional<XmlNode> readPlainElement(QStringView text);

} // namespace processor::sandbox
