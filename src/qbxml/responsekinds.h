// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace qbxml {

// What a request of an import stands for, by its kind (the request element without "Rq").

// The kinds of record an import creates, as the summary names them ("account", "item", ...), in
// the order the summary lists them.
const QList<QString> &createdRecordKinds();

// The kind of record a successful request of this kind created ("item" for ItemNonInventoryAdd),
// or an empty text for a request that creates nothing.
QString createdRecordKind(QStringView requestKind);

// A successful request of this kind modified a record (an item, or a custom value changed or
// removed).
bool isModification(QStringView requestKind);

} // namespace qbxml
