// SPDX-License-Identifier: GPL-3.0-or-later
#include "testfiles.h"

#include <QFile>
#include <QTest>

namespace testsupport {

QString dataPath(const QString &relativePath)
{
    // CORVIX_TEST_DATA_DIR is a string literal joined to "/" at compile time, and relativePath is
    // appended unchanged, so "bidlo/job.txt" becomes "<data dir>/bidlo/job.txt".
    return QStringLiteral(CORVIX_TEST_DATA_DIR "/") + relativePath;
}

QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    // A short write counts as a failure just like a failed open, so qFatal ends the run instead of
    // letting a test read a truncated file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
    return path;
}

QString copyFixture(const QTemporaryDir &folder, const QString &relativePath)
{
    QFile source(dataPath(relativePath));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(relativePath));
    // Only the last path segment is kept, so "bidlo/job.txt" lands as "job.txt" directly in the
    // folder, and two fixtures with the same file name would land on the same path.
    return writeFile(folder, relativePath.section(QLatin1Char('/'), -1), source.readAll());
}

bool canStillWrite(const QString &path)
{
    QFile file(path);
    // Opening for ReadWrite checks write permission without changing the file, and the QFile
    // closes it on return.
    return file.open(QIODevice::ReadWrite);
}

QByteArray bidloLines(const QList<QByteArray> &lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

QByteArray numberedRecord(char letter, int fieldCount)
{
    QByteArray record(1, letter);
    // Fields start at 1 because the letter itself is field 0, so numberedRecord('M', 3) gives
    // "M,M1,M2". A fieldCount of 1 or less gives just the letter.
    for (int field = 1; field < fieldCount; ++field)
        record += ',' + QByteArray(1, letter) + QByteArray::number(field);
    return record;
}

QByteArray detailRecord(int line,
                        const QByteArray &vendorName,
                        const QByteArray &itemName,
                        const QByteArray &kind)
{
    // Thirty fields, and every one not set below stays empty, so the joined record has 29 commas.
    QList<QByteArray> fields(30);
    fields[0] = "D";
    fields[1] = QByteArray::number(line);
    fields[5] = '"' + vendorName + '"';
    fields[7] = '"' + itemName + '"';
    fields[10] = '"' + kind + '"';
    // Quantity 3, cost 10.00 and price 12.50 are the same in every record this builds.
    fields[14] = "3";
    fields[17] = "10.00";
    fields[18] = "12.50";
    return fields.join(',');
}

} // namespace testsupport
