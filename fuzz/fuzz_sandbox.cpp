// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any text as a request document to the sandbox company. The sandbox must answer with a
// well-formed response, or refuse the document as QuickBooks does: the parse-error failure, the
// failure for a qbXML version it does not know, or the one for the rollbackOnError it does not
// support. Any other failure (an unexpected error of the company file above all) is a fault.
//
// The company starts empty, and is made anew every so many inputs so that what the inputs add
// does not pile up.

#include "fuzzsupport.h"

#include "common/windows1252.h"
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/sandboxerrors.h"
#include "processor/sandbox/sandboxprocessor.h"

#include <QFile>

#include <memory>

namespace {

using processor::sandbox::SandboxProcessor;

constexpr int inputsPerCompany = 2000;

struct Session
{
    std::unique_ptr<SandboxProcessor> processor;
    QString ticket;
    int inputs = 0;
};

Session &session()
{
    // Never destroyed: at exit Qt's SQL driver may already be gone, and the company is scratch.
    static Session &current = *new Session;
    if (current.processor && current.inputs < inputsPerCompany)
        return current;
    const QString path = fuzzsupport::workFolder().filePath(QStringLiteral("fuzz.qbsx"));
    current.processor.reset(); // closes the company file
    QFile::remove(path);
    const common::Status created = processor::sandbox::CompanyFile::create(path);
    if (!created)
        fuzzsupport::fault(created.error());
    current.processor = std::make_unique<SandboxProcessor>();
    current.processor->openConnection(QString(), QStringLiteral("Corvix"));
    current.ticket = current.processor->beginSession(path, processor::FileMode::DoNotCare);
    current.inputs = 0;
    return current;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    fuzzsupport::useWorkFolderAsProgramFolder();
    Session &current = session();
    ++current.inputs;
    // The bytes as the importer's requests are written: ISO-8859-1, other characters as
    // references.
    const QString request = common::decodeWindows1252(
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    try {
        const QString response = current.processor->processRequest(current.ticket, request);
        if (!fuzzsupport::isWellFormed(response))
            fuzzsupport::fault(QStringLiteral("response not well-formed:\n") + response);
    } catch (const processor::ProcessorError &error) {
        using namespace processor::sandbox;
        if (error.code() != ParseError && error.code() != UnknownQbxmlVersion
            && error.code() != RollbackNotSupported) {
            fuzzsupport::fault(QStringLiteral("failure %1 (%2): %3")
                                   .arg(QString::number(error.code(), 16),
                                        error.description(),
                                        current.processor->lastErrorDetail()));
        }
    }
    return 0;
}
