// SPDX-License-Identifier: GPL-3.0-or-later
#include "importworker.h"

#include "common/userinterface.h"
#include "settings/settingsstore.h"
#include "shell/appstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace service {

namespace {

// Keeps the messages of the run for the job's report; statuses are not kept.
class RecordingUserInterface : public common::UserInterface
{
public:
    explicit RecordingUserInterface(QList<JobMessage> &messages)
        : m_messages(messages)
    {}

    void showMessage(const QString &text, common::MessageIcon icon, const QString &title) override
    {
        m_messages.append({text, icon, title});
    }
    void setStatus(const QString &) override {}

private:
    QList<JobMessage> &m_messages;
};

} // namespace

ImportWorker::ImportWorker(QueuedJob job, std::shared_ptr<Conversation> conversation)
    : m_job(std::move(job))
    , m_conversation(std::move(conversation))
{}

void ImportWorker::run()
{
    RecordingUserInterface ui(m_report.messages);
    // The reader takes a file and writes its work copy beside it: the job's bytes as they were
    // queued go into a folder of their own, removed with everything in it afterwards.
    QTemporaryDir folder;
    const QString fileName = QFileInfo(m_job.fileName).fileName();
    const QString path = folder.filePath(fileName.isEmpty() ? QStringLiteral("job.txt") : fileName);
    QFile file(path);
    if (!folder.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(m_job.content) != m_job.content.size() || !file.flush()) {
        m_report.results.append({qbxml::ResultKind::Error,
                                 QStringLiteral("Program Error: Cannot write the job to %1")
                                     .arg(QDir::toNativeSeparators(path))});
        m_outcome = shell::ImportOutcome::NotSent;
        return;
    }
    file.close();

    settings::SettingsStore store;
    shell::AppState state;
    state.settings.load(store);
    const std::shared_ptr<Conversation> conversation = m_conversation;
    shell::ImportRun run(state, store, ui, [conversation] {
        return std::make_unique<ServiceProcessor>(conversation);
    });
    m_outcome = run.start(fileName, path);
    m_report.results = state.results;
    m_estimateNumber = state.estimateNumber;
}

} // namespace service
