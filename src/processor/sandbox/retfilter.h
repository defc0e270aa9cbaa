// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlnode.h"

namespace processor::sandbox {

// A *Ret element cut down to the children the request names in IncludeRetElement (all of them
// when it names none), as QuickBooks returns it.
XmlNode filterRetElements(const XmlNode &ret, const XmlNode &request);

} // namespace processor::sandbox
