// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "processor/requestprocessor.h"
#include "widgetuserinterface.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QFileSystemWatcher;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QListWidget;
class QMenu;
class QTimer;
class QTreeView;

namespace settings {
class SettingsStore;
}
namespace qbxml {
struct JobState;
}

namespace ui {

class FrmViewBidloFile;
class FrmHelp;
class FrmResults;
class PictureButton;

// The start-up window and the only one that stays open while the program runs. The user picks a
// Bidlo file by drive, folder and file name; the four picture buttons start an import and open
// the settings, the results and the help; a right click on a file opens the file viewer or the
// removal of the job's records. Closing it stores the drive and folder and ends the program.
//
// The application owns the state, the settings store and the processor factory; the window only
// uses them.
class FrmMain : public QWidget
{
    Q_OBJECT

public:
    FrmMain(qbxml::JobState &state,
            settings::SettingsStore &store,
            processor::RequestProcessorFactory processorFactory,
            QWidget *parent = nullptr);
    ~FrmMain() override;

    // The window's start-up: empty shared lists, the update launcher, the tax settings, the
    // stored folder (without one, the folder the program was started in; a drive or folder that
    // is gone is passed over) and its file list, then the account settings.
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

    // The picture buttons and the file list's pop-up menu entries.
    void startImport();
    void showSettings();
    void showResults();
    void showHelp();
    void viewBidloFile();
    // The job's check, without importing: its problems and plan in a window of their own.
    void checkFile();
    void removeFromQuickbooks();
    // The file viewer on the file, at the record of the line (counted from 1).
    void viewFileLine(const QString &path, int line);

    // "Undo Last Import...": shows what undoing the journal's last import will do, asks, and
    // does it.
    void undoLastImport();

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

signals:
    // The window was closed: the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's set-up, step by step.
    void buildWindow();
    void buildFolderPickers();
    void buildFileList();
    void buildFileMenu();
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
    void highlight(PictureButton *button);
    void showFileMenu(const QPoint &globalPosition);

    qbxml::JobState &m_state;
    settings::SettingsStore &m_store;
    processor::RequestProcessorFactory m_processorFactory;
    WidgetUserInterface m_ui;
    bool m_importRunning = false;
    QString m_folder;

    QGroupBox *m_frame = nullptr;
    QComboBox *m_drives = nullptr;
    QTreeView *m_folders = nullptr;
    QFileSystemModel *m_folderModel = nullptr;
    QLabel *m_folderLabel = nullptr;
    QListWidget *m_fileList = nullptr;
    QListWidget *m_files = nullptr;
    QFileSystemWatcher *m_folderWatcher = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QHBoxLayout *m_buttonRow = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_removeAction = nullptr;
    QList<PictureButton *> m_buttons;

    QPointer<FrmResults> m_results;
    QPointer<ui::FrmHelp> m_help;
    QPointer<ui::FrmViewBidloFile> m_viewer;
    std::function<void(bool)> m_settingsOpener;
    std::function<void(const QString &)> m_removalOpener;
};

} // namespace ui
