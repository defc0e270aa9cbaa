// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobsummary.h"

#include "bidloreader.h"
#include "fieldscanner.h"

#include <QFile>
#include <QStringList>

namespace source {

namespace {

// Enough for any master or customer record the estimating program writes.
constexpr qint64 recordBytes = 16 * 1024;

// The first fields of one record's text, as the reader trims them.
QStringList fieldsOf(const QString &text, int count)
{
    FieldScanner scanner(text);
    QStringList fields;
    while (fields.size() < count) {
        std::optional<QString> field = scanner.next();
        if (!field)
            break;
        fields.append(field->trimmed());
        if (scanner.endedLine())
            break;
    }
    return fields;
}

// The text of the file's last non-empty line, from its last bytes.
QString lastLine(QFile &file)
{
    const qint64 start = qMax<qint64>(0, file.size() - recordBytes);
    if (!file.seek(start))
        return {};
    QString text = decodeSourceText(file.read(recordBytes)).text;
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text.mid(text.lastIndexOf(QLatin1Char('\n')) + 1);
}

} // namespace

JobSummary summarizeJobFile(const QString &path)
{
    JobSummary summary;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        summary.reason = QStringLiteral("it cannot be read: ") + file.errorString();
        return summary;
    }
    if (file.size() == 0) {
        summary.reason = QStringLiteral("it is empty");
        return summary;
    }
    const QStringList master = fieldsOf(decodeSourceText(file.read(recordBytes)).text, 4);
    if (master.value(0) != QLatin1String("M")) {
        summary.reason = QStringLiteral("it does not begin with a master record (M)");
        return summary;
    }
    summary.isBidloFile = true;
    summary.date = master.value(2);
    summary.jobName = master.value(3);
    const QStringList customer = fieldsOf(lastLine(file), 3);
    if (customer.value(0) == QLatin1String("C"))
        summary.customerName = customer.value(2);
    return summary;
}

} // namespace source
