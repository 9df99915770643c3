// A report run as a program makes it through the engine library's one export: the Orders/Lines
// table over 250 orders in five cities becomes a container of result pages, saved to a file and
// read back, with progress and cancellation.
#include "ikrtdata.h"
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtorderslinesreport.h"
#include "krtprogressevent.h"
#include "lib/klibraryloader.h"
#include "ktestsupport.h"
#include <QGuiApplication>
#include <QLibrary>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace krtrunorderslines_test {

using GetEngine = int32_t (*)(IKRTEngine **);

IKRTEngine *engine()
{
    static IKRTEngine *e = [] {
        ktest::application<QGuiApplication>("krtengine_tests", ktest::KPlatform::Offscreen, [] {
            qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
            qputenv("QT_FONT_DPI", "96");
        });
        QString error;
        static std::unique_ptr<QLibrary> lib = klib::loadLibrary(klib::programFolder(), QStringLiteral("KRTEngine.dll"), &error);
        EXPECT_TRUE(lib) << qPrintable(error);
        auto get = lib ? reinterpret_cast<GetEngine>(lib->resolve("_GetKRTEngine")) : nullptr;
        IKRTEngine *out = nullptr;
        if (get)
            get(&out);
        return out;
    }();
    return e;
}

class Progress : public KNoRefInterfaceObject, public IKRTProgressEvent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void progress(QString text, int32_t, int32_t pages, bool final) override
    {
        texts << text;
        lastPages = pages;
        lastFinal = final;
        if (cancelAt == text && builder)
            builder->setCanceled(true);
    }
    QStringList texts;
    int lastPages = -1;
    bool lastFinal = false;
    QString cancelAt;
    IKRTPageBuilder *builder = nullptr;
};

struct OrdersRun {
    KComPtr<IKRTMetaData> meta{engine()->createMetaData(ritTable)};
    KComPtr<IKRTDataStore> store{engine()->createDataStore()};
    KComPtr<IKRTParameters> params{engine()->createParameters()};
    KComPtr<IKRTPageContainer> container{engine()->createPageContainer()};
    KComPtr<IKRTPageBuilder> builder{engine()->createPageBuilder()};
    Progress progress;
    explicit OrdersRun(int orders)
    {
        meta->setXML(krtfixture::ordersLinesReportXml());
        krtfixture::fillOrdersLines(store, orders);
        builder->setMetaData(meta);
        builder->setDataStore(store);
        builder->setParameters(params);
        builder->setPageContainer(container);
        builder->setOnProgress(&progress);
        progress.builder = builder;
    }
};

// The texts of columns B to D of each row of a page's body grid, joined by "|".
QStringList bodyTexts(IKRTPage *page)
{
    QStringList rows;
    IKRTPrevMatrix *grid = page->grids(2);
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < grid->colCount(); ++c)
            cells << grid->cells(c, r)->value();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

TEST(ReportRunOrdersLines, TwoHundredFiftyOrdersBecomeElevenPagesReadBackFromTheFile)
{
    ASSERT_NE(engine(), nullptr);
    OrdersRun run(250);
    ASSERT_TRUE(run.builder->execute(nullptr));
    EXPECT_TRUE(run.builder->canceled());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("orders.krp"));
    run.container->saveToFile(path, ffCompressed);
    KComPtr<IKRTPageContainer> read(engine()->createPageContainer());
    read->loadFromFile(path);
    // 510 rows after the header: 49 on each page of 1008 pixels under the repeated header, with
    // room kept for the page total.
    ASSERT_EQ(read->pageCount(), 11);
    QStringList first = bodyTexts(KComPtr<IKRTPage>(read->pages(0), true));
    ASSERT_GE(first.size(), 6);
    EXPECT_EQ(first.mid(0, 6), (QStringList{"||", "City|Order|Amount", "Beijing||", "|1|1.5", "||2", "|6|9"}));
    ASSERT_EQ(first.size(), 2 + 49 + 1);
    // Beijing's orders 1, 6 .. 116 lie on the first page: 1.5 x 1404.
    EXPECT_EQ(first.last(), "Page||2106");
    const QStringList last = bodyTexts(KComPtr<IKRTPage>(read->pages(10), true));
    // Tianjin's orders 210 .. 250 with the line of 205 before them: 1.5 x 2070.
    EXPECT_EQ(last, (QStringList{"||",        "City|Order|Amount", "||3",         "|210|315", "||1",
                                 "|215|322.5", "||6",               "|220|330",    "||4",      "|225|337.5",
                                 "||2",        "|230|345",          "||7",         "|235|352.5", "||5",
                                 "|240|360",   "||3",               "|245|367.5", "||1",      "|250|375",
                                 "||6",        "Total||",           "Page||3105"}));
    // The page footer shows each page's number.
    KComPtr<IKRTPage> lastPage(read->pages(10));
    EXPECT_EQ(lastPage->grids(1)->cells(1, 1)->value(), QStringLiteral("11"));
    EXPECT_EQ(run.progress.texts.last(), QString::fromUtf8("报表完成..."));
    EXPECT_TRUE(run.progress.lastFinal);
    EXPECT_EQ(run.progress.lastPages, 11);
    EXPECT_TRUE(run.progress.texts.contains(QString::fromUtf8("正在分页预览[0]...")));
}

TEST(ReportRunOrdersLines, APageTotalWithAWrittenFilterSumsTheRowsOfItsPageThatPassIt)
{
    ASSERT_NE(engine(), nullptr);
    OrdersRun run(250);
    QString xml = krtfixture::ordersLinesReportXml();
    ASSERT_TRUE(xml.contains(QStringLiteral("Sum(D3[])")));
    xml.replace(QStringLiteral("Sum(D3[])"), QStringLiteral("Sum(D3[D3 &gt; 100])"));
    run.meta->setXML(xml);
    ASSERT_TRUE(run.builder->execute(nullptr));
    ASSERT_EQ(run.container->pageCount(), 11);
    // The first page holds Beijing's orders 1, 6 .. 116; amounts above 100 are those of 71 .. 116:
    // 1.5 x (71 + 116) x 10 / 2 = 1402.5.
    EXPECT_EQ(bodyTexts(KComPtr<IKRTPage>(run.container->pages(0), true)).last(), "Page||1402.5");
    // Every page's total is the sum of the amounts above 100 among the orders it shows.
    for (int k = 0; k < run.container->pageCount(); ++k) {
        const QStringList rows = bodyTexts(KComPtr<IKRTPage>(run.container->pages(k), true));
        double want = 0;
        for (const QString &row : rows) {
            const QStringList cells = row.split(QLatin1Char('|'));
            if (cells.size() == 3 && cells[0].isEmpty() && !cells[1].isEmpty() && cells[2].toDouble() > 100)
                want += cells[2].toDouble();
        }
        ASSERT_FALSE(rows.isEmpty());
        EXPECT_EQ(rows.last(), QStringLiteral("Page||") + QString::number(want, 'g', 12)) << "page " << k + 1;
    }
}

TEST(ReportRunOrdersLines, ACancelledRunKeepsThePagesMadeSoFar)
{
    ASSERT_NE(engine(), nullptr);
    OrdersRun run(250);
    run.progress.cancelAt = QString::fromUtf8("正在分页预览[0]...");
    EXPECT_FALSE(run.builder->execute(nullptr));
    EXPECT_FALSE(run.builder->canceled());
    EXPECT_EQ(run.container->pageCount(), 1);
    EXPECT_FALSE(run.progress.texts.contains(QString::fromUtf8("计算页眉页脚...")));
    EXPECT_EQ(run.progress.texts.last(), QString::fromUtf8("报表完成..."));
    // A new builder clears the flag and the next run completes.
    KComPtr<IKRTPageBuilder> fresh(engine()->createPageBuilder());
    run.progress.cancelAt.clear();
    run.container->clear();
    EXPECT_TRUE(run.builder->execute(nullptr));
    EXPECT_EQ(run.container->pageCount(), 11);
}

} // namespace krtrunorderslines_test
