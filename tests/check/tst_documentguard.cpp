// SPDX-License-Identifier: GPL-3.0-or-later
// The last guard before a document is sent, held to the qbXML schema itself: for every element the
// import writes, the guard and xmllint agree on the longest text, on numbers, dates and
// enumerations, so that the guard refuses what QuickBooks would refuse and nothing else.
#include "check/documentguard.h"
#include "common/windows1252.h"
#include "support/clirunner.h"
#include "support/schemacheck.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using testsupport::runCli;

namespace {

// One leaf element of a request's content, with the content element's tag name and the
// slash-joined tag path from the content's child down to it. Content and path together are the key
// that check::maxTextLength and the messages use.
struct Leaf
{
    // A QDomElement is a handle into its document, so changing this element's text changes the
    // document the leaf was collected from.
    QDomElement element;
    QString content;
    QString path;
};

// Walks depth first and appends only elements without child elements, lengthening the path by each
// child's tag. For example, content "VendorAdd" with a child A that holds B gives path "A/B".
void collectLeaves(const QDomElement &element,
                   const QString &content,
                   const QString &path,
                   QList<Leaf> &leaves)
{
    // An element holding only text, or nothing at all, has no child element and so counts as a
    // leaf.
    if (element.firstChildElement().isNull()) {
        leaves.append({element, content, path});
        return;
    }
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        collectLeaves(child,
                      content,
                      path.isEmpty() ? child.tagName() : path + QLatin1Char('/') + child.tagName(),
                      leaves);
    }
}

// The leaves of every request's content element, one per distinct content and path.
QList<Leaf> distinctLeaves(const QDomDocument &document)
{
    QList<Leaf> leaves;
    // The document element's first child holds the requests. Each request's first child element is
    // its content, and that element's tag name becomes Leaf::content.
    const QDomElement messages = document.documentElement().firstChildElement();
    for (QDomElement request = messages.firstChildElement(); !request.isNull();
         request = request.nextSiblingElement()) {
        const QDomElement content = request.firstChildElement();
        for (QDomElement child = content.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            collectLeaves(child, content.tagName(), child.tagName(), leaves);
    }
    // Keeps only the first leaf for each content/path pair. Many requests of one kind, such as
    // item additions, then test each of their elements once instead of once per request.
    QList<Leaf> distinct;
    QSet<QString> seen;
    for (const Leaf &leaf : std::as_const(leaves)) {
        if (!seen.contains(leaf.content + QLatin1Char('/') + leaf.path)) {
            seen.insert(leaf.content + QLatin1Char('/') + leaf.path);
            distinct.append(leaf);
        }
    }
    return distinct;
}

// Removes every child node first, so the element ends up holding exactly one text node with the
// new value.
void setText(QDomElement element, const QString &text)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

// Decodes the log as Windows-1252. A missing or unreadable file gives an empty string, so the
// contains checks in initTestCase fail instead of crashing.
QString readLog(const QTemporaryDir &home, const QString &name)
{
    QFile file(home.filePath(name));
    return file.open(QIODevice::ReadOnly) ? common::decodeWindows1252(file.readAll()) : QString();
}

} // namespace

class tst_DocumentGuard : public QObject
{
    Q_OBJECT

private:
    // The data folder passed as CORVIX_HOME, where each import leaves its XMLreq.log.
    QTemporaryDir m_home;
    // Request documents of the example job: the first import (additions) and the second
    // (modifications), with a custom field.
    QStringList m_documents;

    // Whether the guard and the schema agree on the document with the leaf set to the value.
    void expectAgreement(QDomDocument &document, const Leaf &leaf, const QString &value)
    {
        // The old text is put back right after serializing. Every later call therefore starts from
        // the document as imported, and only the serialized text carries the trial value.
        const QString original = leaf.element.text();
        setText(leaf.element, value);
        // An indent of -1 adds no whitespace, so the trial value reaches both checkers exactly as
        // set.
        const QString text = document.toString(-1);
        setText(leaf.element, original);
        const std::optional<QString> schemaErrors = testsupport::qbxmlSchemaErrors(text);
        // qbxmlSchemaErrors gives no value when xmllint cannot be run; the rest of the test
        // function is then skipped instead of failed.
        if (!schemaErrors)
            QSKIP("xmllint is not installed");
        const QList<check::GuardFinding> findings = check::guardRequestText(text);
        // Agreement means both pass or both refuse; their messages need not match. On a mismatch
        // the message shows the element, the first 40 characters of the value, the guard's first
        // finding and xmllint's errors.
        QVERIFY2(findings.isEmpty() == schemaErrors->isEmpty(),
                 qPrintable(
                     QStringLiteral("%1/%2 = \"%3\": guard %4, xmllint %5")
                         .arg(leaf.content, leaf.path, value.left(40))
                         .arg(findings.isEmpty() ? QStringLiteral("passes")
                                                 : findings.first().message,
                              schemaErrors->isEmpty() ? QStringLiteral("passes") : *schemaErrors)));
    }

private slots:
    void initTestCase()
    {
        // Points the program's data folder and settings file into the temporary folder for every
        // run of the CLI below.
        qputenv("CORVIX_HOME", m_home.path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_home.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                    m_home.filePath(QStringLiteral("settings.ini")));
        // QFile::copy keeps the source's permissions, so the copy is made owner-writable before
        // the settings commands write to it.
        QFile::setPermissions(m_home.filePath(QStringLiteral("settings.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        // Turns custom fields on and maps custom field 1, "Cost Code", with MapCol1 2 and MapRow1
        // 1. This makes the second import send a DataExtAddRq.
        for (const auto &[key, value] : {std::pair{"Use Custom", "1"},
                                         std::pair{"Field1", "Cost Code"},
                                         std::pair{"MapCol1", "2"},
                                         std::pair{"MapRow1", "1"}}) {
            // "Use Custom" is a key of Program Settings; the other three keys belong to
            // CustomFields.
            const QString section = QLatin1String(key) == QLatin1String("Use Custom")
                ? QStringLiteral("Program Settings")
                : QStringLiteral("CustomFields");
            QCOMPARE(runCli({QStringLiteral("settings"),
                             QStringLiteral("set"),
                             section,
                             QLatin1String(key),
                             QLatin1String(value)})
                         .status,
                     0);
        }
        const QString job = m_home.filePath(QStringLiteral("kitchen-remodel.txt"));
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"), job);
        // Imports the same job twice into the same sandbox company. The first run sends additions
        // and the second sends modifications. XMLreq.log is read after each run to capture the
        // document that run sent.
        for (int run = 0; run < 2; ++run) {
            // The second run's custom values exist already and come back as errors; what
            // matters here is the document sent.
            runCli({QStringLiteral("--processor"),
                    QStringLiteral("sandbox"),
                    QStringLiteral("import"),
                    job});
            m_documents.append(readLog(m_home, QStringLiteral("XMLreq.log")));
        }
        // Makes sure the documents under test hold the add form, the mod form and the custom-field
        // request.
        QVERIFY(m_documents.first().contains(QLatin1String("ItemNonInventoryAddRq")));
        QVERIFY(m_documents.last().contains(QLatin1String("ItemNonInventoryModRq")));
        QVERIFY(m_documents.last().contains(QLatin1String("DataExtAddRq")));
    }

    void importedDocumentsPass()
    {
        // The documents the import itself built must raise no finding at all.
        for (const QString &text : std::as_const(m_documents))
            QVERIFY(check::guardRequestText(text).isEmpty());
    }

    // Each element at its longest text passes both, one character more fails both.
    void textLengthsAreTheSchemas()
    {
        for (const QString &text : std::as_const(m_documents)) {
            QDomDocument document;
            QVERIFY(document.setContent(text));
            const QList<Leaf> leaves = distinctLeaves(document);
            int limited = 0;
            for (const Leaf &leaf : leaves) {
                // A 0 from maxTextLength marks an element without a text limit, and such elements
                // are skipped.
                const int length = check::maxTextLength(leaf.content, leaf.path);
                if (length == 0)
                    continue;
                ++limited;
                // At the limit, for example 31 characters where the limit is 31, both must pass;
                // with one character more, both must refuse.
                expectAgreement(document, leaf, QString(length, QLatin1Char('x')));
                expectAgreement(document, leaf, QString(length + 1, QLatin1Char('x')));
            }
            // Demanding more than 20 limited elements per document catches a leaf walk or length
            // table that has quietly become nearly empty.
            QVERIFY(limited > 20);
        }
    }

    void valuesAreReadAsTheSchemaReadsThem()
    {
        // Numbers written with words, currency and percent signs, grouping commas, a trailing or
        // leading point, a leading space, explicit signs, many integer digits and five or six
        // decimals, plus the empty string. Each one is set into every numeric leaf in turn.
        const QStringList numbers{QStringLiteral("two"),
                                  QStringLiteral("$10.00"),
                                  QStringLiteral("6.25%"),
                                  QStringLiteral("1,250.00"),
                                  QStringLiteral("10."),
                                  QStringLiteral(".5"),
                                  QStringLiteral(" 5"),
                                  QStringLiteral("-3.5"),
                                  QStringLiteral("+3.50"),
                                  QStringLiteral("12345678901"),
                                  QStringLiteral("1234567890123.00"),
                                  QStringLiteral("12345678901234"),
                                  QStringLiteral("1.12345"),
                                  QStringLiteral("1.123456"),
                                  QString()};
        // Keyed by the leaf's own tag, so an element with this name is tried under every content
        // that has it. The dates are one in day/month/year order, a day February lacks, one in
        // year-month-day order, and an empty one.
        const QHash<QString, QStringList> valuesByLeaf{
            {QStringLiteral("Quantity"), numbers},
            {QStringLiteral("Rate"), numbers},
            {QStringLiteral("Amount"), numbers},
            {QStringLiteral("MarkupRate"), numbers},
            {QStringLiteral("Price"), numbers},
            {QStringLiteral("SalesPrice"), numbers},
            {QStringLiteral("PurchaseCost"), numbers},
            {QStringLiteral("TaxRate"), numbers},
            {QStringLiteral("TxnDate"),
             {QStringLiteral("30/11/2026"),
              QStringLiteral("2026-02-30"),
              QStringLiteral("2026-11-30"),
              QString()}},
            {QStringLiteral("AccountType"),
             {QStringLiteral("Expenses"), QStringLiteral("CostOfGoodsSold"), QString()}},
            {QStringLiteral("IsActive"),
             {QStringLiteral("yes"), QStringLiteral("true"), QStringLiteral("0")}},
        };
        // Records which names occurred in some document. The final comparison then fails if a
        // listed name appears in none, instead of letting it pass untried.
        QSet<QString> tried;
        for (const QString &text : std::as_const(m_documents)) {
            QDomDocument document;
            QVERIFY(document.setContent(text));
            for (const Leaf &leaf : distinctLeaves(document)) {
                // section(-1) takes the last path segment, so "A/B" gives "B" and a one-tag path
                // gives itself.
                const QString name = leaf.path.section(QLatin1Char('/'), -1);
                // For a name not in the table, value() gives an empty list, so the leaf is not
                // tried.
                for (const QString &value : valuesByLeaf.value(name))
                    expectAgreement(document, leaf, value);
                if (valuesByLeaf.contains(name))
                    tried.insert(name);
            }
        }
        QCOMPARE(tried.size(), valuesByLeaf.size());
    }

    void unknownElementsAndMissingOnesAreFindings()
    {
        QString text = m_documents.first();
        // Puts an element the guard does not know right after each empty Memo. If no empty Memo
        // existed, the text would be unchanged; it would pass the guard, as importedDocumentsPass
        // shows, and the check would fail.
        text.replace(QLatin1String("<Memo></Memo>"),
                     QLatin1String("<Memo></Memo><Other1>x</Other1>"));
        QVERIFY(!check::guardRequestText(text).isEmpty());
        QString withoutName = m_documents.first();
        // Deletes the Name directly after each opening VendorAdd tag, with [^<]* matching its
        // text.
        withoutName.replace(QRegularExpression(QStringLiteral("<VendorAdd><Name>[^<]*</Name>")),
                            QStringLiteral("<VendorAdd>"));
        const QList<check::GuardFinding> findings = check::guardRequestText(withoutName);
        QVERIFY(!findings.isEmpty());
        // The first finding must name VendorAdd as the content whose element is missing.
        QCOMPARE(findings.first().content, QStringLiteral("VendorAdd"));
    }
};

QTEST_GUILESS_MAIN(tst_DocumentGuard)
#include "tst_documentguard.moc"
