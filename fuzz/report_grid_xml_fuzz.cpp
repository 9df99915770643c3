// Reads the fuzzer's bytes as a template document: its "Grid" element is loaded into a display
// grid whose cells carry formats and options, its "Option" and "RimSetting" elements into the
// option set and the rim setting, and the version update runs on the document with the root's
// "EngineVersion". A refused grid must be left as it was; an accepted one must save, load and
// save again to the same text.
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krterrors.h"
#include "krtgridfixture.h"
#include "krtoptions.h"
#include "krtrimsetting.h"
#include "krtupdate.h"
#include "kvnxml/kvnxml.h"
#include <QCoreApplication>
#include <QDomDocument>
#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

QString savedGrid(CKRTMatrix *grid)
{
    QDomDocument doc;
    QDomElement e = doc.createElement(QStringLiteral("Grid"));
    doc.appendChild(e);
    grid->saveToXMLNode(e);
    return doc.toString(-1);
}

// Very large grids are legal but slow to fuzz; the unit tests cover the limits.
bool tooSlowToFuzz(const QDomElement &grid)
{
    const long long rows = grid.attribute(QStringLiteral("RowCount")).trimmed().toLongLong();
    const long long cols = grid.attribute(QStringLiteral("ColCount")).trimmed().toLongLong();
    // Rows without columns still cost one object each.
    const long long cells = std::max(rows, 1LL) * std::max(cols, 1LL);
    return cells > 65536 && cells <= CKRTMatrix::maxFileCells;
}

void fuzzGrid(const QDomElement &element)
{
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    KRTGridTestMatrix *grid = new KRTGridTestMatrix(&formats, &options, 3, 2);
    grid->AddRef();
    grid->merge(1, 0, 2, 1);
    const QString before = savedGrid(grid);
    bool loaded = false;
    try {
        grid->loadFromXMLNode(element);
        loaded = true;
    } catch (const KVNException &) {
        if (savedGrid(grid) != before)
            __builtin_trap();
    }
    if (loaded) {
        const QString once = savedGrid(grid);
        QDomDocument doc;
        if (!doc.setContent(once))
            __builtin_trap();
        KRTGridTestMatrix *again = new KRTGridTestMatrix(&formats, &options, 0, 0);
        again->AddRef();
        try {
            again->loadFromXMLNode(doc.documentElement());
        } catch (const KVNException &) {
            __builtin_trap(); // what the grid wrote it must read
        }
        if (savedGrid(again) != once)
            __builtin_trap();
        // Lookups over every cell must stay inside the grid.
        for (int r = 0; r < again->rowCount() && r < 64; ++r)
            for (int c = 0; c < again->colCount() && c < 64; ++c)
                again->mergedCellObj(c, r);
        if (again->rowCount() > 1)
            again->deleteRow(again->rowCount() - 1);
        if (again->colCount() > 1)
            again->deleteCols(1, 1);
        again->Release();
    }
    grid->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (size > 65536)
        return 0;
    QDomDocument doc;
    try {
        doc = krtParseGridDocument(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    } catch (const KVNException &) {
        return 0;
    }
    QDomElement root = doc.documentElement();

    const QDomElement gridElement = findChildNode(root, QStringLiteral("Grid"));
    if (!gridElement.isNull() && !tooSlowToFuzz(gridElement))
        fuzzGrid(gridElement);

    CKRTMetaDataOptions options;
    options.loadFromXMLNode(findChildNode(root, QStringLiteral("Option")));
    QDomDocument saved;
    QDomElement optionCopy = saved.createElement(QStringLiteral("Option"));
    options.saveToXMLNode(optionCopy);
    if (optionCopy.attributes().count() != CKRTMetaDataOptions::optionCount)
        __builtin_trap();

    try {
        updateTemplate(root, root.attribute(QStringLiteral("EngineVersion"), QStringLiteral("4.0.0")));
    } catch (const KVNException &) {
    }

    CKRTRimSetting *rims = new CKRTRimSetting;
    rims->AddRef();
    rims->loadFromXMLNode(findChildNode(root, QStringLiteral("RimSetting")));
    KRTCellRims cells;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            cells.push_back(KRTCellRim{c - 1, r - 1, 1, 1, 1, 1});
    if (rims->calcCellRims(cells, 4).size() != cells.size())
        __builtin_trap();
    rims->Release();
    return 0;
}
