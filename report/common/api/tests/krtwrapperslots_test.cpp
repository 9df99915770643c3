// Wrapper operations whose names are close or shared: each reaches the slot it should.
#include "krtfakes.h"
#include "krtwrappers.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtwrapperslots_test {

// The two prints share a name: the fake tells their slots apart.
class TwoPrints : public KRTFakePreview {
public:
    using KRTFakePreview::KRTFakePreview;
    // Each override notes its own signature, so a call that lands in the wrong overload shows up
    // as a different text in the log.
    void print(QPainter *, int32_t) override { note("print(painter, page)"); }
    bool print(const QString &) override
    {
        note("print(printer)");
        return true;
    }
};

// Runs a table of short call sequences against logging fakes and compares the logged names, in
// order, with the expected list. A swapped pair such as deleteRows and deleteCols fails here even
// though both take the same arguments and would compile either way.
TEST(KrtWrapperSlots, LookAlikeOperationsReachTheirOwnSlots)
{
    struct Case {
        const char *name;
        // Each entry builds its own fake and wrapper around the log it is given, so no state
        // passes from one case to the next.
        std::function<void(KRTFakeLog *)> call;
        QStringList calls;
    };
    const Case cases[] = {
        {"body then detailBand",
         [](KRTFakeLog *log) {
             // The fake lives on the stack and the wrapper adopts it. Detach parts the two before
             // the wrapper's destructor runs, so the wrapper does not release an object it must
             // not delete. The other cases follow the same pattern.
             KRTFakeMetaData f(log);
             KRTMetaData w(&f, true);
             w.body();
             w.detailBand();
             w.Detach();
         },
         {"body", "detailBand"}},
        {"the two prints",
         [](KRTFakeLog *log) {
             TwoPrints f(log);
             KRTPreview w(&f, true);
             w.print(nullptr, 2);
             w.print(QStringLiteral("p"));
             w.Detach();
         },
         {"print(painter, page)", "print(printer)"}},
        {"options items and []",
         [](KRTFakeLog *log) {
             KRTFakeOptions f(log);
             KRTOptions w(&f, true);
             w.items(KRTOptionType{});
             // The index operator has no entry of its own in the log; it must show as a second
             // "items".
             w[KRTOptionType{}];
             w.Detach();
         },
         {"items", "items"}},
        {"page containers items and []",
         [](KRTFakeLog *log) {
             KRTFakePageContainers f(log);
             KRTPageContainers w(&f, true);
             w.items(0);
             w[0];
             w.Detach();
         },
         {"items", "items"}},
        {"cell formats items and []",
         [](KRTFakeLog *log) {
             KRTFakeCellFormats f(log);
             KRTCellFormats w(&f, true);
             w.items(0);
             w[0];
             w.Detach();
         },
         {"items", "items"}},
        {"matrix deleteRows then deleteCols",
         [](KRTFakeLog *log) {
             KRTFakeMatrix f(log);
             KRTMatrix w(&f, true);
             w.deleteRows(1, 2);
             w.deleteCols(1, 2);
             w.Detach();
         },
         {"deleteRows", "deleteCols"}},
        {"band deleteRows then deleteCols",
         [](KRTFakeLog *log) {
             KRTFakeBand f(log);
             KRTBand w(&f, true);
             w.deleteRows(1, 2);
             w.deleteCols(1, 2);
             w.Detach();
         },
         {"deleteRows", "deleteCols"}},
    };
    for (const Case &c : cases) {
        // The log is compared whole, so each case needs a fresh one.
        KRTFakeLog log;
        c.call(&log);
        EXPECT_EQ(log.calls, c.calls) << c.name;
    }
}

TEST(KrtWrapperSlots, RelationsAndAddRelationLeaveTheRelationsCount)
{
    KRTFakeDataStore store;
    KRTFakeDataSourceRelation relation;
    // Both results name the same fake, so a single counter shows the references of both wrappers.
    store.results["relations"] = static_cast<IKRTDataSourceRelation *>(&relation);
    store.results["addRelation"] = static_cast<IKRTDataSourceRelation *>(&relation);
    KRTDataStore w(&store, true);
    {
        KRTDataSourceRelation added = w.addRelation(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                                    QStringLiteral("d"));
        KRTDataSourceRelation read = w.relations(0);
        EXPECT_EQ(static_cast<IKRTDataSourceRelation *>(read), &relation);
        // The count is 1 without wrappers; added and read bring it to 3.
        EXPECT_EQ(relation.refs, 3u);
    }
    // Back to 1 once both wrappers are gone: a leaked reference would leave it higher, a surplus
    // Release lower.
    EXPECT_EQ(relation.refs, 1u);
    w.Detach();
}

// Records the cell each setCells hands over.
template <class Matrix, class Cell> class CellSink : public Matrix {
public:
    // Keeps the bare pointer without taking a reference, which is enough because the tests compare
    // addresses and do not call through them.
    void setCells(int32_t, int32_t, Cell *cell) override { handed.push_back(cell); }
    std::vector<Cell *> handed;
};

TEST(KrtWrapperSlots, SetCellsHandsOverTheCellOrNull)
{
    CellSink<KRTFakeDesignMatrix, IKRTDesignCell> design;
    KRTFakeDesignCell designCell;
    KRTDesignMatrix dw(&design, true);
    // An empty wrapper must arrive as a null pointer, and the filled one as the address of the
    // fake itself.
    dw.setCells(0, 0, KRTDesignCell());
    dw.setCells(0, 0, KRTDesignCell(&designCell));
    EXPECT_EQ(design.handed, (std::vector<IKRTDesignCell *>{nullptr, &designCell}));
    dw.Detach();

    CellSink<KRTFakeExtendMatrix, IKRTExtendCell> extend;
    KRTFakeExtendCell extendCell;
    KRTExtendMatrix ew(&extend, true);
    ew.setCells(0, 0, KRTExtendCell());
    ew.setCells(0, 0, KRTExtendCell(&extendCell));
    EXPECT_EQ(extend.handed, (std::vector<IKRTExtendCell *>{nullptr, &extendCell}));
    ew.Detach();
}

} // namespace krtwrapperslots_test
