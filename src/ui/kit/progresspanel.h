// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QTimer;

namespace ui {

// A sign of life for long work, for a window's status bar: what is being done, a bar (a
// percentage at the end of the text, or a count of done out of a whole), and the time since the
// work began. Hidden while nothing runs.
class ProgressPanel : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressPanel(QWidget *parent = nullptr);

    // Shows the panel and starts the clock.
    void start(const QString &text);
    // The step being done. A text ending in a percentage ("Reading Bidlo File...67%") moves the
    // bar; any other text leaves it busy until a count arrives.
    void setText(const QString &text);
    // done out of total ("Sending 120 of 3,080 requests").
    void setCount(qint64 done, qint64 total);
    // Hides the panel.
    void finish();

    bool isRunning() const { return m_clock.isValid(); }
    QString text() const;
    QString elapsedText() const;

private:
    void showElapsed();

    QLabel *m_text;
    QProgressBar *m_bar;
    QLabel *m_elapsed;
    QTimer *m_tick;
    QElapsedTimer m_clock;
};

// Minutes and seconds ("0:07", "12:31"), hours when there are any ("1:02:03").
QString elapsedTimeText(qint64 milliseconds);

} // namespace ui
