// SPDX-License-Identifier: GPL-3.0-or-later
// The import road, phase by phase, on generated jobs of 500 and 5,000 detail lines (custom fields
// on, two slots): reading the Bidlo file, preparing the job records, building the request
// document as a whole tree and writing its text, building it as the import does (completed
// requests written out along the way), the sandbox applying it to a fresh company, parsing the
// response, the existing-item query's answer and its reading, and the whole import run.
//
// Run: build-bench/bin/corvix-bench --benchmark_repetitions=5 --benchmark_report_aggregates_only
#include "jobgenerator.h"

#include "common/programfolder.h"
#include "common/userinterface.h"
#include "import/importrun.h"
#include "processor/processorfactory.h"
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/sandboxprocessor.h"
#include "qbxml/exchange.h"
#include "qbxml/existingqueries.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/customfields.h"
#include "qbxml/requests/datetext.h"
#include "qbxml/requests/estimate.h"
#include "qbxml/requests/items.h"
#include "qbxml/requests/lists.h"
#include "qbxml/requests/purchaseorders.h"
#include "qbxml/requests/queries.h"
#include "qbxml/responseparser.h"
#include "qbxml/versionnegotiation.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <memory>

namespace {

// Shows nothing; the reader's event processing costs what the base class's does (nothing).
class SilentUserInterface : public common::UserInterface
{
public:
    void showMessage(const QString &, common::MessageIcon, const QString &) override {}
    void setStatus(const QString &) override {}
};

// Created by main before any benchmark runs; homePath and every file helper below dereference it,
// so none may be called earlier.
std::unique_ptr<QTemporaryDir> home;

QString homePath(const QString &name)
{
    return home->filePath(name);
}

// Any failure is fatal, so no benchmark ever runs on a missing or partly written file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// For example, 500 gives job-500.txt in the temporary home that main fills.
QString jobPath(int lines)
{
    return homePath(QStringLiteral("job-%1.txt").arg(lines));
}

// The job read and its records prepared, as the import run has them before it builds.
void readAndPrepare(int lines, qbxml::JobState &state)
{
    SilentUserInterface ui;
    settings::SettingsStore store;
    // The same store is handed to the custom-field and item gathering below, so the settings and
    // those steps see one store.
    state.settings.load(store);
    if (!source::readBidloFile(jobPath(lines), state.jobTable, ui))
        qFatal("the generated job does not read");
    // The gathering order here is the one prepareRecords times; gatherItems is the only step whose
    // result is checked.
    qbxml::gatherAccounts(state.records, state.settings);
    qbxml::gatherCustomers(state.records, state.jobTable);
    qbxml::gatherVendors(state.records, state.jobTable);
    qbxml::gatherCustomFieldNames(state.records, state.settings, store);
    if (!qbxml::gatherItems(state.records, state.jobTable, state.settings, store).ok())
        qFatal("the generated job's items do not prepare");
    qbxml::gatherSalesTax(state.records, state.settings);
}

// The requests of the import, in the order the import run adds them (every stage on).
void buildDocument(qbxml::JobState &state, qbxml::RequestDocument &document)
{
    const qbxml::JobRecords &records = state.records;
    for (const qbxml::AccountRecord &account : records.accounts)
        qbxml::addAccount(document, account);
    for (const qbxml::CustomerRecord &customer : records.customers)
        qbxml::addCustomer(document, customer);
    for (const qbxml::VendorRecord &vendor : records.vendors)
        qbxml::addVendor(document, vendor);
    // One sales-tax item request, added after the vendors and before the items.
    qbxml::addSalesTaxItem(document, records.salesTax);
    for (const qbxml::ItemRecord &item : records.items)
        qbxml::addItemRequest(document, item);
    // The custom field definitions come before their values, and both come after every list and
    // item request.
    qbxml::addDataExtDefs(document, records);
    qbxml::addDataExtValues(document, records);
    // The estimate goes to the customer at qbxml::customerIndex and takes its date text from row
    // 0, column 2 of the job table.
    const auto estimate
        = qbxml::addEstimateRequest(document,
                                    qbxml::estimateCustomerReference(records),
                                    qbxml::estimateDateText(state.jobTable.value(0, 2)),
                                    records.customers[qbxml::customerIndex],
                                    records,
                                    state.settings);
    if (!estimate.ok())
        qFatal("the estimate does not build");
    // Taken once, so every purchase order in one build carries the same date text.
    const QString today = qbxml::todayDateText();
    // One purchase order per vendor; a single failure aborts the whole benchmark run.
    for (const qbxml::VendorRecord &vendor : records.vendors) {
        if (!qbxml::addPurchaseOrderRequest(document,
                                            vendor,
                                            records.customers[qbxml::customerIndex],
                                            today,
                                            records)
                 .ok())
            qFatal("a purchase order does not build");
    }
}

// The request text as the exchange hands it to the request processor.
QString requestText(const QString &version, const QString &body)
{
    // The body goes through the same three steps, in the same order, as the exchange applies
    // before handing the text to a processor.
    SilentUserInterface ui;
    return qbxml::latin1CharacterReferences(
        qbxml::declareLatin1Encoding(qbxml::buildRequestText(version, body, ui)));
}

// One session on a company file of the sandbox.
class SandboxSession
{
public:
    // The ticket from beginSession is kept for process, version and the destructor; DoNotCare
    // leaves the file mode to the processor.
    explicit SandboxSession(const QString &companyPath)
    {
        m_processor.openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
        m_ticket = m_processor.beginSession(companyPath, processor::FileMode::DoNotCare);
    }
    // Ending the session and closing the connection happen at scope exit, so a session made inside
    // a timed loop has its teardown timed too.
    ~SandboxSession()
    {
        m_processor.endSession(m_ticket);
        m_processor.closeConnection();
    }
    QString process(const QString &text) { return m_processor.processRequest(m_ticket, text); }
    // Asks the host for its version over this session's ticket; prepared sends its requests with
    // that answer.
    QString version() { return qbxml::queryHostVersion(m_processor, m_ticket); }

private:
    processor::sandbox::SandboxProcessor m_processor;
    QString m_ticket;
};

// Any earlier file of the same name is removed first, so create always starts from nothing; a
// failed create is fatal.
QString freshCompany(const QString &name)
{
    const QString path = homePath(name);
    QFile::remove(path);
    if (!processor::sandbox::CompanyFile::create(path).ok())
        qFatal("cannot create a sandbox company");
    return path;
}

// What the later phases start from, made once per job size.
struct Prepared
{
    qbxml::JobState state;
    QString body;    // the request document as text
    QString request; // the request text sent
    // The number of notes the built document holds; setRequests reports throughput against it.
    qsizetype requestCount = 0;
    QString response;  // the sandbox's answer to it on a fresh company
    QString itemQuery; // the existing-item query on a company that holds the job
    // The sandbox's answer to itemQuery, kept for readExistingItems to parse.
    QString itemQueryResponse;
};

// Results are cached per job size, so the costly setup runs only on a size's first call; each
// benchmark calls it before its timed loop, keeping that setup out of the timings.
Prepared &prepared(int lines)
{
    static std::map<int, std::unique_ptr<Prepared>> cache;
    // operator[] inserts an empty pointer on the first lookup, so a null entry means this size is
    // not made yet; the unique_ptr keeps the returned reference valid while the map grows.
    std::unique_ptr<Prepared> &entry = cache[lines];
    if (entry)
        return *entry;
    entry = std::make_unique<Prepared>();
    Prepared &result = *entry;
    readAndPrepare(lines, result.state);
    qbxml::RequestDocument document(result.state.requestCounter);
    buildDocument(result.state, document);
    result.body = document.toString();
    result.requestCount = document.notes().size();

    // The import request is applied to a fresh company here, so the item query sent later over the
    // same session runs on a company that already holds the job.
    SandboxSession session(freshCompany(QStringLiteral("prepared.qbsx")));
    result.request = requestText(session.version(), result.body);
    result.response = session.process(result.request);

    // A second document on the same request counter, holding one item query per item record.
    qbxml::RequestDocument query(result.state.requestCounter);
    for (const qbxml::ItemRecord &item : std::as_const(result.state.records.items))
        qbxml::addItemQuery(query, item);
    result.itemQuery = requestText(session.version(), query.toString());
    result.itemQueryResponse = session.process(result.itemQuery);
    return result;
}

// Reports requests per second: for example 10 iterations of a document of 300 requests count as
// 3,000 items.
void setRequests(benchmark::State &state, qsizetype perIteration)
{
    state.SetItemsProcessed(state.iterations() * int64_t(perIteration));
}

void readJob(benchmark::State &state)
{
    const int lines = int(state.range(0));
    SilentUserInterface ui;
    for (auto _ : state) {
        // A new table each iteration, so one read's rows never pile onto the last.
        source::JobTable table;
        benchmark::DoNotOptimize(source::readBidloFile(jobPath(lines), table, ui));
    }
    // Throughput here counts detail lines, not requests.
    state.SetItemsProcessed(state.iterations() * lines);
}

void prepareRecords(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const Prepared &base = prepared(lines);
    // Constructed outside the loop, so only the copies and the gathering are timed.
    settings::SettingsStore store;
    for (auto _ : state) {
        qbxml::JobState job;
        // Settings and job table are copied from the prepared state inside the loop, so the copies
        // are part of the measured time.
        job.settings = base.state.settings;
        job.jobTable = base.state.jobTable;
        qbxml::gatherAccounts(job.records, job.settings);
        qbxml::gatherCustomers(job.records, job.jobTable);
        qbxml::gatherVendors(job.records, job.jobTable);
        qbxml::gatherCustomFieldNames(job.records, job.settings, store);
        benchmark::DoNotOptimize(
            qbxml::gatherItems(job.records, job.jobTable, job.settings, store).ok());
        qbxml::gatherSalesTax(job.records, job.settings);
    }
    state.SetItemsProcessed(state.iterations() * lines);
}

void buildRequestDocument(benchmark::State &state)
{
    Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        qbxml::RequestDocument document(base.state.requestCounter);
        buildDocument(base.state, document);
        benchmark::DoNotOptimize(document.notes().size());
    }
    setRequests(state, base.requestCount);
}

void serializeRequest(benchmark::State &state)
{
    Prepared &base = prepared(int(state.range(0)));
    // The document is built once, untimed; the loop times only its text and the request wrapping.
    qbxml::RequestDocument document(base.state.requestCounter);
    buildDocument(base.state, document);
    // A fixed version, so no sandbox session is needed to produce the request text.
    const QString version = QStringLiteral("16.0");
    for (auto _ : state) {
        const QString text = requestText(version, document.toString());
        benchmark::DoNotOptimize(text.size());
    }
    setRequests(state, base.requestCount);
}

// Building as the import builds: the text written as the requests are built, then taken.
void buildAndWriteRequestText(benchmark::State &state)
{
    Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        qbxml::RequestDocument document(base.state.requestCounter);
        buildDocument(base.state, document);
        benchmark::DoNotOptimize(document.takeText().size());
    }
    setRequests(state, base.requestCount);
}

// Building as the job's check builds: the guard's findings and the notes, no text.
void buildWithoutText(benchmark::State &state)
{
    Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        qbxml::RequestDocument document(base.state.requestCounter);
        // keepNoText is set before any request is added, so the build keeps only the guard's
        // findings and the notes.
        document.keepNoText();
        buildDocument(base.state, document);
        benchmark::DoNotOptimize(document.guardFindings().size());
    }
    setRequests(state, base.requestCount);
}

void sandboxApply(benchmark::State &state)
{
    const Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        // Creating the company is not timed; opening the session, applying the request and closing
        // are.
        state.PauseTiming();
        const QString company = freshCompany(QStringLiteral("apply.qbsx"));
        state.ResumeTiming();
        SandboxSession session(company);
        benchmark::DoNotOptimize(session.process(base.request).size());
    }
    setRequests(state, base.requestCount);
}

void parseResponse(benchmark::State &state)
{
    const Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        qbxml::JobState parsed;
        // A fresh JobState each iteration holding only the response, so no parse sees an earlier
        // parse's results.
        parsed.importResponse = base.response;
        benchmark::DoNotOptimize(qbxml::parseAddResponses(parsed));
    }
    setRequests(state, base.requestCount);
}

void sandboxItemQuery(benchmark::State &state)
{
    const Prepared &base = prepared(int(state.range(0)));
    const QString company = freshCompany(QStringLiteral("query.qbsx"));
    {
        SandboxSession session(company);
        session.process(base.request);
    }
    for (auto _ : state) {
        // Each iteration opens and closes its own session on the same company, and both are timed
        // with the query.
        SandboxSession session(company);
        benchmark::DoNotOptimize(session.process(base.itemQuery).size());
    }
    // Throughput counts the item records queried.
    setRequests(state, base.state.records.items.size());
}

void readExistingItems(benchmark::State &state)
{
    const Prepared &base = prepared(int(state.range(0)));
    for (auto _ : state) {
        // Copied each iteration because parseExistingItems writes into the list it is given.
        QList<qbxml::ItemRecord> items = base.state.records.items;
        qbxml::parseExistingItems(base.itemQueryResponse, items);
        benchmark::DoNotOptimize(items.last().listId);
    }
    setRequests(state, base.state.records.items.size());
}

// The whole import run into a fresh sandbox company, logs included, as corvix-cli import runs it.
void importRun(benchmark::State &state)
{
    const int lines = int(state.range(0));
    const Prepared &base = prepared(lines);
    // The same sandbox factory the import run would get by name; a missing one is fatal.
    const auto factory = processor::requestProcessorFactory(QStringLiteral("sandbox"));
    if (!factory)
        qFatal("no sandbox processor");
    for (auto _ : state) {
        state.PauseTiming();
        // Both files are removed from the temporary home, which main sets as CORVIX_HOME, so every
        // run starts without a company; removing them is not timed.
        QFile::remove(homePath(QStringLiteral("Sandbox Company.qbsx")));
        QFile::remove(homePath(QStringLiteral("sandbox-open-company.txt")));
        state.ResumeTiming();
        settings::SettingsStore store;
        qbxml::JobState run;
        run.settings.load(store);
        SilentUserInterface ui;
        // The run gets its own store, state and silent interface each iteration, so no state
        // carries over between runs.
        importing::ImportRun importRun(run, store, ui, factory.value());
        // Any outcome other than Completed is fatal, so an unfinished import never shows up as a
        // fast time.
        if (importRun.run(jobPath(lines)) != importing::ImportOutcome::Completed)
            qFatal("the import did not complete");
    }
    setRequests(state, base.requestCount);
}

void jobSizes(benchmark::internal::Benchmark *benchmark)
{
    // Every benchmark runs at 500 and 5,000 detail lines and reports in milliseconds.
    benchmark->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(readJob)->Apply(jobSizes);
BENCHMARK(prepareRecords)->Apply(jobSizes);
BENCHMARK(buildRequestDocument)->Apply(jobSizes);
BENCHMARK(serializeRequest)->Apply(jobSizes);
BENCHMARK(buildAndWriteRequestText)->Apply(jobSizes);
BENCHMARK(buildWithoutText)->Apply(jobSizes);
BENCHMARK(sandboxApply)->Apply(jobSizes);
BENCHMARK(parseResponse)->Apply(jobSizes);
BENCHMARK(sandboxItemQuery)->Apply(jobSizes);
BENCHMARK(readExistingItems)->Apply(jobSizes);
BENCHMARK(importRun)->Apply(jobSizes);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // Google Benchmark takes its own flags out of argc and argv; any argument left over is
    // reported and ends the program with status 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // A program folder of its own: logs, the sandbox companies, the settings and the jobs.
    home = std::make_unique<QTemporaryDir>();
    if (!home->isValid())
        qFatal("no temporary folder");
    // Set before any benchmark runs, so every phase and the import run read and write under the
    // temporary folder.
    qputenv("CORVIX_HOME", QFile::encodeName(home->path()));
    const QString settingsPath = homePath(QStringLiteral("large-job.ini"));
    writeFile(settingsPath, bench::largeJobSettings());
    // The settings file is written before the variable points at it.
    qputenv("CORVIX_SETTINGS", QFile::encodeName(settingsPath));
    // The jobs are written with generateJob's one-argument call, so every run of the benchmarks
    // reads the same two files.
    for (const int lines : {500, 5000})
        writeFile(jobPath(lines), bench::generateJob(lines));

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
