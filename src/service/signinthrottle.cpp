// SPDX-License-Identifier: GPL-3.0-or-later
#include "signinthrottle.h"

#include <algorithm>

namespace service {

namespace {

// Names are compared without letter case, so that guessing a name's spellings counts as one.
QString key(const QString &userName)
{
    // Trimming and case folding turn " Admin" and "ADMIN" into the same key. Addresses are used as
    // keys as they come and do not pass through here.
    return userName.trimmed().toCaseFolded();
}

// Every caller's address and every name typed are kept only so long; a table that holds this
// many anyway loses its oldest entry.
constexpr qsizetype mostEntries = 10000;

} // namespace

// Returns the failure count of a key whose last failure lies within memoryMilliseconds of now. A
// key that is missing counts 0. An entry that is older is erased here, so a stale count never adds
// to a new run of failures.
int SignInThrottle::recent(QHash<QString, Entry> &table, const QString &key, qint64 now)
{
    const auto found = table.find(key);
    if (found == table.end())
        return 0;
    // The test is strictly greater: a failure exactly memoryMilliseconds old still counts.
    if (now - found->last > memoryMilliseconds) {
        table.erase(found);
        return 0;
    }
    return found->count;
}

// Counts one more failure for the key and returns the new count, which continues any run that has
// not yet expired.
int SignInThrottle::add(QHash<QString, Entry> &table, const QString &key, qint64 now)
{
    const int before = recent(table, key, now);
    // Only a key that is absent (or was just expired by recent) can grow the table, so the cap is
    // checked only then. Expired entries go first. If the table is still full, the one entry with
    // the oldest last failure is dropped, so the size never passes mostEntries.
    if (before == 0 && table.size() >= mostEntries) {
        for (auto entry = table.begin(); entry != table.end();) {
            if (now - entry->last > memoryMilliseconds)
                entry = table.erase(entry);
            else
                ++entry;
        }
        if (table.size() >= mostEntries)
            table.erase(std::min_element(table.begin(),
                                         table.end(),
                                         [](const Entry &left, const Entry &right) {
                                             return left.last < right.last;
                                         }));
    }
    // operator[] adds a default Entry for a new key. A failure 14 minutes after the previous one
    // makes the count before + 1; one after 15 minutes starts again at 1.
    Entry &entry = table[key];
    entry.count = before + 1;
    entry.last = now;
    return entry.count;
}

SignInThrottle::Failures SignInThrottle::failures(const QString &address,
                                                  const QString &userName,
                                                  qint64 now)
{
    // Reading the counts also erases expired entries, which is why this is not const.
    return {recent(m_addresses, address, now), recent(m_userNames, key(userName), now)};
}

qint64 SignInThrottle::delayMilliseconds(const QString &address, const QString &userName, qint64 now)
{
    // The larger of the two counts decides. 2 failures wait 0 ms, 3 wait 1000 ms, 4 wait 2000 ms
    // and 5 wait 4000 ms. 6 or more are held at 3 doublings, which is 8000 ms, also bounded by
    // longestDelayMilliseconds.
    const Failures counts = failures(address, userName, now);
    const int most = std::max(counts.ofAddress, counts.ofUserName);
    if (most < failuresBeforeDelay)
        return 0;
    const int doublings = std::min(most - failuresBeforeDelay, 3);
    return std::min<qint64>(1000LL << doublings, longestDelayMilliseconds);
}

SignInThrottle::Failures SignInThrottle::failed(const QString &address,
                                                const QString &userName,
                                                qint64 now)
{
    return {add(m_addresses, address, now), add(m_userNames, key(userName), now)};
}

// Only the address table is cleared; the user name's entry stays until it expires.
void SignInThrottle::succeeded(const QString &address)
{
    m_addresses.remove(address);
}

} // namespace service
