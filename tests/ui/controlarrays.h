// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QVariant>
#include <QWidget>

namespace uitest {

// One control of a control array: the windows give every member of an array the array's name
// and its position in the "index" property.
template<typename T>
T *arrayControl(const QObject *window, const QString &name, int index)
{
    for (T *control : window->findChildren<T *>(name)) {
        if (control->property("index") == QVariant(index))
            return control;
    }
    return nullptr;
}

} // namespace uitest
