// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>

namespace service {

// Failed sign-ins, counted per address and per user name across all addresses, and how long a
// sign-in waits before its password is checked. From the third recent failure of its address or
// its user name on, a sign-in waits 1 s, then 2, 4 and at most 8 s. The wait runs from the
// sign-in's own arrival, not behind other sign-ins, so the right password (from the same address
// as someone guessing, for example from behind one router) is checked after at most that long,
// however many wrong ones come. Failures are forgotten 15 minutes after the last one; a sign-in
// that succeeds clears its address's failures (its user name's run out by themselves, so that
// guessing from elsewhere stays slowed down).
class SignInThrottle
{
public:
    static constexpr int failuresBeforeDelay = 3;
    static constexpr qint64 longestDelayMilliseconds = 8000;
    static constexpr qint64 memoryMilliseconds = 15 * 60 * 1000;

    struct Failures
    {
        int ofAddress = 0;
        int ofUserName = 0;
    };

    // Recent failures; now is any steady clock in milliseconds.
    Failures failures(const QString &address, const QString &userName, qint64 now);
    // How long a sign-in arriving now waits.
    qint64 delayMilliseconds(const QString &address, const QString &userName, qint64 now);
    // Counts a failure; returns the counts with it.
    Failures failed(const QString &address, const QString &userName, qint64 now);
    void succeeded(const QString &address);

private:
    struct Entry
    {
        int count = 0;
        qint64 last = 0;
    };
    static int recent(QHash<QString, Entry> &table, const QString &key, qint64 now);
    static int add(QHash<QString, Entry> &table, const QString &key, qint64 now);

    QHash<QString, Entry> m_addresses;
    QHash<QString, Entry> m_userNames;
};

} // namespace service
