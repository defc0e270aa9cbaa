// SPDX-License-Identifier: GPL-3.0-or-later
#include "frmresults.h"

#include "common/programfolder.h"
#include "import/outcomes.h"
#include "qbxml/jobstate.h"
#include "ui/kit/uiresources.h"
#include "ui/kit/xmlview.h"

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

// The kind of a line's record; 0 marks the item query's summary line.
constexpr int kindRole = Qt::UserRole;

bool isItemQueryAnswer(const qbxml::ResultRecord &record)
{
    return record.message.startsWith(QLatin1String("Item Query Request ["));
}

// What an answer of the item query says about its item: QuickBooks answers a name it does not
// hold with a "could not be found" warning (or, for an empty result, "did not find a matching
// object"), and one it holds with Status OK and the item.
enum class ItemAnswer { NewItem, Found, Warning, Error };

ItemAnswer meaningOf(const qbxml::ResultRecord &record)
{
    if (record.kind == qbxml::ResultKind::Error)
        return ItemAnswer::Error;
    if (record.message.contains(QLatin1String("could not be found"))
        || record.message.contains(QLatin1String("did not find a matching object")))
        return ItemAnswer::NewItem;
    return record.kind == qbxml::ResultKind::Information ? ItemAnswer::Found : ItemAnswer::Warning;
}

QString counted(int count, const char *one, const char *many)
{
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString requestIdOf(const QString &message)
{
    static const QRegularExpression pattern(QStringLiteral("\\[RequestID:([^\\]]*)\\]"));
    return pattern.match(message).captured(1);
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
        setWindowIcon(applicationIcon());
        setFont(formFont());
        auto *splitter = new QSplitter(this);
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
    setWindowIcon(applicationIcon());
    setFont(formFont());

    m_icons = {QIcon(),
               pictureIcon(QStringLiteral("information")),
               pictureIcon(QStringLiteral("warning")),
               pictureIcon(QStringLiteral("error"))};

    buildControls();
    layOutWindow();
    resize(760, 460);
    fillTree();
    m_tree->setCurrentIndex(QModelIndex());
    viewMessages();
}

void FrmResults::buildControls()
{
    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("CboFilter"));
    m_filter->addItem(QStringLiteral("All"), 0);
    m_filter->addItem(m_icons.at(3), QStringLiteral("Errors"), 3);
    m_filter->addItem(m_icons.at(2), QStringLiteral("Warnings"), 2);
    m_filter->addItem(m_icons.at(1), QStringLiteral("Information"), 1);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("TxtSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search the results"));
    m_search->setClearButtonEnabled(true);
    connect(m_filter, &QComboBox::currentIndexChanged, this, &FrmResults::applyFilter);
    connect(m_search, &QLineEdit::textChanged, this, &FrmResults::applyFilter);

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TV"));
    m_tree->setFont(formFont());
    m_tree->setHeaderHidden(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setColumnCount(1);
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->header()->setStretchLastSection(false);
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
    auto *listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addLayout(filterRow);
    listLayout->addWidget(m_tree, 1);

    // The list and the text lie on top of each other; the buttons decide which is in front.
    m_stack = new QStackedWidget(this);
    m_stack->addWidget(listPage);
    m_stack->addWidget(m_text);

    // Layouts keep the view filling the window above the row of buttons at every size.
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
    layout->addWidget(m_stack, 1);
    layout->addWidget(logFolder);
    layout->addLayout(buttons);

    // The import's outcome in plain words, from QuickBooks' answer.
    auto *importSummary = new QLabel(this);
    importSummary->setObjectName(QStringLiteral("LblImportSummary"));
    importSummary->setText(importing::summaryLine(m_state.results));
    importSummary->setVisible(!m_state.importResponse.isEmpty());
    layout->addWidget(importSummary);

    // Tab: filter, search, the list (or text), then the buttons left to right.
    QList<QWidget *> order = {m_filter, m_search, m_tree, m_text};
    order.append(m_buttons);
    for (int index = 1; index < order.size(); ++index)
        setTabOrder(order.at(index - 1), order.at(index));
}

void FrmResults::fillTree()
{
    int counts[4] = {0, 0, 0, 0};
    int itemAnswers[4] = {0, 0, 0, 0};
    int itemQueryAnswers = 0;
    for (const qbxml::ResultRecord &record : m_state.results) {
        const int kind = static_cast<int>(record.kind);
        // A kind without a picture ends the list; the lines added so far stay.
        if (kind < 1 || kind >= m_icons.size())
            break;
        QTreeWidgetItem *item;
        if (isItemQueryAnswer(record)) {
            // The group stands where the first answer would have stood.
            if (!m_itemQueryGroup) {
                m_itemQueryGroup = new QTreeWidgetItem(m_tree);
                m_itemQueryGroup->setData(0, kindRole, 0);
            }
            item = new QTreeWidgetItem(m_itemQueryGroup, {record.message});
            const ItemAnswer meaning = meaningOf(record);
            ++itemAnswers[int(meaning)];
            ++itemQueryAnswers;
            // Errors count as errors wherever they are; the expected answers the group line tells.
            if (meaning == ItemAnswer::Error || meaning == ItemAnswer::Warning)
                ++counts[kind];
        } else {
            item = new QTreeWidgetItem(m_tree, {record.message});
            ++counts[kind];
        }
        item->setIcon(0, m_icons.at(kind));
        item->setData(0, kindRole, kind);
    }

    if (m_itemQueryGroup) {
        QString text = QStringLiteral("Item query: ")
            + counted(itemAnswers[int(ItemAnswer::NewItem)], "new item", "new items")
            + QStringLiteral(", ") + QString::number(itemAnswers[int(ItemAnswer::Found)])
            + QStringLiteral(" found in QuickBooks");
        if (itemAnswers[int(ItemAnswer::Error)] > 0)
            text += QStringLiteral(", ")
                + counted(itemAnswers[int(ItemAnswer::Error)], "error", "errors");
        if (itemAnswers[int(ItemAnswer::Warning)] > 0)
            text += QStringLiteral(", ")
                + counted(itemAnswers[int(ItemAnswer::Warning)], "warning", "warnings");
        m_itemQueryGroup->setText(0, text);
        m_itemQueryHasErrors = itemAnswers[int(ItemAnswer::Error)] > 0;
        m_itemQueryGroup->setIcon(0, m_icons.at(m_itemQueryHasErrors ? 3 : 1));
        m_itemQueryGroup->setToolTip(0,
                                     QStringLiteral("QuickBooks' answers when asked for each item "
                                                    "of the job: \"not found\" means the import "
                                                    "adds the item."));
        // Folded: the answers are what a new job expects. An error in them is shown at once.
        m_itemQueryGroup->setExpanded(m_itemQueryHasErrors);
    }
    m_tree->setRootIsDecorated(m_itemQueryGroup != nullptr);

    QString summary = counted(counts[3], "error", "errors") + QStringLiteral(", ")
        + counted(counts[2], "warning", "warnings") + QStringLiteral(", ")
        + QString::number(counts[1]) + QStringLiteral(" information");
    if (itemQueryAnswers > 0)
        summary
            += QStringLiteral("; item query: ") + counted(itemQueryAnswers, "answer", "answers");
    m_summary->setText(summary);
}

void FrmResults::setFilter(int kind, const QString &search)
{
    const QSignalBlocker filterBlocker(m_filter);
    const QSignalBlocker searchBlocker(m_search);
    m_filter->setCurrentIndex(qMax(0, m_filter->findData(kind)));
    m_search->setText(search);
    applyFilter();
}

void FrmResults::applyFilter()
{
    const int kind = m_filter->currentData().toInt();
    const QString search = m_search->text().trimmed();
    const auto matches = [&](const QTreeWidgetItem *item) {
        return (kind == 0 || item->data(0, kindRole).toInt() == kind)
            && (search.isEmpty() || item->text(0).contains(search, Qt::CaseInsensitive));
    };
    for (int row = 0; row < m_tree->topLevelItemCount(); ++row) {
        QTreeWidgetItem *item = m_tree->topLevelItem(row);
        if (item != m_itemQueryGroup) {
            item->setHidden(!matches(item));
            continue;
        }
        int shown = 0;
        for (int child = 0; child < item->childCount(); ++child) {
            const bool show = matches(item->child(child));
            item->child(child)->setHidden(!show);
            shown += show ? 1 : 0;
        }
        item->setHidden(shown == 0);
        // Answers that a search or a filter picks out are shown unfolded.
        item->setExpanded(m_itemQueryHasErrors || (shown > 0 && (!search.isEmpty() || kind != 0)));
    }
}

void FrmResults::openRecord(QTreeWidgetItem *item)
{
    const QString requestId = requestIdOf(item->text(0));
    if (item == m_itemQueryGroup || requestId.isEmpty())
        return;
    showRequestPair(requestId);
}

void FrmResults::showRequestPair(const QString &requestId)
{
    // Request ids are unique for the whole run of the program: the id names one request, on the
    // import channel or on the query channel (the item query).
    QString request = elementWithRequestId(m_state.importRequest, requestId);
    QString response = elementWithRequestId(m_state.importResponse, requestId);
    if (request.isEmpty() && response.isEmpty()) {
        request = elementWithRequestId(m_state.queryRequest, requestId);
        response = elementWithRequestId(m_state.queryResponse, requestId);
    }
    if (!m_pair)
        m_pair = new FrmRequestPair(this);
    static_cast<FrmRequestPair *>(m_pair.data())->showPair(requestId, request, response);
}

void FrmResults::viewMessages()
{
    m_stack->setCurrentIndex(0);
    m_tree->setFocus();
}

void FrmResults::viewRequest()
{
    const QString &request = m_state.importRequest;
    m_text->setSourceText(request.isEmpty() ? QStringLiteral("Request is Empty") : request);
    m_stack->setCurrentWidget(m_text);
    m_text->setFocus();
}

void FrmResults::viewResponse()
{
    // Whatever the line ends of the response, the view shows each of its elements on a line.
    const QString &response = m_state.importResponse;
    m_text->setSourceText(response.isEmpty() ? QStringLiteral("Response is Empty") : response);
    m_stack->setCurrentWidget(m_text);
    m_text->setFocus();
}

} // namespace ui
