// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebutton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace ui {

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{
    // Without tracking, move events arrive only while a mouse button is held. With it, hovered()
    // is emitted on every move over the label.
    setMouseTracking(true);
}

void ClickableLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered();
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the label, after the press was dragged off it, is not a click. Buttons
    // other than the left one are ignored.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    event->accept();
}

PictureButton::PictureButton(const QPixmap &normal, const QPixmap &highlighted, QWidget *parent)
    : ClickableLabel(parent)
    , m_normal(normal)
    , m_highlightedImage(highlighted)
{
    setPixmap(m_normal);
    setAlignment(Qt::AlignCenter);
    setFocusPolicy(Qt::StrongFocus);
    // Room around the picture for the focus frame; pictures drawn for high-density screens count
    // by their size on screen.
    const QSize picture = m_normal.deviceIndependentSize()
                              .expandedTo(m_highlightedImage.deviceIndependentSize())
                              .toSize();
    // Four pixels on each side of the larger of the two pictures. A 64×64-pixel image at device
    // pixel ratio 2 is 32×32 on screen, which gives a 40×40 button.
    setFixedSize(picture + QSize(8, 8));
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    // Space, Return and Enter press the button. Any other key goes to QLabel, so Tab and shortcuts
    // still work.
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit clicked();
        event->accept();
        return;
    default:
        ClickableLabel::keyPressEvent(event);
    }
}

void PictureButton::focusInEvent(QFocusEvent *event)
{
    ClickableLabel::focusInEvent(event);
    // Repaints so that paintEvent() draws or drops the focus frame at once; focusOutEvent() does
    // the same.
    update();
}

void PictureButton::focusOutEvent(QFocusEvent *event)
{
    ClickableLabel::focusOutEvent(event);
    update();
}

void PictureButton::paintEvent(QPaintEvent *event)
{
    ClickableLabel::paintEvent(event);
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // One pixel inside the widget's edge, within the margin the constructor left around the
    // picture.
    option.rect = rect().adjusted(1, 1, -1, -1);
    option.backgroundColor = palette().color(QPalette::Window);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void PictureButton::setHighlighted(bool highlighted)
{
    // Setting the same state again does not reload the pixmap.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setPixmap(highlighted ? m_highlightedImage : m_normal);
}

PictureCaption::PictureCaption(const QString &text, PictureButton *button, QWidget *parent)
    : QLabel(text, parent)
    , m_button(button)
{
    // The buddy makes QLabel register the mnemonic in the text as a shortcut, and that shortcut
    // arrives in event() below.
    setBuddy(button);
}

bool PictureCaption::event(QEvent *event)
{
    // Handled only for an existing, enabled button; otherwise QLabel's own shortcut handling
    // applies. Returning true keeps QLabel from just moving the focus.
    if (event->type() == QEvent::Shortcut && m_button && m_button->isEnabled()) {
        m_button->setFocus(Qt::ShortcutFocusReason);
        m_button->press();
        return true;
    }
    return QLabel::event(event);
}

} // namespace ui
