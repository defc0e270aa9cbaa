// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace testsupport {

// Checks a qbXML text (a request or a response, with or without the version header) against the
// qbXML 16.0 schema in third_party/qbxml-schema with xmllint. Returns xmllint's complaints, empty
// when the text is valid, or nothing when xmllint is not installed (the caller then skips).
//
//     const std::optional<QString> errors = testsupport::qbxmlSchemaErrors(text);
//     if (!errors)
//         QSKIP("xmllint is not installed");
//     QVERIFY2(errors->isEmpty(), qPrintable(*errors));
std::optional<QString> qbxmlSchemaErrors(const QString &qbxmlText);

} // namespace testsupport
