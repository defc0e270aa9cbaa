// SPDX-License-Identifier: GPL-3.0-or-later
//
// The request document writes its text as the builders append, without a tree. Its text must be
// byte for byte what a DOM of the same elements gives (QDomDocument::toString(-1)), which is what
// QuickBooks has always been sent: each case here is built both ways and compared.
#include "qbxml/requestdocument.h"

#include <QDomDocument>
#include <QTest>

#include <stdexcept>

using namespace qbxml;

namespace {

// The same document built twice: by the request writer, and as a DOM the way the writer's
// elements would be made in a tree.
class Twin
{
public:
    // Pairs the writer's handle with the DOM element that stands for it, so each builder below
    // acts on both at once. For a request with content, tree is the content element and not the
    // request element, so later children land where the writer puts them.
    struct Element
    {
        RequestElement written;
        QDomElement tree;
    };

    // m_counter is declared before m_document, so it is initialized first and is already zero when
    // the document's constructor receives it. The DOM half builds the envelope the writer must
    // match: QBXML holding QBXMLMsgsRq, whose onError attribute is spelled from the same OnError
    // value.
    explicit Twin(OnError onError = OnError::ContinueOnError)
        : m_document(m_counter, onError)
    {
        QDomElement root = m_tree.createElement(QStringLiteral("QBXML"));
        m_tree.appendChild(root);
        m_messages = m_tree.createElement(QStringLiteral("QBXMLMsgsRq"));
        m_messages.setAttribute(QStringLiteral("onError"),
                                onError == OnError::StopOnError
                                    ? QStringLiteral("stopOnError")
                                    : QStringLiteral("continueOnError"));
        root.appendChild(m_messages);
    }

    // The writer is called first because appendRequest advances the shared counter. Only after
    // that does m_counter hold the new request's id for the DOM's requestID attribute. Swapping
    // the two steps would give every tree request an id one lower than the written one.
    Element request(const QString &name, const QString &content = QString())
    {
        Element element{m_document.appendRequest(name, content), QDomElement()};
        QDomElement request = m_tree.createElement(name);
        request.setAttribute(QStringLiteral("requestID"), QString::number(m_counter));
        m_messages.appendChild(request);
        element.tree = request;
        // With no content name, as for a query, children go straight into the request element.
        // Otherwise they go into a content element nested inside it, e.g. VendorAddRq > VendorAdd.
        if (!content.isEmpty()) {
            element.tree = m_tree.createElement(content);
            request.appendChild(element.tree);
        }
        return element;
    }

    // The parent is taken by value; only its handle and DOM element are used. The new child is
    // appended under the parent on both sides, in the same order.
    Element element(Element parent, const QString &name)
    {
        Element element{m_document.appendElement(parent.written, name), m_tree.createElement(name)};
        parent.tree.appendChild(element.tree);
        return element;
    }

    // The DOM is given the value after RequestDocument::xmlSafeText, not the raw value. The
    // comparison therefore requires the writer to drop or change unsafe characters exactly as
    // xmlSafeText does, and then escape the result as the DOM would.
    void text(Element parent, const QString &name, const QString &value)
    {
        m_document.appendText(parent.written, name, value);
        QDomElement element = m_tree.createElement(name);
        element.appendChild(m_tree.createTextNode(RequestDocument::xmlSafeText(value)));
        parent.tree.appendChild(element);
    }

    // A reference is written as the named element holding a single FullName child. That child
    // carries the cleaned value, as in text().
    void reference(Element parent, const QString &name, const QString &fullName)
    {
        m_document.appendReference(parent.written, name, fullName);
        QDomElement element = m_tree.createElement(name);
        QDomElement full = m_tree.createElement(QStringLiteral("FullName"));
        full.appendChild(m_tree.createTextNode(RequestDocument::xmlSafeText(fullName)));
        element.appendChild(full);
        parent.tree.appendChild(element);
    }

    RequestDocument &document() { return m_document; }
    // An indent of -1 gives the DOM's text with no line breaks or indentation, the form the
    // writer's text is compared against.
    QString treeText() const { return m_tree.toString(-1); }
    // After each request this holds the id that request was given, since the writer advances it.
    qint64 counter() const { return m_counter; }

private:
    qint64 m_counter = 0;
    RequestDocument m_document;
    QDomDocument m_tree;
    QDomElement m_messages;
};

// A note's fields, one line each, to compare notes whole.
QStringList noteFields(const RequestNote &note)
{
    // The id is turned into text so all eight fields compare as one QStringList, and a failing
    // QCOMPARE shows which field differs.
    return {QString::number(note.requestId),
            note.requestKind,
            note.recordType,
            note.recordName,
            note.party,
            note.recordId,
            note.value,
            note.before};
}

} // namespace

class tst_RequestWriting : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreWrittenAsTheTreeWritesThem_data();
    void valuesAreWrittenAsTheTreeWritesThem();
    void shapesAreWrittenAsTheTreeWritesThem();
    void manyRequestsAndTakingTheText();
    void noTextKeptGivesTheSameFindingsAndNotes();
    void appendingToAClosedElementIsRefused();
    void notesReadBackAsNoted();
};

// Each row is one value, written in three places by the test below. The rows cover: nothing to
// escape; the characters that need escaping; '>' with and without brackets before it; entity text
// that must stay literal; quotes; line-end and blank characters; non-ASCII text inside and beyond
// the basic plane; characters XML cannot hold at all.
void tst_RequestWriting::valuesAreWrittenAsTheTreeWritesThem_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << QString();
    QTest::newRow("plain") << QStringLiteral("Cabinets:Base");
    QTest::newRow("less than") << QStringLiteral("a<b");
    QTest::newRow("greater than") << QStringLiteral("a>b");
    // These rows vary what comes before '>': one bracket, two, three, brackets split by a space,
    // and '>' before the brackets. The writer has to decide each '>' exactly as the DOM does.
    QTest::newRow("greater than after one bracket") << QStringLiteral("]>");
    QTest::newRow("end of a CDATA section") << QStringLiteral("x]]>y");
    QTest::newRow("three brackets") << QStringLiteral("]]]>");
    QTest::newRow("brackets apart") << QStringLiteral("] ]>");
    QTest::newRow("greater than first") << QStringLiteral(">]]");
    QTest::newRow("ampersand") << QStringLiteral("Smith & Sons");
    QTest::newRow("reference as text") << QStringLiteral("&amp; &#60; &lt;");
    QTest::newRow("quotes") << QStringLiteral("2\"x4\" 'stud'");
    QTest::newRow("carriage return") << QStringLiteral("one\rtwo");
    QTest::newRow("line break") << QStringLiteral("one\r\ntwo\nthree");
    QTest::newRow("tab") << QStringLiteral("\tindented\t");
    QTest::newRow("spaces") << QStringLiteral("  both ends  ");
    QTest::newRow("Latin-1") << QStringLiteral("caf\u00e9 \u00bd\u00a0\u00ff");
    QTest::newRow("beyond Latin-1") << QStringLiteral("\u2013 \u20ac \u4e2d");
    QTest::newRow("surrogate pair") << QStringLiteral("\U0001F600 ok");
    // QChar(0) and QChar(0x7) are appended separately so the NUL is part of the value. These, like
    // \x1A, lone surrogates and U+FFFE/U+FFFF, are characters XML 1.0 cannot carry, so both sides
    // depend on xmlSafeText here.
    QTest::newRow("forbidden controls") << QStringLiteral("555\x1A-01") + QChar(0) + QChar(0x7);
    QTest::newRow("lone surrogates")
        << QString(QChar(0xD800)) + QStringLiteral("x") + QChar(0xDC00);
    QTest::newRow("non-characters") << QStringLiteral("a") + QChar(0xFFFE) + QChar(0xFFFF);
    QTest::newRow("everything") << QStringLiteral(
        "<a href=\"x\">&]]>\r\n\t\u00e9\u20ac\U0001F600</a>\x01");
}

// The same value goes through each way a value can be written: a direct text child of the content
// element, a text inside a nested container, and the FullName of a reference.
void tst_RequestWriting::valuesAreWrittenAsTheTreeWritesThem()
{
    QFETCH(QString, value);
    Twin twin;
    const Twin::Element add
        = twin.request(QStringLiteral("VendorAddRq"), QStringLiteral("VendorAdd"));
    twin.text(add, QStringLiteral("Name"), value);
    const Twin::Element address = twin.element(add, QStringLiteral("VendorAddress"));
    twin.text(address, QStringLiteral("Addr1"), value);
    twin.reference(add, QStringLiteral("ParentRef"), value);
    QCOMPARE(twin.document().toString(), twin.treeText());
}

void tst_RequestWriting::shapesAreWrittenAsTheTreeWritesThem()
{
    // Nothing yet: the envelope, the messages element empty.
    {
        Twin twin;
        // With no requests the messages element has no children and is written self-closed, as the
        // DOM writes an empty element.
        QCOMPARE(twin.document().toString(), twin.treeText());
        QCOMPARE(twin.document().toString(),
                 QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>"));
    }
    Twin twin(OnError::StopOnError);
    // A query without content; a request whose content stays empty; containers left empty,
    // nested, and closed by appending to an element further out; a container holding only a
    // container; values on both sides of a nested container.
    twin.request(QStringLiteral("EstimateQueryRq"));
    twin.request(QStringLiteral("AccountAddRq"), QStringLiteral("AccountAdd"));
    const Twin::Element query = twin.request(QStringLiteral("EstimateQueryRq"));
    const Twin::Element filter = twin.element(query, QStringLiteral("EntityFilter"));
    twin.text(filter, QStringLiteral("FullName"), QStringLiteral("A:B"));
    twin.text(query, QStringLiteral("IncludeLineItems"), QStringLiteral("true"));
    const Twin::Element add
        = twin.request(QStringLiteral("EstimateAddRq"), QStringLiteral("EstimateAdd"));
    // BillAddress is left empty and is closed only because Outer is appended after it to the same
    // parent.
    twin.element(add, QStringLiteral("BillAddress"));
    const Twin::Element outer = twin.element(add, QStringLiteral("Outer"));
    const Twin::Element inner = twin.element(outer, QStringLiteral("Inner"));
    twin.element(inner, QStringLiteral("Innermost"));
    // Appending After to outer must first close Innermost and then Inner, two levels at once.
    twin.text(outer, QStringLiteral("After"), QStringLiteral("1"));
    const Twin::Element line = twin.element(add, QStringLiteral("EstimateLineAdd"));
    twin.reference(line, QStringLiteral("ItemRef"), QStringLiteral("Cabinets"));
    // An empty value still produces an element, so Desc is compared as the DOM writes an element
    // with an empty text node.
    twin.text(line, QStringLiteral("Desc"), QString());
    twin.element(line, QStringLiteral("Empty"));
    twin.text(add, QStringLiteral("Memo"), QStringLiteral("last"));
    // The text so far, asked in the middle, leaves the document as it was.
    QCOMPARE(twin.document().toString(), twin.treeText());
    // A step after the mid-way toString proves that asking for the text did not close the elements
    // that were still open.
    twin.element(add, QStringLiteral("Trailing"));
    QCOMPARE(twin.document().toString(), twin.treeText());
    // takeText must give the same text as toString, including the closing tags of everything still
    // open.
    QCOMPARE(twin.document().takeText(), twin.treeText());
}

void tst_RequestWriting::manyRequestsAndTakingTheText()
{
    Twin twin;
    // Queries are added when index % 7 == 0, so for indices 0, 7, …, 595 there are 86 of them.
    // Together with the 600 adds that makes 686 requests, each with its own note and id.
    for (int index = 0; index < 600; ++index) {
        const Twin::Element add = twin.request(QStringLiteral("ItemNonInventoryAddRq"),
                                               QStringLiteral("ItemNonInventoryAdd"));
        twin.text(add, QStringLiteral("Name"), QStringLiteral("Item %1").arg(index));
        twin.reference(add, QStringLiteral("ParentRef"), QStringLiteral("Vendor:Group"));
        const Twin::Element both = twin.element(add, QStringLiteral("SalesAndPurchase"));
        // One add in three (index 0, 3, …) keeps its SalesAndPurchase container empty. That mixes
        // empty and filled containers across the run.
        if (index % 3 != 0)
            twin.text(both,
                      QStringLiteral("SalesDesc"),
                      QStringLiteral("2\"x4\" & <%1>").arg(index));
        if (index % 7 == 0)
            twin.request(QStringLiteral("EstimateQueryRq"));
    }
    const QString expected = twin.treeText();
    QCOMPARE(twin.document().toString(), expected);
    // Every request has a note, including the content-less queries: 600 + 86 = 686.
    QCOMPARE(twin.document().notes().size(), 600 + 86);
    QCOMPARE(twin.document().takeText(), expected);

    // Taken, the document is the envelope again and keeps its settings and notes: the next
    // request continues the ids.
    QCOMPARE(twin.document().toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"/></QBXML>"));
    // After takeText the counter is not reset. This request gets id 687 and its note is added to
    // the 686 already kept.
    twin.document().appendRequest(QStringLiteral("EstimateQueryRq"));
    QCOMPARE(twin.document().toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"><EstimateQueryRq "
                            "requestID=\"%1\"/></QBXMLMsgsRq></QBXML>")
                 .arg(twin.counter()));
    QCOMPARE(twin.counter(), 600 + 86 + 1);
    QCOMPARE(twin.document().notes().size(), 600 + 86 + 1);
}

void tst_RequestWriting::noTextKeptGivesTheSameFindingsAndNotes()
{
    // The same filling is run on a document that keeps its text and on one that keeps none, so
    // their findings and notes can be compared.
    const auto fill = [](RequestDocument &document) {
        // An amount QuickBooks cannot read, on the second line; a vendor without its name.
        RequestElement add = document.appendRequest(QStringLiteral("EstimateAddRq"),
                                                    QStringLiteral("EstimateAdd"));
        // note() is the note of the request just appended; its recordName is set here as a
        // request's builder would set it.
        document.note().recordName = QStringLiteral("A:B");
        document.appendReference(add, QStringLiteral("CustomerRef"), QStringLiteral("A:B"));
        // The second line's amount has a thousands separator. The test expects a finding on that
        // line, with lineIndex 1 counted from zero.
        for (const QString &amount : {QStringLiteral("1.00"), QStringLiteral("1,000.00")}) {
            const RequestElement line
                = document.appendElement(add, QStringLiteral("EstimateLineAdd"));
            document.appendText(line, QStringLiteral("Amount"), amount);
        }
        add = document.appendRequest(QStringLiteral("VendorAddRq"), QStringLiteral("VendorAdd"));
        // A 22-digit phone and no Name element; the expected findings include one whose path is
        // Name.
        document.appendText(add, QStringLiteral("Phone"), QString(22, QLatin1Char('5')));
    };
    qint64 counter = 0;
    RequestDocument written(counter);
    fill(written);
    qint64 checkCounter = 0;
    RequestDocument check(checkCounter);
    // keepNoText is called before any append, so this document records findings and notes without
    // building any text.
    check.keepNoText();
    fill(check);

    // The reference findings come from checking the finished text as a whole. Both documents must
    // report the same ones, in the same order and field by field, while they build.
    const QList<GuardFinding> expected = guardRequestText(written.toString());
    QCOMPARE(expected.size(), 3);
    for (RequestDocument *document : {&written, &check}) {
        const QList<GuardFinding> &findings = document->guardFindings();
        QCOMPARE(findings.size(), expected.size());
        for (qsizetype index = 0; index < findings.size(); ++index) {
            QCOMPARE(findings.at(index).request, expected.at(index).request);
            QCOMPARE(findings.at(index).path, expected.at(index).path);
            QCOMPARE(findings.at(index).lineIndex, expected.at(index).lineIndex);
            QCOMPARE(findings.at(index).value, expected.at(index).value);
            QCOMPARE(findings.at(index).message, expected.at(index).message);
        }
        QCOMPARE(document->notes().size(), 2);
        QCOMPARE(document->notes().first().recordName, QStringLiteral("A:B"));
        QCOMPARE(document->notes().last().requestKind, QStringLiteral("VendorAdd"));
    }
    QCOMPARE(expected.at(0).lineIndex, 1);
    QCOMPARE(expected.at(2).path, QStringLiteral("Name"));
    // With no text kept, both toString and takeText give an empty string, even though findings and
    // notes were still recorded.
    QCOMPARE(check.toString(), QString());
    QCOMPARE(check.takeText(), QString());
}

void tst_RequestWriting::appendingToAClosedElementIsRefused()
{
    qint64 counter = 0;
    RequestDocument document(counter);
    const RequestElement add
        = document.appendRequest(QStringLiteral("EstimateAddRq"), QStringLiteral("EstimateAdd"));
    const RequestElement first = document.appendElement(add, QStringLiteral("EstimateLineAdd"));
    // Starting a second line under the same parent closes the first one. From then on, first is a
    // closed handle.
    document.appendElement(add, QStringLiteral("EstimateLineAdd"));
    // The first line was closed when the second began: its text cannot be reopened.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             document.appendText(first, QStringLiteral("Desc"), QString()));
    // A new request closes the whole previous request, so add itself is refused afterwards too.
    document.appendRequest(QStringLiteral("EstimateQueryRq"));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, document.appendElement(add, QStringLiteral("Memo")));
    // A default-constructed RequestElement refers to no open element and is refused the same way.
    QVERIFY_THROWS_EXCEPTION(std::logic_error,
                             document.appendText(RequestElement(),
                                                 QStringLiteral("Memo"),
                                                 QString()));
    // Nothing was written for the refused elements.
    QCOMPARE(document.toString(),
             QStringLiteral("<QBXML><QBXMLMsgsRq onError=\"continueOnError\"><EstimateAddRq "
                            "requestID=\"1\"><EstimateAdd><EstimateLineAdd/><EstimateLineAdd/>"
                            "</EstimateAdd></EstimateAddRq><EstimateQueryRq requestID=\"2\"/>"
                            "</QBXMLMsgsRq></QBXML>"));
}

void tst_RequestWriting::notesReadBackAsNoted()
{
    // recordType is always derived with recordTypeOf from the kind, so notes built whole and notes
    // filled in later agree on it.
    const auto note = [](qint64 id,
                         const QString &kind,
                         const QString &name,
                         const QString &party = QString(),
                         const QString &recordId = QString(),
                         const QString &value = QString(),
                         const QString &before = QString()) {
        RequestNote made;
        made.requestId = id;
        made.requestKind = kind;
        made.recordType = recordTypeOf(kind);
        made.recordName = name;
        made.party = party;
        made.recordId = recordId;
        made.value = value;
        made.before = before;
        return made;
    };
    const QString item = QStringLiteral("Caf\u00e9 Cabinets:Base \U0001F600");
    // The id 9000000000 does not fit in 32 bits and checks that ids are kept whole. The values
    // include text beyond the basic plane and a JSON-like before value.
    const QList<RequestNote> noted{
        note(1, QStringLiteral("AccountAdd"), QStringLiteral("Job Costs")),
        note(2, QStringLiteral("ItemNonInventoryAdd"), item),
        // A custom value's name ends in its item, with the field's name before it.
        note(3,
             QStringLiteral("DataExtAdd"),
             QStringLiteral("Cost Code of ") + item,
             item,
             QString(),
             QStringLiteral("12-100")),
        note(4, QStringLiteral("DataExtAdd"), QStringLiteral("Unit of ") + item, item),
        note(5,
             QStringLiteral("DataExtMod"),
             QStringLiteral("Cost Code of ") + item,
             item,
             QString(),
             QStringLiteral("12-200"),
             QStringLiteral("12-100")),
        // The name is the party, a name that does not end in it, no name beside a party.
        note(6,
             QStringLiteral("EstimateAdd"),
             QStringLiteral("Smith:Kitchen"),
             QStringLiteral("Smith:Kitchen")),
        note(7,
             QStringLiteral("PurchaseOrderAdd"),
             QStringLiteral("Acme Ltd"),
             QStringLiteral("Acme")),
        note(8, QStringLiteral("PurchaseOrderAdd"), QString(), QStringLiteral("Acme")),
        note(9,
             QStringLiteral("ItemNonInventoryMod"),
             item,
             QString(),
             QStringLiteral("80-1"),
             QString(),
             QStringLiteral("{\"a\":1}")),
        note(Q_INT64_C(9000000000),
             QStringLiteral("TxnDel"),
             QStringLiteral("1-2"),
             QString(),
             QStringLiteral("1-2")),
        note(11, QStringLiteral("ListDel"), QString()),
    };
    // Each note is read three ways: by at(), by requestId(index), and by iterating. The iteration
    // must visit exactly expected.size() notes, in order.
    const auto expectEach = [](const RequestNotes &notes, const QList<RequestNote> &expected) {
        QCOMPARE(notes.size(), expected.size());
        for (qsizetype index = 0; index < expected.size(); ++index) {
            QCOMPARE(noteFields(notes.at(index)), noteFields(expected.at(index)));
            QCOMPARE(notes.requestId(index), expected.at(index).requestId);
        }
        qsizetype index = 0;
        for (const RequestNote &read : notes)
            QCOMPARE(noteFields(read), noteFields(expected.at(index++)));
        QCOMPARE(index, expected.size());
    };

    // Appended whole, and filled in after appending as a request's builder does.
    RequestNotes appended;
    // filled imitates a builder: append a note with only id and kind, then set the other fields
    // through last().
    RequestNotes filled;
    for (const RequestNote &one : noted) {
        appended.append(one);
        filled.append(note(one.requestId, one.requestKind, QString()));
        RequestNote &last = filled.last();
        last.recordName = one.recordName;
        last.party = one.party;
        last.recordId = one.recordId;
        last.value = one.value;
        last.before = one.before;
    }
    expectEach(appended, noted);
    expectEach(filled, noted);
    // copy is taken before squeeze. It is checked again later to show that squeezing and later
    // edits of filled leave it unchanged.
    const RequestNotes copy = filled;
    filled.squeeze();
    expectEach(filled, noted);
    expectEach(copy, noted);

    // What a record held before, set afterwards on a note kept compact and on the one still
    // open, and taken away again.
    QList<RequestNote> changed = noted;
    changed[1].before = QStringLiteral("{\"b\":2}");
    changed[4].before.clear();
    changed.last().before = QStringLiteral("gone");
    // Index 1 is an earlier note, and the last index is the note appended last. Index 4 is set to
    // an empty string, which must read back as empty.
    appended.setBefore(1, changed.at(1).before);
    appended.setBefore(4, QString());
    appended.setBefore(noted.size() - 1, changed.last().before);
    expectEach(appended, changed);

    // The last note opened again after squeezing is changed alone.
    filled.last().recordName = QStringLiteral("Renamed");
    changed = noted;
    changed.last().recordName = QStringLiteral("Renamed");
    expectEach(filled, changed);
    // Appending after squeeze and after reopening the last note must keep all earlier notes
    // intact.
    filled.append(note(12, QStringLiteral("VendorAdd"), QStringLiteral("V")));
    changed.append(note(12, QStringLiteral("VendorAdd"), QStringLiteral("V")));
    expectEach(filled, changed);
    expectEach(copy, noted);

    filled.clear();
    QVERIFY(filled.isEmpty());
    // After clear, isEmpty holds and iteration yields nothing, because begin equals end.
    QCOMPARE(filled.begin(), filled.end());
}

QTEST_GUILESS_MAIN(tst_RequestWriting)
#include "tst_requestwriting.moc"
