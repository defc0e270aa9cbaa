// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documentguard.h"
#include "requestnote.h"

#include <QDomDocument>
#include <QDomElement>
#include <QString>

#include <utility>

namespace qbxml {

// What QuickBooks does with the remaining requests of a document when one of them fails.
enum class OnError { ContinueOnError, StopOnError };

// One qbXML request document: the QBXML element holding one QBXMLMsgsRq element, to which request
// builders append their requests. The document carries no XML declaration or processing
// instruction of its own; the request text written around it by buildRequestText adds the only
// one.
//
// Every request takes the next id from the program-wide request counter the document was made
// with, so ids stay unique for the whole run of the program, across documents. The counter must
// outlive the document.
class RequestDocument
{
public:
    explicit RequestDocument(qint64 &requestCounter, OnError onError = OnError::ContinueOnError);

    QDomDocument &document() { return m_document; }
    const QDomDocument &document() const { return m_document; }
    // The QBXML element.
    QDomElement root() const { return m_root; }
    // The QBXMLMsgsRq element the requests go into.
    QDomElement messages() const { return m_messages; }

    // Appends a request element such as <AccountAddRq requestID="7"> to the messages element,
    // taking the next request id. When contentName is given (AccountAdd, ...), an element of that
    // name is appended inside the request and returned; otherwise (queries, deletions) the
    // request element itself is returned.
    QDomElement appendRequest(const QString &requestName, const QString &contentName = QString());

    // The note of the request begun last (its id, kind and record type are filled in by
    // appendRequest): the builder adds which record the request is about.
    RequestNote &note() { return m_notes.last(); }
    // The notes of every request of the document, in request order; takeText() leaves them.
    const RequestNotes &notes() const { return m_notes; }
    RequestNotes takeNotes() { return std::exchange(m_notes, RequestNotes()); }

    // Appends <name>value</name> to the parent and returns it. The element is written even when
    // the value is empty. Characters that XML 1.0 does not allow in a document (control
    // characters other than tab, line feed and carriage return, unpaired surrogates) are left
    // out, because a single one would make QuickBooks reject the whole document.
    QDomElement appendText(QDomElement parent, const QString &name, const QString &value);

    // Appends an empty container element such as BillAddress and returns it.
    QDomElement appendElement(QDomElement parent, const QString &name);

    // Appends a reference to a list record by full name, <name><FullName>text</FullName></name>,
    // and returns the reference element. Written even when the full name is empty.
    QDomElement appendReference(QDomElement parent, const QString &name, const QString &fullName);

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

    // The document as one line of text, without indentation or line breaks.
    QString toString() const;

    // From now on, a request is turned into text and taken out of the tree once a few hundred
    // requests after it have been begun: a large job's tree would take several times the memory
    // of its text. The builders must then touch only the request they are building, and
    // messages() holds only the requests not yet written out. toString() and takeText() give
    // the whole document all the same.
    void writeCompletedRequests();
    // The same, but completed requests are let go without being written: for a caller that wants
    // the guard's findings and the notes, not the text (toString() and takeText() then give only
    // the requests still in the tree).
    void dropCompletedRequests();
    // The document as toString() gives it; the document is empty afterwards (the text written
    // out so far goes into the result without a copy).
    QString takeText();

    // The text as XML may hold it: the characters XML 1.0 forbids removed.
    static QString xmlSafeText(const QString &text);

private:
    // Holds the request begun last to the elements its content element requires.
    void finishRequest();
    // Holds a value written below the content element to the guard's rules.
    void guardValueOf(const QDomElement &element, const QString &value);

    // Moves the requests in the tree into m_written as text.
    void writeOutRequests();
    // The text of the tree with the requests written out before put in their place.
    QString wholeText(QString written) const;

    qint64 *m_requestCounter;
    bool m_writeCompletedRequests = false;
    bool m_dropCompletedRequests = false;
    int m_requestsInTree = 0; // appended since the last ones were written out
    QString m_written;
    RequestNotes m_notes;
    // The guard while writing: the request's place in the document, its content element and the
    // names of that element's children, the place of the transaction line being written.
    QList<GuardFinding> m_findings;
    int m_requestIndex = -1;
    QDomElement m_content;
    QString m_contentName;
    QStringList m_present;
    bool m_requestFinished = true;
    int m_lineIndex = -1;
    QDomDocument m_document;
    QDomElement m_root;
    QDomElement m_messages;
};

} // namespace qbxml
