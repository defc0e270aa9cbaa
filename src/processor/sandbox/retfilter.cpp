// SPDX-License-Identifier: GPL-3.0-or-later
#include "retfilter.h"

namespace processor::sandbox {

// Each IncludeRetElement child adds its trimmed text, so " Name " and "Name" count as one name,
// and a name given twice is kept once.
QSet<QString> wantedRetElements(const XmlNode &request)
{
    QSet<QString> wanted;
    for (const XmlNode *include : request.childrenNamed(QStringLiteral("IncludeRetElement")))
        wanted.insert(include->text.trimmed());
    return wanted;
}

XmlNode filterRetElements(const XmlNode &ret, const XmlNode &request)
{
    const QSet<QString> wanted = wantedRetElements(request);
    // No IncludeRetElement in the request leaves the set empty, and the Ret element goes back
    // whole with all its children.
    if (wanted.isEmpty())
        return ret;
    // The copy keeps the Ret element's own name and fields; only its direct children are refilled,
    // in the Ret's order, not the request's, and matched against the names exactly as written.
    XmlNode filtered = ret;
    filtered.children.clear();
    for (const XmlNode &child : ret.children) {
        if (wanted.contains(child.name))
            filtered.children.append(child);
    }
    return filtered;
}

} // namespace processor::sandbox
