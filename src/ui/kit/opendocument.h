// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace ui {

// Hands a document or a web address to the desktop, which opens it with its default program.
// A file path may end in an anchor ("...help.htm#settings_import"). What the desktop makes of it
// is not looked at: a missing document gives whatever the desktop itself shows.
void openDocument(const QString &document);

// The address openDocument() hands over: a web address as it stands, a file path as a file
// address with its anchor kept.
QUrl documentUrl(const QString &document);

// Test seam: the addresses go to the opener instead of the desktop; an empty opener ends this.
void setDocumentOpener(std::function<void(const QUrl &)> opener);

} // namespace ui
