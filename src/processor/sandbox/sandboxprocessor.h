// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <memory>

namespace processor::sandbox {

class CompanyFile;

// The sandbox company behind the request-processor interface: QuickBooks Desktop's calls, call
// order and failures, served from SQLite company files. One object serves one exchange: one
// connection, and one session at a time on it. Several objects may hold sessions on the same
// company at once.
class SandboxProcessor : public RequestProcessor
{
public:
    SandboxProcessor();
    ~SandboxProcessor() override;

    QString processRequest(const QString &ticket, const QString &request) override;
    // Hands the response over a piece at a time as the requests are carried out.
    void processRequestInPieces(const QString &ticket,
                                const QString &request,
                                ResponseReceiver &receiver) override;
    // The same, reading the Latin-1 bytes as they stand, without a copy as characters.
    void processLatin1RequestInPieces(const QString &ticket,
                                      const QByteArray &latin1Request,
                                      ResponseReceiver &receiver) override;
    bool readsLatin1Requests() const override { return true; }
    void openConnection(const QString &applicationId, const QString &applicationName) override;
    void closeConnection() override;
    // An empty company file means the sandbox's open company (see sandboxhost.h); on first use
    // that is the default company, created on the spot.
    QString beginSession(const QString &companyFile, FileMode mode) override;
    void endSession(const QString &ticket) override;

    // The company file of the session, absolute; empty without a session.
    QString currentCompanyFile() const;
    // The same, as QuickBooks' GetCurrentCompanyFileName answers it.
    QString currentCompanyFileName(const QString &ticket) override
    {
        Q_UNUSED(ticket);
        return currentCompanyFile();
    }
    // Told after every request the document's processing has carried out.
    void setRequestProgress(std::function<void(qint64 requestsDone)> progress) override
    {
        m_progress = std::move(progress);
    }
    // What was wrong with the last request refused as a whole, for a person to read (QuickBooks
    // reports only its parse-error HRESULT); empty when the last call succeeded.
    QString lastErrorDetail() const { return m_detail; }

private:
    QString beginSessionOn(const QString &companyFile, FileMode mode);
    void checkSession(const QString &ticket) const;

    bool m_connected = false;
    QString m_applicationName;
    QString m_ticket;
    std::unique_ptr<CompanyFile> m_company;
    QString m_detail;
    std::function<void(qint64)> m_progress;
};

// Makes a SandboxProcessor for every exchange.
RequestProcessorFactory sandboxProcessorFactory();

} // namespace processor::sandbox
