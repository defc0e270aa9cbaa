// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturebutton.h"

#include <QMouseEvent>

namespace shell {

ClickableLabel::ClickableLabel(QWidget *parent)
    : QLabel(parent)
{
    // Tracking makes mouseMoveEvent arrive without a button held, so hovered is emitted on every
    // move over the label.
    setMouseTracking(true);
}

void ClickableLabel::mouseMoveEvent(QMouseEvent *event)
{
    emit hovered();
    event->accept();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs the left button released inside the label. Pressing, dragging out and
    // releasing emits nothing.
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
    // The fixed size is the larger of the two pixmaps in each direction, so swapping them never
    // resizes the button. The centre alignment places the smaller one.
    setFixedSize(m_normal.size().expandedTo(m_highlightedImage.size()));
}

void PictureButton::setHighlighted(bool highlighted)
{
    // An unchanged state returns early, so repeated calls, as on each hover move, do not reset the
    // pixmap.
    if (highlighted == m_highlighted)
        return;
    m_highlighted = highlighted;
    setPixmap(highlighted ? m_highlightedImage : m_normal);
}

} // namespace shell
