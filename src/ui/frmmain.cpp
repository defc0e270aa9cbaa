// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmmain.h"

#include "common/programfolder.h"
#include "frmabout.h"
#include "frmcheck.h"
#include "frmhelp.h"
#include "frmresults.h"
#include "frmupdate.h"
#include "frmviewbidlofile.h"
#include "historywindow.h"
#include "import/earlierimports.h"
#include "import/importrun.h"
#include "import/jobcheck.h"
#include "journal/journal.h"
#include "processor/sandbox/sandboxhost.h"
#include "qbxml/jobstate.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "source/bidloreader.h"
#include "source/jobsummary.h"
#include "ui/kit/filedialog.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/progresspanel.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStorageInfo>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace keys = settings::keys;

namespace {

// The recent jobs are kept apart from the program's settings: they are not part of a settings
// export.
const QString recentSection = QStringLiteral("Recent Jobs");
// Key under recentSection holding the full path of the file that was selected when the window last
// closed. closeEvent writes it and restoreFolder reads it.
const QString lastFileKey = QStringLiteral("Last File");
// Recent jobs are stored under the keys "File1" to "File8". No more than eight are kept.
constexpr int recentCount = 8;

// The columns of the file list.
enum FileColumn { FileNameColumn, JobColumn, CustomerColumn, DateColumn };

// The path is first cleaned (dropping "." and ".." parts and doubled separators) and then given
// the platform's separator. For example, on Windows "C:/Jobs/../Bids" becomes "C:\Bids". The drive
// list stores its roots in this form, so findData only matches paths passed through here.
QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

// Keys are counted from one: index 0 gives "File1" and index 7 gives "File8".
QString recentKey(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

// Both paths are made absolute and clean before comparing, so "a.txt" and "./a.txt" in the current
// folder count as the same file. Case is ignored only on Windows.
bool samePath(const QString &left, const QString &right)
{
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
#endif
    return QDir::cleanPath(QFileInfo(left).absoluteFilePath())
               .compare(QDir::cleanPath(QFileInfo(right).absoluteFilePath()), sensitivity)
        == 0;
}

// Local time to the minute, in the form yyyy-MM-dd HH:mm.
QString timeText(const QDateTime &time)
{
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace

FrmMain::FrmMain(qbxml::JobState &state,
                 settings::SettingsStore &store,
                 processor::RequestProcessorFactory processorFactory,
                 QWidget *parent)
    : QMainWindow(parent)
    , m_state(state)
    , m_store(store)
    , m_processorFactory(std::move(processorFactory))
    , m_ui(this)
{
    // Object names on the window and its widgets name them for lookup by findChild and for style
    // sheets.
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Corvix"));
    setWindowIcon(applicationIcon());
    setFont(formFont());
    // Accepting drops lets dragEnterEvent and dropEvent receive files and folders.
    setAcceptDrops(true);
    // The widgets must exist before the steps below, which use them.
    buildWindow();
    rememberPlacement(this, m_store);
    // The opener is set later by setSettingsWindowOpener. Until then a request from m_ui to open
    // the settings does nothing.
    m_ui.setSettingsWindowOpener([this] {
        if (m_settingsOpener)
            m_settingsOpener(false);
    });
    m_ui.setFileLineOpener([this](const QString &path, int line, const QString &field) {
        viewFileLine(path, line, field);
    });
    // A preview writes to the same journal as the imports. If no journal can be opened, the
    // preview ends with that message instead of running.
    m_ui.setUpdatePreviewer([this](const QString &path) -> common::Result<importing::UpdatePreview> {
        const auto journal = openJournal();
        if (!journal)
            return common::Failure{QStringLiteral("The run journal could not be opened.")};
        return importing::previewUpdate(path,
                                        m_state.settings,
                                        m_store,
                                        *journal,
                                        m_processorFactory);
    });
    // m_progress was created by buildStatusBar inside buildWindow, so this call must come after
    // it.
    m_ui.setProgressPanel(m_progress);
    refreshCompany();
    // Nothing is selected yet, so this turns the file commands off.
    selectionChanged();
}

FrmMain::~FrmMain() = default;

// The frame is made first because the path row, the folder pickers and the file list are its
// children. The actions come before the menus that hold them, and the picture row comes before
// layOutWindow places it. The pointer filters and the tab order come last, because they walk the
// finished widgets.
void FrmMain::buildWindow()
{
    m_frame
        = new QGroupBox(QStringLiteral("Please select a file to import into QuickBooks..."), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setFont(formFont());

    buildPathRow();
    buildFolderPickers();
    buildFileList();
    buildActions();
    buildMenuBar();
    buildFileMenu();
    buildStatusBar();
    layOutFrame();
    buildPictureButtons();
    layOutWindow();
    resetPicsOnPointerMoves();
    orderTabStops();
    resize(860, 540);
}

void FrmMain::buildPathRow()
{
    // A folder or a job file typed or pasted here goes there at Enter.
    m_path = new QLineEdit(m_frame);
    m_path->setObjectName(QStringLiteral("TxtPath"));
    m_path->setPlaceholderText(QStringLiteral("A folder, or a job file"));
    m_path->setClearButtonEnabled(true);
    // This model serves only the completer of the path line. It lists folders, files and drives,
    // and it reads the file system in the background.
    auto *completionModel = new QFileSystemModel(m_path);
    completionModel->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Drives);
    // An empty root path makes the model cover the whole file system, starting from its top (the
    // drives, on Windows).
    completionModel->setRootPath(QString());
    auto *completer = new QCompleter(completionModel, m_path);
    m_path->setCompleter(completer);
    connect(m_path, &QLineEdit::returnPressed, this, &FrmMain::goToTypedPath);

    m_browse = new QPushButton(QStringLiteral("&Browse..."), m_frame);
    m_browse->setObjectName(QStringLiteral("CmdBrowse"));
    m_browse->setAutoDefault(false);
    connect(m_browse, &QPushButton::clicked, this, &FrmMain::browseForJob);
}

void FrmMain::buildFolderPickers()
{
    m_drives = new QComboBox(m_frame);
    m_drives->setObjectName(QStringLiteral("Drive1"));
    fillDrives();
    // activated is sent only for a choice the user makes, not for setCurrentIndex. When
    // setFolderPath moves the drive list, this does not run again.
    connect(m_drives, &QComboBox::activated, this, [this](int index) {
        setFolderPath(m_drives->itemData(index).toString());
    });

    m_folderModel = new QFileSystemModel(this);
    // Only folders and drives appear in the tree. The extra columns the model offers are hidden
    // below, so only the names show.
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
        // m_folder is clean, so any loaded folder on its way is a prefix of it. For example,
        // loading "C:/Jobs" while m_folder is "C:/Jobs/Bids" tries again to open the tree down to
        // it. showFolderInTree does nothing until the model knows the folder.
        if (m_folder.startsWith(QDir::cleanPath(loaded)))
            showFolderInTree();
    });
    connect(m_folders->selectionModel(),
            &QItemSelectionModel::currentChanged,
            this,
            [this](const QModelIndex &current) {
                // Only the user moves the folder: the model also moves the current entry when
                // folders beside it come and go, which must not change the folder shown.
                if (!m_folders->hasFocus())
                    return;
                // The clean comparison keeps a move onto the folder already shown from relisting
                // it.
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
    // This list is never shown. folderChanged fills it with every file name in the folder and then
    // reads the names back from it.
    m_fileList->hide();

    m_files = new QTreeWidget(m_frame);
    m_files->setObjectName(QStringLiteral("LstFiles"));
    // With single selection, the first selected item is the only one, which is what
    // selectedFileName relies on.
    m_files->setSelectionMode(QAbstractItemView::SingleSelection);
    m_files->setRootIsDecorated(false);
    m_files->setUniformRowHeights(true);
    m_files->setAllColumnsShowFocus(true);
    m_files->setHeaderLabels({QStringLiteral("File"),
                              QStringLiteral("Job"),
                              QStringLiteral("Customer"),
                              QStringLiteral("Date")});
    // Every column sizes to its contents except Job, which takes the spare width.
    m_files->header()->setStretchLastSection(false);
    m_files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_files->header()->setSectionResizeMode(JobColumn, QHeaderView::Stretch);
    // The rows are drawn on the viewport, so the viewport gets the mouse events. Its filter sees
    // pointer moves, which reset the pictures, and right-button releases, which open the file
    // menu.
    m_files->setMouseTracking(true);
    m_files->viewport()->setMouseTracking(true);
    m_files->viewport()->installEventFilter(this);
    // Enter on the list imports the selected file; the Menu key and Shift+F10 open its menu.
    m_files->installEventFilter(this);
    connect(m_files, &QTreeWidget::itemSelectionChanged, this, &FrmMain::selectionChanged);
    // selectedFileName is checked so that a double-click with no row selected starts nothing.
    connect(m_files, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (!selectedFileName().isEmpty())
            startImport();
    });

    // Files saved, renamed or deleted in the shown folder while the window is open show at once.
    // Changes come in bursts (an export writes a file in pieces), so the list is read again once
    // they have settled for a moment.
    m_folderWatcher = new QFileSystemWatcher(this);
    // Each directoryChanged restarts this single-shot timer. A burst of changes therefore gives
    // one refresh, 150 ms after the last change.
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(150);
    connect(m_folderWatcher,
            &QFileSystemWatcher::directoryChanged,
            m_refreshTimer,
            qOverload<>(&QTimer::start));
    connect(m_refreshTimer, &QTimer::timeout, this, &FrmMain::refreshFileList);
}

void FrmMain::buildActions()
{
    // Helper that makes an action of this window with an object name, a shortcut (none when the
    // sequence is empty) and a member to run when it is triggered.
    const auto action = [this](const char *name,
                               const QString &text,
                               const QKeySequence &shortcut,
                               void (FrmMain::*slot)()) {
        auto *made = new QAction(text, this);
        made->setObjectName(QLatin1String(name));
        if (!shortcut.isEmpty())
            made->setShortcut(shortcut);
        connect(made, &QAction::triggered, this, slot);
        return made;
    };
    m_openAction
        = action("MnuOpen", QStringLiteral("&Open..."), QKeySequence::Open, &FrmMain::browseForJob);
    m_viewAction = action("MnuViewBidloFile",
                          QStringLiteral("&View Bidlo File..."),
                          QKeySequence(Qt::CTRL | Qt::Key_E),
                          &FrmMain::viewBidloFile);
    m_checkAction = action("MnuCheckFile",
                           QStringLiteral("&Check File..."),
                           QKeySequence(Qt::CTRL | Qt::Key_K),
                           &FrmMain::checkFile);
    m_importAction = action("MnuImport",
                            QStringLiteral("&Import..."),
                            QKeySequence(Qt::CTRL | Qt::Key_I),
                            &FrmMain::startImport);
    m_removeAction = action("MnuRemovefromQB",
                            QStringLiteral("Re&move Items from Quickbooks..."),
                            {},
                            &FrmMain::removeFromQuickbooks);
    // The action stays off until a removal opener is set and a file is selected; selectionChanged
    // then turns it on.
    m_removeAction->setEnabled(false);
    m_exitAction = action("MnuExit",
                          QStringLiteral("E&xit"),
                          QKeySequence(Qt::CTRL | Qt::Key_Q),
                          &FrmMain::exitProgram);
    m_settingsAction = action("MnuSettings",
                              QStringLiteral("&Settings..."),
                              QKeySequence(Qt::CTRL | Qt::Key_Comma),
                              &FrmMain::showSettings);
    m_historyAction = action("MnuHistory",
                             QStringLiteral("&History..."),
                             QKeySequence(Qt::CTRL | Qt::Key_H),
                             &FrmMain::showHistory);
    m_resultsAction = action("MnuResults",
                             QStringLiteral("&Results"),
                             QKeySequence(Qt::CTRL | Qt::Key_R),
                             &FrmMain::showResults);
    m_guideAction = action("MnuGuide",
                           QStringLiteral("&User's Guide"),
                           QKeySequence::HelpContents,
                           &FrmMain::showGuide);
    m_helpAction
        = action("MnuHelpWindow", QStringLiteral("&Help and Support..."), {}, &FrmMain::showHelp);
    m_aboutAction = action("MnuAbout", QStringLiteral("&About Corvix..."), {}, &FrmMain::showAbout);
}

void FrmMain::buildMenuBar()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(QStringLiteral("MnuBar"));
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("MnuFile"));
    file->addAction(m_openAction);
    // The recent menu is rebuilt each time it is about to open, so it always shows what the store
    // holds at that moment.
    m_recentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    m_recentMenu->setObjectName(QStringLiteral("MnuRecent"));
    connect(m_recentMenu, &QMenu::aboutToShow, this, &FrmMain::fillRecentMenu);
    file->addSeparator();
    file->addAction(m_viewAction);
    file->addAction(m_checkAction);
    file->addAction(m_importAction);
    file->addSeparator();
    file->addAction(m_removeAction);
    file->addSeparator();
    file->addAction(m_exitAction);

    QMenu *tools = bar->addMenu(QStringLiteral("&Tools"));
    tools->setObjectName(QStringLiteral("MnuTools"));
    tools->addAction(m_settingsAction);
    tools->addAction(m_historyAction);
    tools->addAction(m_resultsAction);

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("MnuHelp"));
    help->addAction(m_guideAction);
    help->addAction(m_helpAction);
    help->addSeparator();
    help->addAction(m_aboutAction);
    fillRecentMenu();
}

void FrmMain::buildFileMenu()
{
    // The selected file's pop-up menu: the commands about that file.
    m_menu = new QMenu(QStringLiteral("hiddenmenu"), this);
    // These are the same QAction objects as in the File menu. Enabling or disabling one covers
    // both menus and its shortcut.
    m_menu->setObjectName(QStringLiteral("MnuHidden"));
    m_menu->addAction(m_viewAction);
    m_menu->addAction(m_checkAction);
    m_menu->addAction(m_importAction);
    m_menu->addSeparator();
    m_menu->addAction(m_removeAction);
}

void FrmMain::buildStatusBar()
{
    QStatusBar *bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setSizeGripEnabled(true);
    // The mark is hidden until setBackendName names the sandbox. refreshCompany sets whether it
    // shows.
    m_sandboxMark = new QLabel(QStringLiteral(" SANDBOX "), bar);
    m_sandboxMark->setObjectName(QStringLiteral("LblSandbox"));
    m_sandboxMark->setToolTip(
        QStringLiteral("Jobs go into the built-in sandbox company, a stand-in for QuickBooks: "
                       "not into your books."));
    m_sandboxMark->setStyleSheet(QStringLiteral(
        "QLabel { background: #c25400; color: white; font-weight: bold; border-radius: 3px; }"));
    m_sandboxMark->hide();
    m_company = new QLabel(bar);
    m_company->setObjectName(QStringLiteral("LblCompany"));
    m_company->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lastImport = new QLabel(bar);
    m_lastImport->setObjectName(QStringLiteral("LblLastImport"));
    m_progress = new ProgressPanel(bar);
    // The progress takes the last import's place in the status bar while work runs.
    connect(m_progress, &ProgressPanel::runningChanged, m_lastImport, &QLabel::setHidden);
    bar->addWidget(m_sandboxMark);
    // The company label takes the spare width. The last import, as a permanent widget, stays at
    // the right end.
    bar->addWidget(m_company, 1);
    bar->addWidget(m_progress);
    bar->addPermanentWidget(m_lastImport);
}

void FrmMain::layOutFrame()
{
    // Alt and the underlined letter moves to the path, the folders or the files.
    auto *pathLabel = new QLabel(QStringLiteral("Loo&k in:"), m_frame);
    pathLabel->setBuddy(m_path);
    auto *folderLabel = new QLabel(QStringLiteral("&Drive and folder:"), m_frame);
    folderLabel->setBuddy(m_folders);
    auto *fileLabel = new QLabel(QStringLiteral("Bidlo import fil&es (*.txt):"), m_frame);
    fileLabel->setBuddy(m_files);

    auto *pathRow = new QHBoxLayout;
    pathRow->setSpacing(6);
    pathRow->addWidget(pathLabel);
    pathRow->addWidget(m_path, 1);
    pathRow->addWidget(m_browse);

    // Row 0 holds the path row across both columns. Column 0 holds the folder label, the drives
    // and the folder tree. The file list spans rows 2 and 3 of column 1. Row 3, and the file
    // column (in a ratio of 5 to 2), take any spare space.
    auto *frameLayout = new QGridLayout(m_frame);
    frameLayout->setContentsMargins(12, 16, 12, 10);
    frameLayout->setHorizontalSpacing(12);
    frameLayout->setVerticalSpacing(6);
    frameLayout->addLayout(pathRow, 0, 0, 1, 2);
    frameLayout->addWidget(folderLabel, 1, 0);
    frameLayout->addWidget(fileLabel, 1, 1);
    frameLayout->addWidget(m_drives, 2, 0);
    frameLayout->addWidget(m_folders, 3, 0);
    frameLayout->addWidget(m_files, 2, 1, 2, 1);
    frameLayout->setRowStretch(3, 1);
    frameLayout->setColumnStretch(0, 2);
    frameLayout->setColumnStretch(1, 5);
}

void FrmMain::buildPictureButtons()
{
    // The picture buttons, left to right, each with its caption underneath. The caption's
    // underlined letter, with Alt, presses the button (the menus have F, T and H).
    struct ButtonSpec
    {
        const char *name;
        const char *image;
        const char *caption;
        void (FrmMain::*action)();
    };
    // The captions' Alt letters are l, R, S and I, so none of them clashes with the F, T and H of
    // the menus.
    const ButtonSpec specs[] = {
        {"PicHelp", "help", "He&lp", &FrmMain::showHelp},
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
        // The tooltip and the accessible name are the caption without its '&', so "He&lp" gives
        // "Help".
        button->setToolTip(QString(caption).remove(QLatin1Char('&')));
        button->setAccessibleName(button->toolTip());
        connect(button, &PictureButton::hovered, this, [this, button] { highlight(button); });
        // The member pointer is called on this window, so each button runs its own command from
        // the table.
        connect(button, &PictureButton::clicked, this, spec.action);
        // m_buttons keeps the buttons in left-to-right order. orderTabStops uses that order, and
        // setWorking finds the import button by its object name "PicGo".
        m_buttons.append(button);

        auto *label = new PictureCaption(caption, button, this);
        label->setObjectName(QStringLiteral("Label2"));
        label->setFont(formFont());
        label->setAlignment(Qt::AlignHCenter);

        auto *column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(button, 0, Qt::AlignHCenter);
        column->addWidget(label);
        auto *holder = new QWidget(this);
        // Each button sits in its own holder at least 96 pixels wide, so the buttons stay evenly
        // spaced whatever their captions.
        holder->setMinimumWidth(96);
        holder->setLayout(column);
        m_buttonRow->addWidget(holder);
    }
    // The stretch at each end keeps the row of buttons centred.
    m_buttonRow->addStretch(1);
}

void FrmMain::layOutWindow()
{
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("Central"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(12, 12, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(m_frame, 1);
    layout->addLayout(m_buttonRow);
    setCentralWidget(central);
}

void FrmMain::resetPicsOnPointerMoves()
{
    // Moving over the window's background, the frame or the file list puts the pictures back.
    QWidget *central = centralWidget();
    for (QWidget *background :
         {static_cast<QWidget *>(this), central, static_cast<QWidget *>(m_frame)}) {
        background->setMouseTracking(true);
        background->installEventFilter(this);
    }
    // Apart from the frame, the central widget's direct children are the button holders. Watching
    // the holders, but not the pictures inside them, means a move over a picture does not put it
    // back.
    for (QWidget *holder : central->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (holder != m_frame) {
            holder->setMouseTracking(true);
            holder->installEventFilter(this);
        }
    }
}

void FrmMain::orderTabStops()
{
    // Tab goes the way the eye reads: the path and Browse, drive, folder, file, then the buttons
    // left to right.
    QList<QWidget *> order = {m_path, m_browse, m_drives, m_folders, m_files};
    for (PictureButton *button : std::as_const(m_buttons))
        order.append(button);
    // Each pair links one widget to the next in the list, which gives the whole chain of tab
    // stops.
    for (int index = 1; index < order.size(); ++index)
        QWidget::setTabOrder(order.at(index - 1), order.at(index));
}

void FrmMain::fillDrives()
{
    QStringList roots;
    // Every ready, valid volume whose root is a folder is offered, in native form.
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        // Mounts of single files (as containers have) are no place to look for a folder.
        if (volume.isValid() && volume.isReady() && QFileInfo(volume.rootPath()).isDir())
            roots.append(nativePath(volume.rootPath()));
    }
    // The start folder's volume is always offered, so the findData at the end finds an entry.
    const QString currentRoot = nativePath(QStorageInfo(QDir::currentPath()).rootPath());
    if (!roots.contains(currentRoot))
        roots.append(currentRoot);
    roots.removeDuplicates();
    // Duplicates are dropped first, then the roots are sorted without regard to case, so "c:\" and
    // "D:\" sort as letters.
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

void FrmMain::setBackendName(const QString &backendName)
{
    // Any other backend name, or an empty one, counts as QuickBooks on the status bar.
    m_sandbox = backendName.compare(QLatin1String("sandbox"), Qt::CaseInsensitive) == 0;
    refreshCompany();
}

void FrmMain::startUp()
{
    // The shared lists are emptied first. Tax and account settings are loaded around restoring the
    // folder. refreshCompany runs after the account settings, since it reads
    // m_state.settings.companyFile.
    emptySharedLists();
    ui::FrmUpdate::runAtStartUp(this);
    m_state.settings.loadTaxSettings(m_store);
    restoreFolder();
    m_state.settings.loadAccountSettings(m_store);
    refreshCompany();
    // The keyboard starts on the job files: Enter imports the selected one.
    m_files->setFocus(Qt::OtherFocusReason);
}

void FrmMain::emptySharedLists()
{
    // These are the results, records and job table that the windows share through m_state.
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
    // Worked cases: if the stored folder still exists, it is shown. If it is gone and the stored
    // drive is in the list, that drive's root is shown. If no folder was stored at all, the start
    // folder is shown and the stored drive is not tried.
    if (!setFolderPath(folder)) {
        const QString drive = m_store.read(keys::programSettings, keys::drivePath);
        if (folder.isEmpty() || !setDrivePath(drive))
            setFolderPath(QDir::currentPath());
    }
    // The file selected at the last close (or else the last job worked on) is selected again
    // when it is in that folder.
    const QStringList recent = recentJobs();
    // If no "Last File" was stored, the most recent job is used instead. With no recent jobs,
    // value(0) is empty and nothing is selected.
    const QString last = m_store.read(recentSection, lastFileKey, recent.value(0));
    // Only a file in the folder just shown is selected; a file elsewhere does not move the folder.
    if (!last.isEmpty() && QFileInfo(last).absolutePath() == m_folder)
        selectFile(QFileInfo(last).fileName());
}

QString FrmMain::drivePath() const
{
    // This is the current entry's bare root, or an empty string when the list has no current
    // entry.
    return m_drives->currentData().toString();
}

bool FrmMain::setDrivePath(const QString &drive)
{
    // The drive is looked up in native form. An empty drive, or one the list does not offer, is
    // refused and nothing moves.
    const int index = m_drives->findData(nativePath(drive));
    if (drive.isEmpty() || index < 0)
        return false;
    m_drives->setCurrentIndex(index);
    // This succeeds only if the root is also an existing folder that setFolderPath accepts.
    return setFolderPath(drive);
}

QString FrmMain::folderPath() const
{
    return QDir::toNativeSeparators(m_folder);
}

bool FrmMain::setFolderPath(const QString &folder)
{
    const QFileInfo info(folder);
    // An empty path, or one that is not an existing folder, is refused and everything stays as it
    // was. The return value tells callers whether the folder moved.
    if (folder.isEmpty() || !info.isDir())
        return false;
    // m_folder is always absolute and clean, with Qt's separators. Every comparison against it
    // depends on that form.
    m_folder = QDir::cleanPath(info.absoluteFilePath());
    watchFolder();

    showFolderInTree();
    m_path->setText(folderPath());
    // The drive list follows the folder to its volume.
    const int drive = m_drives->findData(nativePath(QStorageInfo(m_folder).rootPath()));
    if (drive >= 0)
        m_drives->setCurrentIndex(drive);

    folderChanged();
    return true;
}

void FrmMain::showFolderInTree()
{
    // The index stays invalid until the model has read the folders leading to m_folder. The
    // directoryLoaded handler then calls this again.
    const QModelIndex index = m_folderModel->index(m_folder);
    if (!index.isValid())
        return;
    // Blocking the selection model's signals keeps currentChanged from treating this move as the
    // user's.
    const QSignalBlocker blocker(m_folders->selectionModel());
    m_folders->setCurrentIndex(index);
    // Every folder above the current one is opened, so the current folder can be seen.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_folders->expand(parent);
    m_folders->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void FrmMain::watchFolder()
{
    // Only one folder is watched at a time: the old one is dropped before the new one is added.
    const QStringList watched = m_folderWatcher->directories();
    if (!watched.isEmpty())
        m_folderWatcher->removePaths(watched);
    // A folder that cannot be watched (some network shares) is still listed; it is then read
    // again only when the user changes folders.
    m_folderWatcher->addPath(m_folder);
}

// This is called by the settle timer after changes on disk.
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
    // Signals from the list are blocked while it is rebuilt, so itemSelectionChanged does not fire
    // for each row. selectionChanged runs once at the end instead.
    const QSignalBlocker blocker(m_files);
    m_fileList->clear();
    m_files->clear();
    // Names are sorted without case and in the locale's order.
    if (!m_folder.isEmpty()) {
        m_fileList->addItems(
            QDir(m_folder).entryList(QDir::Files,
                                     QDir::Name | QDir::IgnoreCase | QDir::LocaleAware));
    }
    // Rows that are not jobs use the palette's disabled text colour.
    const QBrush muted = palette().brush(QPalette::Disabled, QPalette::Text);
    for (int row = 0; row < m_fileList->count(); ++row) {
        const QString name = m_fileList->item(row)->text();
        // The check ignores case, so "JOB.TXT" is listed and "job.txt.bak" is not.
        if (name.right(4).toLower() != QLatin1String(".txt"))
            continue;
        // Every ".txt" file is read again at each refresh to fill its job, customer and date.
        const source::JobSummary job = source::summarizeJobFile(QDir(m_folder).filePath(name));
        auto *item = new QTreeWidgetItem(m_files);
        item->setText(FileNameColumn, name);
        item->setToolTip(FileNameColumn, name);
        if (job.isBidloFile) {
            item->setText(JobColumn, job.jobName);
            item->setText(CustomerColumn, job.customerName);
            item->setText(DateColumn, job.date);
            item->setToolTip(JobColumn, job.jobName);
            item->setToolTip(CustomerColumn, job.customerName);
        } else {
            // Other text files stay in the list, greyed, with the reason they are no job (the
            // whole reason in the tooltip and, once selected, in the status bar).
            const QString reason = QStringLiteral("Not a Bidlo import file: ") + job.reason;
            item->setText(JobColumn, QStringLiteral("Not a Bidlo import file"));
            for (int column = FileNameColumn; column <= DateColumn; ++column) {
                item->setForeground(column, muted);
                item->setToolTip(column, reason);
            }
        }
        // Whether the row is a Bidlo file is stored under UserRole in the file column.
        item->setData(FileNameColumn, Qt::UserRole, job.isBidloFile);
    }
    selectionChanged();
}

QString FrmMain::selectedFileName() const
{
    const QList<QTreeWidgetItem *> selected = m_files->selectedItems();
    // This is empty when no row is selected.
    return selected.isEmpty() ? QString() : selected.first()->text(FileNameColumn);
}

bool FrmMain::selectFile(const QString &fileName)
{
    // The match is exact and case-sensitive on the file column, and the first match is taken. It
    // returns false for a name that is not listed, such as a file that does not end in ".txt" or
    // one that is gone.
    const QList<QTreeWidgetItem *> found
        = m_files->findItems(fileName, Qt::MatchExactly, FileNameColumn);
    if (found.isEmpty())
        return false;
    // The item is made current, selected and scrolled into view, so the keyboard and the menu
    // commands act on it.
    m_files->setCurrentItem(found.first());
    found.first()->setSelected(true);
    m_files->scrollToItem(found.first());
    return true;
}

QString FrmMain::sourcePath() const
{
    return QDir::toNativeSeparators(QDir(m_folder).filePath(selectedFileName()));
}

void FrmMain::goToTypedPath()
{
    // A relative path is taken from the current folder. For example, "..\Bids" typed while in
    // "C:/Jobs/Old" cleans to "C:/Jobs/Bids".
    const QString typed = QDir::fromNativeSeparators(m_path->text().trimmed());
    const QFileInfo info(QDir::cleanPath(QDir(m_folder).absoluteFilePath(typed)));
    if (typed.isEmpty())
        return;
    if (info.isDir()) {
        setFolderPath(info.absoluteFilePath());
        // Focus moves to the files, so Enter then imports the selected one.
        m_files->setFocus();
    } else if (info.isFile()) {
        if (openJobFile(info.absoluteFilePath()))
            m_files->setFocus();
    } else {
        MessageBox::show(this,
                         QStringLiteral("There is no folder or file %1.")
                             .arg(QDir::toNativeSeparators(info.absoluteFilePath())),
                         common::MessageIcon::Information);
    }
}

bool FrmMain::openJobFile(const QString &path)
{
    // A missing file is reported and dropped from the recent list. An existing file's folder is
    // shown, and the file is selected there. Only a file that ends up selected goes to the top of
    // the recent list, and only then does this return true.
    const QFileInfo info(path);
    if (!info.isFile()) {
        MessageBox::show(this,
                         QStringLiteral("The job file %1 is no longer there.")
                             .arg(QDir::toNativeSeparators(info.absoluteFilePath())),
                         common::MessageIcon::Information);
        forgetJob(path);
        return false;
    }
    if (!setFolderPath(info.absolutePath()))
        return false;
    if (!selectFile(info.fileName())) {
        // Only ".txt" files are listed.
        MessageBox::show(this,
                         QStringLiteral("%1 is not listed: only files ending in .txt can be Bidlo "
                                        "import files.")
                             .arg(info.fileName()),
                         common::MessageIcon::Information);
        return false;
    }
    rememberJob(info.absoluteFilePath());
    return true;
}

void FrmMain::browseForJob()
{
    const QString chosen
        = FileDialog::getOpenFileName(this,
                                      QStringLiteral("Open a Bidlo Import File"),
                                      QStringLiteral("Bidlo import files (*.txt);;All files (*)"),
                                      m_folder);
    if (!chosen.isEmpty())
        openJobFile(chosen);
}

QStringList FrmMain::recentJobs() const
{
    QStringList jobs;
    // File1 to File8 are read and empty entries skipped, so the list has no gaps and can hold
    // fewer than eight paths.
    for (int index = 0; index < recentCount; ++index) {
        const QString path = m_store.read(recentSection, recentKey(index));
        if (!path.isEmpty())
            jobs.append(path);
    }
    return jobs;
}

void FrmMain::rememberJob(const QString &path)
{
    QStringList jobs = recentJobs();
    // Any entry naming the same file (by samePath) is removed before the path goes first, as an
    // absolute native path. All eight keys are rewritten; past the end, value() gives empty
    // strings, which clears those keys. For example, with eight entries and a new path, the old
    // eighth entry falls off.
    jobs.removeIf([&path](const QString &job) { return samePath(job, path); });
    jobs.prepend(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    for (int index = 0; index < recentCount; ++index)
        m_store.write(recentSection, recentKey(index), jobs.value(index));
}

void FrmMain::forgetJob(const QString &path)
{
    QStringList jobs = recentJobs();
    // The entries after the removed one move up a key, and the last key is written empty.
    jobs.removeIf([&path](const QString &job) { return samePath(job, path); });
    for (int index = 0; index < recentCount; ++index)
        m_store.write(recentSection, recentKey(index), jobs.value(index));
}

void FrmMain::fillRecentMenu()
{
    m_recentMenu->clear();
    const QStringList jobs = recentJobs();
    for (qsizetype index = 0; index < jobs.size(); ++index) {
        const QString path = jobs.at(index);
        // The first nine are reached by their number.
        const QString text = index < 9 ? QStringLiteral("&%1  %2").arg(index + 1).arg(path) : path;
        // For example, index 0 reads "&1  C:\Jobs\a.txt". The list holds at most eight entries, so
        // every entry gets a number.
        QAction *entry = m_recentMenu->addAction(text);
        // The path is captured by value. Clicking an entry whose file has since gone is reported,
        // and the entry is forgotten.
        connect(entry, &QAction::triggered, this, [this, path] { openJobFile(path); });
    }
    if (jobs.isEmpty()) {
        m_recentMenu->addAction(QStringLiteral("(no recent jobs)"))->setEnabled(false);
        return;
    }
    m_recentMenu->addSeparator();
    connect(m_recentMenu->addAction(QStringLiteral("&Clear the List")),
            &QAction::triggered,
            this,
            [this] {
                // Clearing writes empty strings into all eight keys. The menu shows the change the
                // next time it opens.
                for (int index = 0; index < recentCount; ++index)
                    m_store.write(recentSection, recentKey(index), QString());
            });
}

void FrmMain::selectionChanged()
{
    const bool selected = !selectedFileName().isEmpty();
    // The file commands need a selected row and no import running. Removal also needs an opener,
    // and the last import shown follows the selection.
    for (QAction *action : {m_viewAction, m_checkAction, m_importAction})
        action->setEnabled(selected && !m_importRunning);
    m_removeAction->setEnabled(selected && m_removalOpener && !m_importRunning);
    refreshLastImport();
}

std::shared_ptr<journal::Journal> FrmMain::openJournal()
{
    // The journal is opened at first need and then kept. A failed open leaves m_journal empty, so
    // callers get a null pointer and the next call tries again.
    if (!m_journal) {
        if (auto opened = journal::Journal::open())
            m_journal = opened.value();
    }
    return m_journal;
}

void FrmMain::refreshCompany()
{
    // The company the last session had open is the surest; before one, the setting, and for the
    // sandbox the company it has open.
    QString company = m_state.openCompanyFile;
    // If the last session had no company open, the setting is used instead.
    if (company.isEmpty())
        company = m_state.settings.companyFile;
    if (m_sandbox && company.isEmpty()) {
        QFile record(processor::sandbox::openCompanyRecordPath());
        // The sandbox's record of its open company is read and trimmed. If the record cannot be
        // read, the sandbox's default company path is used.
        if (record.open(QIODevice::ReadOnly))
            company = QString::fromUtf8(record.readAll()).trimmed();
        else
            company = processor::sandbox::defaultCompanyPath();
    }
    // The name fits the status bar; the whole path is the tooltip.
    const QString name = QFileInfo(company).completeBaseName();
    // completeBaseName drops only the last suffix: "C:\Books\Main.QBW" gives "Main", and
    // "Shop.2.qbw" gives "Shop.2".
    QString text;
    QString tip = QDir::toNativeSeparators(company);
    if (m_sandbox) {
        text = company.isEmpty() ? QStringLiteral("Sandbox company: none is open")
                                 : QStringLiteral("%1, not QuickBooks").arg(name);
    } else {
        text = company.isEmpty() ? QStringLiteral("Company: the one QuickBooks has open")
                                 : QStringLiteral("Company: %1 (QuickBooks)").arg(name);
        if (company.isEmpty())
            tip = QStringLiteral("The company file setting is empty: jobs go into the company "
                                 "QuickBooks has open.");
    }
    m_company->setText(text);
    m_company->setToolTip(tip);
    m_sandboxMark->setVisible(m_sandbox);
    // The note goes to m_ui only for the sandbox; otherwise it is an empty string.
    m_ui.setCompanyNote(m_sandbox ? QStringLiteral("The job went into the sandbox company %1, "
                                                   "not into QuickBooks.")
                                        .arg(QFileInfo(company).completeBaseName())
                                  : QString());
}

void FrmMain::refreshLastImport()
{
    // With no selection, the path, the summary and the text all stay empty, so the label is
    // cleared.
    const QString path = selectedFileName().isEmpty() ? QString() : sourcePath();
    QString text;
    const source::JobSummary job
        = path.isEmpty() ? source::JobSummary{} : source::summarizeJobFile(path);
    if (!path.isEmpty() && !job.isBidloFile)
        text = QStringLiteral("Not a Bidlo import file: ") + job.reason;
    if (job.isBidloFile) {
        std::optional<journal::RunEntry> last;
        if (const auto journal = openJournal()) {
            // The job is first looked up by "customer:job" from the file's own names.
            const QString jobName = job.customerName + QLatin1Char(':') + job.jobName;
            last = importing::lastImportOfJob(*journal, jobName);
            // A job known by its file only (its names changed since) is found by its path.
            if (!last) {
                // The scan keeps the last matching import, in the order runs() returns them.
                const QList<journal::RunEntry> runs = journal->runs();
                for (const journal::RunEntry &run : runs) {
                    if (run.kind == journal::RunKind::Import && samePath(run.jobPath, path))
                        last = run;
                }
            }
            if (last) {
                // Short for the status bar: the outcome only when it is not the plain one.
                text = QStringLiteral("Last import: run %1, %2")
                           .arg(last->number)
                           .arg(timeText(last->time));
                // An undone run shows ", undone" and not its outcome. A run whose outcome is
                // "completed" shows nothing more. For example: "Last import: run 12, <time>,
                // undone".
                if (journal->undoneBy(last->number))
                    text += QStringLiteral(", undone");
                else if (last->outcome != QLatin1String("completed"))
                    text += QStringLiteral(", ") + last->outcome;
                m_lastImport->setToolTip(
                    QStringLiteral("Run %1 of the journal: %2").arg(last->number).arg(last->outcome));
            } else {
                text = QStringLiteral("Not imported yet");
            }
        }
    }
    m_lastImport->setText(text);
}

QString FrmMain::companyText() const
{
    // This reads the labels themselves, for example "[SANDBOX] Main, not QuickBooks".
    return (m_sandboxMark->isVisible() ? QStringLiteral("[SANDBOX] ") : QString())
        + m_company->text();
}

QString FrmMain::lastImportText() const
{
    return m_lastImport->text();
}

void FrmMain::setWorking(bool working)
{
    m_importRunning = working;
    // Of the picture buttons, only the import button is turned off. The Open, History and Settings
    // actions and Browse follow it. The file commands are switched through selectionChanged, which
    // reads m_importRunning.
    for (PictureButton *button : std::as_const(m_buttons)) {
        if (button->objectName() == QLatin1String("PicGo"))
            button->setEnabled(!working);
    }
    for (QAction *action : {m_openAction, m_historyAction, m_settingsAction})
        action->setEnabled(!working);
    m_browse->setEnabled(!working);
    selectionChanged();
}

void FrmMain::startImport()
{
    // No approved check is passed, so the approval is asked afresh.
    runImport(selectedFileName(), sourcePath(), nullptr);
}

void FrmMain::runImport(const QString &fileName,
                        const QString &path,
                        const importing::JobCheck *approved)
{
    // Pending events run while the file is read and sent; a second click waits for the first.
    if (m_importRunning)
        return;
    // m_importRunning is the guard against a second import. It is set here and cleared by
    // setWorking(false) once start has returned.
    setWorking(true);
    // A run with no file name still starts, but it is not added to the recent jobs.
    if (!fileName.isEmpty())
        rememberJob(path);
    importing::ImportRun run(m_state, m_store, m_ui, m_processorFactory);
    run.setCompanyCheck(true);
    // A check approved in the decision window is not asked again while the file says the same.
    run.setApproval([this, approved](const importing::JobCheck &report) {
        // approved is read only while run.start runs, and the caller keeps it alive until then. A
        // check that differs from it is asked through m_ui.
        if (approved && WidgetUserInterface::sameDecision(*approved, report))
            return true;
        return m_ui.approveImport(report);
    });
    // Every import goes into the run journal; one that cannot be opened is told, and the import
    // goes ahead without a record.
    if (const auto journal = openJournal())
        run.setJournal(journal);
    else
        m_ui.showMessage(journal::Journal::open().error(),
                         common::MessageIcon::Exclamation,
                         QStringLiteral("Error"));
    const importing::ImportOutcome outcome = run.start(fileName, path);
    // The rerun answer set from a check window holds for this one import only.
    m_ui.clearRerunAnswer();
    setWorking(false);
    refreshCompany();
    refreshLastImport();
    if (m_history)
        m_history->reload();
    // What came back is shown at once: the results open after every import that sent something
    // or failed on the way (its error record), on this import's records (an open window keeps
    // the records it opened with).
    if (outcome == importing::ImportOutcome::Completed
        || (outcome == importing::ImportOutcome::NotSent && !m_state.results.isEmpty())) {
        // The old results window is closed and deleted, so showResults builds a new one on this
        // import's records.
        if (m_results) {
            m_results->close();
            delete m_results.data();
        }
        showResults();
    }
}

void FrmMain::exitProgram()
{
    close();
}

void FrmMain::showSettings()
{
    if (m_settingsOpener)
        m_settingsOpener(true);
    // The company line is rebuilt after the opener returns, to show whatever company setting
    // m_state now holds.
    refreshCompany();
}

void FrmMain::showResults()
{
    // One results window is kept. It is built on first use with its placement remembered, and
    // later calls only bring it to the front.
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

void FrmMain::showGuide()
{
    // The setting is read at each call, so a changed help file is opened at once. The help window
    // reads it only when it is built.
    openDocumentOrSay(this,
                      m_store.read(keys::help,
                                   QStringLiteral("File"),
                                   common::programFilePath(QStringLiteral("help/help.htm"))));
}

void FrmMain::showAbout()
{
    // A new, non-modal about box is made at each call.
    auto *about = new FrmAbout(this);
    about->setModal(false);
    about->show();
}

void FrmMain::showHistory()
{
    if (!m_history) {
        m_history = new HistoryWindow(m_state, m_processorFactory, m_ui, this);
        // A history action asks to become busy. The request is refused while an import runs;
        // otherwise the window goes into its working state. When the action ends, the company and
        // the last import are read again.
        m_history->setBusyGuard([this](bool busy) {
            if (busy && m_importRunning)
                return false;
            setWorking(busy);
            if (!busy) {
                refreshCompany();
                refreshLastImport();
            }
            return true;
        });
        rememberPlacement(m_history, m_store);
    }
    // The history is reloaded each time it is shown, so it lists runs made since it was last open.
    m_history->reload();
    m_history->show();
    m_history->raise();
    m_history->activateWindow();
}

void FrmMain::viewBidloFile()
{
    const QString path = sourcePath();
    // Nothing selected, and a file that is not a Bidlo file, give the same message.
    if (selectedFileName().isEmpty() || !source::isBidloFile(path)) {
        m_ui.showMessage(QStringLiteral("ERROR: Not a valid Bidlo Import File!"),
                         common::MessageIcon::Critical,
                         QStringLiteral("Corvix"));
        return;
    }
    rememberJob(path);
    viewFileLine(path, 0);
}

void FrmMain::viewFileLine(const QString &path, int line, const QString &field)
{
    // Opened from another window (the decision window's problem), the viewer stands beside it.
    QWidget *from = QApplication::activeWindow();
    // The active window must be read before the viewer is shown and activated, because that
    // changes it.
    if (!m_viewer) {
        m_viewer = new ui::FrmViewBidloFile(m_state.jobTable, m_ui, this);
        rememberPlacement(m_viewer, m_store);
    }
    m_viewer->setWindowTitle(QStringLiteral("View Bidlo File - ") + QFileInfo(path).fileName());
    // The viewer moves only for a jump to a line asked from a window other than this one or the
    // viewer.
    if (line > 0 && from && from != this && from != m_viewer)
        placeBeside(m_viewer, from);
    m_viewer->show();
    m_viewer->raise();
    m_viewer->activateWindow();
    // The file is loaded after the viewer is shown, at every call, so a file changed on disk is
    // read afresh.
    m_viewer->getBidlo(path);
    if (line > 0)
        m_viewer->showFileLine(line, field);
}

void FrmMain::checkFile()
{
    const QString fileName = selectedFileName();
    const QString path = sourcePath();
    // A call with nothing selected, or during an import, returns without a message.
    if (fileName.isEmpty() || m_importRunning)
        return;
    if (!source::isBidloFile(path)) {
        m_ui.showMessage(QStringLiteral("ERROR: Not a valid Bidlo Import File!"),
                         common::MessageIcon::Critical,
                         QStringLiteral("Corvix"));
        return;
    }
    rememberJob(path);
    // Only one check window is kept; an earlier one is closed.
    if (m_check)
        m_check->close();
    // The check runs synchronously between start and finish of the progress panel.
    m_progress->start(QStringLiteral("Checking %1...").arg(fileName));
    const importing::JobCheck report
        = importing::checkJob(path, m_state.settings, m_store, &m_processorFactory);
    m_progress->finish();
    auto *window = new FrmCheck(report, fileName, FrmCheck::Mode::CheckOnly, this);
    m_check = window;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // openJournal may give a null pointer, which is passed on as is.
    window->setRerunFacts(m_ui.rerunFacts(report, openJournal().get()));
    window->setLineOpener(
        [this, path](int line, const QString &field) { viewFileLine(path, line, field); });
    // Import from the check: the file's import, with this check as its decision. It starts once
    // the window has closed: the import's message boxes run event loops of their own, in which
    // the closed window is deleted.
    connect(window, &FrmCheck::importChosen, this, [this, window, fileName, path] {
        // The report and the answer are copied before close, because the window deletes itself
        // when it closes.
        auto approved = std::make_shared<importing::JobCheck>(window->report());
        const int rerunAnswer = window->rerunAnswer();
        window->close();
        QTimer::singleShot(0, this, [this, approved, rerunAnswer, fileName, path] {
            // A zero timer runs once control is back in the event loop. By then an import may have
            // started, so m_importRunning is checked again. The file is reselected because the
            // list may have been rebuilt meanwhile.
            if (m_importRunning)
                return;
            selectFile(fileName);
            m_ui.setRerunAnswer(rerunAnswer);
            runImport(fileName, path, approved.get());
        });
    });
    window->show();
    window->raise();
    window->activateWindow();
}

void FrmMain::removeFromQuickbooks()
{
    if (m_removalOpener && !selectedFileName().isEmpty())
        m_removalOpener(sourcePath());
}

void FrmMain::setSettingsWindowOpener(std::function<void(bool)> opener)
{
    m_settingsOpener = std::move(opener);
}

void FrmMain::setRemovalWindowOpener(std::function<void(const QString &)> opener)
{
    m_removalOpener = std::move(opener);
    // The removal command's state is reapplied, as it depends on the opener.
    selectionChanged();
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

void FrmMain::showFileMenuAtSelection()
{
    QTreeWidgetItem *item = m_files->currentItem();
    if (!item || !item->isSelected())
        return;
    const QRect place = m_files->visualItemRect(item);
    // The menu opens 16 pixels in from the row's bottom-left corner, mapped from the viewport to
    // the screen.
    showFileMenu(m_files->viewport()->mapToGlobal(place.bottomLeft() + QPoint(16, 0)));
}

bool FrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // Any watched widget's mouse move resets the pictures. Enter and the menu keys on the file
    // list are consumed by returning true.
    if (event->type() == QEvent::MouseMove) {
        resetPics();
    } else if (event->type() == QEvent::KeyPress && watched == m_files) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && !selectedFileName().isEmpty()) {
            startImport();
            return true;
        }
        // The keyboard's menu key and Shift+F10 open the pop-up menu at the selected file.
        if (key->key() == Qt::Key_Menu
            || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier)) {
            showFileMenuAtSelection();
            return true;
        }
    } else if (event->type() == QEvent::ContextMenu && watched == m_files) {
        // The window system's own menu request from the keyboard.
        if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard
            && !m_menu->isVisible())
            showFileMenuAtSelection();
        // A context menu event for the file list is consumed whatever its reason. Only a keyboard
        // request opens the menu, and only if the Menu key press has not already opened it.
        // Right-button releases on the viewport open it for the mouse.
        return true;
    } else if (event->type() == QEvent::MouseButtonRelease && watched == m_files->viewport()) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton)
            showFileMenu(mouse->globalPosition().toPoint());
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::dragEnterEvent(QDragEnterEvent *event)
{
    // A job file (or a folder) dragged from the file manager.
    const QList<QUrl> urls = event->mimeData()->urls();
    // The drag is accepted only when no import runs and the first item is a local file or folder.
    // Only that first item is used.
    if (!m_importRunning && !urls.isEmpty() && urls.first().isLocalFile())
        event->acceptProposedAction();
}

void FrmMain::dropEvent(QDropEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString path = urls.first().toLocalFile();
    // A folder is shown. Anything else goes through openJobFile, which reports a missing file or
    // one that is not listed.
    if (QFileInfo(path).isDir())
        setFolderPath(path);
    else
        openJobFile(path);
    event->acceptProposedAction();
    // The window is brought forward, as the drag came from another program's window.
    activateWindow();
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    // An import in progress keeps the window (and the state it works on) alive.
    if (m_importRunning) {
        // Ignoring the event keeps the window open. The user can close it once the import ends.
        event->ignore();
        return;
    }
    // The drive, the folder and the selected file are written, then flushed before the other
    // windows close.
    m_store.write(keys::programSettings, keys::drivePath, drivePath());
    m_store.write(keys::programSettings, keys::dirPath, folderPath());
    m_store.write(recentSection,
                  lastFileKey,
                  selectedFileName().isEmpty() ? QString() : sourcePath());
    m_store.flush();

    // Closing the main window ends the program: every other window goes with it.
    for (QWidget *child : findChildren<QWidget *>()) {
        // Every visible top-level window that is a child of this one is closed.
        if (child->isWindow() && child->isVisible())
            child->close();
    }
    m_ui.closeStatusWindow();
    event->accept();
    // closed is sent after the close has been accepted and the settings flushed.
    emit closed();
}

} // namespace ui
