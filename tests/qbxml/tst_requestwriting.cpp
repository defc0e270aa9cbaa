// SPDX-License-Identifier: GPL-3.0-or-later
//
// A request document that writes its completed requests out as text (as the import does with a
// large job) gives the same text as one that keeps its whole tree.
#include "qbxml/requestdocument.h"

#include <QTest>

using namespace qbxml;

namespace {

// Appends requests of several shapes, with values that need escaping, characters beyond Latin-1,
// characters XML does not allow, empty values and empty elements.
void fill(RequestDocument &document, int requests)
{
    for (int index = 0; index < requests; ++index) {
        QDomElement add = document.appendRequest(QStringLiteral("ItemNonInventoryAddRq"),
                                                 QStringLiteral("ItemNonInventoryAdd"));
        document.appendText(add, QStringLiteral("Name"), QStringLiteral("Item %1").arg(index));
        document.appendText(add,
                            QStringLiteral("SalesDesc"),
                            QStringLiteral("2\"x4\" <stud> & \"plate\" \u2013 caf\u00e9 \U0001F600 "
                                           "bell\u0007 ]]> line\r\nend"));
        document.appendText(add, QStringLiteral("SalesPrice"), QString());
        document.appendReference(add, QStringLiteral("ParentRef"), QStringLiteral("Vendor:Group"));
        document.appendElement(add, QStringLiteral("SalesAndPurchase"));
        if (index % 7 == 0)
            document.appendRequest(QStringLiteral("EstimateQueryRq"));
    }
}

} // namespace

class tst_RequestWriting : public QObject
{
    Q_OBJECT

private slots:
    void writtenRequestsGiveTheWholeTreesText_data();
    void writtenRequestsGiveTheWholeTreesText();
};

void tst_RequestWriting::writtenRequestsGiveTheWholeTreesText_data()
{
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("stopOnError");
    // None written yet; exactly one batch of 256 kept; several batches and a rest in the tree.
    QTest::newRow("few") << 3 << false;
    QTest::newRow("one batch") << 224 << false;
    QTest::newRow("many batches") << 1000 << true;
}

void tst_RequestWriting::writtenRequestsGiveTheWholeTreesText()
{
    QFETCH(int, requests);
    QFETCH(bool, stopOnError);
    const OnError onError = stopOnError ? OnError::StopOnError : OnError::ContinueOnError;

    qint64 wholeCounter = 0;
    RequestDocument whole(wholeCounter, onError);
    fill(whole, requests);
    const QString expected = whole.toString();

    qint64 writingCounter = 0;
    RequestDocument writing(writingCounter, onError);
    writing.writeCompletedRequests();
    fill(writing, requests);
    QCOMPARE(writingCounter, wholeCounter);
    if (requests > 256) // the requests really went out of the tree
        QVERIFY(writing.messages().childNodes().size() < 256);
    QCOMPARE(writing.toString(), expected);
    QCOMPARE(writing.takeText(), expected);

    // Taken, the document is empty and keeps its settings: the next request continues the ids.
    writing.appendRequest(QStringLiteral("EstimateQueryRq"));
    QCOMPARE(writing.toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"%1\"><EstimateQueryRq requestID=\"%2\"/>"
                            "</QBXMLMsgsRq></QBXML>")
                 .arg(stopOnError ? QStringLiteral("stopOnError")
                                  : QStringLiteral("continueOnError"))
                 .arg(wholeCounter + 1));
}

QTEST_GUILESS_MAIN(tst_RequestWriting)
#include "tst_requestwriting.moc"
