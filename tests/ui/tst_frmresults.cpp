// SPDX-License-Identifier: GPL-3.0-or-later
// The results window: one line per result record with the picture of its kind, and the request
// and response texts of the last import.
#include "shell/appstate.h"
#include "shell/ui/frmresults.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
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

private:
    static void click(QWidget &window, const char *button)
    {
        QTest::mouseClick(window.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
    }
    static QTreeWidget *tree(QWidget &window)
    {
        return window.findChild<QTreeWidget *>(QStringLiteral("TV"));
    }
    static QPlainTextEdit *text(QWidget &window)
    {
        return window.findChild<QPlainTextEdit *>(QStringLiteral("TxtView"));
    }
};

void tst_FrmResults::beforeAnyImportEverythingIsEmpty()
{
    shell::AppState state;
    shell::FrmResults window(state);
    window.show();
    QCOMPARE(window.windowTitle(), QStringLiteral("Import Results..."));
    QCOMPARE(tree(window)->topLevelItemCount(), 0);
    QVERIFY(tree(window)->isVisible());

    click(window, "CmdViewXMLReq");
    QVERIFY(text(window)->isVisible());
    QVERIFY(!tree(window)->isVisible());
    QCOMPARE(text(window)->toPlainText(), QStringLiteral("Request is Empty"));
    click(window, "CmdViewXMLRes");
    QCOMPARE(text(window)->toPlainText(), QStringLiteral("Response is Empty"));
    click(window, "CmdViewMessages");
    QVERIFY(tree(window)->isVisible());
    QVERIFY(!text(window)->isVisible());
}

void tst_FrmResults::oneLinePerRecordWithThePictureOfItsKind()
{
    shell::AppState state;
    state.results
        = {{ResultKind::Information, QStringLiteral("Add Customer [RequestID:4] Status OK")},
           {ResultKind::Warning, QStringLiteral("The name \"Acme\" is already in use.")},
           {ResultKind::Error, QStringLiteral("Program Error: Quickbooks is not running")},
           {ResultKind::Information, QStringLiteral("Add Vendor [RequestID:6] Status OK")}};
    shell::FrmResults window(state);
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
    shell::AppState state;
    state.results = {{ResultKind::Information, QStringLiteral("first")},
                     {static_cast<ResultKind>(7), QStringLiteral("no picture")},
                     {ResultKind::Error, QStringLiteral("after")}};
    shell::FrmResults window(state);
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
    shell::AppState state;
    state.importResponse = response;
    shell::FrmResults window(state);
    window.viewResponse();
    QPlainTextEdit *view = text(window);
    QCOMPARE(view->blockCount(), 3);
    QCOMPARE(view->document()->findBlockByNumber(1).text(), QStringLiteral("<QBXMLMsgsRs/>"));
    QVERIFY(!view->toPlainText().contains(QLatin1Char('\r')));
}

void tst_FrmResults::openWindowKeepsItsLinesButShowsTheLatestTexts()
{
    shell::AppState state;
    state.results = {{ResultKind::Information, QStringLiteral("first run")}};
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>first</QBXML>");
    shell::FrmResults window(state);
    window.show();

    // A second import while the window stays open.
    state.results = {{ResultKind::Error, QStringLiteral("second run")},
                     {ResultKind::Error, QStringLiteral("second run, again")}};
    state.importRequest = QStringLiteral("<?xml version=\"1.0\" ?>\n<QBXML>second</QBXML>");

    click(window, "CmdViewXMLReq");
    QCOMPARE(text(window)->toPlainText(), state.importRequest);
    click(window, "CmdViewMessages");
    QCOMPARE(tree(window)->topLevelItemCount(), 1);
    QCOMPARE(tree(window)->topLevelItem(0)->text(0), QStringLiteral("first run"));
}

QTEST_MAIN(tst_FrmResults)
#include "tst_frmresults.moc"
