/*
 * Gives frameless windows their style and keeps a weak record of it, because the window flags and
 * the move/resize switch are handled by that style object and not by the widget. The constructors
 * install the style and store the pointer; setStyle() and changeEvent() keep the record current
 * when the style is replaced. The setters pass the record to the shared helpers, which fall back
 * to plain QWidget behaviour or do nothing when it is not a KVNCustomWidgetStyle. KorvanMainWindow
 * puts a real QMainWindow in its layout and hands its calls on to it.
 */
#include "korvanframe.h"

#include "styles/kvncustomwidgetstyle.h"
#include "themeengine/kvnthemeengine.h"

#include <QApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// Set-up shared by the frameless windows: the selector property, then the frameless style.
QStyle *installFramelessStyle(QWidget *widget)
{
    // The property goes first because Qt does not re-evaluate property selectors by itself when a
    // property changes after styling.
    widget->setProperty("mainWindow", true);
    QStyle *style = getStyle(FramelessWindowStyle, widget);
    if (style)
        widget->setStyle(style);
    return style;
}

// Lets the frameless style set the flags if it is the recorded one. In the fallback QWidget
// replaces the whole flag set, and a visible widget is hidden when its flags change, so it has to
// be shown again.
void forwardWindowFlags(QWidget *widget, QStyle *recorded, Qt::WindowFlags flags)
{
    if (auto *own = qobject_cast<KVNCustomWidgetStyle *>(recorded))
        own->setWindowFlags(widget, flags);
    else
        widget->QWidget::setWindowFlags(flags);
}

// Has no fallback: with a null record or a style of another class the call does nothing.
void forwardMoveResize(QStyle *recorded, bool enabled)
{
    if (auto *own = qobject_cast<KVNCustomWidgetStyle *>(recorded))
        own->setMoveResizeEnabled(enabled);
}

} // namespace

KWBCustomWidget::KWBCustomWidget(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    m_style = installFramelessStyle(this);
}

KWBCustomWidget::~KWBCustomWidget() = default;

void KWBCustomWidget::setWindowFlags(Qt::WindowFlags flags) { forwardWindowFlags(this, m_style, flags); }
void KWBCustomWidget::setMoveResizeEnabled(bool enabled) { forwardMoveResize(m_style, enabled); }

void KWBCustomWidget::setStyle(QStyle *style)
{
    // Recorded before the base call, which sends StyleChange at once. With null, style() then
    // yields the application style, so changeEvent() leaves the record null.
    m_style = style;
    QWidget::setStyle(style);
}

// style() returns the application's style for a widget with none of its own; the comparison keeps
// that shared style out of the record.
void KWBCustomWidget::changeEvent(QEvent *event)
{
    // A theme change installs a new style; the record follows it so later calls never reach
    // the replaced (and released) one.
    if (event->type() == QEvent::StyleChange && style() != QApplication::style())
        m_style = style();
    QWidget::changeEvent(event);
}

class KorvanFramePrivate {
public:
    QPointer<QStyle> style;
};

KorvanFrame::KorvanFrame(QWidget *parent, const QString &title)
    : QDialog(parent, Qt::FramelessWindowHint)
    , d(new KorvanFramePrivate)
{
    setWindowTitle(title);
    // d has to exist by now: installing the style sends StyleChange, and changeEvent() writes to
    // d->style.
    d->style = installFramelessStyle(this);
}

// Defined here because unique_ptr needs the complete KorvanFramePrivate to delete it; the header
// only declares the class.
KorvanFrame::~KorvanFrame() = default;

void KorvanFrame::setWindowFlags(Qt::WindowFlags flags) { forwardWindowFlags(this, d->style, flags); }
void KorvanFrame::setMoveResizeEnabled(bool enabled) { forwardMoveResize(d->style, enabled); }

void KorvanFrame::setStyle(QStyle *style)
{
    d->style = style;
    QDialog::setStyle(style);
}

void KorvanFrame::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through close(), so closeEvent() can refuse it. The return keeps QDialog's own
    // Escape handling, which calls reject(), from running as well.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void KorvanFrame::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::StyleChange && style() != QApplication::style())
        d->style = style();
    QDialog::changeEvent(event);
}

class KorvanMainWindowPrivate {
public:
    // Not deleted by this class: once the layout is set, inner is a child widget of the main
    // window and Qt's parent ownership destroys it.
    QMainWindow *inner = nullptr;
    KorvanMainWindow *owner = nullptr;
};

KorvanMainWindow::KorvanMainWindow(QWidget *parent, const QString &title)
    : KWBCustomWidget(parent)
    , d(new KorvanMainWindowPrivate)
{
    d->owner = this;
    d->inner = new QMainWindow(nullptr, Qt::WindowFlags());
    d->inner->setContentsMargins(0, 0, 0, 0);
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(d->inner);
    // Reparents inner from a window of its own to a child of this widget, which is what makes it
    // appear inside the frame.
    setLayout(layout);
    setWindowTitle(title);
}

KorvanMainWindow::~KorvanMainWindow() = default;

QMainWindow *KorvanMainWindow::innerWindow() const { return d->inner; }
QSize KorvanMainWindow::iconSize() const { return d->inner->iconSize(); }
void KorvanMainWindow::setIconSize(const QSize &size) { d->inner->setIconSize(size); }
Qt::ToolButtonStyle KorvanMainWindow::toolButtonStyle() const { return d->inner->toolButtonStyle(); }
void KorvanMainWindow::setToolButtonStyle(Qt::ToolButtonStyle style) { d->inner->setToolButtonStyle(style); }
bool KorvanMainWindow::isAnimated() const { return d->inner->isAnimated(); }
bool KorvanMainWindow::isDockNestingEnabled() const { return d->inner->isDockNestingEnabled(); }
bool KorvanMainWindow::documentMode() const { return d->inner->documentMode(); }
void KorvanMainWindow::setDocumentMode(bool enabled) { d->inner->setDocumentMode(enabled); }
QTabWidget::TabShape KorvanMainWindow::tabShape() const { return d->inner->tabShape(); }
void KorvanMainWindow::setTabShape(QTabWidget::TabShape shape) { d->inner->setTabShape(shape); }
QTabWidget::TabPosition KorvanMainWindow::tabPosition(Qt::DockWidgetArea area) const { return d->inner->tabPosition(area); }
void KorvanMainWindow::setTabPosition(Qt::DockWidgetAreas areas, QTabWidget::TabPosition position)
{
    d->inner->setTabPosition(areas, position);
}
void KorvanMainWindow::setDockOptions(QMainWindow::DockOptions options) { d->inner->setDockOptions(options); }
QMainWindow::DockOptions KorvanMainWindow::dockOptions() const { return d->inner->dockOptions(); }
bool KorvanMainWindow::isSeparator(const QPoint &pos) const { return d->inner->isSeparator(pos); }
// Creates an empty menu bar when there is none, so a mere query can change the window;
// menuWidget() returns null in that case instead.
QMenuBar *KorvanMainWindow::menuBar() const { return d->inner->menuBar(); }
void KorvanMainWindow::setMenuBar(QMenuBar *menuBar) { d->inner->setMenuBar(menuBar); }
QWidget *KorvanMainWindow::menuWidget() const { return d->inner->menuWidget(); }
void KorvanMainWindow::setMenuWidget(QWidget *menuBar) { d->inner->setMenuWidget(menuBar); }
QStatusBar *KorvanMainWindow::statusBar() const { return d->inner->statusBar(); }
void KorvanMainWindow::setStatusBar(QStatusBar *statusBar) { d->inner->setStatusBar(statusBar); }
QWidget *KorvanMainWindow::centralWidget() const { return d->inner->centralWidget(); }
void KorvanMainWindow::setCentralWidget(QWidget *widget) { d->inner->setCentralWidget(widget); }
void KorvanMainWindow::setCorner(Qt::Corner corner, Qt::DockWidgetArea area) { d->inner->setCorner(corner, area); }
Qt::DockWidgetArea KorvanMainWindow::corner(Qt::Corner corner) const { return d->inner->corner(corner); }
void KorvanMainWindow::addToolBarBreak(Qt::ToolBarArea area) { d->inner->addToolBarBreak(area); }
void KorvanMainWindow::insertToolBarBreak(QToolBar *before) { d->inner->insertToolBarBreak(before); }
void KorvanMainWindow::addToolBar(Qt::ToolBarArea area, QToolBar *toolbar) { d->inner->addToolBar(area, toolbar); }
void KorvanMainWindow::addToolBar(QToolBar *toolbar) { d->inner->addToolBar(toolbar); }
QToolBar *KorvanMainWindow::addToolBar(const QString &title) { return d->inner->addToolBar(title); }
void KorvanMainWindow::insertToolBar(QToolBar *before, QToolBar *toolbar) { d->inner->insertToolBar(before, toolbar); }
void KorvanMainWindow::removeToolBar(QToolBar *toolbar) { d->inner->removeToolBar(toolbar); }
void KorvanMainWindow::removeToolBarBreak(QToolBar *before) { d->inner->removeToolBarBreak(before); }
void KorvanMainWindow::setUnifiedTitleAndToolBarOnMac(bool set) { d->inner->setUnifiedTitleAndToolBarOnMac(set); }
bool KorvanMainWindow::unifiedTitleAndToolBarOnMac() const { return d->inner->unifiedTitleAndToolBarOnMac(); }
Qt::ToolBarArea KorvanMainWindow::toolBarArea(QToolBar *toolbar) const { return d->inner->toolBarArea(toolbar); }
bool KorvanMainWindow::toolBarBreak(QToolBar *toolbar) const { return d->inner->toolBarBreak(toolbar); }
void KorvanMainWindow::addDockWidget(Qt::DockWidgetArea area, QDockWidget *dockwidget)
{
    d->inner->addDockWidget(area, dockwidget);
}
void KorvanMainWindow::addDockWidget(Qt::DockWidgetArea area, QDockWidget *dockwidget, Qt::Orientation orientation)
{
    d->inner->addDockWidget(area, dockwidget, orientation);
}
void KorvanMainWindow::splitDockWidget(QDockWidget *after, QDockWidget *dockwidget, Qt::Orientation orientation)
{
    d->inner->splitDockWidget(after, dockwidget, orientation);
}
void KorvanMainWindow::tabifyDockWidget(QDockWidget *first, QDockWidget *second) { d->inner->tabifyDockWidget(first, second); }
QList<QDockWidget *> KorvanMainWindow::tabifiedDockWidgets(QDockWidget *dockwidget) const
{
    return d->inner->tabifiedDockWidgets(dockwidget);
}
void KorvanMainWindow::removeDockWidget(QDockWidget *dockwidget) { d->inner->removeDockWidget(dockwidget); }
bool KorvanMainWindow::restoreDockWidget(QDockWidget *dockwidget) { return d->inner->restoreDockWidget(dockwidget); }
Qt::DockWidgetArea KorvanMainWindow::dockWidgetArea(QDockWidget *dockwidget) const
{
    return d->inner->dockWidgetArea(dockwidget);
}
// Covers the toolbars and dock widgets of the inner window, which Qt identifies by objectName, so
// each needs a unique one. The size and position of the outer frame are not part of it.
QByteArray KorvanMainWindow::saveState(int version) const { return d->inner->saveState(version); }
// The version must equal the one given to saveState(): a state saved with 1 and restored with the
// default 0 returns false and leaves the layout unchanged.
bool KorvanMainWindow::restoreState(const QByteArray &state, int version) { return d->inner->restoreState(state, version); }
QMenu *KorvanMainWindow::createPopupMenu() { return d->inner->createPopupMenu(); }
