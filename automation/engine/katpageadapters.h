#pragma once
// Tab widgets and tab bars as page controls, list views and list widgets as lists, and radio
// buttons: the primitives the shared page-control and list adapters run their commands on.
#include "katvirtualadapters.h"

class QAbstractItemModel;
class QListView;
class QListWidget;
class QModelIndex;
class QTabBar;
class QTabWidget;

class KATQTabWidgetAdapter : public KATVirtualPageControlAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabWidgetAdapter(QObject *pControl) : KATVirtualPageControlAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IPageControl::staticMetaObject; }
    // A system right click on the tab widget's own top-left pixel, where its tabs sit.
    void rightClick() override;

protected:
    int pageCount() override;
    QString pageText(int index) override;
    bool isPageSelectable(int) override { return true; }
    int currentPage() override;
    void setCurrentPage(int index) override;
    void removePage(int index) override;

private:
    QTabWidget *tabs() const;
};

class KATQTabBarAdapter : public KATVirtualPageControlAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabBarAdapter(QObject *pControl) : KATVirtualPageControlAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IPageControl::staticMetaObject; }

protected:
    int pageCount() override;
    QString pageText(int index) override;
    bool isPageSelectable(int) override { return true; }
    int currentPage() override;
    // The pointer is placed over the bar first, where a user changing tabs has it.
    void setCurrentPage(int index) override;
    void removePage(int index) override;

private:
    QTabBar *bar() const;
};

class KATQListViewAdapter : public KATVirtualListViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQListViewAdapter(QObject *pControl) : KATVirtualListViewAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IListView::staticMetaObject; }
    // On the current row.
    void rightClick() override;
    void dbClick() override;

protected:
    int itemCount() override;
    void selectListItem(int index) override;
    QString itemText(int index) override;
    int currentItem() override;
    bool isItemShown(int index) override;
    // Clicks the row's check box only when its state differs.
    void setItemChecked(int index, bool checked) override;
    bool isItemChecked(int index) override;
    void clickItem(int index) override;
    // (x, y) are screen coordinates, not offsets in the row.
    void clickItemAt(int index, double x, double y) override;
    void doubleClickItem(int index) override;
    void activateView() override;

    QListView *view() const;
    QModelIndex indexAt(int row) const;
    // Where a row's check box is drawn, on the screen.
    QPoint checkPoint(int row) const;
    QPoint rowCentre(int row) const;
};

class KATQListWidgetAdapter : public KATQListViewAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQListWidgetAdapter(QObject *pControl) : KATQListViewAdapter(pControl) {}
    QString selected() override;
    void rightClick() override;

protected:
    int itemCount() override;
    void selectListItem(int index) override;
    QString itemText(int index) override;
    bool isItemShown(int index) override;
    void setItemChecked(int index, bool checked) override;
    bool isItemChecked(int index) override;

private:
    QListWidget *list() const;
};

class KATQRadioButtonAdapter : public KATVirtualRadioButtonAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQRadioButtonAdapter(QObject *pControl) : KATVirtualRadioButtonAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IRadioButton::staticMetaObject; }
};
