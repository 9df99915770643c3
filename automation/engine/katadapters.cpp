#include "katadapters.h"
#include "katexceptions.h"
#include "katinput.h"

#include <QVariant>
#include <QWidget>

IControl::IControl(QObject *control) : m_object(control) {}

IControl::~IControl()
{
    if (m_ownsObject)
        delete m_object;
}

QObject *IControl::object() const
{
    return m_object;
}

bool IControl::find()
{
    return true;
}

namespace {

// An object without a rectangle has no centre: its click would land at the screen's origin, on
// whatever lies there, so it is refused instead.
QPoint clickCentre(QObject *object)
{
    const QRect r = kat::controlRect(object);
    if (r.left() > r.right() || r.top() > r.bottom())
        IControl::notImplemented();
    return kat::controlCentre(object);
}

} // namespace

void IControl::rightClick()
{
    kat::messageClick(m_object, clickCentre(m_object), QStringLiteral("r"), QString());
}

void IControl::dbClick()
{
    kat::messageDoubleClick(m_object, clickCentre(m_object), QStringLiteral("l"));
}

void IControl::active()
{
    switch (kat::controlKind(m_object)) {
    case kat::WidgetControl:
        static_cast<QWidget *>(m_object)->setFocus(Qt::OtherFocusReason);
        return;
    case kat::NativeWindowControl:
        if (auto *control = qobject_cast<KATVirtualControl *>(m_object)) {
            control->setFocus();
            return;
        }
        break;
    default:
        break;
    }
    throwAdapterException(QStringLiteral("This method is not supported by the current control"));
}

void IControl::sendKey(QString strACAKey)
{
    kat::sendKeys(m_object, strACAKey);
}

void IControl::sendWheel(int delta)
{
    kat::messageMouseMove(m_object, kat::controlCentre(m_object));
    kat::messageWheel(m_object, delta);
}

bool IControl::enabled()
{
    if (m_object && m_object->inherits("KATVirtualControl"))
        return static_cast<KATVirtualControl *>(m_object)->isEnabled();
    return readPropertyText(m_object, "enabled").toLower() == QLatin1String("true");
}

bool IControl::isReadOnly()
{
    return readPropertyText(m_object, "readOnly").toLower() == QLatin1String("true");
}

void IControl::notImplemented()
{
    throwAdapterException(QStringLiteral("【NotImplementMethod】This method of control not implemented\n"));
}

void IControl::throwAdapterException(const QString &message)
{
    kat::throwEngineError(message, kat::AdapterError);
}

QString IControl::readPropertyText(const QObject *object, const char *name)
{
    if (!object)
        return QString();
    const QVariant value = object->property(name);
    return value.isValid() ? value.toString() : QString();
}

ILocator::~ILocator() = default;
