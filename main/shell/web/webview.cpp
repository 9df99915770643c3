#include "webview.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSettings>

WebView::WebView(QWidget *parent) : QWebView(parent)
{
    // The option as the configuration reader holds it, read here so that a view never makes the
    // reader (whose first read sets the process-wide settings).
    if (!QSettings(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat).value(QStringLiteral("Option/WebDebug"), false).toBool())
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
