// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "processor/requestprocessor.h"

#include <QString>

#include <functional>
#include <memory>

namespace common {
class UserInterface;
}

namespace qbxml {

class RequestDocument;
struct ExchangeState;

// The three roads to QuickBooks. Each has its own pair of log files in the program folder; the
// import keeps its texts in importRequest/importResponse, the query and delete channels share
// queryRequest/queryResponse.
enum class Channel { Import, Query, Delete };

// The file names of a channel's request and response logs.
QString requestLogName(Channel channel);
QString responseLogName(Channel channel);

// One exchange with QuickBooks. Making the session creates a fresh request processor, opens the
// connection as application "330" named "Corvix" and begins a session on the given company file
// (the settings' one; an empty one meaning the company QuickBooks has open). While the object lives
// the caller builds its request document; send() then asks for the qbXML version, writes the
// request text, logs it, sends it, logs the response and ends the session and the connection.
//
// Whatever fails after the session began (the caller's own building included), the destructor
// ends the session and closes the connection before the processor goes, ignoring failures of
// those two calls so that the error that brought it there is the one the caller sees.
//
//     ExchangeSession session(factory, state.settings.companyFile, state, Channel::Import);
//     RequestDocument document(state.requestCounter);
//     addAccount(document, state.records.accounts[0]);
//     session.send(document, ui);
//     parseAddResponses(state);
class ExchangeSession
{
public:
    // Throws processor::ProcessorError when the connection or the session cannot be opened.
    ExchangeSession(const processor::RequestProcessorFactory &factory,
                    const QString &companyFile,
                    ExchangeState &state,
                    Channel channel);
    ~ExchangeSession();

    ExchangeSession(const ExchangeSession &) = delete;
    ExchangeSession &operator=(const ExchangeSession &) = delete;

    // Sends the document and returns the response text, which is also kept in the channel's
    // response text. The channel's request text holds the text actually sent: it declares
    // encoding="ISO-8859-1" and writes every character outside ISO-8859-1 as a character
    // reference. The request log holds the text from before the encoding declaration was added.
    // Logs are replaced, Windows-1252 text ending in CR LF.
    //
    // Throws processor::ProcessorError when a processor call fails, when a log file cannot be
    // written, and when the session was already sent.
    QString send(const RequestDocument &document, common::UserInterface &ui);
    // The same for a body that is already serialized. The body is let go as soon as the request
    // text is made: hand it over with std::move when it is large. The caller keeps the request
    // notes of the channel (send() takes them from the document).
    QString sendText(QString body, common::UserInterface &ui);
    // The same, with the response handed to the reader in pieces as it comes (logged as it comes
    // as well). The import channel's response is then kept only where the state keeps the
    // import's texts; the result is empty otherwise.
    QString sendText(QString body, common::UserInterface &ui, processor::ResponseReceiver *reader);

    // Whether the request text has been handed to QuickBooks (its request log was written and
    // ProcessRequest called), even when that call then failed.
    bool handedOver() const { return m_handedOver; }

    processor::RequestProcessor &processor() { return *m_processor; }
    const QString &ticket() const { return m_ticket; }

    // Makes request processors that send into this session while it is open: an exchange made
    // with them (a look at what the company holds, in the middle of an import) opens and ends no
    // session and no connection of its own, each of which costs QuickBooks the opening of the
    // company. They must not be used once this session has sent its own document or is gone.
    processor::RequestProcessorFactory sharedFactory();

private:
    void close() noexcept;

    std::unique_ptr<processor::RequestProcessor> m_processor;
    // The texts of the channel and the result records.
    ExchangeState &m_state;
    Channel m_channel;
    QString m_ticket;
    bool m_connectionOpen = false;
    bool m_sessionOpen = false;
    bool m_handedOver = false;
};

// Adds encoding="ISO-8859-1" to every occurrence of xml version="1.0" in the text, wherever it
// stands (data included).
QString declareLatin1Encoding(const QString &requestText);

// The response of the channel's last exchange as its log holds it (Windows-1252 text ending in
// CR LF, characters beyond the code page as character references), for a reader that did not
// keep the text: the same text for a reader of XML, where the response holds such characters
// only in text and attribute values.
common::Result<QString> loggedResponse(Channel channel);

// Writes every character outside ISO-8859-1 (U+0100 and above) as a decimal character reference
// &#N;, a pair of surrogates as the one character it stands for. The whole request text is
// rewritten, which is sound because request documents hold their values as text nodes and
// attributes only (no CDATA sections or comments, where a reference would not be read as one).
QString latin1CharacterReferences(const QString &text);

// The text sent, as Latin-1 bytes: latin1CharacterReferences(declareLatin1Encoding(text)) in
// ISO-8859-1, made in one pass without either text (a large job's request runs to tens of
// megabytes).
QByteArray latin1RequestBytes(const QString &requestText);
// The same for a text given as its head and body, without joining them (the declaration is looked
// for in each: the head ends its instructions before the body begins).
QByteArray latin1RequestBytes(QStringView head, QStringView body);

// One exchange on the query channel, as every look at what the company holds makes it: the kept
// query texts emptied, a session opened, the document built by `build` and sent, the session
// closed again (also when building or sending fails). The document's request ids go on from the
// state's counter, or with OwnCount from 1 of their own, so that a look made beside an import
// leaves the import's ids what they would be without it. Throws as the session does.
enum class QueryNumbering { Continued, OwnCount };
void exchangeQuery(const processor::RequestProcessorFactory &factory,
                   const QString &companyFile,
                   ExchangeState &state,
                   common::UserInterface &ui,
                   const std::function<void(RequestDocument &)> &build,
                   QueryNumbering numbering = QueryNumbering::Continued);

} // namespace qbxml
