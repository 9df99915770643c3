#pragma once
// What makes a window reachable by title: a window owns one of these for as long as it should
// be found. Create it on the GUI thread; messages are handled on the thread it lives in.
#include "kwinmsg.h"

#include <QObject>

#include <functional>
#include <memory>

class KWINMSG_EXPORT KWinMsgWindow : public QObject {
public:
    // Registers the title at once. A live window of that title (in this process or another one
    // of the user) is not taken over: isRegistered() is then false and errorString() says why.
    explicit KWinMsgWindow(const QString &title, QObject *parent = nullptr);
    ~KWinMsgWindow() override;

    kwin::HWND handle() const;
    QString title() const;
    bool isRegistered() const;
    QString errorString() const;

    // Moves the window to another title; false (and unreachable) when that title is taken.
    bool setTitle(const QString &title);

    // The window's own procedure: runs for each message the native filters left unhandled.
    // Returns whether it handled the message and may set *result.
    using Handler = std::function<bool(const kwin::MSG &message, qintptr *result)>;
    void setHandler(Handler handler);

    struct Private;

protected:
    bool event(QEvent *event) override;

private:
    std::unique_ptr<Private> d;
};
