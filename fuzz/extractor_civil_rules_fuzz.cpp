// Reads the fuzzer's bytes as the replies of the civil-works service requests: the rows of the
// two table replies copied into the generated work models, and the scope and condition pairs;
// then as rule texts: the delimited lists of the classification rules, and an index row's
// dimension texts whose where clause must stay one statement the engine reads.
#include "civil/kvqdataloader.h"
#include "civil/kvqindexquery.h"

#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "storage/kmxdatastorage.h"
#include "vasto/vastoerror.h"
#include "vasto/vastostrutils.h"
#include "text/kgbkcodec.h"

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

    for (const QByteArray &group : SplitDelimited(reply, ';'))
        SplitDelimited(group, ',');
    // Four texts separated by newlines: element name, dimension caption, values, other dimensions.
    const QList<QByteArray> parts = reply.split('\n');
    if (parts.size() >= 4 && etl) {
        static TStrKeyStrHash dimensions(257, false);
        if (dimensions.Count() == 0)
            KVQFillDimensionMap(dimensions);
        const QByteArray clause = KVQWhereClause(dimensions, parts.at(0), parts.at(1), parts.at(2), parts.at(3));
        IKTBTable *quantities = etl->findTable(QStringLiteral("Business"), QStringLiteral("tb_elementqty"));
        if (quantities && !clause.isEmpty()) {
            // Every outside text is quoted, so the statement always parses.
            const QString statement = QStringLiteral("select quantity,billquantity FROM tb_elementqty ") +
                                      kgbk::decode(clause);
            IKTBTable *result = nullptr;
            try {
                result = quantities->executeSQL(statement, false);
            } catch (...) {
                __builtin_trap();
            }
            if (result)
                result->Release();
        }
        if (quantities)
            quantities->Release();
    }
    return 0;
}
