// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobqueue.h"
#include "passwordstore.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace service {

// The service database's work on a thread of its own, so that a database another program holds
// (the command line adding a job) keeps no caller of the service waiting but the one whose call
// needs it. The queue and the password store are made, used and closed on that thread; work runs
// there in the order it was posted, and hands its results back to the service's thread itself.
class ServiceStore
{
public:
    using Work = std::function<void(JobQueue &queue, PasswordStore &passwords)>;

    explicit ServiceStore(const QString &databasePath);
    // Runs the work still posted, closes the database and ends the thread.
    ~ServiceStore();
    ServiceStore(const ServiceStore &) = delete;
    ServiceStore &operator=(const ServiceStore &) = delete;

    void post(Work work);
    // Runs the work and waits for it (the service's start and stop).
    void runAndWait(const Work &work);
    // Runs what is posted, then ends the thread; nothing posted later runs.
    void stop();

private:
    struct Stores;

    QThread m_thread;
    QObject *m_context = nullptr; // lives on m_thread
    std::shared_ptr<Stores> m_stores;
    QString m_databasePath;
};

} // namespace service
