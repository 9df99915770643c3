#pragma once
// Control adapters of buttons, and the find adapters that reach tool buttons and their arrows.
#include "katfindadapters.h"
#include "katvirtualadapters.h"

class KATQAbstractButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQAbstractButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
};

// The maker's buttons react to real mouse input only, so these click through the system.
class KATKorvanPushButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKorvanPushButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
};

class KATCImageCtrlButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATCImageCtrlButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return KATVirtualButtonAdapter::staticMetaObject; }
    void click(bool centerclick = true) override;
    // Where the click lands: 30 pixels left of and 10 above the centre, in widget coordinates.
    static QPoint clickPoint(const QRect &rect);
};

class KATKYFLocalButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKYFLocalButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
};

class KATKYFCloudButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKYFCloudButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
};

class KATKOLMRecentFileItemAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKOLMRecentFileItemAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
};

// The arrow part of a tool button; owns the virtual control it drives.
class KATDropdownButtonAdapter : public IButton {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATDropdownButtonAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IButton::staticMetaObject; }
    void click(bool centerclick = true) override;
    bool checked() override;
    bool enabled() override;
};

class KATQToolButtonFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQToolButtonFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QRect rect() override;
    // Only the arrow of a menu-button tool button; its widget children are not listed.
    int children(ILocator *list) override;
};

class KATDropdownButtonFindAdapter : public KATQtVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATDropdownButtonFindAdapter(QObject *pControl);
    QString caption() override;
};

class KATKOLMRecentFileItemFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKOLMRecentFileItemFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString name() override { return QStringLiteral("KOLMRecentFileItem"); }
    QString typeName() override { return QStringLiteral("Button"); }
};
