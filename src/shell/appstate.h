// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxml/jobstate.h"

namespace shell {

// The data the whole program shares for as long as it runs: the job read last, the records derived
// from it, the outcome of the last exchanges and the settings held in memory. The application owns
// one and hands it to the code that needs it; the layers below the shell take the part they use
// (qbxml::JobState, qbxml::ExchangeState), so the fields are declared there.
struct AppState : qbxml::JobState
{};

} // namespace shell
