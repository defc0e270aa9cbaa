// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/userinterface.h"

#include <QList>
#include <QStringList>

namespace testsupport {

// Records what the core would have shown, for the tests to check.
class RecordingUserInterface : public common::UserInterface
{
public:
    // The arguments of one showMessage call, kept in the order they were passed.
    struct Message
    {
        QString text;
        common::MessageIcon icon;
        QString title;
    };

    // Only records; nothing is shown and repeats are all kept.
    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override
    {
        messages.append({text, icon, title});
    }
    void setStatus(const QString &text) override { statuses.append(text); }
    // All three window calls go to one list as fixed texts, so a test can check the order of
    // opening and closing across both windows.
    void openStatusWindow() override { windowEvents.append(QStringLiteral("status shown")); }
    void closeStatusWindow() override { windowEvents.append(QStringLiteral("status closed")); }
    void openSettingsWindow() override { windowEvents.append(QStringLiteral("settings shown")); }

    QList<Message> messages;
    QStringList statuses;
    QStringList windowEvents;
};

} // namespace testsupport
