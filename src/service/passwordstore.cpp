// SPDX-License-Identifier: GPL-3.0-or-later
#include "passwordstore.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace service {

namespace {

// This is the PBKDF2 output length, the size of one SHA-256 digest.
constexpr int hashLength = 32;
constexpr int saltLength = 16;

// The password is hashed as UTF-8 bytes. The same password, salt and rounds always give the same
// bytes, which is what lets passwordMatches compare.
QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256,
                                              password.toUtf8(),
                                              salt,
                                              iterations,
                                              hashLength);
}

// Every byte pair is XORed into one accumulator, so the loop runs over the whole length wherever
// the first difference lies. Only a length mismatch returns early.
bool equalInConstantTime(const QByteArray &left, const QByteArray &right)
{
    if (left.size() != right.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype index = 0; index < left.size(); ++index)
        difference |= static_cast<unsigned char>(left.at(index) ^ right.at(index));
    return difference == 0;
}

} // namespace

PasswordHash hashPassword(const QString &password, int iterations)
{
    // The bytes can be left uninitialized because generate fills every byte of the salt.
    QByteArray salt(saltLength, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    // The rounds are kept with the hash, so a stored hash is checked with the rounds it was made
    // with, whatever passwordIterations is later.
    return {salt, derive(password, salt, iterations), iterations};
}

bool passwordMatches(const QString &password, const PasswordHash &stored)
{
    // A record with no positive rounds or an empty hash never matches, whatever the password, and
    // no key is derived for it.
    if (stored.iterations <= 0 || stored.hash.isEmpty())
        return false;
    return equalInConstantTime(derive(password, stored.salt, stored.iterations), stored.hash);
}

SignInVerdict checkPassword(const QString &password, const std::optional<PasswordHash> &stored)
{
    if (!stored) {
        // The same work as for a known name.
        (void) passwordMatches(password,
                               {QByteArray(saltLength, '\0'),
                                QByteArray(hashLength, '\0'),
                                passwordIterations});
        // The discarded match has no bearing on the verdict: an unknown name is always
        // UnknownUser.
        return SignInVerdict::UnknownUser;
    }
    return passwordMatches(password, *stored) ? SignInVerdict::Accepted
                                              : SignInVerdict::WrongPassword;
}

PasswordStore::PasswordStore(const QString &databasePath)
    : m_database(databasePath)
{}

common::Status PasswordStore::setPassword(const QString &userName, const QString &password)
{
    if (const common::Status opened = m_database.open(); !opened)
        return opened;
    // Each call draws a new salt, so setting the same password twice stores different bytes.
    const PasswordHash hashed = hashPassword(password);
    QSqlQuery query(m_database.database());
    // The name is the table's primary key, so an existing user's row is replaced rather than
    // duplicated.
    query.prepare(QStringLiteral("INSERT OR REPLACE INTO users (name, salt, hash, iterations) "
                                 "VALUES (?, ?, ?, ?)"));
    query.addBindValue(userName);
    query.addBindValue(hashed.salt);
    query.addBindValue(hashed.hash);
    query.addBindValue(hashed.iterations);
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("store the password"), query.lastError().text())};
    return common::success();
}

common::Result<std::optional<PasswordHash>> PasswordStore::storedHash(const QString &userName)
{
    if (const common::Status opened = m_database.open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    query.prepare(QStringLiteral("SELECT salt, hash, iterations FROM users WHERE name = ?"));
    query.addBindValue(userName);
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("read the users"), query.lastError().text())};
    // An unknown name is an empty optional, not a Failure. checkPassword then does the dummy work.
    if (!query.next())
        return std::optional<PasswordHash>();
    // Columns are read by position, in the SELECT's order: salt, hash, iterations.
    return std::optional<PasswordHash>(PasswordHash{query.value(0).toByteArray(),
                                                    query.value(1).toByteArray(),
                                                    query.value(2).toInt()});
}

common::Result<bool> PasswordStore::verify(const QString &userName, const QString &password)
{
    const common::Result<std::optional<PasswordHash>> stored = storedHash(userName);
    if (!stored)
        return common::Failure{stored.error()};
    // WrongPassword and UnknownUser both come out as false. Only a database failure is a Failure.
    return checkPassword(password, *stored) == SignInVerdict::Accepted;
}

common::Result<bool> PasswordStore::hasUsers()
{
    if (const common::Status opened = m_database.open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    // COUNT(*) always yields one row, so a missing row is treated as an error like a failed exec.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM users")) || !query.next())
        return common::Failure{
            m_database.failure(QStringLiteral("read the users"), query.lastError().text())};
    return query.value(0).toInt() > 0;
}

} // namespace service
