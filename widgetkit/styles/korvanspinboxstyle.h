#pragma once
// The kit's spin-box style: frame, button fills and icons from the look-values section
// "KorvanSpinBox", and the error border.
#include "kvnbasestyle.h"

#include <QColor>
#include <QImage>
#include <memory>

class KorvanSpinBoxStylePrivate;

class KVNSTYLES_EXPORT KorvanSpinBoxStyle : public KVNBaseStyle {
    Q_OBJECT
public:
    explicit KorvanSpinBoxStyle(QObject *parent = nullptr);
    ~KorvanSpinBoxStyle() override;

    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    void propertyCopy(QStyle *replaced) override;

    void setIsError(bool error);
    bool isError() const;

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;

private:
    std::unique_ptr<KorvanSpinBoxStylePrivate> d;
};
