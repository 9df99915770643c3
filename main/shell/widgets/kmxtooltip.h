#pragma once
// A frameless balloon with an arrow at its upper left and a shadow at its right and bottom; a
// click anywhere closes it.
#include <QColor>
#include <QDialog>

class KMXToolTip : public QDialog {
    Q_OBJECT
public:
    explicit KMXToolTip(QWidget *parent = nullptr);

    void setContentLayout(QLayout *layout);
    void setBorderColor(const QColor &color);
    QColor borderColor() const { return m_borderColor; }
    // Whether a balloon of that size gets its shadow strips.
    static bool hasShadow(const QSize &size) { return size.width() > 45 && size.height() > 45; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor;
};
