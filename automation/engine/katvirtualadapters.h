#pragma once
// The abstract control adapters that implement a kind's commands once; concrete adapters derive
// from them and add only what differs. None of them is registered.
#include "katinterfaces.h"

class QWidget;

class KATVirtualButtonAdapter : public IButton {
    Q_OBJECT
public:
    explicit KATVirtualButtonAdapter(QObject *control) : IButton(control) {}
    QMetaObject interfaceMetaObject() const override { return IButton::staticMetaObject; }
    // Presses the button when it is one; anything else is left alone.
    void click(bool centerclick = true) override;
    bool checked() override;
    void rightClick() override;
    void active() override;
};

class KATVirtualRadioButtonAdapter : public IRadioButton {
    Q_OBJECT
public:
    explicit KATVirtualRadioButtonAdapter(QObject *control) : IRadioButton(control) {}
    void click(bool centerclick = true) override;
    bool checked() override;
};

class KATVirtualCheckBoxAdapter : public ICheckBox {
    Q_OBJECT
public:
    explicit KATVirtualCheckBoxAdapter(QObject *control) : ICheckBox(control) {}
    void click(bool centerclick = true) override;
    bool checked() override;
    // Clicks only when the state differs, so the box's own handlers see one real toggle.
    void setChecked(bool bAValue) override;
    void mouseDown() override;
};

class KATVirtualToolBarAdapter : public IToolBar {
    Q_OBJECT
public:
    explicit KATVirtualToolBarAdapter(QObject *control) : IToolBar(control) {}
    void select(QString strANameArr) override;
    void popup(QString strANameArr) override;
};

class KATVirtualPageControlAdapter : public IPageControl {
    Q_OBJECT
public:
    explicit KATVirtualPageControlAdapter(QObject *control) : IPageControl(control) {}
    void select(QString strAName) override;
    void selectbyIndex(int nAIndex) override;
    QString selected() override;
    int getCount() override;
    void close(QString strAName) override;

protected:
    virtual int pageCount() = 0;
    virtual QString pageText(int index) = 0;
    virtual bool isPageSelectable(int index) = 0;
    virtual int currentPage() = 0;
    virtual void setCurrentPage(int index) = 0;
    virtual void removePage(int index) = 0;
};

class KATVirtualListViewAdapter : public IListView {
    Q_OBJECT
public:
    explicit KATVirtualListViewAdapter(QObject *control) : IListView(control) {}
    void select(QString strAName) override;
    void selectbyIndex(int nAIndex) override;
    QString selected() override;
    int getCount() override;
    void dblClick(QString strAName) override;
    QString checked() override;
    void setChecked(QString strANameArr, bool bAValue) override;
    void click(QString strAName) override;
    void clickByIndex(int nAIndex) override;
    void clickByIndex(int nAIndex, double x, double y) override;
    void active() override;

protected:
    virtual int itemCount() = 0;
    virtual void selectListItem(int index) = 0;
    virtual QString itemText(int index) = 0;
    virtual int currentItem() = 0;
    virtual bool isItemShown(int index) = 0;
    virtual void setItemChecked(int index, bool checked) = 0;
    virtual bool isItemChecked(int index) = 0;
    virtual void clickItem(int index) = 0;
    virtual void clickItemAt(int index, double x, double y) = 0;
    virtual void doubleClickItem(int index) = 0;
    virtual void activateView() = 0;

    // The index of the n-th shown item (1-based n); -1 when there are fewer.
    int shownItem(int n);
    int itemOfText(const QString &name);
};

class KATVirtualFormAdapter : public IForm {
    Q_OBJECT
public:
    explicit KATVirtualFormAdapter(QObject *control) : IForm(control) {}
    void close() override;
    QString getInfo() override;
    void winState(QString strANameArr) override;
    void active() override;

protected:
    QWidget *widget() const;
};

class KATVirtualStatusBarAdapter : public IStatusBar {
    Q_OBJECT
public:
    explicit KATVirtualStatusBarAdapter(QObject *control) : IStatusBar(control) {}
    QMetaObject interfaceMetaObject() const override { return IStatusBar::staticMetaObject; }
    int getCount() override;
    QString getTextByIndex(int index) override;

protected:
    virtual int partCount() = 0;
    virtual QString partText(int index) = 0;
};

namespace kat {

// The window title, then one line per candidate the window's find adapter lists.
QString formInfo(QWidget *widget);

} // namespace kat
