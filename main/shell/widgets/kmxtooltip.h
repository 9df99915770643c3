#pragma once
// A frameless balloon with an arrow at its upper left and a shadow at its right and bottom; a
// click anywhere closes it.
#include <QColor>
#include <QDialog>
#include <QRegion>

class KMXToolTip : public QDialog {
    Q_OBJECT
public:
    explicit KMXToolTip(QWidget *parent = nullptr);

    void setContentLayout(QLayout *layout);
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    // Whether a balloon of that size gets its shadow strips.
    static bool hasShadow(const QSize &size) { return size.width() > 45 && size.height() > 45; }
    // The part of a window of that size that the balloon covers: its box and its arrow.
    static QRegion balloonRegion(const QSize &size);
    // Whether a compositing manager blends the window's transparent pixels with what lies below.
    bool windowsBlend() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateShape();

    QColor m_borderColor;
};
