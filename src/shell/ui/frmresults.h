// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTreeWidget;

namespace shell {

struct AppState;

// "Import Results...": one line per result record of the last import with the picture of its
// kind, and on request the request text that was sent and the response that came back. The
// records are read once, when the window opens; the texts at each button click, so they are
// always the last import's.
class FrmResults : public QWidget
{
    Q_OBJECT

public:
    explicit FrmResults(const AppState &state, QWidget *parent = nullptr);

    void viewMessages();
    void viewRequest();
    void viewResponse();

    // The pictures by kind: index 1 information, 2 warning, 3 error (index 0 is unused).
    const QList<QIcon> &icons() const { return m_icons; }

private:
    void fillTree();

    const AppState &m_state;
    QList<QIcon> m_icons;
    QStackedWidget *m_stack;
    QTreeWidget *m_tree;
    QPlainTextEdit *m_text;
    QLabel *m_summary;
};

} // namespace shell
