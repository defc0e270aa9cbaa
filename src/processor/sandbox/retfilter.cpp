// SPDX-License-Identifier: GPL-3.0-or-later
#include "retfilter.h"

#include <QSet>

namespace processor::sandbox {

XmlNode filterRetElements(const XmlNode &ret, const XmlNode &request)
{
    QSet<QString> wanted;
    for (const XmlNode *include : request.childrenNamed(QStringLiteral("IncludeRetElement")))
        wanted.insert(include->text.trimmed());
    if (wanted.isEmpty())
        return ret;
    XmlNode filtered = ret;
    filtered.children.clear();
    for (const XmlNode &child : ret.children) {
        if (wanted.contains(child.name))
            filtered.children.append(child);
    }
    return filtered;
}

} // namespace processor::sandbox
