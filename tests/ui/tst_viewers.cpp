// SPDX-License-Identifier: GPL-3.0-or-later
// The file viewer's grids and the column-map viewer, both described by customfields.inc: the copy
// in CORVIX_HOME when it holds one, otherwise the program's own.
#include "source/jobtable.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"
#include "ui/frmviewbidlofile.h"
#include "ui/mapcolnum.h"

#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::bidloLines;
using testsupport::numberedRecord;

// Tests the file viewer, which splits a job file into one grid per record letter (M, D, C), and
// the column-map dialog; both name columns from customfields.inc. init gives each test a fresh
// CORVIX_HOME. writeDescriptions puts a customfields.inc there, and writeJob writes a job file
// from records made by numberedRecord, whose fields read as the letter and the field number (M1,
// M2, ...). Viewer tests build a JobTable and a RecordingUserInterface, hand both to
// FrmViewBidloFile, load a file with getBidlo, and then inspect grid(letter).
class tst_Viewers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void gridsNameTheirColumnsAndLines();
    void surplusDetailFieldsShowJoinedInTheLastColumn();
    void viewingAnotherFileReplacesTheGrids();
    void showFileLineSelectsTheCell_data();
    void showFileLineSelectsTheCell();
    void programFilesServeAnEmptyHome();
    void columnMapListsTheColumnsOfOneRecordKind_data();
    void columnMapListsTheColumnsOfOneRecordKind();

private:
    void writeDescriptions(const QByteArray &text);
    QString writeJob(const QString &name, const QList<QByteArray> &lines);
    // Gathers the texts of the first count cells of a row, using an empty string where a cell has
    // no item so that gaps compare as "" instead of dereferencing null.
    static QStringList row(const QTableWidget *grid, int row, int count)
    {
        QStringList texts;
        for (int column = 0; column < count; ++column)
            texts.append(grid->item(row, column) ? grid->item(row, column)->text() : QString());
        return texts;
    }
    // Expects the column to have a header item.
    static QString heading(const QTableWidget *grid, int column)
    {
        return grid->horizontalHeaderItem(column)->text();
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_Viewers::init()
{
    // A fresh folder per test, so a customfields.inc written by one test never describes another's
    // columns.
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
}

void tst_Viewers::writeDescriptions(const QByteArray &text)
{
    // One CRLF-ended line per record letter: the letter first, then the descriptions of fields 1,
    // 2, ... in order.
    testsupport::writeFile(*m_home, QStringLiteral("customfields.inc"), text);
}

QString tst_Viewers::writeJob(const QString &name, const QList<QByteArray> &lines)
{
    // bidloLines turns the records into file contents; the returned path is what getBidlo is
    // given.
    return testsupport::writeFile(*m_home, name, bidloLines(lines));
}

void tst_Viewers::gridsNameTheirColumnsAndLines()
{
    // Only fields 1 and 2 of each letter are described, so field 3 falls back to its numbered
    // heading "Field #3".
    writeDescriptions("M,Date,Job Name\r\nD,Code,Vendor\r\nC,Number,Customer Name\r\n");
    // The count is the grid's column count. For example, ('M', 25) gives column 0 "Kind" holding
    // the letter plus fields M1 to M24 in columns 1 to 24.
    const QString path = writeJob(QStringLiteral("job.txt"),
                                  {numberedRecord('M', 25),
                                   numberedRecord('D', 30),
                                   numberedRecord('D', 30),
                                   numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);

    struct Expected
    {
        char kind;
        int columns;
        QStringList headings; // the letter's column, fields 1 to 3
        QStringList lines;    // the file's line of each row
        QStringList firstRow;
    };
    const QList<Expected> grids = {
        {'M', 25, {"Kind", "1  Date", "2  Job Name", "Field #3"}, {"1"}, {"M", "M1", "M2", "M3"}},
        {'D', 30, {"Kind", "1  Code", "2  Vendor", "Field #3"}, {"2", "3"}, {"D", "D1", "D2", "D3"}},
        {'C',
         11,
         {"Kind", "1  Number", "2  Customer Name", "Field #3"},
         {"4"},
         {"C", "C1", "C2", "C3"}},
    };
    for (const Expected &expected : grids) {
        const QTableWidget *grid = viewer.grid(QLatin1Char(expected.kind));
        QVERIFY(grid);
        QCOMPARE(grid->columnCount(), expected.columns);
        QStringList headings;
        for (int column = 0; column < 4; ++column)
            headings.append(heading(grid, column));
        QCOMPARE(headings, expected.headings);
        QStringList lines;
        for (int line = 0; line < grid->rowCount(); ++line)
            lines.append(grid->verticalHeaderItem(line)->text());
        QCOMPARE(lines, expected.lines);
        QCOMPARE(row(grid, 0, 4), expected.firstRow);
    }
    // The master record fills 24 fields, a detail record 29, the customer record 10.
    QCOMPARE(viewer.grid(QLatin1Char('M'))->item(0, 24)->text(), QStringLiteral("M24"));
    QCOMPARE(viewer.grid(QLatin1Char('D'))->item(1, 29)->text(), QStringLiteral("D29"));
    QCOMPARE(viewer.grid(QLatin1Char('C'))->item(0, 10)->text(), QStringLiteral("C10"));
    // The viewer reports reading progress through the user interface, and the recorded statuses
    // reach 100%.
    QVERIFY(ui.statuses.contains(QStringLiteral("Reading Bidlo File...100%")));
}

void tst_Viewers::surplusDetailFieldsShowJoinedInTheLastColumn()
{
    // Short descriptions, since only the field contents matter here.
    writeDescriptions("M,a\r\nD,b\r\nC,c\r\n");
    const QString path = writeJob(QStringLiteral("job.txt"),
                                  {numberedRecord('M', 25),
                                   numberedRecord('D', 30) + ",x,y",
                                   numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);
    // The D record carries two fields past D29. Their texts are joined with no separator into the
    // last column: "D29" + "x" + "y" gives "D29xy".
    QCOMPARE(viewer.grid(QLatin1Char('D'))->item(0, 29)->text(), QStringLiteral("D29xy"));
}

void tst_Viewers::viewingAnotherFileReplacesTheGrids()
{
    writeDescriptions("M,a\r\nD,b\r\nC,c\r\n");
    const QString first = writeJob(QStringLiteral("first.txt"),
                                   {numberedRecord('M', 25),
                                    numberedRecord('D', 30),
                                    numberedRecord('D', 30),
                                    numberedRecord('D', 30),
                                    numberedRecord('C', 11)});
    // Field 1 of the second file's master reads "Second", so the grid shows which file is loaded.
    QByteArray master = numberedRecord('M', 25);
    master.replace("M1,", "Second,");
    const QString second
        = writeJob(QStringLiteral("second.txt"), {master, numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(first);
    viewer.getBidlo(second);

    QCOMPARE(viewer.grid(QLatin1Char('M'))->rowCount(), 1);
    QCOMPARE(viewer.grid(QLatin1Char('M'))->item(0, 1)->text(), QStringLiteral("Second"));
    QCOMPARE(viewer.grid(QLatin1Char('D'))->rowCount(), 0);
    QCOMPARE(viewer.grid(QLatin1Char('C'))->verticalHeaderItem(0)->text(), QStringLiteral("2"));
}

void tst_Viewers::showFileLineSelectsTheCell_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QChar>("kind");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    // Fields are named as the check names them: by description, or "Field #k" without one.
    QTest::newRow("master, described") << 1 << "Job Name" << QChar('M') << 0 << 2;
    QTest::newRow("detail, described") << 3 << "Vendor" << QChar('D') << 1 << 2;
    QTest::newRow("detail, numbered") << 41 << "Field #14" << QChar('D') << 39 << 14;
    QTest::newRow("customer, no field") << 42 << "" << QChar('C') << 0 << 1;
    QTest::newRow("unknown field") << 2 << "Colour" << QChar('D') << 0 << 1;
}

void tst_Viewers::showFileLineSelectsTheCell()
{
    QFETCH(int, line);
    QFETCH(QString, field);
    QFETCH(QChar, kind);
    QFETCH(int, row);
    QFETCH(int, column);
    writeDescriptions("M,Date,Job Name\r\nD,Code,Vendor\r\nC,Number,Customer Name\r\n");
    QList<QByteArray> lines = {numberedRecord('M', 25)};
    for (int detail = 0; detail < 40; ++detail)
        lines.append(numberedRecord('D', 30));
    lines.append(numberedRecord('C', 11));
    const QString path = writeJob(QStringLiteral("job.txt"), lines);
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    // The window is small, so 40 detail rows do not fit and the scroll check below has something
    // to prove.
    viewer.resize(600, 300);
    viewer.show();
    viewer.getBidlo(path);

    // Returns true once the line is found and its cell selected.
    QVERIFY(viewer.showFileLine(line, field));
    QTableWidget *grid = viewer.grid(kind);
    QCOMPARE(grid->currentRow(), row);
    QCOMPARE(grid->currentColumn(), column);
    QVERIFY(grid->item(row, column)->isSelected());
    // Scrolled into view.
    QVERIFY(grid->viewport()->rect().intersects(grid->visualItemRect(grid->item(row, column))));
    QVERIFY(!viewer.showFileLine(99, field));
}

void tst_Viewers::programFilesServeAnEmptyHome()
{
    // CORVIX_HOME holds the user's data but no customfields.inc: the program's own names the
    // columns.
    QVERIFY(!QFile::exists(m_home->filePath(QStringLiteral("customfields.inc"))));
    const QString path
        = writeJob(QStringLiteral("job.txt"),
                   {numberedRecord('M', 25), numberedRecord('D', 30), numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);
    // Headings read as the field number, two blanks, then the description, here taken from the
    // program's own customfields.inc.
    QCOMPARE(heading(viewer.grid(QLatin1Char('M')), 3), QStringLiteral("3  Job Name"));
    QCOMPARE(heading(viewer.grid(QLatin1Char('D')), 14), QStringLiteral("14  Quantity"));
    QCOMPARE(heading(viewer.grid(QLatin1Char('C')), 2), QStringLiteral("2  Customer Name"));

    ui::MapColNum map;
    map.getFields(QStringLiteral("D"));
    // MapColNum reads the same program file. Its rows start at field 1, so row 13 is field 14.
    QCOMPARE(map.findChild<QTreeWidget *>(QStringLiteral("LV"))->topLevelItem(13)->text(1),
             QStringLiteral("Quantity"));
}

void tst_Viewers::columnMapListsTheColumnsOfOneRecordKind_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QStringList>("lines");
    // Each expected entry is the column number, a blank and the description. "X" and lower-case
    // "m" list nothing, so letters must match exactly.
    QTest::newRow("master") << "M" << QStringList{"1 Date", "2 Job Name"};
    QTest::newRow("detail") << "D" << QStringList{"1 Code", "2 Vendor Name", "3 Item Name"};
    QTest::newRow("customer") << "C" << QStringList{"1 Customer Name"};
    QTest::newRow("other letter") << "X" << QStringList{};
    QTest::newRow("lower case") << "m" << QStringList{};
}

void tst_Viewers::columnMapListsTheColumnsOfOneRecordKind()
{
    QFETCH(QString, letter);
    QFETCH(QStringList, lines);
    // D describes three fields here, so its map lists three rows.
    writeDescriptions("M,Date,Job Name\r\nD,Code,Vendor Name,Item Name\r\nC,Customer Name\r\n");
    ui::MapColNum map;
    QCOMPARE(map.windowTitle(), QStringLiteral("Custom Column Mapping..."));
    auto *grid = map.findChild<QTreeWidget *>(QStringLiteral("LV"));
    QCOMPARE(grid->headerItem()->text(0), QStringLiteral("Map Column #"));
    QCOMPARE(grid->headerItem()->text(1), QStringLiteral("Column Field Description"));
    map.getFields(letter);
    QStringList shown;
    for (int row = 0; row < grid->topLevelItemCount(); ++row)
        shown.append(grid->topLevelItem(row)->text(0) + QLatin1Char(' ')
                     + grid->topLevelItem(row)->text(1));
    QCOMPARE(shown, lines);
}

QTEST_MAIN(tst_Viewers)
#include "tst_viewers.moc"
