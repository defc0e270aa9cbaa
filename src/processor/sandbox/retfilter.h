// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlnode.h"

#include <QSet>

namespace processor::sandbox {

// A *Ret element cut down to the children the request names in IncludeRetElement (all of them
// when it names none), as QuickBooks returns it.
XmlNode filterRetElements(const XmlNode &ret, const XmlNode &request);
// The names of the children the request names in IncludeRetElement; empty when it names none
// (every child is returned).
QSet<QString> wantedRetElements(const XmlNode &request);

} // namespace processor::sandbox
