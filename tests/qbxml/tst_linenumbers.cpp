// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxml/requests/amounts.h"
#include "qbxml/requests/datetext.h"

#include <QTest>

using namespace qbxml;

// Tests the text helpers that write qbXML line amounts, markup rates and dates. Each pair of slots
// works the QTest way: the _data slot fills a table, and the slot of the same name runs once per
// row with that row's values.
class tst_LineNumbers : public QObject
{
    Q_OBJECT

private slots:
    void lineAmount_data();
    void lineAmount();
    void markupRate_data();
    void markupRate();
    void productTooLargeIsAFailureNamingTheLine();
    void estimateDate_data();
    void estimateDate();
    void todayIsWrittenYearMonthDay();
};

// Quantity and unit cost go in as free text. The expected amount is their product, written with
// exactly two decimals. Every row here must succeed, including those whose text is not a number.
void tst_LineNumbers::lineAmount_data()
{
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("unitCost");
    QTest::addColumn<QString>("amount");

    QTest::newRow("whole") << "3"
                           << "10"
                           << "30.00";
    // qbXML's amount type needs a digit before the point.
    QTest::newRow("one half") << "0.5"
                              << "1"
                              << "0.50";
    // A zero quantity still gives "0.00", not "0" or an empty value.
    QTest::newRow("zero") << "0"
                          << "12.5"
                          << "0.00";
    // A single decimal in the input is padded out to two in the amount.
    QTest::newRow("one decimal") << "1"
                                 << "234.5"
                                 << "234.50";
    QTest::newRow("negative") << "-1"
                              << "3.5"
                              << "-3.50";
    // 2 × 7.125 is 14.25, which already has two decimals and is written as it stands.
    QTest::newRow("half cent rounds up") << "2"
                                         << "7.125"
                                         << "14.25";
    // 0.125 is exact in binary, so the third decimal is a true half. The expected 0.13 shows a
    // half rounds up. The next row, -0.125 → -0.13, shows the negative half goes away from zero.
    QTest::newRow("small half cent") << "1"
                                     << "0.125"
                                     << "0.13";
    QTest::newRow("negative half goes away from zero") << "-1"
                                                       << "0.125"
                                                       << "-0.13";
    // 1.005 is held as 1.00499999999999989...; it rounds as it reads.
    QTest::newRow("binary just below a half") << "1"
                                              << "1.005"
                                              << "1.01";
    // In double arithmetic, 3 × 0.1 is 0.30000000000000004. The binary residue has to vanish at
    // two decimals, giving "0.30".
    QTest::newRow("repeating product") << "3"
                                       << "0.1"
                                       << "0.30";
    // -1 × 0.001 rounds to zero at two decimals. The result must be "0.00", with no minus sign
    // left over from the negative product.
    QTest::newRow("tiny negative has no minus zero") << "-1"
                                                     << "0.001"
                                                     << "0.00";
    // 9.999 rounds up past .99, so the carry crosses the point and adds a digit, giving 10.00.
    QTest::newRow("carry through the point") << "1"
                                             << "9.999"
                                             << "10.00";
    // 10^12 × 99.99 = 9.999 × 10^13. It must come out in plain fixed notation, never as an
    // exponent form.
    QTest::newRow("large, no exponent") << "1000000000000"
                                        << "99.99"
                                        << "99990000000000.00";
    // Quantity text that is empty, or that holds no digits, reads as zero rather than failing. The
    // lineAmount slot still requires ok() for these rows.
    QTest::newRow("empty quantity") << ""
                                    << "10"
                                    << "0.00";
    QTest::newRow("text") << "lot"
                          << "10"
                          << "0.00";
    // A comma ends the number: 1 of "1,250.00".
    QTest::newRow("comma ends the number") << "2"
                                           << "1,250.00"
                                           << "2.00";
    // Blanks inside the text are dropped before reading. " 1 2" reads as 12 and "1. 5" as 1.5, so
    // 12 × 1.5 = 18.00.
    QTest::newRow("blanks inside are ignored") << " 1 2"
                                               << "1. 5"
                                               << "18.00";
    // A sign and a point with no digit read as zero, the same as empty text.
    QTest::newRow("sign and point only") << "-."
                                         << "5"
                                         << "0.00";
}

// "V:A" is passed as the line's name. Any failure message is printed through QVERIFY2 before the
// exact text is compared.
void tst_LineNumbers::lineAmount()
{
    QFETCH(QString, quantity);
    QFETCH(QString, unitCost);
    QFETCH(QString, amount);
    const common::Result<QString> text
        = qbxml::lineAmountText(quantity, unitCost, QStringLiteral("V:A"));
    QVERIFY2(text.ok(), qPrintable(text.error()));
    QCOMPARE(text.value(), amount);
}

// Every row fits (price − cost) × quantity. The result is rounded to at most five decimals, and
// trailing zeros are dropped. For example, (12.5 − 10) × 3 = 7.5 and (8 − 10) × 2 = -4.
void tst_LineNumbers::markupRate_data()
{
    QTest::addColumn<QString>("unitPrice");
    QTest::addColumn<QString>("unitCost");
    QTest::addColumn<QString>("quantity");
    QTest::addColumn<QString>("markup");

    QTest::newRow("fraction") << "12.5"
                              << "10"
                              << "3"
                              << "7.5";
    QTest::newRow("whole") << "22"
                           << "10"
                           << "1"
                           << "12";
    QTest::newRow("leading zero") << "1.5"
                                  << "1"
                                  << "1"
                                  << "0.5";
    // 0.3 − 0.1 in double is 0.19999999999999998. After rounding, the markup must read "0.2".
    QTest::newRow("binary noise") << "0.3"
                                  << "0.1"
                                  << "1"
                                  << "0.2";
    QTest::newRow("loss") << "8"
                          << "10"
                          << "2"
                          << "-4";
    // (1 − 0) × 0.333333 = 0.333333, which is cut back to five decimals: 0.33333.
    QTest::newRow("five decimals at most") << "1"
                                           << "0"
                                           << "0.333333"
                                           << "0.33333";
    // (0 − 1) × 0.000005 = -0.000005. At the fifth decimal this becomes -0.00001, away from zero.
    QTest::newRow("half away from zero") << "0"
                                         << "1"
                                         << "0.000005"
                                         << "-0.00001";
    // -0.000004 rounds to zero at five decimals. It is written "0", without a minus sign.
    QTest::newRow("rounds to zero without sign") << "0"
                                                 << "1"
                                                 << "0.000004"
                                                 << "0";
    // 10^20 is written as all its digits, with no exponent.
    QTest::newRow("large, no exponent") << "100000000000000000000"
                                        << "0"
                                        << "1"
                                        << "100000000000000000000";
    // 10^-7 is below the fifth decimal, so the markup is "0", not an exponent form.
    QTest::newRow("tiny, no exponent") << "0.0000001"
                                       << "0"
                                       << "1"
                                       << "0";
    QTest::newRow("empty texts") << ""
                                 << ""
                                 << ""
                                 << "0";
    // Price text that is not a number reads as zero: (0 − 4) × 2 = -8.
    QTest::newRow("price not a number") << "n/a"
                                        << "4"
                                        << "2"
                                        << "-8";
}

// Like lineAmount, this requires success for every row before comparing the exact text.
void tst_LineNumbers::markupRate()
{
    QFETCH(QString, unitPrice);
    QFETCH(QString, unitCost);
    QFETCH(QString, quantity);
    QFETCH(QString, markup);
    const common::Result<QString> text
        = qbxml::lineMarkupRateText(unitPrice, unitCost, quantity, QStringLiteral("V:A"));
    QVERIFY2(text.ok(), qPrintable(text.error()));
    QCOMPARE(text.value(), markup);
}

void tst_LineNumbers::productTooLargeIsAFailureNamingTheLine()
{
    // Four hundred digits read as infinity; no text can stand for that.
    const QString huge = QStringLiteral("1") + QString(400, QLatin1Char('0'));
    // Doubling the huge quantity still has no finite value. The call must fail, and its error must
    // contain "Supplier:Walls", the line name passed as the third argument.
    const common::Result<QString> amount
        = qbxml::lineAmountText(huge, QStringLiteral("2"), QStringLiteral("Supplier:Walls"));
    QVERIFY(!amount.ok());
    QVERIFY2(amount.error().contains(QStringLiteral("Supplier:Walls")), qPrintable(amount.error()));

    // Price and cost are both huge, so their difference has no finite value either. Only the
    // failure is checked here, not the message.
    const common::Result<QString> markup
        = qbxml::lineMarkupRateText(huge,
                                    huge,
                                    QStringLiteral("1"),
                                    QStringLiteral("Supplier:Walls"));
    QVERIFY(!markup.ok());
}

// Each row gives date text and the locale it is read under. The expected value is the ISO date, or
// an empty string when the text is not a real date.
void tst_LineNumbers::estimateDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("localeName");
    QTest::addColumn<QString>("expected");

    QTest::newRow("M/D/YYYY in the C locale") << "11/30/2026"
                                              << "C"
                                              << "2026-11-30";
    QTest::newRow("M/D/YYYY without leading zeros") << "3/5/2024"
                                                    << "C"
                                                    << "2024-03-05";
    // ISO text is accepted as it stands, whatever the locale.
    QTest::newRow("ISO") << "2026-12-15"
                         << "C"
                         << "2026-12-15";
    QTest::newRow("C locale short form") << "5 Mar 2024"
                                         << "C"
                                         << "2024-03-05";
    // Under en_US the two-digit year 24 is read as 2024.
    QTest::newRow("US short form, two-digit year") << "3/5/24"
                                                   << "en_US"
                                                   << "2024-03-05";
    // 45 becomes 1945 while 24 becomes 2024, so the two-digit-year window's boundary lies between
    // these two years.
    QTest::newRow("two-digit year before the window") << "3/5/45"
                                                      << "en_US"
                                                      << "1945-03-05";
    QTest::newRow("US long form") << "Wednesday, March 5, 2025"
                                  << "en_US"
                                  << "2025-03-05";
    // An ambiguous date means what the user's own dates mean.
    QTest::newRow("British short form wins") << "03/05/2024"
                                             << "en_GB"
                                             << "2024-05-03";
    // Under en_GB, 11/30 cannot be day/month, because there is no month 30. It is still read as 30
    // November, so M/D/YYYY is tried when the locale's own form fails.
    QTest::newRow("British locale, US-only date") << "11/30/2026"
                                                  << "en_GB"
                                                  << "2026-11-30";
    // The German day.month.year form is read under de_DE.
    QTest::newRow("German with four-digit year") << "30.11.2026"
                                                 << "de_DE"
                                                 << "2026-11-30";
    // Blanks around the text are trimmed before parsing.
    QTest::newRow("surrounding blanks") << " 11/30/2026 "
                                        << "C"
                                        << "2026-11-30";
    // February 2024 has 29 days, so the 30th gives an empty result. It does not roll over into
    // March.
    QTest::newRow("impossible day") << "2/30/2024"
                                    << "C"
                                    << "";
    // 13 cannot be a month under en_US, and nothing else reads it, so the result is empty.
    QTest::newRow("month 13") << "13/5/2024"
                              << "en_US"
                              << "";
    QTest::newRow("not a date") << "TBD"
                                << "C"
                                << "";
    QTest::newRow("empty") << ""
                           << "C"
                           << "";
}

// QLocale is built from the row's locale name. The result is compared as plain text, so an empty
// string stands for "no date".
void tst_LineNumbers::estimateDate()
{
    QFETCH(QString, text);
    QFETCH(QString, localeName);
    QFETCH(QString, expected);
    QCOMPARE(qbxml::estimateDateText(text, QLocale(localeName)), expected);
}

// dateText pads month and day to two digits: 9 January becomes "2026-01-09". todayDateText is read
// back as ISO and compared with the current date.
void tst_LineNumbers::todayIsWrittenYearMonthDay()
{
    QCOMPARE(qbxml::dateText(QDate(2026, 1, 9)), QStringLiteral("2026-01-09"));
    const QString today = qbxml::todayDateText();
    QCOMPARE(QDate::fromString(today, Qt::ISODate), QDate::currentDate());
}

QTEST_GUILESS_MAIN(tst_LineNumbers)
#include "tst_linenumbers.moc"
