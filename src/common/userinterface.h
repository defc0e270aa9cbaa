// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace common {

// The icon of a message box; it also tells the command line which stream a message belongs on.
enum class MessageIcon { None, Information, Exclamation, Critical };

// A question the core asks before it changes the company. The command line answers each from its
// options (--rerun, --company-changed-ok, --overwrite-edited, --yes); the desktop program asks the
// user.
enum class Question {
    Rerun,          // the job was imported before: update, what is missing, everything, or cancel
    CompanyChanged, // the job's last import went into another company file: go on or cancel
    Undo,           // an undo is about to delete and change records: go on or cancel
    EditedSince,    // an update would overwrite edits made in QuickBooks since: go on or cancel
};

// The answers to Question::Rerun, in the order it offers them.
enum class RerunChoice {
    Update = 0,    // modify the estimate and purchase orders in place
    Missing = 1,   // import what is missing
    Everything = 2 // import everything again
};

// The choice by the name the command line, the queue and the journal give it: "update",
// "missing" or "all"; nothing for any other text.
inline std::optional<RerunChoice> rerunChoiceNamed(QStringView name)
{
    if (name == u"update")
        return RerunChoice::Update;
    if (name == u"missing")
        return RerunChoice::Missing;
    if (name == u"all")
        return RerunChoice::Everything;
    return std::nullopt;
}

// How the core speaks to the person using it. The desktop program shows message boxes and the
// progress window, the command line prints, and the tests record. The core never includes a widget.
class UserInterface
{
public:
    virtual ~UserInterface() = default;

    // A message box with an OK button. The title is the program's unless a caller names one.
    virtual void showMessage(const QString &text,
                             MessageIcon icon,
                             const QString &title = QStringLiteral("Corvix"))
        = 0;

    // The progress window's status text. It is set even when the window is not shown.
    virtual void setStatus(const QString &text) = 0;

    // Called often during long work so that pending window events can run; implementations decide
    // how often that is worth doing.
    virtual void processEvents() {}

    // How far QuickBooks has come with a request document: requestsDone of requestCount carried
    // out. Told once with 0 when the document goes out, then as often as the request processor
    // can tell (QuickBooks itself tells nothing until it answers).
    virtual void setRequestProgress(qint64 requestsDone, qint64 requestCount)
    {
        Q_UNUSED(requestsDone);
        Q_UNUSED(requestCount);
    }

    // The progress window of an import: shown at the start of the run, closed at its end.
    virtual void openStatusWindow() {}
    virtual void closeStatusWindow() {}

    // Shows the settings window (not modally), for the user to fill in what an import lacks.
    virtual void openSettingsWindow() {}

    // Asks the question: the text, and one button per answer. Returns the index of the answer
    // chosen, or -1 when the user cancels or nobody can answer (nothing may then be changed).
    virtual int choose(Question question, const QString &text, const QStringList &answers)
    {
        Q_UNUSED(question);
        Q_UNUSED(text);
        Q_UNUSED(answers);
        return -1;
    }
};

} // namespace common
