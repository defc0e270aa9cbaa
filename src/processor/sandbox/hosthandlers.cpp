// SPDX-License-Identifier: GPL-3.0-or-later
#include "qbxmlrules.h"
#include "requesthandlers.h"
#include "retfilter.h"

namespace processor::sandbox {

namespace {

// HostQueryRq: the answer of a current QuickBooks Desktop (2023, qbXML 1.0 to 16.0), with the
// elements that came with qbXML 3.0 left out when the request declared an older version.
RequestOutcome queryHost(RequestContext &context)
{
    RequestOutcome outcome;
    if (!context.includeRetData)
        return outcome;
    // Comparing parsed version numbers means a request declared at 2.1 gets the shorter HostRet,
    // while 3.0 and later get the full one.
    const bool fromVersion3 = context.version >= versionNumber(QStringLiteral("3.0"));
    XmlNode host;
    host.name = QStringLiteral("HostRet");
    // The returned pointer points into host.children, so it stays usable only until the next add.
    // ListMetaData is the last add, so its pointer is still valid while its children are appended.
    auto add = [&host](const QString &name, const QString &text) {
        XmlNode node;
        node.name = name;
        node.text = text;
        host.children.append(node);
        return &host.children.last();
    };
    // The adds follow HostRet's element order. Moving a conditional add elsewhere changes the
    // order of the output.
    add(QStringLiteral("ProductName"), QStringLiteral("QuickBooks Pro 2023 (Corvix sandbox)"));
    add(QStringLiteral("MajorVersion"), QStringLiteral("33"));
    add(QStringLiteral("MinorVersion"), QStringLiteral("0"));
    if (fromVersion3)
        add(QStringLiteral("Country"), QStringLiteral("US"));
    // One SupportedQBXMLVersion element is added per entry of supportedVersions(), in that order.
    for (const QString &version : supportedVersions())
        add(QStringLiteral("SupportedQBXMLVersion"), version);
    if (fromVersion3) {
        add(QStringLiteral("IsAutomaticLogin"), QStringLiteral("false"));
        add(QStringLiteral("QBFileMode"), QStringLiteral("SingleUser"));
    }
    // Only the presence of IncludeListMetaData counts; its text is never read.
    const XmlNode *metaData = context.request.child(QStringLiteral("IncludeListMetaData"));
    if (metaData) {
        XmlNode *lists = add(QStringLiteral("ListMetaData"), QString());
        const struct
        {
            const char *list;
            int capacity;
        } capacities[] = {{"Account", 10000},
                          {"BillingRate", 10000},
                          {"Class", 10000},
                          {"CustomerMsg", 10000},
                          {"CustomerType", 10000},
                          {"Entity", 14500},
                          {"Item", 14500},
                          {"JobType", 10000},
                          {"PaymentMethod", 10000},
                          {"PayrollItem", 10000},
                          {"PriceLevel", 100},
                          {"SalesRep", 10000},
                          {"SalesTaxCode", 10000},
                          {"ShipMethod", 10000},
                          {"Template", 10000},
                          {"Terms", 10000},
                          {"ToDo", 10000},
                          {"Vehicle", 10000},
                          {"VendorType", 10000}};
        for (const auto &entry : capacities) {
            XmlNode list;
            // For example, the first entry becomes AccountMetaData with a MaxCapacity child
            // holding 10000.
            list.name = QLatin1String(entry.list) + QLatin1String("MetaData");
            XmlNode capacity;
            capacity.name = QStringLiteral("MaxCapacity");
            capacity.text = QString::number(entry.capacity);
            list.children.append(capacity);
            lists->children.append(list);
        }
    }
    XmlWriter &out = context.ret;
    // filterRetElements drops the elements the request did not ask for. retWritten is then set
    // from whether the writer holds any text at all.
    out.node(filterRetElements(host, context.request));
    outcome.retWritten = !out.text().isEmpty();
    return outcome;
}

} // namespace

void addHostHandlers(HandlerTable &table)
{
    table.insert(QStringLiteral("HostQueryRq"), &queryHost);
}

} // namespace processor::sandbox
