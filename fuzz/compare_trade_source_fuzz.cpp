// The trade source and the quantity-index source of the detail charts over an outside comparison
// model and outside index records: the bytes become model entries (parents, codes, orders) and the
// records of a few projects of one comparison, then every trade the model names is loaded and
// every cell read. Cycles in the model must end, and in bounded time.
#include "comparecentre/detail/kmxindexitemdatasource.h"
#include "comparecentre/detail/kmxtradedatasource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace {

// A few names and codes, so that random picks meet each other often.
const char *const kNames[] = {"分部分项", "建筑工程", "安装", "a", "b", "c", "", "d'"};
const char *const kCodes[] = {"", "0", "01", "001", "0101", "001001", "001001001", "002", "010201", "01010"};

struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    int next(int range)
    {
        const int v = at < size ? data[at] : 0;
        ++at;
        return range > 0 ? v % range : v;
    }
    QString name() { return QString::fromUtf8(kNames[next(8)]); }
    QString code() { return QString::fromLatin1(kCodes[next(10)]); }
};

const QString kWindow = QStringLiteral("fuzz-window");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    QJsonArray model;
    const int entries = in.next(24);
    for (int i = 0; i < entries; ++i) {
        QJsonObject e{{"modeltype", in.next(4)},       {"pbsname", in.name()},         {"pname", in.name()},
                      {"pbsname08", in.name()},        {"pbsname13", in.name()},       {"pbselementcode08", in.code()},
                      {"pbselementcode13", in.code()}, {"elementcode", in.code()},     {"ord", in.next(5) - 1}};
        if (in.next(8) == 0)
            e.insert("remark", "trade");
        model.append(e);
    }
    KCompareModelManager::freeInstance();
    KCompareModelManager::getInstance()->onLoadModelStatus(model);

    auto *jobs = new KThreadDataHash;
    const int projects = in.next(4);
    for (int p = 0; p < projects; ++p) {
        auto *job = new KThreadData;
        job->uuid = QString::number(p);
        if (in.next(6) == 0) {
            delete job->matchResult;
            job->matchResult = nullptr;
        } else {
            job->matchResult->name = in.name();
            job->matchResult->bqEstiStyle = in.next(4);
            const int records = in.next(24);
            for (int r = 0; r < records; ++r) {
                auto *record = new KMatchResultChildRecord;
                record->modeltype = in.next(4);
                record->pbselementname = in.name();
                record->pbselementcode = in.code();
                record->unitindex = in.next(5) == 0 ? std::numeric_limits<double>::quiet_NaN() : in.next(0) - 128;
                record->unit = in.name();
                job->matchResult->results << record;
            }
        }
        jobs->insert(job->uuid, job);
    }
    g_pMapCompareThreadData->insert(kWindow, jobs);

    KMXTradeDataSource trades(kWindow);
    KMXQuantityIndexItemDataSource quantities;
    for (const char *trade : kNames) {
        trades.loadTrade(QString::fromUtf8(trade));
        for (int r = 0; r <= trades.rowCount(); ++r) {
            trades.rowName(r);
            for (int s = -1; s <= trades.seriesCount(); ++s) {
                bool has = false;
                trades.value(r, s, &has);
                trades.seriesColor(s);
                trades.seriesName(s);
            }
        }
        quantities.load(kWindow, QString::fromUtf8(trade));
        for (int i = 0; i <= quantities.count(); ++i)
            quantities.text(i);
    }

    g_pMapCompareThreadData->remove(kWindow);
    qDeleteAll(jobs->values());
    delete jobs;
    return 0;
}
