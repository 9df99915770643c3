#pragma once
// The web frame of the pop-up beside the pricing program: the shell's frame with the commands its
// result and save pages use. It has no personal centre, comparison or token hand-off; an empty
// start address still loads (a blank page).
#include "webframe.h"
#include "webpage.h"
#include "webview.h"

class KCE5WebPage : public WebPage {
    Q_OBJECT
public:
    explicit KCE5WebPage(QObject *parent = nullptr);
};

// Never a context menu; F5 reloads; presses are not logged.
class KCE5WebView : public WebView {
    Q_OBJECT
public:
    explicit KCE5WebView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};

class KCE5WebFrame : public WebFrame {
    Q_OBJECT
public:
    explicit KCE5WebFrame(const QString &url, QWidget *parent = nullptr);
    ~KCE5WebFrame() override;

    void runPageCommand(const QString &text) override;

protected:
    bool handsOffLoginToken() const override { return false; }
};
