// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmain.h"

#include "frmcheck.h"
#include "import/jobcheck.h"

#include "frmhelp.h"
#include "frmresults.h"
#include "frmupdate.h"
#include "frmviewbidlofile.h"
#include "import/importrun.h"
#include "journal/journal.h"
#include "qbxml/failurereport.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"
#include "undo/undo.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace ui {

namespace keys = settings::keys;

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

FrmMain::FrmMain(qbxml::JobState &state,
                 settings::SettingsStore &store,
                 processor::RequestProcessorFactory processorFactory,
                 QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_store(store)
    , m_processorFactory(std::move(processorFactory))
    , m_ui(this)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Corvix"));
    setWindowIcon(applicationIcon());
    setFont(formFont());
    buildWindow();
    rememberPlacement(this, m_store);
    m_ui.setSettingsWindowOpener([this] {
        if (m_settingsOpener)
            m_settingsOpener(false);
    });
    m_ui.setFileLineOpener([this](const QString &path, int line) { viewFileLine(path, line); });
}

FrmMain::~FrmMain() = default;

void FrmMain::buildWindow()
{
    m_frame
        = new QGroupBox(QStringLiteral("Please select a file to import into QuickBooks..."), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFont(formFont());

    buildFolderPickers();
    buildFileList();
    buildFileMenu();
    layOutFrame();
    buildPictureButtons();
    layOutWindow();
    resetPicsOnPointerMoves();
    orderTabStops();
    resize(680, 480);
}

void FrmMain::buildFolderPickers()
{
    m_drives = new QComboBox(m_frame);
    m_drives->setObjectName(QStringLiteral("Drive1"));
    fillDrives();
    connect(m_drives, &QComboBox::activated, this, [this](int index) {
        setFolderPath(m_drives->itemData(index).toString());
    });

    m_folderModel = new QFileSystemModel(this);
    m_folderModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folderModel->setRootPath(QString());
    m_folders = new QTreeView(m_frame);
    m_folders->setObjectName(QStringLiteral("Dir1"));
    m_folders->setModel(m_folderModel);
    for (int column = 1; column < m_folderModel->columnCount(); ++column)
        m_folders->hideColumn(column);
    m_folders->setHeaderHidden(true);
    m_folders->setSortingEnabled(true);
    m_folders->sortByColumn(0, Qt::AscendingOrder);
    // The model lists folders in the background: once the folders on the way to the current one
    // are known, the tree opens down to it.
    connect(m_folderModel, &QFileSystemModel::directoryLoaded, this, [this](const QString &loaded) {
        if (m_folder.startsWith(QDir::cleanPath(loaded)))
            showFolderInTree();
    });
    connect(m_folders->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            [this](const QModelIndex &current) {
                const QString folder = m_folderModel->filePath(current);
                if (!folder.isEmpty() && QDir::cleanPath(folder) != m_folder)
                    setFolderPath(folder);
            });
}

void FrmMain::buildFileList()
{
    // The folder's complete file list; only its ".txt" entries reach the visible list.
    m_fileList = new QListWidget(this);
    m_fileList->setObjectName(QStringLiteral("File1"));
    m_fileList->hide();

    m_files = new QListWidget(m_frame);
    m_files->setObjectName(QStringLiteral("LstFiles"));
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setMouseTracking(true);
    m_files->viewport()->setMouseTracking(true);
    m_files->viewport()->installEventFilter(this);
    // Enter on the list imports the selected file.
    m_files->installEventFilter(this);

    // Files saved, renamed or deleted in the shown folder while the window is open show at once.
    // Changes come in bursts (an export writes a file in pieces), so the list is read again once
    // they have settled for a moment.
    m_folderWatcher = new QFileSystemWatcher(this);
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(150);
    connect(m_folderWatcher,
            &QFileSystemWatcher::directoryChanged,
            m_refreshTimer,
            qOverload<>(&QTimer::start));
    connect(m_refreshTimer, &QTimer::timeout, this, &FrmMain::refreshFileList);
}

void FrmMain::buildFileMenu()
{
    m_menu = new QMenu(QStringLiteral("hiddenmenu"), this);
    m_menu->setObjectName(QStringLiteral("MnuHidden"));
    QAction *viewAction = m_menu->addAction(QStringLiteral("View Bidlo File..."));
    viewAction->setObjectName(QStringLiteral("MnuViewBidloFile"));
    connect(viewAction, &QAction::triggered, this, &FrmMain::viewBidloFile);
    QAction *checkAction = m_menu->addAction(QStringLiteral("Check File"));
    checkAction->setObjectName(QStringLiteral("MnuCheckFile"));
    connect(checkAction, &QAction::triggered, this, &FrmMain::checkFile);
    m_removeAction = m_menu->addAction(QStringLiteral("Remove Items from Quickbooks..."));
    m_removeAction->setObjectName(QStringLiteral("MnuRemovefromQB"));
    m_removeAction->setEnabled(false);
    connect(m_removeAction, &QAction::triggered, this, &FrmMain::removeFromQuickbooks);
    QAction *undoAction = m_menu->addAction(QStringLiteral("Undo Last Import..."));
    undoAction->setObjectName(QStringLiteral("MnuUndoLastImport"));
    connect(undoAction, &QAction::triggered, this, &FrmMain::undoLastImport);
}

void FrmMain::layOutFrame()
{
    // Alt and the underlined letter moves to the folders or to the files.
    auto *folderLabel = new QLabel(QStringLiteral("&Drive and folder:"), m_frame);
    folderLabel->setBuddy(m_folders);
    auto *fileLabel = new QLabel(QStringLiteral("Bidlo import &files (*.txt):"), m_frame);
    fileLabel->setBuddy(m_files);
    m_folderLabel = new QLabel(m_frame);
    m_folderLabel->setObjectName(QStringLiteral("LblFolder"));
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderLabel->setMinimumWidth(80);
    m_folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QPalette muted = m_folderLabel->palette();
    muted.setColor(QPalette::WindowText, QColor(0x4a, 0x55, 0x68));
    m_folderLabel->setPalette(muted);

    auto *frameLayout = new QGridLayout(m_frame);
    frameLayout->setContentsMargins(12, 16, 12, 10);
    frameLayout->setHorizontalSpacing(12);
    frameLayout->setVerticalSpacing(6);
    frameLayout->addWidget(folderLabel, 0, 0);
    frameLayout->addWidget(fileLabel, 0, 1);
    frameLayout->addWidget(m_drives, 1, 0);
    frameLayout->addWidget(m_folders, 2, 0);
    frameLayout->addWidget(m_files, 1, 1, 2, 1);
    frameLayout->addWidget(m_folderLabel, 3, 0, 1, 2);
    frameLayout->setRowStretch(2, 1);
    frameLayout->setColumnStretch(0, 1);
    frameLayout->setColumnStretch(1, 1);
}

void FrmMain::buildPictureButtons()
{
    // The picture buttons, left to right, each with its caption underneath. The caption's
    // underlined letter, with Alt, presses the button.
    struct ButtonSpec
    {
        const char *name;
        const char *image;
        const char *caption;
        void (FrmMain::*action)();
    };
    const ButtonSpec specs[] = {
        {"PicHelp", "help", "&Help", &FrmMain::showHelp},
        {"PicResults", "results", "&Results", &FrmMain::showResults},
        {"PicSettings", "settings", "&Settings", &FrmMain::showSettings},
        {"PicGo", "go", "&Import File", &FrmMain::startImport},
    };
    m_buttonRow = new QHBoxLayout;
    m_buttonRow->addStretch(1);
    for (const ButtonSpec &spec : specs) {
        const QString image = QLatin1String(spec.image);
        auto *button = new PictureButton(screenPicture(image),
                                         screenPicture(image + QStringLiteral("-highlighted")),
                                         this);
        button->setObjectName(QLatin1String(spec.name));
        const QString caption = QLatin1String(spec.caption);
        button->setToolTip(QString(caption).remove(QLatin1Char('&')));
        button->setAccessibleName(button->toolTip());
        connect(button, &PictureButton::hovered, this, [this, button] { highlight(button); });
        connect(button, &PictureButton::clicked, this, spec.action);
        m_buttons.append(button);

        auto *label = new QLabel(caption, this);
        label->setObjectName(QStringLiteral("Label2"));
        label->setFont(formFont());
        label->setAlignment(Qt::AlignHCenter);
        label->setBuddy(button);

        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addWidget(label);
        auto *holder = new QWidget(this);
        holder->setMinimumWidth(96);
        holder->setLayout(column);
        m_buttonRow->addWidget(holder);
    }
    m_buttonRow->addStretch(1);
}

void FrmMain::layOutWindow()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    layout->addWidget(m_frame, 1);
    layout->addLayout(m_buttonRow);
}

void FrmMain::resetPicsOnPointerMoves()
{
    // Moving over the window's background, the frame or the file list puts the pictures back.
    setMouseTracking(true);
    m_frame->setMouseTracking(true);
    installEventFilter(this);
    m_frame->installEventFilter(this);
    for (QWidget *holder : findChildren<QWidget *>()) {
        if (holder->parentWidget() == this && holder != m_frame) {
            holder->setMouseTracking(true);
            holder->installEventFilter(this);
        }
    }
}

void FrmMain::orderTabStops()
{
    // Tab goes the way the eye reads: drive, folder, file, then the buttons left to right.
    QList<QWidget *> order = {m_drives, m_folders, m_files};
    for (PictureButton *button : std::as_const(m_buttons))
        order.append(button);
    for (int index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));
}

void FrmMain::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Mounts of single files (as containers have) are no place to look for a folder.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots.append(nativePath(volume.rootPath()));
    }
    const QString currentRoot = nativePath(QStorageInfo(QDir::currentPath()).rootPath());
    if (!roots.contains(currentRoot))
        roots.append(currentRoot);
    roots.removeDuplicates();
    roots.sort(Qt::CaseInsensitive);
    for (const QString &root : std::as_const(roots)) {
        // A volume without a label is named by its root path, in Qt's separators ("C:/").
        const QString name = QStorageInfo(root).displayName();
        const QString text = name.isEmpty() || nativePath(name) == root
            ? root
            : root + QStringLiteral("  [") + name + QLatin1Char(']');
        m_drives->addItem(text, root);
    }
    m_drives->setCurrentIndex(m_drives->findData(currentRoot));
}

void FrmMain::startUp()
{
    emptySharedLists();
    ui::FrmUpdate::runAtStartUp(this);
    m_state.settings.loadTaxSettings(m_store);
    restoreFolder();
    m_state.settings.loadAccountSettings(m_store);
}

void FrmMain::emptySharedLists()
{
    m_state.results.clear();
    m_state.records = qbxml::JobRecords{};
    m_state.jobTable.clear();
}

void FrmMain::restoreFolder()
{
    // The folder stored at the last close wins (its drive comes with it). Without one, the window
    // opens where the program was started, as a first start does on Windows. A stored folder that
    // is gone is passed over: then the stored drive's root, and failing that the start folder.
    const QString folder = m_store.read(keys::programSettings, keys::dirPath);
    if (setFolderPath(folder))
        return;
    const QString drive = m_store.read(keys::programSettings, keys::drivePath);
    if (folder.isEmpty() || !setDrivePath(drive))
        setFolderPath(QDir::currentPath());
}

QString FrmMain::drivePath() const
{
    return m_drives->currentData().toString();
}

bool FrmMain::setDrivePath(const QString &drive)
{
    const int index = m_drives->findData(nativePath(drive));
    if (drive.isEmpty() || index < 0)
        return false;
    m_drives->setCurrentIndex(index);
    return setFolderPath(drive);
}

QString FrmMain::folderPath() const
{
    return QDir::toNativeSeparators(m_folder);
}

bool FrmMain::setFolderPath(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return false;
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    watchFolder();

    showFolderInTree();
    m_folderLabel->setText(folderPath());
    // The drive list follows the folder to its volume.
    const int drive = m_drives->findData(nativePath(QStorageInfo(m_folder).rootPath()));
    if (drive >= 0)
        m_drives->setCurrentIndex(drive);

    folderChanged();
    return true;
}

void FrmMain::showFolderInTree()
{
    const QModelIndex index = m_folderModel->index(m_folder);
    if (!index.isValid())
        return;
    const QSignalBlocker blocker(m_folders->selectionModel());
    m_folders->setCurrentIndex(index);
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_folders->expand(parent);
    m_folders->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FrmMain::watchFolder()
{
    const QStringList watched = m_folderWatcher->directories();
    if (!watched.isEmpty())
        m_folderWatcher->removePaths(watched);
    // A folder that cannot be watched (some network shares) is still listed; it is then read
    // again only when the user changes folders.
    m_folderWatcher->addPath(m_folder);
}

void FrmMain::refreshFileList()
{
    // The selection stays on its file while that file is still there.
    const QString selected = selectedFileName();
    folderChanged();
    if (!selected.isEmpty())
        selectFile(selected);
}

void FrmMain::folderChanged()
{
    m_fileList->clear();
    m_files->clear();
    if (m_folder.isEmpty())
        return;
    m_fileList->addItems(
        QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
    for (int row = 0; row < m_fileList->count(); ++row) {
        const QString name = m_fileList->item(row)->text();
        if (name.right(4).toLower() == QLatin1String(".txt"))
            m_files->addItem(name);
    }
}

QString FrmMain::selectedFileName() const
{
    const QList<QListWidgetItem *> selected = m_files->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text();
}

bool FrmMain::selectFile(const QString &fileName)
{
    const QList<QListWidgetItem *> found = m_files->findItems(fileName, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    m_files->setCurrentItem(found.first());
    found.first()->setSelected(true);
    return true;
}

QString FrmMain::sourcePath() const
{
    return QDir::toNativeSeparators(QDir(m_folder).filePath(selectedFileName()));
}

void FrmMain::startImport()
{
    // Pending events run while the file is read and sent; a second click waits for the first.
    if (m_importRunning)
        return;
    m_importRunning = true;
    importing::ImportRun run(m_state, m_store, m_ui, m_processorFactory);
    run.setCompanyCheck(true);
    run.setApproval(
        [this](const importing::JobCheck &report) { return m_ui.approveImport(report); });
    // Every import goes into the run journal; one that cannot be opened is told, and the import
    // goes ahead without a record.
    if (const auto journal = journal::Journal::open())
        run.setJournal(journal.value());
    else
        m_ui.showMessage(journal.error(), common::MessageIcon::Exclamation, QStringLiteral("Error"));
    run.start(selectedFileName(), sourcePath());
    m_importRunning = false;
}

void FrmMain::undoLastImport()
{
    if (m_importRunning)
        return;
    const QString title = QStringLiteral("Undo Last Import");
    const auto journal = journal::Journal::open();
    if (!journal) {
        m_ui.showMessage(journal.error(), common::MessageIcon::Exclamation, QStringLiteral("Error"));
        return;
    }
    const common::Result<journal::RunEntry> run = undo::runToUndo(*journal.value(), 0);
    if (!run) {
        m_ui.showMessage(run.error(), common::MessageIcon::Information, title);
        return;
    }
    m_importRunning = true;
    m_ui.openStatusWindow();
    try {
        const common::Result<undo::UndoPlan> plan
            = undo::planUndo(*run, m_processorFactory, m_state, m_ui);
        m_ui.closeStatusWindow();
        if (!plan) {
            m_ui.showMessage(plan.error(), common::MessageIcon::Exclamation, title);
        } else if (plan->isEmpty()) {
            m_ui.showMessage(plan->description() + QStringLiteral("\nNothing was undone."),
                             common::MessageIcon::Information,
                             title);
        } else if (m_ui.choose(common::Question::Undo,
                               plan->description() + QStringLiteral("\nUndo this import?"),
                               {QStringLiteral("Undo"), QStringLiteral("Cancel")})
                   == 0) {
            m_ui.openStatusWindow();
            const QStringList lines
                = undo::carryOutUndo(*plan, *journal.value(), m_processorFactory, m_state, m_ui);
            m_ui.closeStatusWindow();
            m_ui.showMessage(lines.join(QLatin1Char('\n')), common::MessageIcon::Information, title);
        }
    } catch (const processor::ProcessorError &error) {
        m_ui.closeStatusWindow();
        qbxml::reportExchangeFailure(error.description(),
                                     m_state.settings.companyFile,
                                     m_state.results,
                                     m_ui);
    }
    m_importRunning = false;
}

void FrmMain::showSettings()
{
    if (m_settingsOpener)
        m_settingsOpener(true);
}

void FrmMain::showResults()
{
    if (!m_results) {
        m_results = new FrmResults(m_state, this);
        rememberPlacement(m_results, m_store);
    }
    m_results->show();
    m_results->raise();
    m_results->activateWindow();
}

void FrmMain::showHelp()
{
    if (!m_help) {
        m_help = new ui::FrmHelp(m_store, this);
        rememberPlacement(m_help, m_store);
    }
    m_help->show();
    m_help->raise();
    m_help->activateWindow();
}

void FrmMain::viewBidloFile()
{
    const QString path = sourcePath();
    if (!source::isBidloFile(path)) {
        m_ui.showMessage(QStringLiteral("ERROR: Not a valid Bidlo Import File!"),
                         common::MessageIcon::Critical,
                         QStringLiteral("Corvix"));
        return;
    }
    if (!m_viewer) {
        m_viewer = new ui::FrmViewBidloFile(m_state.jobTable, m_ui, this);
        rememberPlacement(m_viewer, m_store);
    }
    m_viewer->setWindowTitle(QStringLiteral("View Bidlo File - ") + selectedFileName());
    m_viewer->show();
    m_viewer->raise();
    m_viewer->getBidlo(path);
}

void FrmMain::viewFileLine(const QString &path, int line)
{
    if (!m_viewer)
        m_viewer = new ui::FrmViewBidloFile(m_state.jobTable, m_ui, this);
    m_viewer->setWindowTitle(QStringLiteral("View Bidlo File - ") + QFileInfo(path).fileName());
    m_viewer->show();
    m_viewer->raise();
    m_viewer->getBidlo(path);
    m_viewer->showFileLine(line);
}

void FrmMain::checkFile()
{
    const QString path = sourcePath();
    const importing::JobCheck report
        = importing::checkJob(path, m_state.settings, m_store, &m_processorFactory);
    auto *window
        = new ui::FrmCheck(report, selectedFileName(), ui::FrmCheck::Mode::CheckOnly, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setLineOpener([this, path](int line) { viewFileLine(path, line); });
    window->show();
}

void FrmMain::removeFromQuickbooks()
{
    if (m_removalOpener)
        m_removalOpener(sourcePath());
}

void FrmMain::setSettingsWindowOpener(std::function<void(bool)> opener)
{
    m_settingsOpener = std::move(opener);
}

void FrmMain::setRemovalWindowOpener(std::function<void(const QString &)> opener)
{
    m_removalOpener = std::move(opener);
    m_removeAction->setEnabled(bool(m_removalOpener));
}

void FrmMain::resetPics()
{
    for (PictureButton *button : std::as_const(m_buttons))
        button->setHighlighted(false);
    unsetCursor();
}

void FrmMain::highlight(PictureButton *button)
{
    // Moving straight from one picture to another leaves the first lit until the pointer
    // crosses the background.
    setCursor(linkPointer());
    button->setHighlighted(true);
}

void FrmMain::showFileMenu(const QPoint &globalPosition)
{
    if (selectedFileName().isEmpty())
        return;
    m_menu->popup(globalPosition);
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove) {
        resetPics();
    } else if (event->type() == QEvent::KeyPress && watched == m_files) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !selectedFileName().isEmpty()) {
            startImport();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_files->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            showFileMenu(mouse->globalPosition().toPoint());
    }
    return QWidget::eventFilter(watched, event);
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    // An import in progress keeps the window (and the state it works on) alive.
    if (m_importRunning) {
        event->ignore();
        return;
    }
    m_store.write(keys::programSettings, keys::drivePath, drivePath());
    m_store.write(keys::programSettings, keys::dirPath, folderPath());
    m_store.flush();

    // Closing the main window ends the program: every other window goes with it.
    for (QWidget *child : findChildren<QWidget *>()) {
        if (child->isWindow() && child->isVisible())
            child->close();
    }
    m_ui.closeStatusWindow();
    event->accept();
    emit closed();
}

} // namespace ui
