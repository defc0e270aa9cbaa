// SPDX-License-Identifier: GPL-3.0-or-later
// corvix-generate-job: writes a generated Bidlo import file of a large job, and optionally the
// settings that import it into a fresh company with custom fields on.
#include "jobgenerator.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

namespace {

// Creates or truncates the file at path and writes all of bytes; a failed open or a short write
// prints the path and Qt's error text to stderr and returns false, which main turns into exit
// status 1.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // The condition short-circuits: when open fails, no write is tried and the error text comes
    // from the open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        QTextStream(stderr) << "Cannot write " << path << ": " << file.errorString() << Qt::endl;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Writes a Bidlo import file of LINES detail lines (groups of 5 to 20 "
                       "lines, 20 to 60 vendors), the same bytes for the same seed."));
    parser.addHelpOption();
    const QCommandLineOption seedOption(QStringLiteral("seed"),
                                        QStringLiteral("The seed (default %1).")
                                            .arg(bench::defaultJobSeed),
                                        QStringLiteral("N"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QStringLiteral("Also write the settings INI that "
                                                           "imports the job into a fresh company."),
                                            QStringLiteral("FILE"));
    parser.addOption(seedOption);
    parser.addOption(settingsOption);
    parser.addPositionalArgument(QStringLiteral("LINES"), QStringLiteral("Detail lines."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The job file to write."));
    parser.process(application);

    const QStringList positional = parser.positionalArguments();
    bool linesOk = false;
    // value(0) yields an empty string when no argument was given, so toInt leaves linesOk false
    // and the usage check below catches it.
    const int lines = positional.value(0).toInt(&linesOk);
    bool seedOk = true;
    // seedOk starts true so an absent --seed passes; a given seed that is not an unsigned whole
    // number sets it false.
    const quint64 seed = parser.isSet(seedOption) ? parser.value(seedOption).toULongLong(&seedOk)
                                                  : bench::defaultJobSeed;
    // Usage errors exit with 2, apart from the write failures' 1; for example "0 job.txt" fails
    // lines < 1 and "500" alone fails the count of two.
    if (positional.size() != 2 || !linesOk || lines < 1 || !seedOk) {
        QTextStream(stderr) << parser.helpText();
        return 2;
    }
    // The job file is written first; if that fails, the settings file is never written.
    if (!writeBytes(positional.at(1), bench::generateJob(lines, seed)))
        return 1;
    if (parser.isSet(settingsOption)
        && !writeBytes(parser.value(settingsOption), bench::largeJobSettings()))
        return 1;
    return 0;
}
