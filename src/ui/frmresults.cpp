// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmresults.h"

#include "common/programfolder.h"
#include "import/outcomes.h"
#include "qbxml/jobstate.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/windowplacement.h"
#include "ui/kit/xmlview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// What each line of the list carries.
constexpr int kindRole = Qt::UserRole;        // its kind, 1 to 3
// Each line's request id is read back by openRecord and selectedRequestId; a value of 0 or below
// means the line has no exchange to open and no place to jump to in a document.
constexpr int requestRole = Qt::UserRole + 1; // the request id of its record; 0 for none

// The item query's answers that only say whether QuickBooks holds an item: the outcome lines
// fold them into one line, and the list shows them under it.
bool isItemQueryAnswer(const qbxml::ResultRecord &record)
{
    // Only the ItemNonInventoryQuery answers with a Found or NotFound action are folded; any other
    // action of that request, such as an error, stays an ordinary line of its own.
    return record.requestKind == QLatin1String("ItemNonInventoryQuery")
        && (record.action == qbxml::RecordAction::Found
            || record.action == qbxml::RecordAction::NotFound);
}

// The word agrees with the number: counted(1, "error", "errors") gives "1 error", and counted(0,
// ...) or counted(3, ...) gives "0 errors" or "3 errors".
QString counted(qsizetype count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Two documents side by side: a request and QuickBooks' answer to it.
class FrmRequestPair : public QWidget
{
public:
    explicit FrmRequestPair(QWidget *parent)
        : QWidget(parent, Qt::Window)
    {
        setObjectName(QStringLiteral("FrmRequestPair"));
        setAttribute(Qt::WA_DeleteOnClose);
        closeOnEscape(this);
        setWindowIcon(applicationIcon());
        setFont(formFont());
        auto *splitter = new QSplitter(this);
        // The loop runs twice, so m_views holds the request view at index 0 and the response view
        // at index 1; showPair depends on that order.
        for (const char *side : {"Request", "Response"}) {
            auto *pane = new QWidget(splitter);
            auto *heading = new QLabel(QLatin1String(side), pane);
            heading->setFont(formFont());
            auto *view = new XmlView(pane);
            view->setObjectName(QStringLiteral("TxtView") + QLatin1String(side));
            auto *paneLayout = new QVBoxLayout(pane);
            paneLayout->setContentsMargins(0, 0, 0, 0);
            paneLayout->addWidget(heading);
            paneLayout->addWidget(view, 1);
            m_views.append(view);
        }
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(splitter);
        resize(1000, 520);
    }

    // An empty text on either side is replaced by the note, so a pane is never blank. Because the
    // window is reused, the title and both texts change with each call.
    void showPair(const QString &requestId, const QString &request, const QString &response)
    {
        setWindowTitle(QStringLiteral("Request and Response - RequestID ") + requestId);
        const QString gone = QStringLiteral(
            "This exchange is no longer kept: only the last import and the last query are.");
        m_views.at(0)->setSourceText(request.isEmpty() ? gone : request);
        m_views.at(1)->setSourceText(response.isEmpty() ? gone : response);
        QWidget::show();
        raise();
        activateWindow();
    }

private:
    QList<XmlView *> m_views;
};

} // namespace

FrmResults::FrmResults(const qbxml::JobState &state, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_state(state)
{
    setObjectName(QStringLiteral("FrmResults"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Import Results..."));
    closeOnEscape(this);
    setWindowIcon(applicationIcon());
    setFont(formFont());

    // The list is indexed by kind, so m_icons.at(3) is the error picture. Index 0 is an empty
    // icon, and fillTree treats a kind of 0, or 4 and above, as the end of the list.
    m_icons = {QIcon(),
               pictureIcon(QStringLiteral("information")),
               pictureIcon(QStringLiteral("warning")),
               pictureIcon(QStringLiteral("error"))};

    // The layout places the widgets that buildControls makes, so it must come second. fillTree
    // needs the filter, the summary labels and the switch to exist, and viewMessages then puts the
    // list page in front.
    buildControls();
    layOutWindow();
    resize(820, 500);
    fillTree();
    viewMessages();
}

void FrmResults::buildControls()
{
    // The import's outcome in plain words, from the same records as the lines.
    m_importSummary = new QLabel(this);
    m_importSummary->setObjectName(QStringLiteral("LblImportSummary"));
    QFont bold = m_importSummary->font();
    bold.setBold(true);
    m_importSummary->setFont(bold);
    m_importSummary->setWordWrap(true);
    m_importSummary->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("CboFilter"));
    m_filter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("TxtSearch"));
    m_search->setPlaceholderText(QStringLiteral("A record's name, or words of a message"));
    m_search->setClearButtonEnabled(true);
    m_raw = new QCheckBox(QStringLiteral("QuickBooks' &messages"), this);
    m_raw->setObjectName(QStringLiteral("ChkRawMessages"));
    m_raw->setToolTip(QStringLiteral("Every answer as QuickBooks gave it, with its request id"));
    // Because fillTree refills the filter with its signals blocked, the switch calls applyFilter
    // itself. That way the chosen kind and the search are applied again to the new lines.
    connect(m_filter, &QComboBox::currentIndexChanged, this, &FrmResults::applyFilter);
    connect(m_search, &QLineEdit::textChanged, this, &FrmResults::applyFilter);
    connect(m_raw, &QCheckBox::toggled, this, [this] {
        fillTree();
        applyFilter();
    });

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TV"));
    m_tree->setFont(formFont());
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setColumnCount(1);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
    // itemActivated fires on a double click or on Enter, depending on the platform.
    connect(m_tree, &QTreeWidget::itemActivated, this, &FrmResults::openRecord);
    // Ctrl+F in the list goes to the search field; in a document, to the document's find bar.
    auto *findInList
        = new QShortcut(QKeySequence::Find, m_tree, nullptr, nullptr, Qt::WidgetShortcut);
    connect(findInList, &QShortcut::activated, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });

    m_text = new XmlView(this);
    m_text->setObjectName(QStringLiteral("TxtView"));

    // Each button is tied to a member function through a pointer, so adding a button only takes a
    // new row in specs.
    struct ButtonSpec
    {
        const char *name;
        const char *caption;
        void (FrmResults::*action)();
    };
    const ButtonSpec specs[] = {
        {"CmdViewMessages", "View &Status Messages", &FrmResults::viewMessages},
        {"CmdViewXMLReq", "View XML Re&quest", &FrmResults::viewRequest},
        {"CmdViewXMLRes", "View XML Res&ponse", &FrmResults::viewResponse},
    };
    for (const ButtonSpec &spec : specs) {
        auto *button = new QPushButton(QLatin1String(spec.caption), this);
        button->setObjectName(QLatin1String(spec.name));
        connect(button, &QPushButton::clicked, this, spec.action);
        m_buttons.append(button);
    }
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("LblSummary"));
}

void FrmResults::layOutWindow()
{
    // The list page: the filter and the search above the tree, which they narrow.
    auto *listPage = new QWidget(this);
    auto *filterLabel = new QLabel(QStringLiteral("S&how:"), listPage);
    filterLabel->setBuddy(m_filter);
    auto *searchLabel = new QLabel(QStringLiteral("Sea&rch:"), listPage);
    searchLabel->setBuddy(m_search);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(m_filter);
    filterRow->addSpacing(12);
    filterRow->addWidget(searchLabel);
    filterRow->addWidget(m_search, 1);
    filterRow->addSpacing(12);
    filterRow->addWidget(m_raw);
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addLayout(filterRow);
    listLayout->addWidget(m_tree, 1);

    // The list and the text lie on top of each other; the buttons decide which is in front.
    m_stack = new QStackedWidget(this);
    // Page 0 is the list and page 1 the text. viewMessages selects the list by index, and
    // showDocument selects the text by widget.
    m_stack->addWidget(listPage);
    m_stack->addWidget(m_text);

    auto *buttons = new QHBoxLayout;
    for (QWidget *button : std::as_const(m_buttons))
        buttons->addWidget(button);
    buttons->addStretch(1);
    buttons->addWidget(m_summary);

    // Where the request and response logs of this import are (the user's data folder when the
    // program's own folder cannot be written); the text can be selected and copied.
    auto *logFolder = new QLabel(QStringLiteral("Log files: %1")
                                     .arg(QDir::toNativeSeparators(common::dataFolder())),
                                 this);
    logFolder->setObjectName(QStringLiteral("LblLogFolder"));
    logFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(m_importSummary);
    layout->addWidget(m_stack, 1);
    layout->addWidget(logFolder);
    layout->addLayout(buttons);

    // Tab: filter, search, the switch, the list (or text), then the buttons left to right.
    QList<QWidget *> order = {m_filter, m_search, m_raw, m_tree, m_text};
    // The widgets are chained in the order of the list, so the buttons follow m_text from left to
    // right.
    order.append(m_buttons);
    for (int index = 1; index < order.size(); ++index)
        setTabOrder(order.at(index - 1), order.at(index));
}

// The tree is rebuilt from the records on every call. Each record becomes one line through
// outcomeLines, except item query answers, which are gathered under one group line when the switch
// is off. The filter's counts and both summaries are reset from the same pass.
void FrmResults::fillTree()
{
    m_tree->clear();
    const QList<qbxml::ResultRecord> &results = m_state.results;
    const bool raw = m_raw->isChecked();
    // The counts are indexed by kind (1 information, 2 warning, 3 error). counts[0] is still
    // incremented but is left out of "All" and of the summary.
    int counts[4] = {0, 0, 0, 0};
    QTreeWidgetItem *itemQuery = nullptr;
    QList<qbxml::ResultRecord> itemQueryAnswers;
    for (const qbxml::ResultRecord &record : results) {
        // A kind without a picture ends the list; the lines added so far stay.
        if (int(record.kind) < 1 || int(record.kind) >= m_icons.size())
            break;
        // With the switch on, item query answers are not folded. Each one becomes a verbose line
        // of its own.
        if (!raw && isItemQueryAnswer(record)) {
            // The group stands where the first answer would have stood; its answers under it.
            if (!itemQuery)
                itemQuery = new QTreeWidgetItem(m_tree);
            itemQueryAnswers.append(record);
            const QString found = record.action == qbxml::RecordAction::Found
                ? QStringLiteral("in QuickBooks already")
                : QStringLiteral("not in QuickBooks, new");
            // Answers are added as information lines but are not counted. Only the group adds 1 to
            // counts[1], once, after the loop.
            auto *answer
                = new QTreeWidgetItem(itemQuery,
                                      {QStringLiteral("Item %1: %2").arg(record.recordName, found)});
            answer->setIcon(0, m_icons.at(1));
            answer->setData(0, kindRole, 1);
            answer->setData(0, requestRole, record.requestId);
            continue;
        }
        // outcomeLines is given one record at a time, so each record yields at most one line.
        // value(0) gives a default OutcomeLine if it yields none.
        const importing::OutcomeLine line
            = importing::outcomeLines({record},
                                      raw ? importing::Verbosity::Verbose
                                          : importing::Verbosity::Normal)
                  .value(0);
        const int kind = int(line.kind);
        auto *item = new QTreeWidgetItem(m_tree, {line.text});
        item->setIcon(0, m_icons.value(kind));
        item->setData(0, kindRole, kind);
        item->setData(0, requestRole, record.requestId);
        // The tooltip shows QuickBooks' own status message when there is one, and the line's text
        // otherwise.
        item->setToolTip(0, record.statusMessage.isEmpty() ? line.text : record.statusMessage);
        // The clamp keeps the index inside counts[4] whatever kind the line reports.
        ++counts[qBound(0, kind, 3)];
    }
    if (itemQuery) {
        // The group's text is built from all the folded answers at once, so it can summarise them,
        // for example as a count of found and new items.
        const importing::OutcomeLine line = importing::outcomeLines(itemQueryAnswers).value(0);
        itemQuery->setText(0, line.text);
        itemQuery->setIcon(0, m_icons.at(1));
        itemQuery->setData(0, kindRole, 1);
        itemQuery->setToolTip(0,
                              QStringLiteral("QuickBooks was asked for each item of the job: "
                                             "one it holds is modified or used, a new one is "
                                             "added. Unfold the line to see each item."));
        ++counts[1];
    }
    // The expand arrows are shown only when a group exists, because it is the only line with
    // children.
    m_tree->setRootIsDecorated(itemQuery != nullptr);

    // The filter's choices carry the counts of the lines they show.
    const int chosen = m_filter->currentIndex() < 0 ? 0 : m_filter->currentData().toInt();
    {
        // Clearing and refilling would emit currentIndexChanged on a half-built list and run
        // applyFilter on it; the blocker holds those signals until the end of the block.
        const QSignalBlocker blocker(m_filter);
        m_filter->clear();
        m_filter->addItem(QStringLiteral("All (%1)").arg(counts[1] + counts[2] + counts[3]), 0);
        m_filter->addItem(m_icons.at(3), QStringLiteral("Errors (%1)").arg(counts[3]), 3);
        m_filter->addItem(m_icons.at(2), QStringLiteral("Warnings (%1)").arg(counts[2]), 2);
        m_filter->addItem(m_icons.at(1), QStringLiteral("Information (%1)").arg(counts[1]), 1);
        // A kind no longer offered makes findData return -1, which qMax turns into index 0, "All".
        m_filter->setCurrentIndex(qMax(0, m_filter->findData(chosen)));
    }
    m_summary->setText(counted(counts[3], "error", "errors") + QStringLiteral(", ")
                       + counted(counts[2], "warning", "warnings") + QStringLiteral(", ")
                       + QString::number(counts[1]) + QStringLiteral(" information"));
    m_importSummary->setText(importing::summaryLine(results));
    // The plain-words summary is shown only when an import response exists.
    m_importSummary->setVisible(!m_state.importResponse.isEmpty());
    // Selects the first line so that the document buttons have a request to open at. With no
    // lines, topLevelItem(0) is null and nothing is selected.
    m_tree->setCurrentItem(m_tree->topLevelItem(0));
}

// Both signals are blocked so that the two changes trigger one applyFilter, run once below, rather
// than two.
void FrmResults::setFilter(int kind, const QString &search)
{
    const QSignalBlocker filterBlocker(m_filter);
    const QSignalBlocker searchBlocker(m_search);
    m_filter->setCurrentIndex(qMax(0, m_filter->findData(kind)));
    m_search->setText(search);
    applyFilter();
}

void FrmResults::setRawMessages(bool raw)
{
    // setChecked emits toggled only when the state changes, so the refill in buildControls runs
    // only then.
    m_raw->setChecked(raw);
}

void FrmResults::applyFilter()
{
    const int kind = m_filter->currentData().toInt();
    const QString search = m_search->text().trimmed();
    // A line matches when its kind is the chosen one (any kind when 0) and its text contains the
    // trimmed search, ignoring letter case.
    const auto matches = [&](const QTreeWidgetItem *item) {
        return (kind == 0 || item->data(0, kindRole).toInt() == kind)
            && (search.isEmpty() || item->text(0).contains(search, Qt::CaseInsensitive));
    };
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_tree->topLevelItem(row);
        if (item->childCount() == 0) {
            item->setHidden(!matches(item));
            continue;
        }
        // A group shows when it matches itself or holds answers that match; a search that
        // picks out answers unfolds it.
        int shown = 0;
        for (int child = 0; child < item->childCount(); ++child) {
            // When there is no search, every answer follows its group. So "Information" shows the
            // group with all its answers, and "Errors" hides both the group and its answers.
            const bool show = matches(item->child(child)) || (search.isEmpty() && matches(item));
            item->child(child)->setHidden(!show);
            shown += show ? 1 : 0;
        }
        // For example, a search for "oak" that matches one answer but not the group's own text
        // still shows the group, unfolded, with only that answer visible.
        item->setHidden(shown == 0 && !matches(item));
        item->setExpanded(!search.isEmpty() && shown > 0);
    }
}

void FrmResults::openRecord(QTreeWidgetItem *item)
{
    // Lines without a request id (0) open nothing.
    const qint64 requestId = item->data(0, requestRole).toLongLong();
    if (requestId > 0)
        showRequestPair(requestId);
}

qint64 FrmResults::selectedRequestId() const
{
    const QTreeWidgetItem *item = m_tree->currentItem();
    // A hidden current line counts as no selection, so a document does not jump to a request that
    // the filter has hidden.
    return item && !item->isHidden() ? item->data(0, requestRole).toLongLong() : 0;
}

void FrmResults::showRequestPair(qint64 requestId)
{
    // Request ids are unique for the whole run of the program: the id names one request, on the
    // import channel or on the query channel (the item query).
    const QString id = QString::number(requestId);
    // The import channel is searched first. The query channel is searched only when neither of its
    // texts holds the id.
    QString request = elementWithRequestId(m_state.importRequest, id);
    QString response = elementWithRequestId(m_state.importResponse, id);
    if (request.isEmpty() && response.isEmpty()) {
        request = elementWithRequestId(m_state.queryRequest, id);
        response = elementWithRequestId(m_state.queryResponse, id);
    }
    // The pair window deletes itself on close, which clears the QPointer, so a new window is made
    // next time; otherwise the open one is reused. m_pair only ever holds a FrmRequestPair, so the
    // cast below matches it.
    if (!m_pair)
        m_pair = new FrmRequestPair(this);
    static_cast<FrmRequestPair *>(m_pair.data())->showPair(id, request, response);
}

void FrmResults::viewMessages()
{
    m_stack->setCurrentIndex(0);
    m_tree->setFocus();
}

void FrmResults::showDocument(const QString &text, const QString &emptyText)
{
    // An empty document shows emptyText instead, and then the search for a request id below is
    // skipped.
    m_text->setSourceText(text.isEmpty() ? emptyText : text);
    m_stack->setCurrentWidget(m_text);
    m_text->setFocus();
    // The document opens at the selected line's request, found as the find bar finds it.
    const qint64 requestId = selectedRequestId();
    if (!text.isEmpty() && requestId > 0) {
        // The search text matches the requestID attribute exactly as it is written in the
        // document, for example requestID="12" for request 12.
        m_text->openFindBar();
        m_text->find(QStringLiteral("requestID=\"%1\"").arg(requestId));
    }
}

void FrmResults::viewRequest()
{
    // The document is read from the state at each click, so it is always the last import's.
    showDocument(m_state.importRequest, QStringLiteral("Request is Empty"));
}

void FrmResults::viewResponse()
{
    // Whatever the line ends of the response, the view shows each of its elements on a line.
    showDocument(m_state.importResponse, QStringLiteral("Response is Empty"));
}

} // namespace ui
