// SPDX-License-Identifier: GPL-3.0-or-later
#include "source/bidloreader.h"
#include "source/fieldscanner.h"
#include "source/jobtable.h"
#include "support/recordinguserinterface.h"
#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using testsupport::bidloLines;
using testsupport::numberedRecord;
using testsupport::RecordingUserInterface;

// Tests the Bidlo reader and its helpers: field scanning, file detection, filling the job table,
// the quote-rule notes, progress texts, the work copy in the data folder, and failure messages.
class tst_BidloReader : public QObject
{
    Q_OBJECT

private:
    // Holds the outcome, the table and the recorded messages and statuses of one read, so that a
    // test can inspect all of them afterwards. ok starts false, so a read that never ran counts as
    // failed.
    struct Read
    {
        bool ok = false;
        source::JobTable table;
        RecordingUserInterface ui;
    };

    // Reads the bytes as a Bidlo file in a fresh folder.
    static void read(const QByteArray &bytes, Read &read)
    {
        // The folder and the job file are removed when read returns. Only the table, the ui and
        // the work copy in the data folder outlast it.
        QTemporaryDir folder;
        const QString path = testsupport::writeFile(folder, QStringLiteral("job.txt"), bytes);
        read.ok = source::readBidloFile(path, read.table, read.ui);
    }

    // The data folder, where the reader leaves its work copies.
    QTemporaryDir m_data;

private slots:
    // Every read in this class leaves its work copy under m_data; workFileGoesToTheDataFolder and
    // unwritableWorkFileStillReads look for it there.
    void initTestCase() { qputenv("CORVIX_HOME", m_data.path().toLocal8Bit()); }
    void cleanupTestCase() { qunsetenv("CORVIX_HOME"); }

    // The rows fix the scanner's rules. Commas, CR LF and bare LF all end a field, but a lone CR
    // is data. Blanks before a field are skipped. Text after a closing quote is dropped up to the
    // next comma. Quotes protect commas and line breaks. An unclosed quote runs to the end. A
    // trailing comma gives a final empty field.
    void fieldSyntax_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("fields");
        QTest::newRow("plain") << "a,b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("empty fields") << "a,,c," << QStringList{"a", "", "c", ""};
        QTest::newRow("leading blanks skipped") << "  a,  \"b\"" << QStringList{"a", "b"};
        QTest::newRow("quoted comma") << "\"a, b\",c" << QStringList{"a, b", "c"};
        QTest::newRow("after closing quote skipped") << "\"a\" junk,c" << QStringList{"a", "c"};
        QTest::newRow("line ends separate fields")
            << "a,b\r\nc\nd" << QStringList{"a", "b", "c", "d"};
        QTest::newRow("quoted line break") << "\"a\r\nb\",c" << QStringList{"a\r\nb", "c"};
        QTest::newRow("unclosed quote runs to the end") << "\"abc" << QStringList{"abc"};
        QTest::newRow("lone CR is data") << "a\rb,c" << QStringList{"a\rb", "c"};
        QTest::newRow("blank line is one empty field") << "a\r\n\r\nb" << QStringList{"a", "", "b"};
        // Empty input gives no fields at all, whereas a blank line between two lines gives one
        // empty field.
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void fieldSyntax()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, fields);
        source::FieldScanner scanner(text);
        QStringList read;
        // next returns an empty optional once the text is used up, which ends the loop.
        while (std::optional<QString> field = scanner.next())
            read.append(*field);
        QCOMPARE(read, fields);
    }

    // A file counts as Bidlo only if its first field is exactly an upper-case "M". Quotes around
    // it and blanks before it are allowed.
    void isBidloFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("expected");
        QTest::newRow("M record") << QByteArray("M,1,2\r\n") << true;
        QTest::newRow("quoted M") << QByteArray("\"M\",1\r\n") << true;
        QTest::newRow("blank before M") << QByteArray("  M,1\r\n") << true;
        QTest::newRow("lower-case m") << QByteArray("m,1\r\n") << false;
        QTest::newRow("longer first field") << QByteArray("MX,1\r\n") << false;
        QTest::newRow("detail first") << QByteArray("D,1\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        // The explicit length of 5 keeps the leading zero byte, which would otherwise end the
        // literal.
        QTest::newRow("binary") << QByteArray("\x00\xff\xfe M", 5) << false;
    }
    void isBidloFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, expected);
        QTemporaryDir folder;
        QCOMPARE(source::isBidloFile(testsupport::writeFile(folder, QStringLiteral("f.txt"), bytes)),
                 expected);
    }

    void missingOrUnreadableFileIsNotBidlo()
    {
        QTemporaryDir folder;
        QVERIFY(!source::isBidloFile(folder.filePath(QStringLiteral("absent.txt"))));
        // Both a missing path and a directory give false rather than an error.
        QVERIFY(!source::isBidloFile(folder.path()));
    }

    void threeRecordsFillTheirRows()
    {
        Read result;
        // As the checks below show, numberedRecord(letter, n) gives n fields: the letter, then
        // letter plus index. So 'M', 25 fills columns 0 to 24 with "M" up to "M24".
        read(bidloLines({numberedRecord('M', 25), numberedRecord('D', 30), numberedRecord('C', 11)}),
             result);
        QVERIFY(result.ok);
        // lastRow is the index of the last row (2 for three records), and columns is the widest
        // record's field count (30, from the detail record).
        QCOMPARE(result.table.lastRow(), 2);
        QCOMPARE(result.table.columns(), 30);
        QCOMPARE(result.table.value(0, 0), QStringLiteral("M"));
        QCOMPARE(result.table.value(0, 24), QStringLiteral("M24"));
        // Column 25 lies past the master's 25 fields, so it stays empty.
        QCOMPARE(result.table.value(0, 25), QString());
        QCOMPARE(result.table.value(1, 0), QStringLiteral("D"));
        QCOMPARE(result.table.value(1, 29), QStringLiteral("D29"));
        QCOMPARE(result.table.value(2, 0), QStringLiteral("C"));
        QCOMPARE(result.table.value(2, 10), QStringLiteral("C10"));
        QVERIFY(result.ui.messages.isEmpty());
    }

    void masterAndCustomerOnly()
    {
        Read result;
        // With no detail record, the customer record goes straight into row 1.
        read(bidloLines({numberedRecord('M', 25), numberedRecord('C', 11)}), result);
        QVERIFY(result.ok);
        QCOMPARE(result.table.lastRow(), 1);
        QCOMPARE(result.table.value(1, 0), QStringLiteral("C"));
        QCOMPARE(result.table.value(1, 2), QStringLiteral("C2"));
    }

    void trailingEmptyLinesDoNotCount()
    {
        Read result;
        read(bidloLines(
                 {numberedRecord('M', 25), numberedRecord('D', 30), numberedRecord('C', 11), "", ""}),
             result);
        QVERIFY(result.ok);
        // The two trailing empty lines add no rows, so the customer record stays the last one, at
        // index 2.
        QCOMPARE(result.table.lastRow(), 2);
    }

    // A file written with bare LF line ends reads exactly like its CR LF twin, not as one line
    // whose master record is then overwritten by the next fields.
    void bareLineFeedsReadLikeCrLf()
    {
        const QByteArray crlf = bidloLines(
            {numberedRecord('M', 25), numberedRecord('D', 30), numberedRecord('C', 11)});
        QByteArray lf = crlf;
        // The same three records, with only the line ends changed.
        lf.replace("\r\n", "\n");
        Read fromCrLf;
        Read fromLf;
        read(crlf, fromCrLf);
        read(lf, fromLf);
        QVERIFY(fromLf.ok);
        QCOMPARE(fromLf.table.lastRow(), 2);
        for (int row = 0; row <= 2; ++row)
            QCOMPARE(fromLf.table.row(row), fromCrLf.table.row(row));
    }

    // Doubled double quotes become one, two apostrophes become a double quote, blanks around a
    // value are trimmed, and the bytes are read as Windows-1252, as the expected texts show.
    void valuesArePostProcessed_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("stored");
        QTest::newRow("inch marks in a quoted value")
            << QByteArray("\"2\"\"x4\"\" stud\"") << QStringLiteral("2\"x4\" stud");
        QTest::newRow("inch mark before comma and blank")
            << QByteArray("\"12\"\", long\"") << QStringLiteral("12\", long");
        QTest::newRow("apostrophe pair")
            << QByteArray("Rock ''n roll") << QStringLiteral("Rock \"n roll");
        QTest::newRow("trailing blanks trimmed")
            << QByteArray("\"  Drywall  \"") << QStringLiteral("Drywall");
        QTest::newRow("Windows-1252") << QByteArray("Caf\xe9 \x80 5") << QStringLiteral("Café € 5");
    }
    void valuesArePostProcessed()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, stored);
        // A 29-field detail fills columns 0 to 28, so the field appended here lands in column 29,
        // the one the check reads.
        QByteArray detail = numberedRecord('D', 29) + ',' + field;
        Read result;
        read(bidloLines({numberedRecord('M', 25), detail, numberedRecord('C', 11)}), result);
        QVERIFY(result.ok);
        QCOMPARE(result.table.value(1, 29), stored);
    }

    // The file writes an inch mark as two double quotes; where the reader's rule takes a pair
    // otherwise, the value as written and as read are both named, at the field's line and column.
    void quoteRuleNotes_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<QByteArray>("field");
        // Column 29 holds description-like text. Column 7 tests an unquoted pair in an ordinary
        // column.
        QTest::addColumn<QStringList>("writtenAndRead"); // empty: the reader reads it as written
        // The closing pair just before the field's final quote is lost: written ends in 42" and
        // read ends in 42.
        QTest::newRow("inch mark ending a quoted field is dropped")
            << 29 << QByteArray("\"Wall Cabinet 30\"\" x 42\"\"\"")
            << QStringList{"Wall Cabinet 30\" x 42\"", "Wall Cabinet 30\" x 42"};
        // A pair followed by a capital letter ends the stored value there, so "X8" and what
        // follows it are lost.
        QTest::newRow("inch mark before a capital letter cuts the field")
            << 29 << QByteArray("\"Panel 4\"\"X8\"\"\"") << QStringList{"Panel 4\"X8\"", "Panel 4"};
        // Outside quotes, a pair before the comma is kept as two quote characters instead of
        // becoming an inch mark.
        QTest::newRow("unquoted pair before a comma stays two quotes")
            << 7 << QByteArray("2\"\"x4\"\"") << QStringList{"2\"x4\"", "2\"x4\"\""};
        QTest::newRow("pairs before x and a blank")
            << 29 << QByteArray("\"2\"\"x4\"\" stud\"") << QStringList{};
        QTest::newRow("pair before a comma and a blank")
            << 29 << QByteArray("\"12\"\", long\"") << QStringList{};
        QTest::newRow("apostrophe pair") << 29 << QByteArray("Rock ''n roll") << QStringList{};
        QTest::newRow("quoted field left open to the line end")
            << 29 << QByteArray("\"Wall 30\"\"") << QStringList{};
    }
    void quoteRuleNotes()
    {
        QFETCH(int, column);
        QFETCH(QByteArray, field);
        QFETCH(QStringList, writtenAndRead);
        // Splitting a numbered detail and replacing one field keeps every other column, so only
        // the chosen field can cause a note.
        QList<QByteArray> fields = numberedRecord('D', 30).split(',');
        fields[column] = field;
        const QByteArray text = bidloLines({numberedRecord('M', 25),
                                            numberedRecord('D', 30),
                                            fields.join(','),
                                            numberedRecord('C', 11)});
        // The scan works on the raw text, decoded as Latin-1 so that each byte becomes one
        // character.
        const QList<source::QuoteRuleNote> notes
            = source::quoteRuleNotes(QString::fromLatin1(text));
        if (writtenAndRead.isEmpty()) {
            QVERIFY(notes.isEmpty());
            return;
        }
        // A field affected by the rule must give exactly one note, naming the detail letter and
        // the column that was changed.
        QCOMPARE(notes.size(), 1);
        const source::QuoteRuleNote &note = notes.first();
        QCOMPARE(note.line, 3);
        QCOMPARE(note.recordLetter, QLatin1Char('D'));
        QCOMPARE(note.column, column);
        QCOMPARE(note.written, writtenAndRead.at(0));
        QCOMPARE(note.read, writtenAndRead.at(1));
        // What the note calls read is what the reader stores.
        Read result;
        read(text, result);
        QVERIFY(result.ok);
        // Reading the same text for real ties the note to the reader: the stored cell must equal
        // note.read.
        QCOMPARE(result.table.value(2, column), note.read);
    }

    void surplusFieldsJoinColumn29()
    {
        Read result;
        read(bidloLines({numberedRecord('M', 25), numberedRecord('D', 32), numberedRecord('C', 11)}),
             result);
        QVERIFY(result.ok);
        // Fields past the 30th are joined onto column 29 with no separator, and the customer
        // record still starts its own row.
        QCOMPARE(result.table.value(1, 29), QStringLiteral("D29D30D31"));
        QCOMPARE(result.table.value(2, 0), QStringLiteral("C"));
    }

    // The table keeps a text that several cells hold once; each cell still has its own text, and
    // so does every cell of a job read whole.
    void cellsKeepTheirOwnTexts()
    {
        source::JobTable table;
        // A table of 3 rows by 4 columns. Cells read out of that range come back empty, as the
        // last two checks show.
        table.reset(3, 4);
        table.setValue(0, 1, QStringLiteral("EA"));
        table.setValue(1, 1, QStringLiteral("EA"));
        table.setValue(2, 3, QStringLiteral("EA"));
        // Appending to (1,1) gives "EACH" there while (0,1) keeps "EA", even though both held the
        // same text.
        table.appendToValue(1, 1, u"CH");
        table.setValue(2, 3, QString());
        table.setValue(0, 2, QStringLiteral("Caf\u00e9 \U0001F600"));
        // Writes made after squeeze must still land in the right cells, as the later steps check.
        table.squeeze();
        table.setValue(2, 0, QStringLiteral("EA"));
        table.appendToValue(2, 0, u"");
        // The copy goes from (0,2) into (1,3), so row 1 gains the accented text.
        table.copyValue(1, 3, 0, 2);
        table.setValue(0, 3, QStringLiteral("x"));
        // Copying the empty cell (2,2) over (0,3) erases the "x" written just before.
        table.copyValue(0, 3, 2, 2);
        QCOMPARE(table.row(0), (QStringList{"", "EA", "Caf\u00e9 \U0001F600", ""}));
        QCOMPARE(table.row(1), (QStringList{"", "EACH", "", "Caf\u00e9 \U0001F600"}));
        QCOMPARE(table.row(2), (QStringList{"EA", "", "", ""}));
        QCOMPARE(table.value(3, 0), QString());
        QCOMPARE(table.value(0, 4), QString());

        // A generated job of many repeated texts, each cell against the line it came from.
        QList<QByteArray> lines{numberedRecord('M', 25)};
        // Column 5 cycles through seven vendor names and column 15 alternates between "EA" and
        // empty. So many cells repeat the same text, while column 29 is different on every line.
        for (int row = 1; row <= 300; ++row) {
            QList<QByteArray> fields = numberedRecord('D', 30).split(',');
            fields[5] = "Vendor " + QByteArray::number(row % 7);
            fields[15] = row % 2 ? "EA" : "";
            fields[29] = "Line " + QByteArray::number(row);
            lines.append(fields.join(','));
        }
        lines.append(numberedRecord('C', 11));
        Read result;
        read(bidloLines(lines), result);
        QVERIFY(result.ok);
        for (int row = 1; row <= 300; ++row) {
            const QList<QByteArray> fields = lines.at(row).split(',');
            for (int column = 0; column < 30; ++column)
                QCOMPARE(result.table.value(row, column), QString::fromLatin1(fields.at(column)));
        }
    }

    // Columns 1 to 28 take the fields after the letter whatever they hold.
    void recordLetterInsideARecordIsData()
    {
        QList<QByteArray> fields = numberedRecord('D', 30).split(',');
        // A lone "D" inside a record is stored as column 11 and does not start a new row.
        fields[11] = "D";
        Read result;
        read(bidloLines({numberedRecord('M', 25), fields.join(','), numberedRecord('C', 11)}),
             result);
        QVERIFY(result.ok);
        QCOMPARE(result.table.value(1, 11), QStringLiteral("D"));
        QCOMPARE(result.table.value(1, 29), QStringLiteral("D29"));
        QCOMPARE(result.table.lastRow(), 2);
    }

    // A short detail record borrows the fields of the next record, as the layout is positional.
    void shortDetailTakesFollowingFields()
    {
        // The 20-field detail fills columns 0 to 19. The next detail's letter and its fields D1 to
        // D8 then fill columns 20 to 28. Everything from D9 on goes into column 29 until the
        // customer letter.
        Read result;
        read(bidloLines({numberedRecord('M', 25),
                         numberedRecord('D', 20),
                         numberedRecord('D', 30),
                         numberedRecord('C', 11)}),
             result);
        QVERIFY(result.ok);
        QCOMPARE(result.table.value(1, 20), QStringLiteral("D"));
        // From column 29 on, fields are appended until a record letter: here the customer's.
        QString joined;
        for (int field = 9; field <= 29; ++field)
            joined += QStringLiteral("D%1").arg(field);
        QCOMPARE(result.table.value(1, 29), joined);
        // The second detail is used up by the first, so row 2 stays empty and the customer record
        // lands in row 3.
        QCOMPARE(result.table.value(2, 0), QString());
        QCOMPARE(result.table.value(3, 0), QStringLiteral("C"));
        QCOMPARE(result.table.value(3, 10), QStringLiteral("C10"));
    }

    void progressTexts()
    {
        Read result;
        read(bidloLines({numberedRecord('M', 25),
                         numberedRecord('D', 30),
                         numberedRecord('D', 30),
                         numberedRecord('D', 30),
                         numberedRecord('C', 11)}),
             result);
        QVERIFY(result.ok);
        // The third detail row is followed by the customer letter, so it shows no percentage.
        QCOMPARE(result.ui.statuses,
                 (QStringList{"Reading Bidlo File...",
                              "Reading Bidlo File...33%",
                              "Reading Bidlo File...67%",
                              "Reading Bidlo File...100%"}));
    }

    void halfPercentagesRoundToEven()
    {
        QList<QByteArray> lines{numberedRecord('M', 25)};
        for (int row = 0; row < 8; ++row)
            lines.append(numberedRecord('D', 30));
        lines.append(numberedRecord('C', 11));
        Read result;
        read(bidloLines(lines), result);
        // 1/8 is 12.5%, 3/8 is 37.5%: halves go to the even neighbour.
        QCOMPARE(result.ui.statuses.at(1), QStringLiteral("Reading Bidlo File...12%"));
        QCOMPARE(result.ui.statuses.at(3), QStringLiteral("Reading Bidlo File...38%"));
    }

    void workFileGoesToTheDataFolder()
    {
        // Nothing is left beside the job: its folder is the user's.
        QTemporaryDir folder;
        const QByteArray bytes
            = bidloLines({numberedRecord('M', 24) + ",\"6\"\" pipe\"", numberedRecord('C', 11)});
        const QString path = testsupport::writeFile(folder, QStringLiteral("job.txt"), bytes);
        source::JobTable table;
        RecordingUserInterface ui;
        QVERIFY(source::readBidloFile(path, table, ui));
        // The job's own folder must hold only the job file afterwards.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("job.txt")});
        // The work copy is named after the job file plus ".out", inside the data folder.
        QFile work(m_data.filePath(QStringLiteral("job.txt.out")));
        QVERIFY(work.open(QIODevice::ReadOnly));
        QByteArray expected = bytes;
        // The only change in the work copy is each pair of double quotes followed by a blank,
        // which becomes two apostrophes.
        expected.replace("\"\" ", "'' ");
        QCOMPARE(work.readAll(), expected);
    }

    // A work file that cannot be written does not stop the read.
    void unwritableWorkFileStillReads()
    {
        QTemporaryDir folder;
        const QString path
            = testsupport::writeFile(folder,
                                     QStringLiteral("unwritable.txt"),
                                     bidloLines({numberedRecord('M', 25), numberedRecord('C', 11)}));
        // A directory with the work file's name blocks the work copy from being written.
        QVERIFY(QDir(m_data.path()).mkdir(QStringLiteral("unwritable.txt.out")));
        source::JobTable table;
        RecordingUserInterface ui;
        QVERIFY(source::readBidloFile(path, table, ui));
        QCOMPARE(table.value(1, 2), QStringLiteral("C2"));
    }

    void failuresShowAMessageAndLeaveNoTable_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("messageStart");
        // Each row is incomplete: no customer record, too few fields, or a last record cut short.
        // A file of only line ends also fails.
        QTest::newRow("master only") << bidloLines({numberedRecord('M', 25)})
                                     << QStringLiteral("ERROR: The Bidlo Import File");
        QTest::newRow("short master")
            << QByteArray("M,1,2") << QStringLiteral("ERROR: The Bidlo Import File");
        QTest::newRow("cut in the customer record")
            << bidloLines({numberedRecord('M', 25), numberedRecord('D', 30), "C,1,2"})
            << QStringLiteral("ERROR: The Bidlo Import File");
        QTest::newRow("cut in a detail record")
            << bidloLines({numberedRecord('M', 25), numberedRecord('D', 30), "D,1"})
            << QStringLiteral("ERROR: The Bidlo Import File");
        QTest::newRow("only line ends")
            << QByteArray("\r\n\r\n") << QStringLiteral("ERROR: The Bidlo Import File");
    }
    void failuresShowAMessageAndLeaveNoTable()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, messageStart);
        Read result;
        // The table is filled with earlier content first, so the checks below show that a failed
        // read clears it.
        result.table.reset(5, 30);
        result.table.setValue(0, 0, QStringLiteral("M"));
        read(bytes, result);
        QVERIFY(!result.ok);
        QCOMPARE(result.ui.messages.size(), 1);
        QVERIFY2(result.ui.messages.first().text.startsWith(messageStart),
                 qPrintable(result.ui.messages.first().text));
        QCOMPARE(result.ui.messages.first().icon, common::MessageIcon::Critical);
        // No earlier or partial job survives a failed read.
        QCOMPARE(result.table.rowCount(), 1);
        QCOMPARE(result.table.value(0, 0), QString());
    }

    void missingFileMessage()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("gone.txt"));
        source::JobTable table;
        RecordingUserInterface ui;
        QVERIFY(!source::readBidloFile(path, table, ui));
        QCOMPARE(ui.messages.size(), 1);
        // The message for a missing file names the full path given to the reader.
        QCOMPARE(ui.messages.first().text,
                 QStringLiteral("ERROR: ") + path + QStringLiteral(" DOES NOT EXIST!"));
        QCOMPARE(ui.messages.first().icon, common::MessageIcon::Critical);
    }

    // Whatever bytes a file holds, the read ends in a table or in one message.
    void anyBytesEndInATableOrAMessage()
    {
        // The fixed seed makes the 300 random inputs the same on every run.
        QRandomGenerator random(20261212);
        // The alphabet mixes record letters, separators, quotes, apostrophes, line ends, digits
        // and two high bytes. Each input starts with "M," so the reader goes past its first field.
        const QByteArray alphabet("MDC,\" '\r\nx0123456789\x80\xff");
        for (int round = 0; round < 300; ++round) {
            QByteArray bytes = "M,";
            const int length = int(random.bounded(400));
            for (int index = 0; index < length; ++index)
                bytes.append(alphabet.at(int(random.bounded(alphabet.size()))));
            Read result;
            read(bytes, result);
            // Success must come with no message and failure with exactly one, never both or
            // neither.
            QCOMPARE(result.ui.messages.size(), result.ok ? 0 : 1);
            if (result.ok)
                QCOMPARE(result.table.columns(), 30);
        }
    }
};

QTEST_GUILESS_MAIN(tst_BidloReader)
#include "tst_bidloreader.moc"
