// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialog.h"

#include <QFileDialog>
#include <QFileInfo>

#include <optional>

namespace ui {

namespace {

// While names are queued, each dialog call takes the first of them instead of showing a dialog,
// and records its kind, title and filter in askedList.
QList<QString> nextFileNames;
QList<FileDialog::Asked> askedList;

// An empty queue gives nullopt, and the real dialog opens; a queued empty string still counts as
// an answer and stands for a cancelled dialog.
std::optional<QString> answerFromSeam(FileDialog::Kind kind,
                                      const QString &title,
                                      const QString &filter)
{
    if (nextFileNames.isEmpty())
        return std::nullopt;
    askedList.append({kind, title, filter});
    return nextFileNames.takeFirst();
}

} // namespace

QString FileDialog::getOpenFileName(QWidget *parent,
                                    const QString &title,
                                    const QString &filter,
                                    const QString &folder)
{
    if (const std::optional<QString> answer = answerFromSeam(Kind::Open, title, filter))
        return *answer;
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString FileDialog::getSaveFileName(QWidget *parent,
                                    const QString &title,
                                    const QString &filter,
                                    const QString &defaultSuffix)
{
    // The suffix is added only when the answer has none, so "report" with "csv" becomes
    // "report.csv" while "report.txt" and an empty answer stay as they are.
    if (const std::optional<QString> answer = answerFromSeam(Kind::Save, title, filter)) {
        // As the dialog itself adds it.
        if (!answer->isEmpty() && !defaultSuffix.isEmpty() && QFileInfo(*answer).suffix().isEmpty())
            return *answer + QLatin1Char('.') + defaultSuffix;
        return *answer;
    }
    // A dialog object rather than the static call, because only the object can take a default
    // suffix.
    QFileDialog dialog(parent, title, QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void FileDialog::setNextFileName(const QString &fileName)
{
    nextFileNames.append(fileName);
}

QList<FileDialog::Asked> FileDialog::askedDialogs()
{
    return askedList;
}

// Empties both the queue of answers and the record of asked dialogs.
void FileDialog::clearAskedDialogs()
{
    askedList.clear();
    nextFileNames.clear();
}

} // namespace ui
