// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"

#include <QHash>

#include <optional>

class QTextStream;

namespace importing {
struct JobCheck;
}

namespace cli {

// Prints what the desktop program would show: message-box texts as they stand (errors and
// warnings on the error stream, everything else on the output stream) and status texts on the
// error stream. On a terminal each status text replaces the one before; elsewhere every new text
// gets a line of its own.
class ConsoleUserInterface : public common::UserInterface
{
public:
    ConsoleUserInterface(QTextStream &out, QTextStream &err, bool errIsTerminal);
    ~ConsoleUserInterface() override;

    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override;
    void setStatus(const QString &text) override;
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

private:
    void endStatusLine();

    QTextStream &m_out;
    QTextStream &m_err;
    bool m_errIsTerminal;
    bool m_quiet = false;
    bool m_statusLineOpen = false;
    QString m_lastStatus;
    QHash<common::Question, int> m_answers;
    std::optional<common::Question> m_declined;
};

} // namespace cli
