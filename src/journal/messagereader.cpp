// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagereader.h"

#include "qbxml/piecewisefeeder.h"

#include <QXmlStreamReader>

namespace journal {

namespace {

// Depths of the document: QBXML 1, the message set 2, a request or response 3, a record 4.
constexpr int messageDepth = 3;
constexpr int recordDepth = 4;

} // namespace

// Keeps a stack of open element names and one target element that collects texts. A start at depth
// 3 opens a new Message and targets it; a start at depth 4 opens a record, but only under a
// response (an "Rs" element) and only for a "Ret" child. Each end below the target stores its text
// under the path relative to the target. For example,
// QBXML/QBXMLMsgsRs/CustomerAddRs/CustomerRet/ListID ends at depth 5, and path.mid(4) files it as
// "ListID" on the CustomerRet record.
std::optional<QList<Message>> readMessages(const QString &text)
{
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    qbxml::PiecewiseFeeder feeder(text, reader);
    // The reader has nothing to read until the first piece is fed.
    feeder.feed();

    QList<Message> messages;
    QStringList path;                 // element names from the document element down
    MessageElement *target = nullptr; // the element whose texts are being collected
    int targetDepth = 0;
    QString characters;
    bool seenElement = false;
    for (;;) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Invalid) {
            // Running out of text only means the fed pieces are used up, so another piece is fed
            // and reading resumes where it stopped.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && feeder.feed())
                continue;
            // With nothing left to feed, a text that opened an element and closed every one it
            // opened is taken as whole.
            if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError && seenElement
                && path.isEmpty())
                return messages;
            // Any other error, or text that ends inside an open element, gives nothing rather than
            // a partial list.
            return std::nullopt;
        }
        switch (token) {
        case QXmlStreamReader::EndDocument:
            return messages;
        case QXmlStreamReader::StartElement: {
            seenElement = true;
            path.append(reader.qualifiedName().toString());
            // Cleared at every start, so a parent's text before its first child does not become
            // part of that child's text.
            characters.clear();
            const int depth = int(path.size());
            if (depth == messageDepth) {
                messages.append(Message());
                target = &messages.last().element;
                targetDepth = depth;
                target->name = path.last();
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    target->attributes.insert(attribute.qualifiedName().toString(),
                                              attribute.value().toString());
            } else if (depth == recordDepth && path.at(messageDepth - 1).endsWith(u"Rs")
                       && path.last().endsWith(u"Ret")) {
                // A depth-4 start always follows a depth-3 start, so messages.last() exists here.
                messages.last().records.append(MessageElement());
                target = &messages.last().records.last();
                targetDepth = depth;
                target->name = path.last();
            }
            break;
        }
        case QXmlStreamReader::Characters:
            characters += reader.text();
            break;
        case QXmlStreamReader::EndElement: {
            const int depth = int(path.size());
            // Only elements strictly below the target are stored; the target's own end adds no
            // text.
            if (target && depth > targetDepth) {
                const QString relative = path.mid(targetDepth).join(QLatin1Char('/'));
                // Appended, not replaced, so repeated paths such as the lines of a transaction
                // keep every occurrence in order.
                target->texts[relative].append(characters);
                // Only a ListID whose parent ends in "Ref" counts, e.g. CustomerRef/ListID, not
                // the record's own ListID.
                if (path.last() == u"ListID" && path.at(depth - 2).endsWith(u"Ref"))
                    target->referenceIds.append(characters);
            }
            characters.clear();
            if (target && depth == targetDepth) {
                // Back from a record to its response, or out of the message.
                target = depth == recordDepth ? &messages.last().element : nullptr;
                targetDepth = depth == recordDepth ? messageDepth : 0;
            }
            path.removeLast();
            break;
        }
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            // QuickBooks never sends either; nothing of such a text is taken.
            return std::nullopt;
        default:
            break;
        }
    }
}

} // namespace journal
