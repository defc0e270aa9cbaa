// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any text as QuickBooks' response: the add and query response parsers, the readers of the
// existing items, estimates and purchase orders, and the version question's answer.

#include "fuzzsupport.h"

#include "common/windows1252.h"
#include "qbxml/existingqueries.h"
#include "qbxml/jobrecords.h"
#include "qbxml/jobstate.h"
#include "qbxml/responseparser.h"
#include "qbxml/versionnegotiation.h"

namespace {

// Answers every request with the fuzzer's text.
class EchoProcessor : public processor::RequestProcessor
{
public:
    explicit EchoProcessor(const QString &response)
        : m_response(response)
    {}
    QString processRequest(const QString &, const QString &) override { return m_response; }
    void openConnection(const QString &, const QString &) override {}
    void closeConnection() override {}
    QString beginSession(const QString &, processor::FileMode) override { return {}; }
    void endSession(const QString &) override {}

private:
    QString m_response;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    // Responses arrive as text; both readings of the bytes reach the parsers.
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString &text : {QString::fromUtf8(bytes), common::decodeWindows1252(bytes)}) {
        qbxml::JobState state;
        state.importResponse = text;
        state.queryResponse = text;
        const bool added = qbxml::parseAddResponses(state);
        const qsizetype afterAdd = state.results.size();
        // A response that does not load is one error record, never silence.
        if (!added && afterAdd != 1)
            fuzzsupport::fault(QStringLiteral("a failed load left %1 records").arg(afterAdd));
        qbxml::parseQueryResponses(state);

        // The import's road, the plain reader first and the text in pieces, ends where the
        // stream reader alone does.
        qbxml::JobState streamed;
        streamed.importResponse = text;
        const bool streamRead
            = qbxml::parseAddResponses(streamed, qbxml::ResponseReading::StreamReaderFirst);
        qbxml::JobState pieces;
        qbxml::ResponseStatusReader reader;
        const qsizetype pieceSize = 1 + qsizetype(size % 97);
        for (qsizetype at = 0; at < text.size(); at += pieceSize)
            reader.receive(QStringView(text).mid(at, pieceSize));
        const bool piecesRead = qbxml::parseAddResponses(pieces, reader, [&text] {
            return common::Result<QString>(text);
        });
        if (piecesRead != streamRead || pieces.results != streamed.results
            || pieces.estimateNumber != streamed.estimateNumber)
            fuzzsupport::fault(QStringLiteral("the plain reader read another answer"));

        QList<qbxml::ItemRecord> items(2);
        items[0].fullName = QStringLiteral("Vendor:Item");
        items[1].fullName = QStringLiteral("Item");
        qbxml::parseExistingItems(text, items);
        qbxml::parseExistingEstimates(text, QStringLiteral("Customer:Job"));
        QList<qbxml::VendorRecord> vendors(2);
        vendors[0].name = QStringLiteral("Vendor");
        qbxml::parseExistingPOs(text,
                                vendors,
                                QStringLiteral("Customer"),
                                QStringLiteral("Customer:Job"));

        EchoProcessor processor(text);
        try {
            qbxml::queryHostVersion(processor, QString());
        } catch (const processor::ProcessorError &) {
            // A listed version that is not a number is reported this way, as documented.
        }
    }
    return 0;
}
