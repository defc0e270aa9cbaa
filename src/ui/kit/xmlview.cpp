// SPDX-License-Identifier: GPL-3.0-or-later
#include "xmlview.h"

#include "uiresources.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ui {

namespace {

// Each slice of layout or search work stops after this long, so window events wait no longer.
constexpr qint64 sliceMilliseconds = 12;
// Work between two looks at the clock: small enough that a slice does not overrun by much.
constexpr qsizetype layoutStep = 32 * 1024;
constexpr qsizetype searchStep = 256 * 1024;

// Only the names of these three attributes get the StatusName style in xmlLineStyles; the values
// of exactly these attributes get the severity colour chosen for the line.
bool isStatusAttribute(QStringView name)
{
    return name == QLatin1String("statusCode") || name == QLatin1String("statusSeverity")
        || name == QLatin1String("statusMessage");
}

// The colour for status values on a line comes from the first statusSeverity= on that line. The
// offset 16 skips the 15 characters of "statusSeverity=" and the opening quote. For example,
// statusSeverity="Error" leaves Error" and gives StatusError, and "Warning" matches the Warn
// prefix. A missing attribute, or any other value, gives StatusInfo.
XmlStyle severityStyle(QStringView line)
{
    const qsizetype at = line.indexOf(QLatin1String("statusSeverity="));
    if (at < 0)
        return XmlStyle::StatusInfo;
    const QStringView value = line.mid(at + 16);
    if (value.startsWith(QLatin1String("Error")))
        return XmlStyle::StatusError;
    if (value.startsWith(QLatin1String("Warn")))
        return XmlStyle::StatusWarning;
    return XmlStyle::StatusInfo;
}

// How a style is drawn. Bold and italic default to off, so most styles set only a colour.
struct StyleLook
{
    QColor colour;
    bool bold = false;
    bool italic = false;
};

// Only plain text follows the palette; every other style has a fixed colour. The return after the
// switch covers a value outside the enumeration.
StyleLook lookOf(XmlStyle style, const QPalette &palette)
{
    switch (style) {
    case XmlStyle::Text:
        return {palette.color(QPalette::Text)};
    case XmlStyle::Tag:
        return {QColor(0x1d, 0x4f, 0x91)};
    case XmlStyle::AttributeName:
        return {QColor(0x9a, 0x4d, 0x00)};
    case XmlStyle::AttributeValue:
        return {QColor(0x0b, 0x6e, 0x6e)};
    case XmlStyle::StatusName:
        return {QColor(0x9a, 0x4d, 0x00), true};
    case XmlStyle::StatusInfo:
        return {QColor(0x1a, 0x7f, 0x37), true};
    case XmlStyle::StatusWarning:
        return {QColor(0xb3, 0x59, 0x00), true};
    case XmlStyle::StatusError:
        return {QColor(0xc0, 0x16, 0x2b), true};
    case XmlStyle::Comment:
        return {QColor(0x6a, 0x73, 0x7d), false, true};
    }
    return {palette.color(QPalette::Text)};
}

} // namespace

// Splits one laid-out line into runs whose columns count from the start of the line. For example,
// <a x="1"> gives Tag "<a", Text " ", AttributeName "x", Text "=", AttributeValue "\"1\"" and Tag
// ">". A tag cut off at the end of the line simply stops where the line stops.
QList<XmlStyledPiece> xmlLineStyles(QStringView line)
{
    QList<XmlStyledPiece> pieces;
    // Empty runs are dropped, and a run that directly follows one of the same style is merged into
    // it. This keeps the number of pieces the painter walks small.
    const auto add = [&pieces](qsizetype start, qsizetype end, XmlStyle style) {
        if (end <= start)
            return;
        if (!pieces.isEmpty() && pieces.last().style == style
            && pieces.last().start + pieces.last().length == start)
            pieces.last().length += end - start;
        else
            pieces.append({start, end - start, style});
    };
    // Computed once, so every status attribute value on the line shares the same colour.
    const XmlStyle severity = severityStyle(line);
    const qsizetype size = line.size();
    qsizetype index = 0;
    while (index < size) {
        // Character data runs up to the next '<', or to the end of the line if there is none.
        if (line.at(index) != QLatin1Char('<')) {
            qsizetype end = line.indexOf(QLatin1Char('<'), index);
            if (end < 0)
                end = size;
            add(index, end, XmlStyle::Text);
            index = end;
            continue;
        }
        const QStringView rest = line.mid(index);
        // Comments, declarations and processing instructions are drawn whole in the Comment style.
        // If the terminator is not on this line, the piece runs to the end of the line, so each
        // line of a multi-line comment is styled on its own.
        if (rest.startsWith(QLatin1String("<!")) || rest.startsWith(QLatin1String("<?"))) {
            const QLatin1String terminator(rest.startsWith(QLatin1String("<!--")) ? "-->" : ">");
            const qsizetype found = line.indexOf(terminator, index + 2);
            const qsizetype end = found < 0 ? size : found + terminator.size();
            add(index, end, XmlStyle::Comment);
            index = end;
            continue;
        }
        // A tag: "<" or "</", its name, its attributes, then ">" or "/>".
        qsizetype position = index + 1;
        // The tag name stops at white space, '>', or a '/' that is not right after '<'. So "</a>"
        // keeps the slash in "</a", while "<a/>" stops before it.
        while (position < size && !line.at(position).isSpace()
               && line.at(position) != QLatin1Char('>')
               && !(line.at(position) == QLatin1Char('/') && position > index + 1))
            ++position;
        add(index, position, XmlStyle::Tag);
        // The attribute loop ends after the '>' that closes the tag. If the line ends first, the
        // loop ends at the line's end.
        while (position < size) {
            const QChar character = line.at(position);
            if (character.isSpace()) {
                add(position, position + 1, XmlStyle::Text);
                ++position;
            } else if (character == QLatin1Char('>')) {
                add(position, position + 1, XmlStyle::Tag);
                ++position;
                break;
            } else if (character == QLatin1Char('/')) {
                add(position, position + 1, XmlStyle::Tag);
                ++position;
            } else {
                // An attribute name runs up to '=', white space or '>'.
                qsizetype nameEnd = position;
                while (nameEnd < size && line.at(nameEnd) != QLatin1Char('=')
                       && !line.at(nameEnd).isSpace() && line.at(nameEnd) != QLatin1Char('>'))
                    ++nameEnd;
                const bool status = isStatusAttribute(line.mid(position, nameEnd - position));
                add(position, nameEnd, status ? XmlStyle::StatusName : XmlStyle::AttributeName);
                position = nameEnd;
                // The '=' between a name and its value is drawn as plain text.
                if (position < size && line.at(position) == QLatin1Char('=')) {
                    add(position, position + 1, XmlStyle::Text);
                    ++position;
                }
                // A quoted value runs to the next quote of the same kind. An unclosed value runs
                // to the end of the line. An unquoted value is not consumed here, so the next turn
                // of the loop styles it as a name.
                if (position < size
                    && (line.at(position) == QLatin1Char('"')
                        || line.at(position) == QLatin1Char('\''))) {
                    const qsizetype closing = line.indexOf(line.at(position), position + 1);
                    const qsizetype valueEnd = closing < 0 ? size : closing + 1;
                    add(position, valueEnd, status ? severity : XmlStyle::AttributeValue);
                    position = valueEnd;
                }
            }
        }
        // Scanning resumes after the tag, or at the line's end if the tag was cut off.
        index = position;
    }
    return pieces;
}

// The text itself: draws only the lines on screen, with their numbers in a margin on the left.
class XmlTextArea : public QAbstractScrollArea
{
public:
    // Reads the view's formatter, search query, matches and current match directly. Each time the
    // view replaces its formatter, reset() must be called before the next paint.
    explicit XmlTextArea(XmlView *view)
        : QAbstractScrollArea(view)
        , m_view(view)
    {
        setObjectName(QStringLiteral("XmlText"));
        setFont(consoleFont());
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setCursor(Qt::IBeamCursor);
        viewport()->setBackgroundRole(QPalette::Base);
        viewport()->setAutoFillBackground(true);
        // The vertical scroll bar counts lines, not pixels: its value is the index of the first
        // line on screen.
        verticalScrollBar()->setSingleStep(1);
    }

    // A place in the laid-out text. The ordering by line, then column, lets std::minmax put the
    // anchor and cursor in text order, whichever way the selection was dragged.
    struct Position
    {
        qsizetype line = 0;
        qsizetype column = 0;
        friend bool operator==(const Position &, const Position &) = default;
        friend bool operator<(const Position &a, const Position &b)
        {
            return a.line < b.line || (a.line == b.line && a.column < b.column);
        }
    };

    // Clears everything measured from the previous text: the widest line, the selection and both
    // scroll positions.
    void reset()
    {
        m_longestLine = 0;
        m_measuredLines = 0;
        m_anchor = m_cursor = {};
        verticalScrollBar()->setValue(0);
        horizontalScrollBar()->setValue(0);
        updateScrollBars();
    }

    // Called as lines arrive: the scroll ranges grow with them.
    void linesAdded()
    {
        // Only lines not yet measured are scanned, so each call costs little while layout goes on.
        const XmlFormatter &formatter = *m_view->m_formatter;
        const std::vector<qsizetype> &starts = formatter.lineStarts();
        const qsizetype count = formatter.lineCount();
        // The scan restarts at the last line measured before, because that line may have grown
        // since the previous call.
        for (qsizetype line = qMax<qsizetype>(0, m_measuredLines - 1); line < count; ++line) {
            // A line ends one character before the next line's start, which skips the "\n"; the
            // last line ends at the end of the text. For example, with starts {0, 5, 12} and a
            // text of 20 characters, the lengths are 4, 6 and 8.
            const qsizetype end
                = line + 1 < count ? starts[size_t(line + 1)] - 1 : formatter.text().size();
            m_longestLine = qMax(m_longestLine, end - starts[size_t(line)]);
        }
        m_measuredLines = count;
        updateScrollBars();
        viewport()->update();
    }

    // The anchor is the fixed end of the selection and the cursor is the moving end; they are
    // equal when nothing is selected.
    void select(Position anchor, Position cursor)
    {
        m_anchor = anchor;
        m_cursor = cursor;
        viewport()->update();
    }

    // Scrolls so that the line is in the middle and the column on screen.
    void showPosition(Position position)
    {
        // The view moves vertically only when the line is off screen, and then puts the line in
        // the middle. The scroll bar clamps values near either end.
        const int visible = visibleLines();
        if (position.line < firstLine() || position.line >= firstLine() + visible)
            verticalScrollBar()->setValue(int(position.line - visible / 2));
        const int x = int(qreal(position.column) * charWidth());
        QScrollBar *horizontal = horizontalScrollBar();
        const int textWidth = viewport()->width() - gutterWidth();
        // The view scrolls sideways when the column is left of the view or within four characters
        // of its right edge, and then puts the column a third of the way in. For example, with a
        // text width of 600 and x = 1000, the value becomes 800.
        if (x < horizontal->value() || x > horizontal->value() + textWidth - int(4 * charWidth()))
            horizontal->setValue(qMax(0, x - textWidth / 3));
        viewport()->update();
    }

    qsizetype firstLine() const { return verticalScrollBar()->value(); }

    // Multi-line selections include the "\n" between lines, since the offsets index the laid-out
    // text directly.
    QString selectedText() const
    {
        auto [from, to] = std::minmax(m_anchor, m_cursor);
        return m_view->m_formatter->text().mid(offsetOf(from), offsetOf(to) - offsetOf(from));
    }

protected:
    // Only the lines and columns on screen are drawn, so painting cost does not grow with the
    // document.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(viewport());
        const XmlFormatter &formatter = *m_view->m_formatter;
        const int lineHeight = this->lineHeight();
        const qreal charWidth = this->charWidth();
        const int gutter = gutterWidth();
        const int scrollX = horizontalScrollBar()->value();
        const qsizetype first = firstLine();
        // The extra line covers a partly visible line at the bottom.
        const qsizetype last = qMin(formatter.lineCount(), first + visibleLines() + 1);
        const qsizetype firstColumn = qsizetype(scrollX / charWidth);
        // Two extra columns cover partly visible characters at both edges.
        const qsizetype columns = qsizetype((viewport()->width() - gutter) / charWidth) + 2;
        const QFontMetrics metrics(font());
        auto [selectionFrom, selectionTo] = std::minmax(m_anchor, m_cursor);
        const std::vector<qsizetype> &matches = m_view->m_matches;
        const qsizetype queryLength = m_view->m_query.size();

        // The clip keeps text that is scrolled sideways from drawing over the line-number margin.
        painter.setClipRect(gutter, 0, viewport()->width() - gutter, viewport()->height());
        for (qsizetype line = first; line < last; ++line) {
            const int top = int(line - first) * lineHeight;
            const int baseline = top + metrics.ascent();
            const QString text = formatter.line(line);
            // Four pixels of padding separate the margin from the first column.
            const auto columnX = [&](qsizetype column) {
                return gutter + 4 + qreal(column) * charWidth - scrollX;
            };
            const auto fill = [&](qsizetype from, qsizetype to, const QColor &colour) {
                if (to > from)
                    painter.fillRect(QRectF(columnX(from),
                                            top,
                                            qreal(to - from) * charWidth,
                                            lineHeight),
                                     colour);
            };
            // A line that the selection passes through is filled one column past its end, which
            // shows that its newline is selected too.
            if (selectionFrom.line <= line && line <= selectionTo.line
                && selectionFrom != selectionTo) {
                const qsizetype from = line == selectionFrom.line ? selectionFrom.column : 0;
                const qsizetype to
                    = line == selectionTo.line ? selectionTo.column : text.size() + 1;
                QColor selection = palette().color(QPalette::Highlight);
                selection.setAlpha(80);
                fill(from, to, selection);
            }
            // The matches of the search on this line, the selected one stronger.
            if (queryLength > 0 && !matches.empty()) {
                // Matches are offsets into text() and sorted ascending. The binary search finds
                // the first match on this line, and the loop stops past the line's newline.
                const qsizetype lineStart = formatter.lineStarts()[size_t(line)];
                auto match = std::lower_bound(matches.begin(), matches.end(), lineStart);
                for (; match != matches.end() && *match < lineStart + text.size() + 1; ++match) {
                    // The current match is recognised by its offset, so it is drawn in the
                    // stronger colour.
                    const bool current
                        = m_view->m_current >= 0 && *match == matches[size_t(m_view->m_current)];
                    fill(*match - lineStart,
                         *match - lineStart + queryLength,
                         current ? QColor(0xff, 0xb8, 0x4d) : QColor(0xff, 0xf1, 0x9c));
                }
            }
            // Only the columns on screen are drawn: a line can be very long.
            for (const XmlStyledPiece &piece : xmlLineStyles(text)) {
                // Each styled piece is cut to the visible columns before any text is drawn.
                const qsizetype from = qMax(piece.start, firstColumn);
                const qsizetype to = qMin(piece.start + piece.length, firstColumn + columns);
                if (to <= from)
                    continue;
                const StyleLook look = lookOf(piece.style, palette());
                QFont pieceFont = font();
                pieceFont.setBold(look.bold);
                pieceFont.setItalic(look.italic);
                painter.setFont(pieceFont);
                painter.setPen(look.colour);
                // Text is drawn in chunks of at most 256 characters. Each chunk is placed at its
                // own column times the fractional character width, so positions do not drift along
                // a long line.
                for (qsizetype column = from; column < to; column += 256) {
                    const qsizetype length = qMin<qsizetype>(256, to - column);
                    painter.drawText(QPointF(columnX(column), baseline), text.mid(column, length));
                }
            }
        }

        // The line numbers.
        painter.setClipping(false);
        // The margin is painted after the text, with clipping off, so it covers the left edge.
        painter.fillRect(QRect(0, 0, gutter, viewport()->height()), QColor(0xf0, 0xf2, 0xf5));
        painter.setFont(font());
        painter.setPen(QColor(0x8a, 0x92, 0x9c));
        for (qsizetype line = first; line < last; ++line) {
            const int top = int(line - first) * lineHeight;
            // Numbers are right-aligned, six pixels short of the margin's edge, and count from 1.
            painter.drawText(QRect(0, top, gutter - 6, lineHeight),
                             Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(line + 1));
        }
    }

    // Page steps and scroll ranges depend on the viewport's size, so they are recomputed after the
    // resize.
    void resizeEvent(QResizeEvent *event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        updateScrollBars();
    }

    // A Shift+click extends the selection from the existing anchor; a plain click starts a new,
    // empty selection.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        const Position position = positionAt(event->position().toPoint());
        select(event->modifiers() & Qt::ShiftModifier ? m_anchor : position, position);
    }

    // Dragging with the left button moves only the cursor end.
    void mouseMoveEvent(QMouseEvent *event) override
    {
        if (event->buttons() & Qt::LeftButton)
            select(m_anchor, positionAt(event->position().toPoint()));
    }

    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        // A double click selects the whole line.
        const Position position = positionAt(event->position().toPoint());
        select({position.line, 0}, {position.line, m_view->m_formatter->line(position.line).size()});
    }

    // The document start and end keys only scroll. Other keys, such as the arrows and page keys,
    // are handled by the base class.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Copy)) {
            const QString text = selectedText();
            if (!text.isEmpty())
                QApplication::clipboard()->setText(text);
        } else if (event->matches(QKeySequence::SelectAll)) {
            const qsizetype lines = m_view->m_formatter->lineCount();
            // Selects from the start of the first line to the end of the last.
            select({}, {qMax<qsizetype>(0, lines - 1), m_view->m_formatter->line(lines - 1).size()});
        } else if (event->matches(QKeySequence::MoveToStartOfDocument)) {
            verticalScrollBar()->setValue(0);
        } else if (event->matches(QKeySequence::MoveToEndOfDocument)) {
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        } else {
            QAbstractScrollArea::keyPressEvent(event);
        }
    }

    // Painting reads the scroll bar values itself, so scrolling only needs a repaint rather than a
    // shift of pixels.
    void scrollContentsBy(int, int) override { viewport()->update(); }

private:
    int lineHeight() const { return QFontMetrics(font()).height(); }
    // Text is drawn in a fixed-width font; the width of a character is not a whole number of
    // pixels, so positions are kept as fractions.
    qreal charWidth() const
    {
        // The width of 'M' in the fixed-width font. The minimum of 1 keeps positionAt and
        // paintEvent from dividing by zero.
        return qMax<qreal>(1.0, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('M')));
    }
    // Counts whole lines only, and at least 1, so page steps and centring never use zero.
    int visibleLines() const { return qMax(1, viewport()->height() / lineHeight()); }
    // Sized for the digits of the line count, with room for at least two digits. For example,
    // 12,345 lines give 5 digit widths plus 14 pixels.
    int gutterWidth() const
    {
        const qsizetype lines = qMax<qsizetype>(10, m_view->m_formatter->lineCount());
        const int digits = int(QString::number(lines).size());
        return QFontMetrics(font()).horizontalAdvance(QLatin1Char('9')) * digits + 14;
    }

    void updateScrollBars()
    {
        const qsizetype lines = m_view->m_formatter->lineCount();
        QScrollBar *vertical = verticalScrollBar();
        vertical->setPageStep(visibleLines());
        // The maximum lets the last line sit at the bottom of the view rather than the top.
        vertical->setRange(0, int(qMax<qsizetype>(0, lines - visibleLines())));
        QScrollBar *horizontal = horizontalScrollBar();
        const int textWidth = viewport()->width() - gutterWidth() - 4;
        horizontal->setPageStep(qMax(1, textWidth));
        horizontal->setSingleStep(int(charWidth() * 4));
        // The range covers the longest line plus two characters, converted to pixels, minus the
        // visible text width.
        horizontal->setRange(0, qMax(0, int(qreal(m_longestLine + 2) * charWidth()) - textWidth));
    }

    // Maps a point to the nearest character boundary. The line is clamped to the text, and the
    // column is clamped to the line's length. For example, with a character width of 8 and x = 13,
    // (13 + 4) / 8 gives column 2.
    Position positionAt(QPoint point) const
    {
        const XmlFormatter &formatter = *m_view->m_formatter;
        if (formatter.lineCount() == 0)
            return {};
        const qsizetype line = std::clamp<qsizetype>(firstLine() + point.y() / lineHeight(),
                                                     0,
                                                     formatter.lineCount() - 1);
        const int x = point.x() - gutterWidth() - 4 + horizontalScrollBar()->value();
        const qsizetype column
            = std::clamp<qsizetype>(qsizetype((x + charWidth() / 2) / charWidth()),
                                    0,
                                    formatter.line(line).size());
        return {line, column};
    }

    // Converts a position to an offset into text() by adding the column to the line's start. The
    // line is clamped to the last one.
    qsizetype offsetOf(Position position) const
    {
        const XmlFormatter &formatter = *m_view->m_formatter;
        if (formatter.lineCount() == 0)
            return 0;
        return formatter.lineStarts()[size_t(qMin(position.line, formatter.lineCount() - 1))]
            + position.column;
    }

    XmlView *m_view;
    // Width of the widest line seen, in characters; it sets the horizontal scroll range.
    qsizetype m_longestLine = 0;
    // How many lines linesAdded has already measured.
    qsizetype m_measuredLines = 0;
    Position m_anchor;
    Position m_cursor;
};

XmlView::XmlView(QWidget *parent)
    : QWidget(parent)
    , m_formatter(std::make_unique<XmlFormatter>())
{
    m_area = new XmlTextArea(this);

    // The find bar stays hidden until openFindBar.
    m_findBar = new QWidget(this);
    m_findBar->setObjectName(QStringLiteral("FindBar"));
    auto *findLabel = new QLabel(QStringLiteral("F&ind:"), m_findBar);
    m_findField = new QLineEdit(m_findBar);
    m_findField->setObjectName(QStringLiteral("TxtFind"));
    m_findField->setClearButtonEnabled(true);
    findLabel->setBuddy(m_findField);
    m_previousButton = new QPushButton(QStringLiteral("Pre&vious"), m_findBar);
    m_previousButton->setObjectName(QStringLiteral("CmdFindPrevious"));
    m_nextButton = new QPushButton(QStringLiteral("&Next"), m_findBar);
    m_nextButton->setObjectName(QStringLiteral("CmdFindNext"));
    m_matchCount = new QLabel(m_findBar);
    m_matchCount->setObjectName(QStringLiteral("LblMatches"));
    m_matchCount->setMinimumWidth(120);
    auto *closeButton = new QPushButton(QStringLiteral("Close"), m_findBar);
    closeButton->setObjectName(QStringLiteral("CmdFindClose"));
    auto *findLayout = new QHBoxLayout(m_findBar);
    findLayout->setContentsMargins(0, 0, 0, 0);
    findLayout->addWidget(findLabel);
    findLayout->addWidget(m_findField, 1);
    findLayout->addWidget(m_previousButton);
    findLayout->addWidget(m_nextButton);
    findLayout->addWidget(m_matchCount);
    findLayout->addWidget(closeButton);
    m_findBar->hide();

    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblViewStatus"));
    QPalette muted = m_status->palette();
    muted.setColor(QPalette::WindowText, QColor(0x4a, 0x55, 0x68));
    m_status->setPalette(muted);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_findBar);
    layout->addWidget(m_area, 1);
    layout->addWidget(m_status);
    // Focus given to the view goes to the text area, where the copy and select-all keys are
    // handled.
    setFocusProxy(m_area);

    // A zero interval fires whenever the event loop is idle, so slices of work alternate with
    // window events.
    m_layoutTimer = new QTimer(this);
    m_layoutTimer->setInterval(0);
    connect(m_layoutTimer, &QTimer::timeout, this, &XmlView::layOutSlice);
    m_searchTimer = new QTimer(this);
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &XmlView::searchSlice);

    // Every edit of the query restarts the search from the beginning.
    connect(m_findField, &QLineEdit::textChanged, this, &XmlView::find);
    // Shift+Return steps backwards, and plain Return steps forwards.
    connect(m_findField, &QLineEdit::returnPressed, this, [this] {
        if (QApplication::keyboardModifiers() & Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
    });
    connect(m_nextButton, &QPushButton::clicked, this, &XmlView::findNext);
    connect(m_previousButton, &QPushButton::clicked, this, &XmlView::findPrevious);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        m_findBar->hide();
        m_area->setFocus();
    });

    // WidgetWithChildrenShortcut limits these shortcuts to times when focus is inside this view.
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        new QShortcut(keys, this, action, Qt::WidgetWithChildrenShortcut);
    };
    shortcut(QKeySequence::Find, [this] { openFindBar(); });
    shortcut(QKeySequence::FindNext, [this] { findNext(); });
    shortcut(QKeySequence::FindPrevious, [this] { findPrevious(); });
    // Escape only acts while the find bar is shown.
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (m_findBar->isVisible()) {
            m_findBar->hide();
            m_area->setFocus();
        }
    });
    showStatus();
    showMatchCount();
}

XmlView::~XmlView() = default;

void XmlView::setSourceText(const QString &source)
{
    // The old formatter is replaced, so the area must be reset before anything paints.
    m_formatter = std::make_unique<XmlFormatter>(source);
    m_area->reset();
    m_layoutTimer->start();
    // The first screenful shows at once; the rest follows between window events.
    layOutSlice();
    // The current query is run again over the new text, from an empty list of matches.
    find(m_query);
}

QString XmlView::text() const
{
    // While layout goes on, this is only the part laid out so far.
    return m_formatter->text();
}

qsizetype XmlView::lineCount() const
{
    return m_formatter->lineCount();
}

QString XmlView::line(qsizetype index) const
{
    return m_formatter->line(index);
}

bool XmlView::isLayingOut() const
{
    return !m_formatter->isDone();
}

bool XmlView::isSearching() const
{
    return m_searchTimer->isActive();
}

qsizetype XmlView::firstVisibleLine() const
{
    return m_area->firstLine();
}

// Each call to formatMore lays out at least layoutStep characters. Calls repeat until the source
// is done or the slice's time is used up.
void XmlView::layOutSlice()
{
    QElapsedTimer clock;
    clock.start();
    while (!m_formatter->formatMore(layoutStep) && clock.elapsed() < sliceMilliseconds) {
    }
    m_area->linesAdded();
    showStatus();
    // Once the source is done, the timer stops and layoutFinished is emitted.
    if (m_formatter->isDone()) {
        m_layoutTimer->stop();
        emit layoutFinished();
    }
    // A search waits for complete lines; new ones have come.
    if (!m_query.isEmpty() && !m_searchTimer->isActive() && m_searchedUpTo < searchableLength())
        m_searchTimer->start();
}

void XmlView::showStatus()
{
    const QLocale locale;
    // The percentage is truncated, so a progress of 0.456 shows 45 %.
    if (!m_formatter->isDone()) {
        m_status->setText(QStringLiteral("Laying out the document... %1 %")
                              .arg(int(m_formatter->progress() * 100)));
    } else {
        const qsizetype lines = m_formatter->lineCount();
        // Line counts are written with the locale's digit grouping.
        m_status->setText(lines == 1
                              ? QStringLiteral("1 line")
                              : locale.toString(qlonglong(lines)) + QStringLiteral(" lines"));
    }
}

void XmlView::openFindBar()
{
    m_findBar->show();
    m_findField->setFocus(Qt::ShortcutFocusReason);
    // Selecting the old query lets typing replace it.
    m_findField->selectAll();
}

qsizetype XmlView::searchableLength() const
{
    // While the layout goes on, its last line may still grow: it is searched once complete.
    const XmlFormatter &formatter = *m_formatter;
    // Before layout has produced any line, nothing is searchable; once it is done, the whole text
    // is.
    if (formatter.isDone() || formatter.lineCount() == 0)
        return formatter.isDone() ? formatter.text().size() : 0;
    // While layout goes on, the search stops at the start of the last line, which excludes that
    // line.
    return formatter.lineStarts().back();
}

void XmlView::find(const QString &query)
{
    // Signals are blocked while the field is updated, because its textChanged signal would call
    // find again.
    if (m_findField->text() != query) {
        const QSignalBlocker blocker(m_findField);
        m_findField->setText(query);
    }
    m_query = query;
    m_matches.clear();
    m_searchedUpTo = 0;
    m_current = -1;
    m_searchTimer->stop();
    // The first slice runs at once, so short documents show their matches without waiting for the
    // timer.
    if (!m_query.isEmpty()) {
        m_searchTimer->start();
        searchSlice();
    }
    showMatchCount();
    m_area->viewport()->update();
}

// A case-insensitive search over the searchable part of the laid-out text. It resumes from
// m_searchedUpTo and works in steps until the slice's time runs out.
void XmlView::searchSlice()
{
    const QString &text = m_formatter->text();
    const QStringView searchable = QStringView(text).left(searchableLength());
    QElapsedTimer clock;
    clock.start();
    while (m_searchedUpTo < searchable.size() && clock.elapsed() < sliceMilliseconds) {
        const qsizetype stop = qMin(searchable.size(), m_searchedUpTo + searchStep);
        // A match may start in this step and end after it.
        const QStringView window
            = searchable.left(qMin(searchable.size(), stop + m_query.size() - 1));
        qsizetype found = window.indexOf(m_query, m_searchedUpTo, Qt::CaseInsensitive);
        // Only matches that start inside this step are kept; later ones are found by the next
        // step.
        while (found >= 0 && found < stop) {
            m_matches.push_back(found);
            found = window.indexOf(m_query, found + m_query.size(), Qt::CaseInsensitive);
        }
        // Matches do not overlap: the next step starts after the last one found.
        m_searchedUpTo = m_matches.empty() ? stop : qMax(stop, m_matches.back() + m_query.size());
    }
    // The search counts as finished only when it has caught up with the text and layout is done as
    // well. Otherwise layOutSlice restarts the stopped timer when more lines arrive.
    const bool finished = m_searchedUpTo >= searchable.size() && !isLayingOut();
    if (m_searchedUpTo >= searchable.size())
        m_searchTimer->stop();
    // The first match comes into view as soon as it is found.
    if (m_current < 0 && !m_matches.empty())
        goToMatch(0);
    showMatchCount();
    m_area->viewport()->update();
    if (finished)
        emit searchFinished();
}

// The count is shown as "3 of 120". A trailing "..." shows while layout or search is still
// running, because more matches may come.
void XmlView::showMatchCount()
{
    const QLocale locale;
    const bool complete = !isSearching() && !isLayingOut();
    const bool any = !m_matches.empty();
    m_previousButton->setEnabled(any);
    m_nextButton->setEnabled(any);
    if (m_query.isEmpty())
        m_matchCount->clear();
    else if (!any)
        m_matchCount->setText(complete ? QStringLiteral("No matches")
                                       : QStringLiteral("Searching..."));
    else
        m_matchCount->setText(QStringLiteral("%1 of %2%3")
                                  .arg(locale.toString(qlonglong(m_current + 1)),
                                       locale.toString(qlonglong(m_matches.size())),
                                       complete ? QString() : QStringLiteral("..."))
                                  .trimmed());
}

// Steps to the next match, wrapping to the first after the last. From no current match, it goes to
// the first.
void XmlView::findNext()
{
    if (m_matches.empty())
        return;
    goToMatch((m_current + 1) % qsizetype(m_matches.size()));
}

// Steps back, wrapping from the first match, or from none, to the last.
void XmlView::findPrevious()
{
    if (m_matches.empty())
        return;
    goToMatch(m_current <= 0 ? qsizetype(m_matches.size()) - 1 : m_current - 1);
}

void XmlView::goToMatch(qsizetype match)
{
    m_current = match;
    const qsizetype offset = m_matches[size_t(match)];
    const std::vector<qsizetype> &starts = m_formatter->lineStarts();
    const qsizetype line
        = qsizetype(std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin()) - 1;
    const qsizetype column = offset - starts[size_t(line)];
    m_area->select({line, column}, {line, column + m_query.size()});
    m_area->showPosition({line, column});
    showMatchCount();
}

} // namespace ui
