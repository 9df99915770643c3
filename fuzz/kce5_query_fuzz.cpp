// The table readers of the pricing queries on a unit model made from arbitrary bytes (loaded as
// the engine loads any model file, the XML form seeded from the generated sample unit), with the
// rules of the index flow and of both comparison forms.
#include "process/kpricingtablereader.h"

#include "global/kglobalfuncs.h"
#include "global/kjobdata.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("unit.KTB"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    KTBModel model;
    if (!getKTBModel(model, path))
        return 0;
    for (const kce5::KReadRules &rules : {kce5::indexFlowRules(), kce5::compareFileRules(), kce5::compareStepRules()}) {
        KQueryKCEData container;
        kce5::KPricingTableReader reader(&container, rules);
        kce5::KIdMap titles;
        int seq = 1;
        try {
            reader.readBillItemTitles(model, QStringLiteral("u"), QStringLiteral("unit"), titles, seq);
            reader.readBillItems(model, QStringLiteral("u"), titles);
            reader.readMeasureItems(model, QStringLiteral("u"), QStringLiteral("unit"), 1);
            reader.readResources(model, QStringLiteral("u"));
            reader.readNormItems(model, QStringLiteral("u"));
            reader.readLmmDetails(model, QStringLiteral("u"));
            reader.readSummaries(model, QStringLiteral("u"));
            reader.readIndexInfo(model, QStringLiteral("u"));
            reader.readNormItemTitles(model, QStringLiteral("u"), QStringLiteral("1"), QStringLiteral("unit"));
        } catch (const KVNException &) {
            // The queries turn an engine error into code 3.
        }
    }
    return 0;
}
