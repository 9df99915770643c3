#pragma once
// The blue bar over the result pages of the pricing flow: one of the three result views
// (examination score, problem indicators, index results) large in the middle, the other two as
// buttons that swap with it, the save button and the export of the examination or review report.
#include <QFrame>
#include <QPointer>
#include <QString>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QSaveFile;

class KMXValuaResultTitle : public QFrame {
    Q_OBJECT
public:
    // The numbering of sig_changedWeb.
    enum View { ExamView = 0, ProblemView = 1, ResultView = 2 };

    explicit KMXValuaResultTitle(const QString &uuid, QWidget *parent = nullptr);
    ~KMXValuaResultTitle() override;

    // 0 problem indicators, 1 examination, anything else index results in the middle; false and
    // nothing changed for another job's uuid.
    bool setResultType(const QString &uuid, int type);

    View mainView() const { return m_mainView; }
    View leftView() const { return m_leftView; }
    View rightView() const { return m_rightView; }
    bool isDownloading() const { return !m_reply.isNull(); }
    QString examScoreText() const { return m_strExamScore; }
    QString problemCountText() const { return m_strProblemCount; }
    QString resultCountText() const { return m_strResultCount; }
    bool isViewMain(View view) const;

    // Time-out of the report download (60 s unless changed).
    void setDownloadTimeout(int ms) { m_nTimeoutMs = ms; }

    QLabel *m_iconLabel = nullptr;
    QLabel *m_iconNumLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_iconTitleLabel = nullptr;
    QLabel *m_projLabel = nullptr;
    QPushButton *m_leftBtn = nullptr;
    QLabel *m_leftNumLabel = nullptr;
    QPushButton *m_leftTextBtn = nullptr;
    QPushButton *m_rightBtn = nullptr;
    QLabel *m_rightNumLabel = nullptr;
    QPushButton *m_rightTextBtn = nullptr;
    QPushButton *m_saveBtn = nullptr;
    QLabel *m_iconExprotLabel = nullptr;
    QPushButton *m_exportBtn = nullptr;

Q_SIGNALS:
    void sig_changedWeb(const QString &uuid, int type);
    // A report download ended: saved to path, or failed (nothing left at path).
    void sig_exportFinished(bool ok, const QString &path);

public Q_SLOTS:
    void slot_leftBtnchanged();
    void slot_rightBtnchanged();
    void slot_exportExcel();
    void slot_httpReadyRead();
    void slot_httpFinished();
    void slot_changeResultTitleNum(const QString &uuid, const QString &num);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refreshFromJob();
    void swap(bool left);
    void showOnButton(View view, bool left);
    void showAsMain(View view);
    void arrange(View main, View left, View right);
    void updateExportVisibility();
    QString countOf(View view) const;
    void placeMainNumber();
    void placeSideNumber(bool left);
    // The box naming the file not written and why.
    void failDownload(const QString &path, const QString &reason);

    QString m_strUuid;
    QString m_strProjName;
    QString m_strExamScore = QStringLiteral("0");
    QString m_strProblemCount = QStringLiteral("0");
    QString m_strResultCount = QStringLiteral("0");
    bool m_bResultNotMain = true;
    bool m_bProblemNotMain = true;
    bool m_bExamNotMain = true;
    bool m_bSaved = false;
    View m_mainView = ExamView;
    View m_leftView = ProblemView;
    View m_rightView = ResultView;

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QSaveFile *m_file = nullptr;
    bool m_bWriteFailed = false;
    int m_nTimeoutMs = 60000;
};

namespace kflows {
// A project name made safe as a proposed file name: no path separators, no "..", no control
// characters, no leading dot; "工程" when nothing is left.
QString safeFileName(const QString &name);
}
