// SPDX-License-Identifier: GPL-3.0-or-later
#include "opendocument.h"

#include "messagebox.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace ui {

namespace {

std::function<void(const QUrl &)> &documentOpener()
{
    // A function-local static, so the opener exists on first use whatever the order of static
    // initialisation.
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
    // The last '#' starts an anchor only when no folder separator follows it.
    // "help.htm#settings_import" splits into help.htm and settings_import, while "docs#1/help.htm"
    // stays a whole path.
    const qsizetype hash = document.lastIndexOf(QLatin1Char('#'));
    if (hash >= 0) {
        const QString after = document.mid(hash + 1);
        if (!after.contains(QLatin1Char('/')) && !after.contains(QLatin1Char('\\'))) {
            path = document.left(hash);
            anchor = after;
        }
    }
    // Backslashes become slashes first, so a Windows path gives a valid file address.
    QUrl url = QUrl::fromLocalFile(QDir::fromNativeSeparators(path));
    if (!anchor.isEmpty())
        url.setFragment(anchor);
    return url;
}

bool openDocument(const QString &document, QString *failure)
{
    const QUrl url = documentUrl(document);
    // Writes the reason only when the caller gave a place for it, and returns false either way, so
    // each failure is a single return.
    const auto fail = [failure](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    // Checked before the opener is used, so a missing file fails in tests too. Web addresses skip
    // this check.
    if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
        return fail(QStringLiteral("The file %1 does not exist.")
                        .arg(QDir::toNativeSeparators(url.toLocalFile())));
    // An installed opener takes every address, and the call counts as a success; openUrl() is not
    // called then.
    if (documentOpener()) {
        documentOpener()(url);
        return true;
    }
    if (!QDesktopServices::openUrl(url))
        return fail(QStringLiteral("No program on this computer opens %1.")
                        .arg(url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile())
                                               : url.toString()));
    return true;
}

void openDocumentOrSay(QWidget *parent, const QString &document)
{
    QString failure;
    if (!openDocument(document, &failure)) {
        MessageBox::show(parent,
                         QStringLiteral("The help could not be opened.\n\n") + failure,
                         common::MessageIcon::Exclamation,
                         QStringLiteral("Corvix Help"));
    }
}

void setDocumentOpener(std::function<void(const QUrl &)> opener)
{
    documentOpener() = std::move(opener);
}

} // namespace ui
