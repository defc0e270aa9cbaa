// SPDX-License-Identifier: GPL-3.0-or-later
#include "consoleuserinterface.h"

#include "import/jobcheck.h"

#include <QTextStream>

namespace cli {

ConsoleUserInterface::ConsoleUserInterface(QTextStream &out, QTextStream &err, bool errIsTerminal)
    : m_out(out)
    , m_err(err)
    , m_errIsTerminal(errIsTerminal)
{}

ConsoleUserInterface::~ConsoleUserInterface()
{
    endStatusLine();
}

void ConsoleUserInterface::showMessage(const QString &text,
                                       common::MessageIcon icon,
                                       const QString &title)
{
    Q_UNUSED(title)
    endStatusLine();
    const bool isProblem
        = icon == common::MessageIcon::Critical || icon == common::MessageIcon::Exclamation;
    QTextStream &stream = isProblem ? m_err : m_out;
    stream << text << Qt::endl;
}

bool ConsoleUserInterface::approveImport(const importing::JobCheck &report)
{
    endStatusLine();
    for (const importing::Problem &problem : report.problems) {
        m_err << importing::severityName(problem.severity) << ": "
              << importing::problemText(problem) << Qt::endl;
    }
    if (!report.hasErrors())
        return true;
    m_err << "The import did not start: the job has " << report.count(importing::Severity::Error)
          << (report.count(importing::Severity::Error) == 1 ? " error" : " errors")
          << ". Nothing was sent to QuickBooks." << Qt::endl;
    return false;
}

void ConsoleUserInterface::setStatus(const QString &text)
{
    if (m_quiet || text == m_lastStatus)
        return;
    m_lastStatus = text;
    if (m_errIsTerminal) {
        m_err << "\r\033[K" << text << Qt::flush;
        m_statusLineOpen = true;
    } else {
        m_err << text << Qt::endl;
    }
}

int ConsoleUserInterface::choose(common::Question question,
                                 const QString &text,
                                 const QStringList &answers)
{
    endStatusLine();
    const int answer = m_answers.value(question, -1);
    m_err << text << Qt::endl;
    if (answer >= 0 && answer < answers.size()) {
        m_err << "Answer: " << answers.at(answer) << Qt::endl;
        return answer;
    }
    m_declined = question;
    return -1;
}

void ConsoleUserInterface::endStatusLine()
{
    if (m_statusLineOpen) {
        m_err << Qt::endl;
        m_statusLineOpen = false;
    }
}

} // namespace cli
