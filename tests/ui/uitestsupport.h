// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>

namespace uitest {

// Sends a mouse event to the middle of the widget, as the window system would deliver it.
inline void sendMouse(QWidget *widget,
                      QEvent::Type type,
                      Qt::MouseButton button = Qt::NoButton,
                      QPoint position = QPoint(-1, -1))
{
    const QPointF local = position.x() < 0 ? QRectF(widget->rect()).center() : QPointF(position);
    QMouseEvent event(type,
                      local,
                      widget->mapToGlobal(local),
                      button,
                      type == QEvent::MouseButtonRelease || button == Qt::NoButton
                          ? Qt::MouseButtons()
                          : Qt::MouseButtons(button),
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

inline void hover(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseMove);
}

} // namespace uitest
