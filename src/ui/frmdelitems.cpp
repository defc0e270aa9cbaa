// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmdelitems.h"

#include "journal/journal.h"
#include "qbxml/jobstate.h"
#include "removal/removaljournal.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// The text that names an entry (the item's full name, the transaction's number) is kept in the
// first column's data: the marks go back to the removal by it.
constexpr int nameRole = Qt::UserRole;

// A group of the window: its table and the buttons that mark all (index 1) or none (index 0) of
// it.
QTreeWidget *addGroup(QWidget *window,
                      QHBoxLayout *row,
                      const QString &caption,
                      const QStringList &headings,
                      const char *listName,
                      const char *buttonName,
                      int stretch)
{
    // The group box takes the window as its parent, and the table and buttons take the group, so
    // the whole group is deleted with the window.
    auto *group = new QGroupBox(caption, window);
    auto *list = new QTreeWidget(group);
    list->setObjectName(QLatin1String(listName));
    list->setHeaderLabels(headings);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Space on a row ticks it, as a click on its box does.
    QObject::connect(list, &QTreeWidget::itemActivated, list, [](QTreeWidgetItem *item) {
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    });

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    // The buttons are made in the order 1, then 0, so "Select All" comes before "Un-Select All";
    // both share one object name and differ only in their "index" property.
    for (const int index : {1, 0}) {
        auto *button = new QPushButton(index == 1 ? QStringLiteral("Select All")
                                                  : QStringLiteral("Un-Select All"),
                                       group);
        button->setObjectName(QLatin1String(buttonName));
        button->setProperty("index", index);
        button->setAutoDefault(false);
        // The list is the connection's context, so the button's slot cannot run once the list is
        // gone.
        QObject::connect(button, &QPushButton::clicked, list, [list, index] {
            for (int entry = 0; entry < list->topLevelItemCount(); ++entry)
                list->topLevelItem(entry)->setCheckState(0,
                                                         index == 1 ? Qt::Checked : Qt::Unchecked);
        });
        buttons->addWidget(button);
    }
    auto *layout = new QVBoxLayout(group);
    layout->setContentsMargins(10, 14, 10, 10);
    layout->setSpacing(6);
    layout->addWidget(list, 1);
    layout->addLayout(buttons);
    row->addWidget(group, stretch);
    return list;
}

// Only rows ticked in column 0 count, and each gives its nameRole text, not its shown text, in the
// order the rows are listed.
QStringList markedTexts(const QTreeWidget *list)
{
    QStringList texts;
    for (int entry = 0; entry < list->topLevelItemCount(); ++entry) {
        if (list->topLevelItem(entry)->checkState(0) == Qt::Checked)
            texts.append(list->topLevelItem(entry)->data(0, nameRole).toString());
    }
    return texts;
}

QTreeWidgetItem *addRow(QTreeWidget *list, const QString &name, const QStringList &cells)
{
    // The name fills the first column and the cells follow it; columns past the given cells stay
    // empty.
    auto *row = new QTreeWidgetItem(list, QStringList{name} + cells);
    row->setData(0, nameRole, name);
    // Making the row user-checkable and giving it an explicit unchecked state is what shows its
    // tick box.
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    row->setCheckState(0, Qt::Unchecked);
    // Each cell's tooltip repeats its text, so a value cut off by a narrow column can still be
    // read.
    for (int column = 0; column < list->columnCount(); ++column)
        row->setToolTip(column, row->text(column));
    return row;
}

void fitColumns(QTreeWidget *list)
{
    for (int column = 0; column < list->columnCount(); ++column)
        list->resizeColumnToContents(column);
}

} // namespace

// The removal is given the window's user-interface object, the job state, the store, the request
// factory and the source-path function; the window itself only shows what the removal found and
// passes on what the user marks.
FrmDelItems::FrmDelItems(qbxml::JobState &state,
                         const settings::SettingsStore &store,
                         processor::RequestProcessorFactory factory,
                         removal::JobRemoval::SourcePath sourcePath,
                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(this)
    , m_state(state)
    , m_removal(state, store, m_ui, std::move(factory), sourcePath)
    , m_sourcePath(std::move(sourcePath))
{
    ui::initResources();
    setObjectName(QStringLiteral("FrmDelItems"));
    setWindowTitle(QStringLiteral("Remove QB Items..."));
    // Escape closes this top-level window as it would a dialog.
    closeOnEscape(this);
    setWindowIcon(parent ? parent->window()->windowIcon() : ui::applicationIcon());
    setFont(ui::formFont());

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("LblSource"));
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // An ignored horizontal size policy lets a long file name shrink the label rather than widen
    // the window.
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *groups = new QHBoxLayout;
    groups->setSpacing(10);
    const QStringList transactionHeadings = {QStringLiteral("Number"),
                                             QStringLiteral("Date"),
                                             QString(),
                                             QStringLiteral("Total"),
                                             QStringLiteral("Made by")};
    // The items group stretches by 4 against 3 for each transaction group, giving it four tenths
    // of the width.
    m_items = addGroup(this,
                       groups,
                       QStringLiteral("Items"),
                       {QStringLiteral("Item"), QStringLiteral("Price"), QStringLiteral("Cost")},
                       "LstItems",
                       "CmdItemSelect",
                       4);
    QStringList estimateHeadings = transactionHeadings;
    // Column 2 is the party column: fillLists fills it from transaction.party, and
    // confirmationText reads it back to name an estimate's customer:job or a purchase order's
    // vendor.
    estimateHeadings[2] = QStringLiteral("Customer:Job");
    m_estimates = addGroup(this,
                           groups,
                           QStringLiteral("Estimates"),
                           estimateHeadings,
                           "LstEstimates",
                           "CmdEstSelect",
                           3);
    QStringList orderHeadings = transactionHeadings;
    orderHeadings[2] = QStringLiteral("Vendor");
    m_purchaseOrders = addGroup(this,
                                groups,
                                QStringLiteral("Purchase Orders"),
                                orderHeadings,
                                "LstPOs",
                                "CmdPOSelect",
                                3);

    m_delete = new QPushButton(QStringLiteral("Remove Selected"), this);
    m_delete->setObjectName(QStringLiteral("CmdDel"));
    m_delete->setMinimumWidth(140);
    connect(m_delete, &QPushButton::clicked, this, &FrmDelItems::removeSelected);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("CmdClose"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_source, 1);
    bottom->addWidget(m_delete);
    bottom->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(groups, 1);
    layout->addLayout(bottom);
    resize(1180, 440);

    // Where the journal knows the job's imports, only what they created is offered, and every
    // deletion is recorded there. Without a journal the window works as before.
    if (const auto journal = journal::Journal::open()) {
        // The journal lookup and the deletion recorder are both built from the journal that was
        // opened, so what is offered and what gets recorded come from the same journal.
        m_removal.setJournalLookup(removal::journalLookup(journal.value()));
        m_removal.setDeletionRecorder(
            removal::removalRecorder(journal.value(), state, m_sourcePath));
    }
}

FrmDelItems *FrmDelItems::showFor(qbxml::JobState &state,
                                  const settings::SettingsStore &store,
                                  processor::RequestProcessorFactory factory,
                                  removal::JobRemoval::SourcePath sourcePath,
                                  QWidget *parent)
{
    // A parent's visible window is raised and returned as it is, without a reload, so it keeps its
    // marks and the job it was loaded for; without a parent a new window is always made.
    if (parent) {
        for (FrmDelItems *open : parent->findChildren<FrmDelItems *>(Qt::FindDirectChildrenOnly)) {
            if (open->isVisible()) {
                open->raise();
                open->activateWindow();
                return open;
            }
        }
    }
    auto *window = new FrmDelItems(state, store, std::move(factory), std::move(sourcePath), parent);
    // The window deletes itself when closed, so the pointer returned is valid only while it stays
    // open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    // load shows the window, so showFor needs no separate show call.
    window->load();
    return window;
}

void FrmDelItems::load()
{
    // The window is up, empty, before the queries block the program.
    m_items->clear();
    m_estimates->clear();
    m_purchaseOrders->clear();
    m_source->clear();
    show();
    raise();
    activateWindow();
    // Pending paint events run, so the empty window is drawn, but user input waits until the
    // loading is done.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The job the lists belong to: the main window's selection may change while this is open.
    const QString path = m_sourcePath ? m_sourcePath() : QString();
    m_source->setText(QStringLiteral("Job file: ") + QFileInfo(path).fileName());
    m_source->setToolTip(QDir::toNativeSeparators(path));

    m_removal.load();
    // The lists are filled only after m_removal.load() has run, since fillLists reads
    // m_removal.lists().
    fillLists();
}

void FrmDelItems::fillLists()
{
    m_items->clear();
    m_estimates->clear();
    m_purchaseOrders->clear();
    const removal::ExistingRecordLists &lists = m_removal.lists();
    // An item's description reads "price 12.00, cost 8.00".
    static const QRegularExpression priceAndCost(QStringLiteral("^price (.*), cost (.*)$"));
    for (qsizetype index = 0; index < lists.items.size(); ++index) {
        const QRegularExpressionMatch match
            = priceAndCost.match(lists.itemDescriptions.value(index));
        addRow(m_items,
               lists.items.at(index),
               match.hasMatch() ? QStringList{match.captured(1), match.captured(2)}
                                : QStringList{lists.itemDescriptions.value(index)});
    }
    // The transactions are listed in the order of the records the queries found; what made each
    // one ends its description ("run 3", or "not in the journal").
    const auto addTransactions = [](QTreeWidget *list,
                                    const QStringList &numbers,
                                    const QStringList &descriptions,
                                    const QList<qbxml::ExistingTransaction> &found) {
        for (qsizetype index = 0; index < numbers.size(); ++index) {
            // Numbers and found records are paired by position; a number with no record at its
            // index gets a default transaction, which leaves its date, party and total blank.
            const qbxml::ExistingTransaction transaction = found.value(index);
            // Only the last ", " piece is kept: "estimate 12, run 3" gives "run 3", which is shown
            // as "import 3"; "not in the journal" is shown unchanged.
            const QString madeBy = descriptions.value(index).section(QStringLiteral(", "), -1);
            addRow(list,
                   numbers.at(index),
                   {transaction.txnDate,
                    transaction.party,
                    transaction.total,
                    madeBy.startsWith(QLatin1String("run "))
                        ? QStringLiteral("import ") + madeBy.mid(4)
                        : madeBy});
        }
    };
    addTransactions(m_estimates,
                    lists.estimates,
                    lists.estimateDescriptions,
                    m_state.existingEstimates);
    addTransactions(m_purchaseOrders,
                    lists.purchaseOrders,
                    lists.purchaseOrderDescriptions,
                    m_state.existingPOs);
    for (QTreeWidget *list : {m_items, m_estimates, m_purchaseOrders})
        fitColumns(list);
}

// The three lists come from the item, estimate and purchase-order tables, each in its rows' order.
removal::RemovalSelection FrmDelItems::markedEntries() const
{
    return {markedTexts(m_items), markedTexts(m_estimates), markedTexts(m_purchaseOrders)};
}

QString FrmDelItems::confirmationText(const removal::RemovalSelection &selection) const
{
    // What goes, named: purchase orders, estimates, then items, the order they are deleted in.
    QStringList names;
    // Rows are matched by their nameRole text, because that is the text markedEntries returned.
    const auto name = [](const QTreeWidget *list, const QString &text) {
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem *item = list->topLevelItem(row);
            if (item->data(0, nameRole).toString() == text)
                return item;
        }
        // The cast gives both returns the same pointer type, so the lambda's return type can be
        // deduced.
        return static_cast<const QTreeWidgetItem *>(nullptr);
    };
    for (const QString &number : selection.purchaseOrders) {
        const QTreeWidgetItem *row = name(m_purchaseOrders, number);
        // For number 7 with "Acme" in the party column this gives "Purchase order 7 (Acme)"; with
        // no row or an empty party it gives just "Purchase order 7".
        names.append(QStringLiteral("Purchase order %1%2")
                         .arg(number,
                              row && !row->text(2).isEmpty()
                                  ? QStringLiteral(" (%1)").arg(row->text(2))
                                  : QString()));
    }
    for (const QString &number : selection.estimates) {
        const QTreeWidgetItem *row = name(m_estimates, number);
        names.append(QStringLiteral("Estimate %1%2")
                         .arg(number,
                              row && !row->text(2).isEmpty()
                                  ? QStringLiteral(" (%1)").arg(row->text(2))
                                  : QString()));
    }
    for (const QString &item : selection.items)
        names.append(QStringLiteral("Item ") + item);
    // Only the first 12 names are listed: with 15 marked the text shows 12 and then "... and 3
    // more".
    constexpr qsizetype shown = 12;
    QString text = names.size() == 1
        ? QStringLiteral("Remove this record from QuickBooks?\n\n")
        : QStringLiteral("Remove these %1 records from QuickBooks?\n\n").arg(names.size());
    text += names.mid(0, shown).join(QLatin1Char('\n'));
    if (names.size() > shown)
        text += QStringLiteral("\n... and %1 more").arg(names.size() - shown);
    return text + QStringLiteral("\n\nThis cannot be undone.");
}

void FrmDelItems::removeSelected()
{
    // While QuickBooks holds none of the job's items, nothing happens, whatever is marked.
    if (m_items->topLevelItemCount() == 0)
        return;
    const removal::RemovalSelection selection = markedEntries();
    // The total over all three lists decides whether to ask at all; with nothing marked, no
    // question is asked.
    const qsizetype marked
        = selection.items.size() + selection.estimates.size() + selection.purchaseOrders.size();
    // Deleting cannot be undone: a marked record goes only once the user has said so.
    if (marked > 0) {
        const QMessageBox::StandardButton answer
            = ui::MessageBox::ask(this,
                                  confirmationText(selection),
                                  common::MessageIcon::Exclamation,
                                  QStringLiteral("Corvix"),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    // The button is disabled while the removal runs and enabled again once it returns, whatever
    // the outcome.
    m_delete->setEnabled(false);
    const removal::JobRemoval::Outcome outcome = m_removal.removeSelected(selection);
    m_delete->setEnabled(true);
    // A failed deletion keeps the lists and their marks, so the user can try again.
    if (outcome != removal::JobRemoval::Outcome::DeletionFailed)
        fillLists();
}

} // namespace ui
