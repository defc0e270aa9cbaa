// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/versionnegotiation.h"
#include "support/fakeprocessor.h"
#include "support/recordinguserinterface.h"

#include <QTest>

using namespace qbxml;
using testsupport::hostQueryResponse;

namespace {

// Checks how the version to use is picked from the answer to the host query, and how that choice
// shapes the request header and the warning about an outdated QuickBooks. Each case gives a
// scripted processor the response it should return, calls queryHostVersion on it, then passes the
// chosen version to buildRequestText along with a user interface that records every message. The
// script records each call and request text it receives, so the exact host query can be compared.
// Versions that are not numbers, and processor failures, must come out as ProcessorError. A
// response that does not load instead yields an empty version and the warning. The warning text
// below is compared character for character against the recorded message.
const QString oldVersionWarning = QStringLiteral(
    "You are apparently running QuickBooks 2002 Release 1, we strongly recommend that you use "
    "QuickBooks' online update feature to obtain the latest fixes and enhancements");

// Builds the DOCTYPE header for a version; with an empty version it gives the header expected on
// requests for which no version was chosen, as in the last three negotiation rows.
QString doctype(const QString &version)
{
    return QStringLiteral("<!DOCTYPE QBXML PUBLIC '-//INTUIT//DTD QBXML QBD ") + version
        + QStringLiteral("//EN' 'http://developer.intuit.com'>");
}

} // namespace

// QTest runs each private slot as one test, and each slot ending in _data supplies the rows for
// the slot of the same name.
class tst_VersionNegotiation : public QObject
{
    Q_OBJECT

private slots:
    void hostQueryIsAStopOnErrorDocumentWithoutId();
    void negotiation_data();
    void negotiation();
    void versionThatIsNotANumberIsAnError_data();
    void versionThatIsNotANumberIsAnError();
    void processorFailurePassesThrough();
};

// The host query goes out under the 1.0 DOCTYPE, stops on the first error and carries no requestID
// attribute; the comparison is exact, so the space before ?> and the missing line break in the
// declaration matter.
void tst_VersionNegotiation::hostQueryIsAStopOnErrorDocumentWithoutId()
{
    testsupport::ProcessorScript script;
    // The factory's processor answers with the scripted responses in turn and records what it is
    // sent.
    script.responses << hostQueryResponse({QStringLiteral("13.0")});
    auto processor = script.factory()();

    // The ticket given reaches processRequest unchanged, as the recorded call shows.
    QCOMPARE(queryHostVersion(*processor, QStringLiteral("ticket-7")), QStringLiteral("13.0"));
    QCOMPARE(script.calls, QStringList{QStringLiteral("processRequest ticket-7")});
    QCOMPARE(script.requests,
             QStringList{QStringLiteral("<?xml version=\"1.0\" ?>") + doctype(QStringLiteral("1.0"))
                         + QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"stopOnError\">"
                                          "<HostQueryRq/></QBXMLMsgsRq></QBXML>")});
}

// From QuickBooks' answer to the request text: which version is chosen, which header the request
// gets and whether the user is warned about an outdated QuickBooks.
void tst_VersionNegotiation::negotiation_data()
{
    QTest::addColumn<QString>("response");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("header");
    QTest::addColumn<bool>("warned");

    // Versions from 2.0 up are expected to get this processing-instruction header, while 1.0, 1.1
    // and no version get the DOCTYPE header instead.
    const QString pi3 = QStringLiteral("<?qbxml version=\"3.0\"?>");
    QTest::newRow("highest of four") << hostQueryResponse(
        {QStringLiteral("1.0"), QStringLiteral("1.1"), QStringLiteral("2.0"), QStringLiteral("3.0")})
                                     << QStringLiteral("3.0") << pi3 << false;
    // Compared as numbers: as texts "2.0" would beat "13.0".
    QTest::newRow("numeric, not text order")
        << hostQueryResponse({QStringLiteral("13.0"), QStringLiteral("2.0")})
        << QStringLiteral("13.0") << QStringLiteral("<?qbxml version=\"13.0\"?>") << false;
    // Of 1.0 and 1.1 the higher one is chosen; it still takes the DOCTYPE header, but brings no
    // warning.
    QTest::newRow("1.1 is the one old version without warning")
        << hostQueryResponse({QStringLiteral("1.0"), QStringLiteral("1.1")})
        << QStringLiteral("1.1") << doctype(QStringLiteral("1.1")) << false;
    QTest::newRow("1.0 alone warns")
        << hostQueryResponse({QStringLiteral("1.0")}) << QStringLiteral("1.0")
        << doctype(QStringLiteral("1.0")) << true;
    // 2.00 and 2.0 are the same number: the first listed wins, and its text is used as written, so
    // the header says 2.00.
    QTest::newRow("equal values keep the first text")
        << hostQueryResponse({QStringLiteral("2.00"), QStringLiteral("2.0")})
        << QStringLiteral("2.00") << QStringLiteral("<?qbxml version=\"2.00\"?>") << false;
    // Whitespace around a version is trimmed before it is compared and before it is put into the
    // header.
    QTest::newRow("blanks around the text")
        << hostQueryResponse({QStringLiteral(" 3.0\n")}) << QStringLiteral("3.0") << pi3 << false;
    // A version of zero counts as no version: the result is empty and the user is warned, just as
    // for an empty list.
    QTest::newRow("zero is never chosen")
        << hostQueryResponse({QStringLiteral("0")}) << QString() << doctype(QString()) << true;
    QTest::newRow("no version listed")
        << hostQueryResponse({}) << QString() << doctype(QString()) << true;
    // Unlike a version that is not a number, an answer that is not well-formed XML throws nothing
    // and only yields no version.
    QTest::newRow("response does not load")
        << QStringLiteral("<QBXML><HostRet>") << QString() << doctype(QString()) << true;
}

void tst_VersionNegotiation::negotiation()
{
    QFETCH(QString, response);
    QFETCH(QString, chosen);
    QFETCH(QString, header);
    QFETCH(bool, warned);

    testsupport::ProcessorScript script;
    script.responses << response;
    auto processor = script.factory()();
    const QString version = queryHostVersion(*processor, script.ticket);
    QCOMPARE(version, chosen);

    testsupport::RecordingUserInterface ui;
    const QString body
        = QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>");
    // Expected: the XML declaration, a CRLF, the header for the chosen version, then the body
    // unchanged.
    QCOMPARE(buildRequestText(version, body, ui),
             QStringLiteral("<?xml version=\"1.0\"?>\r\n") + header + body);
    // Only the rows marked warned show a message, exactly one, with a fixed text, icon and title.
    QCOMPARE(ui.messages.size(), warned ? 1 : 0);
    if (warned) {
        QCOMPARE(ui.messages.first().text, oldVersionWarning);
        QCOMPARE(ui.messages.first().icon, common::MessageIcon::Exclamation);
        QCOMPARE(ui.messages.first().title, QStringLiteral("Corvix"));
    }
}

void tst_VersionNegotiation::versionThatIsNotANumberIsAnError_data()
{
    QTest::addColumn<QStringList>("versions");
    // One bad entry fails the whole query even though a valid 2.0 is listed next to it; it is not
    // skipped.
    QTest::newRow("country prefix") << QStringList{QStringLiteral("2.0"), QStringLiteral("CA3.0")};
    QTest::newRow("empty") << QStringList{QString()};
    // inf is refused too, so a text that converts to an infinite value does not count as a number.
    QTest::newRow("not finite") << QStringList{QStringLiteral("inf")};
}

void tst_VersionNegotiation::versionThatIsNotANumberIsAnError()
{
    QFETCH(QStringList, versions);
    testsupport::ProcessorScript script;
    script.responses << hostQueryResponse(versions);
    auto processor = script.factory()();
    // Reaching QFAIL means nothing was thrown; the catch accepts only a ProcessorError whose
    // description mentions not a number.
    try {
        queryHostVersion(*processor, script.ticket);
        QFAIL("a version that is not a number was accepted");
    } catch (const processor::ProcessorError &error) {
        QVERIFY2(error.description().contains(QStringLiteral("not a number")),
                 qPrintable(error.description()));
    }
}

void tst_VersionNegotiation::processorFailurePassesThrough()
{
    testsupport::ProcessorScript script;
    // processRequest now throws, and queryHostVersion must let that ProcessorError out instead of
    // turning it into an empty version.
    script.failOn(QStringLiteral("processRequest"), QStringLiteral("QuickBooks is busy"));
    auto processor = script.factory()();
    QVERIFY_THROWS_EXCEPTION(processor::ProcessorError, queryHostVersion(*processor, script.ticket));
}

QTEST_GUILESS_MAIN(tst_VersionNegotiation)
#include "tst_versionnegotiation.moc"
