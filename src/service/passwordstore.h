// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "servicedatabase.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace service {

// A password as it is kept: PBKDF2-HMAC-SHA256 of the password with a random salt. The password
// itself is never stored.
struct PasswordHash
{
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

// The number of PBKDF2 rounds for new passwords: slow enough that a stolen database does not give
// up its passwords to guessing, quick enough for one check per Web Connector session.
constexpr int passwordIterations = 200000;

// Hashes the password with a fresh 16-byte salt from the system's random source.
PasswordHash hashPassword(const QString &password, int iterations = passwordIterations);

// Whether the password matches; the hashes are compared in constant time.
bool passwordMatches(const QString &password, const PasswordHash &stored);

// What the check of a sign-in found.
enum class SignInVerdict { Accepted, WrongPassword, UnknownUser };

// Checks a password against a user's stored hash; an unknown user (no hash) costs the same work
// as a known one, so the time of an answer does not tell which names exist. Takes a third of a
// second or so: run it where nobody waits for it.
SignInVerdict checkPassword(const QString &password, const std::optional<PasswordHash> &stored);

// The Web Connector's user names and their password hashes, in the service database.
class PasswordStore
{
public:
    explicit PasswordStore(const QString &databasePath = serviceDatabasePath());

    // Sets (or replaces) the user's password.
    common::Status setPassword(const QString &userName, const QString &password);
    // Whether the user name and password are a stored pair. An unknown user costs the same work as
    // a known one, so the time of an answer does not tell which names exist.
    common::Result<bool> verify(const QString &userName, const QString &password);
    // The user's stored hash; nothing for an unknown user. Quick: the check is checkPassword's.
    common::Result<std::optional<PasswordHash>> storedHash(const QString &userName);
    // Whether any user has a password.
    common::Result<bool> hasUsers();

private:
    ServiceDatabase m_database;
};

} // namespace service
