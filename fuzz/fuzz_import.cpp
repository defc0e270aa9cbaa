// SPDX-License-Identifier: GPL-3.0-or-later
//
// Any bytes as a Bidlo import file, through a whole import: the reader, the job preparation, the
// job's check and the request builders. The request processor here answers the version question and
// checks that every request document it is given is well-formed XML, whatever the file held, and
// that the guard over the whole text refuses nothing in the import's document.

#include "fuzzsupport.h"

#include "import/importrun.h"
#include "qbxml/documentguard.h"
#include "qbxml/jobstate.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"

namespace {

class CheckingProcessor : public processor::RequestProcessor
{
public:
    QString processRequest(const QString &, const QString &request) override
    {
        if (!fuzzsupport::isWellFormed(request))
            fuzzsupport::fault(QStringLiteral("request not well-formed:\n") + request);
        // The import sends a document only when the writer found nothing wrong in it as it wrote
        // it: the guard over the whole text must find nothing either. (The queries are not
        // documents the guard knows.)
        if (!request.contains(QLatin1String("QueryRq"))) {
            const QList<qbxml::GuardFinding> findings = qbxml::guardRequestText(request);
            if (!findings.isEmpty())
                fuzzsupport::fault(QStringLiteral("the writer passed what the guard refuses: ")
                                   + findings.first().content + QLatin1Char('/')
                                   + findings.first().path + QStringLiteral(": ")
                                   + findings.first().message + QLatin1Char('\n') + request);
        }
        if (request.contains(QLatin1String("<HostQueryRq")))
            return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs><HostQueryRs "
                                  "statusCode=\"0\" statusSeverity=\"Info\" statusMessage=\"OK\">"
                                  "<HostRet><SupportedQBXMLVersion>13.0</SupportedQBXMLVersion>"
                                  "</HostRet></HostQueryRs></QBXMLMsgsRs></QBXML>");
        return QStringLiteral("<?xml version=\"1.0\" ?><QBXML><QBXMLMsgsRs/></QBXML>");
    }
    void openConnection(const QString &, const QString &) override {}
    void closeConnection() override {}
    QString beginSession(const QString &, processor::FileMode) override
    {
        return QStringLiteral("ticket");
    }
    void endSession(const QString &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::ensureApplication();
    fuzzsupport::useWorkFolderAsProgramFolder();
    const QString path = fuzzsupport::writeInput(QStringLiteral("job.txt"), data, size);

    settings::SettingsStore &store = fuzzsupport::importSettings();
    qbxml::JobState state;
    state.settings.load(store);
    fuzzsupport::SilentUserInterface ui;
    importing::ImportRun run(state, store, ui, [] { return std::make_unique<CheckingProcessor>(); });
    // The start checks only look at the first field; the run reads the whole file.
    source::isBidloFile(path);
    run.run(path);
    return 0;
}
