// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

namespace qbxml {

// Reads the plain XML that QuickBooks and the sandbox answer with, a piece at a time, without a
// general XML reader: an XML declaration of version 1.0 alone, elements with attributes, text
// with the five predefined entities and character references. It is sure only of what it reads
// exactly as an XML reader would; at anything else (a comment, CDATA, a document type, a
// processing instruction, a carriage return, an end tag that does not match, a name or character
// beyond the plain ones) it stops being sure, and says where, so that a general reader can go on
// from there.
class PlainXmlTokens
{
public:
    // What is read, token by token.
    class Handler
    {
    public:
        virtual ~Handler() = default;
        // attributes are name and value, values with their references resolved.
        virtual void startElement(QStringView name,
                                  const QList<std::pair<QStringView, QString>> &attributes)
            = 0;
        virtual void endElement() = 0;
        // A text between two tags, references resolved; whitespace when it is made of blanks,
        // tabs and line feeds only (written so, not by reference).
        virtual void characters(QStringView text, bool whitespace) = 0;
    };

    // Reads the piece, going on from the pieces before. Returns false once it is not sure; what
    // it has not read is then rest(), and nothing more is read.
    bool add(QStringView piece, Handler &handler);

    // Whether the document element has ended (what follows may only be blanks).
    bool documentEnded() const { return m_seenElement && m_open.isEmpty(); }
    // Whether anything was read (all that stands before rest()).
    bool consumed() const { return m_consumed; }
    // Whether what is left of the pieces (the start of a token not yet complete) is blanks only.
    bool tailIsBlank() const;
    // The names of the elements open where it stopped, outermost first.
    const QStringList &openElements() const { return m_open; }
    // What it had not read where it stopped (with add's piece: the rest of it).
    const QString &rest() const { return m_rest; }

private:
    enum class Step { Read, Incomplete, Unsure };
    Step readToken(QStringView text, qsizetype &at, Handler &handler);
    Step readStartTag(QStringView text, qsizetype &at, Handler &handler);
    Step readEndTag(QStringView text, qsizetype &at, Handler &handler);
    Step readText(QStringView text, qsizetype &at, Handler &handler);
    Step readCharacters(QStringView text, qsizetype &at, QChar end, bool inAttribute);
    static Step readReference(QStringView text, qsizetype &at, QString &into);
    // The name that begins at `position`, which moves past it.
    static Step readName(QStringView text, qsizetype &position, QStringView &name);

    QString m_tail; // the start of a token the piece before ended in
    QString m_rest;
    QStringList m_open;
    bool m_started = false;
    bool m_seenElement = false;
    bool m_consumed = false;
    bool m_unsure = false;
    QString m_text; // a text's characters, references resolved
    QList<std::pair<QStringView, QString>> m_attributes;
};

} // namespace qbxml
