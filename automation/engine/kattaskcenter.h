#pragma once
// The GUI thread's half of every request: it runs them one after another, watches the windows the
// program shows while one runs, and decides when the waiting connection may answer. A window
// "handle" is the address of its top-level QWidget.
#include "katrequest.h"

#include <QEvent>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>

class QWidget;

// Delivered when the program announces a message loop of its own.
class KATBlockEvent : public QEvent {
public:
    static constexpr int kType = 2223;
    KATBlockEvent() : QEvent(QEvent::Type(kType)) {}
};

class KATTaskCenter : public QObject {
    Q_OBJECT
public:
    // Lives in the application's thread.
    static KATTaskCenter *instance();

    void start();
    void stop();
    bool isStarted() const { return m_started; }

    void installHook();
    void uninstallHook();
    void setArmed(bool armed) { m_armed = armed; }
    bool isArmed() const { return m_armed; }

    QSharedPointer<KATTestRequest> lastActiveRequest() const;
    bool isActive(const QSharedPointer<KATTestRequest> &request) const;
    void removeActive(const QSharedPointer<KATTestRequest> &request);
    int activeCount() const { return m_active.size(); }

    void windowShown(const QSharedPointer<KATTestRequest> &request, quintptr windowHandle);
    void closeWindow(quintptr windowHandle);
    static QString windowCaption(quintptr windowHandle);
    static QString windowInfo(quintptr windowHandle);

    void addPopup(QWidget *widget);
    void removePopup(QWidget *widget);
    int popupCount() const { return m_popups.size(); }
    QWidget *popupAt(int index) const;
    QList<QWidget *> popups() const;

    // What the show watch does with one show (command 4 for pop-ups, tools, tool tips and windows
    // shown without activation, 5 for other shows) or hide (0).
    void windowShowCall(QWidget *window, int showCommand);

    bool eventFilter(QObject *watched, QEvent *event) override;

    // Requests whose command has run and that wait for their window. From any thread: the one
    // that has waited longest is answered as timed out (false when none waits), which frees its
    // connection for a new request.
    static int windowWaitCount();
    static bool endOldestWindowWait();

public Q_SLOTS:
    void handleMessage(MsgType AMsgType, QSharedPointer<KATTestRequest> testRequest, RequestStatus AStatus,
                       quintptr lparam);
    void handleMessage(MsgType AMsgType, QSharedPointer<KATTestRequest> testRequest, RequestStatus AStatus);

private:
    KATTaskCenter();
    void mark(const QSharedPointer<KATTestRequest> &request, int mark);
    void startWindowWait(const QSharedPointer<KATTestRequest> &request);
    void endWindowWait(const QSharedPointer<KATTestRequest> &request);

    bool m_hookInstalled = false;
    bool m_started = false;
    QList<QSharedPointer<KATTestRequest>> m_active;
    QList<QPointer<QWidget>> m_popups;
    QList<int> m_showCommands;
    bool m_armed = false;
    QObject *m_showWatch = nullptr;
};
