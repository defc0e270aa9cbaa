// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// A fixture file of tests/data/.
QString dataPath(const QString &relativePath);

// Writes the bytes to a new file in the folder and returns its path.
QString writeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &bytes);

// Copies a fixture into the folder (the reader writes its work copy beside its input).
QString copyFixture(const QTemporaryDir &folder, const QString &relativePath);

// Whether a file marked read-only can be opened for writing all the same: so it can for root, and
// for Wine run by root (Wine keeps the read-only mark in the file's mode). Tests of read-only files
// skip then.
bool canStillWrite(const QString &path);

// Joins Bidlo records into a file text with CR LF line ends.
QByteArray bidloLines(const QList<QByteArray> &lines);

// A record of the given letter with fields "<letter>1", "<letter>2", ... after the letter, so that
// every column shows where it came from; fieldCount includes the letter.
QByteArray numberedRecord(char letter, int fieldCount);

// A Bidlo detail record with the vendor (column 5), item (7), line kind (10), quantity (14), cost
// (17) and price (18) set.
QByteArray detailRecord(int line,
                        const QByteArray &vendorName,
                        const QByteArray &itemName,
                        const QByteArray &kind);

} // namespace testsupport
