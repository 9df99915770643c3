// The cost-profession bar widget over a comparison's job data, read back from its chart and legend.
#include "kmxdetailtestsupport.h"

#include "comparecentre/charts/kmxbarchart.h"
#include "comparecentre/charts/kmxbarchartitem.h"
#include "comparecentre/charts/kmxchartlegend.h"
#include "comparecentre/charts/kmxcharttitlebar.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcomparemask.h"
#include "kpricingfixtures.h"

#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxcomparebarwidget_test {

using namespace detailtest;

namespace {

struct BarWidget : ::testing::Test {
    std::unique_ptr<Jobs> jobs;
    QString savedAppPath;

    void SetUp() override
    {
        initApplication();
        loadModel(tradeModel());
        // No first-use files: no guide comes in the way.
        savedAppPath = g_strAppPath;
        g_strAppPath = QStringLiteral("/nonexistent");
        jobs = std::make_unique<Jobs>();
        jobs->add("甲工程", 1000, {record(1, "0101", "土石方工程", 10), record(1, "0102", "主体", 7), record(1, "010201", "梁", 4),
                                   record(1, "0201", "电气", 2)});
        jobs->add("乙工程", 1000, {record(1, "0201", "电气", 5)});
        jobs->add("丙工程", 1000, {});
    }
    void TearDown() override
    {
        jobs.reset();
        KCompareModelManager::freeInstance();
        g_strAppPath = savedAppPath;
    }
};

// Row name → (column → value) of every bar the chart built.
QMap<QString, QMap<QString, double>> readBack(KMXBarChart *chart)
{
    QMap<QString, QMap<QString, double>> rows;
    for (int r = 0; r < chart->builtRows(); ++r) {
        QMap<QString, double> row;
        for (int s = 0; s < chart->builtSeries(); ++s) {
            KMXBarChartItem *item = chart->bar(r, s);
            if (auto *index = qobject_cast<IndexItem *>(item))
                row.insert(index->name(), index->value());
            else if (auto *zero = qobject_cast<IndexZeroItem *>(item))
                row.insert(zero->name(), zero->hasValue() ? 0 : -1);
        }
        rows.insert(chart->rowName(r)->text(), row);
    }
    return rows;
}

// The stand-in's own model in the manager.
struct BarWidgetOverTheStandin : ::testing::Test {
    QString savedAppPath;

    void SetUp() override
    {
        initApplication();
        loadModel(standinModel());
        savedAppPath = g_strAppPath;
        g_strAppPath = QStringLiteral("/nonexistent");
    }
    void TearDown() override
    {
        KCompareModelManager::freeInstance();
        g_strAppPath = savedAppPath;
    }
};

QLabel *barOf(KMXBarChart *chart, int row, int series)
{
    KMXBarChartItem *item = chart->bar(row, series);
    if (auto *index = qobject_cast<IndexItem *>(item))
        return index->bar();
    if (auto *zero = qobject_cast<IndexZeroItem *>(item))
        return zero->box();
    return nullptr;
}

} // namespace

TEST_F(BarWidget, TopLevelTradesPerProjectWithTheirSums)
{
    KMXCompareBarWidget widget(nullptr, jobs->window(), true);
    widget.resize(990, 461);
    widget.show();
    widget.showTrade("分部分项");
    EXPECT_EQ(widget.titleBar()->titleLabel()->text(), "造价专业指标对比");
    EXPECT_EQ(widget.titleBar()->unitLabel()->text(), "(元/m2)");
    // 丙工程 has no records: two rows. A project without a column's records shows a dash there.
    EXPECT_EQ(readBack(widget.chart()), (QMap<QString, QMap<QString, double>>{{"甲工程", {{"建筑工程", 14}, {"安装工程", 2}}},
                                                                              {"乙工程", {{"建筑工程", -1}, {"安装工程", 5}}}}));
    ASSERT_EQ(widget.legend()->entryCount(), 2);
    EXPECT_EQ(widget.legend()->label(0)->text(), "建筑工程");
    EXPECT_EQ(widget.chart()->geometry(), QRect(QPoint(20, 110), QPoint(990 - 21, 461 - 1)));
}

namespace {

// What a person sees of the chart: every bar and row name in its place, and no label besides
// those of the rows it shows.
void expectLaidOut(KMXCompareBarWidget &widget, const char *when)
{
    SCOPED_TRACE(when);
    KMXBarChart *chart = widget.chart();
    ASSERT_GT(chart->builtRows(), 0);
    const int rowHeight = chart->height() / chart->builtRows();
    QSet<const QLabel *> names;
    for (int r = 0; r < chart->builtRows(); ++r) {
        for (QLabel *label : chart->rowName(r)->labels()) {
            EXPECT_TRUE(label->isVisible()) << r;
            EXPECT_GE(label->y(), r * rowHeight) << r;
            EXPECT_LT(label->y(), (r + 1) * rowHeight) << r;
            names.insert(label);
        }
        for (int s = 0; s < chart->builtSeries(); ++s) {
            QLabel *bar = barOf(chart, r, s);
            ASSERT_TRUE(bar) << r << " " << s;
            EXPECT_TRUE(bar->isVisible()) << r << " " << s;
            EXPECT_GE(bar->x(), 110) << r << " " << s;
            EXPECT_GE(bar->y(), r * rowHeight) << r << " " << s;
        }
    }
    // A project's name shows only as its row's name.
    QStringList projects;
    for (int r = 0; r < chart->builtRows(); ++r)
        projects << chart->rowName(r)->text();
    for (const QLabel *label : chart->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->isVisible() && projects.contains(label->text())) {
            EXPECT_TRUE(names.contains(label)) << label->text().toStdString() << " at " << label->x() << "," << label->y();
        }
    }
    // The title whole.
    const QLabel *title = widget.titleBar()->titleLabel();
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << title->text().toStdString();
    EXPECT_TRUE(widget.legend()->label(0)->isVisible());
}

} // namespace

TEST_F(BarWidget, EveryShowIsLaidOutAtOnceTheFirstToo)
{
    KMXCompareBarWidget widget(nullptr, jobs->window(), true);
    widget.resize(990, 461);
    widget.show();
    widget.showTrade("分部分项");
    ASSERT_EQ(widget.chart()->builtSeries(), 2);
    expectLaidOut(widget, "first show");
    widget.showTrade("建筑工程");
    ASSERT_EQ(widget.chart()->builtSeries(), 2);
    EXPECT_EQ(widget.legend()->label(0)->text(), "土石方工程");
    expectLaidOut(widget, "second show");
    widget.resize(900, 461);
    expectLaidOut(widget, "resized");
}

// As the result page holds it: a hidden page of a stack in a window already shown, which had its
// resize while hidden (a picture of the window sends it). The chart is loaded there, then its
// page comes to the front; then the user opens another trade before the event loop has run.
TEST_F(BarWidget, LoadedOnAHiddenPageItIsLaidOutWhenItsPageShows)
{
    QWidget window;
    auto *stack = new QStackedLayout(&window);
    auto *front = new QWidget;
    auto *widget = new KMXCompareBarWidget(nullptr, jobs->window(), true);
    widget->setFixedSize(990, 461);
    stack->addWidget(front);
    stack->addWidget(widget);
    window.resize(990, 461);
    window.show();
    QCoreApplication::sendPostedEvents();
    window.grab();
    widget->showTrade("分部分项");
    stack->setCurrentIndex(1);
    QCoreApplication::sendPostedEvents();
    expectLaidOut(*widget, "its page shown");
    widget->showTrade("建筑工程");
    expectLaidOut(*widget, "another trade");
}

TEST_F(BarWidget, ALegendEntryHidesAndShowsItsColumnAndColoursFollowTheSeries)
{
    KMXCompareBarWidget widget(nullptr, jobs->window(), true);
    widget.resize(990, 461);
    widget.show();
    widget.showTrade("分部分项");
    widget.resize(991, 461);
    // Stored colours draw blue first: series 1 (1493ff... of the palette's second entry).
    const QString second = barOf(widget.chart(), 0, 1)->styleSheet();
    EXPECT_TRUE(second.contains("rgb(101,209,222)")) << qPrintable(second);

    QTest::mousePress(widget.legend()->label(0), Qt::LeftButton);
    ASSERT_EQ(widget.chart()->builtSeries(), 1);
    EXPECT_EQ(readBack(widget.chart()).value("甲工程").keys(), QStringList{"安装工程"});
    // The remaining column keeps its own colour.
    EXPECT_EQ(barOf(widget.chart(), 0, 0)->styleSheet(), second);
    EXPECT_EQ(widget.legend()->currentColour(0), KMXChartLegend::offColour());

    QTest::mousePress(widget.legend()->label(0), Qt::LeftButton);
    ASSERT_EQ(widget.chart()->builtSeries(), 2);
    EXPECT_EQ(barOf(widget.chart(), 0, 1)->styleSheet(), second);
    EXPECT_TRUE(barOf(widget.chart(), 0, 0)->styleSheet().contains("rgb(0,96,146)"));
}

TEST_F(BarWidget, BarClicksNameTheColumnOnlyWhenClickable)
{
    for (bool clickable : {true, false}) {
        KMXCompareBarWidget widget(nullptr, jobs->window(), clickable);
        widget.resize(990, 461);
        widget.show();
        widget.showTrade("分部分项");
        widget.resize(991, 461);
        QSignalSpy selected(&widget, &KMXCompareBarWidget::itemSelected);
        QTest::mouseClick(barOf(widget.chart(), 0, 1), Qt::LeftButton);
        if (clickable) {
            ASSERT_EQ(selected.count(), 1);
            EXPECT_EQ(selected.at(0).at(0).toString(), "安装工程");
        } else {
            EXPECT_EQ(selected.count(), 0);
        }
    }
}

// The stand-in's own comparison model over the price indices its template reply gives the sample
// pricing file (13 bills), as the comparison centre shows two projects of that file.
TEST_F(BarWidgetOverTheStandin, TheSamplesPriceIndicesGiveEachProjectItsBar)
{
    // The kind-6 elements of the reply case for bill pricing (project type 1).
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-commonpbsdata.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonArray elements;
    for (const QJsonValue &c : QJsonDocument::fromJson(file.readAll()).object().value("cases").toArray())
        if (c.toObject().value("query").toObject().value("projecttype").toString() == "1")
            for (const QJsonValue &m : c.toObject().value("body").toObject().value("Data").toObject().value("6").toObject())
                elements = m.toObject().value("pbselement").toArray();
    ASSERT_FALSE(elements.isEmpty());

    // The amounts the file gives those elements: fee item 1 the project's total, bill code 0101
    // the two units' first items (300000 + 200000 = 500000); nothing else is valued.
    auto amountOf = [](const QJsonObject &e) {
        const QString dim = e.value("dimname").toString(), option = e.value("dimoptionvalue").toString();
        if (dim == "费用项" && option == "1")
            return kpricing::kProjectAmount;
        if (dim == "清单编码" && option == "0101")
            return kpricing::kUnitAItem1Amount + kpricing::kUnitBItem1Amount;
        return -1.0;
    };
    auto records = [&](double area) {
        QList<KMatchResultChildRecord *> list;
        for (const QJsonValue &v : elements)
            if (const double amount = amountOf(v.toObject()); amount >= 0)
                list << record(1, v["pbselementcode"].toString(), v["pbselementname"].toString(), amount / area);
        return list;
    };
    // The same file twice, the second given half the area.
    Jobs jobs;
    jobs.add("示例工程", 1000, records(1200), kpricing::kBqEstiStyle);
    jobs.add("示例工程（二）", 1000, records(600), kpricing::kBqEstiStyle);

    KMXCompareBarWidget widget(nullptr, jobs.window(), true);
    widget.resize(990, 461);
    widget.show();
    widget.showTrade("分部分项");
    widget.resize(991, 461);

    // The model files the 13 bills' 土石方工程 under the top-level trade 建筑工程; the project total
    // is no element of it. 500000 / 1200 = 416.67 and 500000 / 600 = 833.33.
    ASSERT_EQ(widget.chart()->builtSeries(), 1);
    EXPECT_EQ(widget.tradeDataSource()->seriesName(0), "建筑工程");
    ASSERT_EQ(widget.chart()->builtRows(), 2);
    QMap<QString, QString> texts;
    QMap<QString, int> widths;
    for (int r = 0; r < 2; ++r) {
        auto *item = qobject_cast<IndexItem *>(widget.chart()->bar(r, 0));
        ASSERT_TRUE(item) << r;
        EXPECT_TRUE(item->bar()->isVisible()) << r;
        texts.insert(widget.chart()->rowName(r)->text(), item->valueLabel()->text());
        widths.insert(widget.chart()->rowName(r)->text(), item->bar()->width());
    }
    EXPECT_EQ(texts, (QMap<QString, QString>{{"示例工程", "416.67"}, {"示例工程（二）", "833.33"}}));
    EXPECT_GT(widths.value("示例工程"), 0);
    EXPECT_GT(widths.value("示例工程（二）"), widths.value("示例工程"));
    ASSERT_EQ(widget.legend()->entryCount(), 1);
    EXPECT_EQ(widget.legend()->label(0)->text(), "建筑工程");
}

} // namespace kmxcomparebarwidget_test
