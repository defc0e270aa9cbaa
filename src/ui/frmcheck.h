// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "import/jobcheck.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace ui {

// The check of a job, shown before anything is sent (the preview of an import) or on demand
// ("Check File"): the problems, errors first, each with its line, field, value and what to do,
// and the plan: what the import will create, modify and use, the estimate's lines and total and
// each purchase order's. Double-clicking a problem that has a line opens the file viewer there.
//
// As a preview it has Import (disabled while an error stands) and Cancel, and exec() tells
// which was chosen; as a plain check it has Close.
class FrmCheck : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Preview, CheckOnly };

    FrmCheck(const importing::JobCheck &report,
             const QString &fileName,
             Mode mode,
             QWidget *parent = nullptr);

    // What double-clicking a problem does with its line; without it the double-click does
    // nothing.
    void setLineOpener(std::function<void(int line)> opener);

    // Shows the preview modally for its window and answers whether the import is to go ahead.
    // The test seam answers at once instead (Import only while no error stands).
    bool askToImport();

    enum class AutoAnswer { None, Import, Cancel };
    static void setAutoAnswer(AutoAnswer answer);

private:
    void fillProblems(const importing::JobCheck &report);
    void fillPlan(const importing::JobCheck &report);
    void openProblem(QTreeWidgetItem *item);

    bool m_hasErrors = false;
    QTreeWidget *m_problems = nullptr;
    QTreeWidget *m_plan = nullptr;
    QPushButton *m_import = nullptr;
    std::function<void(int)> m_lineOpener;
};

} // namespace ui
