// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "requestprocessor.h"

#include <QString>

namespace processor {

// The request-processor backend by name: "sandbox" (the embedded sandbox company) or
// "quickbooks" (QuickBooks Desktop over COM, Windows only). An empty name falls back to the
// environment variable CORVIX_PROCESSOR, and an empty one of those to the platform's default:
// quickbooks on Windows, sandbox elsewhere. Names compare case-insensitively; an unknown name,
// or quickbooks where QuickBooks cannot run, is a failure with a message for the user.
common::Result<RequestProcessorFactory> requestProcessorFactory(const QString &backendName = {});

// The backend name requestProcessorFactory() would use for the given name.
QString resolvedBackendName(const QString &backendName);

} // namespace processor
