// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmabout.h"

#include "ui/kit/uiresources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVersionNumber>

namespace ui {

namespace {

// The leading space lets the notice follow the version text directly in versionText().
const QString notice = QStringLiteral(" \u00a9 2026 The Corvix developers. Free software under the "
                                      "GNU GPL, version 3 or later.");

} // namespace

QString versionText()
{
    // The version comes from a macro set when the program is built; QVersionNumber splits it into
    // numbers.
    const QVersionNumber version = QVersionNumber::fromString(QStringLiteral(CORVIX_VERSION));
    // Only the major and minor numbers are shown, so "2.5.1" gives "2.5". A part that is missing
    // reads as 0, so "3" gives "3.0".
    return QStringLiteral("Corvid Version %1.%2")
               .arg(version.majorVersion())
               .arg(version.minorVersion())
        + notice;
}

FrmAbout::FrmAbout(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAbout"));
    // The dialog deletes itself when it is closed, so it can be opened with show() and not kept.
    // No pointer to it may be used after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Corvix..."));
    setWindowIcon(ui::applicationIcon());
    setFont(ui::formFont());

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    // The picture is scaled down to fit 112 by 112 with its proportions kept, and smooth scaling
    // avoids jagged edges.
    image->setPixmap(ui::picture(QStringLiteral("corvix-256"))
                         .scaled(112, 112, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    image->setAlignment(Qt::AlignTop);

    auto *name = new QLabel(QStringLiteral("Corvix"), this);
    name->setObjectName(QStringLiteral("LblName"));
    name->setFont(ui::formFont(20));
    // The bold font is made from the label's font after the 20-point size is set, so the size is
    // kept.
    QFont nameFont = name->font();
    nameFont.setBold(true);
    name->setFont(nameFont);

    // This label shows the full version string, unlike versionText(), which keeps only major and
    // minor.
    auto *version = new QLabel(QStringLiteral("Version ") + QStringLiteral(CORVIX_VERSION), this);
    version->setObjectName(QStringLiteral("LblVersion"));

    auto *description
        = new QLabel(QStringLiteral(
                         "Carries a job from your estimating program into QuickBooks Desktop: the "
                         "customer and the job, vendors, items, custom fields, one estimate and a "
                         "purchase order for each vendor, in one step."),
                     this);
    description->setWordWrap(true);

    auto *copyright
        = new QLabel(QStringLiteral(
                         "\u00a9 2026 The Corvix developers.\nFree software under the GNU General "
                         "Public License, version 3 or later."),
                     this);
    copyright->setObjectName(QStringLiteral("LblNotice"));
    copyright->setWordWrap(true);
    QPalette muted = copyright->palette();
    // The notice text is drawn in a muted grey so it stands back from the description.
    muted.setColor(QPalette::WindowText, QColor(0x4a, 0x55, 0x68));
    copyright->setPalette(muted);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("CmdOK"));
    ok->setDefault(true);
    // OK is the default button, so Enter accepts and closes the dialog.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    texts->addWidget(name);
    texts->addWidget(version);
    texts->addSpacing(6);
    texts->addWidget(description);
    texts->addWidget(copyright);
    // The stretch keeps the texts at the top of their column when there is spare height.
    texts->addStretch(1);

    auto *body = new QHBoxLayout;
    body->setSpacing(20);
    body->addWidget(image);
    // Stretch factor 1 gives the text column all spare width, so the picture keeps its size.
    body->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    // The size is fixed, so the dialog cannot be resized and the wrapped texts are laid out for
    // this width.
    setFixedSize(500, 260);
}

} // namespace ui
