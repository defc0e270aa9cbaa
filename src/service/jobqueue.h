// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/result.h"
#include "common/userinterface.h"
#include "qbxml/resultrecord.h"
#include "servicedatabase.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace service {

// Where a queued job stands.
// Waiting: not yet taken. Running: a Web Connector session has it, but nothing that changes the
// company has left yet (a service stopped now puts it back to Waiting). Sent: the import document
// was handed to the Web Connector and QuickBooks' answer has not arrived: the job may or may not
// be in the company, so it is never sent again unless the user says so. Done: QuickBooks answered
// the import document. Failed: the run ended without QuickBooks applying the document.
enum class JobState { Waiting, Running, Sent, Done, Failed };

QString jobStateName(JobState state);

// A message the import showed, kept with the job.
struct JobMessage
{
    QString text;
    common::MessageIcon icon = common::MessageIcon::None;
    QString title;
};

// What a run left: its messages and result records, as the direct import shows them.
struct JobReport
{
    QList<JobMessage> messages;
    QList<qbxml::ResultRecord> results;
};

// The answers to the questions an import asks before it sends anything, given when the job is
// queued (or queued again), as the direct import's options give them: nobody is there to answer
// while the service runs the job, and a question without an answer stops it.
struct JobAnswers
{
    QString rerun; // --rerun: "update", "missing", "all", or empty (an earlier import stops it)
    bool companyChangedOk = false; // --company-changed-ok
};

struct QueuedJob
{
    qint64 id = 0;
    QString fileName;
    QString sourcePath; // the file's full path when it was queued; empty for older jobs
    JobAnswers answers;
    QByteArray content; // the job file's bytes as they were queued
    JobState state = JobState::Waiting;
    QDateTime queuedAt;
    QDateTime finishedAt;
    QString outcome; // one line for the list
    JobReport report;
};

// The queue of jobs waiting for the Web Connector, in the service database. Jobs keep the file's
// bytes as they were when queued, so a file changed or removed later does not change the job.
// Every call is one statement or one transaction, so the command line and the service may use the
// queue at the same time.
class JobQueue
{
public:
    explicit JobQueue(const QString &databasePath = serviceDatabasePath());

    common::Status open();

    common::Result<qint64> add(const QString &fileName,
                               const QByteArray &content,
                               const QString &sourcePath = {},
                               const JobAnswers &answers = {});
    // Every job, oldest first, without the files' bytes.
    common::Result<QList<QueuedJob>> list();
    common::Result<std::optional<QueuedJob>> job(qint64 id);

    // Takes the oldest waiting job and marks it Running; nothing when no job waits.
    common::Result<std::optional<QueuedJob>> takeNext();
    // Running -> Sent, before the import document leaves. False (with no change) when the job is
    // not Running.
    common::Result<bool> markSent(qint64 id);
    // Sent -> Running: the mark is taken back when the document did not leave after all (the
    // session ended while the job was being marked).
    common::Result<bool> unmarkSent(qint64 id);
    // Running -> Waiting: the session ended before anything that changes the company was sent.
    common::Status release(qint64 id, const QString &outcome);
    // The run's end: Done or Failed with its outcome and report; a job left Sent keeps its state
    // and gets the outcome. Texts that came from outside are kept only so long: the outcome to
    // 400 characters, each message and record to 16,000, and at most 100,000 records.
    common::Status finish(qint64 id,
                          JobState state,
                          const QString &outcome,
                          const JobReport &report);
    // Running jobs of a service that stopped go back to Waiting (their import document never
    // left); returns how many.
    common::Result<int> recoverInterrupted();
    // The user's word that a Sent or Failed job is to be sent again: back to Waiting, with the
    // answers given now in place of the earlier ones. False when the job is in another state.
    common::Result<bool> retry(qint64 id, const JobAnswers &answers = {});

private:
    common::Result<bool> changeState(qint64 id,
                                     const QList<JobState> &from,
                                     JobState to,
                                     const QString &outcome);

    ServiceDatabase m_database;
};

} // namespace service
