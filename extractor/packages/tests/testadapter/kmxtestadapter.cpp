// Adapter libraries for the package tests, one source built in several variants: civil ones
// that answer with one row per part stream, raise, or lack the export; rebar ones that answer
// with a bar, with an anchor only, or raise. Every row carries the variant's tag, so a test sees
// which library answered.
#include "kqtyadapterintf.h"
#include "ktbtableinterfaces.h"

#include <QIODevice>

#define KMX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
[[maybe_unused]] std::string contentOf(QIODevice *stream)
{
    const QByteArray bytes = stream ? stream->readAll() : QByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}
} // namespace

#if defined(KMX_TEST_CIVIL_ROWS)
KMX_EXPORT void GetQtyStreamRecords(const TKVQStreamList *streams, TKVQQtyRecordDynArray *rows)
{
    for (size_t i = 0; i < streams->size(); ++i) {
        TKVQQtyRecord row;
        row.ElementID = int32_t(i);
        row.Code = std::string(KMX_TEST_TAG) + ":" + contentOf((*streams)[i]);
        rows->push_back(row);
    }
    if (streams->empty()) {
        TKVQQtyRecord row;
        row.Code = std::string(KMX_TEST_TAG) + ":no parts";
        rows->push_back(row);
    }
}
#elif defined(KMX_TEST_CIVIL_RAISE)
KMX_EXPORT void GetQtyStreamRecords(const TKVQStreamList *, TKVQQtyRecordDynArray *rows)
{
    TKVQQtyRecord row;
    row.Code = "half done";
    rows->push_back(row);
    throw EQtyAdapterError("全局数据大小错误");
}
#elif defined(KMX_TEST_REBAR_BARS) || defined(KMX_TEST_REBAR_ANCHORS)
KMX_EXPORT void GetKRBQtyRecords(TKRBTotalDetailRecord *result, QIODevice *collectResult, QIODevice *anchors,
                                 IKTBTable *floorTable, int32_t merge)
{
    TKRBMachineAnchorCollectRecord anchor;
    anchor.FloorName = std::string(KMX_TEST_TAG) + ":" + contentOf(anchors);
    anchor.StdFloorCount = floorTable ? floorTable->recordCount() : -1;
    anchor.Anchor12 = merge;
    result->Anchors.push_back(anchor);
#if defined(KMX_TEST_REBAR_BARS)
    TKRBBarQtyDetailRecord bar;
    bar.BarNum = std::string(KMX_TEST_TAG) + ":" + contentOf(collectResult);
    result->Bars.push_back(bar);
#else
    (void)collectResult;
#endif
}
#elif defined(KMX_TEST_REBAR_RAISE)
KMX_EXPORT void GetKRBQtyRecords(TKRBTotalDetailRecord *, QIODevice *, QIODevice *, IKTBTable *, int32_t)
{
    throw EQtyAdapterError("页面号超出范围");
}
#else
// No export of an adapter at all.
KMX_EXPORT int NotAnAdapter()
{
    return 0;
}
#endif
