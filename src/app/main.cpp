// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "screenshots.h"
#include "settings/settingsstore.h"
#include "ui/frmdelitems.h"
#include "ui/frmmain.h"
#include "ui/frmsettings.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/uiresources.h"

#include <QApplication>
#include <QCommandLineParser>

// Reads the command line, then either renders the screenshots and returns their status, or shows
// the main window and runs the event loop until that window closes. A processor that cannot be
// made, or a screenshots run without exactly one job file, ends with code 2.
int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvix"));
    QApplication::setApplicationVersion(QStringLiteral(CORVIX_VERSION));
    QApplication::setWindowIcon(ui::applicationIcon());

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Corvix carries a job from a Bidlo import file into QuickBooks Desktop."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption
        processorOption(QStringLiteral("processor"),
                        QStringLiteral(
                            "Where jobs go: \"quickbooks\" or \"sandbox\" (the built-in sandbox "
                            "company). Default: CORVIX_PROCESSOR, else quickbooks on Windows and "
                            "sandbox elsewhere."),
                        QStringLiteral("NAME"));
    const QCommandLineOption
        screenshotsOption(QStringLiteral("screenshots"),
                          QStringLiteral(
                              "Renders every window, filled with JOB_FILE and its import, to "
                              "OUT_DIR/<window>.png and ends (for tools/screenshots)."),
                          QStringLiteral("OUT_DIR"));
    parser.addOption(processorOption);
    parser.addOption(screenshotsOption);
    parser.addPositionalArgument(QStringLiteral("JOB_FILE"),
                                 QStringLiteral("With --screenshots: the job to show."),
                                 QStringLiteral("[JOB_FILE]"));
    // process() handles --help and --version itself and ends the program. An unknown option also
    // ends it, with an error.
    parser.process(application);

    // The factory is made before any window exists, so a bad processor name is reported in a
    // message box and nothing else opens. When --processor is absent, value() is an empty string.
    const common::Result<processor::RequestProcessorFactory> factory
        = processor::requestProcessorFactory(parser.value(processorOption));
    if (!factory) {
        ui::MessageBox::show(nullptr, factory.error(), common::MessageIcon::Critical);
        return 2;
    }

    // The program-wide data and the settings store live as long as the program; the windows
    // borrow them.
    qbxml::JobState state;
    // state and store are declared before the window, so they are destroyed after it. The window
    // and the lambdas below hold them by reference and must never outlive them.
    settings::SettingsStore store;

    if (parser.isSet(screenshotsOption)) {
        const QStringList jobs = parser.positionalArguments();
        // showHelp() prints the help and ends the program with code 2, so nothing after it runs.
        if (jobs.size() != 1)
            parser.showHelp(2);
        return app::renderScreenshots(state,
                                      store,
                                      factory.value(),
                                      processor::resolvedBackendName(parser.value(processorOption)),
                                      parser.value(screenshotsOption),
                                      jobs.first());
    }

    ui::FrmMain window(state, store, factory.value());
    window.setBackendName(processor::resolvedBackendName(parser.value(processorOption)));
    // Modal from the Settings button; not modal when an import asks for a missing setting.
    window.setSettingsWindowOpener([&state, &store, &window](bool modal) {
        // Both uses of the settings window edit the same program-wide settings and store; only the
        // modal flag differs.
        ui::FrmSettings::showFor(state.settings, store, &window, modal);
    });
    // The removal window names the job's file afresh at every load: the file selected then.
    window.setRemovalWindowOpener([&state, &store, &window, &factory](const QString &) {
        // The path is supplied through a callback rather than as a value. This way each load reads
        // the main window's current selection, and the opener's own string argument goes unused.
        ui::FrmDelItems::showFor(
            state, store, factory.value(), [&window] { return window.sourcePath(); }, &window);
    });
    // The queued connection posts quit(). It runs once control is back in the event loop, after
    // the code that emitted closed has returned.
    QObject::connect(&window,
                     &ui::FrmMain::closed,
                     &application,
                     &QCoreApplication::quit,
                     Qt::QueuedConnection);
    window.startUp();
    window.show();
    return application.exec();
}
