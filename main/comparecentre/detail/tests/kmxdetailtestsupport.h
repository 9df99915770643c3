#pragma once
// What the detail chart tests share: one application, the comparison model manager filled from a
// model array (the stand-in's reply or a small one of a test's own), and a comparison's job data
// built in memory.
#include "compare/kcomparemodelmanager.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>
#include <QUuid>

namespace detailtest {

inline void initApplication()
{
    // The host windows keep their working copies in the user's data folder: a scratch one here.
    static QTemporaryDir scratch;
    ktest::application<QApplication>("comparedetail_tests", [] {
        qputenv("XDG_DATA_HOME", scratch.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_RUNTIME_DIR", scratch.filePath(QStringLiteral("run")).toUtf8());
        QDir().mkpath(scratch.filePath(QStringLiteral("run")));
        QFile::setPermissions(scratch.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
}

// The body of the stand-in's comparison-model reply.
inline QJsonArray standinModel()
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-comparemodel.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("body")).toArray();
}

// A fresh manager holding the model.
inline KCompareModelManager *loadModel(const QJsonArray &model)
{
    KCompareModelManager::freeInstance();
    KCompareModelManager *manager = KCompareModelManager::getInstance();
    manager->onLoadModelStatus(model);
    return manager;
}

// One element of a model: its trade (pname), its standard name and code, its name and code in the
// "08" scheme (the "13" names get the suffix "(13)"), and its display order.
inline QJsonObject element(const QString &trade, const QString &name, const QString &code, const QString &code08, int order,
                           int modelType = 1)
{
    return QJsonObject{{"pname", trade},          {"pbsname", name},
                       {"remark", ""},            {"modeltype", modelType},
                       {"elementcode", code},     {"pbsname08", name},
                       {"pbsname13", name + "(13)"}, {"pbselementcode08", code08},
                       {"pbselementcode13", code08}, {"ord", order}};
}

// Two top-level trades; under 建筑工程 two elements of equal order and a sub-trade 主体 whose
// element 梁 lies one level further down.
inline QJsonArray tradeModel()
{
    return QJsonArray{element("分部分项", "建筑工程", "001", "01", 1),
                      element("分部分项", "安装工程", "002", "02", 2),
                      element("建筑工程", "土石方工程", "001001", "0101", 3),
                      element("建筑工程", "主体", "001002", "0102", 4),
                      element("建筑工程", "装饰", "001003", "0103", 3),
                      element("主体", "梁", "001002001", "010201", 5),
                      element("安装工程", "电气", "002001", "0201", 6)};
}

inline KMatchResultChildRecord *record(int modelType, const QString &code, const QString &name, double unitIndex,
                                       const QString &unit = QString())
{
    auto *r = new KMatchResultChildRecord;
    r->modeltype = modelType;
    r->pbselementcode = code;
    r->pbselementname = name;
    r->unitindex = unitIndex;
    r->unit = unit;
    return r;
}

// The job data of one comparison, removed and freed with the object.
class Jobs {
public:
    explicit Jobs(const QString &window = QUuid::createUuid().toString(QUuid::WithoutBraces)) : m_window(window)
    {
        g_pMapCompareThreadData->insert(m_window, new KThreadDataHash);
    }
    ~Jobs() { drop(); }
    Jobs(const Jobs &) = delete;
    Jobs &operator=(const Jobs &) = delete;

    QString window() const { return m_window; }
    KThreadDataHash *table() const { return g_pMapCompareThreadData->value(m_window); }

    // A job with a match result (scheme 2 unless told) holding the records; returns its id.
    QString add(const QString &name, double unitPrice, QList<KMatchResultChildRecord *> records, int scheme = 2)
    {
        auto *data = new KThreadData;
        data->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        data->matchResult->name = name;
        data->matchResult->unitprice = unitPrice;
        data->matchResult->bqEstiStyle = scheme;
        data->matchResult->results = std::move(records);
        table()->insert(data->uuid, data);
        return data->uuid;
    }
    // A job whose match result is gone.
    QString addWithoutResult()
    {
        auto *data = new KThreadData;
        data->uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        delete data->matchResult;
        data->matchResult = nullptr;
        table()->insert(data->uuid, data);
        return data->uuid;
    }
    // The job ids in the order the job map yields them.
    QStringList ids() const { return table() ? table()->keys() : QStringList(); }
    // The owner freeing the comparison's entry.
    void drop()
    {
        if (KThreadDataHash *jobs = g_pMapCompareThreadData->take(m_window)) {
            qDeleteAll(jobs->values());
            delete jobs;
        }
    }

private:
    QString m_window;
};

} // namespace detailtest
