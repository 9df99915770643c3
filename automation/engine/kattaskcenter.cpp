/*
 * Runs test requests on the GUI thread and decides when each may be answered. MsgExecute puts a
 * request on m_active, runs it and gives it mark 2; a window shown meanwhile travels from the show
 * watch through windowShowCall to windowShown, which sets the outcome and gives mark 1. mark()
 * weighs the marks collected so far, releases the request and takes it off the stack. A request
 * whose window has not come by the end of its command waits on a timer. Only g_windowWaits is
 * guarded by a lock; the other state belongs to the GUI thread, and shows go unnoticed until the
 * hook is installed.
 */
#include "kattaskcenter.h"
#include "katadapters.h"
#include "katclassgroup.h"
#include "katexceptions.h"
#include "katfindadapters.h"
#include "katinput.h"
#include "katinterfaces.h"
#include "katlog.h"
#include "katregistry.h"

#include <QApplication>
#include <QDateTime>
#include <QMenu>
#include <QMutex>
#include <QRegExp>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <mutex>

namespace {

// Sees the GUI thread show and hide its windows, as a hook on the window-show call would.
class KATShowWatch : public QObject {
public:
    // The centre is the parent and so owns the watch, though uninstallHook normally deletes it
    // sooner.
    explicit KATShowWatch(KATTaskCenter *centre) : QObject(centre), m_centre(centre) {}

    // Returns false on every path, so the watched window still receives its event. Installed on
    // the application, it sees the events of all GUI thread objects, which is why it tests the
    // event type first.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The isWidgetType test is what makes the static_cast below valid.
        if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
            return false;
        auto *widget = static_cast<QWidget *>(watched);
        // Ordinary child widgets are shown in large numbers along with their parent; only windows
        // and children with a native window of their own go further.
        if (!widget->isWindow() && !widget->testAttribute(Qt::WA_NativeWindow))
            return false;
        int command = 0;
        if (type == QEvent::Show) {
            const Qt::WindowType kind = widget->windowType();
            const bool quiet = kind == Qt::Popup || kind == Qt::Tool || kind == Qt::ToolTip
                               || widget->testAttribute(Qt::WA_ShowWithoutActivating);
            command = quiet ? 4 : 5;
        }
        m_centre->windowShowCall(widget, command);
        return false;
    }

private:
    KATTaskCenter *m_centre;
};

// Testing by class name needs no header of the toolkits concerned, and inherits() accepts
// subclasses too.
bool isTrackedPopup(QWidget *widget)
{
    return widget->inherits("QMenu") || widget->inherits("KVNComboBoxPopup") || widget->inherits("KVNComboBoxPopupEx")
           || widget->inherits("Qtitan::ReducedGroupPopupMenu") || widget->inherits("Qtitan::RibbonGroup");
}

QWidget *widgetOf(quintptr handle)
{
    // Handles come from live windows only; the list check keeps a stale one from being used.
    auto *widget = reinterpret_cast<QWidget *>(handle);
    return widget && QApplication::allWidgets().contains(widget) ? widget : nullptr;
}

// A plain function, since setPopupSource is given a function pointer and not an object.
QList<QWidget *> trackedPopups()
{
    return KATTaskCenter::instance()->popups();
}

// The requests waiting for their window, oldest first; the server's thread reads it too.
QMutex g_windowWaitsLock;
// Weak pointers keep this list from prolonging a request's life; an entry whose request has gone
// turns null and is dropped when next met.
QList<QWeakPointer<KATTestRequest>> g_windowWaits;

void forgetWindowWait(const QSharedPointer<KATTestRequest> &request)
{
    QMutexLocker lock(&g_windowWaitsLock);
    // Runs backwards so that removeAt does not shift entries still to be visited. Expired entries
    // are swept out along with the request asked for.
    for (int i = g_windowWaits.size() - 1; i >= 0; --i) {
        const QSharedPointer<KATTestRequest> waiting = g_windowWaits.at(i).toStrongRef();
        if (!waiting || waiting == request)
            g_windowWaits.removeAt(i);
    }
}

} // namespace

KATTaskCenter *KATTaskCenter::instance()
{
    static KATTaskCenter *centre = nullptr;
    static std::once_flag once;
    // The first call may come from another thread. call_once lets one caller build the centre, and
    // that same thread then hands it over, as moveToThread must be called from the object's
    // current thread. Queued calls and timers of the centre therefore run in the application's
    // thread.
    std::call_once(once, [] {
        centre = new KATTaskCenter;
        if (QCoreApplication::instance() && centre->thread() != QCoreApplication::instance()->thread())
            centre->moveToThread(QCoreApplication::instance()->thread());
    });
    return centre;
}

KATTaskCenter::KATTaskCenter() = default;

void KATTaskCenter::start()
{
    // A second start must not empty the stack beneath requests that are still running.
    if (m_started)
        return;
    m_active.clear();
    m_popups.clear();
    installHook();
    kat::setPopupSource(&trackedPopups);
    m_started = true;
}

void KATTaskCenter::stop()
{
    if (m_hookInstalled) {
        m_active.clear();
        m_popups.clear();
        uninstallHook();
    }
    kat::setPopupSource(nullptr);
    m_started = false;
}

void KATTaskCenter::installHook()
{
    // Without an application object nothing is installed and m_hookInstalled stays false, so a
    // later call can still succeed.
    if (m_hookInstalled || !QCoreApplication::instance())
        return;
    m_showWatch = new KATShowWatch(this);
    QCoreApplication::instance()->installEventFilter(m_showWatch);
    // Commands reported whatever the window's class. Of these the show watch sends only 5; its 4
    // and 0 are handled separately in windowShowCall.
    m_showCommands = {5, 10, 1, 9, 3};
    m_hookInstalled = true;
    m_armed = true;
}

void KATTaskCenter::uninstallHook()
{
    if (!m_hookInstalled)
        return;
    // Deleting the watch also ends its work as an event filter, so no separate removal is needed.
    delete m_showWatch;
    m_showWatch = nullptr;
    m_showCommands.clear();
    m_hookInstalled = false;
    m_armed = false;
}

QSharedPointer<KATTestRequest> KATTaskCenter::lastActiveRequest() const
{
    // The last entry is the request started most recently. The stack grows beyond one when a
    // command runs an event loop in which another request is executed.
    return m_active.isEmpty() ? QSharedPointer<KATTestRequest>() : m_active.last();
}

bool KATTaskCenter::isActive(const QSharedPointer<KATTestRequest> &request) const
{
    return request && m_active.contains(request);
}

void KATTaskCenter::removeActive(const QSharedPointer<KATTestRequest> &request)
{
    m_active.removeAll(request);
}

void KATTaskCenter::addPopup(QWidget *widget)
{
    // Removing first prevents duplicates and moves a popup shown again to the end: with A and B
    // listed, adding A gives B, A.
    removePopup(widget);
    m_popups.append(widget);
}

void KATTaskCenter::removePopup(QWidget *widget)
{
    // Each call also clears entries whose widget has been destroyed, as their QPointer has become
    // null.
    for (int i = m_popups.size() - 1; i >= 0; --i)
        if (!m_popups.at(i) || m_popups.at(i) == widget)
            m_popups.removeAt(i);
}

QWidget *KATTaskCenter::popupAt(int index) const
{
    // Can be null even for an index below popupCount(), because a destroyed popup keeps its place
    // until the next removePopup.
    return index >= 0 && index < m_popups.size() ? m_popups.at(index).data() : nullptr;
}

QList<QWidget *> KATTaskCenter::popups() const
{
    QList<QWidget *> list;
    for (const QPointer<QWidget> &popup : m_popups)
        if (popup)
            list.append(popup);
    return list;
}

void KATTaskCenter::windowShowCall(QWidget *window, int showCommand)
{
    // Disarming silences the watch without removing the event filter.
    if (!m_armed)
        return;
    const quintptr handle = reinterpret_cast<quintptr>(window);
    const Qt::WindowType kind = window->windowType();
    // Quiet popups, tools and tool tips are reported to the running request here, whatever their
    // class; the tracked classes are dealt with further down.
    if (showCommand == 4 && (kind == Qt::Popup || kind == Qt::Tool || kind == Qt::ToolTip) && lastActiveRequest())
        windowShown(lastActiveRequest(), handle);
    if (!window->isWindow()) {
        // A child with a window of its own counts when it is a form.
        KATIniClassGroup *groups = KATIniClassGroup::instance();
        // Hides are left out. Only a child that the "form" class group accepts is reported, and no
        // child gets as far as the popup list.
        if (groups && showCommand != 0 && lastActiveRequest()
            && groups->belongsTo(QStringLiteral("form"), QString::fromLatin1(window->metaObject()->className()), window))
            windowShown(lastActiveRequest(), handle);
        return;
    }
    if (m_showCommands.contains(showCommand)) {
        if (lastActiveRequest())
            windowShown(lastActiveRequest(), handle);
    } else if ((showCommand == 4 || showCommand == 0) && isTrackedPopup(window)) {
        // The popup is listed even when no request is active, so a later command can find one that
        // is already open. Its hide takes it off again.
        if (showCommand == 4) {
            addPopup(window);
            if (lastActiveRequest())
                windowShown(lastActiveRequest(), handle);
        } else {
            removePopup(window);
        }
    }
}

namespace {

// Somewhere after the first character: "Save As" does not hold "Save" so, "Save Save" does.
bool containsAfterFirst(const QString &caption, const QString &text)
{
    // The search starts at index 1, so a match at index 0 does not count: "Save" is found in
    // "Don't Save" at index 6. An empty caption gives -1 and so false.
    return caption.indexOf(text, 1) >= 0;
}

} // namespace

void KATTaskCenter::windowShown(const QSharedPointer<KATTestRequest> &request, quintptr windowHandle)
{
    // The request may have finished before a report reaches it; its outcome must then stay as it
    // was.
    if (!isActive(request))
        return;
    const QString caption = windowCaption(windowHandle);
    bool expected = false;
    if (request->popupWindow()) {
        // An empty wanted caption accepts any window. A trailing "*." is cut off and the rest
        // searched for: "Report*." accepts "Monthly Report" and an empty caption, but not "Report
        // 5". Anything else must equal the caption exactly.
        const QString wanted = request->popupWindowCaption();
        if (wanted.isEmpty())
            expected = true;
        else if (wanted.endsWith(QLatin1String("*.")))
            // A caption that merely begins with the prefix is not the one meant.
            expected = caption.isEmpty() || containsAfterFirst(caption, wanted.left(wanted.size() - 2));
        else
            expected = caption == wanted;
    }
    if (expected) {
        // Text and status are set before mark(), because mark() may release the request to the
        // waiting connection at once.
        request->setResultText(caption);
        request->setStatus(StatusWindowPopped);
        mark(request, 1);
        return;
    }
    if (request->waitForWindow()) {
        const QString pattern = request->waitForWindowPattern();
        // The pattern is tried first as literal text, then as a regular expression that must cover
        // the whole caption: "Order \d+" accepts "Order 12" but not "Order 12 - Edit".
        const bool awaited = pattern.isEmpty() || containsAfterFirst(caption, pattern)
                             || QRegExp(pattern, Qt::CaseSensitive).exactMatch(caption);
        if (awaited) {
            request->setResultText(caption);
            request->setStatus(StatusWindowPopped);
            mark(request, 1);
        }
        // While a request waits for a window, others that do not fit are passed over rather than
        // reported as unexpected.
        return;
    }
    // Reached when no window was expected, or when a popup's caption did not fit. The error text
    // is empty unless the window's adapter offers the form interface.
    request->setErrorText(windowInfo(windowHandle));
    request->setStatus(StatusUnexpectedWindow);
    if (request->closeUnexpectedPopup())
        handleMessage(MsgCloseWindow, request, RequestStatus(1), windowHandle);
    mark(request, 1);
}

void KATTaskCenter::closeWindow(quintptr windowHandle)
{
    KATLog::instance().info(QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral("Close UnExWin:")
                            + windowCaption(windowHandle));
    // A posted close: the window goes once the command that opened it lets the loop run.
    if (QWidget *widget = widgetOf(windowHandle))
        QMetaObject::invokeMethod(widget, "close", Qt::QueuedConnection);
}

QString KATTaskCenter::windowCaption(quintptr windowHandle)
{
    QWidget *widget = widgetOf(windowHandle);
    if (!widget)
        return QString();
    // A failing adapter must not disturb the running command, so the exception ends here and the
    // caption counts as empty.
    try {
        std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(widget));
        return adapter ? adapter->caption() : QString();
    } catch (const QException &) {
        kat::popLastErrorMessage();
    }
    return QString();
}

QString KATTaskCenter::windowInfo(quintptr windowHandle)
{
    QWidget *widget = widgetOf(windowHandle);
    if (!widget)
        return QString();
    try {
        std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(widget));
        if (!adapter)
            return QString();
        const QMetaObject interface = adapter->interfaceMetaObject();
        bool isForm = false;
        // Compares class names because interfaceMetaObject() returns a copy, whose address says
        // nothing. Walking the base classes also accepts interfaces derived from IForm.
        for (const QMetaObject *m = &interface; m; m = m->superClass())
            if (qstrcmp(m->className(), IForm::staticMetaObject.className()) == 0)
                isForm = true;
        if (!isForm)
            return QString();
        QString info;
        // Called by name, as the adapter is known here only as an IControlAdapter. The direct
        // connection fills info before the call returns; if the call fails, info stays empty.
        QMetaObject::invokeMethod(adapter.get(), "getInfo", Qt::DirectConnection, Q_RETURN_ARG(QString, info));
        return info;
    } catch (const QException &) {
        kat::popLastErrorMessage();
    }
    return QString();
}

bool KATTaskCenter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Type(KATBlockEvent::kType)) {
        // A command that enters a message loop of its own may not return for a long time. Mark 5
        // lets the connection be answered now, while the request stays active until mark 2.
        const QSharedPointer<KATTestRequest> request = lastActiveRequest();
        if (!request)
            return false;
        request->setStatus(StatusNewMessageLoop);
        mark(request, 5);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void KATTaskCenter::handleMessage(MsgType AMsgType, QSharedPointer<KATTestRequest> testRequest, RequestStatus AStatus)
{
    // For messages that concern no window; handle 0 is looked up as no widget.
    handleMessage(AMsgType, testRequest, AStatus, 0);
}

void KATTaskCenter::handleMessage(MsgType AMsgType, QSharedPointer<KATTestRequest> testRequest, RequestStatus AStatus,
                                  quintptr lparam)
{
    if (!testRequest)
        return;
    switch (AMsgType) {
    case MsgExecute: {
        // Pushed before run(), so that windows shown during the command find their request through
        // lastActiveRequest().
        m_active.append(testRequest);
        KATLog::instance().info(QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" Execute Test: ")
                                + kat::loggedRequest(testRequest->url()));
        kat::clearErrorMessages();
        {
            // A press that a command leaves without its release must not stay held.
            kat::HeldInputGuard guard;
            testRequest->run();
        }
        // Comes after the inner block, so the input guard has ended before the client can be
        // answered.
        mark(testRequest, 2);
        break;
    }
    case MsgMark:
        // AStatus carries a mark number here, not a status to store in the request.
        mark(testRequest, int(AStatus));
        break;
    case MsgNewMessageLoop:
        if (isActive(testRequest)) {
            testRequest->setStatus(StatusNewMessageLoop);
            mark(testRequest, int(AStatus));
        }
        break;
    case MsgCloseWindow:
        closeWindow(lparam);
        mark(testRequest, int(AStatus));
        break;
    case MsgWindowShown:
        windowShown(testRequest, lparam);
        break;
    }
}

// Mark 1 says a window has been dealt with, 2 that the command has run, 5 that it entered its own
// message loop. Decisions rest on all marks collected, so 1 and 2 may come in either order. One
// call can release a request more than once: mark 2 on a plain request does so in leave() and
// again below, so release() has to bear repetition.
void KATTaskCenter::mark(const QSharedPointer<KATTestRequest> &request, int mark)
{
    if (!isActive(request))
        return;
    request->addMark(mark);
    const auto leave = [this, &request] {
        // Once the request is off the stack, the isActive tests further down fail, so leave()
        // cannot run twice and no wait is started.
        removeActive(request);
        forgetWindowWait(request);
        KATLog::instance().info(QStringLiteral("StactCount: ") + QString::number(m_active.size())
                                + QStringLiteral("  Pop: ") + kat::loggedRequest(request->url()));
        request->release();
    };
    // With mark 1 alone, the window is up but its command still runs, as with a modal dialog: the
    // client is answered while the request stays on the stack. Both marks together end it.
    if (request->waitForWindow() || request->popupWindow()) {
        if (request->hasMark(2) && request->hasMark(1))
            leave();
        else if (request->hasMark(1))
            request->release();
    } else if (request->hasMark(2)) {
        leave();
    } else if (request->hasMark(5)) {
        request->release();
    }
    if (!request->waitForWindow() || request->hasMark(1))
        request->release();
    // A pop-up that never came: the command is done and its client answered, so nothing is left
    // to wait for.
    if (isActive(request) && request->hasMark(2) && request->isPublished())
        leave();
    // Only mark 2 starts the wait, so the time the command itself took does not count against the
    // timeout.
    if (mark == 2 && isActive(request) && request->waitForWindow() && !request->hasMark(1))
        startWindowWait(request);
}

void KATTaskCenter::startWindowWait(const QSharedPointer<KATTestRequest> &request)
{
    {
        QMutexLocker lock(&g_windowWaitsLock);
        g_windowWaits.append(request.toWeakRef());
    }
    // The timer holds a weak pointer, so a request finished earlier is not kept alive until the
    // timeout.
    const QWeakPointer<KATTestRequest> weak = request.toWeakRef();
    QTimer::singleShot(kat::windowWaitTimeout(), this, [this, weak] {
        if (const QSharedPointer<KATTestRequest> waiting = weak.toStrongRef())
            endWindowWait(waiting);
    });
}

void KATTaskCenter::endWindowWait(const QSharedPointer<KATTestRequest> &request)
{
    forgetWindowWait(request);
    // The timer is not cancelled when the window arrives, and endOldestWindowWait may have come
    // first, so a request already settled must pass through here unchanged.
    if (!isActive(request) || request->hasMark(1))
        return;
    KATLog::instance().error(QStringLiteral("WaitForFinish TimeOut: ") + kat::loggedRequest(request->url()));
    removeActive(request);
    request->release();
}

int KATTaskCenter::windowWaitCount()
{
    QMutexLocker lock(&g_windowWaitsLock);
    return g_windowWaits.size();
}

bool KATTaskCenter::endOldestWindowWait()
{
    QSharedPointer<KATTestRequest> oldest;
    {
        QMutexLocker lock(&g_windowWaitsLock);
        // Entries whose request has gone are skipped. Taking the entry out under the lock keeps
        // two callers from choosing the same request.
        while (!oldest && !g_windowWaits.isEmpty())
            oldest = g_windowWaits.takeFirst().toStrongRef();
    }
    if (!oldest)
        return false;
    // m_active may be touched only in the GUI thread, so the ending is queued there, with the
    // lambda keeping the request alive. True therefore means that the end was asked for, not that
    // it has happened.
    QMetaObject::invokeMethod(instance(), [oldest] { instance()->endWindowWait(oldest); }, Qt::QueuedConnection);
    return true;
}
