// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobqueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace service {

namespace {

// The one table both directions of the mapping read; these texts are what the jobs table's state
// column holds, so changing one makes rows already stored with the old text read as Failed.
const QList<std::pair<JobState, QString>> &stateNames()
{
    static const QList<std::pair<JobState, QString>> names = {
        {JobState::Waiting, QStringLiteral("waiting")},
        {JobState::Running, QStringLiteral("running")},
        {JobState::Sent, QStringLiteral("sent")},
        {JobState::Done, QStringLiteral("done")},
        {JobState::Failed, QStringLiteral("failed")},
    };
    return names;
}

JobState stateFromName(const QString &name)
{
    for (const auto &[state, text] : stateNames()) {
        if (text == name)
            return state;
    }
    // Any text not in the table, an empty or NULL column included, reads as Failed.
    return JobState::Failed;
}

// An empty text for a column that takes no NULL (Qt binds a null QString as NULL).
QString notNull(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

QString now()
{
    // UTC in ISO 8601 with a trailing Z; jobFromQuery parses these columns back with the same
    // format.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// What a report and an outcome may hold: their texts come from QuickBooks' answers (through the
// Web Connector, from anyone who holds a ticket), so each is kept only so long.
constexpr qsizetype longestOutcome = 400;
// Cap for each message's text and title, and for each result's message.
constexpr qsizetype longestText = 16000;
// Messages and results are each cut at this many records.
constexpr qsizetype mostRecords = 100000;

QString capped(const QString &text, qsizetype maximum)
{
    // A longer text keeps maximum - 3 characters plus the dots, so it ends at exactly maximum:
    // with 400, a 1000-character outcome becomes 397 characters and "...".
    return text.size() <= maximum ? text : text.left(maximum - 3) + QStringLiteral("...");
}

// Serialises the report as compact JSON, with enums stored as their ints, for the report column.
QString reportText(const JobReport &report)
{
    QJsonArray messages;
    for (const JobMessage &message : report.messages) {
        // Messages past the cap are dropped without a note, unlike results below.
        if (messages.size() >= mostRecords)
            break;
        messages.append(QJsonObject{{QStringLiteral("text"), capped(message.text, longestText)},
                                    {QStringLiteral("icon"), int(message.icon)},
                                    {QStringLiteral("title"), capped(message.title, longestText)}});
    }
    QJsonArray results;
    for (const qbxml::ResultRecord &record : report.results) {
        // Past the cap, one Warning record gives the count of the rest: 100005 results keep 100000
        // and add "5 further records were not kept", 100001 entries in all.
        if (results.size() >= mostRecords) {
            results.append(QJsonObject{{QStringLiteral("kind"), int(qbxml::ResultKind::Warning)},
                                       {QStringLiteral("message"),
                                        QStringLiteral("%1 further records were not kept")
                                            .arg(report.results.size() - mostRecords)}});
            break;
        }
        results.append(
            QJsonObject{{QStringLiteral("kind"), int(record.kind)},
                        {QStringLiteral("message"), capped(record.message, longestText)}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("messages"), messages},
                                                       {QStringLiteral("results"), results}})
                                 .toJson(QJsonDocument::Compact));
}

JobReport reportFromText(const QString &text)
{
    JobReport report;
    // Text that is not a JSON object, such as the empty text of a job with no report yet, gives an
    // empty object and so an empty report, with no error.
    const QJsonObject object = QJsonDocument::fromJson(text.toUtf8()).object();
    for (const QJsonValue &value : object.value(QStringLiteral("messages")).toArray()) {
        const QJsonObject message = value.toObject();
        // Missing fields read as empty text or 0, and the ints are cast back to the enums as
        // stored.
        report.messages.append({message.value(QStringLiteral("text")).toString(),
                                common::MessageIcon(message.value(QStringLiteral("icon")).toInt()),
                                message.value(QStringLiteral("title")).toString()});
    }
    for (const QJsonValue &value : object.value(QStringLiteral("results")).toArray()) {
        const QJsonObject record = value.toObject();
        report.results.append({qbxml::ResultKind(record.value(QStringLiteral("kind")).toInt()),
                               record.value(QStringLiteral("message")).toString()});
    }
    return report;
}

// The indices follow listColumns' order; index 10 exists only in job()'s query, which appends
// content.
QueuedJob jobFromQuery(const QSqlQuery &query, bool withContent)
{
    QueuedJob job;
    job.id = query.value(0).toLongLong();
    job.fileName = query.value(1).toString();
    job.state = stateFromName(query.value(2).toString());
    job.queuedAt = QDateTime::fromString(query.value(3).toString(), Qt::ISODate);
    // An empty finished_at, as for a job not yet finished, gives an invalid QDateTime.
    job.finishedAt = QDateTime::fromString(query.value(4).toString(), Qt::ISODate);
    job.outcome = query.value(5).toString();
    job.report = reportFromText(query.value(6).toString());
    job.sourcePath = query.value(7).toString();
    job.answers.rerun = query.value(8).toString();
    job.answers.companyChangedOk = query.value(9).toInt() != 0;
    if (withContent)
        job.content = query.value(10).toByteArray();
    return job;
}

// Leaves out content, so list() does not load every job's bytes; its order must match
// jobFromQuery's indices.
const QString listColumns = QStringLiteral(
    "SELECT id, file_name, state, queued_at, finished_at, outcome, report, source_path, rerun, "
    "company_changed_ok");

} // namespace

// Each JobState must have an entry in stateNames, or the call reaches Q_UNREACHABLE.
QString jobStateName(JobState state)
{
    for (const auto &[candidate, text] : stateNames()) {
        if (candidate == state)
            return text;
    }
    Q_UNREACHABLE();
}

JobQueue::JobQueue(const QString &databasePath)
    : m_database(databasePath)
{}

common::Status JobQueue::open()
{
    // Every method below calls this first and stops with its error.
    return m_database.open();
}

common::Result<qint64> JobQueue::add(const QString &fileName,
                                     const QByteArray &content,
                                     const QString &sourcePath,
                                     const JobAnswers &answers)
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    query.prepare(QStringLiteral("INSERT INTO jobs (file_name, content, state, queued_at, "
                                 "source_path, rerun, company_changed_ok) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    query.addBindValue(fileName);
    query.addBindValue(content);
    // A new job always starts Waiting, stamped with the current UTC time.
    query.addBindValue(jobStateName(JobState::Waiting));
    query.addBindValue(now());
    query.addBindValue(notNull(sourcePath));
    query.addBindValue(notNull(answers.rerun));
    query.addBindValue(answers.companyChangedOk ? 1 : 0);
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("add the job"), query.lastError().text())};
    // The new row's id, which takeNext's ORDER BY id uses as queue order.
    return query.lastInsertId().toLongLong();
}

common::Result<QList<QueuedJob>> JobQueue::list()
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    // Jobs come oldest first, each with empty content.
    if (!query.exec(listColumns + QStringLiteral(" FROM jobs ORDER BY id")))
        return common::Failure{
            m_database.failure(QStringLiteral("read the jobs"), query.lastError().text())};
    QList<QueuedJob> jobs;
    while (query.next())
        jobs.append(jobFromQuery(query, false));
    return jobs;
}

common::Result<std::optional<QueuedJob>> JobQueue::job(qint64 id)
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    query.prepare(listColumns + QStringLiteral(", content FROM jobs WHERE id = ?"));
    query.addBindValue(id);
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("read the job"), query.lastError().text())};
    // An unknown id is an empty optional, not a failure.
    if (!query.next())
        return std::optional<QueuedJob>();
    return std::optional<QueuedJob>(jobFromQuery(query, true));
}

common::Result<std::optional<QueuedJob>> JobQueue::takeNext()
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    // One statement, so two services (or two sessions) never take the same job.
    QSqlQuery query(m_database.database());
    // The subquery picks the oldest Waiting job and the UPDATE marks it Running in the same
    // statement; RETURNING gives its id, and no row means nothing was waiting.
    query.prepare(QStringLiteral(
        "UPDATE jobs SET state = ?, started_at = ? WHERE id = (SELECT id FROM jobs WHERE "
        "state = ? ORDER BY id LIMIT 1) RETURNING id"));
    query.addBindValue(jobStateName(JobState::Running));
    query.addBindValue(now());
    query.addBindValue(jobStateName(JobState::Waiting));
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("take the next job"), query.lastError().text())};
    if (!query.next())
        return std::optional<QueuedJob>();
    const qint64 id = query.value(0).toLongLong();
    // Ends the statement before job() runs another query on the same connection.
    query.finish();
    // The state has already changed here: if reading the job fails, it stays Running.
    return job(id);
}

common::Result<bool> JobQueue::changeState(qint64 id,
                                           const QList<JobState> &from,
                                           JobState to,
                                           const QString &outcome)
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    QStringList placeholders;
    // One placeholder per state: {Sent, Failed} gives "IN (?,?)".
    for (qsizetype index = 0; index < from.size(); ++index)
        placeholders.append(QStringLiteral("?"));
    QSqlQuery query(m_database.database());
    query.prepare(QStringLiteral("UPDATE jobs SET state = ?, outcome = ? WHERE id = ? AND state "
                                 "IN (%1)")
                      .arg(placeholders.join(QLatin1Char(','))));
    query.addBindValue(jobStateName(to));
    query.addBindValue(outcome);
    query.addBindValue(id);
    // Bound after the three fixed values, in the order the placeholders appear.
    for (JobState state : from)
        query.addBindValue(jobStateName(state));
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("change the job"), query.lastError().text())};
    // True only when the job exists and was in one of the from states; otherwise false rather than
    // a failure, so a caller can tell a job in another state from a database error.
    return query.numRowsAffected() == 1;
}

common::Result<bool> JobQueue::markSent(qint64 id)
{
    // Running to Sent; false if the job was no longer Running.
    return changeState(id,
                       {JobState::Running},
                       JobState::Sent,
                       QStringLiteral("sent to QuickBooks; its answer has not arrived"));
}

common::Result<bool> JobQueue::unmarkSent(qint64 id)
{
    // Sent back to Running, so that the job can be released or finished as Running again.
    return changeState(id,
                       {JobState::Sent},
                       JobState::Running,
                       QStringLiteral("the session ended before the job was sent"));
}

common::Status JobQueue::release(qint64 id, const QString &outcome)
{
    const common::Result<bool> changed
        = changeState(id, {JobState::Running}, JobState::Waiting, outcome);
    if (!changed)
        return common::Failure{changed.error()};
    return common::success();
}

common::Status JobQueue::finish(qint64 id,
                                JobState state,
                                const QString &outcome,
                                const JobReport &report)
{
    // Unlike changeState, this checks neither the current state nor that the id exists; an unknown
    // id updates nothing and still reports success.
    if (const common::Status opened = open(); !opened)
        return opened;
    QSqlQuery query(m_database.database());
    // A job left Sent (QuickBooks' answer never came) stays Sent: only the user may send it again.
    query.prepare(QStringLiteral("UPDATE jobs SET state = CASE WHEN state = ? AND ? = ? THEN "
                                 "state ELSE ? END, outcome = ?, report = ?, finished_at = ? "
                                 "WHERE id = ?"));
    query.addBindValue(jobStateName(JobState::Sent));
    query.addBindValue(jobStateName(state));
    query.addBindValue(jobStateName(JobState::Sent));
    query.addBindValue(jobStateName(state));
    // The outcome is capped to 400 characters and the report is serialised with its own caps.
    query.addBindValue(capped(outcome, longestOutcome));
    query.addBindValue(reportText(report));
    query.addBindValue(now());
    query.addBindValue(id);
    if (!query.exec())
        return common::Failure{m_database.failure(QStringLiteral("record the job's outcome"),
                                                  query.lastError().text())};
    return common::success();
}

common::Result<int> JobQueue::recoverInterrupted()
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    QSqlQuery query(m_database.database());
    // Only Running jobs go back to Waiting; Sent jobs are left as they are.
    query.prepare(QStringLiteral("UPDATE jobs SET state = ?, outcome = ? WHERE state = ?"));
    query.addBindValue(jobStateName(JobState::Waiting));
    query.addBindValue(QStringLiteral("the service stopped before the job was sent"));
    query.addBindValue(jobStateName(JobState::Running));
    if (!query.exec())
        return common::Failure{
            m_database.failure(QStringLiteral("recover the jobs"), query.lastError().text())};
    // The count of jobs put back, 0 when none was Running.
    return query.numRowsAffected();
}

common::Result<bool> JobQueue::retry(qint64 id, const JobAnswers &answers)
{
    if (const common::Status opened = open(); !opened)
        return common::Failure{opened.error()};
    // The answers change with the state, in one transaction: a job that is not queued again keeps
    // its answers.
    QSqlDatabase &database = m_database.database();
    // changeState runs on the same connection, so its UPDATE belongs to this transaction.
    if (!database.transaction())
        return common::Failure{
            m_database.failure(QStringLiteral("queue the job again"), database.lastError().text())};
    const common::Result<bool> changed = changeState(id,
                                                     {JobState::Sent, JobState::Failed},
                                                     JobState::Waiting,
                                                     QStringLiteral("queued again by the user"));
    // A job that is neither Sent nor Failed, or an unknown id, gives false after a rollback,
    // leaving its state and answers unchanged.
    if (!changed || !*changed) {
        database.rollback();
        return changed;
    }
    QSqlQuery query(database);
    query.prepare(QStringLiteral("UPDATE jobs SET rerun = ?, company_changed_ok = ? WHERE id = ?"));
    query.addBindValue(notNull(answers.rerun));
    query.addBindValue(answers.companyChangedOk ? 1 : 0);
    query.addBindValue(id);
    if (!query.exec() || !database.commit()) {
        // The query's error when the UPDATE failed, otherwise the commit's error from the
        // database.
        const QString text
            = query.lastError().isValid() ? query.lastError().text() : database.lastError().text();
        database.rollback();
        return common::Failure{m_database.failure(QStringLiteral("queue the job again"), text)};
    }
    return true;
}

} // namespace service
