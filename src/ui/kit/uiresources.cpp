// SPDX-License-Identifier: GPL-3.0-or-later
#include "uiresources.h"

#include <QFontDatabase>
#include <QGuiApplication>

// Q_INIT_RESOURCE must be used outside any namespace.
static void registerCorvixResources()
{
    Q_INIT_RESOURCE(corvix);
}

namespace ui {

void initResources()
{
    // The lambda runs only on the first call; C++ runs a local static's initialiser once, across
    // threads too.
    static const bool registered = [] {
        registerCorvixResources();
        return true;
    }();
    Q_UNUSED(registered)
}

namespace {

QString picturePath(const QString &name, bool doubleSize)
{
    initResources();
    return QStringLiteral(":/icons/") + name + (doubleSize ? QStringLiteral("@2x") : QString())
        + QStringLiteral(".png");
}

} // namespace

QPixmap picture(const QString &name)
{
    return QPixmap(picturePath(name, false));
}

QPixmap screenPicture(const QString &name)
{
    // qGuiApp is null before the application object exists. In that case, or at a ratio of 1, the
    // ordinary picture is returned.
    if (qGuiApp && qGuiApp->devicePixelRatio() > 1.0) {
        QPixmap sharp(picturePath(name, true));
        if (!sharp.isNull()) {
            // Ratio 2 makes Qt draw the double-size image at the plain picture's size on screen.
            sharp.setDevicePixelRatio(2.0);
            return sharp;
        }
    }
    // Also reached when the name has no @2x file.
    return picture(name);
}

QIcon pictureIcon(const QString &name)
{
    QIcon icon(picture(name));
    const QPixmap sharp(picturePath(name, true));
    // A missing @2x file loads as a null pixmap and is left out, so the icon then has only the
    // ordinary size.
    if (!sharp.isNull())
        icon.addPixmap(sharp);
    return icon;
}

QIcon applicationIcon()
{
    QIcon icon;
    icon.addPixmap(picture(QStringLiteral("corvix")));
    icon.addPixmap(picture(QStringLiteral("corvix-256")));
    return icon;
}

namespace {

QFont fontWithFallbacks(const QStringList &families, QFont::StyleHint hint, int pointSize)
{
    QFont font;
    // Families are tried in order. The style hint picks a font when none of them is installed.
    font.setFamilies(families);
    font.setStyleHint(hint);
    // A size of zero or less keeps the default font size; consoleFont() relies on this by passing
    // 0.
    if (pointSize > 0)
        font.setPointSize(pointSize);
    return font;
}

} // namespace

QFont formFont(int pointSize)
{
    return fontWithFallbacks({QStringLiteral("Verdana"),
                              QStringLiteral("DejaVu Sans"),
                              QStringLiteral("Noto Sans")},
                             QFont::SansSerif,
                             pointSize);
}

QFont consoleFont()
{
    return fontWithFallbacks({QStringLiteral("Lucida Console"),
                              QStringLiteral("DejaVu Sans Mono"),
                              QStringLiteral("Noto Mono")},
                             QFont::Monospace,
                             0);
}

QCursor linkPointer()
{
    // The pointer's tip is the top left corner of its picture.
    return QCursor(picture(QStringLiteral("pointer")), 3, 2);
}

} // namespace ui
