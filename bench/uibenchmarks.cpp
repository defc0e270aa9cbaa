// SPDX-License-Identifier: GPL-3.0-or-later
// The results window's document view on the import of a generated job of 500 and 5,000 detail
// lines: how long the window's event loop is blocked at most (the longest time between two turns
// of the loop) while "View XML Request" or "View XML Response" lays the document out, and while
// the find bar counts the matches of a word over the whole request (on the wall clock, and in the
// thread's processor time, which a loaded machine does not inflate). The time to the last line is
// the benchmark's own time. For comparison, the same request handed to a plain text editor whole,
// as the window did before.
//
// Run: build-bench/bin/corvix-bench-ui --benchmark_repetitions=3
#include "jobgenerator.h"

#include "common/userinterface.h"
#include "import/importrun.h"
#include "processor/processorfactory.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"
#include "ui/frmresults.h"
#include "ui/kit/xmlview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>
#include <functional>
#include <map>
#include <memory>

namespace {

class SilentUserInterface : public common::UserInterface
{
public:
    void showMessage(const QString &, common::MessageIcon, const QString &) override {}
    void setStatus(const QString &) override {}
};

std::unique_ptr<QTemporaryDir> home;

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The state after a first import of the generated job into a fresh sandbox company: the kept
// request and response texts the results window shows.
const qbxml::JobState &imported(int lines)
{
    static std::map<int, std::unique_ptr<qbxml::JobState>> states;
    std::unique_ptr<qbxml::JobState> &state = states[lines];
    if (state)
        return *state;
    const QString job = home->filePath(QStringLiteral("job-%1.txt").arg(lines));
    writeFile(job, bench::generateJob(lines));
    QFile::remove(home->filePath(QStringLiteral("Sandbox Company.qbsx")));
    QFile::remove(home->filePath(QStringLiteral("sandbox-open-company.txt")));
    state = std::make_unique<qbxml::JobState>();
    settings::SettingsStore store;
    state->settings.load(store);
    SilentUserInterface ui;
    const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
    importing::ImportRun run(*state, store, ui, factory.value());
    if (run.run(job) != importing::ImportOutcome::Completed)
        qFatal("the import did not complete");
    return *state;
}

// The processor time this thread has used, in nanoseconds. On a loaded machine a block of the
// event loop lasts longer than the work in it; the work itself is what the window does.
qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Block
{
    double wallMilliseconds = 0;
    double cpuMilliseconds = 0;
};

// Runs the event loop from `start` (posted, as a click is) until `done` holds, and returns the
// longest time the loop was kept from turning, in milliseconds of the clock on the wall and of
// this thread's processor time: a timer of no interval notes every turn.
Block longestBlock(const std::function<void()> &start, const std::function<bool()> &done)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 lastTurn = 0;
    qint64 lastCpu = threadCpuNanoseconds();
    Block longest;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 cpu = threadCpuNanoseconds();
        longest.wallMilliseconds = qMax(longest.wallMilliseconds, double(now - lastTurn) / 1e6);
        longest.cpuMilliseconds = qMax(longest.cpuMilliseconds, double(cpu - lastCpu) / 1e6);
        lastTurn = now;
        lastCpu = cpu;
        if (done())
            loop.quit();
    });
    clock.start();
    turns.start();
    QTimer::singleShot(0, start);
    loop.exec();
    return longest;
}

// The longest block of each iteration, summed to be averaged over the iterations.
struct BlockTotal
{
    double wall = 0;
    double cpu = 0;
    void add(const Block &block)
    {
        wall += block.wallMilliseconds;
        cpu += block.cpuMilliseconds;
    }
};

void reportBlock(benchmark::State &state, const BlockTotal &longest, qsizetype characters)
{
    state.counters["longest_block_ms"]
        = benchmark::Counter(longest.wall, benchmark::Counter::kAvgIterations);
    state.counters["longest_block_cpu_ms"]
        = benchmark::Counter(longest.cpu, benchmark::Counter::kAvgIterations);
    state.counters["document_MB"] = double(characters) / 1e6;
}

void openDocumentView(benchmark::State &state, bool request)
{
    const qbxml::JobState &appState = imported(int(state.range(0)));
    BlockTotal longest;
    for (auto _ : state) {
        ui::FrmResults window(appState);
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();
        auto *view = window.findChild<ui::XmlView *>(QStringLiteral("TxtView"));
        longest.add(longestBlock([&] { request ? window.viewRequest() : window.viewResponse(); },
                                 [view] { return !view->isLayingOut(); }));
    }
    reportBlock(state,
                longest,
                request ? appState.importRequest.size() : appState.importResponse.size());
}

void openRequestView(benchmark::State &state)
{
    openDocumentView(state, true);
}

void openResponseView(benchmark::State &state)
{
    openDocumentView(state, false);
}

// The find bar counting every "Item" of the laid-out request.
void findInRequest(benchmark::State &state)
{
    const qbxml::JobState &appState = imported(int(state.range(0)));
    ui::XmlView view;
    view.resize(900, 600);
    view.show();
    view.setSourceText(appState.importRequest);
    while (view.isLayingOut())
        QApplication::processEvents();
    BlockTotal longest;
    for (auto _ : state) {
        longest.add(longestBlock([&] { view.find(QStringLiteral("Item")); },
                                 [&view] { return !view.isSearching(); }));
        state.counters["matches"] = double(view.matchCount());
        view.find(QString());
    }
    reportBlock(state, longest, appState.importRequest.size());
}

// For comparison: the whole request handed to a plain text editor at once.
void plainTextReference(benchmark::State &state)
{
    const qbxml::JobState &appState = imported(int(state.range(0)));
    BlockTotal longest;
    for (auto _ : state) {
        QPlainTextEdit editor;
        editor.setLineWrapMode(QPlainTextEdit::NoWrap);
        editor.resize(900, 600);
        editor.show();
        QApplication::processEvents();
        bool set = false;
        longest.add(longestBlock(
            [&] {
                editor.setPlainText(appState.importRequest);
                set = true;
            },
            [&set] { return set; }));
    }
    reportBlock(state, longest, appState.importRequest.size());
}

void jobSizes(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(openRequestView)->Apply(jobSizes);
BENCHMARK(openResponseView)->Apply(jobSizes);
BENCHMARK(findInRequest)->Apply(jobSizes);
BENCHMARK(plainTextReference)->Apply(jobSizes)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // No window system is needed: the windows are drawn off screen, as in the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    home = std::make_unique<QTemporaryDir>();
    if (!home->isValid())
        qFatal("no temporary folder");
    qputenv("CORVIX_HOME", QFile::encodeName(home->path()));
    const QString settingsPath = home->filePath(QStringLiteral("large-job.ini"));
    writeFile(settingsPath, bench::largeJobSettings());
    qputenv("CORVIX_SETTINGS", QFile::encodeName(settingsPath));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
