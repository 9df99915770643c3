#pragma once
// A pricing project's results to the web service: whether its raw data are wanted, the matched
// indices (four zipped tables), the unit projects and bill items (two zipped tables), and the
// single-project form a comparison uploads. Requests made for the per-file workflow without a
// parent free themselves after their last signal.
#include "kdokce5file_global.h"
#include "global/kglobalrecords.h"
#include "global/korderedhash.h"
#include "service/kwebrequest.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class KBidnodeRecord;
class KBQItemRecord;
class KCompareDataSource;
class KCompareProgressDelegate;
class KMatchBQRelationRecord;
class KMatchResult;
class KMeasureItemRecord;
class KThreadData;

class KDOKCE5FILE_EXPORT KUploadDataFlagChecker : public QObject {
    Q_OBJECT
public:
    explicit KUploadDataFlagChecker(QObject *parent = nullptr);
    ~KUploadDataFlagChecker() override;
    void getDataFlag();
    // The answer of one reply (also the test hook).
    static bool answer(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_NeedUploadData(bool bFlag);

private Q_SLOTS:
    void slot_ReceiveData();
    void slot_Error();

private:
    QNetworkAccessManager *m_pManager = nullptr;
};

class KDOKCE5FILE_EXPORT KMatchingCalcResults : public QObject {
    Q_OBJECT
public:
    explicit KMatchingCalcResults(const QString &uuid, QObject *parent = nullptr);
    ~KMatchingCalcResults() override;
    void uploadData();
    // The four tables, the form uploadData's body is written in; empty without the job's
    // records.
    QJsonArray document();
    // What uploadData sends: the four tables written as compact JSON text, zipped unless asked
    // otherwise; empty without the job's records. Every call gives the relations fresh ids.
    QByteArray body(bool zipped = true);
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_matchCalcResultOK(const QString &uuid);
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);

private Q_SLOTS:
    void slot_uploadResult();

private:
    QJsonObject createSingleProject(KMatchResult *match);
    void createPbsElement(QJsonArray &rows, KMatchResult *match);
    void createBQRelation(QJsonArray &rows, const QList<KMatchBQRelationRecord *> &relations);
    void createCSXMItem(QJsonArray &rows, const KOrderedHash<QString, KMeasureItemRecord *> &items);
    void done();

    QString m_strUUID;
    QString m_strCategoryCode2;
    KThreadData *m_pThreadData = nullptr;
    QNetworkAccessManager *m_pManager = nullptr;
    // The job's account as the upload was sent.
    KJobAccount m_account;
};

class KDOKCE5FILE_EXPORT KUploadDatas : public QObject {
    Q_OBJECT
public:
    explicit KUploadDatas(const QString &uuid, QObject *parent = nullptr);
    // Makes no request (tests and fuzz targets).
    KUploadDatas(const QString &uuid, kwebreq::NoRequest, QObject *parent = nullptr);
    ~KUploadDatas() override;
    // The two tables, the form the body is written in.
    QJsonArray document() const;
    // What the upload sends: the two tables as compact JSON text, zipped unless asked otherwise;
    // empty without the job's query data.
    QByteArray body(bool zipped = true) const;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_sendSartProblem(const QString &uuid);

private Q_SLOTS:
    void slot_UploadDatas();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void UploadDatas();
    QJsonObject getBidNodeDatas(KBidnodeRecord *node) const;
    QJsonObject getKBQItemRecordDatas(KBQItemRecord *item) const;
    void done();

    QString m_strUUID;
    QNetworkAccessManager *m_pManager = nullptr;
    QNetworkReply *m_pReply = nullptr;
    KJobAccount m_account;
};

// The single-project document of a comparison.
namespace ksingleproj {
// The tenant and the saving setting are the account's the job was started under.
KDOKCE5FILE_EXPORT QJsonObject project(KMatchResult *match, const QString &projectId, const KJobAccount &account);
KDOKCE5FILE_EXPORT QJsonObject elements(KMatchResult *match, const QString &projectId);
// "UpdateContent=" and the document, percent-encoded.
KDOKCE5FILE_EXPORT QByteArray body(const QJsonObject &document);
} // namespace ksingleproj

class KDOKCE5FILE_EXPORT KUploadResult : public QObject {
    Q_OBJECT
public:
    KUploadResult(const QString &uuid, KThreadData *threadData, QObject *parent = nullptr);
    ~KUploadResult() override;
    void UploadData();
    QJsonObject document() const;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_CompareError(const QString &strUUID, int nStep, int nErrorType);
    void sig_matchCalcResultOK(const QString &strUUID);
    void sig_sendCalStepNum(const QString &strUUID, int nStep, int nPercent);

private Q_SLOTS:
    void slot_modelReturn();
    void slot_uploadError(QNetworkReply::NetworkError nError);

private:
    // The reason a failed upload goes with, in the job's fault detail.
    void tellFault(const QString &reason);

    QString m_strUUID;
    KThreadData *m_pThreadData = nullptr;
    QNetworkAccessManager *m_pManager = nullptr;
    bool m_bErrorTold = false;
    KJobAccount m_account;
};

class KDOKCE5FILE_EXPORT KUploadKCEResult : public QObject {
    Q_OBJECT
public:
    // The parent is not used: the object is moved to the controller's worker thread.
    explicit KUploadKCEResult(KCompareDataSource *dataSource, QObject *parent = nullptr);
    ~KUploadKCEResult() override;
    void setDataSource(KCompareDataSource *dataSource) { m_pDataSource = dataSource; }
    // The account the comparison was opened under; set before uploadData is called.
    void setAccount(const KJobAccount &account) { m_account = account; }
    const KJobAccount &account() const { return m_account; }
    KCompareDataSource *dataSource() const { return m_pDataSource; }
    KCompareProgressDelegate *progressDelegate() const { return m_pDelegate; }
    // 0 success, 8 refused, 12 transport failure, 20 no data source.
    int error() const { return m_nError; }
    QJsonObject document() const;
    void evaluate(const kwebreq::Reply &reply);

public Q_SLOTS:
    void uploadData();

Q_SIGNALS:
    void sig_finished();

private Q_SLOTS:
    void slot_modelReturn();

private:
    KCompareDataSource *m_pDataSource = nullptr;
    KCompareProgressDelegate *m_pDelegate = nullptr;
    int m_nError = 0;
    QNetworkAccessManager *m_pManager = nullptr;
    KJobAccount m_account;
};
