// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documentguard.h"
#include "requestnote.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace qbxml {

// What QuickBooks does with the remaining requests of a document when one of them fails.
enum class OnError { ContinueOnError, StopOnError };

// An element of a request document that is being written: the handle the builders append to.
// The document writes its text as it goes, so an element takes children only while it is open.
// Appending to an element closes whatever was begun inside it before (its last child and
// everything open below that); a handle to an element that has been closed is a builder's fault,
// and the document refuses it (std::logic_error).
class RequestElement
{
public:
    RequestElement() = default;
    bool isNull() const { return m_serial == 0; }

private:
    friend class RequestDocument;
    RequestElement(int depth, quint64 serial)
        : m_depth(depth)
        , m_serial(serial)
    {}

    int m_depth = -1;     // 0 for the QBXML element, 2 for a request, 3 for its content, ...
    quint64 m_serial = 0; // which element began at that depth; 0 for none
};

// One qbXML request document: the QBXML element holding one QBXMLMsgsRq element, to which request
// builders append their requests. The document carries no XML declaration or processing
// instruction of its own; the request text written around it by buildRequestText adds the only
// one.
//
// The text is written as the builders append, in the form a DOM of the same elements would give
// without indentation: no whitespace between elements, "&", "<", a ">" after "]]" and carriage
// returns written as references in values, an element without content as <Name/>, a value
// written even when empty (<Name></Name>). No tree is built, so a large job takes only the
// memory of its text.
//
// Every request takes the next id from the program-wide request counter the document was made
// with, so ids stay unique for the whole run of the program, across documents. The counter must
// outlive the document.
class RequestDocument
{
public:
    explicit RequestDocument(qint64 &requestCounter, OnError onError = OnError::ContinueOnError);

    // Appends a request element such as <AccountAddRq requestID="7"> to the messages element,
    // taking the next request id; the request before it is complete then. When contentName is
    // given (AccountAdd, ...), an element of that name is begun inside the request and returned;
    // otherwise (queries, deletions) the request element itself is returned.
    RequestElement appendRequest(const QString &requestName, const QString &contentName = QString());

    // The note of the request begun last (its id, kind and record type are filled in by
    // appendRequest): the builder adds which record the request is about.
    RequestNote &note() { return m_notes.last(); }
    // The notes of every request of the document, in request order; takeText() leaves them.
    const RequestNotes &notes() const { return m_notes; }
    RequestNotes takeNotes() { return std::exchange(m_notes, RequestNotes()); }

    // Appends <name>value</name> to the parent; the element is complete at once. The element is
    // written even when the value is empty. Characters that XML 1.0 does not allow in a document
    // (control characters other than tab, line feed and carriage return, unpaired surrogates) are
    // left out, because a single one would make QuickBooks reject the whole document.
    void appendText(RequestElement parent, const QString &name, const QString &value);

    // Begins a container element such as BillAddress in the parent and returns it.
    RequestElement appendElement(RequestElement parent, const QString &name);

    // Appends a reference to a list record by full name, <name><FullName>text</FullName></name>.
    // Written even when the full name is empty.
    void appendReference(RequestElement parent, const QString &name, const QString &fullName);

    // The guard's findings for the values written so far: each value is held to the guard's rules
    // as it is written (guardValue), and each request to the elements it requires once the next
    // one begins, so that the text need not be read again. They equal what guardRequestText
    // finds in the document's text (for the documents the builders write, whose containers are
    // never left empty). takeText() keeps them, with those of the last request.
    const QList<GuardFinding> &guardFindings()
    {
        finishRequest();
        return m_findings;
    }

    // The document as one line of text, the open elements closed. The document stays open for
    // more requests.
    QString toString() const;

    // From now on the document writes no text at all: for a caller that wants the guard's
    // findings and the notes, not the text. toString() and takeText() then give an empty text.
    void keepNoText();
    // The document as toString() gives it, without a copy. The document is empty afterwards (the
    // envelope alone); the notes, the findings and the request count go on.
    QString takeText();

    // The text as XML may hold it: the characters XML 1.0 forbids removed.
    static QString xmlSafeText(const QString &text);

private:
    struct OpenElement
    {
        QString name;
        quint64 serial = 0;
        qsizetype pathLength = 0; // the length of m_path before this element was begun
    };

    // Writes the envelope: QBXML and QBXMLMsgsRq, both open.
    void beginEnvelope();
    // Begins an element below the innermost open one; attributes is written into the start tag
    // as it stands (" requestID=\"7\"").
    RequestElement beginElement(const QString &name, QStringView attributes = {});
    // Closes the open elements below the parent, after checking that the parent is still open.
    void closeDownTo(const RequestElement &parent);
    void closeInnermost();
    // The end of the text when every open element is closed.
    void appendClosingTags(QString &text) const;
    // Whether the innermost open element lies below the current request's content element.
    bool belowContent() const;

    // Holds the request begun last to the elements its content element requires.
    void finishRequest();

    qint64 *m_requestCounter;
    OnError m_onError;
    bool m_keepText = true;
    QString m_text;
    // The elements begun and not closed, outermost first, and whether the innermost one's start
    // tag still waits for its ">" (an element that stays empty is written <Name/>).
    QList<OpenElement> m_open;
    bool m_startTagOpen = false;
    quint64 m_lastSerial = 0;
    RequestNotes m_notes;
    // The guard while writing: the request's place in the document, its content element, the
    // names of that element's children, the place of the transaction line being written, and the
    // content element's name and the path below it to the innermost open element
    // ("EstimateAdd/EstimateLineAdd/ItemRef").
    QList<GuardFinding> m_findings;
    int m_requestIndex = -1;
    quint64 m_contentSerial = 0;
    QString m_contentName;
    QStringList m_present;
    bool m_requestFinished = true;
    int m_lineIndex = -1;
    QString m_path;
};

} // namespace qbxml
