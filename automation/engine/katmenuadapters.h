#pragma once
// Menus: what the locator sees below a menu bar, a menu and an action, the items of an open
// pop-up menu, and the commands on actions and menus. With no pop-up open an action is found
// through the bar or menu that holds it and triggered directly; while one is open, its items are
// clicked inside it.
#include "katfindadapters.h"
#include "katinterfaces.h"

class KATQMenuBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMenuBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // Every child widget (a menu bar inside also with its children) and every action the bar owns.
    int children(ILocator *list) override;
};

class KATQMenuFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMenuFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The visible actions; while a pop-up is open, as pop-up items, then the shown child widgets.
    int children(ILocator *list) override;
};

class KATQActionFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQActionFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    bool isVisible() override;
    bool isEnabled() override;
    // The visible actions of its submenu.
    int children(ILocator *list) override;
};

class KATQWidgetActionFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQWidgetActionFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    // The default widget's descendants, not the widget itself.
    int children(ILocator *list) override;
};

class KATQPopupMenuItemFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQPopupMenuItemFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("PopupMenu"); }
    // Every action of its submenu, hidden ones too, as pop-up items.
    int children(ILocator *list) override;
};

class KATQPopupMenuFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQPopupMenuFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

// Not registered: a find adapter without a type.
class KATQNoTypeFindAdapter : public KATQFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQNoTypeFindAdapter(QObject *pControl) : KATQFindAdapter(pControl) {}
    QString typeName() override { return QString(); }
};

class KATQActionAdapter : public IMenu {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQActionAdapter(QObject *pControl) : IMenu(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IMenu::staticMetaObject; }
    void click(bool centerclick = true) override;
    void rightClick() override;
    bool checked() override;
    void close() override;
};

class KATQMenuAdapter : public IMenu {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMenuAdapter(QObject *pControl) : IMenu(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IMenu::staticMetaObject; }
    void click(bool centerclick = true) override;
    bool checked() override { return false; }
    void close() override;
};
