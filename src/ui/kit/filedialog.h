// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace ui {

// The open and save file dialogs (the settings file, a job file). Tests answer them without showing
// a window: after setNextFileName() the next dialog returns that name at once (an empty name is a
// cancelled dialog), and its title and filter are kept in askedDialogs().
class FileDialog
{
public:
    enum class Kind { Open, Save };

    struct Asked
    {
        Kind kind;
        QString title;
        QString filter;
    };

    // The chosen file, or empty text when the user cancelled. The dialog starts with an empty
    // file name; the save dialog asks before it replaces an existing file.
    // The dialog opens in the folder given (the working folder when it is empty).
    static QString getOpenFileName(QWidget *parent,
                                   const QString &title,
                                   const QString &filter,
                                   const QString &folder = {});
    // A name chosen without an extension gets the default suffix ("cvx") when one is given; the
    // question before replacing a file is about the name with it.
    static QString getSaveFileName(QWidget *parent,
                                   const QString &title,
                                   const QString &filter,
                                   const QString &defaultSuffix = {});

    // Test seam.
    static void setNextFileName(const QString &fileName);
    static QList<Asked> askedDialogs();
    static void clearAskedDialogs();
};

} // namespace ui
