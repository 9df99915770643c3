/*
 * Turns viewer commands into pointer and key input on the control, or passes them to the proxy
 * interface that the control implements. An adapter's constructor looks the proxy up and refuses
 * an unsuitable control; afterwards a pointer command goes through screenPoint and hands the
 * result to a kat:: input helper. The 2D and 3D adapters let the proxy convert coordinates, while
 * the 5D ones take x and y as the screen point. Several 2D subclasses replace the input route,
 * because their canvases are driven by Qt events or by system input.
 */
#include "katvieweradapters.h"

#include "katexceptions.h"
#include "katinput.h"
#include "katproxyinterfaces.h"
#include "katreplytexts.h"
#include "katsupport.h"
#include "kattoolkit.h"

#include <QCursor>
#include <QtNumeric>

#include <climits>
#include <QWidget>

namespace {

// Finds the proxy side of a control, or reports the control's class and the interface it lacks.
// Methods such as KATK2DViewerAdapter::screenPoint use the stored pointer without a null test, so
// they rely on throwAdapterException leaving by an exception.
template <class Proxy> Proxy *viewerProxy(QObject *object, const char *interfaceName)
{
    // qobject_cast yields null both for a null object and for one that does not implement the
    // interface, so one test covers both; the message then shows an empty class name for the null
    // object.
    auto *proxy = qobject_cast<Proxy *>(object);
    if (!proxy)
        IControl::throwAdapterException(QStringLiteral("【InterfaceNotImplement】请确保%1类已经实现接口%2\n")
                                            .arg(QLatin1String(object ? object->metaObject()->className() : ""),
                                                 QLatin1String(interfaceName)));
    return proxy;
}

// QHash iterates in no defined order. Copying into a QMap sorts by key, so the same attributes are
// formatted in the same order each time.
QMap<QString, QString> viewerAttributeMap(const QHash<QString, QString> &hash)
{
    QMap<QString, QString> map;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// A client names the files: only the folders the tool kit may use are touched.
void requireViewerFile(const QString &path)
{
    if (!kat::isBelowFolderRoot(path))
        IControl::throwAdapterException(QStringLiteral("The image file must lie below the automation folders: ") + path);
}

// The click with the key held around it; "sync" so the button is released at once.
void viewerClick(QObject *target, const QPoint &point, const QString &button, const QString &key)
{
    // An empty key means a plain click. The flag is taken once and used for both steps, so a
    // key-up is sent just when a key-down was.
    const bool holdKey = !key.isEmpty();
    if (holdKey)
        kat::sendKeyDown(target, key);
    // The click has to lie between the two key steps, and the button must be up again before the
    // key is released, or the click would not count as made with the key.
    kat::mouseClickAt(target, point, button, QStringLiteral("sync"));
    if (holdKey)
        kat::sendKeyUp(target, key);
}

} // namespace

// ---- 2D

KATK2DViewerAdapter::KATK2DViewerAdapter(QObject *pControl)
    : IK2DViewer(pControl), m_proxy(viewerProxy<IK2DViewerProxy>(pControl, "IK2DViewerProxy"))
{
}

// Null when the control implements the proxy but is not a widget. The overrides that send Qt
// events test for this and then do nothing.
QWidget *KATK2DViewerAdapter::viewer() const { return qobject_cast<QWidget *>(object()); }

QPoint KATK2DViewerAdapter::screenPoint(double x, double y)
{
    // The proxy writes its answer through the reference. Starting from (0, 0) gives a defined
    // point even if the proxy leaves it untouched.
    QPoint point(0, 0);
    m_proxy->toScreenPoint(x, y, point);
    return point;
}

// The key code is ignored here, as in mouseDown and dblClick; click is the command that holds a
// key. A drag with a key held therefore takes separate commands: keyDown, mouseDown, mouseMove,
// mouseUp, keyUp.
void KATK2DViewerAdapter::mouseUp(double xPos, double yPos, QString btnType, QString)
{
    kat::mouseButtonUpAt(object(), screenPoint(xPos, yPos), btnType);
}

void KATK2DViewerAdapter::mouseDown(double xPos, double yPos, QString btnType, QString)
{
    kat::mouseButtonDownAt(object(), screenPoint(xPos, yPos), btnType);
}

void KATK2DViewerAdapter::click(double xPos, double yPos, QString btnType, QString keyCode)
{
    viewerClick(object(), screenPoint(xPos, yPos), btnType, keyCode);
}

void KATK2DViewerAdapter::dblClick(double xPos, double yPos, QString btnType, QString)
{
    kat::mouseDoubleClickAt(object(), screenPoint(xPos, yPos), btnType);
}

void KATK2DViewerAdapter::mouseMove(double xPos, double yPos) { kat::movePointerTo(object(), screenPoint(xPos, yPos)); }

void KATK2DViewerAdapter::keyDown(QString keyCode) { kat::sendKeyDown(object(), keyCode); }

void KATK2DViewerAdapter::keyUp(QString keyCode) { kat::sendKeyUp(object(), keyCode); }

// Goes past viewerClick, so the key code has no effect, and a control that is not a widget makes
// the command end silently.
void KATKWBPolyEditorAdapter::click(double xPos, double yPos, QString btnType, QString)
{
    if (QWidget *w = viewer())
        kat::sendMousePressEvent(w, screenPoint(xPos, yPos), btnType);
}

void KATKRBVectorDrawingParamEditorAdapter::loadEdit(int editIndex)
{
    // The returned point is dropped on purpose: what counts is that the proxy's toScreenPoint
    // runs. Removing the call as unused would take away the effect of index 0; other indexes do
    // nothing.
    if (editIndex == 0)
        screenPoint(0, 0);
}

void KATKHBNMEditorAdapter::loadEdit(int editIndex) { proxy()->loadEdit(editIndex); }

void KATKHBNMEditorAdapter::loadFirstArragementText() { proxy()->loadFirstArragementText(); }

// The position is handed over as given, without screenPoint, so the viewer receives the client's
// own coordinates and not a screen point.
void KATKHBNMEditorAdapter::autoTestClick(QString sButton, double dPosX, double dPosY)
{
    proxy()->autoTestClick(sButton, dPosX, dPosY);
}

bool KATKHBNMEditorAdapter::editCurrentSelectedBar() { return proxy()->editCurrentSelectedBar(); }

bool KATKHBNMEditorAdapter::jumpNext() { return proxy()->jumpNext(); }

QString KATKHBNMEditorAdapter::getCurrentBarInfo()
{
    // Sorted by key for a stable reply, as in viewerAttributeMap, which cannot serve here because
    // each value is a list of texts.
    const QHash<QString, QStringList> info = proxy()->currentBarInfo();
    QMap<QString, QStringList> map;
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        map.insert(it.key(), it.value());
    return kat::yamlMapText(map);
}

void KATKHBCustomBarPicAdapter::click(double xPos, double yPos, QString btnType, QString)
{
    if (QWidget *w = viewer())
        kat::sendMousePressEvent(w, screenPoint(xPos, yPos), btnType);
}

// The close request travels as an attribute query. The text is a command word for the login view,
// so it must stay exactly as it is, and the attributes returned are discarded.
void KATCKOCLoginAdapter::close() { proxy()->attributes(QStringLiteral("closeCKOCLogin")); }

void KATKRBSBEViewerAdapter::click(double xPos, double yPos, QString btnType, QString)
{
    if (QWidget *w = viewer())
        kat::sendMousePressEvent(w, screenPoint(xPos, yPos), btnType);
}

void KATKRBSBEViewerAdapter::mouseMove(double xPos, double yPos)
{
    if (QWidget *w = viewer())
        kat::sendMouseMoveEvent(w, screenPoint(xPos, yPos), QString());
}

// The 2D base answers an empty text here; this viewer asks its proxy and formats the attributes
// sorted by key.
QString KATKRBSBEViewerAdapter::getAttributes(QString indexText)
{
    return kat::formatAttributes(viewerAttributeMap(proxy()->attributes(indexText)), false);
}

void KATKRBSBEViewerAdapter::sendWheel(int delta) { kat::turnWheel(object(), delta); }

void KATKWBPlateSetParamEditor::loadEdit(int editIndex) { proxy()->loadEdit(editIndex); }

// System-level input takes just a point and a button, with no target object, so whatever lies at
// that place on the screen receives it.
void KATKHBGJFColumnGraphicsView::mouseUp(double xPos, double yPos, QString btnType, QString)
{
    kat::systemButtonUpAt(screenPoint(xPos, yPos), btnType);
}

void KATKHBGJFColumnGraphicsView::mouseDown(double xPos, double yPos, QString btnType, QString)
{
    kat::systemButtonDownAt(screenPoint(xPos, yPos), btnType);
}

// Button and key arguments are both ignored and "l" is sent every time. Another button has to go
// through mouseDown and mouseUp, which do pass btnType on.
void KATKHBGJFColumnGraphicsView::click(double xPos, double yPos, QString, QString)
{
    kat::nativeMouseClick(viewer(), screenPoint(xPos, yPos), QStringLiteral("l"));
}

void KATKHBGJFColumnGraphicsView::mouseMove(double xPos, double yPos) { kat::setPointerPos(screenPoint(xPos, yPos)); }

void KATKHBGJFColumnGraphicsView::loadEdit(int editIndex) { proxy()->loadEdit(editIndex); }

// Reaches the proxy through its loadEdit, while this class's own loadEdit is empty: loadButton(3)
// calls loadEdit(3) on the proxy, and loadEdit(3) on the adapter does nothing.
void KATKXEProjWorkDiagramView::loadButton(int editIndex) { proxy()->loadEdit(editIndex); }

void KATKHBNMWallBarEditorGraphicsViewAdapter::loadEdit(int editIndex) { proxy()->loadEdit(editIndex); }

// ---- 3D

KATK3DViewerAdapter::KATK3DViewerAdapter(QObject *pControl)
    : IK3DViewer(pControl), m_proxy(viewerProxy<IK3DViewerProxy>(pControl, "IK3DViewerProxy"))
{
}

QPoint KATK3DViewerAdapter::screenPoint(double x, double y, double z)
{
    // Same preset as in the 2D version, with the depth coordinate given to the proxy as well.
    QPoint point(0, 0);
    m_proxy->toScreenPoint(x, y, z, point);
    return point;
}

void KATK3DViewerAdapter::mouseUp(double x, double y, double z, QString btnType, QString)
{
    kat::mouseButtonUpAt(object(), screenPoint(x, y, z), btnType);
}

void KATK3DViewerAdapter::mouseDown(double x, double y, double z, QString btnType, QString)
{
    kat::mouseButtonDownAt(object(), screenPoint(x, y, z), btnType);
}

// Carries no position, and the wheel turns where the pointer is, so a client moves the pointer
// over the wanted spot first.
void KATK3DViewerAdapter::wheelRoll(int delta) { kat::turnWheel(object(), delta); }

void KATK3DViewerAdapter::click(double x, double y, double z, QString btnType, QString keyCode)
{
    viewerClick(object(), screenPoint(x, y, z), btnType, keyCode);
}

// The button still comes from btnType, not from the method's name. It uses another helper than
// click, one that needs a widget, so for any other control nothing happens.
void KATK3DViewerAdapter::rightclick(double x, double y, double z, QString btnType, QString)
{
    if (auto *w = qobject_cast<QWidget *>(object()))
        kat::simulateMouseClick(w, screenPoint(x, y, z), btnType);
}

void KATK3DViewerAdapter::dblClick(double x, double y, double z, QString btnType, QString)
{
    kat::mouseDoubleClickAt(object(), screenPoint(x, y, z), btnType);
}

void KATK3DViewerAdapter::mouseMove(double x, double y, double z, QString, QString)
{
    kat::movePointerTo(object(), screenPoint(x, y, z));
}

void KATK3DViewerAdapter::keyDown(QString keyCode) { kat::sendKeyDown(object(), keyCode); }

void KATK3DViewerAdapter::keyUp(QString keyCode) { kat::sendKeyUp(object(), keyCode); }

QString KATK3DViewerAdapter::getAttributes(QString indexText)
{
    QList<QMap<QString, QString>> list;
    // One map per object, in the proxy's order; sorting applies to the keys inside each map.
    // Without any entries an empty list is formatted.
    for (const QHash<QString, QString> &entry : m_proxy->attributes(indexText))
        list << viewerAttributeMap(entry);
    return kat::formatAttributeList(list, false);
}

// ---- 5D

namespace {

// Truncated toward zero; a client's huge or undefined coordinate ends at the edge of the range.
int viewerCoordinate(double value)
{
    // Must come before the clamp: NaN compares false with every number, so a range check cannot be
    // relied on to remove it, and converting it to int is undefined.
    if (qIsNaN(value))
        return 0;
    // Clamped as a double before the cast, because casting an out-of-range double to int is
    // undefined too. So 12.9 gives 12, -3.7 gives -3 and 1e12 gives 2147483647.
    return static_cast<int>(qBound(double(INT_MIN), value, double(INT_MAX)));
}

} // namespace

// No proxy takes part, and the callers leave out the third coordinate, so two commands that differ
// just in z hit the same point.
QPoint KATK5DViewerAdapter::screenPoint(double x, double y) { return QPoint(viewerCoordinate(x), viewerCoordinate(y)); }

void KATK5DViewerAdapter::mouseUp(double x, double y, double, QString btnType, QString)
{
    kat::mouseButtonUpAt(object(), screenPoint(x, y), btnType);
}

void KATK5DViewerAdapter::mouseDown(double x, double y, double, QString btnType, QString)
{
    kat::mouseButtonDownAt(object(), screenPoint(x, y), btnType);
}

void KATK5DViewerAdapter::wheelRoll(int delta) { kat::turnWheel(object(), delta); }

void KATK5DViewerAdapter::click(double x, double y, double, QString btnType, QString keyCode)
{
    viewerClick(object(), screenPoint(x, y), btnType, keyCode);
}

void KATK5DViewerAdapter::rightclick(double x, double y, double, QString btnType, QString)
{
    if (auto *w = qobject_cast<QWidget *>(object()))
        kat::simulateMouseClick(w, screenPoint(x, y), btnType);
}

void KATK5DViewerAdapter::dblClick(double x, double y, double, QString btnType, QString)
{
    kat::mouseDoubleClickAt(object(), screenPoint(x, y), btnType);
}

void KATK5DViewerAdapter::mouseMove(double x, double y, double, QString, QString)
{
    kat::movePointerTo(object(), screenPoint(x, y));
}

void KATK5DViewerAdapter::keyDown(QString keyCode) { kat::sendKeyDown(object(), keyCode); }

void KATK5DViewerAdapter::keyUp(QString keyCode) { kat::sendKeyUp(object(), keyCode); }

// A fixed answer without any comparison, whatever the two names are. KATKHRModelViewerUIAdapter
// overrides it with a real one.
int KATK5DViewerAdapter::CompImage(QString, QString) { return 2147483647; }

// The 5D base accepts any control, so the demand for IKSLV5DProxy starts here. Throwing inside the
// initializer list means that no half-built adapter is left behind.
KATKHRModelViewerUIAdapter::KATKHRModelViewerUIAdapter(QObject *pControl)
    : KATK5DViewerAdapter(pControl), m_proxy(viewerProxy<IKSLV5DProxy>(pControl, "IKSLV5DProxy"))
{
}

void KATKHRModelViewerUIAdapter::SaveImage(QString strFileName)
{
    // Has to precede the call below: once the proxy has the name, the file may already be written.
    requireViewerFile(strFileName);
    m_proxy->saveImage(strFileName);
}

int KATKHRModelViewerUIAdapter::CompImage(QString strFileNameOrg, QString strFileNameAim)
{
    // Both names are tested before the proxy sees either one; if both lie outside the folders, the
    // message names the first.
    requireViewerFile(strFileNameOrg);
    requireViewerFile(strFileNameAim);
    return m_proxy ? m_proxy->compareImage(strFileNameOrg, strFileNameAim) : 2147483647;
}

void KATKHRModelViewerUIAdapter::SetMouseState(QString strCommand)
{
    // The lower-case copy serves the test alone. "Rotate" passes it and reaches the proxy as
    // "Rotate", in the client's spelling; any word other than the two raises the exception before
    // the proxy is called.
    const QString command = strCommand.toLower();
    if (command != QLatin1String("rotate") && command != QLatin1String("pan"))
        throwAdapterException(QStringLiteral("参数传入有误，目前参数只支持 Rotate & Pan"));
    m_proxy->setMouseState(strCommand);
}

QString KATKHRModelViewerUIAdapter::GetScenceScreenPos()
{
    return m_proxy ? m_proxy->sceneScreenPos() : QStringLiteral("Error!");
}

void KATKHRModelViewerUIAdapter::SetRenderClear(bool bOpenRendState) { m_proxy->setRenderClear(bOpenRendState); }

// Drops the word test of the base class: any command goes to the proxy unchanged.
void KATKHRAutoLayBrickDlgAdapter::SetMouseState(QString strCommand) { proxy()->setMouseState(strCommand); }

KATKHRSim4dModuleAdapter::KATKHRSim4dModuleAdapter(QObject *pControl)
    : KATTimeLinerAdapter(pControl),
      m_proxy(viewerProxy<IKSLV5DTimeLineGridProxy>(pControl, "IKSLV5DTimeLineGridProxy"))
{
}

// Start and end are passed on as texts; they are neither parsed nor compared here.
void KATKHRSim4dModuleAdapter::SetSimlateData(QString strDataStart, QString strDataEnd)
{
    m_proxy->setSimulateData(strDataStart, strDataEnd);
}

QString KATKHRSim4dModuleAdapter::GetSimlateData() { return m_proxy->simulateData(); }

// Throwing from the constructor body keeps an adapter without a painter from coming into being,
// which is why the two methods below use m_painter without a test.
KATKHBBarPainterWidgetAdapter::KATKHBBarPainterWidgetAdapter(QObject *pControl)
    : IVdeditor(pControl), m_painter(qobject_cast<IKHBAutoTestBarPainter *>(pControl))
{
    // The painter's message names the viewer interface, as clients of the 2D viewers know it.
    if (!m_painter)
        throwAdapterException(QStringLiteral("【InterfaceNotImplement】请确保%1类已经实现接口IK2DViewerProxy\n")
                                  .arg(QLatin1String(pControl ? pControl->metaObject()->className() : "")));
}

void KATKHBBarPainterWidgetAdapter::firstedit(int) { m_painter->firstEdit(0); }

int KATKHBBarPainterWidgetAdapter::firstlistview() { return m_painter->firstListView(); }
