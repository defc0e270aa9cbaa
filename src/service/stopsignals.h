// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace service {

// Makes SIGTERM and SIGINT (on Windows Ctrl+C, Ctrl+Break and the console closing) end the
// application's event loop, so that the service stops as its destructors stop it: sessions end,
// runs are stopped and recorded, temporary copies of jobs are removed. A second signal while the
// service stops ends the program at once. Call once, with the application object made.
void quitOnStopSignals();

} // namespace service
