#include "kvnbasestyle.h"

#include "korvansliderstyle.h"
#include "kvncustomwidgetstyle.h"
#include "korvanspinboxstyle.h"
#include "kwbscrollstyle.h"

#include <memory>
#include <vector>

KVNBaseStyle::KVNBaseStyle(QStyle *base)
    : QProxyStyle(base)
{
}

KVNBaseStyle::~KVNBaseStyle() = default;

void initRegistStyleFactory()
{
    // Factories stay alive until the process ends, the replaced ones too: a caller may still
    // hold one the engine gave out before.
    static std::vector<std::unique_ptr<IKVNStyleFactory>> factories;
    auto add = [](StyleType type, IKVNStyleFactory *factory) {
        factories.emplace_back(factory);
        registStyleFactory(type, factory);
    };
    add(FramelessWindowStyle, new KVNStyleFactoryTemplate<KVNCustomWidgetStyle>);
    add(SpinBoxStyle, new KVNStyleFactoryTemplate<KorvanSpinBoxStyle>);
    add(SliderStyle, new KVNStyleFactoryTemplate<KorvanSliderStyle>);
    add(ScrollStyle, new KVNStyleFactoryTemplate<KWBScrollStyle>);
}
