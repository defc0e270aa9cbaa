// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "processor/requestprocessor.h"

#include <QString>

#include <functional>
#include <memory>

class QDomDocument;

namespace qbxml {

struct ExchangeState;
class StatusStream;

// Turning QuickBooks' response texts into result records: one record per response element of the
// kinds the program sends, grouped by kind in a fixed order (so not in request order), and the
// number of the estimate a response reports.

// Loads a response text into the document. A document type declaration with an internal subset
// (where entities would be declared) is refused, so neither entity expansion nor external entities
// can come into play; QuickBooks never sends one. On failure returns false and, when reason is
// given, sets it to a readable reason followed by the line and column where reading stopped.
bool loadResponse(const QString &text, QDomDocument &document, QString *reason = nullptr);

// How a response is read. The program reads it in one pass without a tree (the stream), which
// gives up on what it would not read exactly as the document tree does, and then reads it into a
// tree. The tests take each road alone and hold the two to each other.
enum class ResponseReading {
    StreamFirst,
    StreamOnly, // gives up (false, nothing changed) where the stream gives up
    TreeOnly,
    // Stream first, the stream read by the general stream reader alone (the program lets a
    // reader of plain XML read what it is sure of first)
    StreamReaderFirst,
};

// Reads the import channel's response text (importResponse) into state.results and, when an
// estimate is reported, state.estimateNumber. One record per status element of the kinds an import
// sends, grouped by kind in a fixed order and in document order within a kind: its severity
// ("Warn" a warning, "Error" an error, anything else information, and status code 3100, a name
// that exists already, always a warning), the message "<kind text> [RequestID:<id>] <status
// message>" (a missing attribute reads as empty text), and the record's fields: the status, what
// QuickBooks answered of the record (its first ...Ret, or the ids beside the status of a
// deletion), and what the request was about from the channel's request notes (importNotes) of the
// same request id. Every EstimateRet/RefNumber below such an element is stored in
// state.estimateNumber, the last one found winning. Returns false, after appending an error record
// "XML Document Response failed to load, reason: ...", when the text does not load.
bool parseAddResponses(ExchangeState &state, ResponseReading reading = ResponseReading::StreamFirst);

// Reads the statuses of an import's response from its pieces as the request processor hands them
// over, so that the text need not be held whole; parseAddResponses below then makes the records.
class ResponseStatusReader : public processor::ResponseReceiver
{
public:
    ResponseStatusReader();
    ~ResponseStatusReader() override;

    void receive(QStringView piece) override;
    void restart() override;

private:
    friend bool parseAddResponses(ExchangeState &,
                                  ResponseStatusReader &,
                                  const std::function<common::Result<QString>()> &);
    std::unique_ptr<StatusStream> m_stream;
};

// The same as parseAddResponses(state), from what the reader was handed. Where the stream gave up
// (what it would not read exactly as the document parser does), the whole text is asked of
// wholeText and read into a tree; its failure is the reason the error record gives.
bool parseAddResponses(ExchangeState &state,
                       ResponseStatusReader &reader,
                       const std::function<common::Result<QString>()> &wholeText);

// The same for the query and delete channels' response text (queryResponse) and notes
// (queryNotes).
bool parseQueryResponses(ExchangeState &state,
                         ResponseReading reading = ResponseReading::StreamFirst);

} // namespace qbxml
