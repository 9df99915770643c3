#pragma once
// The kit's slider style: groove rows or columns, handle image and tick marks from the
// look-values section "KorvanSliderStyle".
#include "kvnbasestyle.h"

#include <memory>

class KorvanSliderStylePrivate;

class KVNSTYLES_EXPORT KorvanSliderStyle : public KVNBaseStyle {
    Q_OBJECT
public:
    explicit KorvanSliderStyle(QObject *parent = nullptr);
    ~KorvanSliderStyle() override;

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    // A slider keeps nothing of the style it replaces.
    void propertyCopy(QStyle *replaced) override;

private:
    std::unique_ptr<KorvanSliderStylePrivate> d;
};
