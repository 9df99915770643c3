// The civil-works adapter exports.
#include "kqtyadapterintf.h"
#include "kqtyerrors.h"
#include "kvqedoqtymanager.h"
#include "text/kgbkcodec.h"
#include <cstring>

namespace {

void toRows(const std::vector<TKVQEntReportQtyRecord> &records, TKVQQtyRecordDynArray &rows)
{
    rows.clear();
    rows.reserve(records.size());
    for (const TKVQEntReportQtyRecord &r : records) {
        TKVQQtyRecord row;
        row.ElementID = r.ElementID;
        row.HostElementID = r.HostElementID;
        row.Code = r.Code;
        row.Value = r.Value;
        row.IsBillQty = r.IsBillQty;
        row.IsHostElement = r.IsHostElement;
        rows.push_back(std::move(row));
    }
}

} // namespace

extern "C" KQTY_ADAPTER_API void GetQtyStreamRecords(const TKVQStreamList *streams, TKVQQtyRecordDynArray *rows)
{
    KQTY_ASSERT(streams != nullptr && rows != nullptr);
    kqty::guardExport([&] {
        std::vector<TKVQEntReportQtyRecord> records;
        {
            TKVQEDOQtyManager manager;
            manager.OpenStreams(*streams);
            manager.CollectEntReportQty(records);
        }
        toRows(records, *rows);
    });
}

extern "C" KQTY_ADAPTER_API void GetAllQtyRecords(const char *projectFileName, TKVQQtyRecordDynArray *rows)
{
    KQTY_ASSERT(projectFileName != nullptr && rows != nullptr);
    kqty::guardExport([&] {
        std::vector<TKVQEntReportQtyRecord> records;
        {
            TKVQEDOQtyManager manager;
            manager.OpenFiles(kgbk::decode(projectFileName, int(std::strlen(projectFileName))));
            manager.CollectEntReportQty(records);
        }
        toRows(records, *rows);
    });
}
