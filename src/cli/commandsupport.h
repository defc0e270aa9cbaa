// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli.h"
#include "consoleuserinterface.h"

#include "processor/requestprocessor.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

namespace cli {

// Parses a command's arguments with its parser, whose help text gets usageLine as its first line
// (the parser would name whatever program runs it) and is handed back in help. Gives the exit
// status the command ends with when it printed its help or a usage error, nothing when the
// command goes on.
std::optional<int> parseCommandLine(QCommandLineParser &parser,
                                    const QStringList &arguments,
                                    Console console,
                                    const QString &usageLine,
                                    QString &help);

// The FILE of a command that takes one file and no options but --help (and the options given,
// whose values the caller then reads from its parser). Gives the path, or the exit status the
// command ends with when it printed its help or a usage error.
std::variant<QString, int> singleFileArgument(const QStringList &arguments,
                                              Console console,
                                              const QString &command,
                                              const QString &description,
                                              const QList<QCommandLineOption> &options = {},
                                              QCommandLineParser *parsed = nullptr);

// What a command that reads a job and talks to QuickBooks works with: the request processor the
// command line chose, the console's user interface, the settings store and the program-wide data
// with the settings loaded into memory as at start-up.
struct JobContext
{
    JobContext(Console console, processor::RequestProcessorFactory processorFactory);

    processor::RequestProcessorFactory factory;
    ConsoleUserInterface ui;
    settings::SettingsStore store;
    qbxml::JobState state;
};

// Nothing, after printing why, when the chosen request processor cannot be had.
std::unique_ptr<JobContext> openJobContext(Console console);

// Whether the stream is a terminal (a person can be asked).
bool isTerminal(std::FILE *stream);

// One line typed on standard input, without its line end; nothing at the end of the input.
std::optional<QString> readAnswer();

// Prints the question with " [y/N] " on the error stream and reads the answer: true for y or yes.
bool askYes(Console console, const QString &question);

} // namespace cli
