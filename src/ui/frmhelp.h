// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QWidget>

namespace settings {
class SettingsStore;
}
namespace ui {

class ClickableLabel;
class PictureButton;

// "Corvix Help...": three links, each a picture and a label that react alike: the help document,
// the help pages on the web, and the about box. The help document's path and the web address
// come from the settings store's "Help" section when the window opens; with no web address set,
// "Help Online..." opens the help document too.
class FrmHelp : public QWidget
{
    Q_OBJECT

public:
    explicit FrmHelp(const settings::SettingsStore &store, QWidget *parent = nullptr);

    QString helpFile() const { return m_helpFile; }
    QString helpUrl() const { return m_helpUrl; }

    void openDocumentation();
    void openOnlineHelp();
    void showAbout();

    // All three pictures normal, all three labels black, the default pointer.
    void resetPics();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Link
    {
        ui::PictureButton *picture;
        ui::ClickableLabel *label;
    };
    void addLink(const QString &pictureName,
                 const QString &image,
                 const QString &labelName,
                 const QString &text,
                 void (FrmHelp::*action)());
    void highlight(const Link &link);

    QString m_helpFile;
    QString m_helpUrl;
    QList<Link> m_links;
};

} // namespace ui
