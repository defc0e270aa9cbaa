// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringView>

namespace qbxml {

// What a response of an import stands for, by the response element's name.

// The kinds of record an import creates, as the summary names them ("account", "item", ...), in
// the order the summary lists them.
const QList<QString> &createdRecordKinds();

// The kind of record a successful response created ("item" for ItemNonInventoryAddRs), or an
// empty text for a response that creates nothing.
QString createdRecordKind(QStringView responseName);

// A successful response of this name modified a record (an item, or a custom value changed or
// removed).
bool isModification(QStringView responseName);

} // namespace qbxml
