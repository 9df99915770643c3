// The wrapper operations that do more than forward one call, over the counting fakes.
#include "krterrors.h"
#include "krtfakes.h"
#include "krtwrappers.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtwrapperextras_test {

// cell on a band wrapper is a two-step call: it fetches the design matrix, asks it for the cell
// and drops the matrix again. One loop covers the three wrapper classes, as the fakes differ in
// type but share the kind of results map from which they answer.
TEST(KrtWrapperExtras, BandCellAsksTheDesignMatrixAndLeavesItsCount)
{
    KRTFakeBand band;
    KRTFakeDetailBand detail;
    KRTFakePageBand page;
    struct Case {
        const char *name;
        std::map<std::string, void *> *results;
        std::function<KRTDesignCell(int32_t, int32_t)> cell;
    };
    // Each wrapper only borrows its fake (the flag form adds no reference).
    KRTBand w1(&band, true);
    KRTDetailBand w2(&detail, true);
    KRTPageBand w3(&page, true);
    const Case cases[] = {
        {"KRTBand", &band.results, [&](int32_t c, int32_t r) { return w1.cell(c, r); }},
        {"KRTDetailBand", &detail.results, [&](int32_t c, int32_t r) { return w2.cell(c, r); }},
        {"KRTPageBand", &page.results, [&](int32_t c, int32_t r) { return w3.cell(c, r); }},
    };
    for (const Case &c : cases) {
        KRTFakeLog log;
        KRTFakeDesignMatrix matrix(&log);
        KRTFakeDesignCell cell;
        (*c.results)["designMatrix"] = static_cast<IKRTDesignMatrix *>(&matrix);
        // The map holds void pointers, so the cast to the interface fixes the address that the
        // fake later hands out.
        matrix.results["cells"] = static_cast<IKRTDesignCell *>(&cell);
        {
            // The inner block ends the life of got before the counts are read.
            KRTDesignCell got = c.cell(4, 7);
            EXPECT_EQ(static_cast<IKRTDesignCell *>(got), &cell) << c.name;
        }
        EXPECT_EQ(matrix.refs, 1u) << c.name;
        // The log shows the order too: the matrix is held while cells runs and released once
        // afterwards.
        EXPECT_EQ(log.calls, QStringList({"AddRef", "cells", "Release"})) << c.name;
        // The cell's wrapper adds a reference and, holding a child of its parent, keeps it.
        EXPECT_EQ(cell.refs, 2u) << c.name;
    }
    // The wrappers added no reference at construction, so they must let go of the fakes without
    // releasing one.
    w1.Detach();
    w2.Detach();
    w3.Detach();
}

class WritingBuilder : public KRTFakePageBuilder {
public:
    // The raw pointer is written without adding a reference; the count of 2 seen below comes from
    // the caller's wrapper taking its own.
    void extend(IKRTExtendMatrix **out) override { *out = written; }
    void compile(IKRTMetaData *) override { krtError(QStringLiteral("编译失败")); }
    IKRTExtendMatrix *written = nullptr;
};

TEST(KrtWrapperExtras, ExtendFillsTheCallersWrapper)
{
    WritingBuilder fake;
    KRTPageBuilder builder(&fake, true);
    // The fakes are declared before out, so out is destroyed first and still has live objects to
    // release.
    KRTFakeExtendMatrix first, second;
    KRTExtendMatrix out;

    fake.written = &first;
    builder.extend(out);
    EXPECT_EQ(static_cast<IKRTExtendMatrix *>(out), &first);
    EXPECT_EQ(first.refs, 2u);
    // Into the same matrix nothing changes.
    builder.extend(out);
    EXPECT_EQ(first.refs, 2u);
    // Into another one the old one goes.
    fake.written = &second;
    builder.extend(out);
    EXPECT_EQ(static_cast<IKRTExtendMatrix *>(out), &second);
    EXPECT_EQ(first.refs, 1u);
    EXPECT_EQ(second.refs, 2u);
    // A builder that writes none leaves the wrapper null.
    fake.written = nullptr;
    builder.extend(out);
    EXPECT_TRUE(out.isNull());
    EXPECT_EQ(second.refs, 1u);
    builder.Detach();
}

class RaisingContainers : public KRTFakePageContainers {
public:
    void add(IKRTPageContainer *) override { krtError(QStringLiteral("加入失败")); }
};

TEST(KrtWrapperExtras, ByValueArgumentsAreReleasedWhenTheEngineRaises)
{
    WritingBuilder fakeBuilder;
    RaisingContainers fakeContainers;
    KRTFakeMetaData meta;
    KRTFakePageContainer container;
    KRTPageBuilder builder(&fakeBuilder, true);
    KRTPageContainers containers(&fakeContainers, true);
    {
        KRTMetaData m(&meta);
        KRTPageContainer c(&container);
        EXPECT_THROW(builder.compile(m), KRTException);
        EXPECT_THROW(containers.add(c), KRTException);
        // One reference is the fake's own and one is held by m. The copy passed by value has
        // already been released during unwinding; a lost release would read 3.
        EXPECT_EQ(meta.refs, 2u);
        EXPECT_EQ(container.refs, 2u);
    }
    EXPECT_EQ(meta.refs, 1u);
    EXPECT_EQ(container.refs, 1u);
    builder.Detach();
    containers.Detach();
}

} // namespace krtwrapperextras_test
