// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCursor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace ui {

// Registers the pictures of corvix.qrc. The windows live in a static library, whose resources
// are only linked in when something asks for them; every window calls this, only the first call
// does anything.
void initResources();

// A picture of the program's resource file by its name without extension ("go",
// "go-highlighted", "information", ...), at its ordinary size (one pixel a screen point).
QPixmap picture(const QString &name);
// The same picture drawn for the screen: on screens scaled above 100 % the one rendered at twice
// the size (name@2x), which stays sharp; its size on screen is that of picture(name).
QPixmap screenPicture(const QString &name);
// An icon with both sizes of the picture, so that it is sharp at any scaling.
QIcon pictureIcon(const QString &name);

// The program's own icon, at every size it is drawn in.
QIcon applicationIcon();

// The windows' text font (Verdana where installed, a similar sans-serif elsewhere).
QFont formFont(int pointSize = 0);
// The progress text's font (Lucida Console where installed, a monospaced one elsewhere).
QFont consoleFont();

// The pointer shown over the picture links of the main and help windows.
QCursor linkPointer();

} // namespace ui
