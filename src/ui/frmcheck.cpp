// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmcheck.h"

#include "ui/kit/uiresources.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

FrmCheck::AutoAnswer autoAnswer = FrmCheck::AutoAnswer::None;

constexpr int lineRole = Qt::UserRole;

QTreeWidget *makeList(QWidget *parent, const QString &name, const QStringList &headings)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setFont(ui::formFont());
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setHeaderLabels(headings);
    list->header()->setStretchLastSection(true);
    return list;
}

} // namespace

FrmCheck::FrmCheck(const importing::JobCheck &report,
                   const QString &fileName,
                   Mode mode,
                   QWidget *parent)
    : QDialog(parent)
    , m_hasErrors(report.hasErrors())
{
    setObjectName(QStringLiteral("FrmCheck"));
    setWindowTitle((mode == Mode::Preview ? QStringLiteral("Import Preview - ")
                                          : QStringLiteral("Check File - "))
                   + fileName);
    setWindowIcon(ui::applicationIcon());
    setFont(ui::formFont());

    const int errors = report.count(importing::Severity::Error);
    const int warnings = report.count(importing::Severity::Warning);
    auto *verdict = new QLabel(this);
    verdict->setObjectName(QStringLiteral("LblVerdict"));
    verdict->setWordWrap(true);
    QString text = QStringLiteral("%1 %2, %3 %4. ")
                       .arg(errors)
                       .arg(errors == 1 ? QStringLiteral("error") : QStringLiteral("errors"))
                       .arg(warnings)
                       .arg(warnings == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"));
    if (errors > 0)
        text += QStringLiteral("The import cannot start until the errors are corrected; "
                               "double-click a problem to see its line in the file.");
    else if (mode == Mode::Preview)
        text += QStringLiteral("Nothing has been sent to QuickBooks yet: choose Import to go "
                               "ahead.");
    else
        text += QStringLiteral("The import could go ahead.");
    verdict->setText(text);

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
    fillProblems(report);
    fillPlan(report);
    connect(m_problems, &QTreeWidget::itemDoubleClicked, this, &FrmCheck::openProblem);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_problems);
    splitter->addWidget(m_plan);

    auto *buttons = new QDialogButtonBox(this);
    if (mode == Mode::Preview) {
        m_import = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
        m_import->setObjectName(QStringLiteral("CmdImport"));
        m_import->setEnabled(!m_hasErrors);
        QPushButton *cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName(QStringLiteral("CmdCancel"));
        (m_hasErrors ? cancel : m_import)->setDefault(true);
    } else {
        QPushButton *close = buttons->addButton(QDialogButtonBox::Close);
        close->setObjectName(QStringLiteral("CmdClose"));
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(verdict);
    layout->addWidget(splitter, 1);
    layout->addWidget(buttons);
    resize(900, 560);
}

void FrmCheck::fillProblems(const importing::JobCheck &report)
{
    for (const importing::Problem &problem : report.problems) {
        auto *item
            = new QTreeWidgetItem(m_problems,
                                  {problem.line > 0 ? QString::number(problem.line) : QString(),
                                   problem.field,
                                   problem.value,
                                   problem.message});
        item->setIcon(0, ui::pictureIcon(importing::severityName(problem.severity)));
        item->setData(0, lineRole, problem.line);
        item->setToolTip(3, problem.message);
    }
    m_problems->resizeColumnToContents(0);
    m_problems->setColumnWidth(1, 150);
    m_problems->setColumnWidth(2, 150);
}

void FrmCheck::fillPlan(const importing::JobCheck &report)
{
    const importing::Plan &plan = report.plan;
    for (const importing::PlannedRecord &record : plan.records) {
        new QTreeWidgetItem(m_plan,
                            {importing::actionName(record.action),
                             record.kind,
                             record.name,
                             QString()});
    }
    if (plan.estimate) {
        new QTreeWidgetItem(m_plan,
                            {importing::actionName(importing::Action::Create),
                             QStringLiteral("Estimate"),
                             plan.estimate->name,
                             QStringLiteral("%1 lines, total %2")
                                 .arg(plan.estimate->lines)
                                 .arg(plan.estimate->total)});
    }
    for (const importing::PlannedTransaction &order : plan.purchaseOrders) {
        new QTreeWidgetItem(m_plan,
                            {importing::actionName(importing::Action::Create),
                             QStringLiteral("Purchase order"),
                             order.name,
                             QStringLiteral("%1 lines, total %2").arg(order.lines).arg(order.total)});
    }
    if (!plan.companyAsked && !plan.records.isEmpty()) {
        new QTreeWidgetItem(m_plan,
                            {QString(),
                             QString(),
                             QStringLiteral("(QuickBooks was not asked what it holds: every "
                                            "record reads \"create\".)"),
                             QString()});
    }
    for (int column = 0; column < 2; ++column)
        m_plan->resizeColumnToContents(column);
    m_plan->setColumnWidth(2, 360);
}

void FrmCheck::openProblem(QTreeWidgetItem *item)
{
    const int line = item->data(0, lineRole).toInt();
    if (line > 0 && m_lineOpener)
        m_lineOpener(line);
}

void FrmCheck::setLineOpener(std::function<void(int line)> opener)
{
    m_lineOpener = std::move(opener);
}

bool FrmCheck::askToImport()
{
    if (autoAnswer != AutoAnswer::None)
        return autoAnswer == AutoAnswer::Import && !m_hasErrors;
    // Modal for its window only, so that the file viewer it opens can be used beside it.
    setWindowModality(Qt::WindowModal);
    return exec() == QDialog::Accepted && !m_hasErrors;
}

void FrmCheck::setAutoAnswer(AutoAnswer answer)
{
    autoAnswer = answer;
}

} // namespace ui
