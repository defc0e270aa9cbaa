// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmresults.h"

#include "check/jobcheck.h"
#include "shell/appstate.h"
#include "uiresources.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell {

FrmResults::FrmResults(const AppState &state, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
{
    setObjectName(QStringLiteral("FrmResults"));
    // Closing the window deletes it, so a caller must not use its pointer after the user closes
    // it. Because m_state is a reference, the AppState must outlive the window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import Results..."));
    setWindowIcon(applicationIcon());
    setFont(formFont());

    // The list is indexed by a record's kind as an int: 0 has no picture, and 1, 2 and 3 have
    // pictures. fillTree takes the list's size of four as the bound for valid kinds and for its
    // counts.
    m_icons = {QIcon(),
               pictureIcon(QStringLiteral("information")),
               pictureIcon(QStringLiteral("warning")),
               pictureIcon(QStringLiteral("error"))};

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TV"));
    m_tree->setFont(formFont());
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setColumnCount(1);
    // The single column takes the width of its longest message and does not stretch, so a long
    // message gets a horizontal scroll bar.
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("TxtView"));
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(consoleFont());

    // The tree and the text lie on top of each other; the buttons decide which is in front.
    m_stack = new QStackedWidget(this);
    // The tree is added first, so it is page 0 and in front until a button picks the text.
    m_stack->addWidget(m_tree);
    m_stack->addWidget(m_text);

    auto *messagesButton = new QPushButton(QStringLiteral("View Status Messages"), this);
    messagesButton->setObjectName(QStringLiteral("CmdViewMessages"));
    auto *requestButton = new QPushButton(QStringLiteral("View XML Request"), this);
    requestButton->setObjectName(QStringLiteral("CmdViewXMLReq"));
    auto *responseButton = new QPushButton(QStringLiteral("View XML Response"), this);
    responseButton->setObjectName(QStringLiteral("CmdViewXMLRes"));
    connect(messagesButton, &QPushButton::clicked, this, &FrmResults::viewMessages);
    connect(requestButton, &QPushButton::clicked, this, &FrmResults::viewRequest);
    connect(responseButton, &QPushButton::clicked, this, &FrmResults::viewResponse);

    // Layouts keep the view filling the window above the row of buttons at every size.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(messagesButton);
    buttons->addWidget(requestButton);
    buttons->addWidget(responseButton);
    buttons->addStretch(1);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LblSummary"));
    buttons->addWidget(m_summary);

    // The import's outcome in plain words, from QuickBooks' answer.
    auto *importSummary = new QLabel(this);
    importSummary->setObjectName(QStringLiteral("LblImportSummary"));
    // The summary is worked out once, when the window opens. It stays hidden when there is no
    // response.
    importSummary->setText(check::summaryLine(check::countImport(m_state.importResponse)));
    importSummary->setVisible(!m_state.importResponse.isEmpty());

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_stack, 1);
    layout->addLayout(buttons);
    layout->addWidget(importSummary);

    resize(720, 420);
    fillTree();
    // Clearing the current index leaves no row marked as current when the window opens.
    m_tree->setCurrentIndex(QModelIndex());
    viewMessages();
}

void FrmResults::fillTree()
{
    // The counts are indexed by kind like m_icons. Index 0 is never counted, because kind 0 ends
    // the loop.
    int counts[4] = {0, 0, 0, 0};
    for (const qbxml::ResultRecord &record : m_state.results) {
        const int kind = static_cast<int>(record.kind);
        // A kind without a picture ends the list; the lines added so far stay.
        if (kind < 1 || kind >= m_icons.size())
            break;
        // Giving the tree as the parent appends the item as a top-level row, and the tree owns it.
        auto *item = new QTreeWidgetItem(m_tree, {record.message});
        item->setIcon(0, m_icons.at(kind));
        ++counts[kind];
    }
    // For example, counts of 2, 1 and 0 read "2 information, 1 warning, 0 errors". Only a count of
    // exactly 1 takes the singular.
    m_summary->setText(
        QStringLiteral("%1 information, %2 %3, %4 %5")
            .arg(counts[1])
            .arg(counts[2])
            .arg(counts[2] == 1 ? QStringLiteral("warning") : QStringLiteral("warnings"))
            .arg(counts[3])
            .arg(counts[3] == 1 ? QStringLiteral("error") : QStringLiteral("errors")));
}

void FrmResults::viewMessages()
{
    m_stack->setCurrentWidget(m_tree);
}

void FrmResults::viewRequest()
{
    // The request is read at each click, so the text is the one in the state at that moment.
    const QString &request = m_state.importRequest;
    m_text->setPlainText(request.isEmpty() ? QStringLiteral("Request is Empty") : request);
    m_stack->setCurrentWidget(m_text);
}

void FrmResults::viewResponse()
{
    // Whatever the line ends of the response, each of its lines is shown as a line.
    QString response = m_state.importResponse;
    // CR LF has to be replaced before a bare CR. Otherwise "a\r\nb" would turn into "a\n\nb", with
    // a blank line added. Traced: "a\r\nb\rc" becomes "a\nb\nc".
    response.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    response.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setPlainText(response.isEmpty() ? QStringLiteral("Response is Empty") : response);
    m_stack->setCurrentWidget(m_text);
}

} // namespace shell
