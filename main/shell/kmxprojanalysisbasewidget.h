#pragma once
// The main window's frameless base: shadow, the blue title bar with logo, title, avatar area,
// the three navigation buttons and the window buttons, and an empty centre area below.
#include <QPoint>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLabel;
class QNetworkAccessManager;
class QUrl;
class QPushButton;
class QTimer;

class KMXProjAnalysisBaseWidget : public QWidget {
    Q_OBJECT
public:
    KMXProjAnalysisBaseWidget(QWidget *parent, bool opaque);
    ~KMXProjAnalysisBaseWidget() override;

    // 0 calculation, 1 my indices, 2 web site, 3 neutral.
    int navigationState() const { return m_nNavState; }
    bool isDragging() const { return m_bDragging; }
    bool isTokenRequestPending() const { return m_bTokenPending; }
    QWidget *accountPopup() const { return m_userInfoDialog; }
    QTimer *pendingCloseTimer() const { return m_closeTimer; }

Q_SIGNALS:
    void sig_openWidget(int page);

public Q_SLOTS:
    void slot_calculateClicked();
    void slot_myObjectClicked();
    void slot_myObjectClicked_md();
    void slot_changedTitle(int page);
    void slot_skillClicked();
    void slot_getLoginTokenSCC();
    void slot_qqClicked();
    void slot_userIconClicked();
    void slot_closeUserInfoDialog();
    void slot_setWidget();
    void slot_menuClose();
    void slot_loadUserIcon();
    void slot_quitLogin();
    void slot_minClick_md();
    void slot_DropMenu_md();
    void slot_webChanged(int page, const QString &address);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    void setNavigationState(int state);
    void setLoggedOutLink();
    void setLoggedInLook();
    void openLoginFromAvatar();
    // The index web site in the browser; without one the user is told.
    void openIndexSite(const QUrl &url);
    // The index site opens outside this window: its tab gives the highlight back to the page shown.
    void showPageTab();
    // 指标网 did not open for the reason: the box says so and what to do.
    void indexSiteFailed(const QString &reason);

public:
    QFrame *m_titleBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QFrame *m_avatarArea = nullptr;
    QFrame *m_circleFrame = nullptr;
    QPushButton *iconLabel = nullptr;
    QPushButton *m_calculateBtn = nullptr;
    QPushButton *m_myObjectBtn = nullptr;
    QPushButton *m_skillBtn = nullptr;
    QPushButton *m_setButton = nullptr;
    QPushButton *m_minButton = nullptr;
    QPushButton *m_closeButton = nullptr;
    QWidget *m_centerWidget = nullptr;

protected:
    bool m_bOpaque;
    bool m_bDragging = false;
    QPoint m_dragOffset;
    QPointer<QWidget> m_loginWindow;
    QWidget *m_userInfoDialog = nullptr;
    QTimer *m_closeTimer = nullptr;
    QPointer<QWidget> m_setDialog;
    bool m_bTokenPending = false;
    int m_nNavState = 0;
    int m_nPageNavState = 0;
    QNetworkAccessManager *m_network = nullptr;
};
