// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"

#include <QString>

namespace processor::sandbox {

// The request processor's HRESULTs that the sandbox company raises, with QuickBooks' own
// descriptions, so that a caller cannot tell a sandbox failure from a QuickBooks one.
enum ErrorCode : quint32 {
    ParseError = 0x80040400,
    UnexpectedError = 0x80040402,
    CompanyFileVersion = 0x80040406,
    NoSession = 0x8004040C,
    BadTicket = 0x8004040D,
    NoConnection = 0x8004040F,
    SessionAlreadyBegun = 0x80040411,
    ConnectionAlreadyOpen = 0x80040412,
    RollbackNotSupported = 0x80040413,
    NoApplicationName = 0x80040415,
    NoCompanyFileName = 0x80040416,
    ApplicationRefused = 0x8004041D,
    UnknownQbxmlVersion = 0x80040423,
};

// QuickBooks' description text of the code.
QString errorDescription(ErrorCode code);

// Throws the ProcessorError of the code.
[[noreturn]] void fail(ErrorCode code);

} // namespace processor::sandbox
