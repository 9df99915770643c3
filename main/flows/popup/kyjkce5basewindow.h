#pragma once
// The frameless base of the pop-up shown beside the pricing program. It is the shell's frameless
// base with the pricing program's look while the program was started from there (the "KCE"
// start): on top of other windows, a grey edge, the blue title buttons; and it can be dragged
// while maximised, also by areas of a subclass (m_bExtraDragArea).
#include "widgets/kyjbasewindow.h"

class QColor;

namespace kpopup {
// The start kind of the hand-over record is "KCE". Read anew at every call: a later hand-over by
// the launcher can change it while a window is open.
bool isKceMode();
// The look of a title button: normal, hover and pressed image of ":/images/Resources/".
QString titleButtonLook(const QString &normal, const QString &hover, const QString &pressed);
// Registers the pop-up's images (once).
void initPopupResources();
} // namespace kpopup

class KYJKCE5BaseWindow : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KYJKCE5BaseWindow(QWidget *parent = nullptr);
    ~KYJKCE5BaseWindow() override;

    void setTitleBarColor(const QColor &colour);
    void setLogo(const QString &imagePath);
    void hideLogo();
    void setLogoSize(int width, int height);
    void setMinButtonStyle(const QString &styleSheet);
    void setCloseButtonStyle(const QString &styleSheet);
    // true: the normal state ("最大化"), false: the maximised state ("恢复初始").
    void setMaxButtonState(bool normal);

    bool isExtraDragArea() const { return m_bExtraDragArea; }

public Q_SLOTS:
    void slot_Maxmized();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

public:
    // While set, presses and releases of any watched object start and end a drag.
    bool m_bExtraDragArea = false;
    // The base's central area; here without a look of its own, so the painted body shows.
    QFrame *m_centralFrame = nullptr;
};
