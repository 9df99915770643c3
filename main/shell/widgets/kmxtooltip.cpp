#include "kmxtooltip.h"
#include "kyjbasewindow.h"

#include <QGuiApplication>
#include <QLayout>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QScreen>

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

bool KMXToolTip::windowsBlend() const
{
    return kshell::windowsBlend(this);
}

QRegion KMXToolTip::balloonRegion(const QSize &size)
{
    const int w = size.width();
    const int h = size.height();
    // The arrow a pixel wider than its outline, so that no pixel of the outline falls outside.
    const QRegion arrow(QPolygon({QPoint(9, 13), QPoint(18, -1), QPoint(27, 13)}));
    return QRegion(0, 12, w, h - 12) | arrow;
}

void KMXToolTip::updateShape()
{
    // Without a compositor the transparent band above the box shows black: the window is cut to
    // the balloon instead, so what lies below shows there.
    if (windowsBlend())
        clearMask();
    else
        setMask(balloonRegion(size()));
}

void KMXToolTip::showEvent(QShowEvent *event)
{
    updateShape();
    QDialog::showEvent(event);
}

void KMXToolTip::resizeEvent(QResizeEvent *event)
{
    updateShape();
    QDialog::resizeEvent(event);
}

void KMXToolTip::mousePressEvent(QMouseEvent *)
{
    close();
}

void KMXToolTip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool blend = windowsBlend();
    // Unblended, a half-covered pixel of an edge would show dark: the balloon is painted opaque.
    painter.setRenderHint(QPainter::Antialiasing, blend);
    const int w = width();
    const int h = height();
    if (!blend) {
        painter.setClipRegion(balloonRegion(size()));
        painter.fillRect(rect(), Qt::white);
    }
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
