// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcheck.h"

#include "ui/kit/uiresources.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// This one answer is shared by every check window in the process. setAutoAnswer() sets it and
// askToImport() reads it. With None the window is shown and the user answers.
FrmCheck::AutoAnswer autoAnswer = FrmCheck::AutoAnswer::None;

// Column 0 of each problem row stores its line and field under these roles, for openProblem() to
// read back.
constexpr int lineRole = Qt::UserRole;
constexpr int fieldRole = Qt::UserRole + 1;

QTreeWidget *makeList(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setFont(ui::formFont());
    list->setRootIsDecorated(false);
    // Rows may differ in height because word wrap can make a long problem or detail take several
    // lines.
    list->setUniformRowHeights(false);
    list->setAlternatingRowColors(true);
    list->setWordWrap(true);
    list->setHeaderLabels(headings);
    list->header()->setStretchLastSection(true);
    return list;
}

QString counted(qsizetype count, const QString &one, const QString &many)
{
    // For example, counted(1, "error", "errors") gives "1 error", and a count of 0 gives "0
    // errors".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? one : many);
}

// The held-estimate warning of the check, which the re-run choice answers in its place.
bool isHeldEstimateWarning(const importing::Problem &problem)
{
    // The warning is recognised only by its severity together with the field name "Customer:Job".
    return problem.severity == importing::Severity::Warning
        && problem.field == QLatin1String("Customer:Job");
}

} // namespace

FrmCheck::FrmCheck(const importing::JobCheck &report,
                   const QString &fileName,
                   Mode mode,
                   QWidget *parent)
    : QDialog(parent)
    , m_report(report)
    , m_mode(mode)
    , m_hasErrors(report.hasErrors())
{
    setObjectName(QStringLiteral("FrmCheck"));
    setWindowTitle((mode == Mode::Preview ? QStringLiteral("Import Preview - ")
                                          : QStringLiteral("Check File - "))
                   + fileName);
    setWindowIcon(ui::applicationIcon());
    setFont(ui::formFont());
    setSizeGripEnabled(true);

    m_verdict = new QLabel(this);
    m_verdict->setObjectName(QStringLiteral("LblVerdict"));
    m_verdict->setWordWrap(true);

    // What to send again of a job imported before.
    m_rerunBox = new QGroupBox(QStringLiteral("This job was imported before"), this);
    m_rerunBox->setObjectName(QStringLiteral("GrpRerun"));
    m_rerunText = new QLabel(m_rerunBox);
    m_rerunText->setObjectName(QStringLiteral("LblRerun"));
    m_rerunText->setWordWrap(true);
    m_rerunText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *update = new QRadioButton(QStringLiteral("&Update what was imported: the estimate and "
                                                   "purchase orders are changed in place (same "
                                                   "numbers)"),
                                    m_rerunBox);
    update->setObjectName(QStringLiteral("OptRerunUpdate"));
    auto *missing = new QRadioButton(QStringLiteral("Import only what is &missing: no second "
                                                    "estimate, and no second purchase order for a "
                                                    "vendor that has one"),
                                     m_rerunBox);
    missing->setObjectName(QStringLiteral("OptRerunMissing"));
    auto *everything = new QRadioButton(QStringLiteral("Import &everything again: another "
                                                       "estimate and purchase orders"),
                                        m_rerunBox);
    everything->setObjectName(QStringLiteral("OptRerunEverything"));
    m_rerunChoice = new QButtonGroup(this);
    // The button ids are the RerunAnswer values as ints, so checkedId() in rerunAnswer() can be
    // compared with them.
    m_rerunChoice->addButton(update, int(RerunAnswer::Update));
    m_rerunChoice->addButton(missing, int(RerunAnswer::Missing));
    m_rerunChoice->addButton(everything, int(RerunAnswer::Everything));
    // Update is the answer already chosen when the rerun box first shows.
    update->setChecked(true);
    // idToggled fires for the button that is unchecked as well as for the one that is checked.
    // Acting only on the checked one refills the plan once per change.
    connect(m_rerunChoice, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            fillPlan();
    });
    auto *rerunLayout = new QVBoxLayout(m_rerunBox);
    rerunLayout->addWidget(m_rerunText);
    rerunLayout->addWidget(update);
    rerunLayout->addWidget(missing);
    rerunLayout->addWidget(everything);
    // The box stays hidden until setRerunFacts() reports a rerun.
    m_rerunBox->hide();

    m_problems = makeList(this,
                          QStringLiteral("LvProblems"),
                          {QStringLiteral("Line"),
                           QStringLiteral("Field"),
                           QStringLiteral("Value"),
                           QStringLiteral("Problem")});
    m_plan = makeList(this,
                      QStringLiteral("LvPlan"),
                      {QStringLiteral("Action"),
                       QStringLiteral("Record"),
                       QStringLiteral("Name"),
                       QStringLiteral("Details")});
    // Both lists are filled here before any rerun facts are known; setRerunFacts() fills them
    // again.
    fillProblems();
    fillPlan();
    // itemActivated covers a double-click and Enter on a row.
    connect(m_problems, &QTreeWidget::itemActivated, this, &FrmCheck::openProblem);

    auto *problemsPane = new QWidget(this);
    auto *problemsLabel = new QLabel(QStringLiteral("&Problems:"), problemsPane);
    // The buddy lets the label's Alt shortcut move focus to the list.
    problemsLabel->setBuddy(m_problems);
    auto *problemsLayout = new QVBoxLayout(problemsPane);
    problemsLayout->setContentsMargins(0, 0, 0, 0);
    problemsLayout->addWidget(problemsLabel);
    problemsLayout->addWidget(m_problems, 1);
    auto *planPane = new QWidget(this);
    auto *planLabel = new QLabel(QStringLiteral("What the import &will do:"), planPane);
    planLabel->setBuddy(m_plan);
    auto *planLayout = new QVBoxLayout(planPane);
    planLayout->setContentsMargins(0, 0, 0, 0);
    planLayout->addWidget(planLabel);
    planLayout->addWidget(m_plan, 1);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(problemsPane);
    splitter->addWidget(planPane);
    // The plan pane gets twice the share of spare height that the problems pane gets.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);

    auto *buttons = new QDialogButtonBox(this);
    m_import = buttons->addButton(QStringLiteral("&Import"), QDialogButtonBox::AcceptRole);
    m_import->setObjectName(QStringLiteral("CmdImport"));
    // Errors disable Import; chooseImport() and askToImport() also check for errors on their own.
    m_import->setEnabled(!m_hasErrors);
    if (mode == Mode::Preview) {
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_cancel->setObjectName(QStringLiteral("CmdCancel"));
    } else {
        m_cancel = buttons->addButton(QDialogButtonBox::Close);
        m_cancel->setObjectName(QStringLiteral("CmdClose"));
    }
    (m_hasErrors ? m_cancel : m_import)->setDefault(true);
    connect(m_import, &QPushButton::clicked, this, &FrmCheck::chooseImport);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_verdict);
    layout->addWidget(m_rerunBox);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    // The verdict is set after the lists are built. It counts the same problems the list shows,
    // since both skip through hidesProblem().
    m_verdict->setText(verdictText());
    resize(920, 600);

    // The window opens ready for a key: Enter imports, Escape cancels.
    (m_hasErrors ? m_cancel : m_import)->setFocus(Qt::OtherFocusReason);
}

QString FrmCheck::verdictText() const
{
    // Hidden problems are left out of the counts, so the numbers match the rows in the list.
    qsizetype errors = 0;
    qsizetype warnings = 0;
    for (const importing::Problem &problem : m_report.problems) {
        if (hidesProblem(problem))
            continue;
        errors += problem.severity == importing::Severity::Error ? 1 : 0;
        warnings += problem.severity == importing::Severity::Warning ? 1 : 0;
    }
    QString text = counted(errors, QStringLiteral("error"), QStringLiteral("errors"))
        + QStringLiteral(", ")
        + counted(warnings, QStringLiteral("warning"), QStringLiteral("warnings"))
        + QStringLiteral(". ");
    if (errors > 0)
        text += QStringLiteral("The import cannot start until the errors are corrected; "
                               "double-click a problem (or select it and press Enter) to see its "
                               "cell in the file.");
    else if (m_mode == Mode::Preview)
        text += QStringLiteral("Nothing has been sent to QuickBooks yet: choose Import to go "
                               "ahead.");
    else
        text += QStringLiteral("Nothing has been sent to QuickBooks: choose Import to import "
                               "the job.");
    return text;
}

bool FrmCheck::hidesProblem(const importing::Problem &problem) const
{
    // The held-estimate warning is hidden only for a rerun, because the rerun choice already
    // answers it.
    return m_rerun.isRerun() && isHeldEstimateWarning(problem);
}

void FrmCheck::fillProblems()
{
    m_problems->clear();
    // std::as_const keeps the loop from detaching the report's problem list.
    for (const importing::Problem &problem : std::as_const(m_report.problems)) {
        if (hidesProblem(problem))
            continue;
        auto *item
            = new QTreeWidgetItem(m_problems,
                                  {problem.line > 0 ? QString::number(problem.line) : QString(),
                                   problem.field,
                                   problem.value,
                                   problem.message});
        // The icon is looked up by the severity's name.
        item->setIcon(0, ui::pictureIcon(importing::severityName(problem.severity)));
        item->setData(0, lineRole, problem.line);
        item->setData(0, fieldRole, problem.field);
        item->setToolTip(3, problem.message);
    }
    // The placeholder row stores no line, so openProblem() reads 0 and opens nothing for it.
    if (m_problems->topLevelItemCount() == 0) {
        auto *none = new QTreeWidgetItem(m_problems,
                                         {QString(),
                                          QString(),
                                          QString(),
                                          QStringLiteral("No problems found.")});
        none->setIcon(0, ui::pictureIcon(QStringLiteral("information")));
    }
    m_problems->resizeColumnToContents(0);
    // The Line column is sized to its contents but is never narrower than 60 pixels.
    m_problems->setColumnWidth(0, qMax(m_problems->columnWidth(0), 60));
    m_problems->setColumnWidth(1, 150);
    m_problems->setColumnWidth(2, 150);
    // The first row is made current, so Enter opens it right away.
    m_problems->setCurrentItem(m_problems->topLevelItem(0));
}

void FrmCheck::fillPlan()
{
    m_plan->clear();
    const importing::Plan &plan = m_report.plan;
    // The planned records are listed first in every case, including the update plan.
    for (const importing::PlannedRecord &record : plan.records) {
        QStringList details;
        for (const importing::ValueChange &change : record.changes) {
            details.append(
                QStringLiteral("%1: %2 \u2192 %3")
                    .arg(change.field,
                         change.before.isEmpty() ? QStringLiteral("(empty)") : change.before,
                         change.after.isEmpty() ? QStringLiteral("(empty)") : change.after));
        }
        // A record that will be modified but has no value changes says so, rather than showing an
        // empty Details cell.
        if (record.action == importing::Action::Modify && record.changes.isEmpty())
            details.append(QStringLiteral("no value changes"));
        auto *item = new QTreeWidgetItem(m_plan,
                                         {importing::actionName(record.action),
                                          record.kind,
                                          record.name,
                                          details.join(QStringLiteral("\n"))});
        item->setToolTip(3, details.join(QStringLiteral("\n")));
    }
    // Updating what was imported changes the estimate and purchase orders in place: the plan
    // shows the difference, line by line, in place of the transactions to create.
    if (m_rerun.isRerun() && rerunAnswer() == int(RerunAnswer::Update)) {
        fillUpdatePlan();
        return;
    }
    // Sending only what is missing keeps the estimate QuickBooks holds from an earlier import.
    const bool keepsEstimate = m_rerun.isRerun() && !m_rerun.heldEstimates.isEmpty()
        && rerunAnswer() == int(RerunAnswer::Missing);
    if (plan.estimate) {
        if (keepsEstimate) {
            new QTreeWidgetItem(m_plan,
                                {QStringLiteral("keep"),
                                 QStringLiteral("Estimate"),
                                 plan.estimate->name,
                                 QStringLiteral("estimate #%1 of an earlier import stays; no "
                                                "second one is made")
                                     .arg(m_rerun.heldEstimates.join(QStringLiteral(", #")))});
        } else {
            new QTreeWidgetItem(m_plan,
                                {importing::actionName(importing::Action::Create),
                                 QStringLiteral("Estimate"),
                                 plan.estimate->name,
                                 QStringLiteral("%1 lines, total %2")
                                     .arg(plan.estimate->lines)
                                     .arg(plan.estimate->total)});
        }
    }
    // Purchase orders are always listed as created. Under Missing a note adds that each one
    // depends on whether its vendor already has an order.
    const bool keepsOrders = m_rerun.isRerun() && rerunAnswer() == int(RerunAnswer::Missing);
    for (const importing::PlannedTransaction &order : plan.purchaseOrders) {
        new QTreeWidgetItem(m_plan,
                            {importing::actionName(importing::Action::Create),
                             QStringLiteral("Purchase order"),
                             order.name,
                             QStringLiteral("%1 lines, total %2").arg(order.lines).arg(order.total)
                                 + (keepsOrders ? QStringLiteral(" (only if the vendor has no "
                                                                 "purchase order of an earlier "
                                                                 "import)")
                                                : QString())});
    }
    // This note marks a plan made without asking the company file what it holds, so every record
    // reads "create".
    if (!plan.companyAsked && !plan.records.isEmpty()) {
        new QTreeWidgetItem(m_plan,
                            {QString(),
                             QString(),
                             QStringLiteral("(QuickBooks was not asked what it holds: every "
                                            "record reads \"create\".)"),
                             QString()});
    }
    // The first two columns fit their contents, and the Name column gets a fixed 320 pixels.
    for (int column = 0; column < 2; ++column)
        m_plan->resizeColumnToContents(column);
    m_plan->setColumnWidth(2, 320);
}

void FrmCheck::fillUpdatePlan()
{
    // If the differences could not be worked out, the reason is shown first, above any
    // transactions that were found.
    if (!m_rerun.updateFailure.isEmpty())
        new QTreeWidgetItem(m_plan,
                            {QString(),
                             QString(),
                             QStringLiteral("(What the update changes could not be worked out: "
                                            "%1)")
                                 .arg(m_rerun.updateFailure),
                             QString()});
    // A "stop" row with a warning icon reports edits made in the company file since the last
    // import.
    if (!m_rerun.editedSince.isEmpty()) {
        auto *edited = new QTreeWidgetItem(m_plan,
                                           {QStringLiteral("stop"),
                                            QString(),
                                            QStringLiteral("Edited in QuickBooks since"),
                                            m_rerun.editedSince.trimmed()});
        edited->setIcon(0, ui::pictureIcon(QStringLiteral("warning")));
    }
    for (const importing::TransactionDifference &txn : std::as_const(m_rerun.update)) {
        // Only the type "Estimate" is titled as an estimate; any other type is shown as a purchase
        // order.
        const bool estimate = txn.txnType == u"Estimate";
        QString title = estimate ? QStringLiteral("Estimate") : QStringLiteral("Purchase order");
        if (!txn.refNumber.isEmpty())
            title += QStringLiteral(" #") + txn.refNumber;
        QString total;
        switch (txn.change) {
        case importing::TransactionDifference::Change::Modified:
            total = QStringLiteral("total %1 \u2192 %2").arg(txn.totalBefore, txn.totalAfter);
            break;
        case importing::TransactionDifference::Change::Added:
            total = QStringLiteral("new, total %1").arg(txn.totalAfter);
            break;
        case importing::TransactionDifference::Change::Deleted:
            total = QStringLiteral("deleted (total %1)").arg(txn.totalBefore);
            break;
        }
        // The action text is indexed by the Change value, so the order of this array must follow
        // the order of that enum.
        static const char *const txnActions[] = {"modify", "create", "delete"};
        auto *item = new QTreeWidgetItem(m_plan,
                                         {QLatin1String(txnActions[int(txn.change)]),
                                          title,
                                          txn.party,
                                          total});
        for (const importing::LineDifference &line : txn.lines) {
            // The line action text is indexed the same way by the line's change value, across four
            // entries.
            static const char *const lineActions[] = {"keep", "change", "add", "remove"};
            QStringList values;
            // Each value pairs a field with its before and after texts; an empty one is shown as
            // "(empty)".
            for (const auto &[field, change] : line.values)
                values.append(
                    QStringLiteral("%1: %2 \u2192 %3")
                        .arg(field,
                             change.first.isEmpty() ? QStringLiteral("(empty)") : change.first,
                             change.second.isEmpty() ? QStringLiteral("(empty)") : change.second));
            auto *child = new QTreeWidgetItem(item,
                                              {QLatin1String(lineActions[int(line.change)]),
                                               QStringLiteral("Line"),
                                               line.item,
                                               values.join(QStringLiteral(", "))});
            child->setToolTip(3, values.join(QLatin1Char('\n')));
        }
        // Each transaction is expanded, so its line changes show without a click.
        item->setExpanded(true);
    }
    for (int column = 0; column < 2; ++column)
        m_plan->resizeColumnToContents(column);
    m_plan->setColumnWidth(2, 320);
}

void FrmCheck::setRerunFacts(const RerunFacts &facts)
{
    // The facts are stored before refilling, because hidesProblem(), fillPlan() and rerunAnswer()
    // all read m_rerun.
    m_rerun = facts;
    m_rerunBox->setVisible(facts.isRerun());
    if (facts.isRerun()) {
        QStringList lines;
        if (!facts.runs.isEmpty()) {
            lines.append(QStringLiteral("%1 was imported before:").arg(facts.jobName));
            lines.append(facts.runs);
        }
        if (!facts.heldEstimates.isEmpty()) {
            lines.append(
                QStringLiteral("QuickBooks holds %1 for it.")
                    .arg(facts.heldEstimates.size() == 1
                             ? QStringLiteral("estimate #%1").arg(facts.heldEstimates.first())
                             : QStringLiteral("estimates #%1")
                                   .arg(facts.heldEstimates.join(QStringLiteral(", #")))));
        }
        m_rerunText->setText(lines.join(QLatin1Char('\n')));
    }
    fillProblems();
    fillPlan();
    m_verdict->setText(verdictText());
}

int FrmCheck::rerunAnswer() const
{
    // This returns -1 when the job is not a rerun. Every caller in this file checks isRerun()
    // before comparing the answer.
    return m_rerun.isRerun() ? m_rerunChoice->checkedId() : -1;
}

void FrmCheck::openProblem(QTreeWidgetItem *item)
{
    const int line = item->data(0, lineRole).toInt();
    // Nothing opens for the placeholder row, a problem without a line, or a window that has no
    // opener set.
    if (line > 0 && m_lineOpener)
        m_lineOpener(line, item->data(0, fieldRole).toString());
}

void FrmCheck::setLineOpener(std::function<void(int, const QString &)> opener)
{
    m_lineOpener = std::move(opener);
}

void FrmCheck::chooseImport()
{
    if (m_hasErrors)
        return;
    // Only in CheckOnly mode is importChosen emitted. In Preview mode the caller learns the choice
    // from the accepted result that askToImport() reads.
    if (m_mode == Mode::CheckOnly)
        emit importChosen();
    accept();
}

bool FrmCheck::askToImport()
{
    // ImportEverything checks the Everything button, so rerunAnswer() gives that answer to whoever
    // reads it next.
    if (autoAnswer == AutoAnswer::ImportEverything)
        m_rerunChoice->button(int(RerunAnswer::Everything))->setChecked(true);
    if (autoAnswer != AutoAnswer::None)
        return autoAnswer != AutoAnswer::Cancel && !m_hasErrors;
    // Not modal: the file viewer that a problem opens stays usable beside the preview. The
    // import waits here until the user has chosen (or closed the window).
    QEventLoop wait;
    // The dialog's finished signal comes from accept, reject or closing the window, and it ends
    // the local loop.
    connect(this, &QDialog::finished, &wait, &QEventLoop::quit);
    show();
    raise();
    activateWindow();
    (m_hasErrors ? m_cancel : m_import)->setFocus(Qt::ActiveWindowFocusReason);
    wait.exec();
    // Even an accepted window gives false when the report has errors.
    return result() == QDialog::Accepted && !m_hasErrors;
}

void FrmCheck::setAutoAnswer(AutoAnswer answer)
{
    // The answer applies to every check window that asks after this call, until it is set again.
    autoAnswer = answer;
}

} // namespace ui
