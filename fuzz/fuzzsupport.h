// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport {

// Qt's SQL drivers and text codecs want an application object; the fuzz targets have no main()
// of their own, so the first input makes one that lives as long as the process.
inline void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "corvix-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
}

// A folder for the process's files (program folder, work files), removed at exit.
inline const QTemporaryDir &workFolder()
{
    static QTemporaryDir folder;
    return folder;
}

// Makes the work folder the program folder, so that log files and the sandbox stay in it.
inline void useWorkFolderAsProgramFolder()
{
    qputenv("CORVIX_HOME", workFolder().path().toUtf8());
}

// A fault the sanitizers cannot see (a broken promise of the code): report it and abort, so that
// libFuzzer keeps the input.
[[noreturn]] inline void fault(const QString &what)
{
    std::fprintf(stderr, "FUZZ FAULT: %s\n", qPrintable(what));
    std::abort();
}

inline bool isWellFormed(const QString &xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.hasError();
}

// A settings store with every import stage on and custom fields mapped to columns of both kinds
// of record, so that every part of a job is prepared, checked and written.
inline settings::SettingsStore &importSettings()
{
    namespace keys = settings::keys;
    static settings::SettingsStore store(workFolder().filePath(QStringLiteral("settings.ini")));
    static const bool filled = [] {
        store.write(keys::programSettings, keys::createPOs, QStringLiteral("1"));
        store.write(keys::programSettings, keys::useCustom, QStringLiteral("1"));
        store.write(keys::programSettings, keys::newTax, QStringLiteral("True"));
        store.write(keys::programSettings, keys::useExistingTax, QStringLiteral("False"));
        store.write(keys::customFields, keys::field(1), QStringLiteral("Job Code"));
        store.write(keys::customFields, keys::mapCol(1), QStringLiteral("1"));
        store.write(keys::customFields, keys::mapRow(1), QStringLiteral("0"));
        store.write(keys::customFields, keys::field(2), QStringLiteral("Phase"));
        store.write(keys::customFields, keys::mapCol(2), QStringLiteral("8"));
        store.write(keys::customFields, keys::mapRow(2), QStringLiteral("1"));
        return true;
    }();
    Q_UNUSED(filled);
    return store;
}

// Writes the input to a file of the work folder (the job's readers take a path).
inline QString writeInput(const QString &name, const uint8_t *data, size_t size)
{
    const QString path = workFolder().filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fault(QStringLiteral("cannot write ") + path);
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    return path;
}

// Swallows everything the core would show.
class SilentUserInterface : public common::UserInterface
{
public:
    void showMessage(const QString &, common::MessageIcon, const QString &) override {}
    void setStatus(const QString &) override {}
};

} // namespace fuzzsupport
