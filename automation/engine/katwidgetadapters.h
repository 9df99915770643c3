#pragma once
// Control adapters of small widgets whose base commands do not fit.
#include "katinterfaces.h"

class KATQGroupBoxAdapter : public IGroupBox {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQGroupBoxAdapter(QObject *pControl) : IGroupBox(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IGroupBox::staticMetaObject; }
    // A group box without a check indicator ignores these and reads unchecked.
    void setChecked(bool checked) override;
    bool checked() override;
    void click(bool centerclick = true) override;
};

class KATQLabelAdapter : public ILabel {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQLabelAdapter(QObject *pControl) : ILabel(pControl) {}
    QMetaObject interfaceMetaObject() const override { return ILabel::staticMetaObject; }
    // Empty: the centre; "left" or "right": a quarter of the width to that side. Any other side
    // has no point to click, so it is refused.
    void click(QString strAName) override;
    QString getText() override;
    void dbClick() override;
    void active() override;
};

#include "katvirtualadapters.h"

// The current message is the first part, then every visible widget inside, in pre-order.
class KATQStatusBarAdapter : public KATVirtualStatusBarAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQStatusBarAdapter(QObject *pControl) : KATVirtualStatusBarAdapter(pControl) {}

protected:
    int partCount() override;
    QString partText(int index) override;
};
