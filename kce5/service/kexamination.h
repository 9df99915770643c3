#pragma once
// The examination of an uploaded pricing project: start it, read the review's problem terms and
// the bill check's score (requests of one job, reporting through the message centre), and start
// it for a project of a comparison (an action of the action service). Every job request frees
// itself once it has given its last signal.
#include "service/kactionbase.h"
#include "service/kwebrequest.h"

#include "global/kglobalrecords.h"

#include <QObject>
#include <QString>

class QNetworkAccessManager;
class KCompareDataSource;
class KMatchResult;
class KThreadData;

class KDOKCE5FILE_EXPORT KStartCheck : public QObject {
    Q_OBJECT
public:
    explicit KStartCheck(const QString &uuid, QObject *parent = nullptr);
    // Makes no request (tests and fuzz targets feed the reply handler).
    KStartCheck(const QString &uuid, kwebreq::NoRequest, QObject *parent = nullptr);
    ~KStartCheck() override;
    // The reply handler.
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_updateWebView(QString uuid);
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

private Q_SLOTS:
    void slot_checkResult();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void relay();
    void startCheck();
    void done();

    QString m_strUUID;
    // The job's account, from its data.
    KJobAccount m_account;
    KThreadData *m_pThreadData = nullptr;
    KMatchResult *m_pMatchResult = nullptr;
    QNetworkAccessManager *m_pManager = nullptr;
    bool m_bErrorTold = false;
};

class KDOKCE5FILE_EXPORT KGetProblemTerm : public QObject {
    Q_OBJECT
public:
    explicit KGetProblemTerm(const QString &uuid, QObject *parent = nullptr);
    KGetProblemTerm(const QString &uuid, kwebreq::NoRequest, QObject *parent = nullptr);
    ~KGetProblemTerm() override;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_getCheckDatas(const QString &uuid);

private Q_SLOTS:
    void slot_GetProblemTerm();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void relay();
    void GetProblemTerm();
    void done();

    QString m_strUUID;
    KJobAccount m_account;
    KThreadData *m_pThreadData = nullptr;
    QNetworkAccessManager *m_pManager = nullptr;
    QNetworkReply *m_pReply = nullptr;
};

class KDOKCE5FILE_EXPORT KGetExaminationScore : public QObject {
    Q_OBJECT
public:
    explicit KGetExaminationScore(const QString &uuid, QObject *parent = nullptr);
    KGetExaminationScore(const QString &uuid, kwebreq::NoRequest, QObject *parent = nullptr);
    ~KGetExaminationScore() override;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_updateWebView(QString uuid);

private Q_SLOTS:
    void slot_GetExaminationScore();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void relay();
    void GetExaminationScore();
    void done();

    QString m_strUUID;
    KJobAccount m_account;
    KThreadData *m_pThreadData = nullptr;
    QNetworkAccessManager *m_pManager = nullptr;
    QNetworkReply *m_pReply = nullptr;
};

class KDOKCE5FILE_EXPORT KKCEExamine : public KActionBase {
    Q_OBJECT
public:
    KKCEExamine(QNetworkAccessManager *manager, KCompareDataSource *source, QObject *parent);
    int onStart() override;
    void onReplyFinished() override;

private:
    KCompareDataSource *m_pDataSource = nullptr;
};
