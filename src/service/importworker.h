// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "conversation.h"
#include "import/importrun.h"
#include "jobqueue.h"

#include <QThread>

#include <memory>

namespace service {

// Runs one queued job's import on a thread of its own: the import run the desktop program and
// the command line use, unchanged, with its own program data, its own settings store and a user
// interface that records what it shows. Its request processor is the conversation, so every
// exchange of the run travels over the Web Connector's session.
class ImportWorker : public QThread
{
    Q_OBJECT

public:
    ImportWorker(QueuedJob job, std::shared_ptr<Conversation> conversation);

    // Valid once the thread has finished.
    importing::ImportOutcome outcome() const { return m_outcome; }
    const JobReport &report() const { return m_report; }
    const QString &estimateNumber() const { return m_estimateNumber; }
    // When a question before the import went unanswered (nothing was sent): one line saying what
    // was found and how to go on; empty otherwise.
    const QString &declined() const { return m_declined; }

protected:
    void run() override;

private:
    QueuedJob m_job;
    std::shared_ptr<Conversation> m_conversation;
    importing::ImportOutcome m_outcome = importing::ImportOutcome::NotSent;
    JobReport m_report;
    QString m_estimateNumber;
    QString m_declined;
};

} // namespace service
