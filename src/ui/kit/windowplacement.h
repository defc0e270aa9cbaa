// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

class QWidget;

namespace settings {
class SettingsStore;
}

namespace ui {

// Windows keep their size and place from one use to the next. They are stored in the settings
// store's section "Windows", one key per window (its object name), apart from the program's
// settings: they are not part of a settings export, and nobody edits them.
//
// Restores the window's stored size and place now (a place on a screen that is gone is moved back
// onto one by Qt), and stores them again whenever the window is hidden or closed. A window with
// nothing stored opens over the middle of its parent window (see openOverParent). The store must
// outlive the window.
void rememberPlacement(QWidget *window, settings::SettingsStore &store);

// The window opens over the middle of its parent's window the first time it is shown, as dialogs
// do, rather than wherever the window system puts it.
void openOverParent(QWidget *window);

// Escape closes the window when nothing in it takes the key first (a find bar, an open list).
void closeOnEscape(QWidget *window);

// The section the windows' places are kept in.
QString placementSection();

} // namespace ui
