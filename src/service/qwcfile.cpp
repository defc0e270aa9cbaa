// SPDX-License-Identifier: GPL-3.0-or-later
#include "qwcfile.h"

#include <QDir>
#include <QSaveFile>
#include <QUrl>
#include <QUuid>
#include <QXmlStreamWriter>

namespace service {

namespace {

// createUuid gives a random UUID, written in braces with upper-case hex digits.
QString freshGuid()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace

common::Status checkServiceUrl(const QString &url)
{
    // StrictMode refuses addresses with invalid characters, and an address without a host, such as
    // a bare path, fails here too.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty())
        return common::Failure{QStringLiteral("The address %1 is not a web address").arg(url)};
    const QString scheme = parsed.scheme().toLower();
    const bool local = parsed.host() == QLatin1String("localhost");
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && local))
        return common::Failure{
            QStringLiteral("The Web Connector needs an https:// address (http:// "
                           "only for localhost): %1")
                .arg(url)};
    return common::success();
}

common::Status writeQwcFile(const QString &path, const QwcSettings &settings)
{
    if (const common::Status valid = checkServiceUrl(settings.url); !valid)
        return valid;
    QUrl support(settings.url);
    support.setPath(QStringLiteral("/support"));
    support.setQuery(QString());

    // QSaveFile writes beside the target and replaces it only on commit. A failed write leaves any
    // earlier .qwc file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return common::Failure{QStringLiteral("Cannot write %1: %2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString())};
    QXmlStreamWriter writer(&file);
    writer.setAutoFormatting(true);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("QBWCXML"));
    writer.writeTextElement(QStringLiteral("AppName"), QStringLiteral("Corvix"));
    writer.writeTextElement(QStringLiteral("AppID"), QString());
    writer.writeTextElement(QStringLiteral("AppURL"), settings.url);
    writer.writeTextElement(QStringLiteral("AppDescription"),
                            QStringLiteral("Sends the jobs queued in Corvix to QuickBooks"));
    writer.writeTextElement(QStringLiteral("AppSupport"), support.toString());
    writer.writeTextElement(QStringLiteral("UserName"), settings.userName);
    // Both identifiers are new on every write, so two files written for the same settings carry
    // different OwnerID and FileID values.
    writer.writeTextElement(QStringLiteral("OwnerID"), freshGuid());
    writer.writeTextElement(QStringLiteral("FileID"), freshGuid());
    writer.writeTextElement(QStringLiteral("QBType"), QStringLiteral("QBFS"));
    writer.writeStartElement(QStringLiteral("Scheduler"));
    writer.writeTextElement(QStringLiteral("RunEveryNMinutes"),
                            QString::number(settings.runEveryMinutes));
    writer.writeEndElement();
    writer.writeTextElement(QStringLiteral("IsReadOnly"), QStringLiteral("false"));
    writer.writeEndElement();
    writer.writeEndDocument();
    // When the writer reports an error, commit is never reached, and the uncommitted QSaveFile is
    // discarded when it goes out of scope.
    if (writer.hasError() || !file.commit())
        return common::Failure{QStringLiteral("Cannot write %1: %2")
                                   .arg(QDir::toNativeSeparators(path), file.errorString())};
    return common::success();
}

} // namespace service
