// SPDX-License-Identifier: GPL-3.0-or-later
#include "clirunner.h"

#include "cli/cli.h"

#include <QTextStream>

namespace testsupport {

// The two streams write straight into the outcome's strings, and the third option passed to
// cli::run is false, which the header describes as standard error not being a terminal.
CliOutcome runCli(const QStringList &arguments)
{
    CliOutcome outcome;
    QTextStream out(&outcome.out);
    QTextStream err(&outcome.err);
    outcome.status = cli::run(arguments, {out, err, false});
    // QTextStream buffers its writes, so without these flushes the returned strings could miss the
    // tail of what the command printed.
    out.flush();
    err.flush();
    return outcome;
}

// For example, slot 2 and column 5 set CustomFields Field2 to the field name, MapCol2 to 5 and
// MapRow2 to 1, each as its own "settings set" run.
bool mapCustomField(int slot, const QString &fieldName, int column)
{
    const QString field = QStringLiteral("CustomFields");
    const QString number = QString::number(slot);
    const QList<QStringList> settings{
        {QStringLiteral("Program Settings"), QStringLiteral("Use Custom"), QStringLiteral("1")},
        {field, QStringLiteral("Field") + number, fieldName},
        {field, QStringLiteral("MapCol") + number, QString::number(column)},
        {field, QStringLiteral("MapRow") + number, QStringLiteral("1")}, // the detail line
    };
    // Stops at the first nonzero status; settings already set by earlier runs stay set.
    for (const QStringList &setting : settings) {
        if (runCli(QStringList{QStringLiteral("settings"), QStringLiteral("set")} + setting).status
            != 0)
            return false;
    }
    return true;
}

} // namespace testsupport
