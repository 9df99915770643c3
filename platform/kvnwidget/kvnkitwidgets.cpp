/*
 * Draws flat scroll bars over another style, gives a date-time edit its own sheet and popup
 * position, and lets combo boxes size and report their popups. For the bars, the ini values feed
 * the metrics, subControlRect turns them into geometry, and drawing asks that same function for
 * the handle, so painted and clickable areas agree. The date edit does its work from events,
 * because a virtual call made in its constructor would not reach a subclass. The combo boxes route
 * opening through the virtual resizeContent, then the base class, then the signal.
 */
#include "kvnkitwidgets.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QResizeEvent>
#include <QSettings>
#include <QStyleOptionSlider>
#include <QtGlobal>

namespace {

// Look-values and style-sheet files can be edited by hand: sizes are kept sane.
int clampedInt(const QSettings &ini, const char *key, int fallback, int low, int high)
{
    bool ok = false;
    // A missing key gives an invalid variant, so ok turns false just as it does for text that is
    // no number.
    const int value = ini.value(QLatin1String(key)).toInt(&ok);
    if (!ok)
        return fallback;
    // A number outside the range moves to the nearer bound instead of falling back: with bounds 4
    // and 64, -5 gives 4 and 100000 gives 64.
    return qBound(low, value, high);
}

QColor colorValue(const QSettings &ini, const char *key, const QColor &fallback)
{
    const QColor c(ini.value(QLatin1String(key)).toString());
    return c.isValid() ? c : fallback;
}

constexpr qint64 kMaxSheetBytes = 4 * 1024 * 1024;

} // namespace

// KVNScrollStyle

KVNScrollStyle::KVNScrollStyle(QObject *parent, bool flat)
    : m_flat(flat)
{
    // QProxyStyle's constructors take a style to wrap, not an owner, so the owner is set here.
    setParent(parent);
}

KVNScrollStyle::~KVNScrollStyle() = default;

void KVNScrollStyle::loadStyleIniFile(const QString &path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KVNScrollStyle"));
    // The current members serve as fallbacks, so a second file changes only the keys it holds and
    // the rest keeps what an earlier load set.
    m_barWidth = clampedInt(ini, "width", m_barWidth, 4, 64);
    m_handleMinLength = clampedInt(ini, "handleMinLength", m_handleMinLength, 8, 200);
    m_grooveColor = colorValue(ini, "grooveColor", m_grooveColor);
    m_handleColor = colorValue(ini, "handleColor", m_handleColor);
    m_handleHoverColor = colorValue(ini, "handleHoverColor", m_handleHoverColor);
}

int KVNScrollStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // The bar width applies in both modes; the minimum handle length counts only when this class
    // does the geometry itself.
    if (metric == PM_ScrollBarExtent)
        return m_barWidth;
    if (m_flat && metric == PM_ScrollBarSliderMin)
        return m_handleMinLength;
    return QProxyStyle::pixelMetric(metric, option, widget);
}

QRect KVNScrollStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                     const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!m_flat || control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, sub, widget);
    const QRect r = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? r.width() : r.height();
    // Widened to 64 bits, since the distance between two extreme ints does not fit an int; the
    // product with pageStep below needs the same care.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    // With nothing to scroll (range 0) the handle fills the whole groove.
    int handle = length;
    if (range > 0)
        handle = int(qint64(length) * bar->pageStep / (range + qMax(1, bar->pageStep)));
    // The lower bound is itself capped at length, because a bar shorter than the minimum handle
    // would otherwise give qBound a minimum above its maximum.
    handle = qBound(qMin(m_handleMinLength, length), handle, length);
    // Only the length the handle leaves free is travelled. For length 100, range 0 to 100 and page
    // 100 the handle is 100 * 100 / 200 = 50, so position 100 starts it at 50 and it ends on pixel
    // 99.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition, length - handle,
                                              bar->upsideDown);
    QRect handleRect = horizontal ? QRect(r.left() + start, r.top(), handle, r.height())
                                  : QRect(r.left(), r.top() + start, r.width(), handle);
    switch (sub) {
    case SC_ScrollBarGroove: return r;
    case SC_ScrollBarSlider: return handleRect;
    case SC_ScrollBarSubPage:
        return horizontal ? QRect(r.left(), r.top(), start, r.height()) : QRect(r.left(), r.top(), r.width(), start);
    case SC_ScrollBarAddPage:
        // QRect's right() and bottom() name the last pixel inside, hence the + 1 to start just
        // after the handle.
        return horizontal ? QRect(handleRect.right() + 1, r.top(), r.right() - handleRect.right(), r.height())
                          : QRect(r.left(), handleRect.bottom() + 1, r.width(), r.bottom() - handleRect.bottom());
    default: return QRect(); // no arrow buttons
    }
}

void KVNScrollStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                                        const QWidget *widget) const
{
    const auto *bar = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!m_flat || control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(bar->rect, m_grooveColor);
    QRect handle = subControlRect(control, option, SC_ScrollBarSlider, widget);
    const bool horizontal = bar->orientation == Qt::Horizontal;
    // Trimmed by 2 pixels on each side across the bar only: a bar 10 wide gets a handle 6 wide
    // with radius 3, while its length still matches the area that reacts to the mouse.
    handle = horizontal ? handle.adjusted(0, 2, 0, -2) : handle.adjusted(2, 0, -2, 0);
    // Both conditions count: the slider must be the active part, and the bar must be hovered or
    // pressed.
    const bool hot = (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(hot ? m_handleHoverColor : m_handleColor);
    const qreal radius = (horizontal ? handle.height() : handle.width()) / 2.0;
    painter->drawRoundedRect(handle, radius, radius);
    painter->restore();
}

// KVNDateTimeEditEx

KVNDateTimeEditEx::KVNDateTimeEditEx(const QDateTime &dateTime, QWidget *parent)
    : QDateTimeEdit(dateTime, parent)
{
    init();
}

KVNDateTimeEditEx::KVNDateTimeEditEx(QWidget *parent)
    : QDateTimeEdit(QDateTime::currentDateTime(), parent)
{
    init();
}

KVNDateTimeEditEx::~KVNDateTimeEditEx() = default;

void KVNDateTimeEditEx::init()
{
    setCalendarPopup(true);
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
}

void KVNDateTimeEditEx::setPopupOffset(const QPoint &offset)
{
    m_popupOffset = offset;
}

QString KVNDateTimeEditEx::qssFilePath(const QString &name)
{
    Q_UNUSED(name)
    return QString();
}

void KVNDateTimeEditEx::reloadStyleSheet()
{
    // Set before the sheet is applied, so a polish event arriving later finds the work done; an
    // explicit call before the first polish also replaces the automatic one.
    m_sheetLoaded = true;
    const QString path = qssFilePath(QString::fromLatin1(metaObject()->className()));
    QString sheet;
    QFile file(path);
    // A file over the limit is skipped whole, not cut off in mid-rule. The empty sheet is then
    // applied too, which clears one set earlier.
    if (!path.isEmpty() && file.open(QIODevice::ReadOnly) && file.size() <= kMaxSheetBytes)
        sheet = QString::fromLatin1(file.read(kMaxSheetBytes));
    setStyleSheet(sheet);
}

bool KVNDateTimeEditEx::event(QEvent *event)
{
    if (event->type() == QEvent::Polish && !m_sheetLoaded)
        reloadStyleSheet();
    if (event->type() == QEvent::MouseButtonPress && !m_filterInstalled && calendarWidget()) {
        // The calendar's window exists once calendarWidget() was asked for.
        m_filterInstalled = true;
        // The press reaches the base class only after this, so the filter is already in place when
        // that press opens the calendar.
        calendarWidget()->window()->installEventFilter(this);
    }
    return QDateTimeEdit::event(event);
}

bool KVNDateTimeEditEx::eventFilter(QObject *watched, QEvent *event)
{
    // The base class has positioned the window by the time it is shown, so the offset is added to
    // its choice: (100, 200) with offset (3, 4) becomes (103, 204).
    if (event->type() == QEvent::Show && !m_popupOffset.isNull() && calendarWidget()
        && watched == calendarWidget()->window())
        calendarWidget()->window()->move(calendarWidget()->window()->pos() + m_popupOffset);
    return QDateTimeEdit::eventFilter(watched, event);
}

// KVNCustomComboBox

KVNCustomComboBox::KVNCustomComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setProperty("hasBorder", false);
}

KVNCustomComboBox::~KVNCustomComboBox() = default;

void KVNCustomComboBox::setHasBorder(bool hasBorder)
{
    m_hasBorder = hasBorder;
    // A dynamic property does not restyle a widget by itself, which is why the style is unpolished
    // and polished again below.
    setProperty("hasBorder", hasBorder);
    setFrame(hasBorder);
    // Style sheets that select on the property see the change.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

void KVNCustomComboBox::resizeContent()
{
    QWidget *popup = view()->window();
    // The comparison with window() keeps the form that holds the box from being widened if the
    // view has no window of its own.
    if (popup && popup != window())
        popup->setMinimumWidth(width());
}

void KVNCustomComboBox::showPopup()
{
    resizeContent();
    QComboBox::showPopup();
}

void KVNCustomComboBox::hidePopup()
{
    QComboBox::hidePopup();
}

void KVNCustomComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    QWidget *popup = view()->window();
    // While the popup is closed nothing is done here, as showPopup sizes it anyway.
    if (popup && popup != window() && popup->isVisible())
        resizeContent();
}

// KVNCustomComboBoxEx

KVNCustomComboBoxEx::KVNCustomComboBoxEx(QWidget *parent)
    : KVNCustomComboBox(parent)
{
}

KVNCustomComboBoxEx::~KVNCustomComboBoxEx() = default;

void KVNCustomComboBoxEx::showPopup()
{
    KVNCustomComboBox::showPopup();
    m_popupShown = true;
    Q_EMIT popupShown();
}

void KVNCustomComboBoxEx::hidePopup()
{
    KVNCustomComboBox::hidePopup();
    // hidePopup can be called with no popup open; the flag pairs each popupHidden with an earlier
    // popupShown.
    if (m_popupShown) {
        m_popupShown = false;
        Q_EMIT popupHidden();
    }
}
