// SPDX-License-Identifier: GPL-3.0-or-later
#include "processorfactory.h"

#include "processor/sandbox/sandboxprocessor.h"

#ifdef Q_OS_WIN
#include "processor/com/comrequestprocessor.h"
#endif

namespace processor {

// The explicit name is used first, then CORVIX_PROCESSOR, then the platform default. Each is
// trimmed, so a value of only blanks counts as empty, and the result is lower-cased: " SandBox "
// resolves to "sandbox".
QString resolvedBackendName(const QString &backendName)
{
    QString name = backendName.trimmed();
    if (name.isEmpty())
        name = qEnvironmentVariable("CORVIX_PROCESSOR").trimmed();
    if (name.isEmpty()) {
#ifdef Q_OS_WIN
        name = QStringLiteral("quickbooks");
#else
        name = QStringLiteral("sandbox");
#endif
    }
    return name.toLower();
}

common::Result<RequestProcessorFactory> requestProcessorFactory(const QString &backendName)
{
    const QString name = resolvedBackendName(backendName);
    if (name == QLatin1String("sandbox"))
        return RequestProcessorFactory([]() -> std::unique_ptr<RequestProcessor> {
            return std::make_unique<sandbox::SandboxProcessor>();
        });
    // On other systems the name is recognised but refused, with a message that points to the
    // sandbox.
    if (name == QLatin1String("quickbooks")) {
#ifdef Q_OS_WIN
        // Whether QuickBooks is installed shows when the first exchange creates the processor.
        return com::comRequestProcessorFactory();
#else
        return common::Failure{QStringLiteral("QuickBooks Desktop can only be reached on "
                                              "Windows; use --processor sandbox.")};
#endif
    }
    // The message names what the caller gave, trimmed; when nothing was given it shows the
    // resolved name, which then came from the environment variable.
    return common::Failure{QStringLiteral("Unknown request processor \"%1\": use sandbox or "
                                          "quickbooks.")
                               .arg(backendName.trimmed().isEmpty() ? name : backendName.trimmed())};
}

} // namespace processor
