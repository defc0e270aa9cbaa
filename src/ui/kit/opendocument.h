// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

namespace ui {

// Hands a document or a web address to the desktop, which opens it with its default program.
// A file path may end in an anchor ("...help.htm#settings_import"). Returns false, with the
// reason for the user in failure, when the file does not exist or the desktop could not open it.
bool openDocument(const QString &document, QString *failure = nullptr);

// The same, and when the document cannot be opened a message box says which and why (a help
// link that silently does nothing leaves the user guessing).
void openDocumentOrSay(QWidget *parent, const QString &document);

// The address openDocument() hands over: a web address as it stands, a file path as a file
// address with its anchor kept.
QUrl documentUrl(const QString &document);

// Test seam: the addresses go to the opener instead of the desktop (a file that does not exist
// still fails first); an empty opener ends this.
void setDocumentOpener(std::function<void(const QUrl &)> opener);

} // namespace ui
