#pragma once
// Control adapters of buttons.
#include "katinterfaces.h"

class KATVirtualButtonAdapter : public IButton {
    Q_OBJECT
public:
    using IButton::IButton;
    QMetaObject interfaceMetaObject() const override { return IButton::staticMetaObject; }
    // Both forms press the button when it is one; anything else is left alone.
    void click(bool centerclick = true) override;
    bool checked() override;
    void rightClick() override;
};

class KATQAbstractButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQAbstractButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
};
