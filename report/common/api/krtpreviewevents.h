#pragma once
// Callbacks a host hands to the report preview: notifications about the preview, and the
// painter of cells that hold vector graphics. The preview keeps them without owning them.
#include <QPainter>
#include <QRect>
#include <QVariant>
#include <QtGlobal>

// Called with the preview widget (as a window handle).
struct IKRTNotifyEvent {
    virtual ~IKRTNotifyEvent() = default;
    virtual void notify(quintptr sender) = 0;
};

// Paints the value of a vector-graphic cell into the rectangle.
class KRTVectorDrawEvent {
public:
    virtual ~KRTVectorDrawEvent() = default;
    virtual void draw(QPainter *painter, const QRect &rect, const QVariant &value) = 0;
};
