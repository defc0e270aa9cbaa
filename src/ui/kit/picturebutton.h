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
// by Space or Enter, or by the mnemonic of its PictureCaption.
class PictureButton : public ClickableLabel
{
    Q_OBJECT

public:
    PictureButton(const QPixmap &normal, const QPixmap &highlighted, QWidget *parent = nullptr);

    // Presses the button as a click does.
    void press() { emit clicked(); }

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

// The caption under a picture button. Its mnemonic (Alt and the underlined letter) moves the focus
// to the button and presses it, every time: a plain label's mnemonic only moves the focus, which
// does nothing once the button has it.
class PictureCaption : public QLabel
{
    Q_OBJECT

public:
    PictureCaption(const QString &text, PictureButton *button, QWidget *parent = nullptr);

protected:
    bool event(QEvent *event) override;

private:
    PictureButton *m_button;
};

} // namespace ui
