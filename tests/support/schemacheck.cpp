// SPDX-License-Identifier: GPL-3.0-or-later
#include "schemacheck.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace testsupport {

// There are three outcomes: nullopt when xmllint is not on the path, so the check cannot run; an
// empty string when the document passes the schema; and an error text otherwise.
std::optional<QString> qbxmlSchemaErrors(const QString &qbxmlText)
{
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty())
        return std::nullopt;

    QTemporaryDir folder;
    if (!folder.isValid())
        return QStringLiteral("cannot make a temporary folder");
    QFile file(folder.filePath(QStringLiteral("document.xml")));
    // A text without an encoding declaration is read as UTF-8.
    if (!file.open(QIODevice::WriteOnly) || file.write(qbxmlText.toUtf8()) < 0)
        return QStringLiteral("cannot write ") + file.fileName();
    // Closing writes the text out before xmllint reads the file; the folder and file are removed
    // when the function returns.
    file.close();

    QProcess lint;
    lint.start(xmllint,
               {QStringLiteral("--noout"),
                QStringLiteral("--nonet"),
                QStringLiteral("--schema"),
                QStringLiteral(CORVIX_SCHEMA_DIR "/qbxmlops160.xsd"),
                file.fileName()});
    if (!lint.waitForFinished(60000))
        return QStringLiteral("xmllint did not finish");
    // A crash or a nonzero exit code both count as failure.
    if (lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0)
        return QString();
    const QString errors = QString::fromLocal8Bit(lint.readAllStandardError());
    // The fallback message keeps a failure's result non-empty, so it never reads as the empty
    // string that means the document is valid.
    return errors.isEmpty() ? QStringLiteral("xmllint failed without a message") : errors;
}

} // namespace testsupport
