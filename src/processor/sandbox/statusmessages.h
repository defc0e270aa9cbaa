// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "qbxmlrules.h"

#include <QString>

namespace processor::sandbox {

// QuickBooks' status messages that several request types share, with the values they quote.

// 3090: a name with a colon; field is the name's field as QuickBooks calls it ("item name").
QString colonInNameMessage(const QString &name, const QString &field);
// 3100: a full name that another record of the name space has.
QString nameInUseMessage(const QString &fullName);
// 3120: a ListID or TxnID that names nothing.
QString objectNotFoundMessage(const QString &id);
// 3180: a record QuickBooks refuses to save (or to delete), with QuickBooks' own reason.
QString savingErrorMessage(const QString &listType, const QString &element, const QString &reason);
QString deletingErrorMessage(const QString &listType, const QString &element, const QString &reason);
// 3175: a list record that another user holds (open for editing) cannot be modified or deleted.
QString recordInUseMessage(const QString &listId);
// 3176: a transaction whose customer, job or vendor another user holds cannot be saved.
QString lockNotAcquiredMessage(const QString &txnType, const QString &listType, const QString &name);
// 3200: a modification that names an edit sequence other than the record's current one.
QString editSequenceMessage(const QString &editSequence);

// 3010 (truth value), 3020 (date), 3040 (amount, price, quantity, percentage): a value of the
// request that does not convert to its field's type.
struct ConversionFailure
{
    int code = 0;
    QString message;
};
ConversionFailure conversionFailure(ValueType type, const QString &value, const QString &field);

} // namespace processor::sandbox
