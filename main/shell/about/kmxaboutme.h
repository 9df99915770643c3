#pragma once
// The about window (product, version, the maker's declaration, the licence and other-versions
// texts, the web site and the support contacts) and the read-only text window it opens.
#include "widgets/kyjbasewindow.h"

class QPushButton;
class QTextEdit;

class KMXAboutMe : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXAboutMe(QWidget *parent = nullptr);
    ~KMXAboutMe() override;

    QTextEdit *m_declarationEdit = nullptr;
    QPushButton *m_protocolBtn = nullptr;
    QPushButton *m_anotherBtn = nullptr;
    QPushButton *m_linkBtn = nullptr;
    QPushButton *m_confirmBtn = nullptr;

public Q_SLOTS:
    void slot_confirm();
    void slot_openProtocolDlg();
    void slot_openAnotherDlg();
    void slot_openLink();

private:
    void runTextWindow(const QString &title, const QString &path);

    QString m_strWebSite;
};

class KMXProtocolDlg : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXProtocolDlg(QWidget *parent = nullptr);
    ~KMXProtocolDlg() override;

    // Shows the installation text at path (relative to the program folder).
    void setFilePath(const QString &path);
    QString filePath() const { return m_filePath; }

    QTextEdit *m_textEdit = nullptr;
    QPushButton *m_confirmBtn = nullptr;

private:
    QString m_filePath;
};

namespace kshell {
// The scroll bar of the about and licence texts.
QString aboutScrollBarStyle();
// The confirm button of both windows, 107 x 35.
QPushButton *aboutConfirmButton();
}
