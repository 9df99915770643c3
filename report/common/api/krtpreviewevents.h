#pragma once
// Callbacks a host hands to the report preview: notifications about the preview, and the
// painter of cells that hold vector graphics. The preview keeps them without owning them.
// And the paper source a page container tells when it has been filled: the preview is one.
#include "com/kcombase.h"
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

struct IKRTPageContainer;

// {CB0E2BBF-1159-46D4-B295-7161FDBBD353}
constexpr GUID IID_IKRTAllocNewPaperEvent = {0xCB0E2BBF, 0x1159, 0x46D4, {0xB2, 0x95, 0x71, 0x61, 0xFD, 0xBB, 0xD3, 0x53}};

// Implemented by the container's client; told once the builder has filled the container.
struct IKRTAllocNewPaperEvent : IUnknown {
    virtual void allocNewPaper(IKRTPageContainer *container) = 0;

protected:
    ~IKRTAllocNewPaperEvent() = default;
};
