// Writes the seed stores of the adapters' fuzz targets into <folder>/fuzz_adapters_*/: a few
// valid stores each, cut to their data end so that the fuzzer works on small inputs.
#include "kqtyfixtures.h"
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace kfixture;

namespace {

// Builds small page, civil and rebar stores with the fixture builders and saves them as seed
// files. A store arrives as a whole byte array; its own header tells where the data ends, and just
// the bytes before that point are saved. One flag gathers the results of the writes without
// stopping at a failure, and decides the exit code at the end.
bool write(const QString &folder, const char *target, const char *name, const QByteArray &store)
{
    const QString dir = folder + "/" + target;
    QDir().mkpath(dir);
    const uint8_t *p = reinterpret_cast<const uint8_t *>(store.constData());
    // Bytes 12 to 15 are a little-endian number, so 00 20 00 00 reads as 8192. The store must hold
    // at least 16 bytes. The top byte is made unsigned first, as a shift by 24 could reach the
    // sign bit of an int.
    const int dataEnd = int(p[12] | p[13] << 8 | p[14] << 16 | uint32_t(p[15]) << 24);
    QFile out(dir + "/" + name);
    // If the data end lies past the store, left returns the whole store, the count does not match,
    // and the result is false.
    return out.open(QIODevice::WriteOnly) && out.write(store.left(dataEnd)) == dataEnd;
}

QByteArray smallRecord(int i)
{
    return encodeFields({QtyValue::byte(uint8_t(i)), QtyValue::str("r" + QByteArray::number(i)), QtyValue::dbl(i)});
}

} // namespace

int main(int argc, char **argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("corpus");
    bool ok = true;

    PageStoreBuilder one(120);
    std::vector<TableRow> rows;
    for (int i = 0; i < 5; ++i)
        rows.push_back(TableRow{i, -i, smallRecord(i)});
    rows.push_back(TableRow{9, 0, QByteArray(5000, 'c')});
    one.addTable(80, rows);
    ok &= write(folder, "fuzz_adapters_pagestore", "one_leaf", one.build());

    PageStoreBuilder two(120);
    rows.clear();
    for (int i = 0; i < 300; ++i)
        rows.push_back(TableRow{i / 3, i % 3, smallRecord(i)});
    two.addTable(80, rows);
    ok &= write(folder, "fuzz_adapters_pagestore", "two_levels", two.build());

    std::vector<CivilQty> civil;
    for (int i = 0; i < 4; ++i) {
        CivilQty q;
        q.elementId = 10 + i;
        q.code = i ? "Q" + QByteArray::number(i) : QByteArray();
        q.value = i * 1.5;
        q.isBillQty = uint8_t(i & 1);
        q.hostElementId = i ? 10 : -1;
        q.keyCode = i;
        civil.push_back(q);
    }
    ok &= write(folder, "fuzz_adapters_civil", "part_new", civilPart(civil, true));
    ok &= write(folder, "fuzz_adapters_civil", "part_old", civilPart(civil, false));

    std::vector<RebarBar> bars;
    std::vector<RebarEntity> entities;
    std::vector<RebarAnchor> anchors;
    for (int floor = 1; floor <= 2; ++floor) {
        RebarEntity e;
        e.floorId = floor;
        e.entityId = 100 + floor;
        e.name = "E" + QByteArray::number(floor);
        entities.push_back(e);
        for (int j = 0; j < 3; ++j) {
            RebarBar b;
            b.floorId = floor;
            // The third bar reports to the other floor (3 - 1 = 2, 3 - 2 = 1); the second has
            // owner 999, which is neither entity 101 nor 102.
            b.reportFloorId = j == 2 ? 3 - floor : floor;
            b.ownerId = j == 1 ? 999 : e.entityId;
            b.barNum = "B" + QByteArray::number(j);
            b.count = j + 1;
            b.keyCode = j;
            bars.push_back(b);
        }
        RebarAnchor a;
        a.floorId = floor;
        a.entityId = e.entityId;
        a.floorRecordId = floor;
        a.diameter = 12;
        anchors.push_back(a);
    }
    ok &= write(folder, "fuzz_adapters_rebar", "two_floors", rebarStore(bars, entities, anchors));
    if (!ok)
        std::fprintf(stderr, "could not write the seeds into %s\n", qPrintable(folder));
    return ok ? 0 : 1;
}
