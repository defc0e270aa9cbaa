// SPDX-License-Identifier: GPL-3.0-or-later
#include "servicestore.h"

#include <optional>

namespace service {

// Made on the store's thread at its first work: a database connection serves only the thread
// that opened it.
struct ServiceStore::Stores
{
    std::optional<JobQueue> queue;
    std::optional<PasswordStore> passwords;
};

ServiceStore::ServiceStore(const QString &databasePath)
    : m_stores(std::make_shared<Stores>())
    , m_databasePath(databasePath)
{
    m_thread.setObjectName(QStringLiteral("corvix-service-store"));
    m_context = new QObject;
    m_context->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

ServiceStore::~ServiceStore()
{
    stop();
}

void ServiceStore::post(Work work)
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_context,
        [stores = m_stores, path = m_databasePath, work = std::move(work)] {
            if (!stores->queue) {
                stores->queue.emplace(path);
                stores->passwords.emplace(path);
            }
            work(*stores->queue, *stores->passwords);
        },
        Qt::QueuedConnection);
}

void ServiceStore::runAndWait(const Work &work)
{
    if (!m_thread.isRunning())
        return;
    QMetaObject::invokeMethod(
        m_context,
        [stores = m_stores, path = m_databasePath, &work] {
            if (!stores->queue) {
                stores->queue.emplace(path);
                stores->passwords.emplace(path);
            }
            work(*stores->queue, *stores->passwords);
        },
        Qt::BlockingQueuedConnection);
}

void ServiceStore::stop()
{
    if (!m_thread.isRunning())
        return;
    // The last work closes the connections on their own thread; quitting after it lets every
    // earlier work run first.
    QMetaObject::invokeMethod(
        m_context,
        [stores = m_stores] {
            stores->queue.reset();
            stores->passwords.reset();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread.wait();
}

} // namespace service
