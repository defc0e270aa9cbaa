// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmupdate.h"

#include "common/programfolder.h"
#include "ui/kit/uiresources.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace {

constexpr int stepCount = 5;

} // namespace

FrmUpdate::FrmUpdate(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmUpdate"));
    setWindowTitle(QStringLiteral("Corvix"));
    setWindowIcon(ui::applicationIcon());
    setFont(ui::formFont());

    // The two template pictures: index 0 an idle step, index 1 the lit one.
    m_idle = ui::picture(QStringLiteral("step-idle"));
    m_active = ui::picture(QStringLiteral("step-active"));

    auto *label = new QLabel(QStringLiteral("Updating program, please wait..."), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(ui::formFont(11));
    label->setAlignment(Qt::AlignHCenter);

    auto *steps = new QHBoxLayout;
    steps->setSpacing(10);
    steps->addStretch(1);
    for (int index = 0; index < stepCount; ++index) {
        auto *image = new QLabel(this);
        image->setObjectName(QStringLiteral("ImgStat"));
        image->setPixmap(m_idle);
        m_steps.append(image);
        steps->addWidget(image);
    }
    steps->addStretch(1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 22, 28, 22);
    layout->setSpacing(16);
    layout->addWidget(label);
    layout->addLayout(steps);
    setFixedSize(360, 130);

    m_imageTimer = new QTimer(this);
    m_imageTimer->setObjectName(QStringLiteral("TmrImg"));
    m_imageTimer->setInterval(500);
    connect(m_imageTimer, &QTimer::timeout, this, &FrmUpdate::advanceAnimation);
    m_closeTimer = new QTimer(this);
    m_closeTimer->setObjectName(QStringLiteral("TmrClose"));
    m_closeTimer->setInterval(10000);
    m_closeTimer->setSingleShot(true);
    connect(m_closeTimer, &QTimer::timeout, this, &FrmUpdate::finish);
}

QString FrmUpdate::updaterPath()
{
#ifdef Q_OS_WIN
    return common::programFilePath(QStringLiteral("update.exe"));
#else
    return common::programFilePath(QStringLiteral("update"));
#endif
}

bool FrmUpdate::load()
{
    m_step = 0;
    const QString updater = updaterPath();
    // The updater runs on its own: the launcher never waits for it or talks to it. It is started
    // directly, with no shell and no arguments.
    if (!QFileInfo(updater).isFile()
        || !QProcess::startDetached(updater, {}, QFileInfo(updater).absolutePath())) {
        m_imageTimer->stop();
        m_closeTimer->stop();
        return false;
    }
    m_imageTimer->start();
    m_closeTimer->start();
    return true;
}

void FrmUpdate::runAtStartUp(QWidget *parent)
{
    FrmUpdate launcher(parent);
    if (launcher.load())
        launcher.exec();
}

void FrmUpdate::advanceAnimation()
{
    for (int index = 0; index < m_steps.size(); ++index)
        m_steps.at(index)->setPixmap(index == m_step ? m_active : m_idle);
    m_step = (m_step + 1) % stepCount;
}

void FrmUpdate::finish()
{
    // An updater that is still running, or a file that may not be removed, stays; the next start
    // runs it again.
    QFile::remove(updaterPath());
    m_imageTimer->stop();
    m_closeTimer->stop();
    accept();
}

} // namespace ui
