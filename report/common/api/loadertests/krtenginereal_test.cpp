// A program's first use of the report API: the real engine found beside this library, a
// template changed through a band cell, and every object released again.
#include "kinterfaceobject.h"
#include "krtengineloader.h"
#include "kxpengineinterfaces.h"
#include <gtest/gtest.h>

namespace krtenginereal_test {

// The references held on an engine object (AddRef answers a flag, not the count).
int32_t countOf(IUnknown *object)
{
    auto *counted = dynamic_cast<KInterfaceObject *>(object);
    return counted ? counted->refCount() : -1;
}

TEST(KrtEngineLoadsReal, BandCellChangeReachesTheTemplateXml)
{
    KRTEngine engine = krtEngine(QString());
    ASSERT_FALSE(engine.isNull());
    KRTMetaData report = engine.createMetaData(ritGrid);
    KRTDataStore store = engine.createDataStore();
    KRTParameters parameters = engine.createParameters();
    KRTPageContainer pages = engine.createPageContainer();
    ASSERT_FALSE(report.isNull());
    ASSERT_FALSE(store.isNull());
    ASSERT_FALSE(parameters.isNull());
    ASSERT_FALSE(pages.isNull());
    for (IUnknown *made : {static_cast<IUnknown *>(static_cast<IKRTMetaData *>(report)),
                           static_cast<IUnknown *>(static_cast<IKRTDataStore *>(store)),
                           static_cast<IUnknown *>(static_cast<IKRTParameters *>(parameters)),
                           static_cast<IUnknown *>(static_cast<IKRTPageContainer *>(pages))})
        EXPECT_EQ(countOf(made), 1);

    KRTDetailBand body = report.body();
    ASSERT_FALSE(body.isNull());
    KRTDesignMatrix matrix = body.designMatrix();
    const int32_t matrixRefs = countOf(matrix);
    body.insertRows(matrix.rowCount(), 1);
    body.insertCols(matrix.colCount(), 1);
    const int32_t col = matrix.colCount() - 1, row = matrix.rowCount() - 1;
    KRTDesignCell cell = body.cell(col, row);
    ASSERT_FALSE(cell.isNull());
    EXPECT_EQ(countOf(matrix), matrixRefs);
    EXPECT_EQ(static_cast<IKRTDesignCell *>(cell), static_cast<IKRTDesignCell *>(matrix.cells(col, row)));
    cell.setValueExpr(QStringLiteral("'合计工程量'"));
    EXPECT_EQ(body.cell(col, row).valueExpr(), QStringLiteral("'合计工程量'"));
    EXPECT_TRUE(report.xML().contains(QStringLiteral("合计工程量")));
}

TEST(KrtEngineLoadsReal, ExpressionEngineHandleHoldsItsOwnReference)
{
    KRTEngine engine = krtEngine(QString());
    IKXPEngine *raw = static_cast<IKRTEngine *>(engine)->getKXPEngine();
    ASSERT_NE(raw, nullptr);
    const int32_t before = countOf(raw);
    {
        KXPEngine handle = engine.getKXPEngine();
        EXPECT_EQ(handle.intf(), raw);
        EXPECT_EQ(countOf(raw), before + 1);
    }
    // The handle gave back only what it added: the shared engine stays alive and counted alike.
    EXPECT_EQ(countOf(raw), before);
}

} // namespace krtenginereal_test
