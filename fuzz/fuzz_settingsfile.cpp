// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a settings file: imported into a fresh store, the settings loaded from it as the
// program and the settings window load them, and exported again.

#include "fuzzsupport.h"

#include "settings/programsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QTemporaryDir &folder = fuzzsupport::workFolder();
    const QString input = folder.filePath(QStringLiteral("input.cvx"));
    const QString storePath = folder.filePath(QStringLiteral("store.ini"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fuzzsupport::fault(QStringLiteral("cannot write ") + input);
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // Each input starts from an empty store, so nothing builds up from one input to the next.
    QFile::remove(storePath);

    fuzzsupport::SilentUserInterface ui;
    {
        settings::SettingsStore store(storePath);
        settings::importSettingsFile(input, store, ui);
    }
    // A second store reads what the first wrote, as the next start of the program does.
    settings::SettingsStore store(storePath);
    settings::ProgramSettings memory;
    memory.load(store);
    const settings::SettingsValues values = settings::loadedSettingsValues(store, memory);
    settings::exportSettingsFile(folder.filePath(QStringLiteral("output.cvx")), values, store);
    return 0;
}
