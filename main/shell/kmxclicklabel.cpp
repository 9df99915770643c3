#include "kmxclicklabel.h"

#include <QMouseEvent>

KMXClickLabel::KMXClickLabel(QWidget *parent) : QLabel(parent) {}

void KMXClickLabel::mousePressEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton) {
        Q_EMIT sig_clicked();
        Q_EMIT sig_clicked(text());
    }
    QLabel::mousePressEvent(event);
}
