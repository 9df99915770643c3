#pragma once
// The grey veil a flow window lays over itself to show the service's save page in a web frame;
// the page's quit command, relayed by the message centre, hides it again.
#include <QDialog>

class QFrame;
class WebFrame;

class KMXSaveComfirmDlg : public QDialog {
    Q_OBJECT
public:
    explicit KMXSaveComfirmDlg(QWidget *parent = nullptr);
    ~KMXSaveComfirmDlg() override;

    WebFrame *m_webFrame = nullptr;
    QFrame *m_innerFrame = nullptr;

public Q_SLOTS:
    void slot_KCE5QuitComfirmDlg(const QString &uuid);
};
