#pragma once
// The view of a web frame: F5 reloads, and the engine's context menu only with the web-debug
// option.
#include <QWebView>

class WebView : public QWebView {
    Q_OBJECT
public:
    explicit WebView(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
