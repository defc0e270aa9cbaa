// SPDX-License-Identifier: GPL-3.0-or-later
#include "earlierimports.h"

#include "journal/importrecord.h"
#include "qbxml/exchange.h"
#include "qbxml/existingqueries.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/queries.h"

#include <QSet>

namespace importing {

namespace {

QString sameNameKey(const QString &name)
{
    return name.toCaseFolded();
}

QString transactionList(const QString &singular, const QString &plural, const QStringList &numbers)
{
    return (numbers.size() == 1 ? singular : plural) + QLatin1Char(' ')
        + numbers.join(QStringLiteral(", "));
}

} // namespace

bool EarlierImports::isRerun() const
{
    if (!estimates.isEmpty())
        return true;
    for (const journal::RunEntry &run : runs) {
        if (!run.changed(journal::Change::Created, QStringLiteral("Estimate")).isEmpty())
            return true;
    }
    return false;
}

bool EarlierImports::holdsPurchaseOrderFor(const QString &vendorName) const
{
    for (const qbxml::ExistingTransaction &order : purchaseOrders) {
        if (order.party.compare(vendorName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString EarlierImports::customValueKey(const QString &fieldName, const QString &itemFullName)
{
    return sameNameKey(journal::customValueName(fieldName, itemFullName));
}

QHash<QString, QString> EarlierImports::customValues() const
{
    // One pass over the runs, oldest first, so that the latest run's value stands: a job of
    // thousands of values is not searched once per value.
    QHash<QString, QString> values;
    for (const journal::RunEntry &run : runs) {
        for (const journal::RecordEntry &record : run.records) {
            if (record.objectType != u"DataExt" || record.change == journal::Change::None)
                continue;
            // A value that was removed is not held any more: the next one is added again.
            if (record.change == journal::Change::Deleted)
                values.remove(sameNameKey(record.name));
            else
                values.insert(sameNameKey(record.name), record.value);
        }
    }
    return values;
}

QString EarlierImports::description(const QString &jobName) const
{
    QString text;
    if (!runs.isEmpty())
        text += QStringLiteral("%1 has been imported into this company before:\n").arg(jobName);
    for (const journal::RunEntry &run : runs) {
        QStringList created;
        for (const journal::RecordEntry &record :
             run.changed(journal::Change::Created, QStringLiteral("Estimate")))
            created.append(QStringLiteral("estimate ") + record.name);
        for (const journal::RecordEntry &record :
             run.changed(journal::Change::Created, QStringLiteral("PurchaseOrder")))
            created.append(QStringLiteral("purchase order %1 (%2)").arg(record.name, record.party));
        const QString what = run.isUnanswered()
            ? QStringLiteral("sent, but its answer never came (what it created is what "
                             "QuickBooks holds)")
            : created.isEmpty() ? QStringLiteral("no estimate or purchase order")
                                : created.join(QStringLiteral(", "));
        text += QStringLiteral("  Run %1 (%2): %3\n")
                    .arg(run.number)
                    .arg(run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")), what);
    }
    QStringList estimateNumbers;
    for (const qbxml::ExistingTransaction &estimate : estimates)
        estimateNumbers.append(estimate.refNumber);
    QStringList orderNumbers;
    for (const qbxml::ExistingTransaction &order : purchaseOrders)
        orderNumbers.append(QStringLiteral("%1 (%2)").arg(order.refNumber, order.party));
    QStringList held;
    if (!estimateNumbers.isEmpty())
        held.append(transactionList(QStringLiteral("estimate"),
                                    QStringLiteral("estimates"),
                                    estimateNumbers));
    if (!orderNumbers.isEmpty())
        held.append(transactionList(QStringLiteral("purchase order"),
                                    QStringLiteral("purchase orders"),
                                    orderNumbers));
    text += held.isEmpty()
        ? QStringLiteral("QuickBooks holds no estimate or purchase order of it now.\n")
        : QStringLiteral("QuickBooks holds for %1: %2\n")
              .arg(jobName, held.join(QStringLiteral("; ")));
    return text;
}

EarlierImports findEarlierImports(const journal::Journal &journal,
                                  const processor::RequestProcessorFactory &factory,
                                  qbxml::JobState &state,
                                  common::UserInterface &ui)
{
    const qbxml::CustomerRecord &customer = state.records.customers[qbxml::customerIndex];
    EarlierImports earlier;
    const QList<journal::RunEntry> runs
        = journal.importsOfJob(customer.jobFullName, state.openCompanyFile);
    QSet<QString> created;
    // The vendors an unanswered run was sending purchase orders to: what it created is known
    // only to QuickBooks.
    QSet<QString> unansweredVendors;
    for (const journal::RunEntry &run : runs) {
        for (const journal::RecordEntry &record : run.records) {
            if (record.change == journal::Change::Created)
                created.insert(record.id);
            if (run.isUnanswered() && record.requestKind == u"PurchaseOrderAdd")
                unansweredVendors.insert(sameNameKey(record.name));
        }
        if (!journal.undoneBy(run.number))
            earlier.runs.append(run);
    }
    // A purchase order an undo of an update added again is the job's too, under its new id.
    const QHash<QString, qint64> ofJob
        = journal.transactionsOfJob(customer.jobFullName, state.openCompanyFile);
    for (auto transaction = ofJob.cbegin(); transaction != ofJob.cend(); ++transaction)
        created.insert(transaction.key());

    // Numbered on their own: the import's requests keep the ids they have without this look.
    qbxml::exchangeQuery(
        factory,
        state.settings.companyFile,
        state,
        ui,
        [](qbxml::RequestDocument &document) {
            qbxml::addEstimateQuery(document);
            qbxml::addPOQuery(document);
        },
        qbxml::QueryNumbering::OwnCount);
    earlier.estimates = qbxml::parseExistingEstimates(state.queryResponse, customer.jobFullName);
    earlier.purchaseOrders = qbxml::parseExistingPOs(state.queryResponse,
                                                     state.records.vendors,
                                                     customer.name,
                                                     customer.jobFullName);
    // Where the journal knows the job here, only what its runs created counts: another job of the
    // same customer and vendor has purchase orders of the same look. A run whose answer never
    // came may have created one for each vendor it was sending to: those QuickBooks holds count
    // as its, so that nothing is created twice.
    if (!runs.isEmpty()) {
        earlier.purchaseOrders.removeIf(
            [&created, &unansweredVendors](const qbxml::ExistingTransaction &order) {
                return !created.contains(order.txnId)
                    && !unansweredVendors.contains(sameNameKey(order.party));
            });
    }
    return earlier;
}

std::optional<journal::RunEntry> lastImportOfJob(const journal::Journal &journal,
                                                 const QString &jobName)
{
    const QList<journal::RunEntry> runs = journal.importsOfJob(jobName);
    if (runs.isEmpty())
        return std::nullopt;
    return runs.last();
}

} // namespace importing
