// SPDX-License-Identifier: GPL-3.0-or-later
#include "processor/sandbox/companyfile.h"
#include "processor/sandbox/qbxmlrules.h"
#include "processor/sandbox/recordfields.h"

#include <QRegularExpression>
#include <QTest>

using processor::sandbox::CompanyFile;
using processor::sandbox::ValueType;

// The sandbox reads names and decimals by hand where it once asked Qt's case folding and the
// schema's patterns; these hold the hand-written readers to those as oracles.
class tst_SandboxValues : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot fills a table of rows and QtTest runs the test slot of the same name once
    // per row, so every row is its own case in the test output.
    void nameKeysFoldAsUnicodeDoes_data();
    void nameKeysFoldAsUnicodeDoes();
    void decimalsReadAsTheSchemaPatterns_data();
    void decimalsReadAsTheSchemaPatterns();
    void pricesKeptAsWrittenBack_data();
    void pricesKeptAsWrittenBack();
};

void tst_SandboxValues::nameKeysFoldAsUnicodeDoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty") << QString();
    QTest::newRow("lower case") << QStringLiteral("lumber 2x4");
    QTest::newRow("capitals") << QStringLiteral("Lumber 2X4 @ Yard");
    QTest::newRow("capital last") << QStringLiteral("deck Z");
    // Brackets, @, backquote and braces sit right next to the ASCII capitals in the code table, so
    // a reader that folds by comparing against an A-Z range shows an off-by-one at its ends here.
    QTest::newRow("symbols around the capitals") << QStringLiteral("[A]@{Z}`a~");
    // The remaining rows go beyond ASCII, where simply shifting A-Z leaves letters such as É and Ñ
    // unchanged while the oracle folds them.
    QTest::newRow("Latin-1 capitals") << QString::fromUtf8("CAFÉ Ñandú");
    QTest::newRow("sharp s") << QString::fromUtf8("Straße");
    QTest::newRow("dotted capital I") << QString::fromUtf8("İstanbul");
    QTest::newRow("title-case digraph") << QString::fromUtf8("ǅemal");
    QTest::newRow("Greek final sigma") << QString::fromUtf8("ΟΔΟΣ");
    // U+10400 is stored in a QString as a surrogate pair, so the hand-written reader has to fold
    // the two code units as one character to match the oracle.
    QTest::newRow("outside the basic plane") << QString::fromUtf8("Tile \U00010400");
}

void tst_SandboxValues::nameKeysFoldAsUnicodeDoes()
{
    QFETCH(QString, name);
    // The oracle is Qt's case folding of the whole string, and the hand-written key has to equal
    // it on every row, including the empty one.
    QCOMPARE(CompanyFile::nameKey(name), name.toCaseFolded());
}

void tst_SandboxValues::decimalsReadAsTheSchemaPatterns_data()
{
    QTest::addColumn<QString>("text");
    // Each C string serves both as the row name and as the data. The lengths straddle the limits:
    // 13 digits is the most an amount allows and 14 is one too many, 10 and 11 digits do the same
    // for a price, and 5 and 6 decimals do the same for a price's fraction.
    for (const char *text : {"",
                             "0",
                             "12.50",
                             "12.5",
                             "12.",
                             ".50",
                             "-1.00",
                             "+3",
                             "+",
                             "--1",
                             "1,250.00",
                             "1e2",
                             "1234567890123",
                             "12345678901234",
                             "1234567890",
                             "12345678901",
                             "1.12345",
                             "1.123456",
                             "12.50\n",
                             "12.50\n\n",
                             "12.50\r\n",
                             "\n",
                             " 1",
                             "1 ",
                             "0x1F"})
        QTest::newRow(text) << QString::fromLatin1(text);
    // [0-9] in the patterns matches ASCII digits only, so a reader that accepts any Unicode digit
    // would pass this row while the oracle refuses it.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("١٢");
}

void tst_SandboxValues::decimalsReadAsTheSchemaPatterns()
{
    QFETCH(QString, text);
    // Amount has an optional sign, 1 to 13 digits and, optionally, exactly two decimals. The whole
    // value is optional, so empty matches. "12.5" fails here and passes the price pattern. PCRE's
    // $ also matches before one final newline, so "12.50\n" and even "\n" match, while "12.50\n\n"
    // and "12.50\r\n" do not; the reader has to copy that.
    const QRegularExpression amount(QStringLiteral(R"(^([+-]?[0-9]{1,13}(\.[0-9]{2})?)?$)"));
    // Price has 1 to 10 digits and 1 to 5 decimals, with the same optional sign and the same
    // optional whole.
    const QRegularExpression price(QStringLiteral(R"(^([+-]?[0-9]{1,10}(\.[0-9]{1,5})?)?$)"));
    QCOMPARE(isValidValue(ValueType::Amount, text), amount.match(text).hasMatch());
    // Price, quantity and percent values share one pattern, so all three have to read alike.
    for (const ValueType type : {ValueType::Price, ValueType::Quantity, ValueType::Percent})
        QCOMPARE(isValidValue(type, text), price.match(text).hasMatch());
}

void tst_SandboxValues::pricesKeptAsWrittenBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    // Each row is the text as given and the text priceText should keep for writing back.
    const struct
    {
        const char *text;
        const char *kept;
    } rows[] = {
        {"12", "12.00"},      {"12.5", "12.50"}, {"0012.3400", "12.34"}, {"1.23456", "1.23456"},
        {"1.230000", "1.23"}, {".5", "0.50"},    {"5.", "5.00"},         {"+5", "5.00"},
        {"-1.10", "-1.10"},   {"0", "0.00"},     {"000", "0.00"},        {"-0", "0.00"},
        {"-000.000", "0.00"}, {" 7 ", "7.00"},   {"-.", "-."},           {"", ""},
        {"-", "-"},           {".", "."},        {"1e2", "1e2"},         {"1,250.00", "1,250.00"},
        {"12.5.1", "12.5.1"},
    };
    for (const auto &row : rows)
        QTest::newRow(row.text) << QString::fromLatin1(row.text) << QString::fromLatin1(row.kept);
}

void tst_SandboxValues::pricesKeptAsWrittenBack()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(processor::sandbox::priceText(text), kept);
}

QTEST_GUILESS_MAIN(tst_SandboxValues)
#include "tst_sandboxvalues.moc"
