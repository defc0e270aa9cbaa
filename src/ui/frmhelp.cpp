// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmhelp.h"

#include "common/programfolder.h"
#include "frmabout.h"
#include "settings/settingskeys.h"
#include "settings/settingsstore.h"
#include "ui/kit/opendocument.h"
#include "ui/kit/picturebutton.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace ui {

namespace {

const QColor highlightColour(64, 0, 64);

void setLabelColour(QLabel *label, const QColor &colour)
{
    // A label's palette cannot be edited in place, so a copy is changed and set back; only the
    // WindowText role changes, which is the role a QLabel draws its text in.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// Qt::Window makes this a top-level window even when it has a parent. WA_DeleteOnClose means each
// close destroys it, so any pointer kept to it goes stale after the window closes.
FrmHelp::FrmHelp(const settings::SettingsStore &store, QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmHelp"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Corvix Help..."));
    closeOnEscape(this);
    setWindowIcon(parent ? parent->windowIcon() : ui::applicationIcon());
    setFont(ui::formFont());

    // Both settings are read once, here. A changed "Help" section is seen only by a window built
    // after the change.
    m_helpFile = store.read(settings::keys::help,
                            QStringLiteral("File"),
                            common::programFilePath(QStringLiteral("help/help.htm")));
    // The web address falls back to m_helpFile, so it must be read after it. With no "URL" entry,
    // both links open the same path.
    m_helpUrl = store.read(settings::keys::help, QStringLiteral("URL"), m_helpFile);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // The 256-pixel picture is shrunk to fit a 128 by 128 box with its proportions kept, so a
    // picture that is not square comes out narrower or shorter than 128.
    image->setPixmap(ui::picture(QStringLiteral("corvix-256"))
                         .scaled(128, 128, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("How can we help?"), this);
    title->setObjectName(QStringLiteral("LblTitle"));
    title->setFont(ui::formFont(14));

    // One row per link, with the picture in column 0 and the label in column 1. The rows are
    // filled only after the three addLink calls below have filled m_links.
    auto *links = new QGridLayout;
    links->setHorizontalSpacing(14);
    links->setVerticalSpacing(10);
    auto *linkWidget = new QWidget(this);
    linkWidget->setLayout(links);

    auto *version = new QLabel(versionText(), this);
    version->setObjectName(QStringLiteral("LblVersion"));
    version->setWordWrap(true);
    version->setFont(ui::formFont(8));

    auto *right = new QVBoxLayout;
    right->setSpacing(12);
    right->addWidget(title);
    right->addWidget(linkWidget);
    right->addStretch(1);

    auto *body = new QHBoxLayout;
    body->setSpacing(24);
    body->addWidget(image);
    body->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 14);
    layout->addLayout(body, 1);
    layout->addWidget(version);

    // Each call appends to m_links, so the order of these calls is the top-to-bottom order of the
    // rows.
    addLink(QStringLiteral("PicIntro"),
            QStringLiteral("documentation"),
            QStringLiteral("LblHelp"),
            QStringLiteral("Documentation..."),
            &FrmHelp::openDocumentation);
    addLink(QStringLiteral("PicImport"),
            QStringLiteral("online-help"),
            QStringLiteral("LblWebsite"),
            QStringLiteral("Help Online..."),
            &FrmHelp::openOnlineHelp);
    addLink(QStringLiteral("PicAbout"),
            QStringLiteral("about"),
            QStringLiteral("LblAbout"),
            QStringLiteral("About Corvix..."),
            &FrmHelp::showAbout);
    for (const Link &link : std::as_const(m_links)) {
        // Adding the picture at rowCount() opens a new row, so rowCount() - 1 on the next line
        // names that same row for the label.
        links->addWidget(link.picture, links->rowCount(), 0);
        links->addWidget(link.label, links->rowCount() - 1, 1);
    }

    // Moving over the background (anything but a link) puts the links back.
    setMouseTracking(true);
    installEventFilter(this);
    // The filter goes on the window's own parts, not on the pictures or labels. A move over a link
    // therefore does not put the links back.
    for (QWidget *child : {static_cast<QWidget *>(image),
                           static_cast<QWidget *>(title),
                           linkWidget,
                           static_cast<QWidget *>(version)}) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    // The window cannot be resized.
    setFixedSize(520, 300);
}

void FrmHelp::addLink(const QString &pictureName,
                      const QString &image,
                      const QString &labelName,
                      const QString &text,
                      void (FrmHelp::*action)())
{
    // Each picture has a normal image and one named with "-highlighted" added; setHighlighted
    // switches between the two.
    auto *picture = new ui::PictureButton(ui::picture(image),
                                          ui::picture(image + QStringLiteral("-highlighted")),
                                          this);
    picture->setObjectName(pictureName);
    auto *label = new ui::ClickableLabel(this);
    label->setObjectName(labelName);
    label->setText(text);
    label->setFont(ui::formFont(12));
    setLabelColour(label, Qt::black);

    // The Link holds only two pointers, so copying it into each lambda is cheap. Both widgets are
    // children of this window and live as long as it does.
    const Link link{picture, label};
    m_links.append(link);
    // The static_cast to ClickableLabel compiles because PictureButton is a ClickableLabel. Both
    // parts of a link then share the same hovered and clicked connections.
    for (ui::ClickableLabel *part : {static_cast<ui::ClickableLabel *>(picture), label}) {
        connect(part, &ui::ClickableLabel::hovered, this, [this, link] { highlight(link); });
        // The member pointer is called on this window, so a click on the picture or on the label
        // runs the same command.
        connect(part, &ui::ClickableLabel::clicked, this, action);
    }
}

void FrmHelp::highlight(const Link &link)
{
    // Moving straight from one link to another leaves the first lit until the pointer crosses
    // the background.
    setCursor(ui::linkPointer());
    // The label's colour and the picture's image change together, so the two parts of a link
    // always look alike.
    setLabelColour(link.label, highlightColour);
    link.picture->setHighlighted(true);
}

void FrmHelp::resetPics()
{
    // Every link is put back, whichever one is lit. This runs on every mouse move over the
    // background.
    for (const Link &link : std::as_const(m_links)) {
        link.picture->setHighlighted(false);
        setLabelColour(link.label, Qt::black);
    }
    unsetCursor();
}

void FrmHelp::openDocumentation()
{
    // m_helpFile is the path read when the window was built.
    openDocumentOrSay(this, m_helpFile);
}

void FrmHelp::openOnlineHelp()
{
    openDocumentOrSay(this, m_helpUrl);
}

void FrmHelp::showAbout()
{
    // The about box is a window of its own, not held by this one.
    auto *about = new FrmAbout(parentWidget() ? parentWidget() : this);
    // The box is not modal, so the help window and the main window stay usable while it is open.
    about->setModal(false);
    about->show();
}

bool FrmHelp::eventFilter(QObject *watched, QEvent *event)
{
    // Moves over any watched widget reset the links. The event is not consumed, because the base
    // class's filter returns false and the widget still gets the move.
    if (event->type() == QEvent::MouseMove)
        resetPics();
    return QWidget::eventFilter(watched, event);
}

} // namespace ui
