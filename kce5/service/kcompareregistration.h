#pragma once
// Registers a comparison of uploaded projects with the web service, which answers with the
// address of the comparison's result page.
#include "global/kglobalrecords.h"
#include "kdokce5file_global.h"
#include "service/kwebrequest.h"

#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class KCompareResult;

class KDOKCE5FILE_EXPORT KDoCompareWhole : public QObject {
    Q_OBJECT
public:
    KDoCompareWhole();
    ~KDoCompareWhole() override;
    // The registration carries the account the comparison was started under, never the one
    // logged in by the time it goes out.
    void SetCompare(const QString &strCompareID, const QStringList &projectIds, const KJobAccount &account);
    void StartCompare();
    // Why the last sig_CompareError came, in words a user reads.
    QString faultDetail() const { return m_strFaultDetail; }

Q_SIGNALS:
    void sig_CompareError(const QString &strCompareID, int nErrorCode);
    void sig_CompareSuccess(const QString &strCompareID, const QString &strResultURL);

private Q_SLOTS:
    void slot_CompareSuccess(QString strResultURL);
    void slot_CompareError(int nErrorCode);

private:
    QString m_strCompareID;
    QStringList m_lstProjectIds;
    KJobAccount m_account;
    KCompareResult *m_pRequest = nullptr;
    QString m_strFaultDetail;
};

class KDOKCE5FILE_EXPORT KCompareResult : public QObject {
    Q_OBJECT
public:
    KCompareResult(const QString &strCompareID, const QStringList &projectIds, const KJobAccount &account);
    ~KCompareResult() override;
    void UploadData();
    void evaluate(const kwebreq::Reply &reply);
    // Why the last sig_uploadError came (kwebreq::commandFault's reason).
    QString faultReason() const { return m_strFault; }

Q_SIGNALS:
    void sig_uploadError(int nErrorCode);
    void sig_uploadSuccess(QString url);

private Q_SLOTS:
    void slot_modelReturn();
    void slot_uploadError(QNetworkReply::NetworkError error);

private:
    QString m_strCompareID;
    QStringList m_lstProjectIds;
    KJobAccount m_account;
    QNetworkAccessManager *m_pManager = nullptr;
    bool m_bErrorTold = false;
    QString m_strFault;
};
