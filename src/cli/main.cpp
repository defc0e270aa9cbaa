// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define corvix_isatty _isatty
#else
#include <unistd.h>
#define corvix_isatty isatty
#endif

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvix-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool errIsTerminal = corvix_isatty(fileno(stderr)) != 0;
    const int status = cli::run(QCoreApplication::arguments().mid(1), {out, err, errIsTerminal});
    out.flush();
    err.flush();
    return status;
}
