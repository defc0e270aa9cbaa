// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"

#include "consoleuserinterface.h"

#include "settings/settingscheck.h"
#include "settings/settingsfile.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingstable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

namespace cli {

namespace {

// The text printed for --help or -h and passed to every usage error of the settings command;
// runSettings converts it with fromLatin1, so it has to stay Latin-1 text.
const char *const settingsHelp
    = "Usage: corvix-cli settings list [--format text|json]\n"
      "       corvix-cli settings get SECTION KEY [DEFAULT]\n"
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
      "list prints every setting with its stored value, or with the value an import uses when\n"
      "it was never stored (marked \"(default)\"); --format json prints them as one object.\n"
      "\n"
      "get prints the stored text, or DEFAULT (empty when not given) when the key was never\n"
      "written.\n"
      "\n"
      "set refuses, as the settings window's OK does, a value that the window would not save\n"
      "or that would make every import fail (a tax rate such as 6.25%, an account type that is\n"
      "not one of QuickBooks'), a value the window's controls cannot hold (a stage switch\n"
      "other than 1 or 0, a custom field's MapCol outside the columns 0 to 29, a MapRow other\n"
      "than 0, 1 or 2); it then prints why, stores nothing and exits with 1.\n"
      "\n"
      "export writes the settings an import uses to a settings file: 30 lines\n"
      "\"Name = value\" (Windows-1252, CR LF), the program settings, then the custom-field\n"
      "mapping. import stores every line \"Name = value\" of such a file: names that start with\n"
      "CustomFields_ in the CustomFields section, all others in Program Settings. A file that\n"
      "names no setting is refused. The imported values take effect at the next start of the\n"
      "desktop program.\n"
      "\n"
      "CORVIX_SETTINGS, when set, names the INI file that holds the settings.\n";

// Stores one setting, unless the value is one the settings window's OK would refuse: a value
// wrong in itself, or one that leaves the settings with a problem they did not have before (a new
// tax without a vendor, say). A problem the store already had is not this value's doing and does
// not stop it.
int setSetting(const QString &section, const QString &key, const QString &value, Console console)
{
    // One store serves both purposes: it supplies the values the change is compared against, and
    // it receives the write.
    settings::SettingsStore store;
    // The value is checked on its own first; findSetting gives null for a section and key that the
    // table does not declare, and such a key skips the whole-settings check below and is written
    // as given.
    QList<settings::SettingProblem> problems = settings::checkSettingValue(section, key, value);
    const settings::SettingDeclaration *setting = settings::findSetting(section, key);
    // The comparison of all settings before and after runs only when the value passed its own
    // check and its declaration names a member of SettingsValues to put it in.
    if (problems.isEmpty() && setting && setting->value) {
        const settings::SettingsValues before = settings::storedSettingsValues(store);
        settings::SettingsValues after = before;
        // Pointer-to-member assignment: the declaration says which field of SettingsValues this
        // key fills, so before and after differ in that one field only.
        after.*setting->value = value;
        const QList<settings::SettingProblem> known = settings::checkSettings(before);
        for (const settings::SettingProblem &problem : settings::checkSettings(after)) {
            // contains relies on SettingProblem equality, so a problem counts as already there
            // only when it compares equal to one found in the unchanged settings.
            if (!known.contains(problem))
                problems.append(problem);
        }
    }
    // Any problem left means nothing is written and the exit status is 1.
    if (!problems.isEmpty()) {
        // The window's message, as it stands; the first one, as the window shows it.
        console.err << problems.first().message << Qt::endl;
        return Failure;
    }

    store.write(section, key, value);
    // The value counts as saved only once flush succeeds; on failure the message names
    // store.location() so the user knows which file to check.
    if (!store.flush()) {
        console.err << "ERROR: The settings could not be saved to " << store.location()
                    << ". Please check that the file can be written." << Qt::endl;
        return Failure;
    }
    // Unreadable lines that the store discarded do not make the write fail; the note goes to
    // standard error while the status stays Success.
    if (store.droppedUnreadableLines())
        console.err << "The setting was stored. " << store.droppedLinesNote() << Qt::endl;
    return Success;
}

// Every setting with its stored value, or the import's default when it was never written.
int listSettings(const QStringList &arguments, Console console, const QString &help)
{
    const QString formatOption = QStringLiteral("--format=");
    QString format = QStringLiteral("text");
    // Three shapes are accepted: no argument, "--format NAME" as two arguments, or "--format=NAME"
    // as one; anything else, such as "--format" alone or an extra word, is a usage error.
    if (arguments.size() == 2 && arguments.at(0) == QLatin1String("--format"))
        format = arguments.at(1);
    else if (arguments.size() == 1 && arguments.at(0).startsWith(formatOption))
        format = arguments.at(0).mid(formatOption.size());
    else if (!arguments.isEmpty())
        return usageError(console, QStringLiteral("settings list takes [--format text|json]"), help);
    // The name is checked only after parsing, so "--format=" gives an empty name and is reported
    // as unknown format ''.
    if (format != QLatin1String("text") && format != QLatin1String("json"))
        return usageError(console, QStringLiteral("unknown format '%1'").arg(format), help);

    const settings::SettingsStore store;
    QJsonArray listed;
    QString section;
    // Output follows the order of settingsTable; a text header is printed each time the section
    // differs from the previous entry, so entries of one section are expected to be next to each
    // other.
    for (const settings::SettingDeclaration &setting : settings::settingsTable()) {
        // isStored tells a written value from the importDefault that read falls back to; a stored
        // value equal to the default is still shown without "(default)".
        const bool isStored = store.contains(setting.section, setting.key);
        const QString value = store.read(setting.section, setting.key, setting.importDefault);
        // JSON entries are collected and printed after the loop as one document; the continue
        // skips the text lines for them.
        if (format == QLatin1String("json")) {
            listed.append(QJsonObject{{QStringLiteral("section"), setting.section},
                                      {QStringLiteral("key"), setting.key},
                                      {QStringLiteral("value"), value},
                                      {QStringLiteral("stored"), isStored},
                                      {QStringLiteral("importDefault"), setting.importDefault},
                                      {QStringLiteral("windowDefault"), setting.windowDefault},
                                      {QStringLiteral("kind"), settings::kindName(setting.kind)}});
            continue;
        }
        if (setting.section != section) {
            section = setting.section;
            console.out << '[' << section << ']' << '\n';
        }
        console.out << setting.key << " = " << value;
        if (!isStored)
            console.out << "  (default)";
        console.out << '\n';
    }
    if (format == QLatin1String("json")) {
        const QJsonObject document{{QStringLiteral("settings"), listed},
                                   {QStringLiteral("location"), store.location()}};
        console.out << QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented));
    }
    // Flushes so that the text form, whose lines end in '\n' rather than endl, reaches standard
    // output before returning.
    console.out << Qt::flush;
    return Success;
}

} // namespace

int runSettings(const QStringList &arguments, Console console)
{
    const QString help = QString::fromLatin1(settingsHelp);
    // --help or -h anywhere among the arguments wins over the action, so "settings set --help"
    // prints help and stores nothing.
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        console.out << help << Qt::flush;
        return Success;
    }
    // value(0) is empty when no arguments were given, which falls through to the "settings needs
    // list, get, ..." message at the end.
    const QString action = arguments.value(0);
    if (action == QLatin1String("get")) {
        // The count includes the action itself: 3 or 4 means SECTION KEY with an optional DEFAULT;
        // value(3) is empty when DEFAULT is absent, so an unwritten key prints an empty line.
        if (arguments.size() < 3 || arguments.size() > 4)
            return usageError(console,
                              QStringLiteral("settings get takes SECTION KEY [DEFAULT]"),
                              help);
        settings::SettingsStore store;
        // get reads whatever section and key it is given, declared in the table or not.
        console.out << store.read(arguments.at(1), arguments.at(2), arguments.value(3)) << Qt::endl;
        return Success;
    }
    if (action == QLatin1String("list"))
        return listSettings(arguments.mid(1), console, help);
    if (action == QLatin1String("set")) {
        if (arguments.size() != 4)
            return usageError(console, QStringLiteral("settings set takes SECTION KEY VALUE"), help);
        return setSetting(arguments.at(1), arguments.at(2), arguments.at(3), console);
    }
    if (action == QLatin1String("export") || action == QLatin1String("import")) {
        if (arguments.size() != 2)
            return usageError(console, QStringLiteral("settings %1 takes FILE").arg(action), help);
        settings::SettingsStore store;
        const QString path = arguments.at(1);
        if (action == QLatin1String("export")) {
            // The values an import uses: what the store holds, the import's defaults for what
            // it never held (so a fresh store exports "Create POs = 1", as an import creates
            // purchase orders).
            const common::Status exported
                = settings::exportSettingsFile(path, settings::storedSettingsValues(store), store);
            if (!exported) {
                console.err << "ERROR: " << exported.error() << Qt::endl;
                return Failure;
            }
            console.out << "Export Complete!" << Qt::endl;
            return Success;
        }
        // Import reports through a console user interface writing to the command's own streams.
        ConsoleUserInterface ui(console.out, console.err, console.errIsTerminal);
        const common::Status imported = settings::importSettingsFile(path, store, ui);
        if (!imported) {
            console.err << "ERROR: " << imported.error() << Qt::endl;
            return Failure;
        }
        console.out << "Import Complete" << Qt::endl;
        return Success;
    }
    // An empty action and an unknown one get different messages, both with the help text and the
    // usage-error status.
    return usageError(console,
                      action.isEmpty()
                          ? QStringLiteral("settings needs list, get, set, export or import")
                          : QStringLiteral("unknown settings action '%1'").arg(action),
                      help);
}

} // namespace cli
