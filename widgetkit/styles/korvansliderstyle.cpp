/*
 * Draws sliders from theme values: a groove three pixels thick, a handle image and tick marks at a
 * fixed spacing. The constructor reads the theme section once and loads the handle images;
 * painting then works from the stored values. drawComplexControl() takes the groove and the handle
 * position from the style's sub-control rectangles, but gives the handle the theme's size, and
 * everything else is placed relative to that handle. pixelMetric() supplies the tick offset which
 * the horizontal tick marks are measured from.
 */
#include "korvansliderstyle.h"

#include "../kvnkitfiles.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QStyleOptionSlider>

// The "add" colours paint the groove left of the handle's centre, or from the handle's top
// downwards on a vertical slider; the "sub" colours paint the rest. These initial values stay in
// force when the theme file is not usable.
class KorvanSliderStylePrivate {
public:
    QColor addTop{"#4F8DD6"};
    QColor addBottom{"#FCFCFC"};
    QColor addOther{"#62A2ED"};
    QColor subTop{"#CACACA"};
    QColor subBottom{"#FCFCFC"};
    QColor subOther{"#E4E7E7"};
    QColor scaleLine{"#BEBEBE"};
    // The size sets the handle rectangle, from which the groove and ticks are placed; it does not
    // scale the image.
    int handleWidth = 10;
    int handleHeight = 18;
    QString horizontalImagePath;
    QString verticalImagePath;
    KorvanSliderStyle *owner;
    QImage horizontalImage, verticalImage;

    explicit KorvanSliderStylePrivate(KorvanSliderStyle *style)
        : owner(style)
    {
    }
};

namespace {

// A null image stands for "no handle picture", and the drawing code skips it.
QImage handleImage(const QString &path)
{
    if (path.isEmpty() || kvnkit::climbsOut(path))
        return QImage();
    return QImage(path);
}

void fillLine(QPainter *painter, QPoint from, QPoint to, const QColor &colour)
{
    // Both points are inclusive, so (5, y) to (20, y) is 16 pixels wide. Reversed points, as when
    // the handle sits at the very start of the groove, give a size of zero or less and paint
    // nothing.
    const QRect r(from, to);
    if (r.width() > 0 && r.height() > 0)
        painter->fillRect(r, colour);
}

bool validRect(const QRect &r)
{
    return r.left() <= r.right() && r.top() <= r.bottom();
}

} // namespace

KorvanSliderStyle::KorvanSliderStyle(QObject *parent)
    : KVNBaseStyle(nullptr)
    , d(new KorvanSliderStylePrivate(this))
{
    setParent(parent);
    const QString path = getIniFilePath(this);
    if (!fileExists(path) || !kvnkit::iniFileUsable(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("KorvanSliderStyle"));
    // The member's initial colour is the fallback, passed as its "#rrggbb" name because the value
    // is read as text.
    auto colour = [&ini](const char *key, const QColor &fallback) {
        return QColor(ini.value(QLatin1String(key), fallback.name()).toString());
    };
    d->addTop = colour("AddPageBorderTopColor", d->addTop);
    d->addBottom = colour("AddPageBorderBottomColor", d->addBottom);
    d->addOther = colour("AddPageOtherBorderColor", d->addOther);
    d->subTop = colour("SubPageBorderTopColor", d->subTop);
    d->subBottom = colour("SubPageBorderBottomColor", d->subBottom);
    d->subOther = colour("SubPageOtherBorderColor", d->subOther);
    d->scaleLine = colour("ScaleLineColor", d->scaleLine);
    // The lower limit of 1 keeps the handle rectangle valid: 0 becomes 1, 900 becomes 512, and
    // text that is no number gives 10.
    d->handleWidth = kvnkit::boundedInt(ini, QStringLiteral("HandleiconWidth"), 10, 1, 512);
    d->handleHeight = kvnkit::boundedInt(ini, QStringLiteral("HandleiconHeight"), 18, 1, 512);
    d->horizontalImagePath = ini.value(QStringLiteral("Hhandleimage")).toString();
    d->verticalImagePath = ini.value(QStringLiteral("Vhandleimage")).toString();
    d->horizontalImage = handleImage(d->horizontalImagePath);
    d->verticalImage = handleImage(d->verticalImagePath);
}

KorvanSliderStyle::~KorvanSliderStyle() = default;

void KorvanSliderStyle::propertyCopy(QStyle *replaced)
{
    Q_UNUSED(replaced)
}

int KorvanSliderStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric != PM_SliderTickmarkOffset)
        return QProxyStyle::pixelMetric(metric, option, widget);
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider || slider->version < 1)
        return 0;
    // The extent across the slider. With 30 pixels of height and a control thickness of 18, ticks
    // on both sides give an offset of 6, ticks above give 12; ticks below, or none, give the fixed
    // 6.
    const int space = slider->orientation == Qt::Horizontal ? slider->rect.height() : slider->rect.width();
    const int thickness = proxy()->pixelMetric(PM_SliderControlThickness, option, widget);
    if (slider->tickPosition == QSlider::TicksBothSides)
        return (space - thickness) / 2;
    if (slider->tickPosition == QSlider::TicksAbove)
        return space - thickness;
    return 6;
}

void KorvanSliderStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex *option,
                                           QPainter *painter, const QWidget *widget) const
{
    if (control != CC_Slider) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
    if (!slider || slider->version < 1)
        return;
    const QRect groove = proxy()->subControlRect(CC_Slider, slider, SC_SliderGroove, widget);
    QRect handle = proxy()->subControlRect(CC_Slider, slider, SC_SliderHandle, widget);
    // The position comes from the base geometry, the size from the theme; cx and cy are therefore
    // the centre of the themed handle, and the groove follows them.
    handle.setSize(QSize(d->handleWidth, d->handleHeight));
    const int cx = handle.left() + d->handleWidth / 2;
    const int cy = handle.top() + d->handleHeight / 2;
    painter->save();
    const bool horizontal = slider->orientation == Qt::Horizontal;
    const bool valid = validRect(groove) && validRect(handle);
    if (valid && (slider->subControls & SC_SliderGroove)) {
        if (horizontal) {
            // Three rows, cy - 2 to cy, meet without a gap: the first part ends at cx and the
            // second begins at cx + 1.
            fillLine(painter, {groove.left(), cy - 2}, {cx, cy - 2}, d->addTop);
            fillLine(painter, {groove.left(), cy - 1}, {cx, cy - 1}, d->addOther);
            fillLine(painter, {groove.left(), cy}, {cx, cy}, d->addBottom);
            fillLine(painter, {cx + 1, cy - 2}, {groove.right() - 1, cy - 2}, d->subTop);
            fillLine(painter, {cx + 1, cy - 1}, {groove.right() - 1, cy - 1}, d->subOther);
            fillLine(painter, {cx + 1, cy}, {groove.right() - 1, cy}, d->subBottom);
        } else {
            // Three columns, cx to cx + 2, change colour at the handle's top edge rather than at
            // its centre.
            fillLine(painter, {cx + 2, groove.top()}, {cx + 2, handle.top() - 1}, d->subTop);
            fillLine(painter, {cx + 1, groove.top()}, {cx + 1, handle.top() - 1}, d->subOther);
            fillLine(painter, {cx, groove.top()}, {cx, handle.top() - 1}, d->subBottom);
            fillLine(painter, {cx + 2, handle.top()}, {cx + 2, groove.bottom() - 1}, d->addTop);
            fillLine(painter, {cx + 1, handle.top()}, {cx + 1, groove.bottom() - 1}, d->addOther);
            fillLine(painter, {cx, handle.top()}, {cx, groove.bottom() - 1}, d->addBottom);
        }
        // The handle comes after the groove so that it lies on top. It is painted inside the
        // groove's branch, so a request for the handle alone draws none.
        if (slider->subControls & SC_SliderHandle) {
            const QImage &image = horizontal ? d->horizontalImage : d->verticalImage;
            if (!image.isNull())
                painter->drawImage(handle.topLeft(), image);
        }
    }
    // Tick marks whatever the tick sub-control asks.
    if (horizontal) {
        const int t = proxy()->pixelMetric(PM_SliderTickmarkOffset, slider, widget);
        // The spacing is a constant 14 pixels and does not follow the slider's tick interval: a
        // groove 100 wide gets ticks at 6, 20, 34, 48, 62, 76 and 90.
        for (int x = 6; x <= groove.width(); x += 14) {
            if (slider->tickPosition & QSlider::TicksAbove)
                fillLine(painter, {x, t - 6}, {x, t - 4}, d->scaleLine);
            // The length grows with the offset: t = 6 gives a mark 9 pixels long.
            if (slider->tickPosition & QSlider::TicksBelow)
                fillLine(painter, {x, handle.bottom() + 4}, {x, handle.bottom() + t + 6}, d->scaleLine);
        }
    } else {
        // Counted upwards from the bottom, so 100 pixels of height give 100, 86 and so on to 2.
        // TicksLeft and TicksRight have the same values as TicksAbove and TicksBelow.
        for (int y = groove.height(); y >= 0; y -= 14) {
            if (slider->tickPosition & QSlider::TicksLeft)
                fillLine(painter, {handle.left() - 6, y}, {handle.left() - 4, y}, d->scaleLine);
            if (slider->tickPosition & QSlider::TicksRight) {
                // The handle's height, not its width, stands in this sum.
                const int x = handle.left() + handle.height() + 3;
                fillLine(painter, {x, y}, {x + 2, y}, d->scaleLine);
            }
        }
    }
    painter->restore();
}
