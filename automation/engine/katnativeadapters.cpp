#include "katnativeadapters.h"
#include "katregistry.h"

#include <kinput.h>

#include <QCoreApplication>

#include <memory>

using knativewin::Backend;

// ---- virtual controls

KATWinVirtualControl::KATWinVirtualControl(HWND Handle)
    : m_handle(Handle), m_children(new QList<KATWinVirtualControl *>)
{
}

KATWinVirtualControl::~KATWinVirtualControl()
{
    dropChildControls();
    delete m_children;
}

bool KATWinVirtualControl::isEnabled()
{
    return backend()->isEnabled(m_handle);
}

bool KATWinVirtualControl::isVisible()
{
    const knativewin::WindowRect r = windowRect();
    return r.right >= r.left && r.bottom >= r.top;
}

void KATWinVirtualControl::activate()
{
    backend()->setFocus(m_handle);
}

knativewin::WindowRect KATWinVirtualControl::windowRect() const
{
    return backend()->windowRect(m_handle);
}

QString KATWinVirtualControl::text()
{
    // The system's text buffer holds 255 characters.
    return backend()->windowText(m_handle).left(255);
}

QString KATWinVirtualControl::name()
{
    QString n = text();
    n.remove(QLatin1Char(' '));
    return n;
}

void KATWinVirtualControl::dropChildControls()
{
    qDeleteAll(*m_children);
    m_children->clear();
}

QList<KATWinVirtualControl *> KATWinVirtualControl::childControls()
{
    // What an earlier call built and nobody took is this control's own; building again replaces it.
    dropChildControls();
    buildChildControls();
    return *m_children;
}

QList<KATWinVirtualControl *> KATWinVirtualControl::takeChildControls()
{
    QList<KATWinVirtualControl *> taken = childControls();
    m_children->clear();
    return taken;
}

namespace {

// Every descendant once, in the order first met: a window, then what lies below it.
void collectChildWindows(Backend *backend, HWND parent, QList<HWND> &into)
{
    for (HWND child : backend->childWindows(parent)) {
        if (into.contains(child))
            continue;
        into.append(child);
        collectChildWindows(backend, child, into);
    }
}

} // namespace

void KATWinVirtualControl::buildChildControls()
{
    if (!m_children->isEmpty() || !m_handle)
        return;
    Backend *system = backend();
    QList<HWND> handles;
    collectChildWindows(system, m_handle, handles);
    const QList<const QMetaObject *> classes = kat::nativeControlClasses();
    for (HWND child : handles) {
        const QString windowClass = QCoreApplication::translate("KATWinVirtualControl", system->className(child).toUtf8().constData());
        for (const QMetaObject *candidate : classes) {
            // The class name without its "KATWin" prefix names the window class it stands for.
            const QString kind = QString::fromLatin1(candidate->className()).mid(6);
            if (kind.toLower() != windowClass.toLower())
                continue;
            QObject *made = candidate->newInstance(Q_ARG(HWND, child));
            auto *control = qobject_cast<KATWinVirtualControl *>(made);
            if (control && control->isVisible()) {
                m_children->append(control);
                break;
            }
            delete made;
        }
    }
}

QString KATWinVirtualControl::describe()
{
    // Built afresh when a locator step took the controls it had.
    buildChildControls();
    QString info = text();
    for (KATWinVirtualControl *child : qAsConst(*m_children))
        info += QStringLiteral("\r\nClassName: ") + QLatin1String(child->metaObject()->className())
                + QStringLiteral("Content: ") + child->text();
    return info;
}

KATWinForm::KATWinForm(HWND Handle) : KATWinVirtualControl(Handle)
{
    if (backend()->isWindow(Handle))
        buildChildControls();
}

void KATWinForm::activate()
{
    backend()->raise(m_handle);
}

QString KATWinStatic::text()
{
    const QString own = KATWinVirtualControl::text();
    if (!own.isEmpty())
        return own;
    return QCoreApplication::translate("KATWinStatic", backend()->controlText(m_handle).toUtf8().constData());
}

// ---- find adapter

namespace {

KATWinVirtualControl *nativeOf(QObject *object)
{
    return qobject_cast<KATWinVirtualControl *>(object);
}

} // namespace

QString KATWinControlFindAdapter::caption()
{
    KATWinVirtualControl *control = nativeOf(object());
    return control ? control->text() : QString();
}

QRect KATWinControlFindAdapter::rect()
{
    KATWinVirtualControl *control = nativeOf(object());
    if (!control)
        return KATQFindAdapter::rect();
    const knativewin::WindowRect r = control->windowRect();
    return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom));
}

int KATWinControlFindAdapter::children(ILocator *list)
{
    KATWinVirtualControl *control = nativeOf(object());
    if (!control)
        return list->count();
    // Each child's find adapter owns it from here on.
    const QList<KATWinVirtualControl *> kids = control->takeChildControls();
    for (int i = 0; i < kids.size(); ++i) {
        IFindAdapter *adapter = nullptr;
        try {
            adapter = kat::createFindAdapter(kids.at(i));
        } catch (...) {
            qDeleteAll(kids.mid(i));
            throw;
        }
        if (!adapter || list->add(adapter) < 0) {
            delete adapter;
            delete kids.at(i);
            continue;
        }
        adapter->setOwnsObject(true);
        adapter->children(list);
    }
    return list->count();
}

// ---- control adapters

namespace {

KATWinVirtualControl *drivenNative(IControl *adapter)
{
    return nativeOf(adapter->object());
}

HWND drivenHandle(IControl *adapter)
{
    KATWinVirtualControl *control = drivenNative(adapter);
    return control ? control->handle() : nullptr;
}

} // namespace

KATWinFormAdapter::KATWinFormAdapter(QObject *pControl) : IForm(pControl)
{
    setOwnsObject(true);
}

void KATWinFormAdapter::close()
{
    KATWinVirtualControl::backend()->close(drivenHandle(this));
}

QString KATWinFormAdapter::getInfo()
{
    KATWinVirtualControl *control = drivenNative(this);
    return control ? control->describe() : QString();
}

void KATWinFormAdapter::winState(QString) {}

void KATWinFormAdapter::active()
{
    if (KATWinVirtualControl *control = drivenNative(this))
        control->activate();
}

KATWinButtonAdapter::KATWinButtonAdapter(QObject *pControl) : IButton(pControl)
{
    setOwnsObject(true);
}

void KATWinButtonAdapter::click(bool)
{
    Backend *system = KATWinVirtualControl::backend();
    system->setFocus(drivenHandle(this));
    system->click(drivenHandle(this));
}

bool KATWinButtonAdapter::checked()
{
    throwAdapterException(QStringLiteral("This method is not supported by the current control"));
}

KATWinEditAdapter::KATWinEditAdapter(QObject *pControl) : IEdit(pControl)
{
    setOwnsObject(true);
}

QString KATWinEditAdapter::getText()
{
    return KATWinVirtualControl::backend()->controlText(drivenHandle(this));
}

void KATWinEditAdapter::setText(QString strText, bool)
{
    KATWinVirtualControl::backend()->setControlText(drivenHandle(this), strText);
}

bool KATWinEditAdapter::readOnly()
{
    notImplemented();
}

void KATWinEditAdapter::dbClick()
{
    KATWinVirtualControl *control = drivenNative(this);
    if (!control)
        return;
    const knativewin::WindowRect r = control->windowRect();
    kinput::SystemInput &input = kinput::systemInput();
    input.movePointer(QPoint(r.right - 14, r.bottom - 10));
    input.button(Qt::LeftButton, true);
    input.button(Qt::LeftButton, false);
}

KATWinComboBoxAdapter::KATWinComboBoxAdapter(QObject *pControl) : IComboBox(pControl)
{
    setOwnsObject(true);
}

void KATWinComboBoxAdapter::select(QString strAName)
{
    Backend *system = KATWinVirtualControl::backend();
    const HWND handle = drivenHandle(this);
    const QStringList items = system->comboItems(handle);
    const int count = items.size();
    // The search starts after the item before which it is told to start, item 0, and wraps.
    for (int step = 1; step <= count; ++step) {
        const int index = step % count;
        if (items.at(index).startsWith(strAName, Qt::CaseInsensitive)) {
            system->setComboSelection(handle, index);
            return;
        }
    }
}

void KATWinComboBoxAdapter::selectbyIndex(int nAIndex)
{
    KATWinVirtualControl::backend()->setComboSelection(drivenHandle(this), nAIndex);
}

QString KATWinComboBoxAdapter::selected()
{
    notImplemented();
}

int KATWinComboBoxAdapter::getCount()
{
    return KATWinVirtualControl::backend()->comboItems(drivenHandle(this)).size();
}

QString KATWinComboBoxAdapter::getText()
{
    KATWinVirtualControl *control = drivenNative(this);
    return control ? control->text() : QString();
}

void KATWinComboBoxAdapter::setText(QString)
{
    notImplemented();
}

bool KATWinComboBoxAdapter::readOnly()
{
    notImplemented();
}

namespace kat {

QList<const QMetaObject *> nativeControlClasses()
{
    static const QList<const QMetaObject *> classes = {&KATWinForm::staticMetaObject, &KATWinButton::staticMetaObject,
                                                       &KATWinStatic::staticMetaObject, &KATWinEdit::staticMetaObject,
                                                       &KATWinComboBox::staticMetaObject};
    return classes;
}

QList<KATWinForm *> nativeForms()
{
    QList<KATWinForm *> forms;
    Backend *system = knativewin::backend();
    for (HWND window : system->topLevelWindows())
        if (system->isEnabled(window) && system->isShown(window))
            forms << new KATWinForm(window);
    return forms;
}

} // namespace kat
