/*
 * Lays a shadow image over the outer bands of a widget, and builds two painter paths with rounded
 * corners. The setters store offsets, margins, radius and image and ask for a repaint. draw() then
 * fetches the widget's rendering as a pixmap, drawNinePatch() paints the image's bands on top of
 * it, and the result goes to the painter in one piece. The two path functions share no state with
 * the effect.
 */
#include "korvancustomwidgetshadow.h"

#include "kvncommon/kvncommonfuncs.h"

#include <QPainter>

// The offsets are the band widths in the widget, the margins those in the image, and the radius
// lengthens the corner pieces in both. If the default image cannot be loaded the pixmap is null,
// and drawNinePatch() then paints nothing.
class KorvanCustomWidgetShadowPrivate {
public:
    QMargins offsets;
    QMargins margins;
    int radius = 0;
    QPixmap image;
    KorvanCustomWidgetShadow *owner;

    explicit KorvanCustomWidgetShadowPrivate(KorvanCustomWidgetShadow *effect)
        : image(exePath() + QStringLiteral("/res/Theme_Default/Icons/widgetShadow.png"))
        , owner(effect)
    {
    }
};

namespace {

bool anyNegative(const QMargins &m)
{
    return m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0;
}

bool allZero(const QMargins &m)
{
    return m.left() == 0 && m.top() == 0 && m.right() == 0 && m.bottom() == 0;
}

// The image's border bands stretched into the target's, the centre left alone.
void drawNinePatch(QPainter *painter, const QRect &target, const QPixmap &image, const QRect &source,
                   QMargins offsets, int a, const QMargins &margins)
{
    if (image.isNull())
        return;
    const int W = target.width(), H = target.height();
    const int w = source.width(), h = source.height();
    int OL = offsets.left(), OT = offsets.top(), OR = offsets.right(), OB = offsets.bottom();
    // With equal widths the side offsets are dropped, with equal heights the top and bottom ones.
    // If both match, no offset is left and the whole image is drawn at its own size.
    if (W == w)
        OL = OR = 0;
    if (H == h)
        OT = OB = 0;
    if (W < 2 || H < 2)
        return;
    const int ML = margins.left(), MT = margins.top(), MR = margins.right(), MB = margins.bottom();
    const bool anyOffset = OL || OT || OR || OB;
    // Without offsets or without margins there are no bands to cut, so the whole image is
    // stretched over the target, centre included.
    if (!(anyOffset && !allZero(margins))) {
        painter->drawPixmap(target, image, source);
        return;
    }
    auto r = [](int x1, int y1, int x2, int y2) { return QRect(QPoint(x1, y1), QPoint(x2, y2)); };
    // Pairs of target and source, clockwise from the top left corner; the corner points are
    // inclusive, hence the -1 terms. With offsets 10, margins 20 and a = 4, a 24 x 24 source
    // corner is scaled into 14 x 14 pixels, and the top band between the corners from 20 rows to
    // 10.
    const QRect pieces[8][2] = {
        {r(0, 0, OL + a - 1, OT + a - 1), r(0, 0, ML + a - 1, MT + a - 1)},
        {r(OL + a, 0, W - 1 - OR - a, OT - 1), r(ML + a, 0, w - 1 - MR - a, MT - 1)},
        {r(W - OR - a, 0, W - 1, OT + a - 1), r(w - MR - a, 0, w - 1, MT + a - 1)},
        {r(W - OR, OT + a, W - 1, H - 1 - OB - a), r(w - MR, MT + a, w - 1, h - 1 - MB - a)},
        {r(W - OR - a, H - OB - a, W - 1, H - 1), r(w - MR - a, h - MB - a, w - 1, h - 1)},
        {r(OL + a, H - OB, W - 1 - OR - a, H - 1), r(ML + a, h - MB, w - 1 - MR - a, h - 1)},
        {r(0, H - OB - a, OL + a - 1, H - 1), r(0, h - MB - a, ML + a - 1, h - 1)},
        {r(0, OT + a, OL - 1, H - 1 - OB - a), r(0, MT + a, ML - 1, h - 1 - MB - a)},
    };
    for (const auto &piece : pieces) {
        const QRect to = piece[0].translated(target.topLeft());
        const QRect from = piece[1].translated(source.topLeft());
        // A band of zero width is empty too: nothing to stretch into it.
        if (to.width() <= 0 || to.height() <= 0 || from.width() <= 0 || from.height() <= 0)
            continue;
        painter->drawPixmap(to, image, from);
    }
}

} // namespace

KorvanCustomWidgetShadow::KorvanCustomWidgetShadow(QObject *parent)
    : QGraphicsEffect(parent)
    , d(new KorvanCustomWidgetShadowPrivate(this))
{
}

// Defined here because the unique_ptr needs the complete private class to delete it.
KorvanCustomWidgetShadow::~KorvanCustomWidgetShadow() = default;

void KorvanCustomWidgetShadow::setOffset(QMargins &offsets)
{
    // All-zero offsets make draw() paint the plain widget, so one negative side switches the
    // shadow off.
    d->offsets = anyNegative(offsets) ? QMargins() : offsets;
    updateBoundingRect();
    update();
}

void KorvanCustomWidgetShadow::setOffset(int left, int top, int right, int bottom)
{
    QMargins m(left, top, right, bottom);
    setOffset(m);
}

QMargins KorvanCustomWidgetShadow::offset() const
{
    return d->offsets;
}

void KorvanCustomWidgetShadow::setPixmap(QPixmap &pixmap)
{
    d->image = pixmap;
    update();
}

void KorvanCustomWidgetShadow::setWidgetRoundedRadius(int radius)
{
    d->radius = radius < 0 ? 0 : radius;
    update();
}

void KorvanCustomWidgetShadow::setShadowPixmapMargins(QMargins &margins)
{
    d->margins = anyNegative(margins) ? QMargins() : margins;
    update();
}

void KorvanCustomWidgetShadow::sourceChanged(ChangeFlags flags)
{
    Q_UNUSED(flags)
    updateBoundingRect();
    update();
}

void KorvanCustomWidgetShadow::draw(QPainter *painter)
{
    if (allZero(d->offsets)) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    // Device coordinates go with the identity transform below; logical ones would put a child
    // widget's shadow at the window's corner.
    QPixmap pixmap = sourcePixmap(Qt::DeviceCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    {
        // The block ends this painter before the pixmap is itself drawn below.
        QPainter on(&pixmap);
        drawNinePatch(&on, pixmap.rect(), d->image, d->image.rect(), d->offsets, d->radius, d->margins);
    }
    painter->save();
    painter->setWorldTransform(QTransform());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

QPainterPath getTopRoundedRect(QRect rect, int radius)
{
    int x1, y1, x2, y2;
    rect.getCoords(&x1, &y1, &x2, &y2);
    const int wr = rect.width(), hr = rect.height(), r = radius;
    QPainterPath path;
    // A rectangle (0, 0, 100 x 40) with radius 5 starts at (0, 5), curves to (5, 0), runs to (95,
    // 0) and curves to (100, 5). The +1 is there because x2 is the last pixel, 99, while the edge
    // lies at 100.
    path.arcMoveTo(QRectF(x1, y1, 2 * r, 2 * r), 180);
    path.arcTo(QRectF(x1, y1, 2 * r, 2 * r), 180, -90);
    path.arcTo(QRectF(x2 - 2 * r + 1, y1, 2 * r, 2 * r), 90, -90);
    path.lineTo(wr, hr);
    path.lineTo(x1, hr);
    path.lineTo(x1, r);
    return path;
}

QPainterPath getBottomRoundedRect(QRect rect, int radius)
{
    int x1, y1, x2, y2;
    rect.getCoords(&x1, &y1, &x2, &y2);
    const int wr = rect.width(), hr = rect.height(), r = radius;
    QPainterPath path;
    path.moveTo(x1, y1);
    path.lineTo(wr, y1);
    path.lineTo(wr, hr - r);
    // Negative sweeps run clockwise: for the same 100 x 40 rectangle from (100, 35) to (95, 40),
    // then from (5, 40) to (0, 35).
    path.arcTo(QRectF(x2 - 2 * r + 1, y2 - 2 * r + 1, 2 * r, 2 * r), 0, -90);
    path.arcTo(QRectF(x1, y2 - 2 * r + 1, 2 * r, 2 * r), 270, -90);
    path.lineTo(x1, y1);
    return path;
}
