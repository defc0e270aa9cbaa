// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <stdexcept>

namespace processor {

// A failed call of the request processor. The description is the processor's own text (QuickBooks'
// error description); the code is its HRESULT where there is one. This is the one exception that
// crosses layers: the exchange does not catch it, the caller's error handler does.
class ProcessorError : public std::runtime_error
{
public:
    explicit ProcessorError(const QString &description, quint32 code = 0)
        : std::runtime_error(description.toStdString())
        , m_description(description)
        , m_code(code)
    {}

    const QString &description() const { return m_description; }
    quint32 code() const { return m_code; }

private:
    QString m_description;
    quint32 m_code;
};

// Takes a response as the request processor hands it over, in pieces: the pieces joined are the
// response text. A backend that writes its response as it goes hands each piece over when it is
// done with it, so that a large response need not be held whole.
class ResponseReceiver
{
public:
    virtual ~ResponseReceiver() = default;

    virtual void receive(QStringView piece) = 0;
    // What was received is not the response after all (the backend starts over, say to refuse
    // the whole document): start again from nothing.
    virtual void restart() = 0;
};

// How a session opens the company file.
enum class FileMode { SingleUser = 0, MultiUser = 1, DoNotCare = 2 };

// QuickBooks' request processor: connect, begin a session on a company file, send qbXML request
// texts and get response texts back, end the session, disconnect. Every failed call throws
// ProcessorError. One object serves one exchange and is then destroyed.
class RequestProcessor
{
public:
    virtual ~RequestProcessor() = default;

    virtual QString processRequest(const QString &ticket, const QString &request) = 0;
    // The same, with the response handed to the receiver in pieces as it is written. When the call
    // throws, what the receiver was handed is no answer. A backend that answers only whole (as
    // QuickBooks does) hands the whole text over as one piece.
    virtual void processRequestInPieces(const QString &ticket,
                                        const QString &request,
                                        ResponseReceiver &receiver)
    {
        receiver.receive(processRequest(ticket, request));
    }
    // The same, with the request as Latin-1 bytes, one byte a character: half the room of the
    // text as characters, for a request whose every character is below U+0100 (as the text sent
    // is, once its other characters are written as character references). A backend that takes
    // only characters is handed the text converted.
    virtual void processLatin1RequestInPieces(const QString &ticket,
                                              const QByteArray &latin1Request,
                                              ResponseReceiver &receiver)
    {
        processRequestInPieces(ticket, QString::fromLatin1(latin1Request), receiver);
    }
    // Whether processLatin1RequestInPieces reads the bytes as they stand. Where it would only
    // convert them, a caller that holds the text as characters hands those over instead: the
    // bytes and their conversion would take more room than the characters alone.
    virtual bool readsLatin1Requests() const { return false; }
    virtual void openConnection(const QString &applicationId, const QString &applicationName) = 0;
    virtual void closeConnection() = 0;
    // An empty company file means the company that QuickBooks has open.
    virtual QString beginSession(const QString &companyFile, FileMode mode) = 0;
    virtual void endSession(const QString &ticket) = 0;
    // The path of the company file the session has open (QuickBooks' GetCurrentCompanyFileName);
    // empty where the backend cannot tell.
    virtual QString currentCompanyFileName(const QString &ticket)
    {
        Q_UNUSED(ticket);
        return {};
    }
    // Who is told how far processRequest has come. A backend that cannot tell (QuickBooks
    // answers a document only as a whole) never tells; an empty one ends the telling.
    virtual void setRequestProgress(std::function<void(qint64 requestsDone)> progress)
    {
        Q_UNUSED(progress);
    }
};

// Told, while a request document is processed, how many of its requests have been carried out.
using RequestProgress = std::function<void(qint64 requestsDone)>;

// Makes a fresh request processor for each exchange.
using RequestProcessorFactory = std::function<std::unique_ptr<RequestProcessor>()>;

} // namespace processor
