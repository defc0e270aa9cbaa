// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowplacement.h"

#include "settings/settingsstore.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

// Stores the window's geometry when it goes out of sight; lives as the window's child.
class PlacementKeeper : public QObject
{
public:
    PlacementKeeper(QWidget *window, settings::SettingsStore &store)
        : QObject(window)
        , m_window(window)
        , m_store(store)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && (event->type() == QEvent::Hide || event->type() == QEvent::Close))
            store();
        return QObject::eventFilter(watched, event);
    }

private:
    void store()
    {
        // The store only keeps text: the geometry goes in as Base64.
        m_store.write(placementSection(),
                      m_window->objectName(),
                      QString::fromLatin1(m_window->saveGeometry().toBase64()));
    }

    QWidget *m_window;
    settings::SettingsStore &m_store;
};

} // namespace

QString placementSection()
{
    return QStringLiteral("Windows");
}

void rememberPlacement(QWidget *window, settings::SettingsStore &store)
{
    const QString stored = store.read(placementSection(), window->objectName());
    if (!stored.isEmpty())
        window->restoreGeometry(QByteArray::fromBase64(stored.toLatin1()));
    new PlacementKeeper(window, store);
}

} // namespace ui
