// The comparison query-data step on the sample's unit models: what reaches the data source, the
// progress through the delegate and the error after each run.
#include "kpricingtest.h"

#include "process/kgetcomparequerydata.h"
#include "process/kworkfolders.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kcomparestep_test {

namespace {

using namespace kpricing;

class PricingCompareQueryStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        kpt::app();
        folder = kce5::fileWorkFolder(kpt::freshDir(QStringLiteral("compare-step")), 0);
        ASSERT_TRUE(kpt::unzipFlat(kpt::fixture(kSample), folder));
        QObject::connect(step.progressDelegate(), &KCompareProgressDelegate::valueChanged,
                         [this](int v) { percents.append(v); });
        QObject::connect(&step, &KGetCompareQueryData::sig_finished, [this] { ++finished; });
    }
    void addNode(const char *id, bool checked)
    {
        auto *node = new KBidNodeData;
        node->bidNodeId = QString::fromUtf8(id);
        node->nodeType = 2;
        node->checked = checked;
        node->modelPath = kce5::findUnitModel(folder, node->bidNodeId);
        source.getFileData()->bidNodes.insert(node->bidNodeId, node);
    }
    QString folder;
    KCompareDataSource source;
    KGetCompareQueryData step;
    QList<int> percents;
    int finished = 0;
};

TEST_F(PricingCompareQueryStep, OneUnitReportsItsShareBelowTheStart)
{
    addNode(kUnitANodeId, true);
    step.setDataSource(&source);
    QMetaObject::invokeMethod(&step, "getData", Qt::DirectConnection);
    EXPECT_EQ(step.error(), 0);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(percents, (QList<int>{18, 3, 5, 7, 9, 10, 12, 14, 16, 100}));
    const KQueryKCEData *q = source.getQueryData();
    ASSERT_EQ(q->bidNodeRecords.size(), 1);
    EXPECT_EQ(q->bidNodeRecords.cbegin().value()->bidNodeId, QString::fromUtf8(kUnitANodeId));
    EXPECT_EQ(q->billItems.size(), 3);
    EXPECT_EQ(q->indexInfos.size(), 1);
    EXPECT_TRUE(q->billItemTitles.isEmpty());
    EXPECT_TRUE(q->measureItems.isEmpty());
    // AddiCode is read in this step.
    bool addi = false;
    for (const KBQItemRecord *i : q->billItems)
        addi = addi || i->code == QString::fromUtf8(kItem3Code);
    EXPECT_TRUE(addi);
}

TEST_F(PricingCompareQueryStep, UncheckedNodesAreReadAndMissingModelsSkipped)
{
    addNode(kUnitANodeId, false);
    addNode(kUnitBNodeId, false);
    auto *none = new KBidNodeData;
    none->modelPath = folder + QStringLiteral("absent.KTB");
    source.getFileData()->bidNodes.insert(QStringLiteral("absent"), none);
    step.setDataSource(&source);
    step.getData();
    EXPECT_EQ(step.error(), 0);
    EXPECT_EQ(source.getQueryData()->bidNodeRecords.size(), 2);
    EXPECT_EQ(percents.first(), 18);
    EXPECT_EQ(percents.last(), 100);
}

TEST_F(PricingCompareQueryStep, TheErrorIsTheLastRunsOwn)
{
    step.getData(); // no data source
    EXPECT_EQ(step.error(), 20);
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(percents.isEmpty());

    // An empty tree reports the start and the end; the earlier 20 does not stay.
    step.setDataSource(&source);
    step.getData();
    EXPECT_EQ(step.error(), 0);
    EXPECT_EQ(finished, 2);
    EXPECT_EQ(percents, (QList<int>{18, 100}));
    EXPECT_TRUE(source.getQueryData()->bidNodeRecords.isEmpty());
}

} // namespace

} // namespace kcomparestep_test
