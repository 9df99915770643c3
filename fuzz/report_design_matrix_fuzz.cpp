// Reads the fuzzer's bytes as a template document: "CellFormats" into the expression-format pool
// and "Grid" into a design matrix, with its cells' expressions, masters, images and edit styles.
// A refused grid is an error, never a crash; an accepted one must save, load and save again to
// the same text, and stand inserts, deletes, moves and the master computation afterwards.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtgridfixture.h"
#include "kvnxml/kvnxml.h"
#include <QCoreApplication>
#include <QDomDocument>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

struct FuzzGrid {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> matrix{new CKRTDesignMatrix(&formats, &options, 3, 3)};
    FuzzGrid() { matrix->setExprFormatPool(&exprFormats); }

    QString save()
    {
        exprFormats.clear();
        for (int r = 0; r < matrix->rowCount(); ++r)
            for (int c = 0; c < matrix->colCount(); ++c)
                if (CKRTDesignCell *x = matrix->designCellObj(c, r))
                    exprFormats.findOrAdd(x->exprFormatObj());
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("Report"));
        doc.appendChild(root);
        QDomElement pool = addChild(root, QStringLiteral("CellFormats"));
        exprFormats.saveToXMLNode(pool);
        QDomElement grid = addChild(root, QStringLiteral("Grid"));
        matrix->saveToXMLNode(grid);
        return doc.toString(-1);
    }
    void load(const QDomElement &root)
    {
        exprFormats.loadFromXMLNode(findChildNode(root, QStringLiteral("CellFormats")));
        matrix->loadFromXMLNode(findChildNode(root, QStringLiteral("Grid")));
    }
};

// Very large grids are legal but slow to fuzz; the unit tests cover the limits.
bool tooSlowToFuzz(const QDomElement &grid)
{
    const long long rows = grid.attribute(QStringLiteral("RowCount")).trimmed().toLongLong();
    const long long cols = grid.attribute(QStringLiteral("ColCount")).trimmed().toLongLong();
    return rows > 0 && cols > 0 && rows * cols > 1024;
}

void fuzzEdits(CKRTDesignMatrix *m)
{
    try {
        m->resetDesignState();
    } catch (const KVNException &) {
    }
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->colCount(); ++c)
            try {
                CKRTDesignCell *x = m->designCellObj(c, r);
                m->computeLeftMasterCell(x);
                m->computeTopMasterCell(x);
                x->determineDataType();
            } catch (const KVNException &) {
            }
    if (m->rowCount() > 2)
        m->insertRow(1);
    if (m->colCount() > 2)
        m->insertCol(2);
    if (m->rowCount() > 1)
        m->deleteRow(m->rowCount() - 1);
    if (m->colCount() > 2)
        m->deleteCol(1);
    if (m->rowCount() > 2)
        m->moveRow(1, m->rowCount() - 1);
    if (m->colCount() > 2)
        m->moveCol(m->colCount() - 1, 1);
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
    const QDomElement root = doc.documentElement();
    if (tooSlowToFuzz(findChildNode(root, QStringLiteral("Grid"))))
        return 0;
    FuzzGrid first;
    try {
        first.load(root);
    } catch (const KVNException &) {
        return 0;
    } catch (const std::out_of_range &) {
        return 0;
    }
    const QString once = first.save();
    QDomDocument saved;
    if (!saved.setContent(once))
        __builtin_trap();
    FuzzGrid second;
    try {
        second.load(saved.documentElement());
    } catch (const KVNException &) {
        __builtin_trap(); // what the grid wrote it must read
    }
    if (second.save() != once)
        __builtin_trap();
    fuzzEdits(second.matrix);
    second.save();
    return 0;
}
