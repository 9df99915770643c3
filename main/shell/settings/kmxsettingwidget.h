#pragma once
// The settings window: start at log-in, automatic login, what the close button does, when the
// information pop-up shows, how index results are saved, and the desktop search. Apply writes
// the configuration file, the log-in start entries and the user record, then uploads the two
// account options; the window closes once the service took them and stays open otherwise.
#include "widgets/kyjbasewindow.h"

#include <QPointer>

class QCheckBox;
class QNetworkAccessManager;
class QNetworkReply;
class QRadioButton;

class KMXSettingWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXSettingWidget(QWidget *parent = nullptr);
    ~KMXSettingWidget() override;

    // The log-in start entries: the program itself, and the search loader with "-autorun".
    static QString programEntryName() { return QStringLiteral("KMXMaind"); }
    static QString searchEntryName() { return QStringLiteral("searcher"); }

    bool isUploading() const { return !m_reply.isNull(); }

    QCheckBox *m_autoBox = nullptr;
    QCheckBox *m_everyBox = nullptr;
    QRadioButton *m_minRaBtn = nullptr;
    QRadioButton *m_exitRaBtn = nullptr;
    QRadioButton *m_alRaBtn = nullptr;
    QRadioButton *m_raBtn = nullptr;
    QRadioButton *m_autoRaBtn = nullptr;
    QRadioButton *m_handRaBtn = nullptr;
    QRadioButton *m_enableSearch = nullptr;
    QRadioButton *m_closeSearch = nullptr;
    QPushButton *m_applyBtn = nullptr;

Q_SIGNALS:
    // The upload's outcome, after the window closed or the failure box ran.
    void sig_uploadDone(bool ok);

public Q_SLOTS:
    void slot_applyBtn();
    void slot_postSave();
    void slot_close_md();
    void autoStart_md();
    void loginAfterStart_md();
    void exitStyle_md();
    void msgOutStyle_md();
    void saveStyle_md();
    void enableSearch_md();

private:
    void applyLocalChanges();
    void upload();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
};

namespace kshell {
// Whether a reply of the settings upload counts as taken: a 200 without a network error whose
// body is not an HTML page and not a JSON object whose "result" says otherwise than "success".
bool settingsUploadTaken(int status, bool networkError, const QByteArray &body);
}
