// The comparison model from outside: arbitrary bytes as the model array, then the comparison
// workbook of a fixed window of match results over it, every cell asked for.
#include "compare/kcompareexceldatasource.h"
#include "compare/kcomparemodelmanager.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Builds the match results on the first call and returns the same table afterwards. The table is
// registered in g_pMapCompareThreadData under "fuzz", the name the data source is constructed
// with, so the two must stay equal. Nothing here frees it: every input reads the same records.
KThreadDataHash *window()
{
    static KThreadDataHash *table = [] {
        auto *t = new KThreadDataHash;
        auto *data = new KThreadData;
        data->matchResult->name = QStringLiteral("p");
        data->matchResult->floorarea = 10;
        data->matchResult->bqEstiStyle = 2;
        const char *names[] = {"a", "b", "c", "土建", "分部分项"};
        const char *codes[] = {"0101", "0104", "010501", "010515001", "01"};
        // Each name is entered once per model type, giving ten records. For i = 3, types 1 and 2
        // both get code 010515001, measurevalue 30 and unitindex 3; i = 0 gives a zero measure.
        for (int i = 0; i < 5; ++i)
            for (int type = 1; type <= 2; ++type) {
                auto *r = new KMatchResultChildRecord;
                r->modeltype = type;
                r->pbselementname = QString::fromUtf8(names[i]);
                r->pbselementcode = QString::fromLatin1(codes[i]);
                r->measurevalue = 10 * i;
                r->unitindex = i;
                data->matchResult->results << r;
            }
        t->insert(QStringLiteral("job"), data);
        g_pMapCompareThreadData->insert(QStringLiteral("fuzz"), t);
        return t;
    }();
    return table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Must run before the source is built and reloaded, since the first call registers the "fuzz"
    // entry.
    window();
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    // The manager outlives a run, so it is dropped first to keep models loaded from one input out
    // of the next.
    KCompareModelManager::freeInstance();
    // Bytes that don't parse, or parse to an object, give an empty array here, so the workbook is
    // then built without models from this input.
    KCompareModelManager::getInstance()->onLoadModelStatus(document.array());
    KCompareExcelDatasource source(QStringLiteral("fuzz"));
    source.reload();
    for (int s = 0; s < 2; ++s)
        for (int r = 0; r < source.rowCount(s); ++r)
            for (int c = 0; c < source.colCount(s); ++c)
                source.getCellData(s, r, c);
    return 0;
}
