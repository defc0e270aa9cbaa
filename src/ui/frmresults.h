// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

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

// "Import Results...": one line per result record of the last import with the picture of its
// kind, and on request the request text that was sent and the response that came back. The
// records are read once, when the window opens; the texts at each button click, so they are
// always the last import's.
//
// What matters comes first: the counts line names the errors first; a filter (all, errors,
// warnings, information) and a search field narrow the list; the item query's answers (one per
// item asked for, most of them QuickBooks' "not found" warnings for a new job) stand folded under
// one line that says what they mean. A double click on a result shows that request and
// QuickBooks' answer to it side by side.
class FrmResults : public QWidget
{
    Q_OBJECT

public:
    explicit FrmResults(const qbxml::JobState &state, QWidget *parent = nullptr);

    void viewMessages();
    void viewRequest();
    void viewResponse();

    // Shows only the records of one kind (0 all, 1 information, 2 warnings, 3 errors) whose text
    // contains the search text (letter case aside).
    void setFilter(int kind, const QString &search);
    // The request with this id and QuickBooks' answer to it, side by side, in a window of their
    // own.
    void showRequestPair(const QString &requestId);

    // The pictures by kind: index 1 information, 2 warning, 3 error (index 0 is unused).
    const QList<QIcon> &icons() const { return m_icons; }

private:
    void buildControls();
    void layOutWindow();
    void fillTree();
    void applyFilter();
    void openRecord(QTreeWidgetItem *item);

    const qbxml::JobState &m_state;
    QList<QIcon> m_icons;
    QComboBox *m_filter;
    QLineEdit *m_search;
    QStackedWidget *m_stack;
    QTreeWidget *m_tree;
    XmlView *m_text;
    QList<QWidget *> m_buttons;
    QLabel *m_summary;
    QTreeWidgetItem *m_itemQueryGroup = nullptr;
    bool m_itemQueryHasErrors = false;
    QPointer<QWidget> m_pair;
};

} // namespace ui
