// SPDX-License-Identifier: GPL-3.0-or-later
#include "importrun.h"

#include "common/userinterface.h"
#include "earlierimports.h"
#include "importdocument.h"
#include "jobcheck.h"
#include "jobupdate.h"
#include "journal/importrecord.h"
#include "journal/journal.h"
#include "qbxml/documentguard.h"
#include "qbxml/exchange.h"
#include "qbxml/existingqueries.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/jobstate.h"
#include "qbxml/requestdocument.h"
#include "qbxml/requests/heldtransaction.h"
#include "qbxml/responseparser.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingstable.h"
#include "source/bidloreader.h"

#include <QFileInfo>
#include <utility>

namespace importing {

namespace {

namespace keys = settings::keys;

// A step of the run that cannot go on; its description reaches the run's error handler like a
// failure of QuickBooks.
struct RunFailure
{
    QString description;
};

void require(const common::Status &status)
{
    if (!status.ok())
        throw RunFailure{status.error()};
}

} // namespace

ImportRun::ImportRun(qbxml::JobState &state,
                     settings::SettingsStore &store,
                     common::UserInterface &ui,
                     processor::RequestProcessorFactory processorFactory)
    : m_state(state)
    , m_store(store)
    , m_ui(ui)
    , m_processorFactory(std::move(processorFactory))
{}

ImportOutcome ImportRun::start(const QString &selectedFileName, const QString &path)
{
    if (!passesStartChecks(selectedFileName, path))
        return ImportOutcome::Refused;
    return run(path);
}

bool ImportRun::passesStartChecks(const QString &selectedFileName, const QString &path)
{
    if (selectedFileName.isEmpty()) {
        m_ui.showMessage(QStringLiteral("Please select a file to import"),
                         common::MessageIcon::Information);
        return false;
    }
    if (!QFileInfo::exists(path)) {
        m_ui.showMessage(QStringLiteral("ERROR: ") + path + QStringLiteral(" DOES NOT EXIST!"),
                         common::MessageIcon::Critical);
        return false;
    }
    if (!source::isBidloFile(path)) {
        m_ui.showMessage(QStringLiteral("ERROR: Not a valid Bidlo Import File!"),
                         common::MessageIcon::Critical);
        return false;
    }
    // The settings window stores the word True, older settings "1": either asks for a tax name.
    const bool useExistingTax
        = settings::isTrue(settings::readProgramSetting(m_store, keys::useExistingTax));
    if (useExistingTax && m_store.read(keys::programSettings, keys::existingTaxName).isEmpty()) {
        m_ui.showMessage(QStringLiteral(
                             "Please specify your existing tax name under program settings."),
                         common::MessageIcon::Information);
        m_ui.openSettingsWindow();
        return false;
    }
    return true;
}

void ImportRun::setJournal(std::shared_ptr<journal::Journal> journal)
{
    m_journal = std::move(journal);
}

ImportOutcome ImportRun::run(const QString &path)
{
    m_state.results.clear();
    m_documentHandedOver = false;
    m_responseRead = false;
    m_jobSha256.clear();
    m_checkedSource.reset();
    m_declined = false;
    m_earlier.reset();
    m_importMissingOnly = false;
    m_update.reset();
    m_rerunChoice.clear();
    m_valuesBefore.clear();
    m_customValuesBefore.clear();
    m_recordedRun = 0;
    m_path = path;
    m_ui.openStatusWindow();

    m_session.reset();
    if (!approveJob(path)) {
        m_session.reset();
        m_ui.closeStatusWindow();
        return ImportOutcome::Stopped;
    }
    // The checksum the journal keeps is of the bytes this run imports: those the check read.
    bool read = false;
    if (m_checkedSource) {
        m_jobSha256 = m_checkedSource->sha256;
        read = source::readBidloText(path,
                                     *std::exchange(m_checkedSource, {}),
                                     m_state.jobTable,
                                     m_ui);
    } else {
        read = source::readBidloFile(path, m_state.jobTable, m_ui, &m_jobSha256);
    }
    if (!read) {
        m_session.reset();
        m_ui.closeStatusWindow();
        return ImportOutcome::NotSent;
    }

    try {
        buildAndSend();
    } catch (const processor::ProcessorError &error) {
        handleError(error.description());
    } catch (const RunFailure &failure) {
        handleError(failure.description);
    }
    // Whatever QuickBooks answered, once the document went out the run's whole entry goes into
    // the journal; one on record before a document that did not go out after all is taken back.
    if (m_documentHandedOver) {
        recordInJournal();
    } else if (m_recordedRun && m_journal) {
        if (const common::Status removed = m_journal->removeRun(m_recordedRun); !removed)
            m_state.results.append({qbxml::ResultKind::Warning, removed.error()});
        m_recordedRun = 0;
    }
    if (m_declined)
        return ImportOutcome::Declined;
    return m_documentHandedOver ? ImportOutcome::Completed : ImportOutcome::NotSent;
}

// The job's check reads the file and the settings before the run reads the file into the
// program's state and before anything is sent: what it finds is shown, and an error, or a user
// who does not go ahead, ends the run there.
bool ImportRun::approveJob(const QString &path)
{
    // The import's session is opened when the check first asks QuickBooks (a file the check
    // refuses before that opens none). Where it cannot be opened, the check says that QuickBooks
    // could not be asked, and the run's own attempt then reports the failure.
    const processor::RequestProcessorFactory inImportSession
        = [this]() -> std::unique_ptr<processor::RequestProcessor> {
        if (!m_session)
            m_session = std::make_unique<qbxml::ExchangeSession>(m_processorFactory,
                                                                 m_state.settings.companyFile,
                                                                 m_state,
                                                                 qbxml::Channel::Import);
        return m_session->sharedFactory()();
    };
    const processor::RequestProcessorFactory *company = nullptr;
    if (m_companyCheck)
        company = m_checkInImportSession ? &inImportSession : &m_processorFactory;
    const importing::JobCheck report
        = importing::checkJob(path, m_state.settings, m_store, company);
    const bool approved = m_approval ? m_approval(report) : !report.hasErrors();
    if (approved) {
        m_checkedSource = report.source;
        return true;
    }
    if (m_approval)
        return false;
    // Without a preview the errors are shown in one message.
    QString text = QStringLiteral("ERROR: The job cannot be imported; nothing was sent to "
                                  "QuickBooks.");
    for (const importing::Problem &problem : report.problems) {
        if (problem.severity == importing::Severity::Error)
            text += QLatin1Char('\n') + importing::problemText(problem);
    }
    m_ui.showMessage(text, common::MessageIcon::Critical);
    return false;
}

void ImportRun::letQueryAnswerGo()
{
    // A look's answer has been read by now. The command line and the service keep no text that
    // the logs hold: the answer would otherwise stay through the import (the item query's of a
    // large job is tens of megabytes).
    if (!m_state.keepImportTexts)
        m_state.queryResponse = QString();
}

bool ImportRun::stageEnabled(const QString &switchKey) const
{
    // On only when exactly "1"; a switch never written takes the import's default.
    return settings::readProgramSetting(m_store, switchKey) == QLatin1String("1");
}

void ImportRun::buildAndSend()
{
    m_state.importRequest.clear();
    m_state.importResponse.clear();
    m_state.importNotes.clear();
    m_state.estimateNumber.clear();

    // The session stays open while the document is built; leaving this scope by an error still
    // ends it and closes the connection.
    // The check may have opened the session already.
    std::unique_ptr<qbxml::ExchangeSession> ownSession = std::move(m_session);
    if (!ownSession)
        ownSession = std::make_unique<qbxml::ExchangeSession>(m_processorFactory,
                                                              m_state.settings.companyFile,
                                                              m_state,
                                                              qbxml::Channel::Import);
    qbxml::ExchangeSession &session = *ownSession;
    // The looks at what the company holds that the import needs (earlier imports of the job, what
    // an update changes, the items it modifies) go into this session: each session of their own
    // would cost QuickBooks the opening of the company again.
    const processor::RequestProcessorFactory inSession = session.sharedFactory();
    qbxml::RequestDocument document(m_state.requestCounter);
    qbxml::JobRecords &records = m_state.records;
    const settings::ProgramSettings &programSettings = m_state.settings;

    m_ui.setStatus(QStringLiteral("Gathering Account info..."));
    qbxml::gatherAccounts(records, programSettings);
    m_ui.setStatus(QStringLiteral("Gathering Customer info..."));
    qbxml::gatherCustomers(records, m_state.jobTable);
    m_ui.setStatus(QStringLiteral("Gathering Vendor info..."));
    qbxml::gatherVendors(records, m_state.jobTable);
    m_ui.setStatus(QStringLiteral("Gathering Custom Def info..."));
    qbxml::gatherCustomFieldNames(records, programSettings, m_store);
    m_ui.setStatus(QStringLiteral("Gathering Items info..."));
    require(qbxml::gatherItems(records, m_state.jobTable, programSettings, m_store));
    if (programSettings.newTax)
        qbxml::gatherSalesTax(records, programSettings);

    const bool goOn
        = !m_journal || (checkEarlierImports(inSession) && (!m_update || prepareUpdate(inSession)));
    letQueryAnswerGo();
    if (!goOn) {
        m_declined = true;
        m_ui.closeStatusWindow();
        return;
    }

    DocumentStages stages;
    stages.accounts = stageEnabled(keys::importAccounts);
    stages.customers = stageEnabled(keys::importCustomers);
    stages.vendors = stageEnabled(keys::importVendors);
    stages.items = stageEnabled(keys::importItems);
    stages.estimate = stageEnabled(keys::importEstimate);
    stages.purchaseOrders = stageEnabled(keys::createPOs);
    DocumentHooks hooks;
    hooks.status = [this](const QString &text) {
        m_ui.setStatus(text);
    };
    // Items QuickBooks already holds are looked up in an exchange of their own, inside this
    // session, and go out as modifications.
    if (stageEnabled(keys::modExistingItems)) {
        hooks.beforeItems = [this, &inSession] {
            qbxml::requestExistingItems(inSession, m_state, m_ui);
            // What the items held before this run changes them, for the journal (and an undo).
            if (m_journal)
                m_valuesBefore
                    = journal::itemValuesBefore(m_state.records.items, m_state.queryResponse);
            letQueryAnswerGo();
        };
    }
    // Values an earlier import of the job set are changed, removed where the job's is now empty
    // (QuickBooks clears a value only that way), or left when they are the same, rather than
    // added a second time (which QuickBooks refuses).
    if (m_earlier) {
        hooks.valueChoice =
            [this, heldValues = m_earlier->customValues()](const qbxml::CustomValue &value) {
                const auto held = heldValues.constFind(
                    importing::EarlierImports::customValueKey(value.fieldName, value.itemFullName));
                if (held == heldValues.constEnd())
                    return qbxml::ValueRequest::Add;
                if (*held == value.value)
                    return qbxml::ValueRequest::Skip;
                // What the item held, for the journal (and an undo).
                m_customValuesBefore.insert(journal::customValueName(value.fieldName,
                                                                     value.itemFullName),
                                            *held);
                return value.value.isEmpty() ? qbxml::ValueRequest::Delete
                                             : qbxml::ValueRequest::Modify;
            };
        // Importing what is missing sends no second estimate, and no second purchase order for a
        // vendor, where one from an earlier run still exists.
        hooks.update = m_update.get();
        if (m_importMissingOnly) {
            hooks.keepEarlierEstimate = m_earlier->holdsEstimate();
            hooks.keepEarlierPurchaseOrder = [this](const QString &vendorName) {
                return m_earlier->holdsPurchaseOrderFor(vendorName);
            };
        }
    }
    hooks.failed = [](DocumentPart, int, const QString &reason) {
        throw RunFailure{reason};
    };
    writeImportDocument(document,
                        records,
                        m_state.jobTable.value(0, 2),
                        programSettings,
                        stages,
                        hooks);

    m_ui.setStatus(QStringLiteral("Importing Data into Quickbooks..."));
    // The text was written as the requests were built; it is taken without a copy.
    QString text = document.takeText();
    m_state.importNotes = document.takeNotes();
    // A note per request, kept through the exchange: without the room its growth left.
    m_state.importNotes.squeeze();
    // What the records held before this run changes them, for the journal (and an undo).
    for (qsizetype index = 0; index < m_state.importNotes.size(); ++index) {
        const qbxml::RequestNote note = m_state.importNotes.at(index);
        if (note.requestKind == QLatin1String("ItemNonInventoryMod"))
            m_state.importNotes.setBefore(index, m_valuesBefore.value(note.recordId));
        else if (note.requestKind == QLatin1String("DataExtMod")
                 || note.requestKind == QLatin1String("DataExtDel"))
            m_state.importNotes.setBefore(index, m_customValuesBefore.value(note.recordName));
    }
    // The last guard: QuickBooks refuses a whole document for one value that breaks the schema.
    // Each value was held to its rules as it was written.
    const QList<qbxml::GuardFinding> findings = document.guardFindings();
    if (!findings.isEmpty()) {
        throw RunFailure{QStringLiteral("The request document breaks the qbXML schema, so "
                                        "QuickBooks would refuse all of it; nothing was sent.\n")
                         + findings.first().content + QLatin1Char('/') + findings.first().path
                         + QStringLiteral(": ") + findings.first().message};
    }
    // The run goes on record, with what it is about to create, before its document goes out: a
    // run cut off before QuickBooks' answer comes (a crash, a lost session) is then known to the
    // job's next import, which asks QuickBooks what that run left.
    recordBeforeSending();
    // The response's statuses are read as its pieces come: a large job's response need not be
    // held whole.
    qbxml::ResponseStatusReader statuses;
    try {
        session.sendText(std::move(text), m_ui, &statuses);
    } catch (...) {
        // A request log that cannot be written ends the exchange before QuickBooks has seen it.
        m_documentHandedOver = session.handedOver();
        throw;
    }
    m_documentHandedOver = true;

    // What the stream does not read exactly as a document tree would is read again whole: from
    // the kept text, or from its log.
    m_responseRead = qbxml::parseAddResponses(m_state, statuses, [this] {
        return m_state.keepImportTexts ? common::Result<QString>(m_state.importResponse)
                                       : qbxml::loggedResponse(qbxml::Channel::Import);
    });
    if (m_responseRead) {
        reportEstimate();
    } else {
        qbxml::ResultRecord &failure = m_state.results.last();
        failure.kind = qbxml::ResultKind::Error;
        failure.message = QStringLiteral("Program Error: Error while parsing response XML!");
    }
    m_ui.closeStatusWindow();
}

bool ImportRun::checkEarlierImports(const processor::RequestProcessorFactory &factory)
{
    const QString jobName = m_state.records.customers[qbxml::customerIndex].jobFullName;
    // The company guard: the job's last import went into another company file.
    if (const std::optional<journal::RunEntry> last
        = importing::lastImportOfJob(*m_journal, jobName);
        last && !last->companyFile.isEmpty() && !m_state.openCompanyFile.isEmpty()
        && last->companyFile.compare(m_state.openCompanyFile, Qt::CaseInsensitive) != 0) {
        const QString text
            = QStringLiteral("The last import of %1 (run %2) went into the company file\n%3\n\n"
                             "QuickBooks has another company file open now:\n%4\n\n"
                             "Import the job into the company that is open now?")
                  .arg(jobName,
                       QString::number(last->number),
                       last->companyFile,
                       m_state.openCompanyFile);
        if (m_ui.choose(common::Question::CompanyChanged,
                        text,
                        {QStringLiteral("Import into this company"), QStringLiteral("Cancel")})
            != 0)
            return false;
    }

    // Nothing of an estimate or a purchase order would go out twice when neither is sent.
    if (!stageEnabled(keys::importEstimate) && !stageEnabled(keys::createPOs))
        return true;
    m_ui.setStatus(QStringLiteral("Looking for earlier imports of the job..."));
    auto earlier = std::make_shared<importing::EarlierImports>(
        importing::findEarlierImports(*m_journal, factory, m_state, m_ui));
    if (!earlier->isRerun())
        return true;
    const QString text = earlier->description(jobName)
        + QStringLiteral("\nUpdate what was imported (the estimate and purchase orders are changed "
                         "in place), import what is missing (no second estimate, and no second "
                         "purchase order for a vendor that has one), import everything again, or "
                         "cancel?");
    const int answer = m_ui.choose(common::Question::Rerun,
                                   text,
                                   {QStringLiteral("Update what was imported"),
                                    QStringLiteral("Import what is missing"),
                                    QStringLiteral("Import everything again"),
                                    QStringLiteral("Cancel")});
    if (answer < 0 || answer > int(common::RerunChoice::Everything))
        return false;
    m_earlier = earlier;
    const auto choice = common::RerunChoice(answer);
    m_importMissingOnly = choice == common::RerunChoice::Missing;
    if (choice == common::RerunChoice::Update)
        m_update = std::make_shared<importing::JobUpdate>();
    static const QStringList names{QStringLiteral("update"),
                                   QStringLiteral("missing"),
                                   QStringLiteral("all")};
    m_rerunChoice = names.at(answer);
    return true;
}

// An update asks QuickBooks for the estimate and purchase orders it will change, with their
// lines, and stops before anything is sent when one was edited there since (unless the user says
// to overwrite the edits). What it will do is then worked out from what QuickBooks holds.
bool ImportRun::prepareUpdate(const processor::RequestProcessorFactory &factory)
{
    const common::Result<HeldForUpdate> found
        = askHeldForUpdate(*m_journal, *m_earlier, factory, m_state, m_ui);
    if (!found)
        throw RunFailure{found.error() + QStringLiteral(" Nothing was sent.")};
    const QList<qbxml::HeldTransaction> &held = found->held;

    const QList<EditedRecord> edited
        = editedSince(*m_journal,
                      m_state.records.customers[qbxml::customerIndex].jobFullName,
                      m_state.openCompanyFile,
                      held);
    if (!edited.isEmpty()
        && m_ui.choose(common::Question::EditedSince,
                       editedText(edited)
                           + QStringLiteral("\nUpdate them anyway (the edits are lost), or "
                                            "cancel (nothing is sent)?"),
                       {QStringLiteral("Update anyway"), QStringLiteral("Cancel")})
            != 0)
        return false;
    *m_update = planJobUpdate(held, m_state.records, found->deletable);
    return true;
}

journal::RunEntry ImportRun::journalEntry(bool responseRead) const
{
    journal::RunFacts facts;
    facts.kind = journal::RunKind::Import;
    facts.jobPath = QFileInfo(m_path).absoluteFilePath();
    facts.jobSha256 = m_jobSha256;
    facts.jobName = m_state.records.customers[qbxml::customerIndex].jobFullName;
    facts.companyFile = m_state.openCompanyFile;
    facts.companyName = QFileInfo(m_state.openCompanyFile).completeBaseName();
    facts.settings = journal::settingsRecord(m_state.settings, m_store, m_rerunChoice);
    journal::RunEntry entry
        = journal::runEntry(facts, m_state.importNotes, m_state.results, responseRead);
    // The checksum is the copy's, which holds the queued bytes; the path is the one the user
    // knows.
    if (m_queuedJob) {
        entry.serviceJob = m_queuedJob;
        if (!m_queuedPath.isEmpty())
            entry.jobPath = m_queuedPath;
    }
    return entry;
}

void ImportRun::recordBeforeSending()
{
    if (!m_journal)
        return;
    journal::RunEntry entry = journalEntry(false);
    entry.outcome = journal::RunEntry::unansweredOutcome();
    if (const common::Status written = m_journal->recordRun(entry); !written) {
        // Sent without a record, a run cut off before its answer could be sent again whole.
        throw RunFailure{written.error()
                         + QStringLiteral("\nNothing was sent to QuickBooks: the run must be on "
                                          "record before its document goes out.")};
    }
    m_recordedRun = entry.number;
}

void ImportRun::recordInJournal()
{
    if (!m_journal)
        return;
    journal::RunEntry entry = journalEntry(m_responseRead);
    common::Status written = common::success();
    if (m_recordedRun) {
        entry.number = m_recordedRun;
        written = m_journal->replaceRun(entry);
    } else {
        written = m_journal->recordRun(entry);
    }
    if (!written) {
        // The import happened; only its record is missing (or is the one made before sending).
        // The user must know that an undo of it will not be offered.
        m_ui.showMessage(written.error(), common::MessageIcon::Exclamation, QStringLiteral("Error"));
        m_state.results.append({qbxml::ResultKind::Warning, written.error()});
        return;
    }
    m_recordedRun = entry.number;
}

void ImportRun::reportEstimate()
{
    if (!stageEnabled(keys::importEstimate))
        return;
    if (m_update && m_update->estimate && !m_state.estimateNumber.isEmpty()) {
        m_ui.showMessage(QStringLiteral("Estimate #") + m_state.estimateNumber
                             + QStringLiteral(" has been updated"),
                         common::MessageIcon::None,
                         QStringLiteral("Success"));
        return;
    }
    if (m_importMissingOnly && m_earlier->holdsEstimate()) {
        m_ui.showMessage(QStringLiteral("No second estimate was created: estimate #")
                             + m_earlier->estimates.first().refNumber
                             + QStringLiteral(" of an earlier import is still in QuickBooks."),
                         common::MessageIcon::None,
                         QStringLiteral("Success"));
        return;
    }
    if (!m_state.estimateNumber.isEmpty()) {
        m_ui.showMessage(QStringLiteral("Estimate #") + m_state.estimateNumber
                             + QStringLiteral(" has been sucessfully created"),
                         common::MessageIcon::None,
                         QStringLiteral("Success"));
    } else {
        m_ui.showMessage(QStringLiteral(
                             "Could not locate Estimate #.\nThis may have been the result "
                             "of possible errors during import\nPlease check the status "
                             "log for more details."),
                         common::MessageIcon::Exclamation);
    }
}

void ImportRun::handleError(const QString &description)
{
    qbxml::reportExchangeFailure(description, m_state.settings.companyFile, m_state.results, m_ui);
    m_ui.closeStatusWindow();
}

} // namespace importing
