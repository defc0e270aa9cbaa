// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmstatus.h"

#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace ui {

// Qt::Window makes this a separate top-level window even when it has a parent, which
// openOverParent then places over that parent.
FrmStatus::FrmStatus(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FrmStatus"));
    setWindowTitle(QStringLiteral("Import Status..."));
    setWindowIcon(applicationIcon());
    setFont(formFont());

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(screenPicture(QStringLiteral("go")));
    image->setAlignment(Qt::AlignTop);

    auto *caption = new QLabel(QStringLiteral("Status:"), this);
    caption->setObjectName(QStringLiteral("Label1"));
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);

    // The status text sits in a sunken panel, the window's one decoration.
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Shape1"));
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setAutoFillBackground(true);
    QPalette panelPalette = panel->palette();
    // With auto-fill on, the panel paints itself in the palette's Base colour, the colour of text
    // fields, instead of the plain window colour.
    panelPalette.setColor(QPalette::Window, panelPalette.color(QPalette::Base));
    panel->setPalette(panelPalette);

    m_status = new QLabel(QStringLiteral("Ready..."), panel);
    m_status->setObjectName(QStringLiteral("Lblstat"));
    m_status->setFont(consoleFont());
    m_status->setMinimumWidth(300);

    m_progress = new QProgressBar(panel);
    m_progress->setObjectName(QStringLiteral("PrgStatus"));
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(90);
    m_progress->setFixedHeight(12);
    // The bar stays hidden until a status text ends in a percentage or a count arrives.
    m_progress->hide();

    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(8, 6, 8, 6);
    panelLayout->addWidget(m_status, 1);
    panelLayout->addWidget(m_progress);

    // While QuickBooks works through the document: how many of its requests are done.
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("LblCount"));
    m_count->hide();

    auto *textColumn = new QVBoxLayout;
    textColumn->addWidget(caption);
    textColumn->addWidget(panel);
    textColumn->addWidget(m_count);
    textColumn->addStretch(1);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addWidget(image);
    layout->addLayout(textColumn, 1);

    // Room for the count line, which shows only while a document is sent.
    m_count->setText(QStringLiteral(" "));
    m_count->show();
    // The size is measured while the count line is shown and holds one space, then fixed, so
    // clearing that line later leaves the window's height unchanged; the label stays shown but
    // empty.
    setFixedSize(sizeHint().width() + 40, sizeHint().height());
    m_count->clear();
    openOverParent(this);
}

void FrmStatus::setStatusText(const QString &text)
{
    m_status->setText(text);
    // Each new status text clears the count, so setCount must follow setStatusText.
    m_count->clear();
    // One to three digits and a percent sign at the very end: "Reading...67%" gives 67, and
    // "1234%" matches "234", which the cap turns into 100.
    static const QRegularExpression percentage(QStringLiteral("(\\d{1,3})%$"));
    const QRegularExpressionMatch match = percentage.match(text);
    if (match.hasMatch()) {
        // The range is reset because setCount switches the bar to 0 to 1000.
        m_progress->setRange(0, 100);
        m_progress->setValue(qMin(match.captured(1).toInt(), 100));
        m_progress->show();
    } else {
        m_progress->hide();
    }
}

void FrmStatus::setCount(qint64 requestsDone, qint64 requestCount)
{
    // The default locale groups the digits, e.g. 12,345 in an English locale.
    const QLocale locale;
    m_count->setText(QStringLiteral("%1 of %2 requests done")
                         .arg(locale.toString(requestsDone), locale.toString(requestCount)));
    // Thousandths give finer steps: 3 of 7 shows 3*1000/7 = 428. A zero count shows 0, and more
    // done than counted is capped at full.
    m_progress->setRange(0, 1000);
    m_progress->setValue(
        requestCount > 0 ? int(qMin(requestsDone, requestCount) * 1000 / requestCount) : 0);
    m_progress->show();
}

QString FrmStatus::countText() const
{
    return m_count->text();
}

QString FrmStatus::statusText() const
{
    return m_status->text();
}

} // namespace ui
