// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/numbers.h"
#include "common/windows1252.h"

#include <QTest>

class tst_Text : public QObject
{
    Q_OBJECT

private slots:
    // Builds all 256 byte values in order, so index i of the decoded text is byte i's character
    // and encoding it must give back the exact input.
    void windows1252RoundTripsEveryByte()
    {
        QByteArray bytes;
        for (int value = 0; value < 256; ++value)
            bytes.append(char(value));
        const QString text = common::decodeWindows1252(bytes);
        QCOMPARE(text.size(), 256);
        QCOMPARE(text.at(0x80), QChar(0x20AC)); // euro sign
        QCOMPARE(text.at(0x93), QChar(0x201C)); // left double quotation mark
        QCOMPARE(text.at(0xE9), QChar(0x00E9)); // é
        QCOMPARE(common::encodeWindows1252(text), bytes);
        QVERIFY(common::fitsWindows1252(text));
    }

    void charactersOutsideWindows1252()
    {
        // The snowman is outside the code page, so fitsWindows1252 is false and it is written as
        // '?', while é still becomes one byte: 11 characters give 11 bytes.
        const QString text = QStringLiteral("Snow \u2603 Café");
        QVERIFY(!common::fitsWindows1252(text));
        QCOMPARE(common::encodeWindows1252(text), QByteArray("Snow ? Caf\xe9"));
    }

    void numericValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        // Blanks inside the digits are skipped (" 1 2\t3\n.5" gives 123.5), the first other
        // character ends the number ("1,250.00" gives 1, "1.2.3" gives 1.2), and no digits at all
        // gives 0.
        QTest::newRow("integer") << "12" << 12.0;
        QTest::newRow("decimal") << "12.75" << 12.75;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("sign") << "-3.5" << -3.5;
        QTest::newRow("blanks anywhere") << " 1 2\t3\n.5" << 123.5;
        QTest::newRow("comma ends the number") << "1,250.00" << 1.0;
        QTest::newRow("unit after number") << "48 EA" << 48.0;
        QTest::newRow("second point ends") << "1.2.3" << 1.2;
        QTest::newRow("text") << "abc" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
    }
    void numericValue()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(common::numericValue(text), value);
    }

    void roundHalfEven_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        // Exact halves go to the even neighbour (0.5 to 0, 2.5 to 2, -1.5 to -2); anything past
        // the half rounds as usual, so 2.51 gives 3.
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("2.51") << 2.51 << 3.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("33.33") << 33.33 << 33.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(common::roundHalfEven(value), rounded);
    }
};

QTEST_GUILESS_MAIN(tst_Text)
#include "tst_text.moc"
