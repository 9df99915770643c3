/*
 * Gives a main window its own frame: title bar, buttons, border, and moving and resizing by mouse.
 * KVNCustomWidgetStyle reads the theme, makes room for the frame in polish(), and paints and
 * operates the title bar from its event filter. KVNWidgetController, a second filter on the same
 * window, divides it into nine mouse areas and changes the geometry during a drag. Both filters
 * act just on widgets accepted by kvnIsMainWindow(), and both take the button positions from
 * subControlRect().
 */
#include "kvncustomwidgetstyle.h"

#include "kvnkitfiles.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QApplication>
#include <QChildEvent>
#include <QHoverEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSettings>
#include <QStyleOptionToolButton>
#include <QTimerEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The title bar parts that react to a click; the label is left out, so hovering over it causes no
// repaint.
constexpr int kButtonParts = QStyle::SC_TitleBarMinButton | QStyle::SC_TitleBarMaxButton
    | QStyle::SC_TitleBarCloseButton | QStyle::SC_TitleBarNormalButton;

// Sizes beyond these come from a broken theme file.
constexpr int kMaxSize = 200;
constexpr int kMaxDistance = 500;

// An invalid colour means "not set in the theme"; the callers then use the palette or leave out
// the fill.
QColor readColour(const QSettings &ini, const QString &key)
{
    const QString text = ini.value(key).toString();
    return text.isEmpty() ? QColor() : QColor(text);
}

// A theme without the colour leaves the application palette's, so that nothing stays unpainted.
QColor orPalette(const QColor &colour, QPalette::ColorRole role)
{
    return colour.isValid() ? colour : QApplication::palette().color(role);
}

// A comparison, not a flag test: a window that is maximized and minimized at once does not count
// as maximized here.
bool exactlyMaximized(const QWidget *widget)
{
    return widget->windowState() == Qt::WindowMaximized;
}

// Falls back to the primary screen, and to an empty rectangle when there is no screen at all, so
// callers test isValid() before using it.
QRect workArea(const QWidget *widget)
{
    QScreen *screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace

// A bool property true also reads as the text "true", so both forms work. The property has to be
// set before the widget is polished, because polish() installs the filters, and kept until
// unpolish(), which otherwise skips undoing the changes.
bool kvnIsMainWindow(const QWidget *widget)
{
    return widget && widget->property("mainWindow").toString() == QLatin1String("true");
}

// Theme values plus the state of one window: hovered, pressed and the saved layout exist once per
// style object. B, T and S are the border width, title height and shadow width; b and c are the
// width and height of a title button, and s, r, textLeft and t the distances along the title bar.
class KVNCustomWidgetStylePrivate {
public:
    // The sub-control bit under the mouse, or 0 for none.
    int hovered = 0;
    KVNWidgetController *controller = nullptr;
    int B = 0, T = 0, S = 0;
    QColor back, titleText, border;
    int titleTextSize = 0;
    QString titleFamily;
    int parts = 0;
    int b = -1, c = -1;
    QMap<int, QString> icons;
    bool pressed = false;
    QColor hoverColour, pressColour;
    int s = 4, r = 3, textLeft = 6, t = 15;
    // The layout margins as they were before the frame was added, for unpolish(). The QPointer
    // becomes null if that layout is deleted.
    int savedMargins[4] = {0, 0, 0, 0};
    QPointer<QLayout> savedLayout;
};

// ---------------------------------------------------------------------------------------------

KVNWidgetController::KVNWidgetController(QObject *parent)
    : QObject(parent)
{
    // The mask says how a drag acts, as moveOrResize() reads it: 1 and 2 let the left and top edge
    // follow the mouse, 4 and 8 change width and height, 16 and 32 reverse the sign of that
    // change. The left edge, area 4, has 21 = 1 + 4 + 16: its x follows, the width changes, and
    // dragging left makes it wider. Area 1 is the caption, with 3 = 1 + 2, a plain move.
    const struct {
        int number, mask;
        Qt::CursorShape cursor;
    } table[] = {
        {1, 3, Qt::ArrowCursor},       {2, 42, Qt::SizeVerCursor},    {3, 8, Qt::SizeVerCursor},
        {4, 21, Qt::SizeHorCursor},    {5, 4, Qt::SizeHorCursor},     {6, 63, Qt::SizeFDiagCursor},
        {7, 46, Qt::SizeBDiagCursor},  {8, 29, Qt::SizeBDiagCursor},  {9, 12, Qt::SizeFDiagCursor},
    };
    for (const auto &row : table) {
        Area area;
        area.mask = row.mask;
        area.cursor = row.cursor;
        area.resize = row.number != 1;
        m_areas[row.number] = area;
    }
}

// The style passes its shadow width here, so the grips begin inside the shadow band rather than at
// the widget's edge.
void KVNWidgetController::setMargins(int left, int top, int right, int bottom)
{
    m_ml = left;
    m_mt = top;
    m_mr = right;
    m_mb = bottom;
}

void KVNWidgetController::setWindowFlags(Qt::WindowFlags flags)
{
    // Other flags are dropped. The maximize hint also decides whether a double click on the
    // caption has an effect. The areas keep their shape until the next Show or Resize event
    // recomputes them.
    m_flags = flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    m_dblMax = m_flags.testFlag(Qt::WindowMaximizeButtonHint);
}

QRegion KVNWidgetController::regionOf(QWidget *widget, int area) const
{
    if (!widget)
        return QRegion();
    const int W = widget->width(), H = widget->height(), g = m_grip;
    QStyleOptionTitleBar probe;
    probe.initFrom(widget);
    // Asked from the widget's style, which answers with the theme's title height. At height 0 the
    // caption and the four corner areas are empty and just the edges are left.
    const int T = widget->style()->pixelMetric(QStyle::PM_TitleBarHeight, &probe, widget);
    // An L-shaped corner: a square of side T less a smaller one of side T - g, whose position
    // decides which two sides remain. With T = 30 and g = 5, a 25 x 25 square is cut from 30 x 30,
    // leaving strips 5 pixels wide.
    auto corner = [&](int x, int y, int ix, int iy) {
        return QRegion(x, y, T, T) - QRegion(ix, iy, T - g, T - g);
    };
    switch (area) {
    case 1: {
        QRegion caption(m_ml + g, m_mt + g, W - 2 * g - m_mr - m_ml, T - g);
        QStyleOptionTitleBar opt;
        opt.initFrom(widget);
        opt.rect = QRect(QPoint(0, 0), QPoint(W - 1, T - 1));
        int parts = QStyle::SC_TitleBarLabel;
        if (m_flags & Qt::WindowCloseButtonHint)
            parts |= QStyle::SC_TitleBarCloseButton;
        if (m_flags & Qt::WindowMinimizeButtonHint)
            parts |= QStyle::SC_TitleBarMinButton;
        if (m_flags & Qt::WindowMaximizeButtonHint)
            parts |= QStyle::SC_TitleBarMaxButton;
        // Buttons the style does not paint leave no hole in the caption.
        if (auto *own = qobject_cast<const KVNCustomWidgetStyle *>(widget->style()))
            parts &= own->titleParts() | QStyle::SC_TitleBarLabel;
        opt.subControls = QStyle::SubControls(parts);
        opt.titleBarFlags = m_flags;
        if (m_flags & Qt::WindowCloseButtonHint)
            opt.titleBarFlags |= Qt::WindowSystemMenuHint;
        opt.titleBarState = int(widget->windowState());
        // Cuts the buttons out of the caption so that pressing one does not start a move. The loop
        // stops at 128, the bit before SC_TitleBarLabel (256); going on would remove the label,
        // which is the part to drag.
        for (int bit = 1; bit <= 128; bit <<= 1) {
            if (parts & bit)
                caption -= widget->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SubControl(bit), widget);
        }
        return caption;
    }
    case 2: return QRegion(T, m_mt, W - 2 * T, g);
    case 3: return QRegion(T, H - m_mb - g, W - 2 * T, g);
    case 4: return QRegion(m_ml, T, g, H - 2 * T);
    case 5: return QRegion(W - m_mr - g, T, g, H - 2 * T);
    case 6: return corner(m_ml, m_mt, m_ml + g, m_mt + g);
    case 7: return corner(W - m_mr - T, m_mt, W - m_mr - T, m_mt + g);
    case 8: return corner(m_ml, H - m_mb - T, m_ml + g, H - m_mb - T);
    case 9: return corner(W - m_mr - T, H - m_mb - T, W - m_mr - T, H - m_mb - T);
    default: return QRegion();
    }
}

void KVNWidgetController::recomputeRegions(QWidget *widget)
{
    // The regions depend on the widget's size and the style's title height, so they are stale
    // after a change of either until this runs.
    for (auto &entry : m_areas)
        entry.second.region = regionOf(widget, entry.first);
    ++m_updates;
}

int KVNWidgetController::areaAt(const QPoint &pos) const
{
    for (const auto &entry : m_areas) {
        if (entry.second.region.contains(pos))
            return entry.first;
    }
    // 0 is no key in the table; callers test for it before they use m_areas.at().
    return 0;
}

void KVNWidgetController::updateCursor(QWidget *widget)
{
    if (m_current == 0 || exactlyMaximized(widget) || !m_moveResize)
        widget->unsetCursor();
    else
        widget->setCursor(m_areas.at(m_current).cursor);
}

// Works from the geometry and mouse position stored at the press, not from the previous step, so
// limits met on the way leave no lasting offset between mouse and window. The point m must be in
// the same coordinates as the stored press point.
void KVNWidgetController::moveOrResize(QWidget *widget, const QPoint &m)
{
    const QRect G = m_pressGeometry;
    const int dx = m.x() - m_pressPoint.x(), dy = m.y() - m_pressPoint.y();
    const int mask = m_areas.at(m_current).mask;
    // A minimum size that was not set falls back to the size hint, so the window cannot be dragged
    // down to nothing.
    const QSize minSize = (widget->isMinimized() || widget->minimumSize() == QSize(0, 0)) ? widget->minimumSizeHint()
                                                                                        : widget->minimumSize();
    const QSize maxSize = widget->maximumSize();
    // Limits how far the left or top edge may follow. For a width of 300 with minimum 200 and
    // maximum 500, dragging the left edge by +150 moves it 100, and by -250 moves it 200 to the
    // left. An area that does not change the size returns the distance unlimited.
    auto limited = [](int d, int follow, int change, int extent, int minimum, int maximum) {
        if (!follow)
            return 0;
        if (!change)
            return d;
        return d <= 0 ? qMax(d, extent - maximum) : qMin(d, extent - minimum);
    };
    int left = widget->x(), top = widget->y();
    if (mask & 3) {
        left = G.left() + limited(dx, mask & 1, mask & 4, G.width(), minSize.width(), maxSize.width());
        top = G.top() + limited(dy, mask & 2, mask & 8, G.height(), minSize.height(), maxSize.height());
    }
    int right = left + widget->width() - 1, bottom = top + widget->height() - 1;
    if (mask & 12) {
        // With the left edge moved by -50, wd is +50 and the right edge stays where it was.
        const int wd = (mask & 4) ? ((mask & 16) ? -dx : dx) : 0;
        const int hd = (mask & 8) ? ((mask & 32) ? -dy : dy) : 0;
        right = left + G.width() - 1 + wd;
        bottom = top + G.height() - 1 + hd;
        // While resizing, the window is kept within the screen's available area; a plain move
        // skips this branch and may leave it.
        const QRect A = workArea(widget);
        if (A.isValid()) {
            if (bottom > A.bottom())
                bottom = A.bottom();
            else if (top < A.top())
                top = A.top();
            if (right > A.right())
                right = A.right();
            else if (left < A.left())
                left = A.left();
        }
    }
    // Completes the limit on the moving edge: in the case of +150 above, the edge went 100 to the
    // right and the computed width is 150; raising it to 200 puts the right edge back in its
    // place.
    const QSize size = QSize(right - left + 1, bottom - top + 1).expandedTo(minSize);
    widget->setGeometry(QRect(QPoint(left, top), size));
}

bool KVNWidgetController::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !kvnIsMainWindow(widget))
        return false;
    // Gives positions in the coordinates of geometry(): global for a window, the parent's for a
    // child. The widget's own coordinates would shift with it during a drag.
    auto mapped = [widget](const QPoint &pos) {
        return widget->isWindow() ? widget->mapToGlobal(pos) : widget->mapToParent(pos);
    };
    switch (event->type()) {
    case QEvent::Timer:
        // Stopping the timer makes it fire once; the id is compared so that the widget's own
        // timers pass through.
        if (static_cast<QTimerEvent *>(event)->timerId() == m_timer) {
            killTimer(m_timer);
            m_timer = -1;
            recomputeRegions(widget);
            return true;
        }
        return false;
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The area was found by an earlier hover or move. It is looked up again at the press
        // position, and that point and geometry become the start of the drag.
        if (m_current != 0) {
            m_current = areaAt(me->pos());
            updateCursor(widget);
            m_pressPoint = mapped(me->pos());
            m_pressGeometry = widget->geometry();
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_current != 0) {
            // A drag switched hover off. It is switched on again, and the hover event sent by hand
            // makes the filters look up the area and cursor at the place of release.
            widget->setAttribute(Qt::WA_Hover, true);
            QHoverEvent hover(QEvent::HoverMove, me->pos(), me->pos());
            QCoreApplication::sendEvent(widget, &hover);
        }
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        auto *me = static_cast<QMouseEvent *>(event);
        if (m_areas.at(1).region.contains(me->pos()) && m_dblMax) {
            if (widget->windowState() != Qt::WindowNoState) {
                widget->showNormal();
            } else {
                widget->showMaximized();
                widget->setWindowState(Qt::WindowMaximized);
            }
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto *me = static_cast<QMouseEvent *>(event);
        // Without the left button a move just updates the area under the mouse and the cursor.
        if (!(me->buttons() & Qt::LeftButton)) {
            m_current = areaAt(me->pos());
            updateCursor(widget);
            return false;
        }
        if (!exactlyMaximized(widget)) {
            // Hover events would look up the area again while the window moves under the mouse, so
            // they are off until the release.
            widget->setAttribute(Qt::WA_Hover, false);
            // The caption moves the window even when move and resize are disabled; the setting
            // affects the edges and corners here.
            if (m_current == 1 || (m_moveResize && m_current != 0))
                moveOrResize(widget, mapped(me->pos()));
        }
        // Consumed, so neither the widget nor the style's filter sees moves made with the left
        // button held.
        return true;
    }
    case QEvent::Resize:
        // The first resize of a series recomputes at once; later ones restart the timer, and a
        // last computation follows 200 ms after the final one. Resizes at 0, 50 and 100 ms give
        // two computations, at 0 and at about 300 ms.
        if (m_timer == -1)
            recomputeRegions(widget);
        else
            killTimer(m_timer);
        m_timerWidget = widget;
        m_timer = startTimer(200, Qt::CoarseTimer);
        return false;
    case QEvent::Show:
        recomputeRegions(widget);
        return false;
    case QEvent::HoverMove:
        m_current = areaAt(static_cast<QHoverEvent *>(event)->pos());
        updateCursor(widget);
        return false;
    default:
        return false;
    }
}

void KVNWidgetController::timerEvent(QTimerEvent *event)
{
    // The timer belongs to the controller; hand it to the filter as the widget's own.
    if (event->timerId() == m_timer && m_timerWidget)
        eventFilter(m_timerWidget, event);
}

// ---------------------------------------------------------------------------------------------

KVNCustomWidgetStyle::KVNCustomWidgetStyle()
    : d(new KVNCustomWidgetStylePrivate)
{
    // The style is the controller's parent and deletes it.
    d->controller = new KVNWidgetController(this);
    const QString path = getIniFilePath(this);
    // Without a usable file the sizes stay 0 and no title parts are set, so the window gets no
    // frame beyond the palette's background.
    if (kvnkit::iniFileUsable(path)) {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(QStringLiteral("KVNCustomWidgetStyle"));
        // Sizes are held to 0 to 200 and distances further down to 0 to 500, so a negative or huge
        // value in the theme cannot reach the geometry.
        auto size = [&](const char *key, int fallback) {
            return kvnkit::boundedInt(ini, QLatin1String(key), fallback, 0, kMaxSize);
        };
        d->B = size("BordWidth", 0);
        d->T = size("TitleHeight", 0);
        d->S = size("ShadowWidth", 0);
        d->back = readColour(ini, QStringLiteral("BackColor"));
        d->titleText = readColour(ini, QStringLiteral("TitleTextColor"));
        d->border = readColour(ini, QStringLiteral("BorderColor"));
        d->titleTextSize = size("TitleTextSize", 0);
        d->titleFamily = ini.value(QStringLiteral("TitleTextFamily")).toString();
        auto distance = [&](const char *key, int fallback) {
            return kvnkit::boundedInt(ini, QLatin1String(key), fallback, 0, kMaxDistance);
        };
        auto flag = [&](const char *key) { return ini.value(QLatin1String(key), false).toBool(); };
        // Without HasTitle the button flags are ignored. The restore button has no key of its own
        // and comes with the minimize or maximize button.
        if (flag("HasTitle")) {
            d->parts = SC_TitleBarLabel;
            if (flag("HasCloseButton"))
                d->parts |= SC_TitleBarCloseButton;
            if (flag("HasMinButton"))
                d->parts |= SC_TitleBarMinButton;
            if (flag("HasMaxButton"))
                d->parts |= SC_TitleBarMaxButton;
            if (flag("HasMinButton") || flag("HasMaxButton"))
                d->parts |= SC_TitleBarNormalButton;
        }
        d->b = size("SystemButtonWidth", 0);
        d->c = size("SystemButtonHeight", 0);
        const struct {
            int pixmap;
            const char *key;
        } icons[] = {{SP_TitleBarMinButton, "MinIcon"}, {SP_TitleBarMaxButton, "MaxIcon"},
                     {SP_TitleBarCloseButton, "CloseIcon"}, {SP_TitleBarNormalButton, "NormalIcon"}};
        for (const auto &icon : icons) {
            const QString value = ini.value(QLatin1String(icon.key)).toString();
            // The value is appended to the program's path as it stands, with no separator added. A
            // value with ".." is skipped, and that button then has no icon.
            if (!value.isEmpty() && !kvnkit::climbsOut(value))
                d->icons[icon.pixmap] = exePath() + value;
        }
        d->hoverColour = readColour(ini, QStringLiteral("TitleButtonHoverColor"));
        d->pressColour = readColour(ini, QStringLiteral("TitleButtonPressColor"));
        d->s = distance("TitleBarCloseButtonToRightDisTance", 4);
        d->r = distance("TitleBarButtonToButtonDistance", 3);
        d->textLeft = distance("TitleBarTextToLeftDistance", 6);
        d->t = distance("TitleBarTextToRightButtonDistance", 15);
    }
    d->controller->setMargins(d->S, d->S, d->S, d->S);
}

KVNCustomWidgetStyle::~KVNCustomWidgetStyle() = default;

KVNWidgetController *KVNCustomWidgetStyle::controller() const { return d->controller; }
int KVNCustomWidgetStyle::titleParts() const { return d->parts; }
int KVNCustomWidgetStyle::shadowWidth() const { return d->S; }
int KVNCustomWidgetStyle::borderWidth() const { return d->B; }

void KVNCustomWidgetStyle::setWindowFlags(QWidget *, Qt::WindowFlags flags)
{
    // Replaces the parts chosen by the theme: with just the close hint, label and close button
    // remain whatever HasMinButton says. The controller gets the same flags so that caption and
    // double click agree with the buttons.
    d->parts = SC_TitleBarLabel;
    if (flags & Qt::WindowMinimizeButtonHint)
        d->parts |= SC_TitleBarMinButton;
    if (flags & Qt::WindowMaximizeButtonHint)
        d->parts |= SC_TitleBarMaxButton | SC_TitleBarNormalButton;
    if (flags & Qt::WindowCloseButtonHint)
        d->parts |= SC_TitleBarCloseButton;
    d->controller->setWindowFlags(flags);
}

Qt::WindowFlags KVNCustomWidgetStyle::windowFlags() const { return d->controller->windowFlags(); }
void KVNCustomWidgetStyle::setMoveResizeEnabled(bool on) { d->controller->setMoveResizeEnabled(on); }
bool KVNCustomWidgetStyle::moveResizeEnabled() const { return d->controller->moveResizeEnabled(); }

void KVNCustomWidgetStyle::propertyCopy(QStyle *replaced)
{
    auto *old = qobject_cast<KVNCustomWidgetStyle *>(replaced);
    if (!old || old == this)
        return;
    // Carries over what was set in code. Through setWindowFlags() the old style's flags also
    // override the buttons named in the new theme.
    setMoveResizeEnabled(old->moveResizeEnabled());
    setWindowFlags(nullptr, old->windowFlags());
}

// The common description of the title bar for painting and hit testing, so a button is clicked
// where it is drawn. The rectangle lies inside the shadow: for a window 400 wide with S = 8 and T
// = 30 it covers x 8 to 391 and y 8 to 37.
QStyleOptionTitleBar KVNCustomWidgetStyle::titleBarOption(const QWidget *widget) const
{
    QStyleOptionTitleBar opt;
    opt.initFrom(widget);
    const int S = d->S, T = d->T;
    opt.rect = QRect(QPoint(S, S), QPoint(widget->width() - 1 - S, S + T - 1));
    opt.subControls = SubControls(d->parts);
    if (widget->isMaximized())
        opt.titleBarState = Qt::WindowMaximized;
    else if (widget->isMinimized())
        opt.titleBarState = Qt::WindowMinimized;
    else
        opt.titleBarState = 0;
    opt.titleBarFlags = Qt::WindowFlags();
    if (d->parts & SC_TitleBarMaxButton)
        opt.titleBarFlags |= Qt::WindowMaximizeButtonHint;
    if (d->parts & SC_TitleBarMinButton)
        opt.titleBarFlags |= Qt::WindowMinimizeButtonHint;
    // The system menu hint goes along because drawComplexControl() shows the close button by that
    // flag.
    if (d->parts & SC_TitleBarCloseButton)
        opt.titleBarFlags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    opt.activeSubControls = SubControls(d->hovered);
    if (d->pressed) {
        // Pressed replaces hovered, so the button takes the press colour while it is held.
        opt.state |= State_Sunken;
        opt.state &= ~State_MouseOver;
    }
    opt.text = widget->windowTitle();
    return opt;
}

int KVNCustomWidgetStyle::hitTest(const QWidget *widget, const QPoint &pos) const
{
    const QStyleOptionTitleBar opt = titleBarOption(widget);
    // Goes from the lowest bit to the label. Maximize and restore share one place: normally
    // maximize is met first, while in a maximized window its rectangle is empty and restore is
    // found.
    for (int bit = SC_TitleBarSysMenu; bit <= SC_TitleBarLabel; bit <<= 1) {
        if ((opt.subControls & bit) && subControlRect(CC_TitleBar, &opt, SubControl(bit), widget).contains(pos))
            return bit;
    }
    return 0;
}

void KVNCustomWidgetStyle::adjustLayoutMargins(QWidget *widget)
{
    QLayout *layout = widget->layout();
    // Runs again for each LayoutRequest event, and this test keeps the frame from being added
    // twice to the same layout.
    if (!layout || layout == d->savedLayout)
        return;
    const QMargins m = layout->contentsMargins();
    d->savedLayout = layout;
    d->savedMargins[0] = m.left();
    d->savedMargins[1] = m.top();
    d->savedMargins[2] = m.right();
    d->savedMargins[3] = m.bottom();
    const int side = d->S + d->B;
    // The top has no border width, as the title bar takes its place. With S = 8, B = 1 and T = 30,
    // margins of 9 become 18 left, right and below, and 47 above.
    layout->setContentsMargins(m.left() + side, m.top() + d->S + d->T, m.right() + side, m.bottom() + side);
}

void KVNCustomWidgetStyle::polish(QWidget *widget)
{
    if (!kvnIsMainWindow(widget)) {
        QProxyStyle::polish(widget);
        return;
    }
    QProxyStyle::polish(widget);
    widget->installEventFilter(this);
    // The filter installed last runs first, so the controller sees an event before the style does
    // and can keep it back by returning true.
    widget->installEventFilter(d->controller);
    // Without tracking, moves arrive only while a button is held, and neither the cursor nor the
    // hovered button would follow the mouse.
    widget->setMouseTracking(true);
    widget->setAttribute(Qt::WA_Hover, true);
    adjustLayoutMargins(widget);
    QSize size = widget->testAttribute(Qt::WA_Resized) ? widget->size() : widget->sizeHint();
    // Adds the frame to the outside so that the content keeps its room: with S = 8, B = 1 and T =
    // 30, 18 pixels in width and 47 in height. unpolish() subtracts the same sums.
    size += QSize(2 * (d->S + d->B), d->B + d->T + 2 * d->S);
    widget->resize(size);
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    // The pattern NoBrush makes the automatic background fill paint nothing; paintFrame() fills
    // the inside of the frame instead.
    palette.setBrush(widget->backgroundRole(), QBrush(Qt::white, Qt::NoBrush));
    widget->setPalette(palette);
    widget->setMinimumHeight(widget->minimumHeight() + d->T);
}

void KVNCustomWidgetStyle::unpolish(QWidget *widget)
{
    if (!kvnIsMainWindow(widget)) {
        QProxyStyle::unpolish(widget);
        return;
    }
    // The minimum height has to go down before the resize, or it could stop the window from
    // shrinking by the full amount.
    if (widget->minimumHeight() >= d->T)
        widget->setMinimumHeight(widget->minimumHeight() - d->T);
    widget->resize(widget->size() - QSize(2 * (d->S + d->B), d->B + d->T + 2 * d->S));
    widget->removeEventFilter(d->controller);
    widget->removeEventFilter(this);
    // The margins go back just to the layout they came from. Clearing the pointer lets a later
    // polish() add the frame again.
    if (widget->layout() && widget->layout() == d->savedLayout) {
        widget->layout()->setContentsMargins(d->savedMargins[0], d->savedMargins[1], d->savedMargins[2],
                                             d->savedMargins[3]);
        d->savedLayout = nullptr;
    }
    QProxyStyle::unpolish(widget);
}

// Runs from the filter before the widget's own paint event, so what the widget paints lies on top.
// The painter ends with this function, before that event starts.
void KVNCustomWidgetStyle::paintFrame(QWidget *widget)
{
    const int W = widget->width(), H = widget->height(), S = d->S, B = d->B, T = d->T;
    QPainter painter(widget);
    // Begins one row above the lower edge of the title bar, which is painted over it, so no gap
    // can show between them.
    painter.fillRect(QRect(S + B, S + T - 1, W - 2 * (S + B), H - 2 * S - T + 1), orPalette(d->back, QPalette::Window));
    // The title bar drawing sets a clip rectangle; without save and restore the borders below
    // would be cut away.
    painter.save();
    const QStyleOptionTitleBar opt = titleBarOption(widget);
    widget->style()->drawComplexControl(CC_TitleBar, &opt, &painter, widget);
    painter.restore();
    if (d->border.isValid() && B > 0) {
        // Left, bottom and right; the title bar closes the top. In a window of 400 x 300 with S =
        // 8, B = 1 and T = 30 the left line is x = 8, y 38 to 291.
        painter.fillRect(QRect(QPoint(S, S + T), QPoint(S + B - 1, H - S - 1)), d->border);
        painter.fillRect(QRect(QPoint(S, H - S - B), QPoint(W - S - 1, H - S - 1)), d->border);
        painter.fillRect(QRect(QPoint(W - S - B, S + T), QPoint(W - S - 1, H - S - 1)), d->border);
    }
}

bool KVNCustomWidgetStyle::eventFilter(QObject *watched, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !kvnIsMainWindow(widget))
        return QProxyStyle::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint:
        paintFrame(widget);
        break;
    case QEvent::MouseButtonPress: {
        const int before = d->hovered;
        d->hovered = hitTest(widget, static_cast<QMouseEvent *>(event)->pos());
        // Judged by the part hovered before the press, which is the one shown as highlighted.
        if (before & kButtonParts) {
            d->pressed = true;
            widget->update();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        d->pressed = false;
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        switch (d->hovered) {
        case SC_TitleBarMinButton:
            // Cleared first, because no mouse move over the minimized window would do it and the
            // button would still be highlighted after restoring.
            d->hovered = 0;
            widget->showMinimized();
            break;
        case SC_TitleBarMaxButton:
            widget->showMaximized();
            // Leaves maximized as the one state flag, which is what exactlyMaximized() tests for.
            widget->setWindowState(Qt::WindowMaximized);
            break;
        case SC_TitleBarCloseButton:
            widget->close();
            break;
        case SC_TitleBarNormalButton:
            widget->showNormal();
            break;
        default:
            break;
        }
        break;
    }
    case QEvent::MouseMove: {
        const int before = d->hovered;
        d->hovered = hitTest(widget, static_cast<QMouseEvent *>(event)->pos());
        // The part the mouse was on before decides: moves over the label or the content cause no
        // repaint.
        if (before & kButtonParts)
            widget->update();
        break;
    }
    case QEvent::HoverMove:
        if (d->hovered & kButtonParts) {
            d->hovered = hitTest(widget, static_cast<QHoverEvent *>(event)->pos());
            widget->update();
        }
        break;
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        // Fits the maximized window into the screen's available area. The resize can bring the
        // filter back here, but the size is then already right and no further event follows.
        if (exactlyMaximized(widget)) {
            const QRect area = workArea(widget);
            if (area.isValid()) {
                widget->resize(area.size());
                widget->move(area.topLeft());
            }
            return true;
        }
        break;
    case QEvent::ChildPolished: {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && !child->isWindow()) {
            const QRect old = child->geometry();
            // Moves the top left corner inside the frame and keeps the bottom right one, so the
            // child shrinks: with an offset of (9, 38), a child of 100 x 100 at the origin becomes
            // 91 x 62. Clearing WA_Moved keeps this from counting as a position set by the owner.
            child->setGeometry(QRect(old.topLeft() + QPoint(d->S + d->B, d->S + d->T), old.bottomRight()));
            child->setAttribute(Qt::WA_Moved, false);
        }
        break;
    }
    case QEvent::LayoutRequest:
        // Covers a layout that was set or replaced after polish().
        adjustLayoutMargins(widget);
        break;
    default:
        break;
    }
    return false;
}

void KVNCustomWidgetStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                              QPainter *painter, const QWidget *widget) const
{
    const auto *tb = qstyleoption_cast<const QStyleOptionTitleBar *>(option);
    if (control != CC_TitleBar || !tb) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    QStyleOptionTitleBar opt(*tb);
    const QColor back = orPalette(d->back, QPalette::Window);
    opt.palette.setBrush(QPalette::All, QPalette::Highlight, QBrush(back));
    opt.palette.setBrush(QPalette::All, QPalette::Base, QBrush(back));
    opt.palette.setBrush(QPalette::All, QPalette::HighlightedText, QBrush(orPalette(d->titleText, QPalette::WindowText)));
    // Keeps the title text and buttons off the shadow and the content; the caller restores the
    // painter afterwards.
    painter->setClipRect(QRect(QPoint(d->S, d->S), opt.rect.size()));
    if (opt.subControls & SC_TitleBarLabel) {
        const QColor high = opt.palette.color(QPalette::Highlight), base = opt.palette.color(QPalette::Base);
        if (high == base) {
            painter->fillRect(opt.rect, QBrush(high));
        } else {
            QLinearGradient gradient(opt.rect.left(), opt.rect.center().y(), opt.rect.right(), opt.rect.center().y());
            gradient.setColorAt(0, high);
            gradient.setColorAt(1, base);
            painter->fillRect(opt.rect, gradient);
        }
        QFont font(d->titleFamily);
        // 0 means that the theme names no size, and the font keeps its default one.
        if (d->titleTextSize > 0)
            font.setPixelSize(d->titleTextSize);
        painter->setFont(font);
        painter->setPen(opt.palette.color(QPalette::HighlightedText));
        const QRect label = subControlRect(CC_TitleBar, &opt, SC_TitleBarLabel, widget).adjusted(2, 0, 0, 0);
        painter->drawText(label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, opt.text);
    }
    const bool maximized = opt.titleBarState & Qt::WindowMaximized;
    const bool minimized = opt.titleBarState & Qt::WindowMinimized;
    const Qt::WindowFlags flags = opt.titleBarFlags;
    // A maximized window shows restore in place of maximize. Both the sub-control bit and the flag
    // condition must hold for a button to be painted.
    const struct {
        SubControl part;
        StandardPixmap icon;
        bool shown;
    } buttons[] = {
        {SC_TitleBarCloseButton, SP_TitleBarCloseButton, bool(flags & Qt::WindowSystemMenuHint)},
        {SC_TitleBarMaxButton, SP_TitleBarMaxButton, (flags & Qt::WindowMaximizeButtonHint) && !maximized},
        {SC_TitleBarMinButton, SP_TitleBarMinButton, (flags & Qt::WindowMinimizeButtonHint) && !minimized},
        {SC_TitleBarNormalButton, SP_TitleBarNormalButton,
         (minimized && (flags & Qt::WindowMinimizeButtonHint)) || (maximized && (flags & Qt::WindowMaximizeButtonHint))},
    };
    for (const auto &button : buttons) {
        if (!(opt.subControls & button.part) || !button.shown)
            continue;
        const QRect rect = subControlRect(CC_TitleBar, &opt, button.part, widget);
        // Also skips the buttons when the theme gives no button size, since a width or height of 0
        // makes the rectangle invalid.
        if (!rect.isValid())
            continue;
        const bool active = opt.activeSubControls & button.part;
        const bool down = active && (opt.state & State_Sunken);
        const bool hover = active && (opt.state & State_MouseOver);
        const QPixmap pixmap = standardIcon(button.icon, &opt, widget).pixmap(qMax(d->b, 1), qMax(d->c, 1));
        QStyleOptionToolButton tool;
        // Copies the members of the base class, such as palette and direction; rectangle and state
        // are then set for this one button.
        tool.QStyleOption::operator=(opt);
        tool.rect = rect;
        tool.state = down ? State_Sunken : hover ? State_MouseOver : State_Raised;
        proxy()->drawPrimitive(PE_PanelButtonTool, &tool, painter, widget);
        painter->save();
        if (down)
            painter->translate(proxy()->pixelMetric(PM_ButtonShiftHorizontal, &tool, widget),
                               proxy()->pixelMetric(PM_ButtonShiftVertical, &tool, widget));
        // The fill comes after the panel and before the icon, so it covers the style's panel. A
        // hover or press colour missing from the theme is invalid, and the panel then stays
        // visible.
        const QColor fill = down ? d->pressColour : hover ? d->hoverColour : back;
        if (fill.isValid())
            painter->fillRect(rect, fill);
        if (!pixmap.isNull())
            painter->drawPixmap(rect, pixmap);
        painter->restore();
    }
}

QRect KVNCustomWidgetStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                           const QWidget *widget) const
{
    if (control != CC_TitleBar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const auto *tb = qstyleoption_cast<const QStyleOptionTitleBar *>(option);
    if (!tb) {
        if (sub == SC_TitleBarLabel)
            return QRect();
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
    const int L = tb->rect.left(), R = tb->rect.right();
    const int b = d->b, c = d->c, s = d->s, r = d->r;
    const Qt::WindowFlags flags = tb->titleBarFlags;
    const bool hasMin = flags & Qt::WindowMinimizeButtonHint, hasMax = flags & Qt::WindowMaximizeButtonHint,
               hasClose = flags & Qt::WindowCloseButtonHint;
    // Centres the button in the title height below the shadow, rounding down: T = 31, c = 20 and S
    // = 8 give 13.5, so 13.
    const int top = int((d->T - c) / 2.0 + d->S);
    auto at = [&](int left) { return QRect(left, top, b, c); };
    // Buttons are placed from the right end. For a bar from 0 to 399 with b = 30, s = 4 and r = 3,
    // close starts at 366, maximize at 333 and minimize at 300; 4 pixels stay free at the right
    // and 3 between the buttons.
    switch (sub) {
    case SC_TitleBarCloseButton:
        return hasClose ? at(R - s - b + 1) : QRect();
    case SC_TitleBarMaxButton:
    case SC_TitleBarNormalButton:
        if (!hasMax || (sub == SC_TitleBarMaxButton && (tb->titleBarState & Qt::WindowMaximized)))
            return QRect();
        return hasClose ? at(R - r - s - 2 * b - L + 1) : at(R - s - b);
    case SC_TitleBarMinButton:
        if (!hasMin)
            return QRect();
        if (hasMax && hasClose)
            return at(R - 2 * r - 3 * b - s - L + 1);
        if (hasMax || hasClose)
            return at(R - r - 2 * b - s - L + 1);
        return at(R - s - b);
    case SC_TitleBarLabel: {
        const int hints = int(hasMin) + int(hasMax) + int(hasClose);
        const int t = d->t;
        // Room for the buttons present, their gaps and the distance t. In the same bar with t =
        // 15, three buttons reserve 115, so the label ends at 284, 15 pixels before the minimize
        // button.
        const int reserve = hints == 3 ? 3 * b + 2 * r + t + s : hints == 2 ? 2 * b + r + t + s : hints == 1 ? b + t + s : 0;
        QRect label = tb->rect.adjusted(d->textLeft, 0, -reserve, 0);
        if (!(flags & Qt::WindowSystemMenuHint))
            label.translate(24, 2);
        return label;
    }
    default:
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
}

int KVNCustomWidgetStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // The controller reads the title height through this metric when it computes its areas.
    if (metric == PM_TitleBarHeight)
        return d->T;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QIcon KVNCustomWidgetStyle::standardIcon(StandardPixmap pixmap, const QStyleOption *option, const QWidget *widget) const
{
    // Relies on the four values being consecutive in Qt's enum. A button without a themed icon
    // gets an empty one, not the base style's, and is drawn with its fill alone.
    if (pixmap >= SP_TitleBarMinButton && pixmap <= SP_TitleBarNormalButton) {
        const QString path = d->icons.value(pixmap);
        return path.isEmpty() ? QIcon() : QIcon(path);
    }
    return QProxyStyle::standardIcon(pixmap, option, widget);
}
