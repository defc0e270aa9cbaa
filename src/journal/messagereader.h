// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace journal {

// One element of a qbXML message set, flattened: a request (…Rq), a response (…Rs) or a record
// that a response returns (…Ret).
struct MessageElement
{
    QString name;
    QHash<QString, QString> attributes;
    // The texts below the element by their path ("CustomerRef/FullName"), every occurrence in
    // document order, so that the lines of a transaction can be read too.
    QHash<QString, QStringList> texts;
    // The ListID of every reference (an element whose name ends in "Ref") below the element.
    QStringList referenceIds;

    // The first text at that path; empty when there is none.
    QString text(const QString &path) const
    {
        const auto found = texts.constFind(path);
        return found == texts.constEnd() || found->isEmpty() ? QString() : found->first();
    }
};

// A request or response element with the records a response returns (its …Ret children).
struct Message
{
    MessageElement element;
    QList<MessageElement> records;
};

// Every element of the document's message set (QBXMLMsgsRq or QBXMLMsgsRs), in document order.
// Read in one pass fed in pieces, without a tree: the response of a large job runs to tens of
// megabytes. Nothing when the text is not a well-formed document.
std::optional<QList<Message>> readMessages(const QString &text);

} // namespace journal
