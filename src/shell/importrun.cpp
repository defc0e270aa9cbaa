// SPDX-License-Identifier: GPL-3.0-or-later
#include "importrun.h"

#include "appstate.h"
#include "check/documentguard.h"
#include "check/jobcheck.h"
#include "common/userinterface.h"
#include "qbxml/exchange.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobpreparation.h"
#include "qbxml/listbuilders.h"
#include "qbxml/requestdocument.h"
#include "qbxml/responseparser.h"
#include "removal/existingqueries.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "settings/settingstable.h"
#include "source/bidloreader.h"
#include "transactions/customfieldrequests.h"
#include "transactions/datetext.h"
#include "transactions/estimaterequest.h"
#include "transactions/itemrequest.h"
#include "transactions/purchaseorderrequest.h"

#include <QFileInfo>

namespace shell {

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

ImportRun::ImportRun(AppState &state,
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

ImportOutcome ImportRun::run(const QString &path)
{
    m_state.results.clear();
    m_documentHandedOver = false;
    m_ui.openStatusWindow();

    if (!approveJob(path)) {
        m_ui.closeStatusWindow();
        return ImportOutcome::Stopped;
    }
    if (!source::readBidloFile(path, m_state.jobTable, m_ui)) {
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
    return m_documentHandedOver ? ImportOutcome::Completed : ImportOutcome::NotSent;
}

// The job's check reads the file and the settings before the run reads the file into the
// program's state and before anything is sent: what it finds is shown, and an error, or a user
// who does not go ahead, ends the run there.
bool ImportRun::approveJob(const QString &path)
{
    const check::JobCheck report = check::checkJob(path,
                                                   m_state.settings,
                                                   m_store,
                                                   m_companyCheck ? &m_processorFactory : nullptr);
    if (m_approval)
        return m_approval(report);
    if (!report.hasErrors())
        return true;
    // Without a preview the errors are shown in one message.
    QString text = QStringLiteral("ERROR: The job cannot be imported; nothing was sent to "
                                  "QuickBooks.");
    for (const check::Problem &problem : report.problems) {
        if (problem.severity == check::Severity::Error)
            text += QLatin1Char('\n') + check::problemText(problem);
    }
    m_ui.showMessage(text, common::MessageIcon::Critical);
    return false;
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
    m_state.estimateNumber.clear();

    // The session stays open while the document is built; leaving this scope by an error still
    // ends it and closes the connection.
    qbxml::ExchangeSession session(m_processorFactory,
                                   m_state.settings.companyFile,
                                   m_state,
                                   qbxml::Channel::Import);
    qbxml::RequestDocument document(m_state.requestCounter);
    document.writeCompletedRequests();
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

    if (stageEnabled(keys::importAccounts)) {
        m_ui.setStatus(QStringLiteral("Creating Account Requests..."));
        for (const qbxml::AccountRecord &account : records.accounts)
            qbxml::addAccount(document, account);
    }
    if (stageEnabled(keys::importCustomers)) {
        m_ui.setStatus(QStringLiteral("Creating Customer Requests..."));
        for (const qbxml::CustomerRecord &customer : records.customers)
            qbxml::addCustomer(document, customer);
    }
    if (stageEnabled(keys::importVendors)) {
        m_ui.setStatus(QStringLiteral("Creating Vendor Requests..."));
        for (const qbxml::VendorRecord &vendor : std::as_const(records.vendors))
            qbxml::addVendor(document, vendor);
    }
    if (programSettings.newTax)
        qbxml::addSalesTaxItem(document, records.salesTax);
    // Items QuickBooks already holds are looked up in an exchange of their own, inside this
    // session, and go out as modifications.
    if (stageEnabled(keys::modExistingItems))
        removal::requestExistingItems(m_processorFactory, m_state, m_ui);
    if (stageEnabled(keys::importItems)) {
        m_ui.setStatus(QStringLiteral("Creating Item Requests..."));
        for (const qbxml::ItemRecord &item : std::as_const(records.items))
            transactions::addItemRequest(document, item);
    }
    m_ui.setStatus(QStringLiteral("Creating Custom Def Request..."));
    transactions::addDataExtDefs(document, records);
    m_ui.setStatus(QStringLiteral("Creating Custom Data Request..."));
    transactions::addDataExtValues(document, records);
    if (stageEnabled(keys::importEstimate)) {
        m_ui.setStatus(QStringLiteral("Creating Estimate Request..."));
        require(transactions::addEstimateRequest(document,
                                                 transactions::estimateCustomerReference(records),
                                                 transactions::estimateDateText(
                                                     m_state.jobTable.value(0, 2)),
                                                 records.customers[qbxml::customerIndex],
                                                 records,
                                                 programSettings));
    }
    if (stageEnabled(keys::createPOs)) {
        m_ui.setStatus(QStringLiteral("Creating PO Request(s)..."));
        for (const qbxml::VendorRecord &vendor : std::as_const(records.vendors)) {
            // Today's date is taken anew for every purchase order.
            require(transactions::addPurchaseOrderRequest(document,
                                                          vendor,
                                                          records.customers[qbxml::customerIndex],
                                                          transactions::todayDateText(),
                                                          records));
        }
    }

    m_ui.setStatus(QStringLiteral("Importing Data into Quickbooks..."));
    // The document's tree takes several times the memory of its text: a large job's requests are
    // written out as they are completed, and the tree is let go before the exchange.
    QString text = document.takeText();
    // The last guard: QuickBooks refuses a whole document for one value that breaks the schema.
    const QList<check::GuardFinding> findings = check::guardRequestText(text);
    if (!findings.isEmpty()) {
        throw RunFailure{QStringLiteral("The request document breaks the qbXML schema, so "
                                        "QuickBooks would refuse all of it; nothing was sent.\n")
                         + findings.first().content + QLatin1Char('/') + findings.first().path
                         + QStringLiteral(": ") + findings.first().message};
    }
    try {
        session.sendText(std::move(text), m_ui);
    } catch (...) {
        // A request log that cannot be written ends the exchange before QuickBooks has seen it.
        m_documentHandedOver = session.handedOver();
        throw;
    }
    m_documentHandedOver = true;

    if (qbxml::parseAddResponses(m_state)) {
        reportEstimate();
    } else {
        qbxml::ResultRecord &failure = m_state.results.last();
        failure.kind = qbxml::ResultKind::Error;
        failure.message = QStringLiteral("Program Error: Error while parsing response XML!");
    }
    m_ui.closeStatusWindow();
}

void ImportRun::reportEstimate()
{
    if (!stageEnabled(keys::importEstimate))
        return;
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

} // namespace shell
