/*
 * Declares three layers that work together: virtual controls stand for parts without a widget,
 * find adapters describe a part to the locator, and control adapters act on it. A find adapter's
 * children method fills the list it is handed, creating virtual controls on the way, and a control
 * adapter later gets such an object through its constructor. Control adapters that call
 * setOwnsObject(true) own the virtual control they were given, so it must not be shared or deleted
 * elsewhere. The constructors are invokable with a plain QObject pointer, which allows creation
 * through the meta-object.
 */
#pragma once
// The ribbon kit: the bar as a page control, its pages, groups and galleries for the locator,
// the system button with its pop-up bar and backstage view, and the parts it draws without
// widgets of their own (gallery items, the halves of a text-under-icon button, backstage entries).
#include "katbuttonadapters.h"
#include "katfindadapters.h"
#include "katvirtual.h"
#include "katvirtualadapters.h"

#include <QPointer>
#include <QVector>

#include "ribbon/ribbon.h"

#include <QWidgetAction>

// Adds a text to the plain virtual control. KATRibbonVirtualFindAdapter casts to this class to
// obtain its caption, so a part that should be found by text has to derive from it.
class KATRibbonVirtualControl : public KATVirtualControl {
    Q_OBJECT
public:
    using KATVirtualControl::KATVirtualControl;
    virtual QString text() { return QString(); }
};

// Stands for one item of a gallery. Its methods give false or an empty text once the gallery is
// destroyed.
class KATRVirtualGalleryItem : public KATRibbonVirtualControl {
    Q_OBJECT
public:
    KATRVirtualGalleryItem(Qtitan::RibbonGallery *gallery, Qtitan::RibbonGalleryItem *item);
    bool isEnabled() override;
    bool isVisible() override;
    QString text() override;
    Qtitan::RibbonGallery *gallery() const { return m_gallery; }
    Qtitan::RibbonGalleryItem *item() const { return m_item; }

private:
    QPointer<Qtitan::RibbonGallery> m_gallery;
    // Not owned, and used only after m_gallery has been tested, since this pointer does not become
    // null by itself.
    Qtitan::RibbonGalleryItem *m_item;
};

class KATBackstageWidgetAction : public KATRibbonVirtualControl {
    Q_OBJECT
public:
    explicit KATBackstageWidgetAction(QWidgetAction *action);
    QString text() override;
    // Null once the action has been destroyed, so callers test it before use.
    QWidgetAction *action() const { return m_action; }

private:
    QPointer<QWidgetAction> m_action;
};

// The text half (below) and the icon half (above) of a text-under-icon button with a menu.
class KATTextUnderIconTextButton : public KATQtVirtualControl {
    Q_OBJECT
public:
    explicit KATTextUnderIconTextButton(QWidget *button) : KATQtVirtualControl(button) {}
    QRect rect() override;
    QString text() override;
    // The state belongs to the whole button, so both halves report the same value.
    bool checked() const;
    // The click point, in screen coordinates.
    virtual QPoint clickPoint() const;
};

// Differs from the text half in geometry alone; text and checked state are inherited. Deriving
// from the text half is also what lets adapters that cast to that class accept either half.
class KATTextUnderIconIconButton : public KATTextUnderIconTextButton {
    Q_OBJECT
public:
    explicit KATTextUnderIconIconButton(QWidget *button) : KATTextUnderIconTextButton(button) {}
    QRect rect() override;
    QPoint clickPoint() const override;
};

// ---- control adapters

class KATQRibbonBarAdapter : public KATVirtualPageControlAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonBarAdapter(QObject *pControl) : KATVirtualPageControlAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IPageControl::staticMetaObject; }

    // The page index of a shown position; -1 past the last.
    int pageIndexOf(int position) const;

protected:
    // Also rebuilds m_hidden. Positions in the methods below count shown pages from 0, while the
    // bar's indexes include hidden ones: with the second of three pages hidden, position 1 is
    // index 2.
    int pageCount() override;
    QString pageText(int position) override;
    // Hidden pages have no position, so there is nothing to refuse here.
    bool isPageSelectable(int) override { return true; }
    int currentPage() override;
    void setCurrentPage(int position) override;
    void removePage(int position) override;

private:
    // To be called before pageIndexOf, which is const and reads the flags as they stand.
    void refreshFlags();
    // One flag per page of the bar, set by pageCount.
    QVector<bool> m_hidden;
};

class KATRibbonGalleryItemAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    // Owns the virtual control it drives.
    Q_INVOKABLE explicit KATRibbonGalleryItemAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) { setOwnsObject(true); }
    // The centerclick argument has no effect here: the click goes to the centre of the item's
    // drawn rectangle.
    void click(bool centerclick = true) override;
    bool checked() override;
};

// Drives either half of the button; the point to click comes from the virtual control, not from
// this class.
class KATTextUnderIconButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    // Owns the virtual control it drives.
    Q_INVOKABLE explicit KATTextUnderIconButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) { setOwnsObject(true); }
    void click(bool centerclick = true) override;
    bool checked() override;
};

// Adds only a type of its own. The icon half's position comes from the overridden clickPoint of
// the object it is given.
class KATTextUnderIconIconAdapter : public KATTextUnderIconButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATTextUnderIconIconAdapter(QObject *pControl) : KATTextUnderIconButtonAdapter(pControl) {}
};

// Registered after the two above for the same classes, so never chosen.
class KATTextUnderIconTextButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    // Owns the virtual control it drives.
    Q_INVOKABLE explicit KATTextUnderIconTextButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) { setOwnsObject(true); }
    void click(bool centerclick = true) override;
    bool checked() override;
};

// Behaves as its base class does; the object passed in decides which half is clicked.
class KATTextUnderIconIconButtonAdapter : public KATTextUnderIconTextButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATTextUnderIconIconButtonAdapter(QObject *pControl) : KATTextUnderIconTextButtonAdapter(pControl) {}
};

// Clicks a backstage entry through the view that is the parent of its action, as the entry has no
// widget to receive the click.
class KATBackstageWidgetActionAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    // Owns the virtual control it drives.
    Q_INVOKABLE explicit KATBackstageWidgetActionAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) { setOwnsObject(true); }
    void click(bool centerclick = true) override;
};

// Moves the cursor onto the button before clicking, and makes a double click out of two single
// clicks at one point.
class KATRibbonBackstageButtonAdapter : public KATQAbstractButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonBackstageButtonAdapter(QObject *pControl) : KATQAbstractButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
    void dbClick() override;
};

// Sends no mouse input: click() is passed to the control through an interface it must implement,
// and the constructor raises an adapter exception for a control that does not.
class KATKWBImageRollItemAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBImageRollItemAdapter(QObject *pControl);
    void click(bool centerclick = true) override;

private:
    // The same object as the control, seen through its interface, so it is not owned separately.
    // Writing class here declares the name in place, and the header needs no include for it.
    class IKWBImageRollItemClick *m_click;
};

// Changes nothing in the behaviour it inherits; it only provides a distinct type.
class KATKHBNavigatorClearBtnAdapter : public KATQAbstractButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBNavigatorClearBtnAdapter(QObject *pControl) : KATQAbstractButtonAdapter(pControl) {}
};

// Not registered: a system click at the centre of a button of the ribbon.
class KATRibbonButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
};

// ---- find adapters

class KATRibbonVirtualFindAdapter : public KATVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonVirtualFindAdapter(QObject *pControl) : KATVirtualControlFindAdapter(pControl) {}
    QString caption() override;
};

// Reports itself as a Button, so a gallery item is searched for like an ordinary button, with its
// caption or tool tip as the text.
class KATQRibbonGalleryItemFindAdapter : public KATRibbonVirtualFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonGalleryItemFindAdapter(QObject *pControl) : KATRibbonVirtualFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Button"); }
};

class KATBackstageWidgetActionFindAdapter : public KATRibbonVirtualFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATBackstageWidgetActionFindAdapter(QObject *pControl) : KATRibbonVirtualFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Button"); }
};

// Serves the text half directly and the icon half through the class below; both give the type name
// Button.
class KATTextUnderIconButtonFindAdapter : public KATQtVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATTextUnderIconButtonFindAdapter(QObject *pControl) : KATQtVirtualControlFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Button"); }
};

class KATTextUnderIconIconFindAdapter : public KATTextUnderIconButtonFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATTextUnderIconIconFindAdapter(QObject *pControl) : KATTextUnderIconButtonFindAdapter(pControl) {}
};

class KATQRibbonBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The shown pages' titles joined by "|".
    QString name() override;
    int children(ILocator *list) override;
};

// Does not read its caption from the page: the bar's find adapter passes the title through setText
// after construction, and until then the caption is empty.
class KATQRibbonPageFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonPageFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString caption() override { return m_text; }
    void setText(const QString &text) { m_text = text; }
    // Depends on the order of the page's children, where the child at a group's index is the
    // button that represents the group.
    int children(ILocator *list) override;

private:
    QString m_text;
};

class KATQRibbonGroupFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonGroupFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // Walks the group's actions side by side with its layout items, so one button can yield one
    // entry, two halves, or a button and its drop-down.
    int children(ILocator *list) override;
};

class KATQRibbonGalleryFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRibbonGalleryFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

// Goes into the backstage view when the button has one, and falls back to the ordinary child
// widgets when it has none.
class KATRibbonSystemButtonFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonSystemButtonFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

class KATRibbonSystemPopupBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonSystemPopupBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

// Lists nothing while the view is hidden, so its entries can be found only after the backstage has
// been opened.
class KATRibbonBackstageViewFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATRibbonBackstageViewFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};
