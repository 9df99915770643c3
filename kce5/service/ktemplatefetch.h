#pragma once
// The index templates of a pricing project: which template of each kind (5 to 9) applies to each
// unit project, and the templates themselves. KGetProjTempletPar serves a job (its thread data in
// and out), KGetKCETemplete a comparison step (a data source in, a result code and a progress
// delegate out). Both send one GET and read the same reply.
#include "kdokce5file_global.h"
#include "global/ktemplatetable.h"
#include "service/kwebrequest.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class KBidnodeRecord;
class KCompareDataSource;
class KCompareProgressDelegate;
class KQueryKCEData;
class KSingleTemplateData;
class KThreadData;

namespace ktemplate {

// The request's parameter lists, each distinct in first-seen order.
struct Parameters {
    int projectType = 0;
    QStringList matchKeys;
    QStringList dbIds;
    QStringList estiStyles;
    QStringList fallbackMatchKeys;
    QList<KBidnodeRecord *> bidNodes;
};

KDOKCE5FILE_EXPORT Parameters collect(const KQueryKCEData *query, int projectType);
// The per-file address (fbmatchkey last) or the comparison one (categorycode, and fbmatchkey
// before projecttype).
KDOKCE5FILE_EXPORT QString jobAddress(const Parameters &parameters);
KDOKCE5FILE_EXPORT QString compareAddress(const Parameters &parameters, const QString &categoryCode);

// 0 with the reply's object, 12 a transport failure, 5 an empty or unusable body.
KDOKCE5FILE_EXPORT int judge(const kwebreq::Reply &reply, QJsonObject *root);
// Sets the template ids of the bid nodes from "match".
KDOKCE5FILE_EXPORT void applyMatch(const QJsonObject &root, const QList<KBidnodeRecord *> &nodes, int projectType);
// The templates of "Data" by kind, in reply order; the caller owns them.
KDOKCE5FILE_EXPORT QList<QPair<int, KTemplateTable *>> readData(const QJsonObject &root,
                                                                                       bool withDetailTable);

// One sentence per unit of `nodes` that no template of any kind matched (after applyMatch).
KDOKCE5FILE_EXPORT QStringList unitsWithoutTemplate(const QList<KBidnodeRecord *> &nodes, int projectType);

} // namespace ktemplate

class KDOKCE5FILE_EXPORT KGetProjTempletPar : public QObject {
    Q_OBJECT
public:
    KGetProjTempletPar(const QString &uuid, KThreadData *threadData, QObject *parent = nullptr);
    ~KGetProjTempletPar() override;

    // Builds and sends the request; nothing without thread data, file data or query data.
    void getData();
    // Builds the parameters and the address without sending (also the test hook); false when
    // the thread data lacks what the request needs.
    bool prepare();
    // The reply handler (also the test hook).
    void evaluate(const kwebreq::Reply &reply);
    // The address of the last request.
    QString address() const { return m_strAddress; }

Q_SIGNALS:
    void sig_getTemplateOk(QString strUUID);
    void sig_error(QString strUUID, QString strFileName, int nErrorType);
    void sig_getCompareError(const QString &strUUID, int nStep, int nErrorType);
    void sig_sendCalStepNum(const QString &uuid, int step, int percent);
    void sig_finished();

private Q_SLOTS:
    void slot_ModelData();

private:

    QString m_strUUID;
    KThreadData *m_pThreadData = nullptr;
    QList<KBidnodeRecord *> m_lstBidNodes;
    int m_nProjectType = 0;
    QNetworkAccessManager *m_pManager = nullptr;
    QString m_strAddress;
};

class KDOKCE5FILE_EXPORT KGetKCETemplete : public QObject {
    Q_OBJECT
public:
    // The parent is not used: the object is moved to the controller's worker thread.
    explicit KGetKCETemplete(KCompareDataSource *dataSource, QObject *parent = nullptr);
    ~KGetKCETemplete() override;

    void setDataSource(KCompareDataSource *dataSource) { m_pDataSource = dataSource; }
    KCompareDataSource *dataSource() const { return m_pDataSource; }
    KCompareProgressDelegate *progressDelegate() const { return m_pDelegate; }
    // 0 success, 5 empty or unusable reply, 12 transport failure, 20 no data to ask for.
    int error() const { return m_nError; }
    QString address() const { return m_strAddress; }

    Q_INVOKABLE void getTempletData();
    // As KGetProjTempletPar::prepare, from the data source.
    bool prepare();
    void evaluate(const kwebreq::Reply &reply);

Q_SIGNALS:
    void sig_finished();

private Q_SLOTS:
    void slot_getModelData();

private:

    KCompareDataSource *m_pDataSource = nullptr;
    KCompareProgressDelegate *m_pDelegate = nullptr;
    int m_nError = 0;
    int m_nProjectType = 0;
    QString m_strCategoryCode;
    QList<KBidnodeRecord *> m_lstBidNodes;
    QString m_strMatchKeys;
    QString m_strDbIds;
    QString m_strEstiStyles;
    QNetworkAccessManager *m_pManager = nullptr;
    QString m_strAddress;
};
