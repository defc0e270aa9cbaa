// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"
#include "import/jobcheck.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>

#include <optional>

class QTextStream;

namespace cli {

// Prints what the desktop program would show: message-box texts as they stand (errors and
// warnings on the error stream, everything else on the output stream) and status texts on the
// error stream. On a terminal each status text replaces the one before, and the sending of an
// import's document counts its requests done out of the whole; elsewhere (a pipe, a log) every new
// status text gets a line of its own, except the reader's percentages, or, for a command that
// shows stages only, each stage does.
class ConsoleUserInterface : public common::UserInterface
{
public:
    ConsoleUserInterface(QTextStream &out, QTextStream &err, bool errIsTerminal);
    ~ConsoleUserInterface() override;

    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override;
    void setStatus(const QString &text) override;
    void setRequestProgress(qint64 requestsDone, qint64 requestCount) override;
    // A stage of the command's own ("Checking the job..."): a status text that is printed in a
    // pipe even when only stages are.
    void setStage(const QString &text);
    // The check before an import (an import run's approval): every problem on the error stream,
    // errors first; the import goes ahead unless one is an error.
    bool approveImport(const importing::JobCheck &report);

    // Answers a question as the options said; a question without an answer is printed and
    // answered with "cancel" (-1).
    int choose(common::Question question, const QString &text, const QStringList &answers) override;
    void setAnswer(common::Question question, int answer) { m_answers.insert(question, answer); }
    // The last question answered with "cancel", if any.
    std::optional<common::Question> declined() const { return m_declined; }

    // Statuses are not printed at all (for output meant for other programs).
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // Only errors are printed: of the messages those with the critical icon, of the job's check
    // its errors (--quiet).
    void setErrorsOnly(bool errorsOnly) { m_errorsOnly = errorsOnly; }
    // Every message goes to the error stream, so that the output stream holds only what the
    // command prints there (a JSON document).
    void setMessagesToErrorStream(bool toErrorStream) { m_messagesToErrorStream = toErrorStream; }
    // The problems of the last job's check approveImport was shown, errors first.
    const QList<importing::Problem> &checkProblems() const { return m_checkProblems; }
    // Where the error stream is not a terminal, only the stages of an import get a line: the
    // command's own, the reading of the file and the sending of the import's document with its
    // number of requests. The reader's percentages, the building of the document and the queries
    // along the way are left out: dozens of lines in a log for a small job, a hundred for a large
    // one.
    void setStagesOnly(bool stagesOnly) { m_stagesOnly = stagesOnly; }

    // Ends the status line on a terminal, so that what the command prints next starts a line of
    // its own.
    void endStatusLine();

private:
    void printStatus(const QString &text);

    QTextStream &m_out;
    QTextStream &m_err;
    bool m_errIsTerminal;
    bool m_quiet = false;
    bool m_stagesOnly = false;
    bool m_errorsOnly = false;
    bool m_messagesToErrorStream = false;
    QList<importing::Problem> m_checkProblems;
    bool m_statusLineOpen = false;
    QString m_lastStatus;
    // The last status the core set, whether it was printed or not.
    QString m_statusSet;
    // When the sending's line was last redrawn on a terminal.
    QElapsedTimer m_progressShown;
    QHash<common::Question, int> m_answers;
    std::optional<common::Question> m_declined;
};

} // namespace cli
