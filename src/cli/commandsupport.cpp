// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandsupport.h"

#include "commands.h"

#include "processor/processorfactory.h"

#include <QCommandLineParser>
#include <QTextStream>

#include <string>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

std::optional<int> parseCommandLine(QCommandLineParser &parser,
                                    const QStringList &arguments,
                                    Console console,
                                    const QString &usageLine,
                                    QString &help)
{
    // The help is taken before parsing, so it is ready for both the usage error and --help.
    // Everything before the first line break is replaced with usageLine.
    help = parser.helpText();
    help.replace(0, help.indexOf(QLatin1Char('\n')), usageLine);
    // QCommandLineParser treats the first element as the program's name, so one is put in front;
    // without it the first real argument would be lost.
    if (!parser.parse(QStringList{QStringLiteral("corvix-cli")} + arguments))
        return usageError(console, parser.errorText(), help);
    if (parser.isSet(QStringLiteral("help"))) {
        console.out << help << Qt::flush;
        // --help ends the command with status 0 after printing the help on the output stream.
        return int(Success);
    }
    return std::nullopt;
}

std::variant<QString, int> singleFileArgument(const QStringList &arguments,
                                              Console console,
                                              const QString &command,
                                              const QString &description,
                                              const QList<QCommandLineOption> &options,
                                              QCommandLineParser *parsed)
{
    QCommandLineParser local;
    // The caller's parser, when given, is set up and parsed here, so the caller can read its
    // option values afterwards; otherwise a local parser is used and dropped.
    QCommandLineParser &parser = parsed ? *parsed : local;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addOptions(options);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The Bidlo import file."));
    QString help;
    if (const std::optional<int> status
        = parseCommandLine(parser,
                           arguments,
                           console,
                           QStringLiteral("Usage: corvix-cli [--processor NAME] %1 [options] FILE")
                               .arg(command),
                           help))
        return *status;
    if (parser.positionalArguments().size() != 1)
        return usageError(console, QStringLiteral("%1 takes exactly one FILE").arg(command), help);
    return parser.positionalArguments().first();
}

// Members are built in declaration order: factory, ui, store, state. The store therefore exists
// before the body loads the settings from it.
JobContext::JobContext(Console console, processor::RequestProcessorFactory processorFactory)
    : factory(std::move(processorFactory))
    , ui(console.out, console.err, console.errIsTerminal)
{
    state.settings.load(store);
}

// When the factory cannot be had, its error is printed on the error stream and null is returned.
// Callers end with UsageError then.
std::unique_ptr<JobContext> openJobContext(Console console)
{
    common::Result<processor::RequestProcessorFactory> factory
        = processor::requestProcessorFactory(console.processor);
    if (!factory) {
        console.err << factory.error() << Qt::endl;
        return nullptr;
    }
    return std::make_unique<JobContext>(console, std::move(factory).value());
}

bool isTerminal(std::FILE *stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

std::optional<QString> readAnswer()
{
    std::string line;
    char buffer[256];
    // Reads in chunks of up to 255 characters until a chunk ends the line, so a longer line is
    // joined. A last line without a line end is still returned.
    while (std::fgets(buffer, sizeof buffer, stdin)) {
        line += buffer;
        if (line.back() == '\n')
            break;
    }
    // Nothing was read, which means end of input straight away.
    if (line.empty())
        return std::nullopt;
    // trimmed removes the line end and any surrounding spaces.
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size())).trimmed();
}

bool askYes(Console console, const QString &question)
{
    console.err << question << " [y/N] " << Qt::flush;
    // The answer is lowercased, so "Y" and "YES" count. End of input and any other answer mean no.
    const QString answer = readAnswer().value_or(QString()).toLower();
    return answer == QLatin1String("y") || answer == QLatin1String("yes");
}

} // namespace cli
