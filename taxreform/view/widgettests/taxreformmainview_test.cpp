// The result page, the main view and the library's entries as a user meets them, offscreen:
// hand-made projects on the real template for the page rules, the worker's real steps for the
// failures shown, message boxes answered through the modal seam.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "modal/kmodal.h"
#include "result/viewygzresult.h"
#include "view/viewygzmain.h"
#include "ktestsupport.h"
#include "taxreformseam.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace taxreformmainview_test {

using taxreformseam::application;

// The message boxes the seam was handed, as their texts.
struct Seam {
    QStringList boxes;
    Seam()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                boxes << box->text();
            return QMessageBox::Ok;
        });
    }
    ~Seam() { kmodal::setModalAnswerer({}); }
};

using taxreformseam::Delegate;
using taxreformseam::View;

KTBTable dbTable(const KTBModel &model, const char *name) { return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name)); }

void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

void setProjectInfo(YGZProject *project, const QString &province, const QString &name, double area)
{
    const QVariantMap info{{"FloorArea", area}, {"ProjectName", name}, {"Province", province}};
    const KTBTable infos = dbTable(project->ygzModel(), "ProjectInfo");
    if (infos.recordCount() == 0)
        addRow(project->ygzModel(), "ProjectInfo", info);
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        infos.records(0).setValue(it.key(), it.value());
}

void shot(QWidget &widget, const char *name)
{
    const QByteArray folder = qgetenv("KTR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    widget.show();
    widget.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

QStringList tableNames(const QJsonObject &json)
{
    QStringList names;
    for (const QJsonValue &t : json.value(QLatin1String("analysisTables")).toArray())
        names << t.toObject().value(QLatin1String("tableName")).toString();
    return names;
}

class TaxReformMainViewUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        YGZProject::setApplicationFolder(app.path());
        QDir().mkpath(app.path() + QStringLiteral("/BJ"));
    }
    void TearDown() override
    {
        YProjectHandler::setStepHook({});
        for (auto &p : projects)
            p->clear();
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    YGZProject *handMade(const QString &province, const QString &name = QStringLiteral("工程"), double area = 100)
    {
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *project = projects.back().get();
        project->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        project->prepareWorkFolder();
        setProjectInfo(project, province, name, area);
        project->loadProvinceConfig(app.path() + QStringLiteral("/BJ/"));
        return project;
    }
    // A view waiting for files, on a project of the template with this province.
    std::unique_ptr<View> viewOn(const QString &province, double area = 100)
    {
        auto view = std::make_unique<View>(nullptr, QString(), true);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->openFiles(app.path() + QStringLiteral("/none.KCE5"));
        setProjectInfo(view->project(), province, QStringLiteral("工程"), area);
        return view;
    }
    ktaxreform::ApplicationFolder app;
    std::vector<std::unique_ptr<YGZProject>> projects;
};

// Which navigation entries show, the fourth entry's text and table name, the page shown.
TEST_F(TaxReformMainViewUi, ResultPageEntriesPerProvinceAndName)
{
    const struct {
        const char *province;
        const char *name;
        bool infoShown;
        bool inputTaxShown;
        const char *inputTaxText;
        const char *fourthTable;
        int page;
    } cases[] = {
        {"北京", "工程", true, true, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 0},
        {"重庆", "工程", true, false, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 0},
        {"辽宁", "工程", true, false, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 0},
        {"河北", "工程", true, false, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 0},
        {"山西", "工程", true, false, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 0},
        {"湖北", "工程", true, true, "·甲供材料除税分析表", "甲供材料除税分析表", 0},
        {"河北", "河北某办公楼", false, false, "·不可抵扣进项税分析表", "不可抵扣进税项分析表", 1},
    };
    for (const auto &c : cases) {
        ViewYGZResult page;
        page.setProject(handMade(QString::fromUtf8(c.province), QString::fromUtf8(c.name)));
        page.show();
        EXPECT_EQ(page.textLabel(0)->isVisible(), c.infoShown) << c.province << c.name;
        EXPECT_EQ(page.markerLabel(0)->isVisible(), c.infoShown) << c.province << c.name;
        EXPECT_EQ(page.textLabel(4)->isVisible(), c.inputTaxShown) << c.province << c.name;
        EXPECT_EQ(page.markerLabel(4)->isVisible(), c.inputTaxShown) << c.province << c.name;
        for (int i = 1; i < 4; ++i)
            EXPECT_TRUE(page.textLabel(i)->isVisible()) << c.province << i;
        EXPECT_EQ(page.textLabel(4)->text(), QString::fromUtf8(c.inputTaxText)) << c.province;
        EXPECT_EQ(page.currentPage(), c.page) << c.province << c.name;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(!page.markerLabel(i)->pixmap(Qt::ReturnByValue).isNull(), i == c.page) << c.province << i;
        EXPECT_EQ(page.nameLabel()->text(), QString::fromUtf8(c.name));
        // Hidden entries keep their tables in the result.
        QJsonObject json;
        json.insert(QStringLiteral("analysisTables"), QStringLiteral("old"));
        page.writeAnalysisTables(json);
        EXPECT_EQ(json.keys(), QStringList{QStringLiteral("analysisTables")});
        EXPECT_EQ(tableNames(json), (QStringList{QStringLiteral("造价汇总对比表"), QStringLiteral("造价与费用组成增减分析表"),
                                                 QStringLiteral("造价变幅分析表"), QString::fromUtf8(c.fourthTable)}))
            << c.province;
        if (std::string(c.province) == "湖北")
            shot(page, "result-hubei");
    }
}

// A press on a text marks exactly its entry and shows its tab; the marker beside it and an index
// outside the entries change nothing of the page.
TEST_F(TaxReformMainViewUi, ResultPageNavigation)
{
    ViewYGZResult page;
    page.setProject(handMade(QStringLiteral("北京")));
    page.show();
    const auto marked = [&page] {
        QList<int> out;
        for (int i = 0; i < 5; ++i)
            if (!page.markerLabel(i)->pixmap(Qt::ReturnByValue).isNull())
                out << i;
        return out;
    };
    for (int i : {3, 1, 4, 2, 0}) {
        QTest::mouseClick(page.textLabel(i), Qt::LeftButton);
        EXPECT_EQ(page.currentPage(), i);
        EXPECT_EQ(marked(), QList<int>{i});
        EXPECT_TRUE(page.textLabel(i)->styleSheet().contains(QStringLiteral("rgb(235, 245, 255)")));
    }
    QTest::mouseClick(page.textLabel(2), Qt::LeftButton);
    QTest::mouseClick(page.markerLabel(0), Qt::LeftButton);
    QTest::mouseClick(page.markerLabel(4), Qt::LeftButton);
    EXPECT_EQ(page.currentPage(), 2);
    EXPECT_EQ(marked(), QList<int>{2});
    for (int index : {-1, 5, 99}) {
        page.selectPage(index);
        EXPECT_EQ(page.currentPage(), 2) << index;
        EXPECT_TRUE(marked().isEmpty()) << index;
    }
    shot(page, "result-beijing");
}

TEST_F(TaxReformMainViewUi, ResultPageAreaTexts)
{
    ViewYGZResult fresh;
    EXPECT_EQ(fresh.nameLabel()->text(), QStringLiteral("单项工程"));
    EXPECT_EQ(fresh.areaLabel()->text(), QStringLiteral("10000m2"));
    const struct {
        double area;
        const char *text;
    } cases[] = {{0, "0m2"},           {1234567, "1234567m2"},    {1234567.5, "1234567.5m2"},
                 {12000, "12000m2"},   {12345.67, "12345.67m2"},  {123456.78, "123456.78m2"},
                 {1000000, "1000000m2"}, {double(123.45f), "123.45m2"}, // as a page stored a typed 123.45
                 // A double a float also holds exactly is its own figure, not the float's digits.
                 {1234567.125, "1234567.125m2"}, {131072.125, "131072.125m2"}, {1e-46, "1e-46m2"}};
    for (const auto &c : cases) {
        ViewYGZResult page;
        page.setProject(handMade(QStringLiteral("北京"), QStringLiteral("工程"), c.area));
        EXPECT_EQ(page.areaLabel()->text(), QString::fromLatin1(c.text));
        if (c.area == 1234567.5)
            shot(page, "result-area-1234567.5");
    }
}

// Each province reaches its own confirmation page; 河南 and unknown names the common one.
TEST_F(TaxReformMainViewUi, ProvincesReachTheirConfirmationPages)
{
    const struct {
        const char *province;
        int page;
    } cases[] = {{"北京", 1}, {"重庆", 4}, {"云南", 5}, {"辽宁", 6}, {"河南", 7}, {"北亰", 7}, {"黑龙江", 8}, {"新疆", 9},
                 {"山东", 10}, {"广东", 11}, {"甘肃", 12}, {"河北", 13}, {"山西", 14}, {"湖北", 15}};
    Seam seam;
    for (const auto &c : cases) {
        auto view = viewOn(QString::fromUtf8(c.province));
        view->doConfirm();
        EXPECT_EQ(int(view->viewIndex()), c.page) << c.province;
    }
    // Without a project record the opening page stays.
    auto view = std::make_unique<View>(nullptr, QString(), true);
    view->openFiles(app.path() + QStringLiteral("/none.KCE5"));
    view->doConfirm();
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::OpenProgress);
    EXPECT_TRUE(seam.boxes.isEmpty());
}

// A waiting view: no project and page 0 until files come; "|" texts skip empty parts; a second
// list replaces the project and clears the old one's folder.
TEST_F(TaxReformMainViewUi, WaitingViewOpensFilesAndReplacesItsProject)
{
    auto view = std::make_unique<View>(nullptr, QString(), true);
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::OpenProgress);
    EXPECT_EQ(view->project(), nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("科尔万造价罗盘—营改增对比"));
    EXPECT_TRUE(view->testAttribute(Qt::WA_DeleteOnClose));
    view->setViewIndex(ViewYGZMain::Result);
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
    view->openFiles(QStringLiteral("a||b|"));
    ASSERT_NE(view->project(), nullptr);
    EXPECT_EQ(view->project()->files(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    const QString first = view->project()->workFolder();
    EXPECT_TRUE(QFileInfo::exists(first));
    EXPECT_EQ(view->getUUID(), view->project()->uuid());
    view->openFiles(QStringLiteral("c"));
    EXPECT_EQ(view->project()->files(), QStringList{QStringLiteral("c")});
    EXPECT_FALSE(QFileInfo::exists(first));
    const QString second = view->project()->workFolder();
    view.reset();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(ViewYGZMain::createUuid().size(), 32);
    EXPECT_FALSE(ViewYGZMain::createUuid().contains(QLatin1Char('-')));
}

// Raw sums over a floor area of 0; the cost-summary tab's amounts when a sum is 0.
TEST_F(TaxReformMainViewUi, UnitAmountsFromTheModelOrTheResultPage)
{
    {
        auto view = viewOn(QStringLiteral("北京"), 0);
        const KTBModel model = view->project()->ygzModel();
        addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount", 100}});
        addRow(model, "SalesTax", {{"BidNodeID", 101}, {"Amount", 50}});
        addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount", 30}});
        double yys = -1, zzs = -1;
        view->getUnitAmount(yys, zzs);
        EXPECT_DOUBLE_EQ(yys, 150);
        EXPECT_DOUBLE_EQ(zzs, 30);
        QString name, province;
        double area = -1;
        view->getProjectInfo(name, area, province);
        EXPECT_EQ(name, QStringLiteral("工程"));
        EXPECT_EQ(area, 0);
        EXPECT_EQ(province, QStringLiteral("北京"));
    }
    {
        // One unit under the tree (10000 / 9000 over 100 m2) and a stray row that cancels the
        // business-tax sum: the model gives 0, the tab 100 and 90.
        Seam seam;
        auto view = viewOn(QStringLiteral("北京"), 100);
        const KTBModel model = view->project()->ygzModel();
        addRow(model, "BidNode", {{"BidNodeID", 10}, {"PID", 1}, {"NodeType", 1}, {"NodeName", "单项"}});
        addRow(model, "BidNode", {{"BidNodeID", 100}, {"PID", 10}, {"NodeType", 2}, {"NodeName", "土建"}});
        addRow(model, "SalesTax", {{"BidNodeID", 100}, {"Amount", 10000}, {"MaterialAmount_Fbfx", 3000}});
        addRow(model, "SalesTax", {{"BidNodeID", 999}, {"Amount", -10000}});
        addRow(model, "AddedTax", {{"BidNodeID", 100}, {"Amount", 9000}, {"MaterialAmount_Fbfx", 2000}});
        view->doShowResult();
        double yys = -1, zzs = -1;
        view->getUnitAmount(yys, zzs);
        EXPECT_DOUBLE_EQ(yys, 100);
        EXPECT_DOUBLE_EQ(zzs, 90);
    }
}

// Without a delegate the result still shows and the models are saved; with one it gets the four
// tables first.
TEST_F(TaxReformMainViewUi, ResultShowsAndSavesWithOrWithoutDelegate)
{
    for (bool withDelegate : {false, true}) {
        Seam seam;
        Delegate delegate;
        auto view = viewOn(QStringLiteral("湖北"));
        if (withDelegate)
            view->setYGZDelegate(&delegate);
        EXPECT_EQ(view->ygzDelegate(), withDelegate ? &delegate : nullptr);
        view->doShowResult();
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
        QFile saved(view->project()->ygzModelPath());
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << withDelegate;
        EXPECT_TRUE(saved.read(64).trimmed().startsWith('<')) << "plain XML form";
        KTBModel reloaded;
        EXPECT_TRUE(loadModelFile(reloaded, saved.fileName(), false));
        EXPECT_EQ(dbTable(reloaded, "ProjectInfo").records(0).asString(QStringLiteral("Province")), QStringLiteral("湖北"));
        ASSERT_EQ(delegate.results.size(), withDelegate ? 1 : 0);
        if (withDelegate) {
            const QJsonObject json = QJsonDocument::fromJson(delegate.results.first().toUtf8()).object();
            EXPECT_EQ(tableNames(json).value(3), QStringLiteral("甲供材料除税分析表"));
            EXPECT_EQ(tableNames(json).size(), 4);
            EXPECT_TRUE(delegate.results.first().contains(QLatin1Char('\n'))) << "indented";
        }
        EXPECT_TRUE(seam.boxes.isEmpty());
    }
}

// The worker's real steps: unreadable files are named when the view moves on, skipped units when
// the result shows; nothing crashes.
TEST_F(TaxReformMainViewUi, FailuresOfTheStepsShowInTheMessageBox)
{
    QFile cut(app.path() + QStringLiteral("/cut.KCE5"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("PK\x03\x04\x14\x00\x00\x00", 8);
    cut.close();
    {
        Seam seam;
        const QString files = app.path() + QStringLiteral("/missing.KCE5||") + cut.fileName() + QLatin1Char('|');
        QPointer<View> view = new View(nullptr, files, false);
        view->show();
        ASSERT_TRUE(ktest::waitFor([&] { return (seam.boxes.size()) == (1); })) << "waited for seam.boxes.size() == 1";
        // Each file with its own reason: one is not there, the other is cut.
        EXPECT_EQ(seam.boxes.first(), QStringLiteral("以下计价文件无法转换\nmissing.KCE5：文件不存在\ncut.KCE5：计价文件不完整或已损坏\n"
                                                "请确认文件完整后重新选择"));
        const QString folder = view->project()->workFolder();
        view->close();
        ASSERT_TRUE(ktest::waitFor([&] { return bool(view.isNull()); })) << "waited for view.isNull()";
        EXPECT_FALSE(QFileInfo::exists(folder));
    }
    {
        // A step of the whole project raises, after both units of make run's sample converted:
        // the result shows and says on its page what it lacks, the box says so too, and nothing
        // is handed to the delegate, which would upload it as the project's.
        Seam seam;
        Delegate delegate;
        QTemporaryDir demo;
        QString error;
        ASSERT_TRUE(ktaxreform::writeDemonstrationFolder(demo.path(), &error)) << error.toStdString();
        YGZProject::setApplicationFolder(demo.path());
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        YProjectHandler::setStepHook([](const QString &step, int) {
            if (step == QLatin1String("deductible"))
                throw std::runtime_error("the engine refused the list");
        });
        QPointer<View> view = new View(nullptr, QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5"), false);
        view->setAttribute(Qt::WA_DeleteOnClose, false);
        view->setYGZDelegate(&delegate);
        view->show();
        ASSERT_TRUE(ktest::waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }));
        view->doCalcProgress();
        ASSERT_TRUE(ktest::waitFor([&] { return (view->viewIndex()) == (ViewYGZMain::Result); })) << "waited for view->viewIndex() == ViewYGZMain::Result";
        ASSERT_EQ(seam.boxes.size(), 1);
        YProjectHandler::setStepHook({});
        const QString lacking = QStringLiteral("营改增转换结果不完整\n不可抵扣进项税分析表未能生成（详情已写入日志）：请重新计算\n"
                                               "不完整的结果没有上传");
        EXPECT_EQ(seam.boxes.first(), lacking);
        QLabel *banner = view->resultPage()->lackingLabel();
        EXPECT_TRUE(banner->isVisible());
        EXPECT_EQ(banner->text(), lacking);
        EXPECT_TRUE(delegate.results.isEmpty());
        delete view.data();
        g_mapProjCity.remove(QStringLiteral("bj"));
    }
}

// Closing during a step waits for it and then removes the work folder.
TEST_F(TaxReformMainViewUi, ClosingDuringAStepRemovesTheWorkFolder)
{
    Seam seam;
    auto view = viewOn(QStringLiteral("北京"));
    const QString folder = view->project()->workFolder();
    view->doCalcProgress();
    view.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Each call opens a window of its own with its own work folder; the two-text form opens nothing.
TEST_F(TaxReformMainViewUi, EntriesOpenIndependentWindows)
{
    Seam seam;
    const auto views = [] {
        QList<QPointer<ViewYGZMain>> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *v = qobject_cast<ViewYGZMain *>(w))
                out << v;
        return out;
    };
    const std::u16string text = (app.path() + QStringLiteral("/a.KCE5")).toStdU16String();
    YGZ::showYGZ(text.c_str(), text.c_str());
    EXPECT_TRUE(views().isEmpty());
    YGZ::showYGZ(text.c_str());
    YGZ::showYGZ(text.c_str());
    QList<QPointer<ViewYGZMain>> open = views();
    ASSERT_EQ(open.size(), 2);
    EXPECT_TRUE(open[0]->isVisible());
    EXPECT_NE(open[0]->getUUID(), open[1]->getUUID());
    const QString base = app.path() + QStringLiteral("/YGZ/");
    EXPECT_TRUE(QFileInfo::exists(base + open[0]->getUUID()));
    EXPECT_TRUE(QFileInfo::exists(base + open[1]->getUUID()));
    for (auto &v : open)
        v->close();
    ASSERT_TRUE(ktest::waitFor([&] { return bool(open[0].isNull() && open[1].isNull()); })) << "waited for open[0].isNull() && open[1].isNull()";
}

} // namespace taxreformmainview_test
