// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a Bidlo import file through the check of a job before its import: reading it,
// preparing the records, writing the document the import would send (without sending it) and
// judging it. The check reports in its promised order (errors, then warnings, then information;
// by line within each), and every problem says something.

#include "fuzzsupport.h"

#include "import/jobcheck.h"
#include "settings/programsettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    fuzzsupport::useWorkFolderAsProgramFolder();
    const QString path = fuzzsupport::writeInput(QStringLiteral("job.txt"), data, size);

    settings::SettingsStore &store = fuzzsupport::importSettings();
    settings::ProgramSettings programSettings;
    programSettings.load(store);
    const importing::JobCheck report = importing::checkJob(path, programSettings, store);

    for (qsizetype index = 0; index < report.problems.size(); ++index) {
        const importing::Problem &problem = report.problems.at(index);
        if (problem.message.isEmpty() || importing::problemText(problem).isEmpty())
            fuzzsupport::fault(QStringLiteral("a problem without a message"));
        if (index == 0)
            continue;
        const importing::Problem &before = report.problems.at(index - 1);
        const bool inOrder = int(before.severity) < int(problem.severity)
            || (before.severity == problem.severity && before.line <= problem.line);
        if (!inOrder)
            fuzzsupport::fault(
                QStringLiteral("problems out of order: %1 before %2")
                    .arg(importing::problemText(before), importing::problemText(problem)));
    }
    if (report.hasErrors() != (report.count(importing::Severity::Error) > 0))
        fuzzsupport::fault(QStringLiteral("the check's count of errors disagrees with itself"));
    return 0;
}
