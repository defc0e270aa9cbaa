// SPDX-License-Identifier: GPL-3.0-or-later
//
// The streaming readers and the document trees they fall back on, held to each other by one table
// of awkward answers: the response statuses of an import (and the estimate number), the item query
// answers, the sandbox's request reader (its stream road and its plain road) and its reader of
// stored record fields. Each row is read by
// the stream alone and by the tree alone. Where the stream reads a text, its result must be the
// tree's; where it gives up, the program takes the tree's road, so its answer is the tree's by
// construction. Whether the stream reads the row is part of the table, so that a stream that gave
// up on everything would fail too. The request readers read each row of Latin-1 characters also
// from its Latin-1 bytes, as the import hands them over, and must read them as the characters.
#include "processor/sandbox/requestreader.h"
#include "qbxml/existingqueries.h"
#include "qbxml/jobstate.h"
#include "qbxml/responseparser.h"

#include <QTest>

#include <algorithm>
#include <optional>

using processor::sandbox::RequestDocument;
using processor::sandbox::RequestRejected;
using processor::sandbox::RequestStream;
using processor::sandbox::RequestText;
using processor::sandbox::XmlNode;
using qbxml::ResponseReading;

namespace {

// Which reader a table row tests. read() sends ResponseReading::StreamOnly to the streaming or
// plain reader and TreeOnly to the reader it is held against. For StoredFields the plain fragment
// reader stands on the StreamOnly side and the stream fragment reader on the TreeOnly side.
enum class Reader { Statuses, Items, Requests, PlainRequests, StoredFields };

// A reader's result as text, one line each, so that two roads compare with a readable difference;
// nothing when the road gave up.
using Reading = std::optional<QStringList>;

// Runs parseAddResponses on an ExchangeState that holds only the response. Only the StreamOnly
// road turns a false result into nothing. The tree road reports "not loaded" and still lists the
// results and the estimate number, so a text the tree cannot load is still a row with a reading.
Reading readStatuses(const QString &response, ResponseReading reading)
{
    qbxml::ExchangeState state;
    state.importResponse = response;
    const bool loaded = qbxml::parseAddResponses(state, reading);
    if (!loaded && reading == ResponseReading::StreamOnly)
        return std::nullopt;
    // The first line says whether the response loaded. Then comes one line per result, with the
    // kind's integer value, a space and the message. The estimate number comes last and is empty
    // when none was read.
    QStringList lines{loaded ? QStringLiteral("loaded") : QStringLiteral("not loaded")};
    for (const qbxml::ResultRecord &record : std::as_const(state.results))
        lines.append(QString::number(int(record.kind)) + QLatin1Char(' ') + record.message);
    lines.append(QStringLiteral("estimate number: ") + state.estimateNumber);
    return lines;
}

Reading readItems(const QString &response, ResponseReading reading)
{
    // These are the three items the answer is matched against by full name; the parse fills in
    // listId and editSequence. An item that no answer names keeps both empty and shows as
    // "Cabinets:Base=/". A false result is nothing on both roads, so the tree must read every
    // Items row.
    QList<qbxml::ItemRecord> items(3);
    items[0].fullName = QStringLiteral("Cabinets");
    items[1].fullName = QStringLiteral("Cabinets:Base");
    items[2].fullName = QStringLiteral("Tile & Grout");
    if (!qbxml::parseExistingItems(response, items, reading))
        return std::nullopt;
    QStringList lines;
    for (const qbxml::ItemRecord &item : std::as_const(items))
        lines.append(item.fullName + QLatin1Char('=') + item.listId + QLatin1Char('/')
                     + item.editSequence);
    return lines;
}

// Appends one line per node, depth first: the indent, the name, each attribute as name="value" in
// the order the node holds them, and the text when it is not empty. Children follow, indented two
// more spaces. So <A b="1">x</A> gives: A b="1" text "x".
void describe(const XmlNode &node, const QString &indent, QStringList &lines)
{
    QString line = indent + node.name;
    for (const auto &[name, value] : node.attributes)
        line += QStringLiteral(" %1=\"%2\"").arg(name, value);
    if (!node.text.isEmpty())
        line += QStringLiteral(" text \"%1\"").arg(node.text);
    lines.append(line);
    for (const XmlNode &child : node.children)
        describe(child, indent + QLatin1String("  "), lines);
}

// The header line comes first, with onError as its integer value, then each request's tree. Two
// readings are equal only when the header and every node match.
QStringList describe(const RequestDocument &header, const QList<XmlNode> &requests)
{
    QStringList lines{QStringLiteral("version %1, onError %2, response data %3")
                          .arg(header.version)
                          .arg(int(header.onError))
                          .arg(header.includeResponseData)};
    for (const XmlNode &request : requests)
        describe(request, QString(), lines);
    return lines;
}

// What the plain road returns when it refuses a document. The test then requires the tree to
// refuse it too; the two roads' refusal codes are not compared, since this carries none.
const QStringList refusedOnThePlainRoad{QStringLiteral("refused")};

// The stream road gives up where the sandbox would read the document whole: a document not of the
// plain shape, or one it refuses. The plain road gives up where the stream road reads the
// document instead (not of the plain form); a document it refuses is read whole.
Reading streamRequests(RequestText text, RequestStream::Road road)
{
    RequestStream stream(text, road);
    RequestDocument header;
    QList<XmlNode> requests;
    // start reads the header and returns false when the document is not of the shape this road
    // reads. next then gives one request per call until none is left, and finish comes last, after
    // every request.
    try {
        if (!stream.start(header))
            return std::nullopt;
        while (std::optional<XmlNode> request = stream.next())
            requests.append(*request);
        stream.finish();
    } catch (const RequestRejected &) {
        // Only the plain road reports a refusal. The stream road gives up, so the tree's own
        // refusal is what stands.
        if (road == RequestStream::Road::Plain)
            return refusedOnThePlainRoad;
        return std::nullopt;
    } catch (const RequestStream::NotPlain &) {
        return std::nullopt;
    }
    return describe(header, requests);
}

Reading treeRequests(RequestText text)
{
    // Reads the whole document as a tree. A refusal becomes a reading too, its code in lower-case
    // hexadecimal with no padding, so code 255 reads "refused with 0xff". The tree reading of a
    // request row is therefore never nothing.
    try {
        const RequestDocument document = processor::sandbox::readRequestDocument(text);
        return describe(document, document.requests);
    } catch (const RequestRejected &rejected) {
        return QStringList{QStringLiteral("refused with 0x%1").arg(rejected.code(), 0, 16)};
    }
}

// The sandbox's stored record fields: the plain reader gives up on what its writer never writes.
Reading readFields(const QString &text, ResponseReading reading)
{
    QStringList lines;
    // StreamOnly uses readPlainFragment, which gives nothing for text it does not handle. The
    // other road uses readFragmentByStream, which reads those texts as well; what it refuses is
    // recorded as the single line "refused".
    if (reading == ResponseReading::StreamOnly) {
        const std::optional<XmlNode> plain = processor::sandbox::readPlainFragment(text);
        if (!plain)
            return std::nullopt;
        describe(*plain, QString(), lines);
        return lines;
    }
    try {
        describe(processor::sandbox::readFragmentByStream(text), QString(), lines);
    } catch (const RequestRejected &) {
        lines.append(QStringLiteral("refused"));
    }
    return lines;
}

Reading read(Reader reader, const QString &text, ResponseReading reading)
{
    // Requests and PlainRequests differ only in the road streamRequests takes; both are checked
    // against the same tree reader.
    switch (reader) {
    case Reader::Statuses:
        return readStatuses(text, reading);
    case Reader::Items:
        return readItems(text, reading);
    case Reader::Requests:
        return reading == ResponseReading::StreamOnly
            ? streamRequests(text, RequestStream::Road::Stream)
            : treeRequests(text);
    case Reader::PlainRequests:
        return reading == ResponseReading::StreamOnly
            ? streamRequests(text, RequestStream::Road::Plain)
            : treeRequests(text);
    case Reader::StoredFields:
        return readFields(text, reading);
    }
    // Reached only for a value outside the listed enumerators; the nothing it returns makes
    // QVERIFY(tree) fail for such a row.
    return std::nullopt;
}

// An import's response with the given elements inside QBXMLMsgsRs.
QString response(const QString &body, const QString &prolog = QString())
{
    // %1 takes the prolog, placed between the XML declaration and <QBXML>, and %2 the body. With
    // the doctype prolog the text starts: <?xml version="1.0" ?>, a line break, <!DOCTYPE QBXML>,
    // a line break, <QBXML>.
    return QStringLiteral(
               "<?xml version=\"1.0\" ?>\n%1<QBXML><QBXMLMsgsRs>%2</QBXMLMsgsRs></QBXML>\n")
        .arg(prolog, body);
}

QString estimateAdded(const QString &retBody, const QString &requestId = QStringLiteral("9"))
{
    // An EstimateAddRs that succeeded, with request id 9 unless another is given. retBody goes
    // after TxnID inside EstimateRet, so nesting a second estimateAdded there builds a status
    // inside a status.
    return QStringLiteral(
               "<EstimateAddRs requestID=\"%1\" statusCode=\"0\" statusSeverity=\"Info\" "
               "statusMessage=\"Status OK\"><EstimateRet><TxnID>1-1</TxnID>%2"
               "</EstimateRet></EstimateAddRs>")
        .arg(requestId, retBody);
}

QString itemRet(const QString &body)
{
    return QStringLiteral("<ItemNonInventoryRet>%1</ItemNonInventoryRet>").arg(body);
}

QString itemAnswer(const QString &rets, const QString &prolog = QString())
{
    // Wraps the rets in an ItemNonInventoryQueryRs with request id 2, inside a whole response with
    // an optional prolog.
    return response(QStringLiteral("<ItemNonInventoryQueryRs requestID=\"2\" statusCode=\"0\" "
                                   "statusSeverity=\"Info\" statusMessage=\"Status OK\">%1"
                                   "</ItemNonInventoryQueryRs>")
                        .arg(rets),
                    prolog);
}

QString fields(const QString &listId, const QString &fullName, const QString &editSequence)
{
    // The arguments fill placeholders by number, not by their place in the text. So editSequence
    // fills %3 even though it comes before FullName: fields("80-1", "Cabinets", "11") gives ListID
    // 80-1, EditSequence 11, Name x, FullName Cabinets.
    return QStringLiteral("<ListID>%1</ListID><EditSequence>%3</EditSequence><Name>x</Name>"
                          "<FullName>%2</FullName>")
        .arg(listId, fullName, editSequence);
}

// A request document as the import sends it, with the given requests.
QString request(const QString &requests,
                const QString &prolog = QString(),
                const QString &prefix = QString())
{
    // Latin-1 is declared, with a CRLF after each processing instruction and after the root, and
    // onError continueOnError. prefix goes before QBXML and QBXMLMsgsRq in both their tags, and
    // prolog sits after the qbxml instruction.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<?qbxml version="
                          "\"13.0\"?>\r\n%1<%2QBXML><%2QBXMLMsgsRq onError=\"continueOnError\">%3"
                          "</%2QBXMLMsgsRq></%2QBXML>\r\n")
        .arg(prolog, prefix, requests);
}

QString customerQuery(const QString &body)
{
    // A CustomerQueryRq with request id 4 around the given body.
    return QStringLiteral("<CustomerQueryRq requestID=\"4\">%1</CustomerQueryRq>").arg(body);
}

} // namespace

// Lets QTest columns and QFETCH carry Reader values.
Q_DECLARE_METATYPE(Reader)

class tst_ReaderRoads : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs the _data slot first, then runs the test once for each row it added.
    void streamReadsAsTheTree_data();
    void streamReadsAsTheTree();
};

void tst_ReaderRoads::streamReadsAsTheTree_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("text");
    // Whether the stream reads the text (false: it gives up and the tree decides).
    QTest::addColumn<bool>("streamed");

    // A DOCTYPE with no internal subset. In every response and request row that carries it, the
    // stream gives up, and so does the plain road.
    const QString doctype = QStringLiteral("<!DOCTYPE QBXML>\n");

    QTest::newRow("statuses: plain")
        << Reader::Statuses << response(estimateAdded("<RefNumber>17</RefNumber>")) << true;
    // A RefNumber of only a blank is left to the tree here. The request rows, by contrast, stream
    // a blank FullName.
    QTest::newRow("statuses: blank RefNumber")
        << Reader::Statuses << response(estimateAdded("<RefNumber> </RefNumber>")) << false;
    QTest::newRow("statuses: CDATA RefNumber")
        << Reader::Statuses << response(estimateAdded("<RefNumber><![CDATA[ 17 ]]></RefNumber>"))
        << true;
    // The RefNumber text arrives as an entity, a CDATA section and a character reference. The
    // stream must join the three pieces as the tree does.
    QTest::newRow("statuses: RefNumber of escaped and split text")
        << Reader::Statuses
        << response(estimateAdded("<RefNumber>A&amp;B<![CDATA[<1>]]>&#x43;</RefNumber>")) << true;
    // Two RefNumber elements: whichever one the stream keeps must be the one the tree keeps.
    QTest::newRow("statuses: repeated RefNumber")
        << Reader::Statuses
        << response(estimateAdded("<RefNumber>17</RefNumber><RefNumber>18</RefNumber>")) << true;
    // An EstimateRet with its own RefNumber 99 sits inside the record's EstimateRet.
    QTest::newRow("statuses: record inside a record")
        << Reader::Statuses
        << response(estimateAdded(
               "<RefNumber>17</RefNumber><EstimateRet><RefNumber>99</RefNumber></EstimateRet>"))
        << true;
    // A second EstimateAddRs, with request id 10, nested inside the first one's EstimateRet; the
    // results and the estimate number must come out alike on both roads.
    QTest::newRow("statuses: status inside a status")
        << Reader::Statuses
        << response(estimateAdded(QStringLiteral("<RefNumber>17</RefNumber>")
                                  + estimateAdded("<RefNumber>18</RefNumber>", "10")))
        << true;
    QTest::newRow("statuses: DOCTYPE without internal subset")
        << Reader::Statuses << response(estimateAdded("<RefNumber>17</RefNumber>"), doctype)
        << false;
    // Names with a namespace prefix, which the stream reads in responses; the request rows'
    // prefixed names are left to the tree.
    QTest::newRow("statuses: prefixed names")
        << Reader::Statuses
        << QStringLiteral("<?xml version=\"1.0\" ?>\n<q:QBXML xmlns:q=\"urn:q\"><q:QBXMLMsgsRs>"
                          "<q:EstimateAddRs requestID=\"9\" statusSeverity=\"Info\" "
                          "statusMessage=\"Status OK\"><q:EstimateRet><q:RefNumber>17</q:RefNumber>"
                          "</q:EstimateRet></q:EstimateAddRs></q:QBXMLMsgsRs></q:QBXML>\n")
        << true;
    // QBXMLMsgsRs is never closed. The stream gives nothing, and the tree road still yields a
    // reading because readStatuses returns one there whatever loads.
    QTest::newRow("statuses: not well-formed")
        << Reader::Statuses << QStringLiteral("<QBXML><QBXMLMsgsRs></QBXML>") << false;

    // Answers for the first two items only, so Tile & Grout stays unmatched with empty fields.
    QTest::newRow("items: plain") << Reader::Items
                                  << itemAnswer(itemRet(fields("80-1", "Cabinets", "11"))
                                                + itemRet(fields("80-2", "Cabinets:Base", "12")))
                                  << true;
    QTest::newRow("items: blank FullName")
        << Reader::Items << itemAnswer(itemRet(fields("80-1", " ", "11"))) << false;
    // Full names written as CDATA and with an escaped ampersand, which must match Cabinets and
    // Tile & Grout as they do in the tree.
    QTest::newRow("items: CDATA and escaped FullName")
        << Reader::Items
        << itemAnswer(itemRet(fields("80-1", "<![CDATA[Cabinets]]>", "11"))
                      + itemRet(fields("80-3", "Tile &amp; Grout", "13")))
        << true;
    // A second FullName inside the same record.
    QTest::newRow("items: repeated FullName")
        << Reader::Items
        << itemAnswer(
               itemRet(fields("80-1", "Cabinets", "11") + "<FullName>Cabinets:Base</FullName>"))
        << true;
    // Two records answer Cabinets, with ListIDs 80-1 and 80-9; the stream must pick the one the
    // tree picks.
    QTest::newRow("items: one name answered twice")
        << Reader::Items
        << itemAnswer(itemRet(fields("80-1", "Cabinets", "11"))
                      + itemRet(fields("80-9", "Cabinets", "19")))
        << true;
    QTest::newRow("items: record inside a record")
        << Reader::Items
        << itemAnswer(itemRet(fields("80-1", "Cabinets", "11")
                              + itemRet(fields("80-2", "Cabinets:Base", "12"))))
        << false;
    // ParentRef holds a ListID and a FullName of its own before the record's own FullName,
    // Cabinets:Base. The stream must not take the parent's fields for the record's.
    QTest::newRow("items: fields nested deeper")
        << Reader::Items
        << itemAnswer(itemRet("<ListID>80-1</ListID><ParentRef><ListID>70-1</ListID>"
                              "<FullName>Cabinets</FullName></ParentRef>"
                              "<FullName>Cabinets:Base</FullName><EditSequence>12</EditSequence>"))
        << true;
    QTest::newRow("items: DOCTYPE without internal subset")
        << Reader::Items << itemAnswer(itemRet(fields("80-1", "Cabinets", "11")), doctype) << false;
    QTest::newRow("items: prefixed names")
        << Reader::Items
        << itemAnswer("<q:ItemNonInventoryRet xmlns:q=\"urn:q\"><q:ListID>80-1</q:ListID>"
                      "<q:FullName>Cabinets</q:FullName></q:ItemNonInventoryRet>")
        << true;

    QTest::newRow("requests: plain")
        << Reader::Requests << request(customerQuery("<FullName>Acme</FullName>")) << true;
    QTest::newRow("requests: blank FullName")
        << Reader::Requests << request(customerQuery("<FullName> </FullName>")) << true;
    // Two FullNames: one in CDATA holding <&>, one with an entity and a character reference.
    QTest::newRow("requests: CDATA and escaped FullName")
        << Reader::Requests
        << request(customerQuery("<FullName><![CDATA[A <&> B]]></FullName>"
                                 "<FullName>Tile &amp; Grout&#233;</FullName>"))
        << true;
    QTest::newRow("requests: repeated FullName")
        << Reader::Requests
        << request(customerQuery("<FullName>Acme</FullName><FullName>Acme</FullName>")) << true;
    QTest::newRow("requests: record inside a record")
        << Reader::Requests << request(customerQuery(customerQuery("<FullName>Acme</FullName>")))
        << false;
    QTest::newRow("requests: DOCTYPE without internal subset")
        << Reader::Requests << request(customerQuery("<FullName>Acme</FullName>"), doctype)
        << false;
    QTest::newRow("requests: prefixed names")
        << Reader::Requests
        << request("<q:CustomerQueryRq xmlns:q=\"urn:q\" requestID=\"4\"/>", QString(), "q:")
        << false;

    // The plain road reads the documents the import writes; anything else, and anything it is
    // not sure of, it leaves to the stream road.
    const auto plainRow = [](const char *name, const QString &text, bool plain) {
        // Each plain row reads the text on the plain road against the tree. The flag says whether
        // the plain road reads it, which includes reading it and then refusing it.
        QTest::newRow(name) << Reader::PlainRequests << text << plain;
    };
    const QString acme = customerQuery(QStringLiteral("<FullName>Acme</FullName>"));
    // Builds a document without request()'s encoding and CRLFs, with onError stopOnError, so rows
    // can vary the prolog alone.
    const auto plainDocument = [](const QString &prolog, const QString &requests) {
        return prolog
            + QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"stopOnError\">%1</QBXMLMsgsRq>"
                             "</QBXML>")
                  .arg(requests);
    };
    const QString qbxml13 = QStringLiteral("<?qbxml version=\"13.0\"?>");
    plainRow("plain: as the import writes it", request(acme), true);
    plainRow("plain: no encoding, no line break",
             plainDocument(QStringLiteral("<?xml version=\"1.0\"?>") + qbxml13, acme),
             true);
    // Characters beyond Latin-1 make this text fail the test's Latin-1 check, so it is read only
    // as a QString.
    plainRow("plain: entities, references and characters beyond Latin-1",
             request(customerQuery(QString::fromUtf8(
                 "<FullName>Tile &amp; Grout&#233;&#x2013; &lt;1&gt; &quot;2&apos; é–½</FullName>"
                 "<NameFilter><MatchCriterion>StartsWith</MatchCriterion><Name>a&#13;b"
                 "</Name></NameFilter>"))),
             true);
    plainRow("plain: Latin-1 characters as they stand",
             request(customerQuery(QString::fromUtf8("<FullName>Café ½ ÿ\u0085 &#255;</FullName>"))
                     + QString::fromUtf8("<CustomerQueryRq requestID=\"é\"/>")),
             true);
    // A Latin-1 letter in an element name is outside the plain form, while the same letters in
    // values and attributes are inside it.
    plainRow("plain: element name with a Latin-1 letter",
             request(customerQuery(QString::fromUtf8("<Fullé>x</Fullé>"))),
             false);
    plainRow("plain: request id with references",
             request(QStringLiteral("<CustomerQueryRq requestID=\"&quot;4&amp;&#x41;\" />")),
             true);
    plainRow("plain: blanks between requests and an empty element",
             request(QStringLiteral("\n\t ") + acme + QStringLiteral(" \n")
                     + QStringLiteral("<CustomerQueryRq requestID=\"5\"></CustomerQueryRq>\n")),
             true);
    plainRow("plain: no requests", request(QString()), true);
    plainRow("plain: blank FullName", request(customerQuery("<FullName> </FullName>")), true);
    // Rows marked refused are read by the plain road and then refused, and the test requires the
    // tree to refuse them as well.
    plainRow("plain: record inside a record (refused)", request(customerQuery(acme)), true);
    // replace swaps stopOnError for goOn in the built document.
    plainRow("plain: onError of no known value (refused)",
             plainDocument(QStringLiteral("<?xml version=\"1.0\"?>") + qbxml13, acme)
                 .replace(QLatin1String("stopOnError"), QLatin1String("goOn")),
             true);
    plainRow("plain: unknown request (refused)",
             request(QStringLiteral("<MadeUpQueryRq requestID=\"1\"/>")),
             true);
    // UTF-8, no XML declaration at all, XML 1.1 and an unknown qbxml version are left to the
    // stream road. A qbxml instruction without a version, by contrast, is read and refused.
    plainRow("plain: UTF-8 declared",
             plainDocument(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + qbxml13,
                           acme),
             false);
    plainRow("plain: no XML declaration", plainDocument(qbxml13, acme), false);
    plainRow("plain: XML 1.1",
             plainDocument(QStringLiteral("<?xml version=\"1.1\"?>") + qbxml13, acme),
             false);
    plainRow("plain: unknown version",
             plainDocument(QStringLiteral("<?xml version=\"1.0\"?><?qbxml version=\"99.0\"?>"),
                           acme),
             false);
    plainRow("plain: version PI without a version (refused)",
             plainDocument(QStringLiteral("<?xml version=\"1.0\"?><?qbxml edition=\"13.0\"?>"),
                           acme),
             true);
    // In each row from here on, the text has something outside the plain form: other markup, raw
    // characters, references, quoting, namespaces or broken structure. The plain road gives up on
    // each.
    plainRow("plain: DOCTYPE", request(acme, doctype), false);
    plainRow("plain: comment in the prolog", request(acme, QStringLiteral("<!-- x -->")), false);
    plainRow("plain: comment between requests",
             request(acme + QStringLiteral("<!-- x -->") + acme),
             false);
    plainRow("plain: processing instruction between requests",
             request(acme + QStringLiteral("<?note x?>") + acme),
             false);
    plainRow("plain: CDATA",
             request(customerQuery("<FullName><![CDATA[A <&> B]]></FullName>")),
             false);
    // request() already puts CRLFs in the prolog and after the root, and rows with those read. A
    // carriage return inside the message set is what falls outside the plain form.
    plainRow("plain: raw carriage return in a value",
             request(customerQuery("<FullName>A\r\nB</FullName>")),
             false);
    plainRow("plain: raw carriage return between requests", request(acme + "\r\n" + acme), false);
    // ]]> in a value holds a raw >.
    plainRow("plain: raw > in a value", request(customerQuery("<FullName>]]></FullName>")), false);
    plainRow("plain: unknown entity", request(customerQuery("<FullName>&nbsp;</FullName>")), false);
    plainRow("plain: reference to NUL", request(customerQuery("<FullName>&#0;</FullName>")), false);
    plainRow("plain: reference to a surrogate",
             request(customerQuery("<FullName>&#xD800;</FullName>")),
             false);
    plainRow("plain: reference beyond the basic plane",
             request(customerQuery("<FullName>&#128512;</FullName>")),
             false);
    plainRow("plain: unterminated reference",
             request(customerQuery("<FullName>&amp</FullName>")),
             false);
    plainRow("plain: attribute in single quotes",
             request(QStringLiteral("<CustomerQueryRq requestID='4'/>")),
             false);
    plainRow("plain: duplicate attribute",
             request(QStringLiteral("<CustomerQueryRq requestID=\"4\" requestID=\"5\"/>")),
             false);
    plainRow("plain: prefixed names",
             request("<q:CustomerQueryRq xmlns:q=\"urn:q\" requestID=\"4\"/>", QString(), "q:"),
             false);
    plainRow("plain: namespace declaration",
             request(QStringLiteral("<CustomerQueryRq xmlns=\"urn:q\"/>")),
             false);
    plainRow("plain: mismatched end tag", request(customerQuery("<FullName>Acme</FullNam>")), false);
    plainRow("plain: text in the message set", request(acme + QStringLiteral("x")), false);
    plainRow("plain: second message set",
             request(acme).replace(QLatin1String("</QBXMLMsgsRq>"),
                                   QLatin1String("</QBXMLMsgsRq><QBXMLMsgsRq/>")),
             false);
    plainRow("plain: text after the document", request(acme) + QStringLiteral("trailing"), false);
    // Dropping the last 12 characters removes the CRLF, the QBXML end tag and the two characters
    // "q>", so the text ends in the middle of the message set's end tag.
    plainRow("plain: cut short", request(acme).left(request(acme).size() - 12), false);
    // The first 150 characters end partway into the customer query.
    plainRow("plain: cut inside a request", request(acme).left(150), false);
    // 70 NameFilter elements nested inside the query.
    plainRow("plain: nested deeper than a reader allows",
             request(customerQuery(QStringLiteral("<NameFilter>").repeated(70)
                                   + QStringLiteral("</NameFilter>").repeated(70))),
             false);
    plainRow("plain: attributes on QBXML",
             request(acme).replace(QLatin1String("<QBXML>"), QLatin1String("<QBXML a=\"1\">")),
             false);
    // The message set becomes <QBXMLMsgsRq onError="stopOnError"/>. The plain road leaves this to
    // the stream, though it reads an empty message set written with a start and an end tag.
    plainRow("plain: empty message set element",
             plainDocument(QStringLiteral("<?xml version=\"1.0\"?>") + qbxml13, QString())
                 .replace(QLatin1String("\"></QBXMLMsgsRq>"), QLatin1String("\"/>")),
             false);

    // What the sandbox's writer stores: indented elements, texts escaped, character references
    // for carriage returns; and what it never writes, which the stream reader reads instead.
    const auto storedRow = [](const char *name, const char *text, bool plain) {
        // Stored rows come from UTF-8 C strings. The flag says whether readPlainFragment reads the
        // text; readFragmentByStream is the reader it is held against.
        QTest::newRow(name) << Reader::StoredFields << QString::fromUtf8(text) << plain;
    };
    // The shape the sandbox's writer stores: four-space indents, escaped text, &#13;&#10; for a
    // line break, empty elements in both forms, and attributes holding references.
    storedRow("fields: as written",
              "<Fields>\n    <Name>Tile &amp; Grout &lt;2&gt; \"x\" &#13;&#10;é½–</Name>\n"
              "    <ParentRef>\n        <ListID>80-1</ListID>\n    </ParentRef>\n"
              "    <Empty></Empty>\n    <Self/>\n    <Spaced a=\"1&#9;&quot;\" b=\"&#x41;\" />\n"
              "</Fields>\n",
              true);
    // Text after the root element does not stop the plain reader, and both readers must give the
    // same lines.
    storedRow("fields: text after the root is not read", "<A>1</A>trailing", true);
    storedRow("fields: attribute in single quotes", "<A b='1'>x</A>", false);
    storedRow("fields: comment", "<A><!-- note -->x</A>", false);
    storedRow("fields: CDATA", "<A><![CDATA[<x>]]></A>", false);
    storedRow("fields: prefixed name", "<q:A xmlns:q=\"urn:q\">x</q:A>", false);
    storedRow("fields: raw carriage return", "<A>1\r\n2</A>", false);
    storedRow("fields: raw tab in an attribute", "<A b=\"1\t2\">x</A>", false);
    storedRow("fields: unknown entity", "<A>&nbsp;</A>", false);
    storedRow("fields: reference to a character XML forbids", "<A>&#1;</A>", false);
    storedRow("fields: mismatched end tag", "<A><B>x</C></A>", false);
    storedRow("fields: duplicate attribute", "<A b=\"1\" b=\"2\"/>", false);
    storedRow("fields: unclosed", "<A><B>x</B>", false);
    // Four UTF-8 bytes making one character beyond the basic plane, which QString holds as two
    // surrogates.
    storedRow("fields: character outside the basic plane", "<A>\xF0\x9F\x98\x80</A>", false);
}

void tst_ReaderRoads::streamReadsAsTheTree()
{
    QFETCH(Reader, reader);
    QFETCH(QString, text);
    QFETCH(bool, streamed);

    // Each row is read on both roads. The tree must always give a reading, and whether the stream
    // gives one must match the streamed column.
    const Reading tree = read(reader, text, ResponseReading::TreeOnly);
    const Reading stream = read(reader, text, ResponseReading::StreamOnly);
    QVERIFY(tree);
    QCOMPARE(stream.has_value(), streamed);
    // The request readers read Latin-1 bytes as the characters they stand for, by each road.
    const bool latin1 = std::all_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.unicode() < 0x100;
    });
    // Request rows made only of Latin-1 characters are read again from their Latin-1 bytes, on the
    // same road. They must give exactly the readings of the QString.
    if ((reader == Reader::Requests || reader == Reader::PlainRequests) && latin1) {
        const QByteArray bytes = text.toLatin1();
        // The view points into bytes, which lives until the end of this block, past both reads.
        const RequestText fromBytes{QLatin1StringView(bytes)};
        const auto road
            = reader == Reader::Requests ? RequestStream::Road::Stream : RequestStream::Road::Plain;
        QCOMPARE(streamRequests(fromBytes, road), stream);
        QCOMPARE(treeRequests(fromBytes), tree);
    }
    // Only the plain road yields the sentinel, and the tree's refusal may carry any code.
    if (stream && *stream == refusedOnThePlainRoad) // the tree refuses it too
        QVERIFY2(tree->first().startsWith(QLatin1String("refused with")),
                 qPrintable(tree->join(QLatin1Char('\n'))));
    else if (stream)
        QCOMPARE(*stream, *tree);
    // The program's own road, stream first, ends where the tree does.
    if (reader == Reader::Statuses || reader == Reader::Items) {
        // StreamFirst is the program's own road, tried for the response readers only. Where the
        // stream gave up, this checks that the program falls back to the tree.
        const Reading program = read(reader, text, ResponseReading::StreamFirst);
        QVERIFY(program);
        QCOMPARE(*program, *tree);
    }
}

// Runs the test with a core application object only, no GUI.
QTEST_GUILESS_MAIN(tst_ReaderRoads)
#include "tst_readerroads.moc"
