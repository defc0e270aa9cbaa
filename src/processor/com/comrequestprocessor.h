// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <memory>

namespace processor::com {

class RequestProcessorClient;

// QuickBooks Desktop behind the request-processor interface (Windows only): a thin adapter over
// RequestProcessorClient that converts between QString and UTF-16 and turns every ComError into
// ProcessorError with the same description and HRESULT. One object is one COM request processor,
// created by the constructor and released by the destructor on the thread that made it.
class ComRequestProcessor : public RequestProcessor
{
public:
    // Throws ProcessorError, e.g. when QuickBooks is not installed.
    ComRequestProcessor();
    ~ComRequestProcessor() override;

    QString processRequest(const QString &ticket, const QString &request) override;
    void openConnection(const QString &applicationId, const QString &applicationName) override;
    void closeConnection() override;
    QString beginSession(const QString &companyFile, FileMode mode) override;
    void endSession(const QString &ticket) override;
    QString currentCompanyFileName(const QString &ticket) override;

private:
    std::unique_ptr<RequestProcessorClient> m_client;
};

// Makes a ComRequestProcessor for every exchange.
RequestProcessorFactory comRequestProcessorFactory();

} // namespace processor::com
