// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace processor::sandbox {

// A qbXML version as a number: major * 100 + minor (2.1 -> 201, 16.0 -> 1600).
int versionNumber(const QString &versionText);

// The versions a current QuickBooks Desktop accepts, oldest first ("1.0" ... "16.0").
const QStringList &supportedVersions();

// The simple types of qbXML (qbxmltypes*.xsd); Complex marks an element with child elements.
enum class ValueType {
    Complex,
    String,
    Id,
    Bool,
    Date,
    DateTime,
    Amount,
    Price,    // PRICETYPE; QUANTYPE and PERCENTTYPE have the same pattern
    Quantity, // QUANTYPE
    Percent,  // PERCENTTYPE
    Integer,
    Float, // FLOATTYPE: a decimal number or nothing
    Guid,
    Enumeration,
};

struct AttributeRule
{
    QString name;
    bool required = false;
    QStringList values; // allowed values; empty means any text
};

// One particle of a content model: an element, a sequence or a choice, with its occurrence
// bounds. The request check matches a request's elements against these; the handlers read the
// annotations (maximum length, reference target) from the rule each element matched.
struct Particle
{
    enum class Kind { Element, Sequence, Choice };
    Kind kind = Kind::Element;
    QString name;
    int minOccurs = 1;
    int maxOccurs = 1; // -1: unbounded
    ValueType type = ValueType::Complex;
    // The longest text QuickBooks stores in the field (characters); a longer one is answered
    // per request with status 3070, never as a parse failure. 0: no limit.
    int maxLength = 0;
    bool hasMinimum = false;
    bool hasMaximum = false;
    qint64 minimum = 0;
    qint64 maximum = 0;
    QStringList enumeration;
    // For a reference aggregate (ListID | FullName): the list it refers to.
    QString referenceList;
    // The qbXML version that introduced the element (versionNumber); 0: every version.
    int sinceVersion = 0;
    QList<AttributeRule> attributes;
    QList<Particle> children;
};

// The rule of a request type the sandbox understands (its *Rq element), or nullptr.
const Particle *requestRule(const QString &requestName);

// The names of every request type that has a rule.
QStringList ruledRequests();

// True when the text is a valid value of the simple type (enumerations aside).
bool isValidValue(ValueType type, const QString &text);

// True for the types whose values QuickBooks converts request by request: a truth value, a date,
// an amount, a price, a quantity or a percentage that does not convert fails its own request
// (statuses 3010, 3020, 3040), not the document. Every other check of the request (element
// names and order, required elements, enumerations, integers, ids) is made on the whole document.
bool isConvertedPerRequest(ValueType type);

} // namespace processor::sandbox
