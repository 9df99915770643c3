// Client cell addresses, row value lists and tree paths: resolving never crashes, never walks
// without bound, and lands on a sentinel, a header level or a section that exists.
#include "../automation/tests/katfakegrid.h"
#include "katexceptions.h"
#include "kattreeadapters.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Sets up a small fake grid for each input and resolves client texts against it. The input is
// split at line feeds into column address, row address, row values and tree path, and a missing
// line reads as empty text. Cell resolving, row writing and path splitting then run in turn, with
// each result or recorded action checked. A QException is an accepted answer, and its queued
// message is popped.
void fill(katfake::FakeGrid &g)
{
    g.captions = QStringList{QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Qty")};
    // "St" begins both the second and the third name, so a partial text can fit more than one row.
    g.cells = {{QStringLiteral("Wood"), QStringLiteral("w"), QStringLiteral("1")},
               {QStringLiteral("Steel"), QStringLiteral("s"), QStringLiteral("2")},
               {QStringLiteral("St eel"), QStringLiteral("t"), QStringLiteral("3")}};
    g.hiddenColumns = {1};
    g.hiddenRows = {1};
    // No row keeps its own index in this order, so mixing up the two numberings changes the
    // result.
    g.rowOrder = {2, 0, 1};
}

// Header levels are stored as complements: with one header level, -1 gives ~-1 = 0 and passes,
// while -2 gives 1 and fails. With three rows, 2 passes and 3 fails.
bool sane(int position, int count, int headers)
{
    return position == kat::kGridNotFound || position == kat::kGridRowHeader || (position >= 0 && position < count) ||
           (position < 0 && ~position < headers);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    const QString column = lines.value(0);
    const QString row = lines.value(1);
    const QString values = lines.value(2);
    const QString path = lines.value(3);

    katfake::FakeGrid g{katfake::FakeGrid::NoWidget()};
    fill(g);
    g.setPartMatch(row.size() % 2 == 0);
    int c = kat::kGridNotFound, r = kat::kGridNotFound;
    try {
        g.resolveCell(column, row, c, r, true);
        if (!sane(c, g.columnCount(), g.headerColumnCount()) || !sane(r, g.rowCount(), g.headerRowCount()))
            std::abort();
    } catch (const QException &) {
        kat::popLastErrorMessage();
    }
    try {
        g.setRowValue(row, values);
    } catch (const QException &) {
        kat::popLastErrorMessage();
    }
    // Checked after a refused write too: whatever was done before the exception must have been
    // cell writes.
    for (const QString &call : g.actions())
        if (!call.startsWith(QLatin1String("setCellText(")))
            std::abort();
    (void)g.existCell(column, row);

    // An empty path must still give one part, and a path of four characters at most five.
    const QStringList parts = kat::splitTreePath(path);
    if (parts.isEmpty() || parts.size() > path.size() + 1)
        std::abort();
    return 0;
}
