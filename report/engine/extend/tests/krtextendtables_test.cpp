// Cell references, offsets and row macros evaluated over a real extended grid grown the way
// expansion grows it: A1 with three A2 instances (3, -1, 5) on rows 2-4 under it, a B2 copy
// beside each A2 instance and the holding cell C1 (value 4) under A1.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtextendmatrix.h"
#include "krtparameters.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtextendtables_test {

// Turns a KVNException into its message so a test can check the wording. When nothing is thrown
// the marker text comes back, so a later contains() check fails; other exception types pass
// straight through.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

struct Expanded {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    // Takes the addresses of the pools, which are therefore declared above it: members are
    // destroyed in reverse order, so the pools outlast the design and the grid.
    KComPtr<CKRTDesignMatrix> design{new CKRTDesignMatrix(&formats, &options, 4, 3)};
    KComPtr<CKRTExtendMatrix> grid;
    KComPtr<CKRTDataStore> store{new CKRTDataStore};
    KComPtr<CKRTParameters> parameters{new CKRTParameters};
    KComPtr<CKRTExprParser> parser;
    // Plain pointers to the cells placed in the grid, in matching order: index k of both vectors
    // is row k + 2, so b2s[1] sits beside a2s[1].
    std::vector<CKRTExtendCell *> a2s, b2s;
    CKRTExtendCell *holder = nullptr;

    CKRTDesignCell *at(const char *address) { return design->designCellByNotation(QString::fromLatin1(address)); }

    Expanded()
    {
        design->setExprFormatPool(&exprFormats);
        // Gives the whole design an integer type first; A2's list type has to be set after this
        // loop or it would be overwritten.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                design->designCellObj(c, r)->setDataType(rdtInteger);
        at("A1")->setExtendType(etNone);
        at("A2")->setDesignLeftMasterCell(QStringLiteral("A1"));
        at("A2")->setDataType(rdtIntegerList);
        at("A2")->setExtendType(etDown);
        at("B2")->setDesignLeftMasterCell(QStringLiteral("A2"));
        at("B1")->setExtendType(etRight);
        at("C1")->setDesignLeftMasterCell(QStringLiteral("A1"));
        at("C1")->setExtendType(etNone);
        grid = KComPtr<CKRTExtendMatrix>(new CKRTExtendMatrix(design));

        // Two more A2 instances below the main cell, each with its own B2 copy.
        grid->insertRows(3, 2);
        auto *main = static_cast<CKRTExtendMainCell *>(grid->cells(1, 2));
        CKRTExtendInstanceIndex *a2Index = grid->instanceIndexOf(at("A2"));
        CKRTExtendInstanceIndex *b2Index = grid->instanceIndexOf(at("B2"));
        a2s.push_back(main);
        b2s.push_back(grid->cells(2, 2));
        for (int i = 1; i <= 2; ++i) {
            auto *instance = new CKRTExtendedCell(&formats, &options, main, i);
            instance->copyFrom(main);
            // The new instance hangs under the same left master as the main cell, which makes it a
            // sibling that offsets can step to.
            instance->setLeftMasterCell(main->leftMasterCell());
            grid->setCells(1, 2 + i, instance);
            instance->setRow(2 + i);
            instance->setCol(1);
            // Registering the instance under its main cell, in row order, is what the expected
            // offsets count on: 3, then -1, then 5.
            a2Index->addInstance(main, instance);
            CKRTExtendCell *b2 = b2s.front()->clone();
            // The clone comes from the first B2, so its master is pointed at the A2 of its own
            // row. Without this, all B2 copies would evaluate relative to the first instance.
            b2->setLeftMasterCell(instance);
            grid->setCells(2, 2 + i, b2);
            b2->setRow(2 + i);
            b2->setCol(2);
            b2Index->addMain(b2);
            a2s.push_back(instance);
            b2s.push_back(b2);
        }
        const int values[] = {3, -1, 5};
        for (int i = 0; i < 3; ++i) {
            a2s[size_t(i)]->setAsInteger(values[i]);
            // B2 values are ten times their neighbour's (30, -10, 50), so a result read from the
            // wrong column cannot pass for an A2 value.
            b2s[size_t(i)]->setAsInteger(values[i] * 10);
        }
        grid->cells(1, 1)->setIsNull(true);
        holder = grid->cells(3, 1);
        holder->setAsInteger(4);
    }
    // Compiles and evaluates the text as if it stood in the given cell, which supplies both the
    // design cell and the current cell. Context is set before compile(). The parser is kept in a
    // member so it outlives this call; the next run replaces it, so read a result before running
    // again.
    CKRTDataReader *run(const QString &text, CKRTExtendCell *cell)
    {
        parser = KComPtr<CKRTExprParser>(new CKRTExprParser);
        parser->setDataStore(store);
        parser->setParameters(parameters);
        parser->setDesignMatrix(design);
        parser->setExtendMatrix(grid);
        parser->setDesignCell(cell->designCell());
        parser->setCurrentCell(cell);
        parser->setDesignExpr(text);
        parser->compile();
        return parser->evaluateText(QString());
    }
    // Maps a missing data object or a null result to an invalid QVariant, which is how the tables
    // express "no such cell".
    QVariant value(const QString &text, CKRTExtendCell *cell)
    {
        CKRTDataReader *r = run(text, cell);
        return r->dataObj() && !r->isNull() ? r->asVariant() : QVariant();
    }
};

TEST(ReportExtendMatrix, TablesOfReports4To6)
{
    Expanded g;
    // Offsets among the instances, from each B2 copy.
    const struct {
        const char *text;
        int at;
        QVariant expected;
    } offsets[] = {
        {"A2", 1, -1},     {"A2{+1}", 0, -1},          {"A2{-1}", 2, -1},
        {"A2{1}", 2, 3},   {"A2{+1}", 2, QVariant()},  {"A2{-5}", 0, QVariant()},
    };
    // A signed offset is relative to the A2 that masters the B2 copy: {+1} from index 0 gives -1.
    // An unsigned one counts from the first instance, so {1} from index 2 gives 3. Stepping off
    // either end yields null, not an error.
    for (const auto &c : offsets) {
        SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(c.at));
        EXPECT_EQ(g.value(QString::fromLatin1(c.text), g.b2s[size_t(c.at)]), c.expected);
    }
    // Cell lists filtered and indexed from the holding cell.
    const struct {
        const char *text;
        QVariant expected;
    } lists[] = {
        {"A2[@Value > 0][-1]", 5}, {"A2[@Value > 0][1]", 3}, {"A2[@Value > ?@Value][1]", 5},
    };
    // The filter > 0 keeps 3 and 5, so [1] is 3 and [-1], counted from the end, is 5. ?@Value
    // reads the holding cell's 4 instead of the candidate's value, leaving just 5.
    for (const auto &c : lists) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(g.value(QString::fromLatin1(c.text), g.holder), c.expected);
    }
    // Unlike offsets, bad list indexes raise: 0 because subscripts start at 1, and 3 because two
    // cells survive the filter.
    EXPECT_TRUE(raised([&] { g.run(QStringLiteral("A2[@Value > 0][0]"), g.holder); }).contains(QString::fromUtf8("数组下标从1开始")));
    EXPECT_TRUE(raised([&] { g.run(QStringLiteral("A2[@Value > 0][3]"), g.holder); }).contains(QString::fromUtf8("数组取值越界")));
}

TEST(ReportExtendMatrix, RowMacrosReadTheGridsLines)
{
    Expanded g;
    CKRTExtendCell *current = g.b2s[2]; // B4, under the A2 instance on row 4
    for (int r = 0; r < g.grid->rowCount(); ++r) {
        // The per-row formulas keep the expected numbers apart: row 4 has level 8 and visible
        // number 3, while A1's row 1 has level 5. Reading 5 thus proves the lookup left the
        // current row, passing over the A2 master that shares it.
        g.grid->setRowLevels(r, r + 4);
        g.grid->setVisibleRowNumber(r, r - 1);
        g.grid->setAutoRowLevel(r, 2);
    }
    g.grid->setColVisibles(2, false);
    const struct {
        const char *text;
        QVariant value;
    } cases[] = {
        {"@Row", 4}, {"@列号", 2}, {"@可见行号", 3}, {"@RowVisible", true}, {"@列可见", false}, {"@AutoRowLevel", 2},
        {"@主格行级别", 5}, // the first master on another row: A1 on row 1
    };
    for (const auto &c : cases)
        EXPECT_EQ(g.run(QString::fromUtf8(c.text), current)->asVariant(), c.value) << c.text;
    // The same macro gave true above, so this shows that visibility is read from the grid at
    // evaluation time.
    g.grid->setRowVisibles(4, false);
    EXPECT_EQ(g.run(QStringLiteral("@RowVisible"), current)->asVariant(), QVariant(false));
}

} // namespace krtextendtables_test
