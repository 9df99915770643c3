// The page builder: its inputs and their checks, who keeps which extended matrix after a run,
// the process-wide cancel flag, one run per process, and cancelling a run from another thread.
#include "krtattribs.h"
#include "krterrors.h"
#include "krtpagingfixture.h"
#include <QMutex>
#include <QWaitCondition>
#include <functional>
#include <thread>

namespace krtpagebuilder_test {

using namespace krtpagingfixture;

QString raisedBy(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

TEST(ReportPageBuilder, ExtendChecksTheStoreThenTheParametersThenTheTemplate)
{
    Report report(3, 3);
    const struct {
        bool store, params, meta;
        const char *message;
    } cases[] = {
        {false, false, false, "DataStore不能为空"},
        {false, true, true, "DataStore不能为空"},
        {true, false, false, "Parameters不能为空"},
        {true, true, false, "MetaData不能为空"},
    };
    for (const auto &c : cases) {
        KComPtr<CKRTPageBuilder> b(new CKRTPageBuilder);
        b->setDataStore(c.store ? static_cast<IKRTDataStore *>(report.store) : nullptr);
        b->setParameters(c.params ? static_cast<IKRTParameters *>(report.params) : nullptr);
        b->setMetaData(c.meta ? static_cast<IKRTMetaData2 *>(report.meta) : nullptr);
        IKRTExtendMatrix *out = nullptr;
        EXPECT_EQ(raisedBy([&] { b->extend(&out); }), QString::fromUtf8(c.message));
        EXPECT_EQ(raisedBy([&] { b->compile(static_cast<IKRTMetaData2 *>(report.meta)); }), QString::fromUtf8(c.message));
        EXPECT_EQ(out, nullptr);
    }
}

TEST(ReportPageBuilder, SettersKeepTheEngineObjectsAndCountTheirReferences)
{
    Report report(2, 2);
    KComPtr<CKRTPageBuilder> b(new CKRTPageBuilder);
    EXPECT_TRUE(b->canceled());
    IKRTAttribs *attribs = b->attribs();
    ASSERT_NE(attribs, nullptr);
    EXPECT_EQ(attribs->items(0)->name(), "DefEmptyRowHeight");
    EXPECT_EQ(attribs->items(0)->asInteger(), 18);
    EXPECT_EQ(attribs->items(1)->name(), "UseDefEmptyRowHeight");
    EXPECT_TRUE(attribs->items(1)->asBoolean());
    EXPECT_EQ(b->dataStore(), nullptr);
    b->setDataStore(report.store);
    b->setDataStore(report.store);
    IKRTDataStore *store = b->dataStore();
    EXPECT_EQ(store, static_cast<IKRTDataStore *>(report.store));
    store->Release();
    // The report's, its builder's and this builder's, however often it was set.
    EXPECT_EQ(report.store->refCount(), 3);
    b->setDataStore(nullptr);
    EXPECT_EQ(b->dataStore(), nullptr);
}

TEST(ReportPageBuilder, ExecuteKeepsTheCallersMatrixAndDestroysItsOwn)
{
    MirrorCompiler compiler;
    Report report(3, 4);
    const int before = CountedMatrix::live();
    {
        KComPtr<CKRTExtendMatrix> given = report.extend();
        EXPECT_TRUE(report.run(given));
        IKRTExtendMatrix *held = report.builder->extendMatrixEx();
        EXPECT_EQ(held, static_cast<IKRTExtendMatrix2 *>(given));
        held->Release();
    }
    // The builder still holds the caller's matrix after the caller let go.
    EXPECT_EQ(CountedMatrix::live(), before + 1);
    EXPECT_EQ(report.pages(), 1);
    // Its own matrix goes once paging completes; so does the caller's it held.
    EXPECT_TRUE(report.run(nullptr));
    EXPECT_EQ(report.builder->extendMatrixEx(), nullptr);
    EXPECT_EQ(CountedMatrix::live(), before);
    EXPECT_TRUE(report.builder->canceled());
    EXPECT_EQ(report.pages(), 2);
}

TEST(ReportPageBuilder, ACancelledRunKeepsItsMatrixAndANewBuilderClearsTheFlag)
{
    MirrorCompiler compiler;
    Report report(3, 4);
    const int before = CountedMatrix::live();
    report.builder->setCanceled(true);
    EXPECT_TRUE(krtpaging::cancelFlag());
    EXPECT_FALSE(report.run(nullptr));
    EXPECT_FALSE(report.builder->canceled());
    IKRTExtendMatrix *kept = report.builder->extendMatrixEx();
    ASSERT_NE(kept, nullptr);
    kept->Release();
    EXPECT_EQ(CountedMatrix::live(), before + 1);
    // The first page row was started, nothing placed on it.
    ASSERT_EQ(report.pages(), 1);
    EXPECT_EQ(report.grid(0, 2)->rowCount(), 0);
    { KComPtr<CKRTPageBuilder> fresh(new CKRTPageBuilder); }
    EXPECT_FALSE(krtpaging::cancelFlag());
    EXPECT_TRUE(report.run(nullptr));
    EXPECT_EQ(CountedMatrix::live(), before);
}

// Hears the pages ask for a new paper, with how many pages they hold then.
struct PaperSink : KInterfaceObject, IKRTAllocNewPaperEvent {
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void allocNewPaper(IKRTPageContainer *pages) override
    {
        told << pages;
        counts << pages->pageCount();
    }
    QList<IKRTPageContainer *> told;
    QList<int> counts;
};

TEST(ReportNewPaper, EveryRunTellsThePagesPaperSourceOnceItHasFilledThem)
{
    MirrorCompiler compiler;
    Report report(3, 4);
    KComPtr<PaperSink> sink(new PaperSink);
    report.container->setOnAllocNewPaper(sink);
    EXPECT_TRUE(report.run(nullptr));
    // A cancelled run tells of the pages made so far.
    report.builder->setCanceled(true);
    EXPECT_FALSE(report.run(nullptr));
    report.builder->setCanceled(false);
    EXPECT_EQ(sink->told, (QList<IKRTPageContainer *>{report.container, report.container}));
    EXPECT_EQ(sink->counts, (QList<int>{1, 2}));
    report.container->setOnAllocNewPaper(nullptr);
}

TEST(ReportPageBuilder, ExecuteWithoutAContainerOrASecondRunAtOnceIsARefusal)
{
    Report report(2, 3);
    KComPtr<CKRTPageBuilder> b(new CKRTPageBuilder);
    KComPtr<CKRTExtendMatrix> m = report.extend();
    EXPECT_EQ(raisedBy([&] { b->execute(m); }), QString::fromUtf8("PageContainer不能为空"));
    // Without the compiler a run that must build its own matrix says so.
    MirrorCompiler compiler;
    krtpaging::compilerHooks().createTranslator = nullptr;
    EXPECT_EQ(raisedBy([&] { report.run(nullptr); }), "the report compiler is not available");
    // A run from inside a run's progress report is refused and leaves the first run whole.
    MirrorCompiler again;
    ProgressLog log;
    QString inner;
    log.onProgress = [&](const QString &text) {
        if (text.startsWith(QString::fromUtf8("正在分页预览")))
            inner = raisedBy([&] { b->setPageContainer(report.container); b->execute(m); });
    };
    report.builder->setOnProgress(&log);
    EXPECT_TRUE(report.run(report.extend()));
    EXPECT_EQ(inner, QString::fromUtf8("另一个报表正在生成，不能同时生成两个报表"));
    EXPECT_EQ(report.pages(), 1);
    EXPECT_EQ(raisedBy([&] { b->execute(m); }), QStringLiteral("<nothing raised>"));
}

TEST(ReportPageBuilder, CancelFromAnotherThread)
{
    // One row a page; the hundredth page's report hands the cancel to another thread and waits
    // until it has been given.
    MirrorCompiler compiler([](CKRTExtendMatrix *m, int row) {
        for (int c = 1; c < m->colCount(); ++c)
            if (CKRTExtendCell *cell = m->extCell(c, row))
                cell->setAsString(QStringLiteral("r%1c%2!").arg(row).arg(c));
    });
    Report report(3, 151);
    report.paper(2540, 106, 0);
    QMutex lock;
    QWaitCondition changed;
    bool asked = false;
    bool given = false;
    std::thread canceller([&] {
        QMutexLocker hold(&lock);
        while (!asked)
            changed.wait(&lock);
        report.builder->setCanceled(true);
        given = true;
        changed.wakeAll();
    });
    ProgressLog log;
    log.onProgress = [&](const QString &text) {
        if (text != QString::fromUtf8("正在分页预览[100]..."))
            return;
        QMutexLocker hold(&lock);
        asked = true;
        changed.wakeAll();
        while (!given)
            changed.wait(&lock);
    };
    report.builder->setOnProgress(&log);
    const bool completed = report.run(nullptr);
    {
        // A run that never reached the hundredth page still lets the other thread go.
        QMutexLocker hold(&lock);
        asked = true;
        changed.wakeAll();
    }
    canceller.join();
    EXPECT_FALSE(completed);
    EXPECT_FALSE(report.builder->canceled());
    // The page row that reported is made and takes its row; the next row stops the run.
    ASSERT_EQ(report.pages(), 101);
    EXPECT_EQ(firstColumn(report.grid(99, 2)), (QStringList{QString(), QStringLiteral("r100c1!")}));
    EXPECT_EQ(firstColumn(report.grid(100, 2)), (QStringList{QString(), QStringLiteral("r101c1!")}));
    EXPECT_EQ(log.texts.last(), QString::fromUtf8("报表完成..."));
    EXPECT_TRUE(log.finals.last());
    EXPECT_EQ(log.lastPages, 101);
    EXPECT_FALSE(log.texts.contains(QString::fromUtf8("计算页眉页脚...")));
}

} // namespace krtpagebuilder_test
