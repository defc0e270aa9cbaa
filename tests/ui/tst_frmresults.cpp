// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: one line per record that names it and what happened, with the picture of
// its kind; the summary and counts from the same records; the request and response texts of the
// last import.
#include "import/outcomes.h"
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

// Each slot builds its own JobState and FrmResults, so no window state carries from one test to
// the next. The private helpers find controls by their object names, which the window must keep.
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
    void linesNameTheirRecordsAndCountsAgree();
    void reimportShowsNoWarnings();
    void filterAndSearchNarrowTheList();
    void doubleClickShowsTheRequestAndItsAnswer();
    void documentsOpenAtTheSelectedRequest();

private:
    // Finds the push button by object name and clicks its centre with the left button. The tests
    // use this to drive the view switch as a user would, not by calling slots.
    static void click(QWidget &window, const char *button)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    // The result lines live in the QTreeWidget named "TV". Each test that inspects lines goes
    // through this name.
    static QTreeWidget *tree(QWidget &window)
    {
        return window.findChild<QTreeWidget *>(QStringLiteral("TV"));
    }
    // One XmlView named "TxtView" serves both the request and the response buttons. Which text it
    // holds depends on the last button pressed.
    static ui::XmlView *text(QWidget &window)
    {
        return window.findChild<ui::XmlView *>(QStringLiteral("TxtView"));
    }
    // Collects the column-0 text of each direct child of parent that is not hidden, in row order.
    // Pass invisibleRootItem() for the top-level lines, or a group item for the answers folded
    // under it. Only one level is read.
    static QStringList visibleLines(QTreeWidgetItem *parent)
    {
        QStringList lines;
        for (int row = 0; row < parent->childCount(); ++row) {
            // isHidden reads the item's own hidden flag. A child of a collapsed group still counts
            // when its own flag is clear, so folding is checked separately with isExpanded.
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
    // show() is needed before the isVisible checks below. A widget reports visible only once its
    // window is shown, even if it is not hidden itself.
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Import Results..."));
    // No records give no lines. The list is the visible page when the window opens.
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QVERIFY(tree(window)->isVisible());

    // The request button swaps the pages: the text view becomes visible and the tree hidden. With
    // no request kept, a fixed placeholder text is shown.
    click(window, "CmdViewXMLReq");
    QVERIFY(text(window)->isVisible());
    QVERIFY(!tree(window)->isVisible());
    QCOMPARE(text(window)->text(), QStringLiteral("Request is Empty"));
    // The response button reuses the same view and shows its own placeholder.
    click(window, "CmdViewXMLRes");
    QCOMPARE(text(window)->text(), QStringLiteral("Response is Empty"));
    // The messages button swaps back to the tree and hides the text view.
    click(window, "CmdViewMessages");
    QVERIFY(tree(window)->isVisible());
    QVERIFY(!text(window)->isVisible());
}

void tst_FrmResults::oneLinePerRecordWithThePictureOfItsKind()
{
    // Records of the run itself (request id 0) show their messages as they stand.
    qbxml::JobState state;
    // Four records of three kinds, given as kind and message only. The first and last share a
    // kind, so the same picture must appear twice.
    state.results
        = {{ResultKind::Information, QStringLiteral("first")},
           {ResultKind::Warning, QStringLiteral("The journal could not be written.")},
           {ResultKind::Error, QStringLiteral("Program Error: Quickbooks is not running")},
           {ResultKind::Information, QStringLiteral("last")}};
    ui::FrmResults window(state);
    window.show();

    QTreeWidget *lines = tree(window);
    // One record gives one top-level line here; none of these records are grouped.
    QCOMPARE(lines->topLevelItemCount(), 4);
    // The three pictures differ, and each line carries the one of its kind.
    const QList<QIcon> &icons = window.icons();
    // icons() holds four entries. Entries 1, 2 and 3 are the pictures of Information, Warning and
    // Error, as the expected list below uses them; entry 0 is not compared.
    QCOMPARE(icons.size(), 4);
    // QIcon has no equality of its own. Each picture is rendered to a 16-pixel pixmap and turned
    // into a QImage, and QImage compares pixel by pixel.
    const QImage information = icons.at(1).pixmap(16).toImage();
    const QImage warning = icons.at(2).pixmap(16).toImage();
    const QImage error = icons.at(3).pixmap(16).toImage();
    // The isNull check keeps the inequalities from passing on three empty images.
    QVERIFY(!information.isNull() && information != warning && warning != error
            && information != error);
    // The expected pictures follow the records in order: Information, Warning, Error, then
    // Information again for "last".
    const QList<QImage> expected = {information, warning, error, information};
    for (int row = 0; row < state.results.size(); ++row) {
        QTreeWidgetItem *item = lines->topLevelItem(row);
        // Run records show their message unchanged as the line text.
        QCOMPARE(item->text(0), state.results.at(row).message);
        QCOMPARE(item->icon(0).pixmap(16).toImage(), expected.at(row));
        // A line of the run itself has no answers folded under it.
        QCOMPARE(item->childCount(), 0);
    }
}

void tst_FrmResults::aKindWithoutPictureEndsTheList()
{
    qbxml::JobState state;
    // The kind cast from 7 is not one of the values used elsewhere. The window builds lines until
    // it meets a kind with no picture, so "no picture" and the Error record after it are both left
    // out.
    state.results = {{ResultKind::Information, QStringLiteral("first")},
                     {static_cast<ResultKind>(7), QStringLiteral("no picture")},
                     {ResultKind::Error, QStringLiteral("after")}};
    ui::FrmResults window(state);
    // No show() here: the constructor builds the lines, so they can be counted on a window that
    // was never shown.
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("first"));
}

void tst_FrmResults::responseLinesShowAsLinesWhateverTheirEnds_data()
{
    QTest::addColumn<QString>("response");
    // The same three-line response with three different line ends. Each row must give the same
    // three lines in the view.
    QTest::newRow("bare line feeds") << QStringLiteral("<QBXML>\n<QBXMLMsgsRs/>\n</QBXML>");
    QTest::newRow("CR LF") << QStringLiteral("<QBXML>\r\n<QBXMLMsgsRs/>\r\n</QBXML>");
    QTest::newRow("bare carriage returns") << QStringLiteral("<QBXML>\r<QBXMLMsgsRs/>\r</QBXML>");
}

void tst_FrmResults::responseLinesShowAsLinesWhateverTheirEnds()
{
    // QFETCH reads the current row's response; the test body runs once per data row.
    QFETCH(QString, response);
    qbxml::JobState state;
    state.importResponse = response;
    ui::FrmResults window(state);
    // viewResponse() is called directly rather than through the button. It fills the same text
    // view the response button fills.
    window.viewResponse();
    ui::XmlView *view = text(window);
    // The view lays out its text asynchronously. QTRY_VERIFY spins the event loop until layout is
    // done, so lineCount and line are read only from the finished result.
    QTRY_VERIFY(!view->isLayingOut());
    QCOMPARE(view->lineCount(), 3);
    // line(1) is the second line. It comes back indented two spaces under <QBXML>, so the view
    // re-indents by nesting instead of showing the raw text.
    QCOMPARE(view->line(1), QStringLiteral("  <QBXMLMsgsRs/>"));
    // Whatever the line ends were, no carriage return survives into the shown text.
    QVERIFY(!view->text().contains(QLatin1Char('\r')));
    // The kept text is the response as it came.
    QCOMPARE(state.importResponse, response);
}

void tst_FrmResults::openWindowKeepsItsLinesButShowsTheLatestTexts()
{
    qbxml::JobState state;
    // The first import's single record and its request, as the window sees them at construction.
    state.results = {{ResultKind::Information, QStringLiteral("first run")}};
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>first</QBXML>");
    // The window builds its lines once here, from the records present at this moment.
    ui::FrmResults window(state);
    window.show();

    // A second import while the window stays open.
    state.results = {{ResultKind::Error, QStringLiteral("second run")},
                     {ResultKind::Error, QStringLiteral("second run, again")}};
    // The request text changes while the window is open. The request button must show this newer
    // text.
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>second</QBXML>");

    // The request text is read from state when the button is pressed, not when the window was
    // built.
    click(window, "CmdViewXMLReq");
    // The click starts a new layout, so its end is awaited before the text is compared.
    QTRY_VERIFY(!text(window)->isLayingOut());
    QCOMPARE(text(window)->text(),
             QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>second</QBXML>"));
    // Back on the list, the lines are still the one line built at construction, although state now
    // holds two records.
    click(window, "CmdViewMessages");
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("first run"));
}

namespace {

// One request's result record, as the response parser makes it.
qbxml::ResultRecord answer(qint64 requestId,
                           const QString &requestKind,
                           const QString &recordType,
                           const QString &name,
                           const QString &code,
                           const QString &severity,
                           const QString &message)
{
    // Fills every field the results window reads, deriving kind and action the same way for every
    // caller.
    qbxml::ResultRecord record;
    // kind comes from statusKind(severity, code). The tests therefore follow whatever
    // classification that function gives, not a kind fixed here.
    record.kind = qbxml::statusKind(severity, code);
    record.requestId = requestId;
    record.requestKind = requestKind;
    record.recordType = recordType;
    record.recordName = name;
    record.statusCode = code;
    record.statusSeverity = severity;
    record.statusMessage = message;
    // action comes from recordAction and depends on the request kind as well as on severity and
    // code.
    record.action = qbxml::recordAction(requestKind, severity, code);
    // The raw message shown when raw messages are on. For answer(1, "AccountAdd", ..., statusOk)
    // it is "AccountAdd [RequestID:1] Status OK".
    record.message
        = QStringLiteral("%1 [RequestID:%2] %3").arg(requestKind).arg(requestId).arg(message);
    return record;
}

// Shared message text for the records that succeed.
const QString statusOk = QStringLiteral("Status OK");
// The %1 placeholder takes the missing name through arg(), as in notFound.arg("Acme").
const QString notFound = QStringLiteral(
    "The query request has not been fully completed. There was a required element (\"%1\") that "
    "could not be found in QuickBooks.");

// The records of a first import: the item query's answers come between the list records and the
// items, as the import gathers them.
QList<qbxml::ResultRecord> firstImportRecords()
{
    // The type and request kind shared by the four query answers and the item add.
    const QString item = QStringLiteral("ItemNonInventory");
    const QString query = QStringLiteral("ItemNonInventoryQuery");
    // Eight records with request ids 1 to 8, in list order. Index 7 is the estimate, which later
    // tests edit by index. The queries are records 3 to 6, with codes 500, 0, 500 and 1.
    return {
        answer(1, "AccountAdd", "Account", "Income", "0", "Info", statusOk),
        answer(2,
               "VendorAdd",
               "Vendor",
               "Acme",
               "3100",
               "Error",
               QStringLiteral("The name \"Acme\" of the list element is already in use.")),
        answer(3, query, item, "Acme", "500", "Warn", notFound.arg(QStringLiteral("Acme"))),
        answer(4, query, item, "Acme:Tile", "0", "Info", statusOk),
        answer(5,
               query,
               item,
               "Acme:Grout",
               "500",
               "Warn",
               notFound.arg(QStringLiteral("Acme:Grout"))),
        answer(6,
               query,
               item,
               "Acme:Trim",
               "1",
               "Info",
               QStringLiteral("A query request did not find a matching object in QuickBooks")),
        answer(7,
               "ItemNonInventoryAdd",
               item,
               "Acme:Grout",
               "3140",
               "Error",
               QStringLiteral("There is an invalid reference to QuickBooks Account \"Materials\" "
                              "in the Item.")),
        answer(8, "EstimateAdd", "Estimate", "57", "0", "Info", statusOk),
    };
}

} // namespace

void tst_FrmResults::linesNameTheirRecordsAndCountsAgree()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    // Index 7 is the estimate (request 8). These two extra fields are set on it alone, and the
    // party appears as "for Smith:Kitchen" in its line.
    state.results[7].recordId = QStringLiteral("T-57");
    state.results[7].party = QStringLiteral("Smith:Kitchen");
    state.importResponse = QStringLiteral("<QBXML/>");
    ui::FrmResults window(state);
    window.show();

    QTreeWidget *lines = tree(window);
    QStringList texts;
    QList<int> kinds;
    // Each line keeps its kind as an int under Qt::UserRole. The expected values are compared as
    // plain numbers: 1 for information, 3 for error.
    for (int row = 0; row < lines->topLevelItemCount(); ++row) {
        texts.append(lines->topLevelItem(row)->text(0));
        kinds.append(lines->topLevelItem(row)->data(0, Qt::UserRole).toInt());
    }
    // Eight records give five lines. Records 3 to 6 fold into one item-query line. Only record 4
    // (code 0) was found, so it reads 1 of 4 found and 3 new; the 500 and 1 answers count as new.
    QCOMPARE(texts,
             QStringList({QStringLiteral("Account Income: created"),
                          QStringLiteral("Vendor Acme: already in QuickBooks, used"),
                          QStringLiteral("Item query: 1 of 4 items are in QuickBooks already, 3 "
                                         "are new"),
                          QStringLiteral("Item Acme:Grout: failed: There is an invalid reference "
                                         "to QuickBooks Account \"Materials\" in the Item."),
                          QStringLiteral("Estimate #57 for Smith:Kitchen: created")}));
    // A name QuickBooks holds, and an item it does not hold yet, are no warnings.
    QCOMPARE(kinds, QList<int>({1, 1, 1, 3, 1}));
    // The group is the third top-level line. It opens folded and holds one child per query answer,
    // in record order.
    QTreeWidgetItem *group = lines->topLevelItem(2);
    QVERIFY(!group->isExpanded());
    QCOMPARE(group->childCount(), 4);
    // Record 3's code-500 answer reads as a new item, not as a missing one.
    QCOMPARE(group->child(0)->text(0), QStringLiteral("Item Acme: not in QuickBooks, new"));
    QCOMPARE(group->child(1)->text(0), QStringLiteral("Item Acme:Tile: in QuickBooks already"));

    // The summary on top and the counts agree with the lines and the filter's choices.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LblImportSummary"))->text(),
             importing::summaryLine(state.results));
    // The import summary line is visible only on a shown window, which is why this test calls
    // show().
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("LblImportSummary"))->isVisible());
    // The counts are per shown line, not per record. 1 error is the 3140 item add, and the 4
    // information lines are the rest, 5 lines from 8 records.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LblSummary"))->text(),
             QStringLiteral("1 error, 0 warnings, 4 information"));
    // Each filter choice carries its count in brackets, taken from the same lines as the label
    // above.
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("CboFilter"));
    QStringList choices;
    for (int index = 0; index < filter->count(); ++index)
        choices.append(filter->itemText(index));
    QCOMPARE(choices,
             QStringList({QStringLiteral("All (5)"),
                          QStringLiteral("Errors (1)"),
                          QStringLiteral("Warnings (0)"),
                          QStringLiteral("Information (4)")}));

    // QuickBooks' own messages on demand, one per record.
    window.setRawMessages(true);
    // In raw mode each of the eight records becomes its own line with its formatted message. "All"
    // then counts 8.
    QCOMPARE(lines->topLevelItemCount(), state.results.size());
    QCOMPARE(lines->topLevelItem(1)->text(0), state.results.at(1).message);
    QCOMPARE(filter->itemText(0), QStringLiteral("All (8)"));
}

void tst_FrmResults::reimportShowsNoWarnings()
{
    // Everything of the job is in QuickBooks already: the lists answer 3100, the items are
    // found and modified.
    qbxml::JobState state;
    // The %1 placeholder takes the list name of each 3100 answer below.
    const QString inUse = QStringLiteral("The name \"%1\" of the list element is already in use.");
    // Two lists answering 3100 as errors, one item found by its query, and one item modified with
    // status 0.
    state.results = {
        answer(1, "CustomerAdd", "Customer", "Smith", "3100", "Error", inUse.arg("Smith")),
        answer(2, "VendorAdd", "Vendor", "Acme", "3100", "Error", inUse.arg("Acme")),
        answer(3, "ItemNonInventoryQuery", "ItemNonInventory", "Acme:Tile", "0", "Info", statusOk),
        answer(4, "ItemNonInventoryMod", "ItemNonInventory", "Acme:Tile", "0", "Info", statusOk),
    };
    ui::FrmResults window(state);
    // Both 3100 answers are counted as information, so the summary shows no errors at all.
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("LblSummary"))->text(),
             QStringLiteral("0 errors, 0 warnings, 4 information"));
    // setFilter's first argument is a kind number as stored in the line data: 2 selects warnings
    // here, 3 selects errors below. An empty search narrows nothing further.
    window.setFilter(2, QString());
    // With no warnings among the lines, nothing stays visible.
    QCOMPARE(visibleLines(tree(window)->invisibleRootItem()), QStringList());

    // A record another user holds is one error that names it.
    state.results[3] = answer(4,
                              "ItemNonInventoryMod",
                              "ItemNonInventory",
                              "Acme:Tile",
                              "3175",
                              "Error",
                              QStringLiteral("The record is already in use by another user."));
    // A second window built from the changed records. Its 3175 answer on the item mod becomes an
    // error line that names the item.
    ui::FrmResults held(state);
    // Filter 3 keeps errors only, leaving the one failed item.
    held.setFilter(3, QString());
    QCOMPARE(visibleLines(tree(held)->invisibleRootItem()),
             QStringList{QStringLiteral("Item Acme:Tile: failed: The record is already in use by "
                                        "another user.")});
}

void tst_FrmResults::filterAndSearchNarrowTheList()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    ui::FrmResults window(state);
    window.show();
    QTreeWidget *lines = tree(window);
    // The item-query group, third line of the first-import records.
    QTreeWidgetItem *group = lines->topLevelItem(2);

    // Through the controls, as a user would: errors only.
    auto *filter = window.findChild<QComboBox *>(QStringLiteral("CboFilter"));
    // The filter is driven through the combo box. findData(3) locates the errors entry by its kind
    // number, so the combo's change must trigger the same filtering setFilter does.
    filter->setCurrentIndex(filter->findData(3));
    // Only the failed item add, row 3, stays visible.
    QCOMPARE(visibleLines(lines->invisibleRootItem()), QStringList{lines->topLevelItem(3)->text(0)});

    // A vendor's name finds the vendor's own line.
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("TxtSearch"));
    // The filter goes back to index 0 (all kinds) before typing, so only the search narrows the
    // list.
    filter->setCurrentIndex(0);
    // keyClicks types one key at a time. The single result shows that "vendor acme" finds the
    // vendor line and none of the item lines that also contain "Acme".
    QTest::keyClicks(search, QStringLiteral("vendor acme"));
    QCOMPARE(visibleLines(lines->invisibleRootItem()),
             QStringList{QStringLiteral("Vendor Acme: already in QuickBooks, used")});

    // An item's name finds its line and its answer in the item query, unfolded.
    window.setFilter(0, QStringLiteral("grout"));
    // "grout" keeps the group line, because one of its answers matches, and the failed add of
    // Acme:Grout. The group unfolds so that answer can be seen.
    QCOMPARE(visibleLines(lines->invisibleRootItem()),
             QStringList({group->text(0), lines->topLevelItem(3)->text(0)}));
    QVERIFY(group->isExpanded());
    // Inside the group only the matching answer stays visible; its three siblings are hidden.
    QCOMPARE(visibleLines(group),
             QStringList{QStringLiteral("Item Acme:Grout: not in QuickBooks, new")});

    // An empty search with filter 0 shows all five lines again and folds the group back.
    window.setFilter(0, QString());
    QCOMPARE(visibleLines(lines->invisibleRootItem()).size(), 5);
    QVERIFY(!group->isExpanded());
    // Filter 1 keeps information lines only, and the search matches none of them, so the list is
    // empty.
    window.setFilter(1, QStringLiteral("nothing like this"));
    QVERIFY(visibleLines(lines->invisibleRootItem()).isEmpty());
}

void tst_FrmResults::doubleClickShowsTheRequestAndItsAnswer()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    // The import request holds only requests 1 and 7. The window must pick out the element whose
    // requestID matches the chosen line.
    state.importRequest = QStringLiteral(
        "<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRq onError=\"continueOnError\">"
        "<AccountAddRq requestID=\"1\"><AccountAdd><Name>Income</Name></AccountAdd>"
        "</AccountAddRq><ItemNonInventoryAddRq requestID=\"7\"><ItemNonInventoryAdd><Name>Tile"
        "</Name></ItemNonInventoryAdd></ItemNonInventoryAddRq></QBXMLMsgsRq></QBXML>");
    // The response carries the answers to requests 1 and 7, matched to the request by requestID.
    state.importResponse = QStringLiteral(
        "<QBXML><QBXMLMsgsRs><AccountAddRs requestID=\"1\" statusCode=\"0\" "
        "statusSeverity=\"Info\" statusMessage=\"Status OK\"/><ItemNonInventoryAddRs "
        "requestID=\"7\" statusCode=\"3140\" statusSeverity=\"Error\" statusMessage=\"There "
        "is an invalid reference\"/></QBXMLMsgsRs></QBXML>");
    // The item query went on the query channel.
    state.queryRequest = QStringLiteral(
        "<QBXML><QBXMLMsgsRq><ItemNonInventoryQueryRq requestID=\"4\"><FullName>Tile</FullName>"
        "</ItemNonInventoryQueryRq></QBXMLMsgsRq></QBXML>");
    // The query channel's response, holding the answer to request 4.
    state.queryResponse = QStringLiteral(
        "<QBXML><QBXMLMsgsRs><ItemNonInventoryQueryRs requestID=\"4\" statusCode=\"0\">"
        "<ItemNonInventoryRet><FullName>Tile</FullName></ItemNonInventoryRet>"
        "</ItemNonInventoryQueryRs></QBXMLMsgsRs></QBXML>");
    ui::FrmResults window(state);
    window.show();
    QTreeWidget *lines = tree(window);

    // Returns the pair window's title, request text and response text. It returns an empty list
    // when the window is missing or hidden, or its two views do not finish layout within
    // qWaitFor's default timeout; an empty list then fails the comparisons visibly.
    const auto pairShown = [&window]() -> QStringList {
        auto *pair = window.findChild<QWidget *>(QStringLiteral("FrmRequestPair"));
        if (!pair || !pair->isVisible())
            return {};
        auto *request = pair->findChild<ui::XmlView *>(QStringLiteral("TxtViewRequest"));
        auto *response = pair->findChild<ui::XmlView *>(QStringLiteral("TxtViewResponse"));
        // Both views lay out asynchronously. qWaitFor spins the event loop until neither is busy.
        if (!QTest::qWaitFor([&] { return !request->isLayingOut() && !response->isLayingOut(); }))
            return {};
        return {pair->windowTitle(), request->text(), response->text()};
    };

    // Row 3 is the failed item add, request 7.
    QTreeWidgetItem *itemError = lines->topLevelItem(3);
    lines->setCurrentItem(itemError);
    // Emitting itemActivated stands in for a double click, which the tree turns into this same
    // signal.
    emit lines->itemActivated(itemError, 0);
    // Only request 7's element is shown from each document. The request is indented two spaces per
    // level, and the one-tag response stays on a single line.
    QCOMPARE(pairShown(),
             QStringList({QStringLiteral("Request and Response - RequestID 7"),
                          QStringLiteral("<ItemNonInventoryAddRq requestID=\"7\">\n  "
                                         "<ItemNonInventoryAdd>\n    <Name>Tile</Name>\n  "
                                         "</ItemNonInventoryAdd>\n</ItemNonInventoryAddRq>"),
                          QStringLiteral("<ItemNonInventoryAddRs requestID=\"7\" "
                                         "statusCode=\"3140\" statusSeverity=\"Error\" "
                                         "statusMessage=\"There is an invalid reference\"/>")}));

    // Child 1 of the group is the found answer, request 4. It appears only in the query texts, so
    // the lookup reaches the query channel as well.
    QTreeWidgetItem *found = lines->topLevelItem(2)->child(1);
    emit lines->itemActivated(found, 0);
    const QStringList query = pairShown();
    QCOMPARE(query.value(0), QStringLiteral("Request and Response - RequestID 4"));
    QVERIFY(query.value(1).startsWith(QLatin1String("<ItemNonInventoryQueryRq requestID=\"4\">")));
    QVERIFY(query.value(2).contains(QLatin1String("<FullName>Tile</FullName>")));

    // An exchange no longer kept says so.
    emit lines->itemActivated(lines->topLevelItem(2)->child(0), 0);
    // Child 0 is request 3, which neither text pair contains. The request view then opens with a
    // notice instead of XML.
    QVERIFY(pairShown().value(1).startsWith(QLatin1String("This exchange is no longer kept")));
}

void tst_FrmResults::documentsOpenAtTheSelectedRequest()
{
    qbxml::JobState state;
    state.results = firstImportRecords();
    // The estimate's request id moves to 250, so its element sits deep in the 300-request
    // documents built below.
    state.results[7].requestId = 250;
    QString request = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>\n<QBXMLMsgsRq>\n");
    QString response = QStringLiteral("<QBXML>\n<QBXMLMsgsRs>\n");
    // Requests 1 to 300 are each on a line of their own, so requestID="250" lies far below the
    // first screen of either text.
    for (int id = 1; id <= 300; ++id) {
        request += QStringLiteral("<AccountAddRq requestID=\"%1\"><AccountAdd><Name>A%1</Name>"
                                  "</AccountAdd></AccountAddRq>\n")
                       .arg(id);
        response += QStringLiteral("<AccountAddRs requestID=\"%1\" statusCode=\"0\"/>\n").arg(id);
    }
    state.importRequest = request + QStringLiteral("</QBXMLMsgsRq>\n</QBXML>");
    state.importResponse = response + QStringLiteral("</QBXMLMsgsRs>\n</QBXML>");
    ui::FrmResults window(state);
    // A fixed 700 by 400 window bounds how many lines are in view, which the 15-line window of the
    // check below relies on.
    window.resize(700, 400);
    window.show();
    QTreeWidget *lines = tree(window);
    // The estimate line is selected before either document is opened. That selection decides where
    // the document opens.
    lines->setCurrentItem(lines->topLevelItem(4)); // the estimate, request 250

    // Request and response are checked the same way. The messages button is pressed after each so
    // the next document is opened from the list.
    for (const char *button : {"CmdViewXMLReq", "CmdViewXMLRes"}) {
        click(window, button);
        ui::XmlView *view = text(window);
        // Waits for the layout and for the search that places the view at the selected request;
        // both run after the click.
        QTRY_VERIFY(!view->isLayingOut() && !view->isSearching());
        // The placement search's current match is its first, index 0.
        QCOMPARE(view->currentMatch(), 0);
        // Scans down to the line holding requestID="250". Such a line exists in both texts built
        // above, so the loop ends.
        qsizetype requestLine = 0;
        while (!view->line(requestLine).contains(QLatin1String("requestID=\"250\"")))
            ++requestLine;
        // Far down the document, and in view.
        QVERIFY(requestLine > 30);
        // The line must fall between the first visible line and 15 lines after it, so the document
        // has scrolled to it. The button's name is the failure message.
        QVERIFY2(view->firstVisibleLine() <= requestLine
                     && requestLine < view->firstVisibleLine() + 15,
                 button);
        click(window, "CmdViewMessages");
    }
}

// QTEST_MAIN creates the application object the widgets need and runs the private slots as tests.
QTEST_MAIN(tst_FrmResults)
#include "tst_frmresults.moc"
