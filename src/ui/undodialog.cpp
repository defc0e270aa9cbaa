// SPDX-License-Identifier: GPL-3.0-or-later
#include "undodialog.h"

#include "ui/kit/uiresources.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

QString counted(qsizetype count, const QString &one, const QString &many)
{
    // The count picks the word: counted(1, "record", "records") gives "1 record", and counted(3,
    // ...) gives "3 records"; 0 also takes the plural.
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// A folded group of the table: its caption counts its records.
QTreeWidgetItem *addGroup(QTreeWidget *table, const QString &caption, qsizetype count)
{
    // For the caption "Delete" and a count of 4, the group row reads "Delete (4)". It is a
    // top-level row whose records are added as its children.
    auto *group = new QTreeWidgetItem(table, {QStringLiteral("%1 (%2)").arg(caption).arg(count)});
    QFont bold = table->font();
    bold.setBold(true);
    group->setFont(0, bold);
    // Spanning the first column lets the caption run across the Name and Details columns instead
    // of being cut off at the first column's width.
    group->setFirstColumnSpanned(true);
    return group;
}

QString runText(const journal::RunEntry &run)
{
    // When the run has no company name, the company file's name without its folder and last
    // extension stands in; for example "shop.main.qbw" gives "shop.main". The time is shown in
    // local time to the minute.
    return QStringLiteral("run %1 (the import of %2 on %3 into %4)")
        .arg(run.number)
        .arg(run.jobName,
             run.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
             run.companyName.isEmpty() ? QFileInfo(run.companyFile).completeBaseName()
                                       : run.companyName);
}

// The undo's report lines, by what happened: the words each line begins with.
const QStringList outcomeVerbs = {QStringLiteral("Not put back"),
                                  QStringLiteral("Not removed"),
                                  QStringLiteral("Put back"),
                                  QStringLiteral("Deleted"),
                                  QStringLiteral("Removed"),
                                  QStringLiteral("Kept"),
                                  QStringLiteral("Left")};

} // namespace

// The table is built once, on the first call. A type missing from it is returned unchanged, so
// "Invoice" stays "Invoice".
QString recordTypeText(const QString &objectType)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("PurchaseOrder"), QStringLiteral("Purchase order")},
        {QStringLiteral("Estimate"), QStringLiteral("Estimate")},
        {QStringLiteral("ItemNonInventory"), QStringLiteral("Item")},
        {QStringLiteral("ItemSalesTax"), QStringLiteral("Sales-tax item")},
        {QStringLiteral("Vendor"), QStringLiteral("Vendor")},
        {QStringLiteral("Customer"), QStringLiteral("Customer")},
        {QStringLiteral("Account"), QStringLiteral("Account")},
        {QStringLiteral("DataExt"), QStringLiteral("Custom value")},
        {QStringLiteral("DataExtDef"), QStringLiteral("Custom field")},
    };
    return texts.value(objectType, objectType);
}

UndoDialog::UndoDialog(const undo::UndoPlan &plan, QWidget *parent)
    : QDialog(parent)
    , m_plan(plan)
{
    setObjectName(QStringLiteral("UndoDialog"));
    setWindowTitle(QStringLiteral("Undo an Import - Run %1").arg(plan.run.number));
    setWindowIcon(applicationIcon());
    setFont(formFont());
    setSizeGripEnabled(true);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LblUndoSummary"));
    m_summary->setWordWrap(true);
    m_summary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_table = new QTreeWidget(this);
    m_table->setObjectName(QStringLiteral("LvUndo"));
    m_table->setHeaderLabels(
        {QStringLiteral("Record"), QStringLiteral("Name"), QStringLiteral("Details")});
    m_table->setAlternatingRowColors(true);
    m_table->setUniformRowHeights(true);
    m_table->header()->setStretchLastSection(true);

    auto *buttons = new QDialogButtonBox(this);
    m_undo = buttons->addButton(QStringLiteral("&Undo"), QDialogButtonBox::AcceptRole);
    m_undo->setObjectName(QStringLiteral("CmdUndo"));
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    // Deleting cannot be taken back: Enter alone does not do it.
    m_cancel->setDefault(true);
    // Both buttons are disabled before the signal goes out, so that the undo cannot be chosen
    // twice or the dialog cancelled while the caller is still working. showOutcome() or
    // showFailure() turns Cancel back on as Close.
    connect(m_undo, &QPushButton::clicked, this, [this] {
        m_undo->setEnabled(false);
        m_cancel->setEnabled(false);
        emit undoChosen();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_summary);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(760, 440);
    // fillPlan() needs m_summary, m_table and m_undo, so it runs only after all three exist. Focus
    // goes to Cancel after it, in line with Cancel being the default button.
    fillPlan();
    m_cancel->setFocus();
}

void UndoDialog::fillPlan()
{
    // The summary is built in pieces. With 2 deletions and 1 restoration it reads "Undoing run …
    // deletes 2 records, puts back 1 record as they were." Only the kinds the plan holds are
    // named.
    QString text = QStringLiteral("Undoing %1 ").arg(runText(m_plan.run));
    if (m_plan.isEmpty()) {
        text += QStringLiteral("has nothing to delete or put back.");
        // A plan with nothing to do keeps Undo disabled, so Cancel is the only way out.
        m_undo->setEnabled(false);
    } else {
        QStringList parts;
        if (!m_plan.deletions.isEmpty())
            parts.append(QStringLiteral("deletes ")
                         + counted(m_plan.deletions.size(),
                                   QStringLiteral("record"),
                                   QStringLiteral("records")));
        if (!m_plan.restorations.isEmpty())
            parts.append(QStringLiteral("puts back ")
                         + counted(m_plan.restorations.size(),
                                   QStringLiteral("record"),
                                   QStringLiteral("records"))
                         + QStringLiteral(" as they were"));
        if (!m_plan.customValues.isEmpty())
            parts.append(QStringLiteral("takes back ")
                         + counted(m_plan.customValues.size(),
                                   QStringLiteral("custom value"),
                                   QStringLiteral("custom values")));
        text += parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    }
    // The sentence about left records is added whether or not the plan is empty, because records
    // can be left even when nothing else happens. One record gives "One record is left as it is";
    // three give "3 records are left as it is".
    if (!m_plan.left.isEmpty())
        text += QStringLiteral(" %1 as it is (see below why).")
                    .arg(m_plan.left.size() == 1
                             ? QStringLiteral("One record is left")
                             : QStringLiteral("%1 records are left").arg(m_plan.left.size()));
    if (!m_plan.deletions.isEmpty())
        text += QStringLiteral("\nDeleted records cannot be brought back.");
    // The prompt is added only when there is something to do, which matches the Undo button being
    // enabled.
    if (!m_plan.isEmpty())
        text += QStringLiteral(" Choose Undo to go ahead.");
    m_summary->setText(text);

    // The table is cleared first so that the groups below are the only rows. The groups follow in
    // a fixed order: Delete, Put back, Custom values, then Left as it is.
    m_table->clear();
    if (!m_plan.deletions.isEmpty()) {
        QTreeWidgetItem *group
            = addGroup(m_table, QStringLiteral("Delete"), m_plan.deletions.size());
        for (const undo::UndoStep &step : m_plan.deletions)
            new QTreeWidgetItem(group,
                                {recordTypeText(step.record.objectType),
                                 step.record.name,
                                 step.record.party});
    }
    if (!m_plan.restorations.isEmpty()) {
        QTreeWidgetItem *group
            = addGroup(m_table, QStringLiteral("Put back"), m_plan.restorations.size());
        for (const undo::UndoStep &step : m_plan.restorations) {
            // Estimates and purchase orders are compared against the journal's type names, so a
            // restored one is described by its lines and header rather than by its values.
            const bool transaction = step.record.objectType == u"Estimate"
                || step.record.objectType == u"PurchaseOrder";
            // A record the import deleted is added again, and its text says so. A transaction gets
            // its lines and header back, and any other record gets its earlier values back. Each
            // text holds %1, which is filled with the run number below.
            const QString what = step.record.change == journal::Change::Deleted
                ? QStringLiteral("added again as it was before run %1; QuickBooks gives it a "
                                 "new number")
                : transaction ? QStringLiteral("its lines and header as before run %1")
                              : QStringLiteral("the values it had before run %1");
            new QTreeWidgetItem(group,
                                {recordTypeText(step.record.objectType),
                                 step.record.name,
                                 what.arg(m_plan.run.number)});
        }
    }
    if (!m_plan.customValues.isEmpty()) {
        QTreeWidgetItem *group
            = addGroup(m_table, QStringLiteral("Custom values"), m_plan.customValues.size());
        for (const undo::UndoStep &step : m_plan.customValues) {
            // A value the import created, or one with no earlier value, is taken away. Any other
            // value is set back to its earlier text; for example, a before value of "Net 30" shows
            // as set back to "Net 30".
            const bool added
                = step.record.change == journal::Change::Created || step.record.before.isEmpty();
            new QTreeWidgetItem(group,
                                {recordTypeText(step.record.objectType),
                                 step.record.name,
                                 added
                                     ? QStringLiteral("removed")
                                     : QStringLiteral("set back to \"%1\"").arg(step.record.before)});
        }
    }
    if (!m_plan.left.isEmpty()) {
        QTreeWidgetItem *group
            = addGroup(m_table, QStringLiteral("Left as it is"), m_plan.left.size());
        for (const QString &line : m_plan.left) {
            // Each left line is split at its first ": " into a name and a reason. For example,
            // "Vendor A: edited since the import" gives the name "Vendor A" and the details
            // "edited since the import". A line without ": " goes wholly into the Name column.
            const qsizetype colon = line.indexOf(QStringLiteral(": "));
            new QTreeWidgetItem(group,
                                {QString(),
                                 colon < 0 ? line : line.left(colon),
                                 colon < 0 ? QString() : line.mid(colon + 2)});
        }
    }
    // Room for the record's type beside the groups' fold marks, and for long item names.
    m_table->setColumnWidth(0, 150);
    // The widths are set after the rows are filled, and are set again on every fill.
    m_table->setColumnWidth(1, 380);
}

void UndoDialog::showOutcome(const QStringList &lines, qint64 undoRun)
{
    QHash<QString, QStringList> byVerb;
    QStringList others;
    // Each report line is matched against outcomeVerbs in that list's order. A verb counts only
    // when a space or colon follows it, so a line beginning "Deletedx" falls to the errors.
    for (const QString &line : lines) {
        const auto verb
            = std::find_if(outcomeVerbs.cbegin(), outcomeVerbs.cend(), [&line](const QString &word) {
                  return line.startsWith(word + QLatin1Char(' '))
                      || line.startsWith(word + QLatin1Char(':'));
              });
        if (verb == outcomeVerbs.cend())
            others.append(line);
        else
            byVerb[*verb].append(line.mid(verb->size()).remove(0, 1).trimmed());
    }
    QStringList parts;
    // The counts follow outcomeVerbs' order, not the order of the report, and are lowercased. For
    // example, three Deleted lines and one Kept line give "deleted 3, kept 1".
    for (const QString &verb : outcomeVerbs) {
        if (byVerb.contains(verb))
            parts.append(QStringLiteral("%1 %2").arg(verb.toLower()).arg(byVerb.value(verb).size()));
    }
    QString text = QStringLiteral("Run %1 was undone").arg(m_plan.run.number);
    // A run number of 0 or less means the journal did not record the undo, and the text says so
    // instead of naming a run.
    text += undoRun > 0 ? QStringLiteral(" (recorded as run %1)").arg(undoRun)
                        : QStringLiteral(" (the journal could not record it)");
    text += parts.isEmpty()
        ? QStringLiteral(".")
        : QStringLiteral(": ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
    // Kept records, Not-lines and lines that matched no verb are what the table flags as not
    // undone. Any one of them adds this sentence.
    if (byVerb.contains(QStringLiteral("Kept")) || byVerb.contains(QStringLiteral("Not put back"))
        || byVerb.contains(QStringLiteral("Not removed")) || !others.isEmpty())
        text += QStringLiteral(" Some records were not undone: the table says why.");
    m_summary->setText(text);

    m_table->clear();
    // The plan's three columns give way to two, "What was done" and "Record", so the Details
    // column of the plan is gone after the outcome is shown.
    m_table->setColumnCount(2);
    m_table->setHeaderLabels({QStringLiteral("What was done"), QStringLiteral("Record")});
    for (const QString &verb : outcomeVerbs) {
        const QStringList records = byVerb.value(verb);
        if (records.isEmpty())
            continue;
        QTreeWidgetItem *group = addGroup(m_table, verb, records.size());
        for (const QString &record : records)
            new QTreeWidgetItem(group, {verb, record});
        // What went wrong is shown unfolded.
        group->setExpanded(verb.startsWith(QLatin1String("Not")) || verb == QLatin1String("Kept"));
    }
    if (!others.isEmpty()) {
        QTreeWidgetItem *group = addGroup(m_table, QStringLiteral("Errors"), others.size());
        for (const QString &line : others)
            new QTreeWidgetItem(group, {QStringLiteral("Error"), line});
        group->setExpanded(true);
    }
    m_table->setColumnWidth(0, 150);

    // Undo is hidden rather than disabled, since the undo has already run. Cancel, still connected
    // to reject(), now serves as Close.
    m_undo->hide();
    m_cancel->setText(QStringLiteral("Close"));
    m_cancel->setEnabled(true);
    m_cancel->setFocus();
}

void UndoDialog::showFailure(const QString &reason)
{
    // Only the summary changes here. The table still shows the plan, which is what was not carried
    // out.
    m_summary->setText(
        QStringLiteral("Nothing of run %1 was undone: %2").arg(m_plan.run.number).arg(reason));
    m_undo->hide();
    m_cancel->setText(QStringLiteral("Close"));
    m_cancel->setEnabled(true);
    m_cancel->setFocus();
}

QString UndoDialog::summary() const
{
    // The text is whatever the label holds now: the plan's summary, the outcome, or the failure.
    return m_summary->text();
}

} // namespace ui
