// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"

#include <QCoreApplication>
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

// Swallows everything the core would show.
class SilentUserInterface : public common::UserInterface
{
public:
    void showMessage(const QString &, common::MessageIcon, const QString &) override {}
    void setStatus(const QString &) override {}
};

} // namespace fuzzsupport
