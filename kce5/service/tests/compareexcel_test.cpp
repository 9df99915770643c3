// The comparison workbook end to end: the comparison model from the stand-in through the action
// service, two compared projects of one window, the export through the save hook, and openpyxl.
#include "kservicetest.h"

#include "../../compare/tests/kxlsxread.h"
#include "fixtures/pricing/kpricingfixtures.h"
#include "compare/kcompareexceldatasource.h"
#include "compare/kcompareopen.h"
#include "compare/kcomparemodelmanager.h"
#include "compare/kdocomparefile.h"
#include "compare/kexportcompareresult.h"
#include "service/kactionservice.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareexcel_test {

namespace {

// Builds one finished project without any file job. The price record has modeltype 1 and ends on
// the price sheet, the quantity record has modeltype 2 and ends on the quantity sheet. The scheme
// picks the length of the price code: 3 gives "010101", anything else "0101". The caller owns the
// returned data.
KThreadData *compared(const QString &name, int scheme, const QString &element, const QString &quantity)
{
    auto *data = new KThreadData;
    data->uuid = name;
    KMatchResult *m = data->matchResult;
    m->name = name;
    m->unitprice = 2000;
    m->floorarea = 10;
    m->bqEstiStyle = scheme;
    auto *price = new KMatchResultChildRecord;
    price->modeltype = 1;
    price->pbselementname = element;
    price->pbselementcode = scheme == 3 ? QStringLiteral("010101") : QStringLiteral("0101");
    // The workbook shows this amount per floor area: 500 / 10 gives the "50.00" expected in C5 and
    // D5.
    price->measurevalue = 500;
    m->results << price;
    auto *qty = new KMatchResultChildRecord;
    qty->modeltype = 2;
    qty->pbselementname = quantity;
    qty->pbselementcode = QStringLiteral("010501");
    // Already a figure per area, so it reaches the sheet undivided: 0.4 is shown as "0.40", not as
    // 0.04.
    qty->unitindex = 0.4;
    qty->unit = QStringLiteral("m3");
    m->results << qty;
    return data;
}

} // namespace

TEST(ServiceCompareExcelEndToEnd, TwoProjectsToAWorkbook)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    // Starts from a fresh model, so that the wait for a non-empty trade list cannot be met by what
    // an earlier test loaded.
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService *actions = KActionService::getInstance();
    // The model has to observe before the load starts, since it gets its data as an observer. It
    // is taken off again once the trades are there, so the service does not keep a pointer to it
    // past freeInstance() at the end.
    actions->addCompareModelObserver(model);
    actions->loadCompareModel();
    ASSERT_TRUE(kst::waitFor([&] { return !model->getTradeList().isEmpty(); }));
    actions->removeCompareModelObserver(model);
    EXPECT_EQ(model->getTradeList(), (QStringList{"建筑工程", "安装工程", "主体结构"}));

    // The two projects name their elements in different schemes.
    const QString window = QStringLiteral("window-e2e");
    // The data source is given just the window id, so the table must be in the global map under
    // that id before reload(). The test keeps ownership of the table and of both projects.
    auto *table = new KThreadDataHash;
    table->insert("甲工程", compared("甲工程", 2, "土石方工程", "混凝土"));
    table->insert("乙工程", compared("乙工程", 3, "土石方工程(13)", "混凝土(13)"));
    g_pMapCompareThreadData->insert(window, table);

    auto *source = new KCompareExcelDatasource(window);
    source->reload();
    QTemporaryDir folder;
    // The hook answers with a path in the temporary folder and keeps the offered file name, which
    // is why lastPath() can be checked for it. It captures the folder by reference and is global,
    // so it is reset right after the export.
    KExportCompareResult::setSaveFileHook(
        [&](const QString &, const QString &name, const QString &) { return folder.filePath(name); });
    KExportCompareResult exporter(nullptr, true);
    exporter.setDatasource(source);
    ASSERT_TRUE(exporter.exportExcel());
    KExportCompareResult::setSaveFileHook({});
    EXPECT_TRUE(exporter.lastPath().endsWith("工程对比结果.xlsx")) << exporter.lastPath().toStdString();

    const QJsonObject book = kxr::read(exporter.lastPath());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).toObject().value("name").toString(), "价指标");
    EXPECT_EQ(sheets.at(1).toObject().value("name").toString(), "量指标");
    const QJsonObject price = sheets.at(0).toObject().value("cells").toObject();
    EXPECT_EQ(price.value("B2").toObject().value("v").toString(), "            工程名称\r\n指标项");
    // Either project may come first, so the names are sorted before they are compared. The figure
    // checks below don't depend on the order, because both projects carry the same amounts.
    QStringList projects{price.value("C2").toObject().value("v").toString(), price.value("D2").toObject().value("v").toString()};
    projects.sort();
    EXPECT_EQ(projects, (QStringList{"乙工程", "甲工程"}));
    EXPECT_EQ(price.value("B3").toObject().value("v").toString(), "工程总造价");
    // "shown" is the text as formatted, "type" tells that the cell holds a number and not that
    // text. The 2000 is the project's unit price as set, not divided by the floor area again.
    EXPECT_EQ(price.value("C3").toObject().value("shown").toString(), "2000.00");
    EXPECT_EQ(price.value("C3").toObject().value("type").toString(), "n");
    // The records name elements and no trade, so this heading row has to come from the loaded
    // comparison model.
    EXPECT_EQ(price.value("B4").toObject().value("v").toString(), "建筑工程");
    EXPECT_EQ(price.value("B5").toObject().value("v").toString(), "土石方工程");
    // Both schemes land on the same standard element.
    EXPECT_EQ(price.value("C5").toObject().value("shown").toString(), "50.00");
    EXPECT_EQ(price.value("C5").toObject().value("type").toString(), "n");
    EXPECT_EQ(price.value("D5").toObject().value("shown").toString(), "50.00");
    EXPECT_EQ(price.value("D5").toObject().value("type").toString(), "n");
    // The footer moves with the length of the table: row 7 here with the element in row 5, row 6
    // on the quantity sheet with the element in row 4.
    EXPECT_EQ(price.value("E7").toObject().value("v").toString(), "欢迎访问科尔万指标信息平台");
    EXPECT_TRUE(price.contains("G7"));
    const QJsonObject quantity = sheets.at(1).toObject().value("cells").toObject();
    EXPECT_EQ(quantity.value("B3").toObject().value("v").toString(), "主体结构");
    // The row label is the element name with the unit of the record in brackets. The project that
    // says "混凝土(13)" gets no label of its own here.
    EXPECT_EQ(quantity.value("B4").toObject().value("v").toString(), "混凝土(m3)");
    EXPECT_EQ(quantity.value("C4").toObject().value("shown").toString(), "0.40");
    EXPECT_EQ(quantity.value("C4").toObject().value("type").toString(), "n");
    EXPECT_EQ(quantity.value("E6").toObject().value("v").toString(), "欢迎访问科尔万指标信息平台");

    // An owning exporter destroys the data source it replaces.
    exporter.setDatasource(nullptr);
    // The data source is gone by now, so nothing of the export still reads the table. The map
    // entry goes first, then the projects, then the table, because deleting the table does not
    // delete the projects it points to.
    g_pMapCompareThreadData->remove(window);
    qDeleteAll(table->values());
    delete table;
    KCompareModelManager::freeInstance();
}

namespace {

// One file of a comparison window through the file job: open, the units ticked as the tree
// would, query, templates, calculation and upload against the stand-in.
bool runJob(KDoCompareFile &job)
{
    int queried = 0, errors = 0;
    // Set when step 3 reports 100, the end of the upload. The |= keeps it set whatever steps are
    // reported afterwards.
    bool uploaded = false;
    QObject::connect(&job, &KDoCompareFile::sig_compareGetQueryDataOK, [&] { ++queried; });
    QObject::connect(&job, &KDoCompareFile::sig_compareError, [&] { ++errors; });
    QObject::connect(&job, &KDoCompareFile::sig_compareSendCompareCalStepNum,
                     [&](const QString &, const QString &, int s, int p) { uploaded |= s == 3 && p == 100; });
    job.slot_openCurCompareFile();
    KThreadData *data = g_pMapCompareThreadData->value(job.windowId())->value(job.jobId());
    // The open has finished when the slot returns, so its result is read without waiting. Checking
    // for the file here also protects the unchecked lookups below.
    if (errors || !data || !data->fileDatas.contains(job.filePath()))
        return false;
    for (KBidNodeData *node : qAsConst(data->fileDatas.value(job.filePath())->bidNodes))
        node->checked = true;
    job.slot_nextGetQueryData(job.windowId(), job.jobId());
    // The comparison page names the project and gives its building area.
    data->matchResult->name = data->fileDatas.value(job.filePath())->projectName;
    // The area must be there before the templates are asked for, since the calculation that
    // follows divides by it.
    data->matchResult->floorarea = kpricing::kFloorArea;
    job.slot_startGetTemplate(job.windowId(), job.jobId());
    // Waits for the upload or an error, so a failed job ends early instead of using up the time.
    // Two queries are expected: one made by the open itself and one by the call above after
    // ticking.
    return kst::waitFor([&] { return uploaded || errors; }, ktest::kEventWaitMs) && !errors && queried == 2;
}

} // namespace

TEST(ServiceCompareExcelEndToEnd, FileJobsToAWorkbook)
{
    kst::Service service;
    ASSERT_TRUE(service.ok()) << service.error().toStdString();
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");
    g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
    g_strCheckNetUrl = g_strServerUrl;
    kglobal::checkNetNow();
    KCompareModelManager::freeInstance();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    KActionService *actions = KActionService::getInstance();
    actions->addCompareModelObserver(model);
    actions->loadCompareModel();
    ASSERT_TRUE(kst::waitFor([&] { return !model->getTradeList().isEmpty(); }));
    actions->removeCompareModelObserver(model);

    const QString window = QStringLiteral("window-jobs-e2e");
    KDoCompareFile first({QStringLiteral(KMX_FIXTURE_DIR "/pricing/sample.KCE5")}, window);
    // The same project again, as a second file of the window.
    QTemporaryDir inputs;
    // The copy gives the second job a path of its own. The table is keyed by job id, so the same
    // project content still makes two entries and two columns.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_FIXTURE_DIR "/pricing/sample.KCE5"), inputs.filePath("again.KCE5")));
    KDoCompareFile second({inputs.filePath("again.KCE5")}, window);
    ASSERT_TRUE(runJob(first));
    ASSERT_TRUE(runJob(second));
    KThreadDataHash *table = g_pMapCompareThreadData->value(window);
    ASSERT_EQ(table->count(), 2);
    for (const QString &id : {first.jobId(), second.jobId()})
        EXPECT_EQ(table->value(id)->matchResult->unitprice, kpricing::kUnitPrice);

    auto *source = new KCompareExcelDatasource(window);
    source->reload();
    QTemporaryDir folder;
    KExportCompareResult::setSaveFileHook(
        [&](const QString &, const QString &name, const QString &) { return folder.filePath(name); });
    KExportCompareResult exporter(nullptr, true);
    exporter.setDatasource(source);
    ASSERT_TRUE(exporter.exportExcel());
    KExportCompareResult::setSaveFileHook({});
    const QJsonObject book = kxr::read(exporter.lastPath());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    // Both calculated projects are columns of both sheets, with the unit price of their figures.
    for (const QJsonValue &sheet : sheets) {
        const QJsonObject cells = sheet.toObject().value("cells").toObject();
        EXPECT_EQ(cells.value("C2").toObject().value("v").toString(), "示例工程");
        EXPECT_EQ(cells.value("D2").toObject().value("v").toString(), "示例工程");
    }
    const QJsonObject price = sheets.at(0).toObject().value("cells").toObject();
    EXPECT_EQ(price.value("B3").toObject().value("v").toString(), "工程总造价");
    for (const char *ref : {"C3", "D3"}) {
        // A number, 1,500,000 / 1200 m2, shown with two decimals.
        EXPECT_EQ(price.value(ref).toObject().value("type").toString(), "n");
        EXPECT_EQ(price.value(ref).toObject().value("num").toDouble(), 1250);
        EXPECT_EQ(price.value(ref).toObject().value("shown").toString(), "1250.00");
    }

    exporter.setDatasource(nullptr);
    // The jobs filled this table themselves, so the test looks it up instead of building it.
    // take() removes the entry and hands over the pointer, which is null when the window has no
    // table.
    if (KThreadDataHash *jobs = g_pMapCompareThreadData->take(window)) {
        qDeleteAll(jobs->values());
        delete jobs;
    }
    // Creating a job also registers its file name under the window, apart from the table of
    // results, so this map needs its own cleaning.
    g_mapCompareFullFileNames.remove(window);
    KCompareModelManager::freeInstance();
    g_mapProjCity.clear();
    g_pUserInfo->clear();
}

} // namespace compareexcel_test
