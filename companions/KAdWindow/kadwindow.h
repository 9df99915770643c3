#pragma once
// The advertisement pop-up: it rises from below the bottom right of the work area, stays five
// seconds, fades out in three and closes itself. Built with KADWINDOW_WITHOUT_CLICK it is the
// main program's variant, on which a click does nothing.
#include <QWidget>

#include <memory>

class QPropertyAnimation;
class QTimer;

namespace Ui {
class KAdWindow;
}

class KAdWindow : public QWidget {
    Q_OBJECT
public:
    explicit KAdWindow(bool quitOnExit, QWidget *parent = nullptr);
    ~KAdWindow() override;

    // The rise step counter shared by every window of the process.
    static int stepCounter();
    QTimer *timer() const { return m_timer; }
    QPropertyAnimation *fadeAnimation() const { return m_fade; }
    QWidget *picture() const;

#ifndef KADWINDOW_WITHOUT_CLICK
Q_SIGNALS:
    void sig_clicked();
#endif

public Q_SLOTS:
    void start();
    void slot_move();
    void slot_onShow();
    void slot_onHide();
    void slot_onExit();
#ifndef KADWINDOW_WITHOUT_CLICK
    void slot_onRun();
#endif

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTimer *m_timer = nullptr;
    QPropertyAnimation *m_fade = nullptr;
    bool m_quitOnExit;
    bool m_launched = false;
    std::unique_ptr<Ui::KAdWindow> m_ui;
};
