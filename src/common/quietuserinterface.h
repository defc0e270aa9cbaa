// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "userinterface.h"

namespace common {

// The check reads files and asks QuickBooks without a word to the user: its findings are its
// report, and the run that asked for it shows them.
class QuietUserInterface : public common::UserInterface
{
public:
    void showMessage(const QString &, common::MessageIcon, const QString &) override {}
    void setStatus(const QString &) override {}
};

} // namespace common
