// Reads the fuzzer's bytes as the replies of the civil-works service requests: the rows of the
// two table replies copied into the generated work models, and the scope and condition pairs.
#include "civil/kvqdataloader.h"

#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "utils/vastoerror.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Target {
    const char *member;
    const char *table;
    IKTBModel *model;
};

void clear(IKTBModel *model, const char *table)
{
    if (IKTBTable *t = model ? model->findTable(QStringLiteral("Business"), QString::fromLatin1(table)) : nullptr) {
        t->clear();
        t->Release();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static IKTBModel *etl = TKMXDataStorage::Instance()->LoadWorkModel(QStringLiteral("KVQFiles/ETLResult.KTB"));
    static IKTBModel *index = TKMXDataStorage::Instance()->LoadWorkModel(QStringLiteral("KVQFiles/indexcalc.KTB"));
    const Target targets[] = {{"group", "tb_elementtypedict", etl}, {"scope", "tb_etlcondition", etl},
                              {"qtymodel", "tb_qtymodel", index}, {"qtyelement", "tb_qtyelement", index},
                              {"floorqtycode", "tb_floorqtycode", index}};
    const QByteArray reply(reinterpret_cast<const char *>(data), int(size));
    for (const Target &t : targets) {
        if (!t.model)
            continue;
        try {
            TKVQDataLoader::CopyRows(reply, t.member, t.model, t.table);
        } catch (const std::exception &) {
            // A value the engine cannot take for a field.
        }
        clear(t.model, t.table);
    }
    TKVQTextList types{"1", "12", "abc"};
    TKVQTextList scopes, conditions;
    TKVQDataLoader::CollectPairs(reply, "Scope", types, scopes);
    TKVQDataLoader::CollectPairs(reply, "Condition", types, conditions);
    return 0;
}
