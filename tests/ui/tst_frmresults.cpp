// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: one line per result record with the picture of its kind, and the request
// and response texts of the last import.
#include "qbxml/jobstate.h"
#include "ui/frmresults.h"
#include "ui/kit/xmlview.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using qbxml::ResultKind;

class tst_FrmResults : public QObject
{
    Q_OBJECT

private slots:
    void beforeAnyImportEverythingIsEmpty();
    void oneLinePerRecordWithThePictureOfItsKind();
    void aKindWithoutPictureEndsTheList();
    void responseLinesShowAsLinesWhateverTheirEnds_data();
    void responseLinesShowAsLinesWhateverTheirEnds();
    void openWindowKeepsItsLinesButShowsTheLatestTexts();
    void itemQueryAnswersStandFoldedUnderTheirMeaning();
    void filterAndSearchNarrowTheList();
    void doubleClickShowsTheRequestAndItsAnswer();

private:
    static void click(QWidget &window, const char *button)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    static QTreeWidget *tree(QWidget &window)
    {
        return window.findChild<QTreeWidget *>(QStringLiteral("TV"));
    }
    static ui::XmlView *text(QWidget &window)
    {
        return window.findChild<ui::XmlView *>(QStringLiteral("TxtView"));
    }
    static QStringList visibleLines(QTreeWidgetItem *parent)
    {
        QStringList lines;
        for (int row = 0; row < parent->childCount(); ++row) {
            if (!parent->child(row)->isHidden())
                lines.append(parent->child(row)->text(0));
        }
        return lines;
    }
};

void tst_FrmResults::beforeAnyImportEverythingIsEmpty()
{
    qbxml::JobState state;
    ui::FrmResults window(state);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Import Results..."));
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QVERIFY(tree(window)->isVisible());

    click(window, "CmdViewXMLReq");
    QVERIFY(text(window)->isVisible());
    QVERIFY(!tree(window)->isVisible());
    QCOMPARE(text(window)->text(), QStringLiteral("Request is Empty"));
    click(window, "CmdViewXMLRes");
    QCOMPARE(text(window)->text(), QStringLiteral("Response is Empty"));
    click(window, "CmdViewMessages");
    QVERIFY(tree(window)->isVisible());
    QVERIFY(!text(window)->isVisible());
}

void tst_FrmResults::oneLinePerRecordWithThePictureOfItsKind()
{
    qbxml::JobState state;
    state.results
        = {{ResultKind::Information, QStringLiteral("Add Customer [RequestID:4] Status OK")},
           {ResultKind::Warning, QStringLiteral("The name \"Acme\" is already in use.")},
           {ResultKind::Error, QStringLiteral("Program Error: Quickbooks is not running")},
           {ResultKind::Information, QStringLiteral("Add Vendor [RequestID:6] Status OK")}};
    ui::FrmResults window(state);
    window.show();

    QTreeWidget *lines = tree(window);
    QCOMPARE(lines->topLevelItemCount(), 4);
    // The three pictures differ, and each line carries the one of its kind.
    const QList<QIcon> &icons = window.icons();
    QCOMPARE(icons.size(), 4);
    const QImage information = icons.at(1).pixmap(16).toImage();
    const QImage warning = icons.at(2).pixmap(16).toImage();
    const QImage error = icons.at(3).pixmap(16).toImage();
    QVERIFY(!information.isNull() && information != warning && warning != error
            && information != error);
    const QList<QImage> expected = {information, warning, error, information};
    for (int row = 0; row < state.results.size(); ++row) {
        QTreeWidgetItem *item = lines->topLevelItem(row);
        QCOMPARE(item->text(0), state.results.at(row).message);
        QCOMPARE(item->icon(0).pixmap(16).toImage(), expected.at(row));
        QCOMPARE(item->childCount(), 0);
    }
}

void tst_FrmResults::aKindWithoutPictureEndsTheList()
{
    qbxml::JobState state;
    state.results = {{ResultKind::Information, QStringLiteral("first")},
                     {static_cast<ResultKind>(7), QStringLiteral("no picture")},
                     {ResultKind::Error, QStringLiteral("after")}};
    ui::FrmResults window(state);
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("first"));
}

void tst_FrmResults::responseLinesShowAsLinesWhateverTheirEnds_data()
{
    QTest::addColumn<QString>("response");
    QTest::newRow("bare line feeds") << QStringLiteral("<QBXML>\n<QBXMLMsgsRs/>\n</QBXML>");
    QTest::newRow("CR LF") << QStringLiteral("<QBXML>\r\n<QBXMLMsgsRs/>\r\n</QBXML>");
    QTest::newRow("bare carriage returns") << QStringLiteral("<QBXML>\r<QBXMLMsgsRs/>\r</QBXML>");
}

void tst_FrmResults::responseLinesShowAsLinesWhateverTheirEnds()
{
    QFETCH(QString, response);
    qbxml::JobState state;
    state.importResponse = response;
    ui::FrmResults window(state);
    window.viewResponse();
    ui::XmlView *view = text(window);
    QTRY_VERIFY(!view->isLayingOut());
    QCOMPARE(view->lineCount(), 3);
    QCOMPARE(view->line(1), QStringLiteral("  <QBXMLMsgsRs/>"));
    QVERIFY(!view->text().contains(QLatin1Char('\r')));
    // The kept text is the response as it came.
    QCOMPARE(state.importResponse, response);
}

void tst_FrmResults::openWindowKeepsItsLinesButShowsTheLatestTexts()
{
    qbxml::JobState state;
    state.results = {{ResultKind::Information, QStringLiteral("first run")}};
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>first</QBXML>");
    ui::FrmResults window(state);
    window.show();

    // A second import while the window stays open.
    state.results = {{ResultKind::Error, QStringLiteral("second run")},
                     {ResultKind::Error, QStringLiteral("second run, again")}};
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>second</QBXML>");

    click(window, "CmdViewXMLReq");
    QTRY_VERIFY(!text(window)->isLayingOut());
    QCOMPARE(text(window)->text(),
             QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>second</QBXML>"));
    click(window, "CmdViewMessages");
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("first run"));
}

// The records of a first import: the item query's answers come between the list records and the
// items, as the import gathers them.
static QList<qbxml::ResultRecord> firstImportRecords()
{
    const QString notFound = QStringLiteral(
        "] The query request has not been fully completed. There was a required element "
        "(\"%1\") that could not be found in QuickBooks.");
    return {
        {ResultKind::Information, QStringLiteral("Add Account [RequestID:1] Status OK")},
        {ResultKind::Warning,
         QStringLiteral("Add Vendor [RequestID:2] The name \"Acme\" of the list element is "
                        "already in use.")},
        {ResultKind::Warning, QStringLiteral("Item Query Request [RequestID:3") + notFound.arg(1)},
        {ResultKind::Information, QStringLiteral("Item Query Request [RequestID:4] Status OK")},
        {ResultKind::Warning, QStringLiteral("Item Query Request [RequestID:5") + notFound.arg(2)},
        {ResultKind::Information,
         QStringLiteral("Item Query Request [RequestID:6] A query request did not find a "
                        "matching object in QuickBooks")},
        {ResultKind::Error,
         QStringLiteral("Add Item [RequestID:7] There is an invalid reference to QuickBooks "
                        "Account \"Materials\" in the Item.")},
        {ResultKind::Information, QStringLiteral("Add Estimate [RequestID:8] Status OK")},
    };
}

void tst_FrmResults::itemQueryAnswersStandFoldedUnderTheirMeaning()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    ui::FrmResults window(state);
    window.show();

    QTreeWidget *lines = tree(window);
    QCOMPARE(lines->topLevelItemCount(), 5);
    QTreeWidgetItem *group = lines->topLevelItem(2);
    QCOMPARE(group->text(0), QStringLiteral("Item query: 3 new items, 1 found in QuickBooks"));
    QVERIFY(!group->isExpanded());
    QCOMPARE(group->icon(0).pixmap(16).toImage(), window.icons().at(1).pixmap(16).toImage());
    // Unfolded, each answer shows as QuickBooks gave it, with the picture of its kind.
    QCOMPARE(group->childCount(), 4);
    for (int row = 0; row < 4; ++row) {
        QCOMPARE(group->child(row)->text(0), state.results.at(row + 2).message);
        const int kind = int(state.results.at(row + 2).kind);
        QCOMPARE(group->child(row)->icon(0).pixmap(16).toImage(),
                 window.icons().at(kind).pixmap(16).toImage());
    }
    QCOMPARE(lines->topLevelItem(3)->text(0), state.results.at(6).message);

    // The counts name the errors first; the item query's expected answers are counted apart.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LblSummary"))->text(),
             QStringLiteral("1 error, 1 warning, 2 information; item query: 4 answers"));

    // An error among the answers is not hidden.
    state.results.insert(3,
                         {ResultKind::Error,
                          QStringLiteral("Item Query Request [RequestID:9] The item is broken")});
    ui::FrmResults withError(state);
    QTreeWidgetItem *errorGroup = tree(withError)->topLevelItem(2);
    QCOMPARE(errorGroup->text(0),
             QStringLiteral("Item query: 3 new items, 1 found in QuickBooks, 1 error"));
    QVERIFY(errorGroup->isExpanded());
    QCOMPARE(errorGroup->icon(0).pixmap(16).toImage(), window.icons().at(3).pixmap(16).toImage());
    QVERIFY(withError.findChild<QLabel *>(QStringLiteral("LblSummary"))
                ->text()
                .startsWith(QLatin1String("2 errors, ")));
}

void tst_FrmResults::filterAndSearchNarrowTheList()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    ui::FrmResults window(state);
    window.show();
    QTreeWidget *lines = tree(window);
    QTreeWidgetItem *group = lines->topLevelItem(2);

    // Through the controls, as a user would: errors only.
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("CboFilter"));
    filter->setCurrentIndex(filter->findText(QStringLiteral("Errors")));
    QCOMPARE(visibleLines(lines->invisibleRootItem()), QStringList{state.results.at(6).message});

    // Warnings: the vendor's, and the item query's "not found" answers, unfolded.
    window.setFilter(2, QString());
    QCOMPARE(visibleLines(lines->invisibleRootItem()),
             QStringList({state.results.at(1).message, group->text(0)}));
    QVERIFY(group->isExpanded());
    QCOMPARE(visibleLines(group),
             QStringList({state.results.at(2).message, state.results.at(4).message}));

    // A search, letter case aside, over every kind.
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("TxtSearch"));
    filter->setCurrentIndex(0);
    QTest::keyClicks(search, QStringLiteral("status ok"));
    QCOMPARE(visibleLines(lines->invisibleRootItem()),
             QStringList(
                 {state.results.at(0).message, group->text(0), state.results.at(7).message}));
    QCOMPARE(visibleLines(group), QStringList{state.results.at(3).message});

    window.setFilter(0, QString());
    QCOMPARE(visibleLines(lines->invisibleRootItem()).size(), 5);
    QVERIFY(!group->isExpanded());
    window.setFilter(1, QStringLiteral("nothing like this"));
    QVERIFY(visibleLines(lines->invisibleRootItem()).isEmpty());
}

void tst_FrmResults::doubleClickShowsTheRequestAndItsAnswer()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    state.importRequest = QStringLiteral(
        "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
        "<AccountAddRq requestID=\"1\"><AccountAdd><Name>Income</Name></AccountAdd>"
        "</AccountAddRq><ItemNonInventoryAddRq requestID=\"7\"><ItemNonInventoryAdd><Name>Tile"
        "</Name></ItemNonInventoryAdd></ItemNonInventoryAddRq></QBXMLMsgsRq></QBXML>");
    state.importResponse = QStringLiteral(
        "<QBXML><QBXMLMsgsRs><AccountAddRs requestID=\"1\" statusCode=\"0\" "
        "statusSeverity=\"Info\" statusMessage=\"Status OK\"/><ItemNonInventoryAddRs "
        "requestID=\"7\" statusCode=\"3140\" statusSeverity=\"Error\" statusMessage=\"There "
        "is an invalid reference\"/></QBXMLMsgsRs></QBXML>");
    // The item query went on the query channel.
    state.queryRequest = QStringLiteral(
        "<QBXML><QBXMLMsgsRq><ItemNonInventoryQueryRq requestID=\"4\"><FullName>Tile</FullName>"
        "</ItemNonInventoryQueryRq></QBXMLMsgsRq></QBXML>");
    state.queryResponse = QStringLiteral(
        "<QBXML><QBXMLMsgsRs><ItemNonInventoryQueryRs requestID=\"4\" statusCode=\"0\">"
        "<ItemNonInventoryRet><FullName>Tile</FullName></ItemNonInventoryRet>"
        "</ItemNonInventoryQueryRs></QBXMLMsgsRs></QBXML>");
    ui::FrmResults window(state);
    window.show();
    QTreeWidget *lines = tree(window);

    const auto pairShown = [&window]() -> QStringList {
        auto *pair = window.findChild<QWidget *>(QStringLiteral("FrmRequestPair"));
        if (!pair || !pair->isVisible())
            return {};
        auto *request = pair->findChild<ui::XmlView *>(QStringLiteral("TxtViewRequest"));
        auto *response = pair->findChild<ui::XmlView *>(QStringLiteral("TxtViewResponse"));
        if (!QTest::qWaitFor([&] { return !request->isLayingOut() && !response->isLayingOut(); }))
            return {};
        return {pair->windowTitle(), request->text(), response->text()};
    };

    QTreeWidgetItem *itemError = lines->topLevelItem(3);
    lines->setCurrentItem(itemError);
    emit lines->itemActivated(itemError, 0);
    QCOMPARE(pairShown(),
             QStringList({QStringLiteral("Request and Response - RequestID 7"),
                          QStringLiteral("<ItemNonInventoryAddRq requestID=\"7\">\n  "
                                         "<ItemNonInventoryAdd>\n    <Name>Tile</Name>\n  "
                                         "</ItemNonInventoryAdd>\n</ItemNonInventoryAddRq>"),
                          QStringLiteral("<ItemNonInventoryAddRs requestID=\"7\" "
                                         "statusCode=\"3140\" statusSeverity=\"Error\" "
                                         "statusMessage=\"There is an invalid reference\"/>")}));

    QTreeWidgetItem *found = lines->topLevelItem(2)->child(1);
    emit lines->itemActivated(found, 0);
    const QStringList query = pairShown();
    QCOMPARE(query.value(0), QStringLiteral("Request and Response - RequestID 4"));
    QVERIFY(query.value(1).startsWith(QLatin1String("<ItemNonInventoryQueryRq requestID=\"4\">")));
    QVERIFY(query.value(2).contains(QLatin1String("<FullName>Tile</FullName>")));

    // An exchange no longer kept says so.
    emit lines->itemActivated(lines->topLevelItem(2)->child(0), 0);
    QVERIFY(pairShown().value(1).startsWith(QLatin1String("This exchange is no longer kept")));
}

QTEST_MAIN(tst_FrmResults)
#include "tst_frmresults.moc"
