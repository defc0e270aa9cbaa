// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowplacement.h"

#include "settings/settingsstore.h"

#include <QEvent>
#include <QKeyEvent>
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

// Moves the window over its parent's middle at its first showing, then goes.
class ParentCentrer : public QObject
{
public:
    explicit ParentCentrer(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            if (const QWidget *parent = m_window->parentWidget()) {
                QRect frame = m_window->frameGeometry();
                frame.moveCenter(parent->window()->frameGeometry().center());
                m_window->move(frame.topLeft());
            }
            m_window->removeEventFilter(this);
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

// Key presses reach the window itself only when no widget in it took them.
class EscapeCloser : public QObject
{
public:
    explicit EscapeCloser(QWidget *window)
        : QObject(window)
        , m_window(window)
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
            && static_cast<QKeyEvent *>(event)->modifiers() == Qt::NoModifier) {
            m_window->close();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_window;
};

} // namespace

void openOverParent(QWidget *window)
{
    new ParentCentrer(window);
}

void closeOnEscape(QWidget *window)
{
    new EscapeCloser(window);
}

QString placementSection()
{
    return QStringLiteral("Windows");
}

void rememberPlacement(QWidget *window, settings::SettingsStore &store)
{
    const QString stored = store.read(placementSection(), window->objectName());
    if (stored.isEmpty() || !window->restoreGeometry(QByteArray::fromBase64(stored.toLatin1())))
        openOverParent(window);
    new PlacementKeeper(window, store);
}

} // namespace ui
