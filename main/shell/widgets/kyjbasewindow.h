#pragma once
// The frameless dialog most windows of the program are built on: its own shadow, a title bar
// that drags the window, title buttons and a central area the subclass fills.
#include <QDialog>
#include <QPoint>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

class KYJBaseWindow : public QDialog {
    Q_OBJECT
public:
    explicit KYJBaseWindow(QWidget *parent = nullptr);
    ~KYJBaseWindow() override;

    // maxWidth 0 shows the whole text; otherwise it is elided to maxWidth pixels and a longer
    // text also becomes the tool tip, which later calls keep.
    void setTitle(const QString &text, int maxWidth = 0);
    void setTitleBarHeight(int height);
    void setCentralLayout(QLayout *layout);
    void hideMinButton();
    void hideTitleBar();
    // Shown only while the window can change its size; a fixed size hides it whatever is asked.
    void setMaxButtonVisible(bool visible);
    void setSetButtonVisible(bool visible);
    void setCloseButtonIcon(const QString &imagePath);

    bool isDragging() const { return m_bDragging; }
    bool isZoomed() const { return m_bMaximized; }

Q_SIGNALS:
    void sig_widgetZoom(bool maximised);

public Q_SLOTS:
    void slot_Maxmized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

public:
    QPushButton *m_closeBtn = nullptr;
    QFrame *m_titleBar = nullptr;
    QVBoxLayout *m_titleBarLayout = nullptr;
    QLabel *m_logoLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_minBtn = nullptr;
    QPushButton *m_spacerBtn = nullptr;
    QPushButton *m_maxBtn = nullptr;
    QPushButton *m_setBtn = nullptr;
    QFrame *m_centerWidget = nullptr;
    QVBoxLayout *m_mainLayout = nullptr;

protected:
    // Without a compositor the shadow's see-through band would show black: the window is cut to
    // what its layout holds; with one the whole window shows, shadow and all.
    void updateShape();
    void showMaxButtonIfResizable();

    bool m_bDragging = false;
    QPoint m_dragOffset;
    bool m_bMaximized = false;
    bool m_bMaxButtonWanted = true;
    QHBoxLayout *m_btnLayout = nullptr;
};

namespace kshell {
// The soft shadow of the frameless windows: a white body 10 pixels inside, ten fading rings.
void paintWindowShadow(QWidget *window);
// Whether a compositing manager blends the window's see-through pixels with what lies below.
bool windowsBlend(const QWidget *window);
// The look of a title button: normal image, hover and pressed image.
QString titleButtonStyle(const QString &normal, const QString &hover);
}
