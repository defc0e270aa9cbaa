// SPDX-License-Identifier: GPL-3.0-or-later
#include "progresspanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>

namespace ui {

QString elapsedTimeText(qint64 milliseconds)
{
    // Negative durations count as zero, and milliseconds are truncated to whole seconds.
    const qint64 seconds = qMax<qint64>(0, milliseconds) / 1000;
    const QString secondsText = QStringLiteral("%1").arg(seconds % 60, 2, 10, QLatin1Char('0'));
    // Under an hour the minutes are not padded: 451000 ms gives "7:31". An hour or more pads them:
    // 3723000 ms is 3723 s, which gives "1:02:03".
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(secondsText);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(secondsText);
}

ProgressPanel::ProgressPanel(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ProgressPanel"));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("LblProgress"));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("PrgProgress"));
    m_bar->setFixedWidth(160);
    m_bar->setMaximumHeight(14);
    m_bar->setTextVisible(false);
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("LblElapsed"));
    // Once a second, showElapsed() refreshes the elapsed time while the clock runs.
    m_tick = new QTimer(this);
    m_tick->setInterval(1000);
    connect(m_tick, &QTimer::timeout, this, &ProgressPanel::showElapsed);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_elapsed);
    // The panel starts hidden; start() shows it and finish() hides it again.
    hide();
}

void ProgressPanel::start(const QString &text)
{
    // The clock starts before setText(), which calls showElapsed(), so the first time shown is
    // "0:00" rather than being skipped.
    m_clock.start();
    // A range of 0..0 draws the bar as busy; setText() below replaces it when the text ends in a
    // percentage.
    m_bar->setRange(0, 0);
    setText(text);
    showElapsed();
    m_tick->start();
    show();
}

void ProgressPanel::setText(const QString &text)
{
    m_text->setText(text);
    // One to three digits and a percent sign at the very end. "...67%" sets 67, "150%" is capped
    // at 100, and "67% done" does not match, so the bar stays busy.
    static const QRegularExpression percentage(QStringLiteral("(\\d{1,3})%$"));
    const QRegularExpressionMatch match = percentage.match(text);
    if (match.hasMatch()) {
        m_bar->setRange(0, 100);
        m_bar->setValue(qMin(match.captured(1).toInt(), 100));
    } else {
        m_bar->setRange(0, 0);
    }
    showElapsed();
}

void ProgressPanel::setCount(qint64 done, qint64 total)
{
    const QLocale locale;
    m_text->setText(QStringLiteral("Sending %1 of %2 requests")
                        .arg(locale.toString(done), locale.toString(total)));
    // The bar counts in thousandths: a range of ints holds any job.
    m_bar->setRange(0, 1000);
    // done is capped at total, and a total of zero shows an empty bar. For example, 120 of 3,080
    // gives 120 × 1000 / 3080 = 38 thousandths.
    m_bar->setValue(total > 0 ? int(qMin<qint64>(done, total) * 1000 / total) : 0);
    showElapsed();
}

void ProgressPanel::finish()
{
    m_tick->stop();
    // An invalid clock makes isRunning() false and stops showElapsed() from writing. The last
    // elapsed text stays in its label.
    m_clock.invalidate();
    hide();
}

QString ProgressPanel::text() const
{
    return m_text->text();
}

QString ProgressPanel::elapsedText() const
{
    return m_elapsed->text();
}

void ProgressPanel::showElapsed()
{
    if (m_clock.isValid())
        m_elapsed->setText(elapsedTimeText(m_clock.elapsed()));
}

} // namespace ui
