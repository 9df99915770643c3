#pragma once
// The small notice of the quantity programs' start: the project was saved, and the user may
// compute its indices now. While it waits, the flow window opened in the background stays out
// of view; declining or letting it fade out ends the program.
#include <QString>
#include <QWidget>

class QAbstractAnimation;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QTimer;

namespace kshell {

// Where the notice takes its time from: Qt's timers and animation clock, unless a test installs
// a clock that it steps.
class KMiniWindowClock {
public:
    virtual ~KMiniWindowClock() = default;
    virtual void startTimer(QTimer *timer, int ms);
    virtual void startAnimation(QAbstractAnimation *animation);
};
KMiniWindowClock *miniWindowClock();
// Null goes back to Qt's clock; not owned.
void setMiniWindowClock(KMiniWindowClock *clock);

// The quantity flow window of the start kind ("kvq" civil works, "krb" rebar, any letter case),
// found by its exact title among the top-level windows, moved to the centre of the available
// area, shown and activated. False when there is none (or the kind is another).
bool bringFlowWindowForward(const QString &kind);
QString flowWindowTitleOf(const QString &kind);

} // namespace kshell

class KMiniWindow : public QWidget {
    Q_OBJECT
public:
    explicit KMiniWindow(QWidget *parent = nullptr);
    ~KMiniWindow() override;

    bool quitsOnClose() const { return m_bQuitOnClose; }
    QPropertyAnimation *fadeAnimation() const { return m_pFadeAnimation; }

    QPushButton *m_closeButton = nullptr; // "pushButton_Close"
    QPushButton *m_calcButton = nullptr;  // "计算指标"
    QPushButton *m_nextButton = nullptr;  // "pushButton_JXHT"

public Q_SLOTS:
    void slot_closeAdWin();
    void slot_showWindow();
    void slot_close();
    void slot_xczs();
    void slot_closeByButton();

private:
    void buildForm();
    void end(const char *event);

    QPropertyAnimation *m_pFadeAnimation = nullptr;
    QTimer *m_pTimer = nullptr;
    bool m_bQuitOnClose = true;
};
