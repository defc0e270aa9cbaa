// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qbxml {
struct JobState;
}

namespace ui {

class XmlView;

// "Import Results...": what the last import did, record by record, and on request the request
// text that was sent and the response that came back. The records are read once, when the window
// opens; the texts at each button click, so they are always the last import's.
//
// The summary comes first ("Created 23 items, 1 estimate ...; 0 failed."). Each line names its
// record and what happened to it ("Vendor Midwest Cabinet Co.: created"), with the picture of its
// kind: an answer that only means "new, so it is added" or "already in QuickBooks, used" is
// information, and the item query's answers stand folded in one line. A filter (all, errors,
// warnings, information, each with its count) and a search over the lines narrow the list; a
// switch shows QuickBooks' own status messages instead. A double click on a line shows its
// request and QuickBooks' answer side by side; the request and response views open at the
// selected line's request.
class FrmResults : public QWidget
{
    Q_OBJECT

public:
    explicit FrmResults(const qbxml::JobState &state, QWidget *parent = nullptr);

    void viewMessages();
    void viewRequest();
    void viewResponse();

    // Shows only the lines of one kind (0 all, 1 information, 2 warnings, 3 errors) whose text
    // contains the search text (letter case aside).
    void setFilter(int kind, const QString &search);
    // QuickBooks' own status messages, one per result record, instead of the lines in words.
    void setRawMessages(bool raw);
    // The request with this id and QuickBooks' answer to it, side by side, in a window of their
    // own.
    void showRequestPair(qint64 requestId);

    // The pictures by kind: index 1 information, 2 warning, 3 error (index 0 is unused).
    const QList<QIcon> &icons() const { return m_icons; }

private:
    void buildControls();
    void layOutWindow();
    void fillTree();
    void applyFilter();
    void openRecord(QTreeWidgetItem *item);
    qint64 selectedRequestId() const;
    void showDocument(const QString &text, const QString &emptyText);

    const qbxml::JobState &m_state;
    QList<QIcon> m_icons;
    QLabel *m_importSummary;
    QComboBox *m_filter;
    QLineEdit *m_search;
    QCheckBox *m_raw;
    QStackedWidget *m_stack;
    QTreeWidget *m_tree;
    XmlView *m_text;
    QList<QWidget *> m_buttons;
    QLabel *m_summary;
    QPointer<QWidget> m_pair;
};

} // namespace ui
