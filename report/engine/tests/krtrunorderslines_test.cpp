// A report run as a program makes it through the engine library's one export: the Orders/Lines
// table over 250 orders in five cities becomes a container of result pages, saved to a file and
// read back, with progress and cancellation.
#include "ikrtdata.h"
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtmemorydatasource.h"
#include "krtprogressevent.h"
#include "lib/klibraryloader.h"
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
        qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_FONT_DPI", "96");
        static int argc = 1;
        static char name[] = "krtengine_tests";
        static char *argv[] = {name, nullptr};
        if (!qApp)
            new QGuiApplication(argc, argv);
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

const char *const kCities[] = {"Beijing", "Chongqing", "Shanghai", "Shenzhen", "Tianjin"};

// Orders 1..n: order i lies in city (i - 1) mod 5, amounts i * 1.5; one line each of i mod 7 + 1.
void fill(IKRTDataStore *store, int n)
{
    auto *orders = new KRTMemoryDataSource(QStringLiteral("Orders"));
    orders->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    orders->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    orders->addField(QStringLiteral("City"), rfkData, rdtString);
    auto *lines = new KRTMemoryDataSource(QStringLiteral("Lines"));
    lines->addField(QStringLiteral("OrderID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    lines->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    for (int i = 1; i <= n; ++i) {
        orders->addRecord({i, i * 1.5, QString::fromLatin1(kCities[(i - 1) % 5])});
        lines->addRecord({i, i % 7 + 1});
    }
    store->add(orders, QString(), QString());
    store->add(lines, QString(), QString());
}

// Rows: 1 the header repeated on every page, 2 the city, 3 the order, 4 its line, 5 the city's
// total; a page footer showing the page number. Numbers do not wrap, so every row is 18 pixels.
QString templateText()
{
    const char *values[6][5] = {
        {"", "", "", "", ""},
        {"", "", "'City'", "'Order'", "'Amount'"},
        {"", "", "Orders.City", "", ""},
        {"", "", "", "Orders.ID", "Orders.Amount"},
        {"", "", "", "", "Lines.Qty"},
        {"", "", "'Total'", "", ""},
    };
    QString cells;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c)
            cells += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"/>")
                         .arg(c)
                         .arg(r)
                         .arg(QString::fromLatin1(values[r][c]));
    QString footer;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            footer += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"/>")
                          .arg(c)
                          .arg(r)
                          .arg(r == 1 && c == 1 ? QStringLiteral("@PageIndex") : QString());
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Report EngineVersion=\"4.1.0\" Version=\"1.0.0\">"
               "<Pages><PageHeader DisplayType=\"0\"/><PageFooter DisplayType=\"1\"><SamePage>"
               "<Grid ColCount=\"4\" RowCount=\"2\" ReportItemType=\"Grid\"><Cells>%1</Cells></Grid></SamePage></PageFooter></Pages>"
               "<Detail><Grid ColCount=\"5\" RowCount=\"6\" ReportItemType=\"Table\"><Cells>%2</Cells><Regions>"
               "<TableRegion Name=\"Orders\" DataSourceName=\"Orders\" ColCount=\"5\" RowCount=\"1\" AutoTree=\"False\">"
               "<TableHeader RowCount=\"1\"/><TableGroupHeader RowCount=\"1\" GroupExpr=\"City\"/><TableGroupFooter RowCount=\"1\"/>"
               "</TableRegion>"
               "<TableRegion Name=\"Lines\" DataSourceName=\"Lines\" ColCount=\"5\" RowCount=\"1\" Parent=\"Orders\"/>"
               "</Regions></Grid></Detail><Option NumericAutoWrap=\"False\"/>"
               "<PageSetting PaperWidth=\"2100\" PaperHeight=\"2968\" PageMarginBottom=\"150\" PageMarginLeft=\"150\" "
               "PageMarginRight=\"150\" PageMarginTop=\"150\" PaperNum=\"9\"/></Report>")
        .arg(footer, cells);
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
        meta->setXML(templateText());
        fill(store, orders);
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
    // 510 rows after the header, 50 under the repeated header on each page of 1008 pixels.
    ASSERT_EQ(read->pageCount(), 11);
    QStringList first = bodyTexts(KComPtr<IKRTPage>(read->pages(0), true));
    ASSERT_GE(first.size(), 6);
    EXPECT_EQ(first.mid(0, 6), (QStringList{"||", "City|Order|Amount", "Beijing||", "|1|1.5", "||2", "|6|9"}));
    EXPECT_EQ(first.size(), 2 + 50);
    const QStringList last = bodyTexts(KComPtr<IKRTPage>(read->pages(10), true));
    EXPECT_EQ(last, (QStringList{"||", "City|Order|Amount", "||7", "|235|352.5", "||5", "|240|360", "||3", "|245|367.5",
                                 "||1", "|250|375", "||6", "Total||"}));
    // The page footer shows each page's number.
    KComPtr<IKRTPage> lastPage(read->pages(10));
    EXPECT_EQ(lastPage->grids(1)->cells(1, 1)->value(), QStringLiteral("11"));
    EXPECT_EQ(run.progress.texts.last(), QString::fromUtf8("报表完成..."));
    EXPECT_TRUE(run.progress.lastFinal);
    EXPECT_EQ(run.progress.lastPages, 11);
    EXPECT_TRUE(run.progress.texts.contains(QString::fromUtf8("正在分页预览[0]...")));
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
