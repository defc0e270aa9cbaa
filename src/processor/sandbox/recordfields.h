// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "listrecords.h"
#include "xmlnode.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace processor::sandbox {

class CompanyFile;

// The resolved references of a request: each named reference aggregate and the id it names.
using ResolvedReferences = QHash<const XmlNode *, QString>;

// A request's field in the form the company keeps it: references reduced to their ListID,
// element-only content without its layout whitespace. Nothing is kept of an empty value, of a
// reference that names nothing, or of a group whose fields are all empty: QuickBooks returns no
// empty elements.
std::optional<XmlNode> storedField(const XmlNode &node, const ResolvedReferences &references);

// Every reference aggregate among the node's descendants (ParentRef excepted: each request
// handles its parent itself), in document order.
QList<const XmlNode *> collectReferences(const XmlNode &node);

// The first of the references that names a record the company does not hold, with its lookup;
// the others (and, when none fails, all) are added to resolved.
struct UnresolvedReference
{
    const XmlNode *node = nullptr;
    ReferenceLookup lookup;
};
std::optional<UnresolvedReference> resolveReferences(CompanyFile &company,
                                                     const QList<const XmlNode *> &nodes,
                                                     ResolvedReferences &resolved);

XmlNode textNode(const QString &name, const QString &text);
// A reference aggregate as the company keeps it: <name><ListID>id</ListID></name>.
XmlNode referenceNode(const QString &name, const QString &listId);

// The stored form of a field tree (<Fields>...</Fields>).
QString fieldsText(const XmlNode &fields);
// The same in UTF-8, as the company file keeps it, made without the whole text as characters.
QByteArray fieldsUtf8(const XmlNode &fields);

// A price or rate as QuickBooks writes it back: at least two decimals, no trailing zeros beyond
// them, no leading zeros or plus sign ("12" -> "12.00", "10.333" stays, "+7.50000" -> "7.50"). A
// text that is not a decimal number is returned as it stands.
QString priceText(const QString &text);

// A qbXML boolean that says no.
bool isFalseValue(const QString &text);

} // namespace processor::sandbox
