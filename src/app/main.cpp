// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/programsettings.h"
#include "settings/settingsstore.h"
#include "shell/appstate.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvix"));

    shell::AppState state;
    settings::SettingsStore store;
    state.settings.load(store);

    // The main window arrives with the desktop program's own work; until then the program only
    // shows that it has loaded its settings.
    QLabel placeholder(QStringLiteral("Corvix %1\nSettings: %2")
                           .arg(QStringLiteral(CORVIX_VERSION), store.location()));
    placeholder.setWindowTitle(QStringLiteral("Corvix"));
    placeholder.show();
    return application.exec();
}
