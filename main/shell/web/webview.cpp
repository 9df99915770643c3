#include "webview.h"

#include "readconfigfile.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>

WebView::WebView(QWidget *parent) : QWebView(parent)
{
    if (!ReadConfigFile::getInstance()->isWebDebug())
        setContextMenuPolicy(Qt::NoContextMenu);
}

void WebView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5)
        reload();
    QWebView::keyPressEvent(event);
}

void WebView::mousePressEvent(QMouseEvent *event)
{
    qDebug().nospace() << "point:(" << event->pos().x() << "," << event->pos().y() << ")";
    qDebug().nospace() << "point:(" << event->globalPos().x() << "," << event->globalPos().y() << ")";
    QWebView::mousePressEvent(event);
}
