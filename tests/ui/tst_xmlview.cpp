// SPDX-License-Identifier: GPL-3.0-or-later
// The document view of the results window: the layout of a qbXML text for reading, the colours of
// its lines, the find bar, and a large document laid out in pieces without changing the text.
#include "ui/kit/xmlformatter.h"
#include "ui/kit/xmlview.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using ui::XmlFormatter;
using ui::XmlStyle;

// Qt Test runs each private slot as a test function; a slot ending in _data supplies the rows that
// QFETCH reads in the slot of the same name without that ending.
class tst_XmlView : public QObject
{
    Q_OBJECT

private slots:
    void laysOutOneElementALine_data();
    void laysOutOneElementALine();
    void findsTheElementOfARequestId_data();
    void findsTheElementOfARequestId();
    void coloursElementsAndStatusBySeverity();
    void largeDocumentIsLaidOutInPiecesAndSearched();
    void findBarCountsAndStepsThroughMatches();
};

// Each row pairs a source text with the exact text the formatter must give: one element a line,
// two spaces of indent a level, lines joined by a bare newline and no newline after the last.
void tst_XmlView::laysOutOneElementALine_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("laidOut");

    // Declarations and processing instructions stay at level zero without raising it; an element
    // holding only text, or nothing, keeps its end tag on its own line, as Name and CompanyName
    // show, and &amp; is kept as written.
    QTest::newRow("request document")
        << "<?xml version=\"1.0\" ?><?qbxml version=\"13.0\"?><QBXML><QBXMLMsgsRq "
           "onError=\"continueOnError\"><CustomerAddRq requestID=\"3\"><CustomerAdd><Name>Acme "
           "&amp; Sons</Name><CompanyName></CompanyName></CustomerAdd></CustomerAddRq>"
           "</QBXMLMsgsRq></QBXML>"
        << "<?xml version=\"1.0\" ?>\n<?qbxml version=\"13.0\"?>\n<QBXML>\n  <QBXMLMsgsRq "
           "onError=\"continueOnError\">\n    <CustomerAddRq requestID=\"3\">\n      "
           "<CustomerAdd>\n        <Name>Acme &amp; Sons</Name>\n        "
           "<CompanyName></CompanyName>\n      </CustomerAdd>\n    </CustomerAddRq>\n  "
           "</QBXMLMsgsRq>\n</QBXML>";
    // Blank text between tags (an indented response with CR LF) is left out; the answer's own
    // layout is replaced by the view's.
    QTest::newRow("indented response with CR LF")
        << "<QBXML>\r\n    <QBXMLMsgsRs>\r\n<AccountAddRs requestID=\"1\" statusCode=\"0\"/>\r\n"
           "</QBXMLMsgsRs>\r\n</QBXML>\r\n"
        << "<QBXML>\n  <QBXMLMsgsRs>\n    <AccountAddRs requestID=\"1\" statusCode=\"0\"/>\n  "
           "</QBXMLMsgsRs>\n</QBXML>";
    // A > inside a quoted attribute value does not end the tag; the comment stays one piece at its
    // level, with its CR LF turned into a plain newline.
    QTest::newRow("attribute values with > and a comment")
        << "<A note=\"a > b\"><!-- a\r\ncomment --><B/></A>"
        << "<A note=\"a > b\">\n  <!-- a\ncomment -->\n  <B/>\n</A>";
    // Text right after a start tag stays on that tag's line, and the < inside CDATA is not read as
    // a tag.
    QTest::newRow("CDATA and mixed content") << "<A>text<B>x</B><![CDATA[<raw>]]></A>"
                                             << "<A>text\n  <B>x</B>\n  <![CDATA[<raw>]]>\n</A>";
    // Input without any tag comes back as it was rather than being refused.
    QTest::newRow("text that is not XML") << "Request is Empty"
                                          << "Request is Empty";
    // A tag missing its > ends where the next < begins, and it does not raise the level: C sits at
    // B's indent, not below it.
    QTest::newRow("a tag broken off") << "<A><B attr=\"1\"<C>x</C></A>"
                                      << "<A>\n  <B attr=\"1\"\n  <C>x</C>\n</A>";
    // End tags with no start tag to match leave the indent at zero, so every line starts at the
    // first column.
    QTest::newRow("unbalanced end tags") << "</A></B><C/>"
                                         << "</A>\n</B>\n<C/>";
    // Empty input gives empty output and, in the test below, a line count of zero.
    QTest::newRow("empty") << ""
                           << "";
}

// Checks the one-shot format, then the same text laid out step by step through formatMore, text,
// lineCount and line.
void tst_XmlView::laysOutOneElementALine()
{
    QFETCH(QString, source);
    QFETCH(QString, laidOut);
    // The copy shows that format leaves the caller's string as it was.
    const QString kept = source;
    QCOMPARE(XmlFormatter::format(source), laidOut);
    QCOMPARE(source, kept);

    // Laid out in pieces of one character, the text comes out the same.
    XmlFormatter formatter(source);
    // formatMore(1) returns true once the whole source is laid out; the empty loop drives it in
    // steps of one, so every tag is cut across steps somewhere and must still come out whole.
    while (!formatter.formatMore(1)) {
    }
    QCOMPARE(formatter.text(), laidOut);
    // One line more than there are newlines, except that empty text has none: the CR LF row's four
    // newlines give five lines.
    QCOMPARE(formatter.lineCount(), laidOut.isEmpty() ? 0 : laidOut.count(QLatin1Char('\n')) + 1);
    const QStringList lines = laidOut.split(QLatin1Char('\n'));
    // Each line, read on its own, must be that line of the whole text without its newline.
    for (int index = 0; index < formatter.lineCount(); ++index)
        QCOMPARE(formatter.line(index), lines.at(index));
}

// Rows give a document, an id, and the exact source text of the element whose requestID attribute
// has that value, or an empty string when none has.
void tst_XmlView::findsTheElementOfARequestId_data()
{
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("requestId");
    QTest::addColumn<QString>("element");

    // The response holds two traps for a plain text search: an escaped requestID=&quot;13&quot;
    // inside the statusMessage value, and an id 131 that begins with 13.
    const QString response = QStringLiteral(
        "<QBXML><QBXMLMsgsRs><ItemNonInventoryQueryRs requestID=\"12\" statusCode=\"500\" "
        "statusMessage=\"requestID=&quot;13&quot; is text\"/><CustomerAddRs requestID=\"13\" "
        "statusCode=\"0\"><CustomerRet><Name>x</Name></CustomerRet></CustomerAddRs>"
        "<VendorAddRs requestID=\"131\" statusCode=\"0\"></VendorAddRs></QBXMLMsgsRs></QBXML>");
    // A self-closing element is returned from its < up to and including its />.
    QTest::newRow("an empty element") << response << "12"
                                      << "<ItemNonInventoryQueryRs requestID=\"12\" "
                                         "statusCode=\"500\" statusMessage=\"requestID=&quot;13&"
                                         "quot; is text\"/>";
    // The escaped 13 in the earlier statusMessage is attribute text, not an attribute, so the
    // answer is CustomerAddRs, from its start tag through its end tag with the nested elements.
    QTest::newRow("an element with content, not 131")
        << response << "13"
        << "<CustomerAddRs requestID=\"13\" statusCode=\"0\"><CustomerRet><Name>x</Name>"
           "</CustomerRet></CustomerAddRs>";
    // Attribute values in single quotes are matched as well as double-quoted ones.
    QTest::newRow("single quotes") << "<A><B requestID='7'>y</B></A>"
                                   << "7"
                                   << "<B requestID='7'>y</B>";
    QTest::newRow("an id that is not there") << response << "99"
                                             << "";
    // requestID="5" inside element text is not an attribute, so nothing is found.
    QTest::newRow("words in a text do not count") << "<A>see requestID=\"5\" here</A>"
                                                  << "5"
                                                  << "";
}

void tst_XmlView::findsTheElementOfARequestId()
{
    QFETCH(QString, document);
    QFETCH(QString, requestId);
    QFETCH(QString, element);
    QCOMPARE(ui::elementWithRequestId(document, requestId), element);
}

// xmlLineStyles splits one laid-out line into pieces of start, length and style; this checks both
// the split and the colours of status attributes.
void tst_XmlView::coloursElementsAndStatusBySeverity()
{
    const QString line = QStringLiteral(
        "  <AccountAddRs requestID=\"1\" statusCode=\"3100\" statusSeverity=\"Error\" "
        "statusMessage=\"The name is in use.\">");
    const QList<ui::XmlStyledPiece> pieces = ui::xmlLineStyles(line);
    // styleOf looks up the piece covering the first place part occurs; a part that is absent gives
    // index -1, which no piece covers, so the answer is then Text.
    const auto styleOf = [&](const QString &part) {
        const qsizetype at = line.indexOf(part);
        for (const ui::XmlStyledPiece &piece : pieces) {
            if (piece.start <= at && at < piece.start + piece.length)
                return piece.style;
        }
        return XmlStyle::Text;
    };
    // The pieces cover the line, in order.
    qsizetype next = 0;
    // Each piece must start where the one before ended and the last must end at the line's size:
    // no gaps, no overlaps.
    for (const ui::XmlStyledPiece &piece : pieces) {
        QCOMPARE(piece.start, next);
        next += piece.length;
    }
    QCOMPARE(next, line.size());

    QCOMPARE(styleOf(QStringLiteral("<AccountAddRs")), XmlStyle::Tag);
    QCOMPARE(styleOf(QStringLiteral("requestID")), XmlStyle::AttributeName);
    QCOMPARE(styleOf(QStringLiteral("\"1\"")), XmlStyle::AttributeValue);
    // The severity's name gets its own style, and severity Error colours the severity value, the
    // status code and the status message alike.
    QCOMPARE(styleOf(QStringLiteral("statusSeverity")), XmlStyle::StatusName);
    QCOMPARE(styleOf(QStringLiteral("\"Error\"")), XmlStyle::StatusError);
    QCOMPARE(styleOf(QStringLiteral("\"3100\"")), XmlStyle::StatusError);
    QCOMPARE(styleOf(QStringLiteral("The name")), XmlStyle::StatusError);

    // With severity Warn the value takes the warning colour, even though a statusCode follows.
    const QList<ui::XmlStyledPiece> warning
        = ui::xmlLineStyles(QStringLiteral("<A statusSeverity=\"Warn\" statusCode=\"500\"/>"));
    // <A, blank, the name, =, then the value.
    QCOMPARE(warning.at(4).style, XmlStyle::StatusWarning);
    const QList<ui::XmlStyledPiece> element
        = ui::xmlLineStyles(QStringLiteral("<Name>Acme</Name>"));
    // Start tag, text, end tag: <Name> is 6 characters at 0, Acme 4 at 6, </Name> 7 at 10, ending
    // at 17, the line's length.
    QCOMPARE(element,
             (QList<ui::XmlStyledPiece>{{0, 6, XmlStyle::Tag},
                                        {6, 4, XmlStyle::Text},
                                        {10, 7, XmlStyle::Tag}}));
    // A whole comment line starts with a piece in the Comment style.
    QCOMPARE(ui::xmlLineStyles(QStringLiteral("<!-- note -->")).first().style, XmlStyle::Comment);
}

// 40000 requests make a text large enough that it cannot be laid out in one go.
void tst_XmlView::largeDocumentIsLaidOutInPiecesAndSearched()
{
    QString source = QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRq>");
    for (int request = 1; request <= 40000; ++request)
        source += QStringLiteral("<ItemNonInventoryAddRq requestID=\"%1\"><ItemNonInventoryAdd>"
                                 "<Name>Item %1</Name></ItemNonInventoryAdd>"
                                 "</ItemNonInventoryAddRq>")
                      .arg(request);
    source += QStringLiteral("</QBXMLMsgsRq></QBXML>");
    const QString kept = source;

    ui::XmlView view;
    view.resize(600, 400);
    view.show();
    // The spy exists before setSourceText, so a layoutFinished sent during layout is not missed.
    QSignalSpy finished(&view, &ui::XmlView::layoutFinished);
    view.setSourceText(source);
    // The first lines are there at once; the rest follows between window events, and the status
    // line says so meanwhile.
    QVERIFY(view.isLayingOut());
    // A nonzero count right after setSourceText shows that a first part was laid out before the
    // call returned.
    QVERIFY(view.lineCount() > 0);
    auto *status = view.findChild<QLabel *>(QStringLiteral("LblViewStatus"));
    QVERIFY(status->text().startsWith(QLatin1String("Laying out the document...")));
    // wait runs the event loop, and that is what lets the remaining pieces be laid out; it gives
    // up after 20 seconds.
    QVERIFY(finished.wait(20000));
    QVERIFY(!view.isLayingOut());
    // The declaration, QBXML and QBXMLMsgsRq, five lines a request, then the two end tags.
    QCOMPARE(view.lineCount(), 3 + 40000 * 5 + 2);
    // Counting from 0: declaration 0, QBXML 1, QBXMLMsgsRq 2, the first request 3, its
    // ItemNonInventoryAdd 4, and Name 5 at four levels of two spaces.
    QCOMPARE(view.line(5), QStringLiteral("        <Name>Item 1</Name>"));
    // Once done, the status line gives the line count in the default QLocale's number format
    // followed by " lines".
    QCOMPARE(status->text(),
             QLocale().toString(qlonglong(view.lineCount())) + QStringLiteral(" lines"));
    QCOMPARE(source, kept);

    QSignalSpy searched(&view, &ui::XmlView::searchFinished);
    // A lower-case query matches "Item", so the search ignores letter case.
    view.find(QStringLiteral("item 3999"));
    // find may finish before it returns; the signal would then be recorded already and wait would
    // wait for another one, so it waits only while a search still runs.
    if (view.isSearching())
        QVERIFY(searched.wait(20000));
    // Item 3999 and Item 39990 to 39999.
    QCOMPARE(view.matchCount(), 11);
    // currentMatch counts from 0; the first match becomes current and the view scrolls to it, away
    // from the top.
    QCOMPARE(view.currentMatch(), 0);
    QVERIFY(view.firstVisibleLine() > 0);
}

void tst_XmlView::findBarCountsAndStepsThroughMatches()
{
    ui::XmlView view;
    view.resize(500, 200);
    view.show();
    // Visibility checks and key clicks below need a window that is really shown.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.setSourceText(QStringLiteral("<A><Name>Oak</Name><Name>oak board</Name><B>pine</B></A>"));
    // QTRY_VERIFY keeps running the event loop until the condition holds or its timeout passes.
    QTRY_VERIFY(!view.isLayingOut());

    auto *bar = view.findChild<QWidget *>(QStringLiteral("FindBar"));
    auto *field = view.findChild<QLineEdit *>(QStringLiteral("TxtFind"));
    auto *count = view.findChild<QLabel *>(QStringLiteral("LblMatches"));
    // The find bar starts hidden and only openFindBar shows it.
    QVERIFY(!bar->isVisible());
    view.openFindBar();
    QVERIFY(bar->isVisible());

    // Typing alone starts the search; no Return key is pressed.
    QTest::keyClicks(field, QStringLiteral("OAK"));
    QTRY_VERIFY(!view.isSearching());
    // Letter case aside; the first match is selected.
    QCOMPARE(view.matchCount(), 2);
    // The label counts from 1 while currentMatch counts from 0.
    QCOMPARE(count->text(), QStringLiteral("1 of 2"));
    view.findNext();
    QCOMPARE(count->text(), QStringLiteral("2 of 2"));
    // Past the last match, findNext wraps around to the first.
    view.findNext();
    QCOMPARE(view.currentMatch(), 0);
    // findPrevious from the first match wraps to the last, index 1.
    view.findPrevious();
    QCOMPARE(view.currentMatch(), 1);

    // A new find replaces the earlier matches.
    view.find(QStringLiteral("maple"));
    QTRY_VERIFY(!view.isSearching());
    QCOMPARE(view.matchCount(), 0);
    QCOMPARE(count->text(), QStringLiteral("No matches"));
    view.findNext();
    // With nothing found, stepping keeps currentMatch at -1.
    QCOMPARE(view.currentMatch(), -1);
}

QTEST_MAIN(tst_XmlView)
#include "tst_xmlview.moc"
