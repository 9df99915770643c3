#pragma once
// The ribbon kit: a bar of pages (tabs), each page a row of groups of tool buttons, galleries of
// items, the system button with its pop-up bar or its backstage view, and the quick-access bar.
// Callers include "ribbon/ribbon.h". Pages keep their own shown flag (isVisible of a page is
// whether its tab is shown, not whether it is the page on display).
#include "ribbonexport.h"

#include <QAction>
#include <QHash>
#include <QPointer>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

class QHBoxLayout;
class QTabBar;
class QWidgetAction;

namespace Qtitan {

class RibbonBar;
class RibbonGallery;
class RibbonPage;

class QTN_RIBBON_EXPORT RibbonGalleryItem {
public:
    QString caption() const { return m_caption; }
    void setCaption(const QString &caption) { m_caption = caption; }
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString &tip) { m_toolTip = tip; }
    int getIndex() const { return m_index; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool on) { m_visible = on; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &c) { m_colour = c; }

private:
    friend class RibbonGallery;
    QString m_caption;
    QString m_toolTip;
    QColor m_colour = Qt::lightGray;
    int m_index = -1;
    bool m_enabled = true;
    bool m_visible = true;
};

// Items in rows of a fixed number of columns; the rows that do not fit are scrolled to.
class QTN_RIBBON_EXPORT RibbonGallery : public QWidget {
    Q_OBJECT
public:
    explicit RibbonGallery(QWidget *parent = nullptr);
    ~RibbonGallery() override;

    RibbonGalleryItem *addItem(const QString &caption, const QColor &colour = Qt::lightGray);
    int getItemCount() const { return m_items.size(); }
    RibbonGalleryItem *getItem(int index) const;
    void setColumnCount(int columns);
    // Scrolls so the item's row is shown.
    void ensureVisible(int index);
    // The item's rectangle in the gallery (where it is drawn at the current scroll).
    QRect getDrawItemRect(int index) const;
    int checkedIndex() const { return m_checked; }
    void setCheckedIndex(int index);
    int firstShownRow() const { return m_firstRow; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void itemClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    int shownRows() const;
    int rowCount() const;

    QList<RibbonGalleryItem *> m_items;
    int m_columns = 3;
    int m_firstRow = 0;
    int m_checked = -1;
};

// A reduced group's contents open in this pop-up from the group's button.
class QTN_RIBBON_EXPORT RibbonGroupPopupMenu : public QFrame {
    Q_OBJECT
public:
    explicit RibbonGroupPopupMenu(QWidget *parent = nullptr);
};

// A titled block of a page: one control per action, left to right; the option button sits in
// the title's right corner.
class QTN_RIBBON_EXPORT RibbonGroup : public QWidget {
    Q_OBJECT
public:
    RibbonGroup(const QString &title, RibbonPage *page);
    ~RibbonGroup() override;

    QString title() const { return m_title; }
    // A tool button for the action in the style; a menu makes it a menu button (1 the arrow
    // apart, 2 the whole button).
    QToolButton *addAction(QAction *action, Qt::ToolButtonStyle style, QMenu *menu = nullptr,
                           QToolButton::ToolButtonPopupMode mode = QToolButton::MenuButtonPopup);
    // Any other control, standing for a widget action of its own.
    QAction *addWidget(QWidget *widget, const QString &text = QString());
    // The group's actions in control order.
    QList<QAction *> groupActions() const { return m_actions; }

    bool isOptionButtonVisible() const { return m_optionVisible; }
    void setOptionButtonVisible(bool on);
    QAction *optionButtonAction() const { return m_optionAction; }

    bool isReduced() const { return m_reduced; }
    // The button that stands for the group while it is reduced.
    QToolButton *reducedButton() const { return m_reducedButton; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class RibbonPage;
    void setReducedState(bool on);

    QString m_title;
    QHBoxLayout *m_row;
    QList<QAction *> m_actions;
    QAction *m_optionAction;
    QToolButton *m_optionButton;
    QToolButton *m_reducedButton;
    RibbonGroupPopupMenu *m_popup;
    bool m_optionVisible = false;
    bool m_reduced = false;
};

// One tab of the bar. Child i of the page is group i, or its button while the group is reduced.
class QTN_RIBBON_EXPORT RibbonPage : public QWidget {
    Q_OBJECT
public:
    RibbonPage(const QString &title, RibbonBar *bar);
    ~RibbonPage() override;

    QString title() const { return m_title; }
    RibbonGroup *addGroup(const QString &title);
    int groupCount() const { return m_groups.size(); }
    RibbonGroup *getGroup(int index) const;
    void setGroupReduced(int index, bool reduced);

    // Whether the page's tab is shown.
    bool isVisible() const { return m_shown; }
    void setPageVisible(bool shown);

    // Called when the page becomes the one on display.
    virtual void activating(bool on);

Q_SIGNALS:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void reorder();
    void placeGroups();

    RibbonBar *m_bar;
    QString m_title;
    QList<RibbonGroup *> m_groups;
    bool m_shown = true;
};

class QTN_RIBBON_EXPORT RibbonSystemPopupBar : public QMenu {
    Q_OBJECT
public:
    explicit RibbonSystemPopupBar(QWidget *parent = nullptr);
};

class QTN_RIBBON_EXPORT RibbonBackstageButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonBackstageButton(QWidget *parent = nullptr);
};

// The full-window view the system button opens: a column of commands and pages on the left,
// the chosen page on the right.
class QTN_RIBBON_EXPORT RibbonBackstageView : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBackstageView(QWidget *host);
    ~RibbonBackstageView() override;

    // A command: triggering it closes the view.
    QAction *addCommand(const QString &text);
    // A page shown on the right while its entry is chosen; the view takes it over.
    QWidgetAction *addPage(const QString &text, QWidget *page);
    // Where the entry of the action is drawn, in the view.
    QRect actionGeometry(QAction *action) const;
    QWidgetAction *currentPage() const { return m_current; }

    void open();

Q_SIGNALS:
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutPages();
    QList<QAction *> entries() const;

    QWidget *m_host;
    QWidgetAction *m_current = nullptr;
    QHash<QWidgetAction *, QPointer<QWidget>> m_pages;
};

// The round button at the bar's left: opens its backstage view when it has one, else its menu.
class QTN_RIBBON_EXPORT RibbonSystemButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonSystemButton(QWidget *parent = nullptr);
    RibbonBackstageView *backstage() const { return m_backstage; }
    void setBackstage(RibbonBackstageView *view);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    RibbonBackstageView *m_backstage = nullptr;
};

class QTN_RIBBON_EXPORT RibbonQuickAccessBar : public QToolBar {
    Q_OBJECT
public:
    explicit RibbonQuickAccessBar(QWidget *parent = nullptr);
};

class QTN_RIBBON_EXPORT RibbonBar : public QWidget {
    Q_OBJECT
public:
    explicit RibbonBar(QWidget *parent = nullptr);
    ~RibbonBar() override;

    RibbonPage *addPage(const QString &title);
    int getPageCount() const { return m_pages.size(); }
    RibbonPage *getPage(int index) const;
    int currentIndexPage() const { return m_current; }
    void setCurrentPage(int index);
    void removePage(int index);

    RibbonSystemButton *getSystemButton() const { return m_systemButton; }
    RibbonQuickAccessBar *getQuickAccessBar() const { return m_quickAccess; }
    bool isBackstageVisible() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void currentPageChanged(int index);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class RibbonPage;
    void pageShownChanged(RibbonPage *page);
    void placeChildren();

    QList<RibbonPage *> m_pages;
    int m_current = -1;
    RibbonSystemButton *m_systemButton;
    RibbonQuickAccessBar *m_quickAccess;
    QTabBar *m_tabs;
    bool m_syncing = false;
};

// A small plain icon painted in code: a rounded square in the colour with the letter.
QTN_RIBBON_EXPORT QIcon paintedIcon(QChar letter, const QColor &colour, int size = 32);

} // namespace Qtitan
