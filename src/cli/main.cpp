// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "commandsupport.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corvix-cli"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    const bool errIsTerminal = cli::isTerminal(stderr);
    const int status = cli::run(QCoreApplication::arguments().mid(1), {out, err, errIsTerminal});
    out.flush();
    err.flush();
    return status;
}
