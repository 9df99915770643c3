/*
 * Declares two families of adapters for the same widgets: control adapters, which read and operate
 * a widget through an interface such as IComboBox, IEdit or IPaper, and find adapters, which
 * describe it to an ILocator by name, caption, visibility and children. interfaceMetaObject()
 * tells a caller which interface a control adapter may be cast to. The drop-down arrow is no
 * widget, so it gets an object of its own with both kinds of adapter. Apart from that object's
 * pointer to its box, the classes declare no data.
 */
#pragma once
// The maker's widget kit: window combo boxes and their drop-down arrow, the date-time editor,
// button edits, the image editor, comment frames, pop-ups, title buttons, the paper widget, and
// the file-system trees.
#include "katfindadapters.h"
#include "katformadapters.h"
#include "kattreeadapters.h"
#include "katvirtualadapters.h"

class KATKVNWindowComboBoxAdapter : public IComboBox {
    Q_OBJECT
public:
    // Q_INVOKABLE makes the constructor reachable through the meta-object, so an adapter can be
    // created from its class alone. The argument list is part of that contract.
    Q_INVOKABLE explicit KATKVNWindowComboBoxAdapter(QObject *pControl) : IComboBox(pControl) {}
    // A caller may compare this class name and then use static_cast, as
    // KATKorvanTableViewAdapter::setCellText() does, so it must name an interface the class really
    // derives from.
    QMetaObject interfaceMetaObject() const override { return IComboBox::staticMetaObject; }
    void select(QString strAName) override;
    void selectbyIndex(int nAIndex) override;
    // Goes through the virtual getText(), so the Ex adapter returns its own text here without
    // another override.
    QString selected() override { return getText(); }
    int getCount() override;
    QString getText() override;
    void setText(QString strText) override;
    bool readOnly() override;
};

// Selection by name or index and the item count are inherited, so changes to them affect both
// kinds of box.
class KATKVNWindowComboBoxExAdapter : public KATKVNWindowComboBoxAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNWindowComboBoxExAdapter(QObject *pControl) : KATKVNWindowComboBoxAdapter(pControl) {}
    QString getText() override;
    void setText(QString strText) override;
    bool readOnly() override;
};

// The drop-down arrow of a window combo box or of the date-time editor: a button of its own
// for the locator, and the adapter that clicks it. One per box, kept as the box's child.
class KATKVNWindowComboBoxButton : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    // Takes the box and is not invokable, unlike the adapters' constructors. Reach the arrow
    // through of(): constructing one directly could give a box a second arrow.
    explicit KATKVNWindowComboBoxButton(QWidget *box);
    static KATKVNWindowComboBoxButton *of(QWidget *box);
    void click(bool centerclick = true) override;
    bool checked() override { return false; }
    QWidget *box() const { return m_box; }

private:
    // A plain pointer, not cleared when the box goes. It relies on the arrow being the box's
    // child, which Qt deletes together with its parent.
    QWidget *m_box;
};

class KATKVNWindowComboBoxButtonAdapter : public KATVirtualButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNWindowComboBoxButtonAdapter(QObject *pControl) : KATVirtualButtonAdapter(pControl) {}
    void click(bool centerclick = true) override;
    // Fixed to true; whether the box can be used is answered by isEnabled() of the arrow's find
    // adapter.
    bool enabled() override { return true; }
};

// Also the base of the plain button edit's adapter, which adds nothing, so a change to reading,
// writing or the read-only test reaches both.
class KATKVNLineEditButtonAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNLineEditButtonAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
};

class KATKVNPlainButtonEditAdapter : public KATKVNLineEditButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNPlainButtonEditAdapter(QObject *pControl) : KATKVNLineEditButtonAdapter(pControl) {}
};

// Presents the image as an edit, so a caller that knows IEdit can drive it, but the text passed to
// setText() names a file and is not content.
class KATKImageEditorAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKImageEditorAdapter(QObject *pControl) : IEdit(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    // Loads the image file, which must lie below the folder roots.
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
};

class KATKCommentFrameAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKCommentFrameAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
    // The frame closes itself when its cell loses the comment.
    void close() override {}
};

// Adds nothing to IPaper beyond naming the interface; the paper commands are those IPaper itself
// implements.
class KATKVNPaperWidgetAdapter : public IPaper {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNPaperWidgetAdapter(QObject *pControl) : IPaper(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IPaper::staticMetaObject; }
};

// ---- find adapters

class KATKVNWindowComboBoxFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNWindowComboBoxFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The Ex box's find adapter inherits this unchanged, so what is listed for one kind of box is
    // listed for the other.
    int children(ILocator *list) override;
};

class KATKVNWindowComboBoxExFindAdapter : public KATKVNWindowComboBoxFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNWindowComboBoxExFindAdapter(QObject *pControl) : KATKVNWindowComboBoxFindAdapter(pControl) {}
};

// Derives from the widget adapter and not from the combo box's, so a change to how the box lists
// its children does not carry over to this editor.
class KATKVNDateTimeEditExFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNDateTimeEditExFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

// Its object is the arrow, no widget: visibility and the enabled state are the box's.
class KATKVNWindowComboBoxButtonFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNWindowComboBoxButtonFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The same for the arrow of each window combo box, so a locator needs something besides the
    // caption to tell two of them apart.
    QString caption() override { return QStringLiteral("ComboBoxButton"); }
    QString typeName() override { return QStringLiteral("Button"); }
    bool isVisible() override;
    bool isEnabled() override;
    // The arrow is a leaf: nothing is added and the list's present count is returned.
    int children(ILocator *list) override { return list->count(); }
};

// Differs from the combo box's arrow in the caption alone; type, visibility, enabled state and the
// empty child list come from the class above.
class KATKVNDateTimeEditExButtonFindAdapter : public KATKVNWindowComboBoxButtonFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNDateTimeEditExButtonFindAdapter(QObject *pControl) : KATKVNWindowComboBoxButtonFindAdapter(pControl) {}
    QString caption() override { return QStringLiteral("DateTimeEditExButton"); }
};


class KATKVNLineButtonEditFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNLineButtonEditFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATKVNPlainButtonEditFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNPlainButtonEditFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATKImageEditorFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKImageEditorFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATCADMarkEditorFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATCADMarkEditorFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // A constant in place of the widget's own name, so the editor is found whatever its object
    // name is. Two editors open together would share it.
    QString name() override { return QStringLiteral("CADMarkEditor"); }
    int children(ILocator *list) override;
};

class KATKCommentFrameFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKCommentFrameFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString name() override;
};

// Built on the dialog adapter instead of the widget one, so the locator gets the pop-up described
// as a dialog.
class KATKVNComboBoxPopupFindAdapter : public KATQDialogFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNComboBoxPopupFindAdapter(QObject *pControl) : KATQDialogFindAdapter(pControl) {}
};

class KATKVNToolBoxButtonFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNToolBoxButtonFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATKVNDockContainerTitleButtonFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNDockContainerTitleButtonFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATKVNPaperWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNPaperWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The current page, counted from 1.
    QString caption() override;
};

// ---- file-system trees

class KATKVNShellTreeViewAdapter : public KATQTreeViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKVNShellTreeViewAdapter(QObject *pControl) : KATQTreeViewAdapter(pControl) {}
    // The folder's own row is left out of the index-based commands.
    int getCount() override;
    // Indexes here must leave out the same row as getCount(). If one of the four index functions
    // shifted differently, a loop over the count would read one node and select or check another.
    QString getTextbyIndex(int nAIndex) override;
    void selectbyIndex(int nAIndex) override;
    void setCheckedbyIndex(int nAIndex, bool bAValue) override;
    QString getNodeValuesByIndex(int nIndex) override;
    bool findNode(const QString &path, QModelIndex &index) override;
};

class KATInnerShellTreeViewAdapter : public KATQTreeViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATInnerShellTreeViewAdapter(QObject *pControl) : KATQTreeViewAdapter(pControl) {}
    // Overriding getText(QString) hides the base's other overload in C++ name lookup, so the form
    // without a path is declared again. Without it, a call with no argument on this type would not
    // compile.
    QString getText() override { return KATQTreeViewAdapter::getText(); }
    QString getText(QString strANameArr) override;
    void click(QString strANameArr, bool value = false) override;
    // Both setText() forms are passed on unchanged; reading and clicking by path are what this
    // tree does differently.
    void setText(QString strText, bool enter = false) override { KATQTreeViewAdapter::setText(strText, enter); }
    void setText(QString strANameArr, QString strAValue) override { KATQTreeViewAdapter::setText(strANameArr, strAValue); }

private:
    bool findInnerNode(const QString &text, QModelIndex &index, QString &path);
};

class KATKCEUnifiedNavTreeViewAdapter : public KATQTreeViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKCEUnifiedNavTreeViewAdapter(QObject *pControl) : KATQTreeViewAdapter(pControl) {}
    // The check area of this tree lies at the right end of the node's rectangle.
    void click(QString strANameArr, bool value = false) override;
    // From here on the text functions just forward to the base, which leaves click() as the one
    // difference from an ordinary tree view.
    void setText(QString strText, bool enter = false) override { KATQTreeViewAdapter::setText(strText, enter); }
    void setText(QString strANameArr, QString strAValue) override { KATQTreeViewAdapter::setText(strANameArr, strAValue); }
    QString getText() override { return KATQTreeViewAdapter::getText(); }
    QString getText(QString strANameArr) override { return KATQTreeViewAdapter::getText(strANameArr); }
};

// Reading by path is the one thing changed; clicks, selection and index functions are the base
// tree's.
class KATKWBTreeViewAdapter : public KATQTreeViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBTreeViewAdapter(QObject *pControl) : KATQTreeViewAdapter(pControl) {}
    QString getText() override { return KATQTreeViewAdapter::getText(); }
    // With an empty path, the first selected node's text.
    QString getText(QString strANameArr) override;
    void setText(QString strText, bool enter = false) override { KATQTreeViewAdapter::setText(strText, enter); }
    void setText(QString strANameArr, QString strAValue) override { KATQTreeViewAdapter::setText(strANameArr, strAValue); }
};
