// SPDX-License-Identifier: GPL-3.0-or-later
#include "screenshots.h"
#include "import/jobcheck.h"
#include "ui/frmcheck.h"

#include "journal/journal.h"
#include "qbxml/jobstate.h"
#include "ui/frmabout.h"
#include "ui/frmcustomfields.h"
#include "ui/frmdelitems.h"
#include "ui/frmhelp.h"
#include "ui/frmmain.h"
#include "ui/frmresults.h"
#include "ui/frmsettings.h"
#include "ui/frmstatus.h"
#include "ui/frmupdate.h"
#include "ui/frmviewbidlofile.h"
#include "ui/historywindow.h"
#include "ui/kit/messagebox.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/progresspanel.h"
#include "ui/kit/xmlview.h"
#include "ui/mapcolnum.h"
#include "ui/undodialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTreeWidget>

namespace app {

namespace {

// Lets the windows lay themselves out and paint, and the folder tree fill in the background.
void settle(int milliseconds = 150)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

// Lets events run until the condition holds (at most ten seconds).
template<typename Condition>
void waitFor(Condition condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

class Camera
{
public:
    explicit Camera(const QString &folder)
        : m_folder(folder)
    {}

    void take(QWidget *window, const QString &name)
    {
        window->show();
        window->raise();
        settle();
        const QString path = m_folder.filePath(name + QStringLiteral(".png"));
        if (window->grab().save(path)) {
            QTextStream(stdout) << path << Qt::endl;
        } else {
            QTextStream(stderr) << "could not save " << path << Qt::endl;
            m_failed = true;
        }
    }

    bool failed() const { return m_failed; }

private:
    QDir m_folder;
    bool m_failed = false;
};

void moveMouseOver(QWidget *widget)
{
    const QPointF centre = QRectF(widget->rect()).center();
    QMouseEvent move(QEvent::MouseMove,
                     centre,
                     widget->mapToGlobal(centre),
                     Qt::NoButton,
                     Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// A copy of the job in the folder with one text of it replaced; empty when it cannot be made.
QString changedCopy(const QFileInfo &job,
                    const QTemporaryDir &folder,
                    const QByteArray &from,
                    const QByteArray &to)
{
    QFile original(job.absoluteFilePath());
    QFile copy(folder.filePath(job.fileName()));
    if (!folder.isValid() || !original.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly))
        return {};
    QByteArray bytes = original.readAll();
    const qsizetype at = bytes.indexOf(from);
    if (at >= 0)
        bytes.replace(at, from.size(), to);
    copy.write(bytes);
    return copy.fileName();
}

// Shows a menu of the menu bar under its title, as a click on the title opens it.
void takeMenu(Camera &camera, QMenuBar *bar, const QString &name, const QString &picture)
{
    auto *menu = bar->findChild<QMenu *>(name);
    if (!menu)
        return;
    emit menu->aboutToShow();
    menu->adjustSize();
    camera.take(menu, picture);
    menu->hide();
}

} // namespace

int renderScreenshots(qbxml::JobState &state,
                      settings::SettingsStore &store,
                      const processor::RequestProcessorFactory &processorFactory,
                      const QString &backendName,
                      const QString &outputFolder,
                      const QString &jobFile)
{
    const QFileInfo job(jobFile);
    if (!job.isFile() || !QDir().mkpath(outputFolder)) {
        QTextStream(stderr) << "screenshots: no job file " << jobFile << " or no folder "
                            << outputFolder << Qt::endl;
        return 2;
    }
    Camera camera(outputFolder);
    // Nobody is there to close message boxes: each is answered and kept for its own picture.
    ui::MessageBox::setAutoAnswer(QMessageBox::Ok);

    ui::FrmMain main(state, store, processorFactory);
    main.setBackendName(backendName);
    main.startUp();
    // tools/screenshots starts the program in the job's folder, which a first start shows.
    if (QDir(main.folderPath()) != job.absoluteDir())
        main.setFolderPath(job.absolutePath());
    main.selectFile(job.fileName());
    main.show();
    settle(800);
    moveMouseOver(main.findChild<QWidget *>(QStringLiteral("PicGo")));
    camera.take(&main, QStringLiteral("FrmMain"));
    main.resetPics();

    // The menus of the menu bar, and the selected file's pop-up menu.
    takeMenu(camera, main.menuBar(), QStringLiteral("MnuFile"), QStringLiteral("MnuFile"));
    takeMenu(camera, main.menuBar(), QStringLiteral("MnuTools"), QStringLiteral("MnuTools"));
    takeMenu(camera, main.menuBar(), QStringLiteral("MnuHelp"), QStringLiteral("MnuHelp"));
    auto *menu = main.findChild<QMenu *>(QStringLiteral("MnuHidden"));
    menu->adjustSize();
    camera.take(menu, QStringLiteral("MnuHidden"));
    menu->hide();

    {
        ui::FrmStatus status(&main);
        status.setStatusText(QStringLiteral("Reading Bidlo File...67%"));
        camera.take(&status, QStringLiteral("FrmStatus"));
        status.setStatusText(QStringLiteral("Importing Data into Quickbooks..."));
        status.setCount(1204, 3080);
        camera.take(&status, QStringLiteral("FrmStatus-Sending"));
    }
    // The main window's sign of life while a large job is sent.
    main.progressPanel()->start(QStringLiteral("Importing Data into Quickbooks..."));
    main.progressPanel()->setCount(1204, 3080);
    camera.take(&main, QStringLiteral("FrmMain-Sending"));
    main.progressPanel()->finish();

    {
        // The import's preview as the run shows it before anything is sent, and the same job with
        // a quantity that is not a number, with the file viewer on the bad cell.
        const importing::JobCheck report
            = importing::checkJob(job.absoluteFilePath(), state.settings, store, &processorFactory);
        ui::FrmCheck preview(report, job.fileName(), ui::FrmCheck::Mode::Preview, &main);
        camera.take(&preview, QStringLiteral("FrmCheck"));

        QTemporaryDir folder;
        const QString spoiled = changedCopy(job, folder, ",48,", ",\"two\",");
        if (!spoiled.isEmpty()) {
            const importing::JobCheck bad
                = importing::checkJob(spoiled, state.settings, store, &processorFactory);
            ui::FrmCheck errors(bad, job.fileName(), ui::FrmCheck::Mode::Preview, &main);
            camera.take(&errors, QStringLiteral("FrmCheck-Error"));
            for (const importing::Problem &problem : bad.problems) {
                if (problem.severity == importing::Severity::Error && problem.line > 0) {
                    main.viewFileLine(spoiled, problem.line, problem.field);
                    break;
                }
            }
            if (auto *viewer = main.findChild<ui::FrmViewBidloFile *>()) {
                viewer->resize(1000, 460);
                camera.take(viewer, QStringLiteral("FrmViewBidloFile-Cell"));
                viewer->close();
            }
        }
    }
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Import);
    main.startImport();
    const QList<ui::MessageBox::Shown> messages = ui::MessageBox::shownMessages();
    if (!messages.isEmpty()) {
        const ui::MessageBox::Shown &last = messages.last();
        QMessageBox *box = ui::MessageBox::create(&main, last.text, last.icon, last.title);
        camera.take(box, QStringLiteral("MessageBox"));
        delete box;
    }
    camera.take(&main, QStringLiteral("FrmMain-Imported"));

    // The import opened its results.
    main.showResults();
    auto *results = main.findChild<ui::FrmResults *>();
    results->resize(900, 560);
    camera.take(results, QStringLiteral("FrmResults"));
    auto *tree = results->findChild<QTreeWidget *>(QStringLiteral("TV"));
    // The estimate's line selected: the request view opens at its request.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        if (tree->topLevelItem(row)->text(0).startsWith(QLatin1String("Estimate"))) {
            tree->setCurrentItem(tree->topLevelItem(row));
            break;
        }
    }
    auto *document = results->findChild<ui::XmlView *>(QStringLiteral("TxtView"));
    results->viewRequest();
    waitFor([document] { return !document->isLayingOut() && !document->isSearching(); });
    camera.take(results, QStringLiteral("FrmResults-Request"));
    results->viewResponse();
    waitFor([document] { return !document->isLayingOut() && !document->isSearching(); });
    camera.take(results, QStringLiteral("FrmResults-Response"));
    results->viewMessages();
    results->setFilter(0, QStringLiteral("cabinet"));
    camera.take(results, QStringLiteral("FrmResults-Search"));
    results->setFilter(0, QString());

    // The first line that names a request, opened as a double click opens it.
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *line = tree->topLevelItem(row);
        // The lines of requests carry their request id.
        if (line->childCount() == 0 && line->data(0, Qt::UserRole + 1).toLongLong() > 0) {
            emit tree->itemActivated(line, 0);
            break;
        }
    }
    if (auto *pair = results->findChild<QWidget *>(QStringLiteral("FrmRequestPair"))) {
        for (auto *view : pair->findChildren<ui::XmlView *>())
            waitFor([view] { return !view->isLayingOut(); });
        camera.take(pair, QStringLiteral("FrmRequestPair"));
    }
    results->close();

    main.viewBidloFile();
    auto *viewer = main.findChild<ui::FrmViewBidloFile *>();
    viewer->resize(1100, 480);
    camera.take(viewer, QStringLiteral("FrmViewBidloFile"));
    viewer->close();

    {
        // The job again, with a price changed since: the decision window offers what to send
        // again and says what each modification changes.
        QTemporaryDir folder;
        const QString revised = changedCopy(job, folder, ",5.40,", ",5.95,");
        const importing::JobCheck report
            = importing::checkJob(revised, state.settings, store, &processorFactory);
        ui::FrmCheck rerun(report, job.fileName(), ui::FrmCheck::Mode::Preview, &main);
        if (const auto journal = journal::Journal::open())
            rerun.setRerunFacts(main.userInterface().rerunFacts(report, journal.value().get()));
        // The modified item in view.
        auto *plan = rerun.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        for (int row = 0; row < plan->topLevelItemCount(); ++row) {
            if (plan->topLevelItem(row)->text(3).contains(QLatin1String("5.95"))) {
                plan->scrollToItem(plan->topLevelItem(row), QAbstractItemView::PositionAtCenter);
                plan->setCurrentItem(plan->topLevelItem(row));
                break;
            }
        }
        camera.take(&rerun, QStringLiteral("FrmCheck-Rerun"));
    }

    {
        // A revised job: updating what was imported shows the difference it makes, the
        // estimate's and each purchase order's lines kept, changed, added and removed.
        const QString revised = job.dir().filePath(QStringLiteral("kitchen-remodel-revised.txt"));
        const importing::JobCheck report
            = importing::checkJob(revised, state.settings, store, &processorFactory);
        ui::FrmCheck update(report, job.fileName(), ui::FrmCheck::Mode::Preview, &main);
        if (const auto journal = journal::Journal::open())
            update.setRerunFacts(main.userInterface().rerunFacts(report, journal.value().get()));
        update.resize(1000, 760);
        auto *plan = update.findChild<QTreeWidget *>(QStringLiteral("LvPlan"));
        for (int row = 0; row < plan->topLevelItemCount(); ++row) {
            if (plan->topLevelItem(row)->text(1).startsWith(QLatin1String("Estimate"))) {
                plan->scrollToItem(plan->topLevelItem(row), QAbstractItemView::PositionAtTop);
                plan->setCurrentItem(plan->topLevelItem(row)->child(1));
                break;
            }
        }
        camera.take(&update, QStringLiteral("FrmCheck-Update"));
    }

    // The same job imported again, everything of it already there: no warnings.
    ui::FrmCheck::setAutoAnswer(ui::FrmCheck::AutoAnswer::Import);
    main.startImport();
    if (auto *again = main.findChild<ui::FrmResults *>()) {
        again->resize(900, 560);
        camera.take(again, QStringLiteral("FrmResults-Reimport"));
        again->close();
    }

    {
        ui::MapColNum columns(&main);
        columns.getFields(QStringLiteral("D"));
        columns.setWindowTitle(QStringLiteral("View Column Mappings - Detail (D)"));
        camera.take(&columns, QStringLiteral("MapColNum"));
    }

    main.showHelp();
    auto *help = main.findChild<ui::FrmHelp *>();
    moveMouseOver(help->findChild<QWidget *>(QStringLiteral("LblWebsite")));
    camera.take(help, QStringLiteral("FrmHelp"));
    help->close();

    {
        ui::FrmAbout about(&main);
        camera.take(&about, QStringLiteral("FrmAbout"));
    }
    {
        ui::FrmUpdate update(&main);
        update.advanceAnimation();
        update.advanceAnimation();
        camera.take(&update, QStringLiteral("FrmUpdate"));
    }

    {
        ui::FrmSettings window(state.settings, store, &main);
        camera.take(&window, QStringLiteral("FrmSettings"));
        // The sales-tax group the other way round.
        window.findChild<QAbstractButton *>(QStringLiteral("OptExistingTax"))->click();
        camera.take(&window, QStringLiteral("FrmSettings-ExistingTax"));

        window.findChild<QAbstractButton *>(QStringLiteral("ChkUseCustom"))->click();
        window.openCustomFields();
        auto *custom = window.findChild<ui::FrmCustomFields *>();
        // Two slots filled in the window only; nothing is saved.
        const QList<std::pair<QString, QString>> examples
            = {{QStringLiteral("Room"), QStringLiteral("4")},
               {QStringLiteral("Job Name"), QStringLiteral("2")}};
        for (int slot = 0; slot < examples.size(); ++slot) {
            for (QLineEdit *edit : custom->findChildren<QLineEdit *>()) {
                if (edit->property("index") != slot)
                    continue;
                if (edit->objectName() == QLatin1String("TxtFieldName"))
                    edit->setText(examples.at(slot).first);
                else
                    edit->setText(examples.at(slot).second);
            }
        }
        for (QComboBox *rows : custom->findChildren<QComboBox *>()) {
            if (rows->property("index") == 0)
                rows->setCurrentIndex(1);
        }
        camera.take(custom, QStringLiteral("FrmCustomFields"));
        custom->reject();
        window.reject();
    }

    {
        // The job's records in the sandbox after the import, a few of them ticked.
        auto *removal = ui::FrmDelItems::showFor(
            state, store, processorFactory, [&main] { return main.sourcePath(); }, &main);
        for (QTreeWidget *list : removal->findChildren<QTreeWidget *>()) {
            if (list->topLevelItemCount() > 0)
                list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        }
        camera.take(removal, QStringLiteral("FrmDelItems"));
        removal->close();
    }

    // The history of the two imports, and the undo of the second: its plan, then what it did.
    main.showHistory();
    if (auto *history = main.findChild<ui::HistoryWindow *>()) {
        history->resize(1040, 560);
        camera.take(history, QStringLiteral("HistoryWindow"));
        history->selectRun(2);
        history->undoSelected();
        if (ui::UndoDialog *undo = history->undoDialog()) {
            if (undo->table()->topLevelItemCount() > 0)
                undo->table()->topLevelItem(0)->setExpanded(true);
            camera.take(undo, QStringLiteral("UndoDialog"));
            emit undo->undoChosen();
            camera.take(undo, QStringLiteral("UndoDialog-Outcome"));
            undo->close();
        }
        camera.take(history, QStringLiteral("HistoryWindow-Undone"));
        history->close();
    }

    main.close();
    return camera.failed() ? 1 : 0;
}

} // namespace app
