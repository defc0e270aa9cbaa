// SPDX-License-Identifier: GPL-3.0-or-later
#include "exchange.h"

#include "common/programfolder.h"
#include "common/userinterface.h"
#include "common/windows1252.h"
#include "jobstate.h"
#include "requestdocument.h"
#include "versionnegotiation.h"

#include <QFile>

#include <algorithm>
#include <optional>

namespace qbxml {

namespace {

// Calls visit with every character of the text, a surrogate pair as the one character it stands
// for and an unpaired surrogate, which no encoding can carry, as U+FFFD.
template<typename Visit>
void forEachCharacter(const QString &text, Visit visit)
{
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text.at(index);
        char32_t code = character.unicode();
        if (character.isHighSurrogate() && index + 1 < text.size()
            && text.at(index + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(character, text.at(++index));
        } else if (character.isSurrogate()) {
            code = QChar::ReplacementCharacter;
        }
        visit(code);
    }
}

// Logs are Windows-1252 text ending in CR LF. A character that code page cannot hold is written
// as a character reference &#N; rather than as '?', so the log still shows what was sent or
// received. The bytes are made in one pass and written in pieces as they are made: the texts of
// a large job run to tens of megabytes, and a response may come in pieces itself.
class LogWriter
{
public:
    explicit LogWriter(const QString &fileName)
        : m_path(common::dataFilePath(fileName))
        , m_file(m_path)
        , m_bytes(pieceSize + 32, Qt::Uninitialized)
    {}

    // Opens the log anew, empty.
    void open()
    {
        m_file.close();
        m_pendingHighSurrogate = 0;
        // What was sent and received is its owner's to read (a log made before is set so).
        // Unbuffered: the writer makes pieces of its own, and a log closed while another writer
        // takes the file over must leave nothing to be written after.
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                         QFile::ReadOwner | QFile::WriteOwner))
            throw failed();
        m_file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // Writes the text, which goes on from the text written before (a surrogate pair may be cut
    // between the two).
    void write(QStringView text)
    {
        char *const start = m_bytes.data();
        char *at = start;
        auto flush = [&] {
            if (m_file.write(start, at - start) != at - start)
                throw failed();
            at = start;
        };
        // The bytes go into a plain buffer: appending them to a QByteArray one call each took
        // most of the time of writing a log.
        auto put = [&](char32_t code) {
            // Below 0x80 and from 0xA0 to 0xFF the code page holds the Latin-1 characters.
            if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
                *at++ = char(code);
            } else {
                const QString character
                    = code <= 0xFFFF ? QString(QChar(char16_t(code))) : QString();
                const QByteArray encoded
                    = !character.isEmpty() && common::fitsWindows1252(character)
                    ? common::encodeWindows1252(character)
                    : "&#" + QByteArray::number(quint32(code)) + ';';
                // At most "&#1114111;", ten bytes, which the buffer's spare room holds.
                at = std::copy(encoded.cbegin(), encoded.cend(), at);
            }
            if (at - start >= pieceSize)
                flush();
        };
        const qsizetype size = text.size();
        for (qsizetype index = 0; index < size; ++index) {
            // Most of a text is ASCII: a run of it is copied as it stands, up to the buffer's end.
            if (!m_pendingHighSurrogate) {
                const qsizetype run = qMin(size - index, pieceSize - (at - start));
                qsizetype ascii = 0;
                while (ascii < run && text[index + ascii].unicode() < 0x80) {
                    at[ascii] = char(text[index + ascii].unicode());
                    ++ascii;
                }
                at += ascii;
                index += ascii;
                if (at - start >= pieceSize)
                    flush();
                if (index >= size)
                    break;
                if (ascii > 0 && text[index].unicode() < 0x80) {
                    --index; // the buffer was full: go on with the next run
                    continue;
                }
            }
            const QChar character = text[index];
            if (m_pendingHighSurrogate) {
                const QChar high(m_pendingHighSurrogate);
                m_pendingHighSurrogate = 0;
                if (character.isLowSurrogate()) {
                    put(QChar::surrogateToUcs4(high, character));
                    continue;
                }
                put(QChar::ReplacementCharacter);
            }
            if (character.isHighSurrogate())
                m_pendingHighSurrogate = character.unicode();
            else if (character.isSurrogate()) // an unpaired one, which no encoding can carry
                put(QChar::ReplacementCharacter);
            else
                put(character.unicode());
        }
        flush();
    }

    void close() { m_file.close(); }

    // Ends the log with CR LF.
    void finish()
    {
        QByteArray end;
        if (m_pendingHighSurrogate)
            end = "&#65533;";
        m_pendingHighSurrogate = 0;
        end += "\r\n";
        if (m_file.write(end) != end.size() || !m_file.flush())
            throw failed();
        m_file.close();
    }

private:
    static constexpr qsizetype pieceSize = 64 * 1024;

    processor::ProcessorError failed() const
    {
        return processor::ProcessorError(
            QStringLiteral("Cannot write the log file %1: %2").arg(m_path, m_file.errorString()));
    }

    QString m_path;
    QFile m_file;
    QByteArray m_bytes;
    char16_t m_pendingHighSurrogate = 0;
};

void writeLog(const QString &fileName, QStringView text, QStringView more = {})
{
    LogWriter log(fileName);
    log.open();
    log.write(text);
    log.write(more);
    log.finish();
}

// A log written where its failure must not end the exchange.
void writeLogQuietly(const QString &fileName, const QString &text)
{
    try {
        writeLog(fileName, text);
    } catch (const processor::ProcessorError &) {
    }
}

} // namespace

QString requestLogName(Channel channel)
{
    switch (channel) {
    case Channel::Import:
        return QStringLiteral("XMLreq.log");
    case Channel::Query:
        return QStringLiteral("REQ_XMLreq.log");
    case Channel::Delete:
        return QStringLiteral("DEL_XMLreq.log");
    }
    Q_UNREACHABLE();
}

QString responseLogName(Channel channel)
{
    switch (channel) {
    case Channel::Import:
        return QStringLiteral("XMLres.log");
    case Channel::Query:
        return QStringLiteral("REQ_XMLres.log");
    case Channel::Delete:
        return QStringLiteral("DEL_XMLres.log");
    }
    Q_UNREACHABLE();
}

common::Result<QString> loggedResponse(Channel channel)
{
    const QString path = common::dataFilePath(responseLogName(channel));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return common::Failure{QStringLiteral("The response was not kept, and its log %1 cannot "
                                              "be read: %2")
                                   .arg(path, file.errorString())};
    QString text = common::decodeWindows1252(file.readAll());
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

QString declareLatin1Encoding(const QString &requestText)
{
    QString rewritten = requestText;
    rewritten.replace(QStringLiteral("xml version=\"1.0\""),
                      QStringLiteral("xml version=\"1.0\" encoding=\"ISO-8859-1\""));
    return rewritten;
}

QString latin1CharacterReferences(const QString &text)
{
    // Most request texts hold nothing outside Latin-1 and go out as they are, without a copy.
    if (std::all_of(text.cbegin(), text.cend(), [](QChar character) {
            return character.unicode() < 0x100;
        }))
        return text;
    // Sized exactly first: grown by doubling, a large job's text would be copied into a block
    // half as large again.
    qsizetype size = 0;
    forEachCharacter(text, [&size](char32_t code) {
        size += code < 0x100 ? 1 : 3 + QString::number(quint32(code)).size();
    });
    QString result;
    result.reserve(size);
    forEachCharacter(text, [&result](char32_t code) {
        if (code < 0x100)
            result.append(QChar(char16_t(code)));
        else
            result += QStringLiteral("&#") + QString::number(quint32(code)) + QLatin1Char(';');
    });
    return result;
}

QByteArray latin1RequestBytes(const QString &requestText)
{
    return latin1RequestBytes(QStringView(requestText), QStringView());
}

QByteArray latin1RequestBytes(QStringView head, QStringView body)
{
    static const QString undeclared = QStringLiteral("xml version=\"1.0\"");
    static const QByteArray declared
        = QByteArrayLiteral("xml version=\"1.0\" encoding=\"ISO-8859-1\"");
    // Calls the sinks with the bytes in order: a run of the text's own characters (all below
    // U+0100), or bytes to put in (the declaration, a character reference). The declaration is
    // ASCII, so adding it and writing references may be done in the same pass.
    const auto scanPiece = [](QStringView text, auto run, auto bytes) {
        qsizetype start = 0;
        qsizetype index = 0;
        while (index < text.size()) {
            const QChar character = text.at(index);
            if (character == QLatin1Char('x') && text.mid(index).startsWith(undeclared)) {
                run(text.mid(start, index - start));
                bytes(QByteArrayView(declared));
                index += undeclared.size();
                start = index;
                continue;
            }
            if (character.unicode() < 0x100) {
                ++index;
                continue;
            }
            run(text.mid(start, index - start));
            char32_t code = character.unicode();
            if (character.isHighSurrogate() && index + 1 < text.size()
                && text.at(index + 1).isLowSurrogate()) {
                code = QChar::surrogateToUcs4(character, text.at(index + 1));
                ++index;
            } else if (character.isSurrogate()) {
                code = QChar::ReplacementCharacter;
            }
            ++index;
            start = index;
            bytes(QByteArray("&#") + QByteArray::number(quint32(code)) + ';');
        }
        run(text.mid(start));
    };
    const auto scan = [&](auto run, auto bytes) {
        scanPiece(head, run, bytes);
        scanPiece(body, run, bytes);
    };
    // Sized exactly first: grown by doubling, a large job's text would be copied into a block
    // half as large again.
    qsizetype size = 0;
    scan([&size](QStringView run) { size += run.size(); },
         [&size](QByteArrayView piece) { size += piece.size(); });
    QByteArray result;
    result.reserve(size);
    scan(
        [&result](QStringView run) {
            const qsizetype at = result.size();
            result.resize(at + run.size());
            char *out = result.data() + at;
            for (const QChar character : run)
                *out++ = char(character.unicode());
        },
        [&result](QByteArrayView piece) { result += piece; });
    return result;
}

namespace {

// A request processor that sends into a session another exchange holds open: connecting, beginning
// and ending a session and closing the connection only pair the calls, as they do for that
// exchange's processor, while requests go through on its ticket.
class SharedSessionProcessor : public processor::RequestProcessor
{
public:
    SharedSessionProcessor(processor::RequestProcessor &processor, QString ticket)
        : m_processor(processor)
        , m_sessionTicket(std::move(ticket))
    {}

    QString processRequest(const QString &ticket, const QString &request) override
    {
        checkTicket(ticket);
        return m_processor.processRequest(m_sessionTicket, request);
    }

    void processRequestInPieces(const QString &ticket,
                                const QString &request,
                                processor::ResponseReceiver &receiver) override
    {
        checkTicket(ticket);
        m_processor.processRequestInPieces(m_sessionTicket, request, receiver);
    }

    void processLatin1RequestInPieces(const QString &ticket,
                                      const QByteArray &latin1Request,
                                      processor::ResponseReceiver &receiver) override
    {
        checkTicket(ticket);
        m_processor.processLatin1RequestInPieces(m_sessionTicket, latin1Request, receiver);
    }

    bool readsLatin1Requests() const override { return m_processor.readsLatin1Requests(); }

    void openConnection(const QString &, const QString &) override { m_connected = true; }

    void closeConnection() override
    {
        m_connected = false;
        m_begun = false;
    }

    QString beginSession(const QString &, processor::FileMode) override
    {
        if (!m_connected)
            throw processor::ProcessorError(QStringLiteral("The connection is not open"));
        m_begun = true;
        return m_sessionTicket;
    }

    void endSession(const QString &ticket) override
    {
        checkTicket(ticket);
        m_begun = false;
    }

    QString currentCompanyFileName(const QString &ticket) override
    {
        checkTicket(ticket);
        return m_processor.currentCompanyFileName(m_sessionTicket);
    }

    void setRequestProgress(std::function<void(qint64 requestsDone)> progress) override
    {
        m_processor.setRequestProgress(std::move(progress));
    }

private:
    void checkTicket(const QString &ticket) const
    {
        if (!m_begun || ticket != m_sessionTicket)
            throw processor::ProcessorError(QStringLiteral("The request has no open session"));
    }

    processor::RequestProcessor &m_processor;
    const QString m_sessionTicket;
    bool m_connected = false;
    bool m_begun = false;
};

} // namespace

ExchangeSession::ExchangeSession(const processor::RequestProcessorFactory &factory,
                                 const QString &companyFile,
                                 ExchangeState &state,
                                 Channel channel)
    : m_processor(factory())
    , m_state(state)
    , m_channel(channel)
{
    if (!m_processor)
        throw processor::ProcessorError(
            QStringLiteral("No QuickBooks request processor is available"));
    m_processor->openConnection(QStringLiteral("330"), QStringLiteral("Corvix"));
    m_connectionOpen = true;
    try {
        m_ticket = m_processor->beginSession(companyFile, processor::FileMode::DoNotCare);
        m_sessionOpen = true;
        // Which company the session went into, for the run journal; a backend that cannot tell
        // leaves the setting.
        try {
            m_state.openCompanyFile = m_processor->currentCompanyFileName(m_ticket);
        } catch (const processor::ProcessorError &) {
            m_state.openCompanyFile.clear();
        }
        if (m_state.openCompanyFile.isEmpty())
            m_state.openCompanyFile = companyFile;
    } catch (...) {
        // The destructor does not run for an object whose constructor threw.
        close();
        throw;
    }
}

ExchangeSession::~ExchangeSession()
{
    close();
}

processor::RequestProcessorFactory ExchangeSession::sharedFactory()
{
    return [this]() -> std::unique_ptr<processor::RequestProcessor> {
        if (!m_sessionOpen)
            throw processor::ProcessorError(
                QStringLiteral("The QuickBooks session has already ended"));
        return std::make_unique<SharedSessionProcessor>(*m_processor, m_ticket);
    };
}

void ExchangeSession::close() noexcept
{
    if (m_sessionOpen) {
        m_sessionOpen = false;
        try {
            m_processor->endSession(m_ticket);
        } catch (...) {
            // Clean-up after another failure: that failure is the one to report.
        }
    }
    if (m_connectionOpen) {
        m_connectionOpen = false;
        try {
            m_processor->closeConnection();
        } catch (...) {
        }
    }
}

QString ExchangeSession::send(const RequestDocument &document, common::UserInterface &ui)
{
    (m_channel == Channel::Import ? m_state.importNotes : m_state.queryNotes) = document.notes();
    return sendText(document.toString(), ui);
}

namespace {

// Takes QuickBooks' response as its pieces come: logs each, hands it to the caller's reader and,
// where the channel keeps its text, keeps it. A log that cannot be written stops being written;
// the failure is told once the answer is in (QuickBooks has carried the requests out by then).
class ResponsePieces : public processor::ResponseReceiver
{
public:
    ResponsePieces(Channel channel, processor::ResponseReceiver *reader, QString *kept)
        : m_log(responseLogName(channel))
        , m_reader(reader)
        , m_kept(kept)
    {}

    void receive(QStringView piece) override
    {
        log([&] {
            if (!m_logOpen) {
                m_log.open();
                m_logOpen = true;
            }
            m_log.write(piece);
        });
        if (m_reader)
            m_reader->receive(piece);
        if (m_kept)
            m_kept->append(piece);
    }

    void restart() override
    {
        m_log.close();
        m_logOpen = false;
        if (m_reader)
            m_reader->restart();
        if (m_kept)
            m_kept->clear();
    }

    // The answer is all in: the log is ended (an answer of no text at all is logged as one).
    void finish()
    {
        log([&] {
            if (!m_logOpen)
                m_log.open();
            m_log.finish();
        });
        m_logOpen = false;
        if (m_kept)
            m_kept->squeeze();
    }

    const std::optional<QString> &logFailure() const { return m_logFailure; }

private:
    template<typename Write>
    void log(Write write)
    {
        if (m_logFailure)
            return;
        try {
            write();
        } catch (const processor::ProcessorError &error) {
            m_logFailure = error.description();
        }
    }

    LogWriter m_log;
    bool m_logOpen = false;
    processor::ResponseReceiver *m_reader;
    QString *m_kept;
    std::optional<QString> m_logFailure;
};

} // namespace

QString ExchangeSession::sendText(QString body,
                                  common::UserInterface &ui,
                                  processor::ResponseReceiver *reader)
{
    if (!m_sessionOpen)
        throw processor::ProcessorError(QStringLiteral("The QuickBooks session has already ended"));

    const bool import = m_channel == Channel::Import;
    QString &keptRequest = import ? m_state.importRequest : m_state.queryRequest;
    QString &keptResponse = import ? m_state.importResponse : m_state.queryResponse;
    // The import's texts are in the logs; only the results window reads kept ones.
    const bool keep = !import || m_state.keepImportTexts;

    const QString version = queryHostVersion(*m_processor, m_ticket);
    // The request text is the head and the body; it is logged from the two as they stand.
    const QString head = requestTextHead(version, ui);
    keptRequest.clear();
    writeLog(requestLogName(m_channel), head, body);
    // The previous run's answer must not stand beside the new request: the response log is
    // emptied now and, when no answer comes, tells why. Neither write may stop the exchange.
    writeLogQuietly(responseLogName(m_channel), QString());

    // The text sent declares its encoding, and whatever that encoding cannot hold travels as a
    // character reference. Where the text is not kept after the exchange and the request
    // processor reads Latin-1 bytes as they stand, it goes over as those bytes, in half the
    // room of the characters, made straight from the head and body logged: the two are never
    // joined (for a large job, tens of megabytes more).
    const bool asLatin1 = !m_state.keepImportTexts && m_processor->readsLatin1Requests();
    QByteArray latin1Request;
    if (asLatin1) {
        latin1Request = latin1RequestBytes(head, body);
        body = QString();
    } else {
        keptRequest = joinRequestText(head, body);
        // The body is in the request text now; a large job's body need not stay through the
        // exchange.
        body = QString();
        keptRequest = latin1CharacterReferences(declareLatin1Encoding(keptRequest));
    }
    m_handedOver = true;
    // The user sees how far the document has come, as far as the request processor tells.
    const qint64 requestCount = (import ? m_state.importNotes : m_state.queryNotes).size();
    if (requestCount > 0) {
        ui.setRequestProgress(0, requestCount);
        m_processor->setRequestProgress([&ui, requestCount](qint64 requestsDone) {
            ui.setRequestProgress(requestsDone, requestCount);
        });
    }
    keptResponse.clear();
    std::optional<QString> logFailure;
    {
        ResponsePieces response(m_channel, reader, keep ? &keptResponse : nullptr);
        try {
            if (asLatin1)
                m_processor->processLatin1RequestInPieces(m_ticket, latin1Request, response);
            else
                m_processor->processRequestInPieces(m_ticket, keptRequest, response);
            m_processor->setRequestProgress({});
        } catch (const processor::ProcessorError &error) {
            m_processor->setRequestProgress({});
            keptResponse.clear();
            response.restart();
            writeLogQuietly(responseLogName(m_channel),
                            QStringLiteral("No answer from QuickBooks: ") + error.description());
            throw;
        }
        if (!m_state.keepImportTexts)
            keptRequest = QString();
        latin1Request = QByteArray();
        response.finish();
        logFailure = response.logFailure();
    }
    // QuickBooks has carried out the request by now. A response log that cannot be written must
    // not hide that: the failure is shown and recorded, and the response still reaches its reader,
    // so the user learns what QuickBooks did and does not send the same job twice.
    if (logFailure) {
        ui.showMessage(*logFailure, common::MessageIcon::Exclamation, QStringLiteral("Error"));
        m_state.results.append(
            {qbxml::ResultKind::Error, QStringLiteral("Program Error: ") + *logFailure});
    }

    // A failed EndSession still reaches the caller; the destructor then closes the connection.
    m_sessionOpen = false;
    m_processor->endSession(m_ticket);
    m_connectionOpen = false;
    m_processor->closeConnection();
    return keptResponse;
}

QString ExchangeSession::sendText(QString body, common::UserInterface &ui)
{
    return sendText(std::move(body), ui, nullptr);
}

void exchangeQuery(const processor::RequestProcessorFactory &factory,
                   const QString &companyFile,
                   ExchangeState &state,
                   common::UserInterface &ui,
                   const std::function<void(RequestDocument &)> &build,
                   QueryNumbering numbering)
{
    state.queryRequest.clear();
    state.queryResponse.clear();
    ExchangeSession session(factory, companyFile, state, Channel::Query);
    qint64 ownCounter = 0;
    RequestDocument document(numbering == QueryNumbering::OwnCount ? ownCounter
                                                                   : state.requestCounter);
    build(document);
    session.send(document, ui);
}

} // namespace qbxml
