/*
 * Draws spin boxes with a themed frame, two buttons with icons, and a separate border colour for
 * an error state. The constructor loads colours, font and icons from the theme; polish() puts the
 * font and text colour on the widget, and drawComplexControl() paints the rest. The error flag
 * belongs to the style object, not to a widget, and propertyCopy() carries it over when a new
 * style takes the place of an old one.
 */
#include "korvanspinboxstyle.h"

#include "../kvnkitfiles.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QPainter>
#include <QSettings>
#include <QStyleOptionSpinBox>
#include <QWidget>

// The colours start out invalid and get their values, or the fallback for a missing key, once the
// constructor has opened the theme file.
class KorvanSpinBoxStylePrivate {
public:
    QColor normalBorderColor;
    QColor highLightColor;
    QColor errorBorderColor;
    QColor buttonPressedColor;
    QColor buttonHoverColor;
    QColor fontColor;
    int fontSize = 12;
    QString fontFamily;
    QString upIconPath;
    QString downIconPath;
    bool error = false;
    KorvanSpinBoxStyle *owner;
    QImage upIcon, downIcon;

    explicit KorvanSpinBoxStylePrivate(KorvanSpinBoxStyle *style)
        : owner(style)
    {
    }
};

namespace {

// An empty path or one with ".." gives a null image, and the button is then drawn without an icon.
QImage iconImage(const QString &path)
{
    if (path.isEmpty() || kvnkit::climbsOut(path))
        return QImage();
    return QImage(path);
}

// The top-left 9 x 9 pixels, centred across and a little below the middle of the button.
void drawButtonIcon(QPainter *painter, const QRect &button, const QImage &icon)
{
    if (icon.isNull())
        return;
    // Half of the spare height is rounded up: a button 12 pixels high has 3 to spare and the icon
    // starts 2 below the top; with 13 there are 4 to spare, also giving 2. A larger icon is
    // cropped, not scaled.
    const int e = button.height() - 9;
    painter->drawImage(QPoint(button.left() + (button.width() - 9) / 2, button.top() + e / 2 + e % 2), icon,
                       QRect(0, 0, 9, 9));
}

} // namespace

KorvanSpinBoxStyle::KorvanSpinBoxStyle(QObject *parent)
    : KVNBaseStyle(nullptr)
    , d(new KorvanSpinBoxStylePrivate(this))
{
    setParent(parent);
    const QString path = getIniFilePath(this);
    if (!fileExists(path) || !kvnkit::iniFileUsable(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KorvanSpinBox"));
    auto colour = [&ini](const char *key, const char *fallback) {
        return QColor(ini.value(QLatin1String(key), QLatin1String(fallback)).toString());
    };
    d->normalBorderColor = colour("normalBorderColor", "#d6d5da");
    d->highLightColor = colour("highLightColor", "#668dda");
    d->errorBorderColor = colour("errorBorderColor", "#dc3030");
    d->buttonPressedColor = colour("buttonPressedColor", "#99C3eb");
    d->buttonHoverColor = colour("buttonHoverColor", "#cde5fd");
    d->fontColor = colour("fontColor", "#434343");
    // The lower limit matters to polish(), since QFont does not accept a pixel size of zero or
    // less.
    d->fontSize = kvnkit::boundedInt(ini, QStringLiteral("fontSize"), 12, 1, 200);
    d->fontFamily = ini.value(QStringLiteral("fontFamily")).toString();
    d->upIconPath = ini.value(QStringLiteral("spinBoxUpIcon")).toString();
    d->downIconPath = ini.value(QStringLiteral("spinBoxDownIcon")).toString();
    d->upIcon = iconImage(d->upIconPath);
    d->downIcon = iconImage(d->downIconPath);
}

KorvanSpinBoxStyle::~KorvanSpinBoxStyle() = default;

void KorvanSpinBoxStyle::setIsError(bool error)
{
    // Stores the flag without a repaint; the border changes the next time the widget is drawn.
    d->error = error;
}

bool KorvanSpinBoxStyle::isError() const
{
    return d->error;
}

void KorvanSpinBoxStyle::propertyCopy(QStyle *replaced)
{
    // The cast gives null for a null pointer or another kind of style, and the flag then keeps its
    // value. Colours and font are not copied, as they belong to the new theme.
    if (auto *old = qobject_cast<KorvanSpinBoxStyle *>(replaced))
        d->error = old->isError();
}

void KorvanSpinBoxStyle::polish(QWidget *widget)
{
    QProxyStyle::polish(widget);
    if (!widget)
        return;
    // Font and palette are copied, changed and set again, so the attributes not named here keep
    // the widget's values.
    QFont font = widget->font();
    font.setFamily(d->fontFamily);
    font.setPixelSize(d->fontSize);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::All, QPalette::Text, QBrush(d->fontColor, Qt::SolidPattern));
    widget->setPalette(palette);
}

void KorvanSpinBoxStyle::unpolish(QWidget *widget)
{
    QProxyStyle::unpolish(widget);
}

void KorvanSpinBoxStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                            QPainter *painter, const QWidget *widget) const
{
    if (control != CC_SpinBox) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto *spin = qstyleoption_cast<const QStyleOptionSpinBox *>(option);
    if (!spin || spin->version < 1)
        return;
    const bool enabled = spin->state & State_Enabled;
    if (spin->frame && (spin->subControls & SC_SpinBoxFrame)) {
        // drawRect() with a pen of width 1 reaches one pixel further right and down than its
        // rectangle. For an option of 100 x 24 the frame is 99 x 23 and the outline covers exactly
        // 100 x 24.
        const QRect frame(spin->rect.topLeft(), spin->rect.bottomRight() - QPoint(1, 1));
        QBrush fill;
        if (!enabled)
            fill = spin->palette.brush(QPalette::Disabled, QPalette::Base);
        else if (spin->state & (State_MouseOver | State_HasFocus))
            fill = spin->palette.brush(QPalette::Active, QPalette::Base);
        else
            fill = spin->palette.brush(QPalette::Active, QPalette::AlternateBase);
        painter->fillRect(frame, fill);
        const QPen pen = painter->pen();
        // An error outranks the focus, so a focused box with a wrong value keeps the error colour.
        const QColor outline = d->error ? d->errorBorderColor
                               : (spin->state & State_HasFocus) ? d->highLightColor
                                                                : d->normalBorderColor;
        painter->setPen(QPen(outline, 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(frame);
        painter->setPen(pen);
    }
    QStyleOptionSpinBox upOption(*spin);
    upOption.state = State_None;
    upOption.subControls |= SC_SpinBoxUp;
    const QRect up = subControlRect(CC_SpinBox, &upOption, SC_SpinBoxUp, widget);
    const QRect down = subControlRect(CC_SpinBox, spin, SC_SpinBoxDown, widget);
    auto button = [&](SubControl sub, QAbstractSpinBox::StepEnabledFlag step, const QRect &rect, const QImage &icon) {
        if (!(spin->subControls & sub))
            return;
        // The fill needs an enabled box, a step that is still possible and this button as the sole
        // active one. Pressed is tested before hovered because both states can be set together.
        // The icon follows in either case, on top of the fill.
        if ((spin->stepEnabled & step) && enabled && spin->activeSubControls == sub) {
            if (spin->state & State_Sunken)
                painter->fillRect(rect, d->buttonPressedColor);
            else if (spin->state & State_MouseOver)
                painter->fillRect(rect, d->buttonHoverColor);
        }
        drawButtonIcon(painter, rect, icon);
    };
    button(SC_SpinBoxUp, QAbstractSpinBox::StepUpEnabled, up, d->upIcon);
    button(SC_SpinBoxDown, QAbstractSpinBox::StepDownEnabled, down, d->downIcon);
    // The separators come last, over the button fills, and keep the normal border colour even in
    // the error state. With the lower button ending at y = 22, the horizontal one lies at 12.
    painter->save();
    painter->setPen(d->normalBorderColor);
    painter->drawLine(up.left(), 1, up.left(), down.bottom());
    const int middle = down.bottom() / 2 + 1;
    painter->drawLine(up.left(), middle, up.right(), middle);
    painter->restore();
}
