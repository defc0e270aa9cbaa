// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

namespace ui {

// The small progress window of an import: "Status:" and the status text `Lblstat`. A text that
// ends in a percentage ("Reading Bidlo File...67%") also moves the progress bar beside it.
class FrmStatus : public QWidget
{
    Q_OBJECT

public:
    explicit FrmStatus(QWidget *parent = nullptr);

    void setStatusText(const QString &text);
    QString statusText() const;
    // The bar shows requestsDone of requestCount, under the status text ("Importing Data into
    // Quickbooks..."), with the count beside it.
    void setCount(qint64 requestsDone, qint64 requestCount);
    QString countText() const;

private:
    QLabel *m_status;
    QLabel *m_count;
    QProgressBar *m_progress;
};

} // namespace ui
