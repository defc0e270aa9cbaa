// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPixmap>

namespace ui {

// A label that reports the pointer moving over it and a left click on it: the links of the main
// and help windows are pictures and texts that react like buttons.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ClickableLabel(QWidget *parent = nullptr);

signals:
    void hovered();
    void clicked();

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};

// A picture button: a normal image (index 0) and a highlighted image (index 1), one of them in
// front at a time. It takes the keyboard focus (Tab), shows it with a focus frame, and is pressed
// by Space or Enter, or by the mnemonic of a caption label whose buddy it is.
class PictureButton : public ClickableLabel
{
    Q_OBJECT

public:
    PictureButton(const QPixmap &normal, const QPixmap &highlighted, QWidget *parent = nullptr);

    void setHighlighted(bool highlighted);
    bool isHighlighted() const { return m_highlighted; }
    // The image in front: 0 normal, 1 highlighted.
    int imageIndex() const { return m_highlighted ? 1 : 0; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_highlightedImage;
    bool m_highlighted = false;
};

} // namespace ui
