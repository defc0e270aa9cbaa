// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialog.h"

#include <QFileDialog>

#include <optional>

namespace ui {

namespace {

QList<QString> nextFileNames;
QList<FileDialog::Asked> askedList;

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

QString FileDialog::getSaveFileName(QWidget *parent, const QString &title, const QString &filter)
{
    if (const std::optional<QString> answer = answerFromSeam(Kind::Save, title, filter))
        return *answer;
    return QFileDialog::getSaveFileName(parent, title, QString(), filter);
}

void FileDialog::setNextFileName(const QString &fileName)
{
    nextFileNames.append(fileName);
}

QList<FileDialog::Asked> FileDialog::askedDialogs()
{
    return askedList;
}

void FileDialog::clearAskedDialogs()
{
    askedList.clear();
    nextFileNames.clear();
}

} // namespace ui
