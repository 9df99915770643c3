// Sorts a 200-record source by the fuzzer's sort text. The first bytes pick the ID type, how
// often IDs repeat and each record's parent, so parent chains hold cycles, self references,
// unknown parents and duplicate IDs; the rest is the sort text. Bad texts raise report errors;
// a sort that ends keeps every record once, and without duplicate IDs places parents before
// their children.
#include "krtdatawithrecord.h"
#include "krtdatawithrecordgroup.h"
#include "krterrors.h"
#include "krtmemorydatasource.h"
#include "krttable.h"
#include <QSet>
#include <cstddef>
#include <cstdint>

namespace {

const int kRecords = 200;
const int kParentBytes = 32;
const int kHeader = 2 + kParentBytes;
const KRTDataType kIdTypes[] = {rdtInteger, rdtInt64, rdtUInt64, rdtString, rdtFloat};

QVariant idValue(KRTDataType type, int value, int record)
{
    // Odd records move to the upper word: 64-bit IDs that share their low words.
    const qlonglong wide = qlonglong(value) + (record % 2 ? 0x100000000LL : 0);
    switch (type) {
    case rdtInteger: return value;
    case rdtInt64: return wide;
    case rdtUInt64: return qulonglong(wide);
    case rdtFloat: return double(value);
    default: return QString::number(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    uint8_t header[kHeader] = {0};
    for (size_t i = 0; i < size && i < size_t(kHeader); ++i)
        header[i] = data[i];
    const KRTDataType idType = kIdTypes[header[0] % (sizeof kIdTypes / sizeof kIdTypes[0])];
    const int modulus = 1 + header[1] % kRecords;
    const QString text = size > size_t(kHeader)
                             ? QString::fromUtf8(reinterpret_cast<const char *>(data + kHeader), int(size - kHeader))
                             : QString();

    auto *source = new KRTMemoryDataSource(QStringLiteral("Items"));
    source->addField(QStringLiteral("ID"), rfkPrimaryKey, idType);
    source->addField(QStringLiteral("PID"), rfkForeignKey, idType, QStringLiteral("Items"));
    source->addField(QStringLiteral("Name"), rfkData, rdtString);
    source->addField(QStringLiteral("A"), rfkData, rdtInteger);
    source->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    source->addField(QStringLiteral("Photo"), rfkData, rdtDefault);
    for (int i = 0; i < kRecords; ++i) {
        const int id = i % modulus;
        const uint8_t p = header[2 + i % kParentBytes];
        // 255 leaves the parent null; other values point anywhere, often back down a chain.
        const QVariant pid = p == 255 ? QVariant() : idValue(idType, (p * 7 + i) % (kRecords + 20), (p + i) % 3);
        source->addRecord({idValue(idType, id, i), pid, QStringLiteral("n%1").arg(i % 13), i % 7, i * 0.5});
    }
    auto *table = new CKRTTable(source);
    table->AddRef();
    source->Release();

    try {
        CKRTDataWithRecordGroup list(table, text);
        QSet<CKRTDataWithRecord *> collected;
        for (int i = 0; i < kRecords; ++i) {
            auto *r = new CKRTDataWithRecord(table, source->recordObjs(i), nullptr);
            list.addRecord(r);
            collected.insert(r);
        }
        if (text.isEmpty())
            list.sortByRecordNo();
        list.sort();
        if (list.count() != kRecords)
            __builtin_trap();
        QSet<CKRTDataWithRecord *> seen;
        const bool tree = !list.idFieldName().isEmpty() && !list.parentIdFieldName().isEmpty();
        for (int i = 0; i < list.count(); ++i) {
            CKRTDataWithRecord *r = list.recordAt(i);
            if (!collected.contains(r) || seen.contains(r))
                __builtin_trap();
            if (tree && r->level() < 0)
                __builtin_trap();
            if (tree && !list.duplicateIds() && r->parentRecord() && !seen.contains(r->parentRecord()))
                __builtin_trap();
            seen.insert(r);
        }
    } catch (const KRTException &) {
    }
    table->Release();
    return 0;
}
