// The comparison workbook's data source over an outside comparison model and outside match
// records: the bytes become model entries (parents, codes, orders) and records, the source is
// reloaded and every cell is read. Cycles in the model must end, and in bounded time.
#include "kdiffexceldatasource.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A few names and codes, so that random picks meet each other often.
const char *const kNames[] = {"分部分项", "土建", "安装", "a", "b", "c", "", "d'"};
// Several codes are prefixes of others, such as 001, 001001 and 001001001, so random picks can
// also nest.
const char *const kCodes[] = {"", "0", "01", "001", "0101", "001001", "001001001", "002", "0102", "01010"};

// Turns the input into choices, one byte for each. Past the end every byte counts as 0, so a short
// input still builds a complete model, with the first name and the empty code.
struct Reader {
    const uint8_t *data;
    size_t size;
    size_t at = 0;
    int next(int range)
    {
        // A range of 0 gives the raw byte, 0 to 255; otherwise byte 200 with range 24 gives 200 %
        // 24 = 8.
        const int v = at < size ? data[at] : 0;
        ++at;
        return range > 0 ? v % range : v;
    }
    QString name() { return QString::fromUtf8(kNames[next(8)]); }
    QString code() { return QString::fromLatin1(kCodes[next(10)]); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Reader in{data, size};
    QJsonArray model;
    const int entries = in.next(24);
    for (int i = 0; i < entries; ++i) {
        // Braced initializers run left to right, so the same bytes always fill the same fields.
        // Name and parent name come from one list, so an entry can be its own parent or close a
        // cycle; ord runs from -1 to 3.
        QJsonObject e{{"modeltype", 1 + in.next(2)}, {"pbsname", in.name()},       {"pname", in.name()},
                      {"pbsname08", in.name()},      {"pbsname13", in.name()},     {"pbselementcode08", in.code()},
                      {"pbselementcode13", in.code()}, {"elementcode", in.code()}, {"ord", in.next(5) - 1}};
        if (in.next(8) == 0)
            e.insert("remark", "trade");
        model.append(e);
    }
    // The manager outlives a call, so it is freed first to keep one input's model out of the next.
    KCompareModelManager::freeInstance();
    KCompareModelManager::getInstance()->onLoadModelStatus(model);

    // This vector owns the match results, while list only borrows them. Both are declared before
    // the source and so outlive it.
    std::vector<std::unique_ptr<KMatchResult>> matches;
    QList<KMatchResult *> list;
    const int projects = 1 + in.next(3);
    for (int p = 0; p < projects; ++p) {
        auto match = std::make_unique<KMatchResult>();
        match->name = in.name();
        match->floorarea = in.next(3) == 0 ? 0.0 : in.next(0);
        match->bqEstiStyle = in.next(4);
        const int records = in.next(16);
        for (int r = 0; r < records; ++r) {
            auto *record = new KMatchResultChildRecord;
            record->modeltype = in.next(4);
            record->pbselementname = in.name();
            record->pbselementcode = in.code();
            record->measurevalue = in.next(0) - 128;
            // A byte divisible by 5 gives NaN, and any other byte takes the next one as the value:
            // 10 gives NaN, 11 then 40 gives 40.
            record->unitindex = in.next(5) == 0 ? std::numeric_limits<double>::quiet_NaN() : in.next(0);
            record->unit = in.name();
            match->results << record;
        }
        // The pointer must be taken before the move, which leaves match null.
        list << match.get();
        matches.push_back(std::move(match));
    }
    KDiffExcelDatasource source;
    source.setMatchResults(list);
    source.reload();
    for (int s = 0; s < source.sheetCount(); ++s) {
        for (int r = 0; r < source.rowCount(s); ++r) {
            source.rowHeight(s, r);
            source.indentValue(s, r);
            source.rowColor(s, r);
            for (int c = 0; c < source.colCount(s); ++c) {
                source.getCellData(s, r, c);
                source.colWidth(s, c);
            }
        }
    }
    return 0;
}
