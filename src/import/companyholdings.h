// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace settings {
struct ProgramSettings;
}

namespace importing {

// The names a job asks QuickBooks about, by list.
struct CompanyQuestions
{
    QStringList accounts;
    QStringList customers; // the customer, the customer:job, and the vendors' names
    QStringList vendors;   // the vendors, and the customer's name
    QStringList items;
    QStringList salesTaxItems;
    QString estimatesOf; // the customer:job whose estimates are asked for
};

// What QuickBooks holds of those names. Names are kept in lower case: QuickBooks compares them
// without letter case.
struct CompanyHoldings
{
    bool reached = false;
    QString failure; // why QuickBooks could not be asked, when it could not

    QSet<QString> accounts;
    QSet<QString> customers;
    QSet<QString> vendors;
    QSet<QString> items;
    QHash<QString, QString> salesTaxRates; // sales-tax item -> its rate
    QStringList estimateNumbers;           // of the customer:job's estimates
    // What each item holds of the values an item modification sends, by the element's path below
    // the item's record ("SalesAndPurchase/SalesPrice", "ParentRef/FullName").
    QHash<QString, QHash<QString, QString>> itemValues;

    static QString key(const QString &name) { return name.toLower(); }
};

// One exchange of read-only queries on the query channel (accounts, customers, vendors,
// non-inventory and sales-tax items by full name, and the estimates of the customer:job);
// nothing is added, changed or deleted. Its request ids come from a counter of its own, so that
// the import's ids stay what they would be without the check. A failure of the exchange is
// caught and kept in the holdings' failure text.
CompanyHoldings askCompany(const processor::RequestProcessorFactory &factory,
                           const settings::ProgramSettings &settings,
                           const CompanyQuestions &questions);

} // namespace importing
