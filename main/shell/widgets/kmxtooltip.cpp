#include "kmxtooltip.h"

#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

KMXToolTip::KMXToolTip(QWidget *parent) : QDialog(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("tooltip"));
}

void KMXToolTip::setContentLayout(QLayout *layout)
{
    setLayout(layout);
}

void KMXToolTip::setBorderColor(const QColor &color)
{
    m_borderColor = color;
}

void KMXToolTip::mousePressEvent(QMouseEvent *)
{
    close();
}

void KMXToolTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const int w = width();
    const int h = height();
    if (hasShadow(size())) {
        const QPixmap right = QPixmap(QStringLiteral(":/images/Resources/shadow_right.png")).scaled(20, h - 40, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter.drawPixmap(QRect(w - 3, 12, 3, h - 15), right);
        const QPixmap bottom = QPixmap(QStringLiteral(":/images/Resources/shadow_bottom.png")).scaled(w - 40, 20, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        painter.drawPixmap(QRect(0, h - 3, w - 1, 3), bottom);
    }
    painter.setBrush(QBrush(Qt::white));
    painter.setPen(QPen(m_borderColor));
    const QPolygon balloon({QPoint(0, 12), QPoint(10, 12), QPoint(18, 0), QPoint(26, 12), QPoint(w - 2, 12),
                            QPoint(w - 2, h - 2), QPoint(0, h - 2), QPoint(0, 12)});
    painter.drawPolygon(balloon);
}
