#pragma once
// The frameless window style: paints the title bar, background and border of "mainWindow"
// widgets inside a shadow margin, acts on the title buttons and, through its controller, lets
// the user move, resize, maximise and restore the window by mouse.
#include "kvnbasestyle.h"

#include <QColor>
#include <QMap>
#include <QPointer>
#include <QWidget>
#include <QRegion>
#include <QStyleOptionTitleBar>

#include <map>
#include <memory>

class QLayout;
class KVNCustomWidgetStylePrivate;

class KVNSTYLES_EXPORT KVNWidgetController : public QObject {
    Q_OBJECT
public:
    struct Area {
        int mask = 0;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QRegion region;
        bool resize = false;
    };

    explicit KVNWidgetController(QObject *parent = nullptr);
    bool eventFilter(QObject *watched, QEvent *event) override;
    virtual QRegion regionOf(QWidget *widget, int area) const;

    int areaAt(const QPoint &pos) const;
    void recomputeRegions(QWidget *widget);
    void setMargins(int left, int top, int right, int bottom);
    void setWindowFlags(Qt::WindowFlags flags);
    Qt::WindowFlags windowFlags() const { return m_flags; }
    void setMoveResizeEnabled(bool on) { m_moveResize = on; }
    bool moveResizeEnabled() const { return m_moveResize; }
    bool doubleClickMaximize() const { return m_dblMax; }
    int currentArea() const { return m_current; }
    // How often the regions were computed; for tests.
    int regionUpdates() const { return m_updates; }
    bool timerPending() const { return m_timer != -1; }
    const Area &area(int number) const { return m_areas.at(number); }

private:
    void updateCursor(QWidget *widget);
    void moveOrResize(QWidget *widget, const QPoint &m);

    std::map<int, Area> m_areas;
    int m_current = 0;
    QPoint m_pressPoint;
    QRect m_pressGeometry;
    int m_timer = -1;
    int m_grip = 2;
    int m_ml = 0, m_mt = 0, m_mr = 0, m_mb = 0;
    bool m_moveResize = true;
    bool m_dblMax = true;
    Qt::WindowFlags m_flags = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
    int m_updates = 0;
    QPointer<QWidget> m_timerWidget;

protected:
    void timerEvent(QTimerEvent *event) override;
};

class KVNSTYLES_EXPORT KVNCustomWidgetStyle : public KVNBaseStyle {
    Q_OBJECT
public:
    KVNCustomWidgetStyle();
    ~KVNCustomWidgetStyle() override;

    bool eventFilter(QObject *watched, QEvent *event) override;
    void polish(QWidget *widget) override;
    void unpolish(QWidget *widget) override;
    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
    Q_INVOKABLE void propertyCopy(QStyle *replaced) override;

    void setWindowFlags(QWidget *widget, Qt::WindowFlags flags);
    Qt::WindowFlags windowFlags() const;
    void setMoveResizeEnabled(bool on);
    bool moveResizeEnabled() const;

    KVNWidgetController *controller() const;
    // The title-bar option of a window, as painting and hit tests use it.
    QStyleOptionTitleBar titleBarOption(const QWidget *widget) const;
    int titleParts() const;
    int shadowWidth() const;
    int borderWidth() const;

private:
    void adjustLayoutMargins(QWidget *widget);
    void paintFrame(QWidget *widget);
    int hitTest(const QWidget *widget, const QPoint &pos) const;

    std::unique_ptr<KVNCustomWidgetStylePrivate> d;
};

// True when the widget takes the frameless window behaviour.
KVNSTYLES_EXPORT bool kvnIsMainWindow(const QWidget *widget);
