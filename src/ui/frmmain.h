// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "widgetuserinterface.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace settings {
class SettingsStore;
}
namespace qbxml {
struct JobState;
}
namespace journal {
class Journal;
}
namespace importing {
struct JobCheck;
}

namespace ui {

class FrmCheck;
class FrmViewBidloFile;
class FrmHelp;
class FrmResults;
class HistoryWindow;
class PictureButton;
class ProgressPanel;

// The start-up window and the only one that stays open while the program runs. The user picks a
// Bidlo file by drive, folder and file name, by typing a path, with Browse..., from the recent
// jobs or by dropping it on the window; each job file is listed with its job, customer and date.
// The menu bar holds every command (the picture buttons the four main ones, the file list's
// pop-up menu those about the selected file); the status bar names the company the program works
// with, marking the sandbox company, the selected job's last import, and the progress of long
// work. Closing it stores the folder and the file and ends the program.
//
// The application owns the state, the settings store and the processor factory; the window only
// uses them.
class FrmMain : public QMainWindow
{
    Q_OBJECT

public:
    FrmMain(qbxml::JobState &state,
            settings::SettingsStore &store,
            processor::RequestProcessorFactory processorFactory,
            QWidget *parent = nullptr);
    ~FrmMain() override;

    // The backend the factory makes ("sandbox" or "quickbooks"), for the status bar.
    void setBackendName(const QString &backendName);

    // The window's start-up: empty shared lists, the update launcher, the tax settings, the
    // stored folder (without one, the folder the program was started in; a drive or folder that
    // is gone is passed over) and its file list with the last file selected, then the account
    // settings.
    void startUp();

    // The pickers. Setting a drive moves the folder to that drive's root; setting a folder lists
    // its ".txt" files, and keeps listing them as files come and go while it is shown. Unknown
    // drives and missing folders leave the pickers as they are.
    QString drivePath() const;
    bool setDrivePath(const QString &drive);
    QString folderPath() const;
    bool setFolderPath(const QString &folder);
    // The selected entry of the file list, or empty text.
    QString selectedFileName() const;
    bool selectFile(const QString &fileName);
    // The folder path joined with the selected file name.
    QString sourcePath() const;
    // Shows the file's folder and selects the file (a path box entry, Browse..., a recent job, a
    // dropped file). A file that is gone is told, and leaves the recent jobs.
    bool openJobFile(const QString &path);
    // The recent jobs, newest first.
    QStringList recentJobs() const;

    // The commands.
    void startImport();
    void showSettings();
    void showResults();
    void showHelp();
    void showGuide();
    void showAbout();
    void showHistory();
    void exitProgram();
    void browseForJob();
    void viewBidloFile();
    // The job's check, without importing: its problems and plan in the decision window, whose
    // Import button imports the file.
    void checkFile();
    void removeFromQuickbooks();
    // The file viewer on the file, at the record of the line (counted from 1) and the field
    // named as the check names it.
    void viewFileLine(const QString &path, int line, const QString &field = {});

    // Brings the normal image of all four picture buttons to the front and the default pointer
    // back.
    void resetPics();

    // The settings window: modal from the Settings button, not modal when an import asks for a
    // missing setting. Until one is set, neither opens anything.
    void setSettingsWindowOpener(std::function<void(bool modal)> opener);
    // The removal window for a file's job; while none is set its menu entry is disabled.
    void setRemovalWindowOpener(std::function<void(const QString &path)> opener);

    WidgetUserInterface &userInterface() { return m_ui; }
    bool isImportRunning() const { return m_importRunning; }

    // The status bar's texts: the company, and the selected job's last import.
    QString companyText() const;
    QString lastImportText() const;
    ProgressPanel *progressPanel() const { return m_progress; }

signals:
    // The window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    // The window's set-up, step by step.
    void buildWindow();
    void buildPathRow();
    void buildFolderPickers();
    void buildFileList();
    void buildActions();
    void buildMenuBar();
    void buildFileMenu();
    void buildStatusBar();
    void layOutFrame();
    void buildPictureButtons();
    void layOutWindow();
    void resetPicsOnPointerMoves();
    void orderTabStops();
    void fillDrives();

    // The start-up's steps.
    void emptySharedLists();
    void restoreFolder();

    void watchFolder();
    void refreshFileList();
    void folderChanged();
    void showFolderInTree();
    void goToTypedPath();
    void selectionChanged();
    void highlight(PictureButton *button);
    void showFileMenu(const QPoint &globalPosition);
    void showFileMenuAtSelection();
    void fillRecentMenu();
    void rememberJob(const QString &path);
    void forgetJob(const QString &path);
    void refreshCompany();
    void refreshLastImport();
    std::shared_ptr<journal::Journal> openJournal();
    // An import of the file, its check shown (or already approved in the decision window).
    void runImport(const QString &fileName,
                   const QString &path,
                   const importing::JobCheck *approved);
    void setWorking(bool working);

    qbxml::JobState &m_state;
    settings::SettingsStore &m_store;
    processor::RequestProcessorFactory m_processorFactory;
    WidgetUserInterface m_ui;
    bool m_importRunning = false;
    bool m_sandbox = false;
    QString m_folder;
    std::shared_ptr<journal::Journal> m_journal;

    QGroupBox *m_frame = nullptr;
    QLineEdit *m_path = nullptr;
    QPushButton *m_browse = nullptr;
    QComboBox *m_drives = nullptr;
    QTreeView *m_folders = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    QListWidget *m_fileList = nullptr;
    QTreeWidget *m_files = nullptr;
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QMenu *m_menu = nullptr;
    QMenu *m_recentMenu = nullptr;
    QLabel *m_sandboxMark = nullptr;
    QLabel *m_company = nullptr;
    QLabel *m_lastImport = nullptr;
    ProgressPanel *m_progress = nullptr;
    QList<PictureButton *> m_buttons;

    // The commands, shared by the menu bar, the pop-up menu and the picture buttons.
    QAction *m_openAction = nullptr;
    QAction *m_viewAction = nullptr;
    QAction *m_checkAction = nullptr;
    QAction *m_importAction = nullptr;
    QAction *m_removeAction = nullptr;
    QAction *m_exitAction = nullptr;
    QAction *m_settingsAction = nullptr;
    QAction *m_historyAction = nullptr;
    QAction *m_resultsAction = nullptr;
    QAction *m_guideAction = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_aboutAction = nullptr;

    QPointer<FrmResults> m_results;
    QPointer<ui::FrmHelp> m_help;
    QPointer<ui::FrmViewBidloFile> m_viewer;
    QPointer<HistoryWindow> m_history;
    QPointer<FrmCheck> m_check;
    std::function<void(bool)> m_settingsOpener;
    std::function<void(const QString &)> m_removalOpener;
};

} // namespace ui
