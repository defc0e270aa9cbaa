// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qbxml {

// One value of a request document that QuickBooks would refuse.
struct GuardFinding
{
    int request = 0;    // the request's place in the document, counted from 0
    QString content;    // the request's content element: ItemNonInventoryAdd, EstimateAdd, ...
    QString path;       // the element below the content: "SalesAndPurchase/SalesPrice"
    int lineIndex = -1; // for an element inside a transaction line, the line's place (from 0)
    QString value;
    QString message; // what is wrong, in plain words
};

// The last guard before a request document is sent: every value of the requests the import
// writes is held to what the qbXML schema allows there (the patterns of its amount, price,
// quantity, percent, date and truth types, the enumerations, each element's longest text) and
// every request to the elements it requires. QuickBooks refuses a whole document for one value
// that breaks the schema ("QuickBooks found an error when parsing the provided XML text
// stream."), so a finding here means nothing may be sent.
//
// The rules are this program's own knowledge of the schema for the elements its builders write;
// an element the guard has no rule for is a finding too, so that a new element cannot slip past
// it. The tests hold the rules to the schema itself.
//
// The text is read as a stream, so a large job's document is checked without a tree.
QList<GuardFinding> guardRequestText(const QString &requestText);

// The guard's rule for one value as the request writer writes it: the finding's text for the value
// of the element at the path below the content element ("SalesAndPurchase/SalesPrice" below
// "ItemNonInventoryAdd"), or an empty text when QuickBooks takes it. guardRequestText applies the
// same rules to a whole text; the writer applies them per value (RequestDocument::guardFindings),
// and the tests hold the two to each other.
QString guardValue(const QString &content, const QString &path, const QString &value);
// The same, the content element and the path given as one text, as the request writer keeps it
// while it writes ("ItemNonInventoryAdd/SalesAndPurchase/SalesPrice").
QString guardElementValue(const QString &element, const QString &value);

// The elements a request's content element must hold, and the finding's text for one missing.
QStringList requiredElements(const QString &content);
QString missingElementMessage(const QString &name);

// The longest text the schema allows for the element at the path below the content element
// ("CustomerAdd", "BillAddress/City"); 0 when the schema sets no limit or has no such element.
int maxTextLength(const QString &content, const QString &path);

} // namespace qbxml
