// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/jobcheck.h"
#include "import/jobupdate.h"

#include "common/userinterface.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

// What earlier imports of a job left, as far as the decision window can tell before the import
// opens its session: the journal's imports of the job that were not undone, and the estimates
// QuickBooks holds for its customer:job (the check asked).
struct RerunFacts
{
    QString jobName;
    QStringList runs;          // "Run 3, 2024-05-01 14:02: estimate 12, purchase order 7 (Acme)"
    QStringList heldEstimates; // estimate numbers
    // What updating what was imported would change (each estimate and purchase order with its
    // lines kept, changed, added and removed), or why that could not be worked out.
    QList<importing::TransactionDifference> update = {};
    QString updateFailure = {};
    // The records QuickBooks holds that were edited there since the last import.
    QString editedSince = {};

    bool isRerun() const { return !runs.isEmpty() || !heldEstimates.isEmpty(); }
};

// The answers to a re-run, in the order the import asks them (see common::Question::Rerun).
enum class RerunAnswer {
    Update = int(common::RerunChoice::Update),
    Missing = int(common::RerunChoice::Missing),
    Everything = int(common::RerunChoice::Everything),
};

// The one window in which the user decides about a job: its check and what the import will do.
// It lists the problems, errors first, each with its line, field, value and what to do, and the
// plan: what the import will create, modify (with each value's old and new text) and use, the
// estimate's lines and total and each purchase order's. For a job imported before, the choice of
// what to send again is made here too. Double-clicking a problem (or Enter on it) opens the file
// viewer, beside this window, on the problem's cell.
//
// Opened from Check File it stays beside the main window, and its Import button imports the job
// (importChosen); as the import's preview the import waits for it (askToImport). Either way
// Import is the default button while no error stands, and has the focus when the window opens.
class FrmCheck : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Preview, CheckOnly };

    FrmCheck(const importing::JobCheck &report,
             const QString &fileName,
             Mode mode,
             QWidget *parent = nullptr);

    // What double-clicking a problem does with its line and field; without it the double-click
    // does nothing.
    void setLineOpener(std::function<void(int line, const QString &field)> opener);

    // Shows what earlier imports left and the choice of what to send again; the plan follows the
    // choice. Without a re-run nothing of it shows.
    void setRerunFacts(const RerunFacts &facts);
    // The choice made (what is missing, unless the user chose everything); -1 without a re-run.
    int rerunAnswer() const;

    const importing::JobCheck &report() const { return m_report; }

    // Shows the preview and waits, without blocking other windows (the file viewer it opens must
    // be usable), until the user chooses; answers whether the import is to go ahead. The test
    // seam answers at once instead (Import only while no error stands; ImportEverything also
    // chooses to send everything again when the job was imported before).
    bool askToImport();

    enum class AutoAnswer { None, Import, ImportEverything, Cancel };
    static void setAutoAnswer(AutoAnswer answer);

signals:
    // Import was chosen in a check opened on its own: the caller imports.
    void importChosen();

private:
    void fillProblems();
    void fillPlan();
    void fillUpdatePlan();
    void openProblem(QTreeWidgetItem *item);
    void chooseImport();
    QString verdictText() const;
    bool hidesProblem(const importing::Problem &problem) const;

    importing::JobCheck m_report;
    Mode m_mode;
    bool m_hasErrors = false;
    RerunFacts m_rerun;
    QLabel *m_verdict = nullptr;
    QGroupBox *m_rerunBox = nullptr;
    QLabel *m_rerunText = nullptr;
    QButtonGroup *m_rerunChoice = nullptr;
    QTreeWidget *m_problems = nullptr;
    QTreeWidget *m_plan = nullptr;
    QPushButton *m_import = nullptr;
    QPushButton *m_cancel = nullptr;
    std::function<void(int, const QString &)> m_lineOpener;
};

} // namespace ui
