// SPDX-License-Identifier: GPL-3.0-or-later
// The last guard before a document is sent, held to the qbXML schema itself: for every element the
// import writes, the guard and xmllint agree on the longest text, on numbers, dates and
// enumerations, so that the guard refuses what QuickBooks would refuse and nothing else.
#include "common/windows1252.h"
#include "qbxml/documentguard.h"
#include "qbxml/requestdocument.h"
#include "support/clirunner.h"
#include "support/schemacheck.h"

#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

using testsupport::runCli;

namespace {

// A leaf element of one request, the tag of that request's content element, and the slash-joined
// path of tags from below the content element down to the leaf.
struct Leaf
{
    // QDomElement is a shared handle into the parsed document, so setText through it edits the
    // document itself; addCase depends on that.
    QDomElement element;
    QString content;
    QString path;
};

// Walks depth first. An element without child elements is a leaf even when it holds text. Each
// step down appends the child's tag to the path, so a leaf B under A is recorded as "A/B".
void collectLeaves(const QDomElement &element,
                   const QString &content,
                   const QString &path,
                   QList<Leaf> &leaves)
{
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
    // The document element is QBXML and its first child is the messages element. Each child of
    // that is a request, and each request's first child element is its content.
    const QDomElement messages = document.documentElement().firstChildElement();
    for (QDomElement request = messages.firstChildElement(); !request.isNull();
         request = request.nextSiblingElement()) {
        const QDomElement content = request.firstChildElement();
        for (QDomElement child = content.firstChildElement(); !child.isNull();
             child = child.nextSiblingElement())
            collectLeaves(child, content.tagName(), child.tagName(), leaves);
    }
    QList<Leaf> distinct;
    QSet<QString> seen;
    // Only the first leaf seen for each content/path pair is kept, so a request repeated for many
    // job lines adds one case per element kind instead of one per line.
    for (const Leaf &leaf : std::as_const(leaves)) {
        if (!seen.contains(leaf.content + QLatin1Char('/') + leaf.path)) {
            seen.insert(leaf.content + QLatin1Char('/') + leaf.path);
            distinct.append(leaf);
        }
    }
    return distinct;
}

// Drops every child, then adds a single text node; empty text still gives an empty text node.
void setText(QDomElement element, const QString &text)
{
    while (element.hasChildNodes())
        element.removeChild(element.firstChild());
    element.appendChild(element.ownerDocument().createTextNode(text));
}

// Logs are stored in Windows-1252. A missing log gives an empty string, which setContent then
// refuses in the callers.
QString readLog(const QTemporaryDir &home, const QString &name)
{
    QFile file(home.filePath(name));
    return file.open(QIODevice::ReadOnly) ? common::decodeWindows1252(file.readAll()) : QString();
}

// Writes the source element's children below the target through the request writer, every
// third value spoiled with the next of the spoilers.
void replay(qbxml::RequestDocument &document,
            const QDomElement &source,
            qbxml::RequestElement target,
            int &leaf,
            const QStringList &spoilers)
{
    for (QDomElement child = source.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        // An element with child elements becomes an aggregate through appendElement. The recursion
        // passes on the same leaf counter, so counting continues across the whole document.
        if (!child.firstChildElement().isNull()) {
            replay(document, child, document.appendElement(target, child.tagName()), leaf, spoilers);
            continue;
        }
        // Leaves 0, 3, 6, … are spoiled, taking spoiler index/3 modulo the list size: with ten
        // spoilers, leaf 3 gets spoiler 1 and leaf 30 wraps back to spoiler 0.
        const int index = leaf++;
        const QString value
            = index % 3 == 0 ? spoilers.at((index / 3) % spoilers.size()) : child.text();
        document.appendText(target, child.tagName(), value);
    }
}

// Each finding becomes one line, so that comparing two QStringLists names the first finding that
// differs.
QStringList findingLines(const QList<qbxml::GuardFinding> &findings)
{
    QStringList lines;
    for (const qbxml::GuardFinding &finding : findings)
        lines.append(QStringLiteral("%1 %2/%3 line %4 value \"%5\": %6")
                         .arg(finding.request)
                         .arg(finding.content, finding.path)
                         .arg(finding.lineIndex)
                         .arg(finding.value, finding.message));
    return lines;
}

} // namespace

// Builds the example job's request documents once through the command line, then holds the guard
// against xmllint and against the request writer on edited copies of them.
class tst_DocumentGuard : public QObject
{
    Q_OBJECT

private:
    // The temporary directory serves as home for the settings and the logs, and is removed with
    // the test object.
    QTemporaryDir m_home;
    // Request documents of the example job: the first import (additions) and the second
    // (modifications), with a custom field.
    QStringList m_documents;

    // Cases are requests with one value changed. All of them go into one document, one request
    // per line, so that xmllint runs once and names the lines it refuses; the guard names the
    // requests it refuses. The two must agree case by case.
    struct Case
    {
        QString label;
        QString request;
    };
    QList<Case> m_cases;

    // Writes the value into the shared document and serialises the request that encloses the leaf,
    // found by climbing until the parent is QBXMLMsgsRq. It then restores the old text, so that
    // every later case starts from the import's own values.
    void addCase(const Leaf &leaf, const QString &value)
    {
        const QString original = leaf.element.text();
        setText(leaf.element, value);
        QString request;
        QTextStream stream(&request);
        QDomNode requestNode = leaf.element;
        while (!requestNode.parentNode().isNull()
               && requestNode.parentNode().nodeName() != QLatin1String("QBXMLMsgsRq"))
            requestNode = requestNode.parentNode();
        // An indent of -1 adds no whitespace, and simplified() then folds any remaining newlines
        // into spaces. That keeps each case on one line, which the line-to-case mapping in
        // expectAgreement depends on.
        requestNode.save(stream, -1);
        stream.flush();
        setText(leaf.element, original);
        // The label quotes at most 40 characters of the value, so that cases such as the long
        // length texts stay readable in failure messages.
        m_cases.append(
            {QStringLiteral("%1/%2 = \"%3\"").arg(leaf.content, leaf.path, value.left(40)),
             request.simplified()});
    }

    void expectAgreement()
    {
        QString text = QStringLiteral("<QBXML>\n<QBXMLMsgsRq onError=\"continueOnError\">\n");
        for (const Case &entry : std::as_const(m_cases))
            text += entry.request + QLatin1Char('\n');
        text += QStringLiteral("</QBXMLMsgsRq>\n</QBXML>\n");
        // An empty optional means xmllint could not be run, and the test is skipped rather than
        // failed.
        const std::optional<QString> schemaErrors = testsupport::qbxmlSchemaErrors(text);
        if (!schemaErrors)
            QSKIP("xmllint is not installed");
        // Lines of the document: 1 and 2 open it, case i stands on line i + 3.
        QSet<int> refusedBySchema;
        static const QRegularExpression lineOf(QStringLiteral(":(\\d+): "));
        for (const QString &error : schemaErrors->split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch found = lineOf.match(error);
            if (found.hasMatch() && error.contains(QLatin1String("validity error")))
                refusedBySchema.insert(found.captured(1).toInt() - 3);
        }
        QSet<int> refusedByGuard;
        // The guard numbers requests from zero in document order, which is the same index as the
        // case list.
        for (const qbxml::GuardFinding &finding : qbxml::guardRequestText(text))
            refusedByGuard.insert(finding.request);
        // With no cases the loop below would pass without checking anything.
        QVERIFY(!m_cases.isEmpty());
        for (int index = 0; index < m_cases.size(); ++index) {
            QVERIFY2(refusedBySchema.contains(index) == refusedByGuard.contains(index),
                     qPrintable(QStringLiteral("%1: guard %2, xmllint %3")
                                    .arg(m_cases.at(index).label)
                                    .arg(refusedByGuard.contains(index) ? QStringLiteral("refuses")
                                                                        : QStringLiteral("passes"),
                                         refusedBySchema.contains(index)
                                             ? QStringLiteral("refuses")
                                             : QStringLiteral("passes"))));
        }
        m_cases.clear();
    }

private slots:
    void initTestCase()
    {
        // Both variables are set before any command-line run, so that the settings and the logs go
        // to the temporary home.
        qputenv("CORVIX_HOME", m_home.path().toLocal8Bit());
        qputenv("CORVIX_SETTINGS", m_home.filePath(QStringLiteral("settings.ini")).toLocal8Bit());
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"),
                    m_home.filePath(QStringLiteral("settings.ini")));
        // The copied settings are given owner read and write, so the settings command below can
        // change them.
        QFile::setPermissions(m_home.filePath(QStringLiteral("settings.ini")),
                              QFile::ReadOwner | QFile::WriteOwner);
        // Together the four values switch on one custom field mapped to a column of the job. "Use
        // Custom" belongs to Program Settings and the rest to CustomFields.
        for (const auto &[key, value] : {std::pair{"Use Custom", "1"},
                                         std::pair{"Field1", "Cost Code"},
                                         std::pair{"MapCol1", "2"},
                                         std::pair{"MapRow1", "1"}}) {
            const QString section = QLatin1String(key) == QLatin1String("Use Custom")
                ? QStringLiteral("Program Settings")
                : QStringLiteral("CustomFields");
            // Every setting has to be stored (exit status 0), or the documents below would lack
            // the custom field.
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
        for (int run = 0; run < 2; ++run) {
            // The second run imports everything again (it modifies the items the first one
            // created); what matters here is the document sent.
            QStringList arguments{QStringLiteral("--processor"),
                                  QStringLiteral("sandbox"),
                                  QStringLiteral("import"),
                                  job};
            if (run > 0)
                arguments << QStringLiteral("--rerun") << QStringLiteral("all");
            runCli(arguments);
            // The request log is read after each run, so m_documents holds the first import's
            // document and then the second's.
            m_documents.append(readLog(m_home, QStringLiteral("XMLreq.log")));
        }
        // These checks make sure the documents hold the request kinds the later tests edit: adds,
        // mods and the custom field's DataExtAdd.
        QVERIFY(m_documents.first().contains(QLatin1String("ItemNonInventoryAddRq")));
        QVERIFY(m_documents.last().contains(QLatin1String("ItemNonInventoryModRq")));
        QVERIFY(m_documents.first().contains(QLatin1String("DataExtAddRq")));
    }

    // The unedited documents produce no findings, so a refusal in the later tests comes from the
    // one value changed.
    void importedDocumentsPass()
    {
        for (const QString &text : std::as_const(m_documents))
            QVERIFY(qbxml::guardRequestText(text).isEmpty());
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
                // A length of 0 means no limit is known for that element, and it gets no cases. A
                // limit of 41 gives cases of 41 and 42 x's.
                const int length = qbxml::maxTextLength(leaf.content, leaf.path);
                if (length == 0)
                    continue;
                ++limited;
                addCase(leaf, QString(length, QLatin1Char('x')));
                addCase(leaf, QString(length + 1, QLatin1Char('x')));
            }
            // More than 20 limited elements per document, so a lookup that returned 0 everywhere
            // cannot pass with no cases at all.
            QVERIFY(limited > 20);
            expectAgreement();
        }
    }

    void valuesAreReadAsTheSchemaReadsThem()
    {
        // Candidates near the edges of the decimal patterns: words, currency and percent signs,
        // grouping, a bare point at either end, signs, digit counts at and past the limits, an
        // exponent, blanks, non-ASCII digits and empty. The test asserts only that the guard and
        // xmllint agree on each one.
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
                                  QStringLiteral("-"),
                                  QStringLiteral("+.50"),
                                  QStringLiteral("1.2.3"),
                                  QStringLiteral("1e5"),
                                  QStringLiteral("5 "),
                                  QStringLiteral("\u0661\u0662"),
                                  QString()};
        // Keyed by the last path segment, so a value list applies wherever that element is nested.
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
        // Every key has to meet at least one leaf in some document; otherwise a renamed element
        // would silently lose its cases.
        QSet<QString> tried;
        for (const QString &text : std::as_const(m_documents)) {
            QDomDocument document;
            QVERIFY(document.setContent(text));
            for (const Leaf &leaf : distinctLeaves(document)) {
                const QString name = leaf.path.section(QLatin1Char('/'), -1);
                for (const QString &value : valuesByLeaf.value(name))
                    addCase(leaf, value);
                if (valuesByLeaf.contains(name))
                    tried.insert(name);
            }
            expectAgreement();
        }
        QCOMPARE(tried.size(), valuesByLeaf.size());
    }

    // The writer holds each value to the guard's rules as it writes it; the guard over the whole
    // text is the oracle. Both imports' documents are written again value by value, a third of
    // the values spoiled, with a request that lacks a required element and an element no rule
    // knows: the writer's findings must be the text guard's, finding for finding.
    void writerGuardsEachValueAsTheTextGuardDoes()
    {
        // One spoiler each for a word where a number goes, a text longer than any limit, empty, an
        // impossible date, an enumeration word, a boolean word, grouped digits, characters XML has
        // to escape, a tab and a line break.
        const QStringList spoilers{QStringLiteral("two"),
                                   QString(5000, QLatin1Char('x')),
                                   QString(),
                                   QStringLiteral("2026-02-30"),
                                   QStringLiteral("Expenses"),
                                   QStringLiteral("yes"),
                                   QStringLiteral("1,250.00"),
                                   QStringLiteral("Caf\u00e9 & <Co> \"quoted\""),
                                   QStringLiteral("tab\there"),
                                   QStringLiteral("1\r\n2")};
        // The document written again, with its text or (as the job's check writes it) with none.
        const auto write = [&spoilers](qbxml::RequestDocument &document,
                                       const QDomDocument &source) {
            // The counter starts at 0 for each write, so the full and the text-less documents
            // spoil the same leaves with the same spoilers.
            int leaf = 0;
            const QDomElement messages = source.documentElement().firstChildElement();
            for (QDomElement request = messages.firstChildElement(); !request.isNull();
                 request = request.nextSiblingElement()) {
                const QDomElement content = request.firstChildElement();
                const qbxml::RequestElement target
                    = document.appendRequest(request.tagName(), content.tagName());
                if (content.tagName() == QLatin1String("VendorAdd")) {
                    // Without its Name, and with an element the import never writes.
                    QDomElement shorter = content.cloneNode().toElement();
                    shorter.removeChild(shorter.firstChildElement(QStringLiteral("Name")));
                    replay(document, shorter, target, leaf, spoilers);
                    document.appendText(target, QStringLiteral("Other1"), QStringLiteral("x"));
                    continue;
                }
                replay(document, content, target, leaf, spoilers);
            }
        };
        for (const QString &text : std::as_const(m_documents)) {
            QDomDocument source;
            QVERIFY(source.setContent(text));
            // The counter supplies the request ids; a fresh one per document starts the ids over.
            qint64 counter = 0;
            qbxml::RequestDocument document(counter);
            write(document, source);
            const QList<qbxml::GuardFinding> written = document.guardFindings();
            const QString whole = document.takeText();
            // The text guard run over the finished text is the expected answer; the findings
            // collected while writing have to match it line for line.
            const QStringList expected = findingLines(qbxml::guardRequestText(whole));
            // More than 30 findings shows that the spoilers actually landed on guarded elements.
            QVERIFY2(expected.size() > 30, qPrintable(QString::number(expected.size())));
            QCOMPARE(findingLines(written), expected);
            // Asked again after takeText, the findings are unchanged.
            QCOMPARE(findingLines(document.guardFindings()), expected);

            qint64 checkCounter = 0;
            qbxml::RequestDocument check(checkCounter);
            // With keepNoText the document writes no text but has to find the same faults in the
            // values and keep the same number of notes.
            check.keepNoText();
            write(check, source);
            QCOMPARE(findingLines(check.guardFindings()), expected);
            QCOMPARE(check.notes().size(), document.notes().size());
            QCOMPARE(check.takeText(), QString());
        }
    }

    void unknownElementsAndMissingOnesAreFindings()
    {
        QString text = m_documents.first();
        // The insertion needs the first document to hold an empty Memo element; an unknown element
        // after it has to be a finding.
        text.replace(QLatin1String("<Memo></Memo>"),
                     QLatin1String("<Memo></Memo><Other1>x</Other1>"));
        QVERIFY(!qbxml::guardRequestText(text).isEmpty());
        QString withoutName = m_documents.first();
        // Removing the Name that opens VendorAdd leaves a request without a required element, and
        // the first finding has to name that content.
        withoutName.replace(QRegularExpression(QStringLiteral("<VendorAdd><Name>[^<]*</Name>")),
                            QStringLiteral("<VendorAdd>"));
        const QList<qbxml::GuardFinding> findings = qbxml::guardRequestText(withoutName);
        QVERIFY(!findings.isEmpty());
        QCOMPARE(findings.first().content, QStringLiteral("VendorAdd"));
    }
};

QTEST_GUILESS_MAIN(tst_DocumentGuard)
#include "tst_documentguard.moc"
