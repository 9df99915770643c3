#pragma once
// A shadow painted as a nine-patch over the outer bands of a widget, and painter paths of
// rectangles with rounded top or bottom corners.
#include "kvnstylesexport.h"

#include <QGraphicsEffect>
#include <QMargins>
#include <QPainterPath>
#include <QPixmap>
#include <QRect>

#include <memory>

class KorvanCustomWidgetShadowPrivate;

class KVNSTYLES_EXPORT KorvanCustomWidgetShadow : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit KorvanCustomWidgetShadow(QObject *parent = nullptr);
    ~KorvanCustomWidgetShadow() override;

    // A negative value clears all four offsets.
    void setOffset(QMargins &offsets);
    void setOffset(int left, int top, int right, int bottom);
    void setPixmap(QPixmap &pixmap);
    void setWidgetRoundedRadius(int radius);
    // A negative value clears all four margins.
    void setShadowPixmapMargins(QMargins &margins);

    QMargins offset() const;

protected:
    void draw(QPainter *painter) override;
    void sourceChanged(ChangeFlags flags) override;

private:
    std::unique_ptr<KorvanCustomWidgetShadowPrivate> d;
};

KVNSTYLES_EXPORT QPainterPath getTopRoundedRect(QRect rect, int radius);
KVNSTYLES_EXPORT QPainterPath getBottomRoundedRect(QRect rect, int radius);
