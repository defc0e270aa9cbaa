// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmdelitems.h"

#include "journal/journal.h"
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
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// A group of the window: its list and the buttons that mark all (index 1) or none (index 0) of it.
QListWidget *addGroup(QWidget *window,
                      QHBoxLayout *row,
                      const QString &caption,
                      const char *listName,
                      const char *buttonName,
                      int stretch)
{
    auto *group = new QGroupBox(caption, window);
    auto *list = new QListWidget(group);
    list->setObjectName(QLatin1String(listName));
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setUniformItemSizes(true);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    for (const int index : {1, 0}) {
        auto *button = new QPushButton(index == 1 ? QStringLiteral("Select All")
                                                  : QStringLiteral("Un-Select All"),
                                       group);
        button->setObjectName(QLatin1String(buttonName));
        button->setProperty("index", index);
        button->setAutoDefault(false);
        QObject::connect(button, &QPushButton::clicked, list, [list, index] {
            for (int entry = 0; entry < list->count(); ++entry)
                list->item(entry)->setSelected(index == 1);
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

QStringList markedTexts(const QListWidget *list)
{
    QStringList texts;
    for (int entry = 0; entry < list->count(); ++entry) {
        if (list->item(entry)->isSelected())
            texts.append(list->item(entry)->data(Qt::UserRole).toString());
    }
    return texts;
}

// Each entry shows what it is beside the text that names it (kept as the entry's data): an item
// with its price and cost, a transaction with its date, customer:job or vendor, total and the
// run that created it.
void fillList(QListWidget *list, const QStringList &names, const QStringList &descriptions)
{
    list->clear();
    for (qsizetype index = 0; index < names.size(); ++index) {
        const QString description = descriptions.value(index);
        auto *entry = new QListWidgetItem(description.isEmpty() ? names.at(index)
                                                                : names.at(index)
                                                  + QStringLiteral("  \u2014  ") + description,
                                          list);
        entry->setData(Qt::UserRole, names.at(index));
        entry->setToolTip(entry->text());
    }
}

} // namespace

FrmDelItems::FrmDelItems(qbxml::JobState &state,
                         const settings::SettingsStore &store,
                         processor::RequestProcessorFactory factory,
                         removal::JobRemoval::SourcePath sourcePath,
                         QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_ui(this)
    , m_removal(state, store, m_ui, std::move(factory), sourcePath)
    , m_sourcePath(std::move(sourcePath))
{
    ui::initResources();
    setObjectName(QStringLiteral("FrmDelItems"));
    setWindowTitle(QStringLiteral("Remove QB Items..."));
    closeOnEscape(this);
    setWindowIcon(parent ? parent->window()->windowIcon() : ui::applicationIcon());
    setFont(ui::formFont());

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("LblSource"));
    m_source->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto *groups = new QHBoxLayout;
    groups->setSpacing(10);
    m_items = addGroup(this, groups, QStringLiteral("Items"), "LstItems", "CmdItemSelect", 4);
    m_estimates
        = addGroup(this, groups, QStringLiteral("Estimates"), "LstEstimates", "CmdEstSelect", 3);
    m_purchaseOrders
        = addGroup(this, groups, QStringLiteral("Purchase Orders"), "LstPOs", "CmdPOSelect", 3);

    m_delete = new QPushButton(QStringLiteral("Remove Selected"), this);
    m_delete->setObjectName(QStringLiteral("CmdDel"));
    m_delete->setMinimumWidth(140);
    connect(m_delete, &QPushButton::clicked, this, &FrmDelItems::removeSelected);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_source, 1);
    bottom->addWidget(m_delete);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addLayout(groups, 1);
    layout->addLayout(bottom);
    resize(1180, 440);

    // Where the journal knows the job's imports, only what they created is offered, and every
    // deletion is recorded there. Without a journal the window works as before.
    if (const auto journal = journal::Journal::open()) {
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
    window->setAttribute(Qt::WA_DeleteOnClose);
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
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

    // The job the lists belong to: the main window's selection may change while this is open.
    const QString path = m_sourcePath ? m_sourcePath() : QString();
    m_source->setText(QStringLiteral("Job file: ") + QFileInfo(path).fileName());
    m_source->setToolTip(QDir::toNativeSeparators(path));

    m_removal.load();
    fillLists();
}

void FrmDelItems::fillLists()
{
    m_items->clear();
    m_estimates->clear();
    m_purchaseOrders->clear();
    const removal::ExistingRecordLists &lists = m_removal.lists();
    fillList(m_items, lists.items, lists.itemDescriptions);
    fillList(m_estimates, lists.estimates, lists.estimateDescriptions);
    fillList(m_purchaseOrders, lists.purchaseOrders, lists.purchaseOrderDescriptions);
}

removal::RemovalSelection FrmDelItems::markedEntries() const
{
    return {markedTexts(m_items), markedTexts(m_estimates), markedTexts(m_purchaseOrders)};
}

void FrmDelItems::removeSelected()
{
    // While QuickBooks holds none of the job's items, nothing happens, whatever is marked.
    if (m_items->count() == 0)
        return;
    const removal::RemovalSelection selection = markedEntries();
    const qsizetype marked
        = selection.items.size() + selection.estimates.size() + selection.purchaseOrders.size();
    // Deleting cannot be undone: a marked record goes only once the user has said so.
    if (marked > 0) {
        const QString question = marked == 1
            ? QStringLiteral("Remove the marked record from QuickBooks?")
            : QStringLiteral("Remove the %1 marked records from "
                             "QuickBooks?")
                  .arg(marked);
        const QMessageBox::StandardButton answer
            = ui::MessageBox::ask(this,
                                  question + QStringLiteral("\nThis cannot be undone."),
                                  common::MessageIcon::Exclamation,
                                  QStringLiteral("Corvix"),
                                  QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }

    m_delete->setEnabled(false);
    const removal::JobRemoval::Outcome outcome = m_removal.removeSelected(selection);
    m_delete->setEnabled(true);
    // A failed deletion keeps the lists and their marks, so the user can try again.
    if (outcome != removal::JobRemoval::Outcome::DeletionFailed)
        fillLists();
}

} // namespace ui
