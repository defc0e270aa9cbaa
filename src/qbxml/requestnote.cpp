// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestnote.h"

namespace qbxml {

QString recordTypeOf(const QString &requestKind)
{
    // The first suffix that matches is chopped: "ItemNonInventoryQuery" gives "ItemNonInventory";
    // a kind with none of them is returned as it is.
    for (const QLatin1String suffix :
         {QLatin1String("Add"), QLatin1String("Mod"), QLatin1String("Del"), QLatin1String("Query")}) {
        if (requestKind.endsWith(suffix))
            return requestKind.chopped(suffix.size());
    }
    return requestKind;
}

QString fullNameOf(const QString &parentFullName, const QString &name)
{
    // No colon is added when either is empty; an empty name gives an empty full name.
    if (name.isEmpty() || parentFullName.isEmpty())
        return name;
    // Made to its exact length: a note keeps it through the exchange.
    QString fullName;
    // "Cabinets" and "Base" reserve 8 + 1 + 4 = 13 characters for "Cabinets:Base".
    fullName.reserve(parentFullName.size() + 1 + name.size());
    fullName.append(parentFullName).append(QLatin1Char(':')).append(name);
    return fullName;
}

RequestNotes::RequestNotes(std::initializer_list<RequestNote> notes)
{
    for (const RequestNote &note : notes)
        append(note);
}

void RequestNotes::append(const RequestNote &note)
{
    // The note open before is compacted first, so only the newest note stays open.
    close();
    m_open = note;
}

RequestNote &RequestNotes::last()
{
    Q_ASSERT(!isEmpty());
    // A compact last note, after squeeze, is read back and reopened: its texts are the last ones
    // in m_texts, so they are cut off from the end; its shared strings stay.
    if (!m_open) {
        // Taken out of the compact notes again, to be changed.
        const qsizetype index = m_notes.size() - 1;
        RequestNote note = at(index);
        m_texts.resize(m_notes.takeLast().firstText);
        m_before.remove(index);
        m_open = std::move(note);
    }
    return *m_open;
}

void RequestNotes::squeeze()
{
    close();
    m_notes.squeeze();
    m_texts.squeeze();
}

void RequestNotes::setBefore(qsizetype index, const QString &before)
{
    // The open note takes it directly; a compact note keeps it in m_before, where an empty value
    // removes the entry.
    if (m_open && index == m_notes.size())
        m_open->before = before;
    else if (before.isEmpty())
        m_before.remove(index);
    else
        m_before.insert(index, before);
}

quint32 RequestNotes::sharedIndex(const QString &text)
{
    // Index 0 is the empty string m_shared starts with, so empty texts need no lookup.
    if (text.isEmpty())
        return 0;
    const auto found = m_sharedIndex.constFind(text);
    if (found != m_sharedIndex.cend())
        return *found;
    m_shared.append(text);
    const auto index = quint32(m_shared.size() - 1);
    m_sharedIndex.insert(text, index);
    return index;
}

void RequestNotes::close()
{
    if (!m_open)
        return;
    const RequestNote note = *std::exchange(m_open, std::nullopt);
    CompactNote compact;
    compact.requestId = note.requestId;
    compact.requestKind = sharedIndex(note.requestKind);
    compact.recordType = sharedIndex(note.recordType);
    // Texts are appended in the order RecordName, Party, RecordId, Value, the order at() reads
    // them back.
    compact.firstText = quint32(m_texts.size());
    const auto keep = [&compact, this](const QString &text, Text which) {
        if (text.isEmpty())
            return;
        compact.texts |= which;
        m_texts.append(text);
    };
    // For "Cost Code of Cabinets:Base" with party "Cabinets:Base", "Cost Code of " is shared and
    // only the party goes into m_texts.
    if (!note.party.isEmpty() && note.recordName.endsWith(note.party)) {
        compact.texts |= NameEndsWithParty;
        compact.namePrefix = sharedIndex(note.recordName.chopped(note.party.size()));
    } else {
        keep(note.recordName, RecordName);
    }
    keep(note.party, Party);
    keep(note.recordId, RecordId);
    keep(note.value, Value);
    // Kept by the note's index, which is m_notes.size() before the append.
    if (!note.before.isEmpty())
        m_before.insert(m_notes.size(), note.before);
    m_notes.append(compact);
}

RequestNote RequestNotes::at(qsizetype index) const
{
    if (m_open && index == m_notes.size())
        return *m_open;
    const CompactNote &compact = m_notes.at(index);
    RequestNote note;
    note.requestId = compact.requestId;
    note.requestKind = m_shared.at(compact.requestKind);
    note.recordType = m_shared.at(compact.recordType);
    qsizetype text = compact.firstText;
    const auto take = [&compact, &text, this](QString &into, Text which) {
        if (compact.texts & which)
            into = m_texts.at(text++);
    };
    take(note.recordName, RecordName);
    take(note.party, Party);
    take(note.recordId, RecordId);
    take(note.value, Value);
    // Rebuilt after the party is read, since the name is the shared prefix followed by the party.
    if (compact.texts & NameEndsWithParty)
        note.recordName = m_shared.at(compact.namePrefix) + note.party;
    note.before = m_before.value(index);
    return note;
}

} // namespace qbxml
