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
    if (m_errorsOnly && icon != common::MessageIcon::Critical)
        return;
    endStatusLine();
    const bool isProblem
        = icon == common::MessageIcon::Critical || icon == common::MessageIcon::Exclamation;
    QTextStream &stream = isProblem || m_messagesToErrorStream ? m_err : m_out;
    stream << text << Qt::endl;
}

bool ConsoleUserInterface::approveImport(const importing::JobCheck &report)
{
    endStatusLine();
    m_checkProblems = report.problems;
    for (const importing::Problem &problem : report.problems) {
        if (m_errorsOnly && problem.severity != importing::Severity::Error)
            continue;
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

namespace {

// The status that starts the reading of a Bidlo file; its percentages follow.
const QString readingStatus = QStringLiteral("Reading Bidlo File...");

QString sendingText(qint64 total)
{
    return QStringLiteral("Sending %1 %2 to QuickBooks...")
        .arg(total)
        .arg(total == 1 ? QStringLiteral("request") : QStringLiteral("requests"));
}

} // namespace

void ConsoleUserInterface::setStatus(const QString &text)
{
    m_statusSet = text;
    if (m_quiet || text == m_lastStatus)
        return;
    if (!m_errIsTerminal) {
        // The reader's percentages would take a line each: its first status stands for them.
        const bool readingStep = text.startsWith(readingStatus) && text != readingStatus;
        if (readingStep || (m_stagesOnly && text != readingStatus))
            return;
    }
    printStatus(text);
}

void ConsoleUserInterface::setStage(const QString &text)
{
    if (m_quiet || text == m_lastStatus)
        return;
    printStatus(text);
}

void ConsoleUserInterface::setRequestProgress(qint64 requestsDone, qint64 requestCount)
{
    if (m_quiet)
        return;
    if (!m_errIsTerminal) {
        // One line as the sending starts; its end is the command's next stage. Of an import,
        // only its own document's sending is a stage, not the queries it asks along the way.
        const bool importDocument
            = m_statusSet == QLatin1String("Importing Data into Quickbooks...");
        if (requestsDone == 0 && (!m_stagesOnly || importDocument))
            printStatus(sendingText(requestCount));
        return;
    }
    // A large job's requests are counted a few thousand times a second: the line is redrawn a few
    // times a second, and at the start and the end.
    constexpr qint64 redrawMilliseconds = 100;
    if (requestsDone != 0 && requestsDone != requestCount && m_progressShown.isValid()
        && m_progressShown.elapsed() < redrawMilliseconds)
        return;
    const QString text = sendingText(requestCount)
        + QStringLiteral(" %1 of %2 done").arg(requestsDone).arg(requestCount);
    if (text == m_lastStatus)
        return;
    m_progressShown.start();
    printStatus(text);
}

void ConsoleUserInterface::printStatus(const QString &text)
{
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
    const bool answered = answer >= 0 && answer < answers.size();
    // A question the options answered is no error: with errors only, it goes unsaid.
    if (!answered || !m_errorsOnly)
        m_err << text << Qt::endl;
    if (answered) {
        if (!m_errorsOnly)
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
