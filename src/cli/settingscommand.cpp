// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "consoleuserinterface.h"

#include "settings/programsettings.h"
#include "settings/settingsfile.h"
#include "settings/settingsstore.h"

#include <QTextStream>

namespace cli {

namespace {

const char *const settingsHelp
    = "Usage: corvix-cli settings get SECTION KEY [DEFAULT]\n"
      "       corvix-cli settings set SECTION KEY VALUE\n"
      "       corvix-cli settings export FILE\n"
      "       corvix-cli settings import FILE\n"
      "\n"
      "Reads or writes one setting of the store that the desktop program uses. Sections are\n"
      "\"Program Settings\", \"CustomFields\" and \"Help\"; keys are written as the program "
      "stores\n"
      "them, spaces included, for example:\n"
      "  corvix-cli settings set \"Program Settings\" \"Existing Tax Name\" \"State Tax\"\n"
      "\n"
      "get prints the stored text, or DEFAULT (empty when not given) when the key was never\n"
      "written.\n"
      "\n"
      "export writes the stored settings to a settings file as the settings window's Export\n"
      "button does: 30 lines \"Name = value\" (Windows-1252, CR LF), the program settings as\n"
      "the window shows them after loading, then the custom-field mapping. import stores every\n"
      "line \"Name = value\" of such a file: names that start with CustomFields_ in the\n"
      "CustomFields section, all others in Program Settings. The imported values take effect\n"
      "at the next start of the desktop program.\n"
      "\n"
      "CORVIX_SETTINGS, when set, names the INI file that holds the settings.\n";

} // namespace

int runSettings(const QStringList &arguments, Console console)
{
    const QString help = QString::fromLatin1(settingsHelp);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    const QString action = arguments.value(0);
    if (action == QLatin1String("get")) {
        if (arguments.size() < 3 || arguments.size() > 4)
            return usageError(console,
                              QStringLiteral("settings get takes SECTION KEY [DEFAULT]"),
                              help);
        settings::SettingsStore store;
        console.out << store.read(arguments.at(1), arguments.at(2), arguments.value(3)) << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("set")) {
        if (arguments.size() != 4)
            return usageError(console, QStringLiteral("settings set takes SECTION KEY VALUE"), help);
        settings::SettingsStore store;
        store.write(arguments.at(1), arguments.at(2), arguments.at(3));
        if (!store.flush()) {
            console.err << "ERROR: The settings could not be saved to " << store.location()
                        << ". Please check that the file can be written." << Qt::endl;
            return Failure;
        }
        return Success;
    }
    if (action == QLatin1String("export") || action == QLatin1String("import")) {
        if (arguments.size() != 2)
            return usageError(console, QStringLiteral("settings %1 takes FILE").arg(action), help);
        settings::SettingsStore store;
        const QString path = arguments.at(1);
        if (action == QLatin1String("export")) {
            // What the settings window would show right after opening, with the settings in
            // memory as a fresh start loads them.
            settings::ProgramSettings memory;
            memory.load(store);
            const common::Status exported
                = settings::exportSettingsFile(path,
                                               settings::loadedSettingsValues(store, memory),
                                               store);
            if (!exported) {
                console.err << "ERROR: " << exported.error() << Qt::endl;
                return Failure;
            }
            console.out << "Export Complete!" << Qt::endl;
            return Success;
        }
        ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
        const common::Status imported = settings::importSettingsFile(path, store, ui);
        if (!imported) {
            console.err << "ERROR: " << imported.error() << Qt::endl;
            return Failure;
        }
        console.out << "Import Complete" << Qt::endl;
        return Success;
    }
    return usageError(console,
                      action.isEmpty() ? QStringLiteral("settings needs get, set, export or import")
                                       : QStringLiteral("unknown settings action '%1'").arg(action),
                      help);
}

} // namespace cli
