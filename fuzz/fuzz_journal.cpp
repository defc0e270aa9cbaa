// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any request and response text (the input split at its first NUL byte) as one import of the run
// journal: the entry made from them is written, read back unchanged, and found among the job's
// imports by its name. The journal is made anew every so many inputs so that it does not grow
// without end.

#include "fuzzsupport.h"

#include "journal/importrecord.h"
#include "journal/journal.h"

#include <QDir>
#include <QFile>

#include <memory>

namespace {

constexpr int inputsPerJournal = 500;

journal::Journal &currentJournal()
{
    // Never destroyed: at exit Qt's SQL driver may already be gone, and the journal is scratch.
    static std::shared_ptr<journal::Journal> &current = *new std::shared_ptr<journal::Journal>;
    static int inputs = 0;
    if (current && ++inputs < inputsPerJournal)
        return *current;
    // In memory where the system has a folder for it: the journal writes every run through to
    // the disk.
    const QString folder = QDir(QStringLiteral("/dev/shm")).exists()
        ? QStringLiteral("/dev/shm")
        : fuzzsupport::workFolder().path();
    const QString path = QDir(folder).filePath(
        QStringLiteral("corvix-fuzz-journal-%1.sqlite").arg(QCoreApplication::applicationPid()));
    current.reset();
    QFile::remove(path);
    auto opened = journal::Journal::open(path);
    if (!opened)
        fuzzsupport::fault(opened.error());
    current = opened.value();
    inputs = 0;
    static const bool removedAtExit = [] {
        std::atexit([] {
            if (current)
                QFile::remove(current->path());
        });
        return true;
    }();
    Q_UNUSED(removedAtExit);
    return *current;
}

bool sameRecord(const journal::RecordEntry &left, const journal::RecordEntry &right)
{
    return left.requestKind == right.requestKind && left.objectType == right.objectType
        && left.name == right.name && left.statusCode == right.statusCode
        && left.statusSeverity == right.statusSeverity && left.statusMessage == right.statusMessage
        && left.id == right.id && left.editSequence == right.editSequence
        && left.change == right.change && left.party == right.party && left.date == right.date
        && left.total == right.total && left.before == right.before && left.value == right.value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString request = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const QString response = split < 0 ? QString() : QString::fromUtf8(bytes.mid(split + 1));

    journal::RunFacts facts;
    facts.kind = journal::RunKind::Import;
    facts.jobPath = QStringLiteral("C:/Jobs/job.txt");
    // The job's name from the input too, so that finding it by name is tried with any text (a
    // job always has a customer).
    facts.jobName = QStringLiteral("Customer:") + response.left(40);
    facts.companyFile = QStringLiteral("C:/Company/company.qbw");
    facts.companyName = QStringLiteral("Company");
    facts.settings = QStringLiteral("{}");
    journal::RunEntry entry = journal::runEntry(facts, request, response);

    journal::Journal &runs = currentJournal();
    if (const common::Status recorded = runs.recordRun(entry); !recorded)
        fuzzsupport::fault(QStringLiteral("the run was not recorded: ") + recorded.error());
    const std::optional<journal::RunEntry> back = runs.run(entry.number);
    if (!back)
        fuzzsupport::fault(QStringLiteral("the run recorded is not found"));
    if (back->jobName != entry.jobName || back->outcome != entry.outcome
        || back->records.size() != entry.records.size())
        fuzzsupport::fault(QStringLiteral("the run read back differs: %1 records written, %2 read")
                               .arg(entry.records.size())
                               .arg(back->records.size()));
    for (qsizetype index = 0; index < entry.records.size(); ++index) {
        if (!sameRecord(entry.records.at(index), back->records.at(index)))
            fuzzsupport::fault(QStringLiteral("record %1 read back differs").arg(index));
    }
    bool found = false;
    for (const journal::RunEntry &import : runs.importsOfJob(facts.jobName, facts.companyFile))
        found = found || import.number == entry.number;
    if (!found)
        fuzzsupport::fault(QStringLiteral("the run is not among the imports of its job"));
    return 0;
}
