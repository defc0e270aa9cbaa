// SPDX-License-Identifier: GPL-3.0-or-later
#include "requestnote.h"

namespace qbxml {

QString recordTypeOf(const QString &requestKind)
{
    for (const QLatin1String suffix :
         {QLatin1String("Add"), QLatin1String("Mod"), QLatin1String("Del"), QLatin1String("Query")}) {
        if (requestKind.endsWith(suffix))
            return requestKind.chopped(suffix.size());
    }
    return requestKind;
}

QString fullNameOf(const QString &parentFullName, const QString &name)
{
    if (name.isEmpty() || parentFullName.isEmpty())
        return name;
    return parentFullName + QLatin1Char(':') + name;
}

} // namespace qbxml
