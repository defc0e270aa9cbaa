// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xmlformatter.h"

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace ui {

class XmlTextArea;

// How a piece of a laid-out XML line is drawn.
enum class XmlStyle {
    Text,
    Tag, // <, the element name, >, />
    AttributeName,
    AttributeValue,
    StatusName, // statusCode, statusSeverity, statusMessage
    StatusInfo, // the values of the status attributes, by the line's severity
    StatusWarning,
    StatusError,
    Comment, // comments, declarations, processing instructions
};

struct XmlStyledPiece
{
    qsizetype start;
    qsizetype length;
    XmlStyle style;

    friend bool operator==(const XmlStyledPiece &, const XmlStyledPiece &) = default;
};

// The pieces of one laid-out line and their styles, in order, covering the whole line. The values
// of statusCode and statusMessage take the colour of the line's statusSeverity.
QList<XmlStyledPiece> xmlLineStyles(QStringView line);

// A read-only view of an XML document for people: laid out one element a line and indented
// (XmlFormatter), elements and status attributes coloured, line numbers in a margin, and a find
// bar (Ctrl+F; Enter or F3 the next match, Shift+Enter or Shift+F3 the previous one; Escape
// closes it) that counts the matches. Text can be selected with the mouse and copied (Ctrl+C;
// Ctrl+A selects all).
//
// Only the lines on screen are drawn, and the layout and the search run in slices of a few
// milliseconds between window events, so documents of tens of megabytes open without the
// window freezing; the status line under the text says how far the layout has come. The text
// handed in is not changed: the view keeps a shared copy of it.
class XmlView : public QWidget
{
    Q_OBJECT

public:
    explicit XmlView(QWidget *parent = nullptr);
    ~XmlView() override;

    // Shows a new document: the layout starts over, and a search that is open runs again.
    void setSourceText(const QString &source);
    // The laid-out text so far (lines separated by "\n").
    QString text() const;
    qsizetype lineCount() const;
    QString line(qsizetype index) const;
    bool isLayingOut() const;

    // The find bar.
    void openFindBar();
    void find(const QString &query);
    void findNext();
    void findPrevious();
    bool isSearching() const;
    qsizetype matchCount() const { return qsizetype(m_matches.size()); }
    // The match selected, counted from 0, or -1 before the first Next.
    qsizetype currentMatch() const { return m_current; }
    // The first line on screen.
    qsizetype firstVisibleLine() const;

signals:
    void layoutFinished();
    void searchFinished();

private:
    friend class XmlTextArea;

    void layOutSlice();
    void searchSlice();
    void showStatus();
    void showMatchCount();
    void goToMatch(qsizetype match);
    qsizetype searchableLength() const;

    std::unique_ptr<XmlFormatter> m_formatter;
    XmlTextArea *m_area;
    QLabel *m_status;
    QWidget *m_findBar;
    QLineEdit *m_findField;
    QPushButton *m_previousButton;
    QPushButton *m_nextButton;
    QLabel *m_matchCount;
    QTimer *m_layoutTimer;
    QTimer *m_searchTimer;

    QString m_query;
    std::vector<qsizetype> m_matches;
    qsizetype m_searchedUpTo = 0;
    qsizetype m_current = -1;
};

} // namespace ui
