#pragma once
// Native windows of the process that Qt does not know: virtual controls that hold a window handle,
// their find adapter and their control adapters. The windowing system is reached through the
// native-window backend only.
#include "katfindadapters.h"
#include "katinterfaces.h"

#include <knativewin.h>

#include <QList>
#include <QMetaObject>
#include <QString>

class KATWinVirtualControl : public KATVirtualControl {
    Q_OBJECT
public:
    explicit KATWinVirtualControl(HWND Handle);
    // Deletes the child controls it still holds.
    ~KATWinVirtualControl() override;

    bool isEnabled() override;
    // The rectangle is not inverted: a hidden or zero-sized window still counts.
    bool isVisible() override;
    void setFocus() override { activate(); }
    virtual void activate();
    // Rebuilt on each call; the controls stay this control's until taken.
    virtual QList<KATWinVirtualControl *> childControls();
    // As childControls, but the caller owns the controls and this control forgets them.
    QList<KATWinVirtualControl *> takeChildControls();
    virtual QString text();
    // The text without its spaces.
    virtual QString name();
    // The text, then per child control a line with its class name and text.
    QString describe();

    HWND handle() const { return m_handle; }
    knativewin::WindowRect windowRect() const;
    static knativewin::Backend *backend() { return knativewin::backend(); }

protected:
    void buildChildControls();
    void dropChildControls();

    HWND m_handle;
    QList<KATWinVirtualControl *> *m_children;
};

class KATWinForm : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinForm(HWND Handle);
    void activate() override;
};

class KATWinButton : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinButton(HWND Handle) : KATWinVirtualControl(Handle) {}
};

class KATWinStatic : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinStatic(HWND Handle) : KATWinVirtualControl(Handle) {}
    // A static without a window text answers with its content.
    QString text() override;
};

class KATWinEdit : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinEdit(HWND Handle) : KATWinVirtualControl(Handle) {}
};

class KATWinComboBox : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinComboBox(HWND Handle) : KATWinVirtualControl(Handle) {}
};

// Declared with the others; no window class maps to it.
class KATWinTreeView : public KATWinVirtualControl {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinTreeView(HWND Handle) : KATWinVirtualControl(Handle) {}
};

class KATWinControlFindAdapter : public KATVirtualControlFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinControlFindAdapter(QObject *pControl) : KATVirtualControlFindAdapter(pControl) {}
    QString caption() override;
    // The window's rectangle on the screen, so that positions order native controls too.
    QRect rect() override;
    int children(ILocator *list) override;
};

class KATWinFormAdapter : public IForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinFormAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
    void close() override;
    QString getInfo() override;
    void winState(QString strANameArr) override;
    void active() override;
};

class KATWinButtonAdapter : public IButton {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinButtonAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IButton::staticMetaObject; }
    void click(bool centerclick = true) override;
    bool checked() override;
};

class KATWinEditAdapter : public IEdit {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinEditAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IEdit::staticMetaObject; }
    QString getText() override;
    void setText(QString strText, bool enter = false) override;
    bool readOnly() override;
    // One click near the bottom-right corner, where an edit's own button sits.
    void dbClick() override;
};

class KATWinComboBoxAdapter : public IComboBox {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATWinComboBoxAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IComboBox::staticMetaObject; }
    // The first item after the first one, wrapping around, that begins with the text (any case).
    void select(QString strAName) override;
    // 0-based, as the native control counts.
    void selectbyIndex(int nAIndex) override;
    QString selected() override;
    int getCount() override;
    QString getText() override;
    void setText(QString strText) override;
    bool readOnly() override;
};

namespace kat {

// The classes that stand for child windows, in the order their window classes are compared.
QList<const QMetaObject *> nativeControlClasses();
// Top-level native windows of the process that are enabled and shown, each as a new form.
QList<KATWinForm *> nativeForms();

} // namespace kat
