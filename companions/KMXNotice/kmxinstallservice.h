#pragma once
// The update notice: it slides up into the bottom right corner of the work area, stays until
// seven seconds after it was made, and fades out in four. "马上体验" starts the main program.
#include <QDialog>

#include <memory>

class QPropertyAnimation;
class QTimer;

namespace Ui {
class KMiniWindow;
}

class KMXInstallService : public QDialog {
    Q_OBJECT
public:
    explicit KMXInstallService(QWidget *parent = nullptr);
    ~KMXInstallService() override;

    // The slide, then the fade.
    QPropertyAnimation *animation() const { return m_animation; }
    QTimer *closeTimer() const { return m_closeTimer; }

public Q_SLOTS:
    void slot_closeAdWin();
    void slot_execKMXMain();
    void slot_onExit();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<Ui::KMiniWindow> m_ui;
    QPropertyAnimation *m_animation = nullptr;
    QTimer *m_closeTimer = nullptr;
};
