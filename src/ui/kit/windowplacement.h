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
// onto one by Qt), and stores them again whenever the window is hidden or closed. The store must
// outlive the window.
void rememberPlacement(QWidget *window, settings::SettingsStore &store);

// The section the windows' places are kept in.
QString placementSection();

} // namespace ui
