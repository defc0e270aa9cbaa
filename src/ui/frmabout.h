// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

namespace ui {

// "About Corvix...": the program's picture, name, version and notice, and an OK button.
class FrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit FrmAbout(QWidget *parent = nullptr);
};

// "Corvid Version <major>.<minor>" and the notice, as the help window shows it.
QString versionText();

} // namespace ui
