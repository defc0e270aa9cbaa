// SPDX-License-Identifier: GPL-3.0-or-later
// The file viewer's grid and the column-map viewer, both described by customfields.inc in the
// program folder.
#include "source/jobtable.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"
#include "ui/frmviewbidlofile.h"
#include "ui/mapcolnum.h"

#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <memory>

using testsupport::bidloLines;
using testsupport::numberedRecord;

class tst_Viewers : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void gridShowsEveryRecordUnderItsBoldDescription();
    void surplusDetailFieldsShowJoinedInTheLastColumn();
    void viewingAnotherFileReplacesTheGrid();
    void missingDescriptionsLeaveOnlyTheRecords();
    void columnMapListsTheColumnsOfOneRecordKind_data();
    void columnMapListsTheColumnsOfOneRecordKind();

private:
    void writeDescriptions(const QByteArray &text);
    QString writeJob(const QString &name, const QList<QByteArray> &lines);
    static QTreeWidget *list(QWidget &window)
    {
        return window.findChild<QTreeWidget *>(QStringLiteral("LV"));
    }
    static QStringList cells(const QTreeWidgetItem *item, int count)
    {
        QStringList texts;
        for (int column = 0; column < count; ++column)
            texts.append(item->text(column));
        return texts;
    }

    std::unique_ptr<QTemporaryDir> m_home;
};

void tst_Viewers::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
    qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
}

void tst_Viewers::writeDescriptions(const QByteArray &text)
{
    testsupport::writeFile(*m_home, QStringLiteral("customfields.inc"), text);
}

QString tst_Viewers::writeJob(const QString &name, const QList<QByteArray> &lines)
{
    return testsupport::writeFile(*m_home, name, bidloLines(lines));
}

void tst_Viewers::gridShowsEveryRecordUnderItsBoldDescription()
{
    writeDescriptions("M,Date,Job Name\r\nD,Code,Vendor\r\nC,Number,Customer Name\r\n");
    const QString path = writeJob(QStringLiteral("job.txt"),
                                  {numberedRecord('M', 25),
                                   numberedRecord('D', 30),
                                   numberedRecord('D', 30),
                                   numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);

    QTreeWidget *grid = list(viewer);
    QCOMPARE(grid->columnCount(), 29);
    QCOMPARE(grid->headerItem()->text(0), QStringLiteral("Field #1"));
    QCOMPARE(grid->headerItem()->text(28), QStringLiteral("Field #29"));
    QCOMPARE(grid->topLevelItemCount(), 7);

    struct Line
    {
        bool bold;
        QStringList start;
    };
    const QList<Line> expected = {
        {true, {QStringLiteral("Date"), QStringLiteral("Job Name"), QString()}},
        {false, {QStringLiteral("M1"), QStringLiteral("M2"), QStringLiteral("M3")}},
        {true, {QStringLiteral("Code"), QStringLiteral("Vendor"), QString()}},
        {false, {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")}},
        {false, {QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("D3")}},
        {true, {QStringLiteral("Number"), QStringLiteral("Customer Name"), QString()}},
        {false, {QStringLiteral("C1"), QStringLiteral("C2"), QStringLiteral("C3")}},
    };
    for (int row = 0; row < expected.size(); ++row) {
        const QTreeWidgetItem *item = grid->topLevelItem(row);
        QCOMPARE(cells(item, 3), expected.at(row).start);
        QCOMPARE(item->font(0).bold(), expected.at(row).bold);
        QCOMPARE(item->font(1).bold(), expected.at(row).bold);
    }
    // The master record fills 24 columns, the customer record 10; record letters are not shown.
    QCOMPARE(grid->topLevelItem(1)->text(23), QStringLiteral("M24"));
    QCOMPARE(grid->topLevelItem(1)->text(24), QString());
    QCOMPARE(grid->topLevelItem(3)->text(28), QStringLiteral("D29"));
    QCOMPARE(grid->topLevelItem(6)->text(9), QStringLiteral("C10"));
    QCOMPARE(grid->topLevelItem(6)->text(10), QString());
    QVERIFY(ui.statuses.contains(QStringLiteral("Reading Bidlo File...100%")));
}

void tst_Viewers::surplusDetailFieldsShowJoinedInTheLastColumn()
{
    writeDescriptions("M,a\r\nD,b\r\nC,c\r\n");
    const QString path = writeJob(QStringLiteral("job.txt"),
                                  {numberedRecord('M', 25),
                                   numberedRecord('D', 30) + ",x,y",
                                   numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);
    QCOMPARE(list(viewer)->topLevelItem(3)->text(28), QStringLiteral("D29xy"));
}

void tst_Viewers::viewingAnotherFileReplacesTheGrid()
{
    writeDescriptions("M,a\r\nD,b\r\nC,c\r\n");
    const QString first = writeJob(QStringLiteral("first.txt"),
                                   {numberedRecord('M', 25),
                                    numberedRecord('D', 30),
                                    numberedRecord('D', 30),
                                    numberedRecord('D', 30),
                                    numberedRecord('C', 11)});
    QByteArray master = numberedRecord('M', 25);
    master.replace("M1,", "Second,");
    const QString second
        = writeJob(QStringLiteral("second.txt"), {master, numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(first);
    viewer.getBidlo(second);

    QTreeWidget *grid = list(viewer);
    QCOMPARE(grid->columnCount(), 29);
    // a, master, b (no detail lines), c, customer.
    QCOMPARE(grid->topLevelItemCount(), 5);
    QCOMPARE(grid->topLevelItem(1)->text(0), QStringLiteral("Second"));
    QCOMPARE(grid->topLevelItem(4)->text(0), QStringLiteral("C1"));
}

void tst_Viewers::missingDescriptionsLeaveOnlyTheRecords()
{
    // Only the master line is described; no description file at all is the same without it.
    writeDescriptions("M,Date\r\n");
    const QString path
        = writeJob(QStringLiteral("job.txt"),
                   {numberedRecord('M', 25), numberedRecord('D', 30), numberedRecord('C', 11)});
    source::JobTable table;
    testsupport::RecordingUserInterface ui;
    ui::FrmViewBidloFile viewer(table, ui);
    viewer.getBidlo(path);
    QTreeWidget *grid = list(viewer);
    QCOMPARE(grid->topLevelItemCount(), 4);
    QVERIFY(grid->topLevelItem(0)->font(0).bold());
    for (int row = 1; row < 4; ++row)
        QVERIFY(!grid->topLevelItem(row)->font(0).bold());
    QCOMPARE(grid->topLevelItem(3)->text(0), QStringLiteral("C1"));

    QFile::remove(m_home->filePath(QStringLiteral("customfields.inc")));
    viewer.getBidlo(path);
    QCOMPARE(grid->topLevelItemCount(), 3);
}

void tst_Viewers::columnMapListsTheColumnsOfOneRecordKind_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QStringList>("lines");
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
    writeDescriptions("M,Date,Job Name\r\nD,Code,Vendor Name,Item Name\r\nC,Customer Name\r\n");
    ui::MapColNum map;
    QCOMPARE(map.windowTitle(), QStringLiteral("Custom Column Mapping..."));
    QTreeWidget *grid = list(map);
    QCOMPARE(cells(grid->headerItem(), 2),
             QStringList(
                 {QStringLiteral("Map Column #"), QStringLiteral("Column Field Description")}));
    map.getFields(letter);
    QStringList shown;
    for (int row = 0; row < grid->topLevelItemCount(); ++row)
        shown.append(grid->topLevelItem(row)->text(0) + QLatin1Char(' ')
                     + grid->topLevelItem(row)->text(1));
    QCOMPARE(shown, lines);
}

QTEST_MAIN(tst_Viewers)
#include "tst_viewers.moc"
