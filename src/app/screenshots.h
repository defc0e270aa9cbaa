// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QString>

namespace settings {
class SettingsStore;
}
namespace qbxml {
struct JobState;
}

namespace app {

// Shows every window of the program, filled with the job file and an import of it, and saves
// each one to outputFolder/<window name>.png; nothing waits for a person. Returns the exit
// status: 0 when every picture was saved.
int renderScreenshots(qbxml::JobState &state,
                      settings::SettingsStore &store,
                      const processor::RequestProcessorFactory &processorFactory,
                      const QString &backendName,
                      const QString &outputFolder,
                      const QString &jobFile);

} // namespace app
