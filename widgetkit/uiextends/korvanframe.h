/*
 * Declares window classes that record the style they were given and route window flags and the
 * move/resize switch to it. KorvanMainWindow inherits that record from KWBCustomWidget, while
 * KorvanFrame repeats the scheme on top of QDialog and holds it in its private object.
 * setWindowFlags() and setStyle() hide non-virtual QWidget functions, so a call through a QWidget
 * pointer goes past them. A style set that way is still picked up by changeEvent(), but flags set
 * that way go straight to QWidget.
 */
#pragma once
// The kit's frameless top-level windows: the plain widget, the dialog frame and the main
// window that holds a standard main window inside it. Each takes its title bar, border and
// mouse behaviour from the frameless window style.
#include "kwbuiextendsexport.h"

#include <QDialog>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QMenuBar;

class KWBUIEXTENDS_EXPORT KWBCustomWidget : public QWidget {
public:
    explicit KWBCustomWidget(QWidget *parent = nullptr);
    ~KWBCustomWidget() override;

    void setWindowFlags(Qt::WindowFlags flags);
    void setMoveResizeEnabled(bool enabled);
    void setStyle(QStyle *style);

protected:
    void changeEvent(QEvent *event) override;

private:
    // Does not own the style. It turns null when the style is destroyed, so later calls take the
    // fallback instead of using a dead pointer.
    QPointer<QStyle> m_style;
};

class KorvanFramePrivate;

class KWBUIEXTENDS_EXPORT KorvanFrame : public QDialog {
    Q_OBJECT
public:
    explicit KorvanFrame(QWidget *parent = nullptr, const QString &title = QString());
    ~KorvanFrame() override;

    void setWindowFlags(Qt::WindowFlags flags);
    void setMoveResizeEnabled(bool enabled);
    void setStyle(QStyle *style);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<KorvanFramePrivate> d;
};

class KorvanMainWindowPrivate;

// Not a QMainWindow itself: code that needs that type, or its signals, has to go through
// innerWindow(). The methods below pass their arguments on unchanged, so the inner window's rules
// on ownership and null apply.
class KWBUIEXTENDS_EXPORT KorvanMainWindow : public KWBCustomWidget {
    Q_OBJECT
public:
    explicit KorvanMainWindow(QWidget *parent = nullptr, const QString &title = QString());
    ~KorvanMainWindow() override;

    // The window owns the result, so it is valid while this window lives and callers must not
    // delete it.
    QMainWindow *innerWindow() const;

    QSize iconSize() const;
    void setIconSize(const QSize &size);
    Qt::ToolButtonStyle toolButtonStyle() const;
    void setToolButtonStyle(Qt::ToolButtonStyle style);
    bool isAnimated() const;
    bool isDockNestingEnabled() const;
    bool documentMode() const;
    void setDocumentMode(bool enabled);
    QTabWidget::TabShape tabShape() const;
    void setTabShape(QTabWidget::TabShape shape);
    QTabWidget::TabPosition tabPosition(Qt::DockWidgetArea area) const;
    void setTabPosition(Qt::DockWidgetAreas areas, QTabWidget::TabPosition position);
    void setDockOptions(QMainWindow::DockOptions options);
    QMainWindow::DockOptions dockOptions() const;
    bool isSeparator(const QPoint &pos) const;
    QMenuBar *menuBar() const;
    void setMenuBar(QMenuBar *menuBar);
    QWidget *menuWidget() const;
    void setMenuWidget(QWidget *menuBar);
    QStatusBar *statusBar() const;
    void setStatusBar(QStatusBar *statusBar);
    QWidget *centralWidget() const;
    void setCentralWidget(QWidget *widget);
    void setCorner(Qt::Corner corner, Qt::DockWidgetArea area);
    Qt::DockWidgetArea corner(Qt::Corner corner) const;
    void addToolBarBreak(Qt::ToolBarArea area = Qt::TopToolBarArea);
    void insertToolBarBreak(QToolBar *before);
    void addToolBar(Qt::ToolBarArea area, QToolBar *toolbar);
    void addToolBar(QToolBar *toolbar);
    QToolBar *addToolBar(const QString &title);
    void insertToolBar(QToolBar *before, QToolBar *toolbar);
    void removeToolBar(QToolBar *toolbar);
    void removeToolBarBreak(QToolBar *before);
    void setUnifiedTitleAndToolBarOnMac(bool set);
    bool unifiedTitleAndToolBarOnMac() const;
    Qt::ToolBarArea toolBarArea(QToolBar *toolbar) const;
    bool toolBarBreak(QToolBar *toolbar) const;
    void addDockWidget(Qt::DockWidgetArea area, QDockWidget *dockwidget);
    void addDockWidget(Qt::DockWidgetArea area, QDockWidget *dockwidget, Qt::Orientation orientation);
    void splitDockWidget(QDockWidget *after, QDockWidget *dockwidget, Qt::Orientation orientation);
    void tabifyDockWidget(QDockWidget *first, QDockWidget *second);
    QList<QDockWidget *> tabifiedDockWidgets(QDockWidget *dockwidget) const;
    void removeDockWidget(QDockWidget *dockwidget);
    bool restoreDockWidget(QDockWidget *dockwidget);
    Qt::DockWidgetArea dockWidgetArea(QDockWidget *dockwidget) const;
    QByteArray saveState(int version = 0) const;
    bool restoreState(const QByteArray &state, int version = 0);

    // The caller owns the returned menu; null comes back when the inner window has no dock widgets
    // or toolbars to list.
    virtual QMenu *createPopupMenu();

private:
    std::unique_ptr<KorvanMainWindowPrivate> d;
};
