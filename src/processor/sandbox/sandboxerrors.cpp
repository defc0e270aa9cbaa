// SPDX-License-Identifier: GPL-3.0-or-later
#include "sandboxerrors.h"

namespace processor::sandbox {

// Each enumerator has its own case and there is no default, so a compiler can warn when an
// enumerator is added without a text.
QString errorDescription(ErrorCode code)
{
    switch (code) {
    // Each returned text is the same wording QuickBooks uses for that code, so callers and logs
    // cannot tell which of the two produced it.
    case ParseError:
        return QStringLiteral(
            "QuickBooks found an error when parsing the provided XML text stream.");
    case UnexpectedError:
        return QStringLiteral("Unexpected error. Check the \"qbsdklog.txt\" file for possible "
                              "additional information.");
    case CompanyFileVersion:
        return QStringLiteral("Could not determine the version of the QuickBooks company data "
                              "file, or the data file has been modified and requires a newer "
                              "version of QuickBooks.");
    case NoSession:
        return QStringLiteral(
            "The \"BeginSession\" method has not been called or it did not succeed.");
    case BadTicket:
        return QStringLiteral("The ticket parameter is invalid.");
    case NoConnection:
        return QStringLiteral("The \"OpenConnection\" method has not been called.");
    case SessionAlreadyBegun:
        return QStringLiteral("Before calling the \"BeginSession\" method, you must call the "
                              "\"EndSession\" method to terminate the current session.");
    case ConnectionAlreadyOpen:
        return QStringLiteral("You cannot make multiple successive calls to the "
                              "\"OpenConnection\" method. Call \"CloseConnection\" before "
                              "calling \"OpenConnection\" again.");
    // A rollbackOnError request reaches this code; the RequestDocument still records
    // OnError::RollbackOnError, so it is the caller that decides to refuse it.
    case RollbackNotSupported:
        return QStringLiteral("QuickBooks does not support the \"rollbackOnError\" value of the "
                              "\"onError\" attribute.");
    case NoApplicationName:
        return QStringLiteral(
            "A call to the \"OpenConnection\" method must include the name of your application.");
    case NoCompanyFileName:
        return QStringLiteral("If QuickBooks is not running, a call to the \"BeginSession\" "
                              "method must include the name of the QuickBooks company data "
                              "file.");
    case ApplicationRefused:
        return QStringLiteral("This application is not allowed to log into this QuickBooks "
                              "company data file automatically. The QuickBooks administrator "
                              "can grant permission for an automatic login through the "
                              "Integrated Application preferences.");
    case UnknownQbxmlVersion:
        return QStringLiteral(
            "The version of QBXML that was requested is not supported or is unknown.");
    }
    // A number cast to ErrorCode that matches no enumerator reaches here, since the enum's quint32
    // base can hold any value, and gets this generic text.
    return QStringLiteral("Unexpected error.");
}

// The ProcessorError carries both the description and the code, so a catcher can read either one;
// the function is declared noreturn, so callers need no return after fail(...).
void fail(ErrorCode code)
{
    throw ProcessorError(errorDescription(code), code);
}

} // namespace processor::sandbox
