// SPDX-License-Identifier: GPL-3.0-or-later
#include "opendocument.h"

#include <QDesktopServices>
#include <QDir>
#include <QRegularExpression>

namespace ui {

namespace {

std::function<void(const QUrl &)> &documentOpener()
{
    static std::function<void(const QUrl &)> opener;
    return opener;
}

} // namespace

QUrl documentUrl(const QString &document)
{
    // Two or more letters before "://" (or "mailto:") make a web address; "C:\..." is a path.
    static const QRegularExpression webAddress(
        QStringLiteral("^([a-zA-Z][a-zA-Z0-9+.-]+://|mailto:)"));
    if (webAddress.match(document).hasMatch())
        return QUrl(document);

    QString path = document;
    QString anchor;
    const qsizetype hash = document.lastIndexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const QString after = document.mid(hash + 1);
        if (!after.contains(QLatin1Char('/')) && !after.contains(QLatin1Char('\\'))) {
            path = document.left(hash);
            anchor = after;
        }
    }
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

void openDocument(const QString &document)
{
    const QUrl url = documentUrl(document);
    if (documentOpener())
        documentOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void setDocumentOpener(std::function<void(const QUrl &)> opener)
{
    documentOpener() = std::move(opener);
}

} // namespace ui
