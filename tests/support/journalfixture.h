// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The run journal's tests through corvix-cli and the sandbox company: a program folder of their
// own with the example job and settings, and what the company and the journal then hold.
#include "processor/sandbox/companyfile.h"
#include "support/clirunner.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

inline const QByteArray exampleVendors[] = {"Bright Spark Electric",
                                            "Lincoln Plumbing Supply",
                                            "Midwest Cabinet Co.",
                                            "Prairie Lumber & Supply",
                                            "Stone Crafters Countertops"};

inline QByteArray exampleJob()
{
    QFile file(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// corvix-cli with the sandbox company.
inline CliOutcome cli(QStringList arguments)
{
    return runCli(QStringList{QStringLiteral("--processor"), QStringLiteral("sandbox")} + arguments);
}

inline QString diagnosis(const CliOutcome &outcome)
{
    return QStringLiteral("status %1\n--- out\n%2\n--- err\n%3")
        .arg(outcome.status)
        .arg(outcome.out, outcome.err);
}

class JournalFixture
{
protected:
    using CompanyFile = processor::sandbox::CompanyFile;

    // A fresh program folder (CORVIX_HOME) with the example settings and job.
    void setUpProgramFolder()
    {
        m_home = std::make_unique<QTemporaryDir>();
        qputenv("CORVIX_HOME", m_home->path().toLocal8Bit());
        const QString settings = m_home->filePath(QStringLiteral("settings.ini"));
        qputenv("CORVIX_SETTINGS", settings.toLocal8Bit());
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.ini"), settings);
        QFile(settings).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::copy(QStringLiteral(CORVIX_SOURCE_DIR "/examples/kitchen-remodel.txt"),
                    exampleJobPath());
    }

    std::unique_ptr<QTemporaryDir> m_home;

    // The example job with another customer, job name and one vendor for every line.
    QString writeJob(const QString &fileName,
                     const QByteArray &customer,
                     const QByteArray &job,
                     const QByteArray &vendor)
    {
        QByteArray text = exampleJob();
        text.replace("\"Henderson Kitchen Remodel\"", '"' + job + '"');
        text.replace("\"Ren\xe9"
                     "e Henderson\"",
                     '"' + customer + '"');
        for (const QByteArray &name : exampleVendors)
            text.replace('"' + name + '"', '"' + vendor + '"');
        return writeFile(fileName, text);
    }

    // Writes the text to a file of the program folder and returns its path.
    QString writeFile(const QString &fileName, const QByteArray &text) const
    {
        const QString path = m_home->filePath(fileName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QString exampleJobPath() const
    {
        return m_home->filePath(QStringLiteral("kitchen-remodel.txt"));
    }

    std::unique_ptr<CompanyFile> company() const
    {
        return CompanyFile::open(m_home->filePath(QStringLiteral("Sandbox Company.qbsx")));
    }

    QStringList txnIds(const QString &type) const
    {
        QStringList ids;
        for (const processor::sandbox::TxnRecord &txn : company()->txns(type))
            ids.append(txn.txnId);
        return ids;
    }

    QJsonObject runJson(qint64 number) const
    {
        const CliOutcome outcome = cli({QStringLiteral("history"),
                                        QString::number(number),
                                        QStringLiteral("--format"),
                                        QStringLiteral("json")});
        return QJsonDocument::fromJson(outcome.out.toUtf8()).object();
    }

    // The public custom values the company's item of that full name holds, by field name.
    QHash<QString, QString> customValues(const QString &itemFullName) const
    {
        const std::unique_ptr<CompanyFile> held = company();
        QHash<QString, QString> values;
        for (const auto &item : held->listRecords({QStringLiteral("ItemNonInventory")})) {
            if (item.fullName != itemFullName)
                continue;
            for (const auto &value : held->dataExtValues(item.listId, {QStringLiteral("0")}))
                values.insert(value.name, value.value);
        }
        return values;
    }

    // Ids of the records of a run that it created, of one type.
    static QStringList createdIds(const QJsonObject &run, const QString &type)
    {
        QStringList ids;
        for (const QJsonValue &record : run.value(QStringLiteral("records")).toArray()) {
            const QJsonObject object = record.toObject();
            if (object.value(QStringLiteral("type")).toString() == type
                && object.value(QStringLiteral("change")).toString() == QLatin1String("created"))
                ids.append(object.value(QStringLiteral("id")).toString());
        }
        return ids;
    }
};

} // namespace testsupport
