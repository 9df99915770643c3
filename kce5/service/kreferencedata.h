#pragma once
// Reference data from the web service into the process-wide tables of Global: the merge data,
// the category tree, keywords, areas and the comparison model (actions of the action service),
// and the category features, unit factors, advertisement version and special bill items (objects
// that send their request from the constructor and free themselves after the reply).
// Tables only grow or change values; a failed request leaves them as they were.
#include "service/kactionbase.h"
#include "service/kwebrequest.h"

class QNetworkAccessManager;

class KDOKCE5FILE_EXPORT KGetMergeAction : public KActionBase {
    Q_OBJECT
public:
    KGetMergeAction(QNetworkAccessManager *manager, QObject *parent);
    int onStart() override;
    void onReplyFinished() override;
    // The reply handler (also the test hook).
    void evaluate(const kwebreq::Reply &reply);
    // Why the last reply brought no merge data (empty reason: it did).
    const kwebreq::ReplyFault &fault() const { return m_fault; }

Q_SIGNALS:
    void sig_popOpenActionError(int code);

private:
    kwebreq::ReplyFault m_fault{false, QStringLiteral("没有收到服务的回复")};
};

class KDOKCE5FILE_EXPORT KGetProjCategory : public KActionBase {
    Q_OBJECT
public:
    KGetProjCategory(QNetworkAccessManager *manager, QObject *parent);
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);
};

class KDOKCE5FILE_EXPORT KGetProjKeword : public KActionBase {
    Q_OBJECT
public:
    KGetProjKeword(QNetworkAccessManager *manager, QObject *parent);
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);
};

class KDOKCE5FILE_EXPORT KGetProjCity : public KActionBase {
    Q_OBJECT
public:
    KGetProjCity(QNetworkAccessManager *manager, QObject *parent);
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_GetProjCityOK();
    void sig_popOpenActionError(int code);
};

class KDOKCE5FILE_EXPORT KLoadCompareModel : public KActionBase {
    Q_OBJECT
public:
    KLoadCompareModel(QNetworkAccessManager *manager, QObject *parent);
    void setObserverList(const QList<ILoadCompareModelObserver *> &observers) { m_lstModelObservers = observers; }
    // Every registration of an observer that goes away before the reply.
    void removeModelObserver(ILoadCompareModelObserver *observer) { m_lstModelObservers.removeAll(observer); }
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);

private:
    QList<ILoadCompareModelObserver *> m_lstModelObservers;
};

class KDOKCE5FILE_EXPORT KGetCategoryFeature : public QObject {
    Q_OBJECT
public:
    explicit KGetCategoryFeature(QObject *parent = nullptr);
    KGetCategoryFeature(kwebreq::NoRequest, QObject *parent = nullptr);
    void evaluate(const kwebreq::Reply &reply);

private Q_SLOTS:
    void slot_checkResult();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void startCheck();
    QNetworkAccessManager *m_pManager = nullptr;
};

class KDOKCE5FILE_EXPORT KGetUnitconversion : public QObject {
    Q_OBJECT
public:
    explicit KGetUnitconversion(QObject *parent = nullptr);
    KGetUnitconversion(kwebreq::NoRequest, QObject *parent = nullptr);
    void evaluate(const kwebreq::Reply &reply);

private Q_SLOTS:
    void slot_getUnitconversion();

private:
    void getUnitconversion();
    QNetworkAccessManager *m_pManager = nullptr;
};

class KDOKCE5FILE_EXPORT KGetAdSystemVertion : public QObject {
    Q_OBJECT
public:
    explicit KGetAdSystemVertion(QObject *parent = nullptr);
    KGetAdSystemVertion(kwebreq::NoRequest, QObject *parent = nullptr);
    void evaluate(const kwebreq::Reply &reply);

private Q_SLOTS:
    void slot_getAdSystemVertion();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void getAdSystemVertion();
    QNetworkAccessManager *m_pManager = nullptr;
};

class KDOKCE5FILE_EXPORT KGetProjSpecialBQItem : public QObject {
    Q_OBJECT
public:
    explicit KGetProjSpecialBQItem(QObject *parent = nullptr);
    KGetProjSpecialBQItem(kwebreq::NoRequest, QObject *parent = nullptr);
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_GetProjSpecialBQItemOK();
    void sig_popOpenActionError(int code);

private Q_SLOTS:
    void slot_GetProjSpecialBQItem();
    void slot_error(QNetworkReply::NetworkError error);

private:
    void GetProjSpecialBQItem();
    QNetworkAccessManager *m_pManager = nullptr;
    // The failure was told already (the error signal comes before the completion).
    bool m_bErrorReported = false;
};
