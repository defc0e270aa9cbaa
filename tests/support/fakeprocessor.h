// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace testsupport {

// What a scripted request processor does and what it was asked. The script outlives the
// processors the factory makes, so a test can look at the calls after an exchange has destroyed
// its processor.
struct ProcessorScript
{
    // Every call in order, as "operation argument argument ...", e.g. "beginSession  2" for an
    // empty company file and the do-not-care mode.
    QStringList calls;
    // The request texts of processRequest, in order.
    QStringList requests;
    // The answers of processRequest, taken one per call; an empty text once they run out.
    QStringList responses;
    QString ticket = QStringLiteral("ticket-1");
    // Above 0: processRequestInPieces hands each answer over in pieces of this many characters
    // (a surrogate pair may be cut between two), the first one before the call fails when it is
    // to fail; with a false start, that text is handed over first and taken back by restart().
    int pieceSize = 0;
    QString falseStart;

    // The occurrence-th call (counted from 1) of the operation throws a ProcessorError with the
    // description instead of doing its work.
    void failOn(const QString &operation, const QString &description, int occurrence = 1);

    // Makes processors that follow this script; the script must outlive them.
    processor::RequestProcessorFactory factory();

    struct Failure
    {
        QString operation;
        int occurrence;
        QString description;
    };
    QList<Failure> failures;
};

// A processor that records each call in its script and answers from it.
class FakeProcessor : public processor::RequestProcessor
{
public:
    explicit FakeProcessor(ProcessorScript &script);

    QString processRequest(const QString &ticket, const QString &request) override;
    void processRequestInPieces(const QString &ticket,
                                const QString &request,
                                processor::ResponseReceiver &receiver) override;
    void openConnection(const QString &applicationId, const QString &applicationName) override;
    void closeConnection() override;
    QString beginSession(const QString &companyFile, processor::FileMode mode) override;
    void endSession(const QString &ticket) override;

private:
    void record(const QString &operation, const QStringList &arguments = {});

    ProcessorScript &m_script;
};

// A HostQuery response listing the versions as SupportedQBXMLVersion elements, in order.
QString hostQueryResponse(const QStringList &versions);

} // namespace testsupport
