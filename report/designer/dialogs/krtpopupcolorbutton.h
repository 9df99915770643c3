#pragma once
// A tool button that carries a current colour, painted as a bar under its icon; its menu
// arrow picks a new colour in the colour dialog.
#include "krtcommonexport.h"

#include <QColor>
#include <QToolButton>

class KRTCOMMON_EXPORT KRTPopupColorButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)
public:
    explicit KRTPopupColorButton(QWidget *parent = nullptr);

    QColor color() const { return m_colour; }
    // Repaints; never emits colorChanged.
    void setColor(const QColor &colour);
    QSize sizeHint() const override;
    // The rectangle of the colour bar (empty when none is painted).
    QRect colorBarRect() const;

Q_SIGNALS:
    void colorChanged(QColor color);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
};
