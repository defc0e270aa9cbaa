// SPDX-License-Identifier: GPL-3.0-or-later
#include "statusmessages.h"

namespace processor::sandbox {

// Builds the 3090 text. The one-pass arg(name, field) fills both places at once, so a "%2" inside
// a name stays as written instead of taking the field.
QString colonInNameMessage(const QString &name, const QString &field)
{
    return QStringLiteral("There was an error when storing \"%1\" in the \"%2\" field.QuickBooks "
                          "error message: Names in this list cannot contain a colon.The colon is "
                          "a special character used to indicate a parent/child relationship.")
        .arg(name, field);
}

QString nameInUseMessage(const QString &fullName)
{
    return QStringLiteral("The name \"%1\" of the list element is already in use.").arg(fullName);
}

QString objectNotFoundMessage(const QString &id)
{
    return QStringLiteral("Object \"%1\" specified in the request cannot be found.  QuickBooks "
                          "error message: Invalid argument.  The specified record does not exist "
                          "in the list.")
        .arg(id);
}

QString savingErrorMessage(const QString &listType, const QString &element, const QString &reason)
{
    // The element is quoted and the list type is not. QuickBooks' reason goes in last, word for
    // word, after the fixed text.
    return QStringLiteral("There was an error when saving a %1 list, element \"%2\". QuickBooks "
                          "error message: %3")
        .arg(listType, element, reason);
}

QString deletingErrorMessage(const QString &listType, const QString &element, const QString &reason)
{
    return QStringLiteral("There was an error when deleting a %1 list, element \"%2\". "
                          "QuickBooks error message: %3")
        .arg(listType, element, reason);
}

QString editSequenceMessage(const QString &editSequence)
{
    // QuickBooks ends this message with a space.
    return QStringLiteral("The provided edit sequence \"%1\" is out-of-date. ").arg(editSequence);
}

// Quotes the ListID, not the record's name, unlike the 3176 text below.
QString recordInUseMessage(const QString &listId)
{
    return QStringLiteral("Object \"%1\" specified in the request cannot be processed because it "
                          "is already in use. QuickBooks error message: The list element is in "
                          "use.")
        .arg(listId);
}

QString lockNotAcquiredMessage(const QString &txnType, const QString &listType, const QString &name)
{
    // With the transaction handlers' arguments, e.g. ("Estimate", "Customer", "Acme"), this reads:
    // Cannot save the Estimate because the Customer "Acme" is already in use, then the lock text.
    return QStringLiteral("Cannot save the %1 because the %2 \"%3\" is already in use. "
                          "QuickBooks error message: The application failed to acquire the lock.")
        .arg(txnType, listType, name);
}

// For example, Bool with value "yes" in field "IsActive" gives code 3010 and the text: There was
// an error when converting the boolean value "yes" in the field "IsActive", with a trailing space.
ConversionFailure conversionFailure(ValueType type, const QString &value, const QString &field)
{
    // 3040 stays the code unless the type is Bool (3010) or Date (3020). Price, quantity,
    // percentage and every other type keep it.
    int code = 3040;
    QString what;
    switch (type) {
    case ValueType::Bool:
        code = 3010;
        what = QStringLiteral("boolean value");
        break;
    case ValueType::Date:
        code = 3020;
        what = QStringLiteral("date value");
        break;
    case ValueType::Price:
        what = QStringLiteral("price");
        break;
    case ValueType::Quantity:
        what = QStringLiteral("quantity");
        break;
    case ValueType::Percent:
        what = QStringLiteral("percentage");
        break;
    // Any type not named above, amount among them, is called an amount in the text.
    default:
        what = QStringLiteral("amount");
        break;
    }
    // QuickBooks ends these messages with a space, as it does the 3040 for an amount.
    return {code,
            QStringLiteral("There was an error when converting the %1 \"%2\" in the field \"%3\". ")
                .arg(what, value, field)};
}

} // namespace processor::sandbox
