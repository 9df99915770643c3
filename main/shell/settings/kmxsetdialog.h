#pragma once
// The drop-down menu of the main window's gear button: settings, the web site and account
// links, help, feedback, about and the two agreements.
#include "widgets/kyjbasewindow.h"

class QAction;
class QMenu;

class KMXSetDialog : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXSetDialog(QWidget *parent = nullptr);
    ~KMXSetDialog() override;

    QMenu *menu() const { return m_menu; }
    // The nine actions in menu order.
    QList<QAction *> menuActions() const { return m_actions; }

Q_SIGNALS:
    void sig_openLoadDlg();
    void sig_closeDlg();

public Q_SLOTS:
    void slot_opensetwidget();
    void slot_openAboutmeWeb();
    void slot_openZBWeb();
    void slot_openuserCenterWeb();
    void slot_openhelpWeb();
    void slot_openmanWeb();
    void slot_openSubWidget();
    void slot_openProWeb();
    void slot_improveWeb();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *addItem(const QString &text, const QString &icon, const char *slot);

    QMenu *m_menu = nullptr;
    QList<QAction *> m_actions;
};

namespace kshell {
// The user-centre address: with a login token the account service's token login leading to the
// account page, else its login page; empty when the configured account address is not http(s).
QUrl userCentreLink(bool loggedIn, const QString &token);
}
