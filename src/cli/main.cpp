// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "commandsupport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The name the desktop program has too: both keep their data in the same user data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Corvix"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool errIsTerminal = cli::isTerminal(stderr);
    const int status = cli::run(QCoreApplication::arguments().mid(1), {out, err, errIsTerminal});
    out.flush();
    err.flush();
    return status;
}
