// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <initializer_list>
#include <iterator>
#include <optional>

namespace qbxml {

// What the request writer knows of one request it wrote, kept by request id so that QuickBooks'
// answer can be joined with it: which request it was, which record it is about, and what that
// record held before. The answer alone cannot say this (a refused request returns no record), and
// nothing reads the request text back to find it.
struct RequestNote
{
    qint64 requestId = 0;
    QString requestKind; // the request without "Rq": "CustomerAdd", "ItemNonInventoryMod", ...
    // The record's type ("Account", "Customer", "ItemNonInventory", "DataExt", "Estimate", ...):
    // the request kind without Add, Mod, Del or Query, or the type a deletion names.
    QString recordType;
    // The record's full name ("Cabinets:Base"), the customer:job of an estimate, the vendor of a
    // purchase order, the record name of a custom value ("Cost Code of Cabinets:Base"), or the id
    // a deletion names.
    QString recordName;
    // The item of a custom value, the vendor of a purchase order, the customer:job of an estimate.
    QString party;
    QString recordId; // the ListID or TxnID the request names (a modification, a deletion)
    QString value;    // the custom value sent
    // What the record held before the run changed it: for an item modification a JSON object of
    // its values, for a custom value changed or removed its value.
    QString before;
};

// The notes of a document's requests, in request order. A large job's document holds tens of
// thousands, kept for as long as its exchange runs, and most of a note's texts are empty or the
// same as its neighbours' ("DataExtAdd", "DataExt"); as seven strings each they took more memory
// than their characters. So the notes are kept compactly: the kinds and record types once each,
// only the texts a note has, and a record name that ends in the note's party ("Cost Code of " and
// the item's full name) as its beginning, kept once, and the party. A note reads back as it was
// noted. The note appended last stays as it is, for its request's builder to fill in (last()).
class RequestNotes
{
public:
    RequestNotes() = default;
    RequestNotes(std::initializer_list<RequestNote> notes);

    void append(const RequestNote &note);
    qsizetype size() const { return m_notes.size() + (m_open ? 1 : 0); }
    bool isEmpty() const { return size() == 0; }
    void clear() { *this = RequestNotes(); }
    // Keeps the notes without the room their growth left, the last one compact too.
    void squeeze();

    RequestNote at(qsizetype index) const;
    // The request id of the note at that place, without reading the rest of the note.
    qint64 requestId(qsizetype index) const
    {
        return m_open && index == m_notes.size() ? m_open->requestId : m_notes.at(index).requestId;
    }
    RequestNote first() const { return at(0); }
    // The note appended last, for its request's builder to fill in.
    RequestNote &last();
    RequestNote last() const { return at(size() - 1); }

    // Sets what the record of the note at that place held before the run changed it.
    void setBefore(qsizetype index, const QString &before);

    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = RequestNote;
        using difference_type = qsizetype;
        using pointer = void;
        using reference = RequestNote;

        const_iterator() = default;
        RequestNote operator*() const { return m_notes->at(m_index); }
        const_iterator &operator++()
        {
            ++m_index;
            return *this;
        }
        const_iterator operator++(int)
        {
            const const_iterator before = *this;
            ++m_index;
            return before;
        }
        friend bool operator==(const const_iterator &, const const_iterator &) = default;

    private:
        friend class RequestNotes;
        const_iterator(const RequestNotes *notes, qsizetype index)
            : m_notes(notes)
            , m_index(index)
        {}
        const RequestNotes *m_notes = nullptr;
        qsizetype m_index = 0;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

private:
    // Which of a note's texts it has, in the order they follow one another in m_texts.
    enum Text : quint8 {
        RecordName = 1,
        Party = 2,
        RecordId = 4,
        Value = 8,
        // The record name is m_shared[namePrefix] followed by the party (not in m_texts).
        NameEndsWithParty = 16,
    };
    struct CompactNote
    {
        qint64 requestId = 0;
        quint32 requestKind = 0; // in m_shared, as recordType and namePrefix
        quint32 recordType = 0;
        quint32 namePrefix = 0;
        quint32 firstText = 0; // its first text in m_texts
        quint8 texts = 0;      // which it has (Text)
    };

    // Takes the open note into the compact notes.
    void close();
    quint32 sharedIndex(const QString &text);

    QList<CompactNote> m_notes;
    QList<QString> m_texts;
    QList<QString> m_shared{QString()};
    QHash<QString, quint32> m_sharedIndex;
    // What the records held before, by note (few notes have it: modifications and deletions).
    QHash<qsizetype, QString> m_before;
    std::optional<RequestNote> m_open;
};

// The record type of a request kind: "CustomerAdd" -> "Customer", "ItemNonInventoryQuery" ->
// "ItemNonInventory".
QString recordTypeOf(const QString &requestKind);

// The full name of a list record of that name below that parent ("Cabinets:Base"); a record
// without a name has none.
QString fullNameOf(const QString &parentFullName, const QString &name);

} // namespace qbxml
