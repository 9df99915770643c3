// For a person, on a display of its own, with a picture of the screen at every step:
// FieldsKeepWhatIsTypedScreens: the texts the issue's users typed, each into the field it was
// typed in: the rebar page's floor table (首层 100000000000000000000 refused with the room it
// has, 基础层's 1800.25 kept in the total, -500 refused as negative), the pricing page's area
// (-1, 1e3, 1e309, 1e15, a pasted text, 1000000000000000 refused with their reasons; full-width
// digits taken) and the comparison's floor area (1,000, 1e309, abc refused; full-width digits
// taken). Every refusal says why and the field keeps taking keys.
// NothingCutOrOverlappingScreens: the warning box with a long reason, the wait page, the pricing
// tree over a file name of 200 characters, the file dialog at 1200 pixels, a project name of
// 10,000 characters refused (on the pricing page, a comparison card and a row of the comparison
// centre), and a window of fixed size without a maximise button.
#include "kquantitytestsupport.h"
#include "kservicepagestestsupport.h"

#include "comparecentre/kmxprocesspanel.h"
#include "flows/rebar/kmxsteelconfirmframe.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluationbasewidget.h"
#include "flows/valuation/kmxvaluatree.h"
#include "flows/widgets/kmxbuildingwidget.h"
#include "flows/widgets/kmxfacteditors.h"
#include "flows/widgets/kmxsteelwarngdlg.h"
#include "kbuildingtableuser.h"
#include "kcompareprojitem.h"
#include "kdiffdatasource.h"
#include "kdiffeditprojview.h"
#include "kdialoglocale.h"
#include "kmxclicklabel.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"
#include "ui_kdiffeditprojview.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxcomputingwaitframe.h"
#include "widgets/kmxtreeframe.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kfieldsscreens_test {

using namespace kqtytest;

namespace {

// The whole screen, as the person sees it.
void screenShot(const QString &pictures, const QString &name)
{
    QCoreApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(pictures + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// A window of the page's own size in the screen's corner, shown and exposed.
bool showAt(QWidget *window)
{
    window->move(10, 10);
    window->show();
    window->raise();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowExposed(window, ktest::kEventWaitMs);
}

// The rebar page of three floors: 基础层 1800.25 m2 (the foundation), 首层 and 二层 600 each.
QString floorsCheck(const QString &uuid)
{
    return QStringLiteral(R"({"projid":"%1","name":"钢筋楼","floorarea":"3000.25","underarea":"1800.25","floor":[)"
                          R"({"floorname":"基础层","area":"1800.25","Order":0,"ID":51,"pos":0},)"
                          R"({"floorname":"首层","area":"600","Order":1,"ID":52,"pos":1},)"
                          R"({"floorname":"二层","area":"600","Order":2,"ID":53,"pos":1}]})")
        .arg(uuid);
}

void walkTheFloorTable(const QString &pictures)
{
    const QString uuid = QStringLiteral("fields-rebar");
    FilledCategories categories;
    storeCheck(uuid, floorsCheck(uuid));
    QWidget window;
    window.resize(1000, 600);
    auto *page = new KMXSteelConfirmFrame(uuid, &window);
    page->resize(1000, 600);
    page->setCheckData(uuid);
    ASSERT_TRUE(showAt(&window));
    KMXBuildingWidget *table = page->buildingWidget();
    ASSERT_EQ(table->rowCount(), 3);
    screenShot(pictures, QStringLiteral("01-rebar-floors"));

    QStringList warnings;
    QString shot;
    setModalShown([&](QWidget *shown) {
        if (auto *warning = qobject_cast<KMXSteelWarngDlg *>(shown)) {
            warnings << warning->textLabel()->text();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(warning, ktest::kEventWaitMs));
            // The whole reason shows: the box grew for it.
            QLabel *text = warning->textLabel();
            EXPECT_LE(text->heightForWidth(text->width()), text->height());
            screenShot(pictures, shot);
        }
    });
    // By hand: the foundation's 1800.25 and the floors taken; a refused floor counts in neither.
    const struct {
        int row;
        const char *typed;
        int next;
        const char *warning;
        const char *total;
        const char *picture;  // the warning's, or the page's when there is none
        const char *after;    // the page's once the warning is closed
    } entries[] = {
        {1, "100000000000000000000", 2, "“首层”的建筑面积“1000000000000000…”过大\n可计算的最大值为 999999999.999m2",
         "2400.250m2", "02-first-floor-too-large", "03-first-floor-kept-refused"},      // 1800.25 + 600
        // The refused cell keeps the user until it is mended.
        {1, "600", 2, "", "3000.250m2", "04-first-floor-600", ""},                      // 1800.25 + 600 + 600
        {2, "-500", 1, "“二层”的建筑面积“-500”是负数\n“二层”的建筑面积不能为负数", "2400.250m2", "05-second-floor-negative",
         "06-second-floor-kept-refused"},                                               // 1800.25 + 600
        {2, "600", 1, "", "3000.250m2", "07-second-floor-600", ""},                     // 1800.25 + 600 + 600
    };
    for (const auto &e : entries) {
        SCOPED_TRACE(e.picture);
        shot = QString::fromLatin1(e.picture);
        warnings.clear();
        ASSERT_NO_FATAL_FAILURE(kbuildingtable::typeCell(table, e.row, QString::fromLatin1(e.typed)));
        kbuildingtable::clickCell(table, e.next);
        const QString warning = QString::fromUtf8(e.warning);
        EXPECT_EQ(warnings, warning.isEmpty() ? QStringList() : QStringList{warning});
        EXPECT_EQ(table->item(e.row, 2)->text(), warning.isEmpty() ? QStringLiteral("600.000") : QString::fromLatin1(e.typed));
        EXPECT_EQ(page->floorAreaFrame()->valueText(), QString::fromLatin1(e.total));
        // The total shows whole in its frame.
        QLineEdit *total = page->floorAreaFrame()->editor();
        EXPECT_LE(total->fontMetrics().horizontalAdvance(total->text()), total->width()) << total->text();
        for (QPointer<QWidget> &open : modals())
            if (open)
                open->close();
        // A refused entry stays, red with its reason, open for the user to mend.
        screenShot(pictures, QString::fromLatin1(warning.isEmpty() ? e.picture : e.after));
        clearModals();
    }
    setModalShown(nullptr);
}

// A pricing job of one file whose unit has 500 m2, the housing category known.
struct PricingJob {
    explicit PricingJob(const QString &uuid)
    {
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), {QStringLiteral("住宅")});
        g_pUserInfo->m_strKCECategory = QStringLiteral("101001");
        data = new KThreadData;
        data->uuid = uuid;
        auto *file = new KKCEFileData;
        file->projectName = QStringLiteral("示例工程");
        file->fileName = QStringLiteral("sample.KCE5");
        auto *unit = new KBidNodeData;
        unit->bidNodeId = QStringLiteral("1003");
        unit->recordId = 3;
        unit->parentId = -1;
        unit->nodeName = QStringLiteral("建筑工程A");
        unit->nodeType = 2;
        unit->checked = true;
        unit->floorArea = 500;
        file->bidNodes.insert(unit->bidNodeId, unit);
        auto *second = new KBidNodeData;
        second->bidNodeId = QStringLiteral("1004");
        second->recordId = 4;
        second->parentId = -1;
        second->nodeName = QStringLiteral("建筑工程B");
        second->nodeType = 2;
        second->checked = true;
        second->floorArea = 500;
        file->bidNodes.insert(second->bidNodeId, second);
        data->fileDatas.insert(QStringLiteral("/data/sample.KCE5"), file);
        g_pMapThreadData->insert(uuid, data);
    }
    ~PricingJob()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
        g_mapProjCategoryLevel1.clear();
        g_mapProjCategoryLevel2.clear();
        g_mapProjCategory.clear();
        g_pUserInfo->m_strKCECategory.clear();
    }
    KThreadData *data;
};

// Clicks the field's status (点击修改...), replaces its text by keys or a paste, clicks the page.
void enterInto(QWidget *page, lineEditFrame *field, const QString &text, bool paste)
{
    QTest::mouseClick(field->statusLabel(), Qt::LeftButton);
    ASSERT_TRUE(field->editor()->hasFocus());
    field->editor()->selectAll();
    QTest::keyClick(field->editor(), Qt::Key_Backspace);
    if (paste) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(field->editor(), Qt::Key_V, Qt::ControlModifier);
    } else {
        typeKeys(field->editor(), text);
    }
    QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
}

void walkThePricingArea(const QString &pictures)
{
    const QString uuid = QStringLiteral("fields-pricing");
    PricingJob job(uuid);
    QWidget window;
    window.resize(1000, 600);
    auto *page = new KMXValuaConfirmFrame(uuid, &window);
    page->resize(1000, 600);
    page->initConfirmInfo(uuid);
    ASSERT_TRUE(showAt(&window));
    const QString pasted = QStringLiteral("建筑面积约为一千二百平方米，见图纸说明第三页。") + QString(300, QLatin1Char('x'));
    const struct {
        const char *picture;
        QString typed;
        bool paste;
        const char *status;
        const char *box; // the first line of 下一步's box; empty: it goes on
    } entries[] = {
        {"10-area-minus-1", QStringLiteral("-1"), false, "不能为负数", "建筑面积“-1”是负数"},
        {"12-area-1e3", QStringLiteral("1e3"), false, "请不用指数", "建筑面积“1e3”是带指数的写法"},
        {"14-area-1e309", QStringLiteral("1e309"), false, "请不用指数", "建筑面积“1e309”是带指数的写法"},
        {"16-area-1e15", QStringLiteral("1e15"), false, "请不用指数", "建筑面积“1e15”是带指数的写法"},
        {"18-area-pasted-text", pasted, true, "不是数字", "建筑面积“建筑面积约为一千…”不是数字"},
        {"20-area-sixteen-digits", QStringLiteral("1000000000000000"), false, "超出范围", "建筑面积“1000000000000000”过大"},
        {"22-area-full-width", QStringLiteral("１２００．５"), false, "点击修改建筑面积", ""},
    };
    for (const auto &e : entries) {
        SCOPED_TRACE(e.picture);
        ASSERT_NO_FATAL_FAILURE(enterInto(page, page->areaField(), e.typed, e.paste));
        EXPECT_EQ(page->areaField()->statusLabel()->text(), QString::fromUtf8(e.status));
        screenShot(pictures, QString::fromLatin1(e.picture));
        clearModals();
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        if (*e.box) {
            KMXBrokenNetWidget *box = lastBox();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(boxText(box).contains(QString::fromUtf8(e.box))) << boxText(box);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box, ktest::kEventWaitMs));
            // Both lines whole in the box.
            for (QLabel *line : {box->m_markLabel, box->m_secondLabel})
                EXPECT_LE(line->geometry().right(), box->m_textFrame->width()) << line->text();
            const QString picture = QString::fromLatin1(e.picture);
            screenShot(pictures, QStringLiteral("%1-box").arg(picture.left(2).toInt() + 1, 2, 10, QLatin1Char('0')) + picture.mid(2));
            box->close();
        } else {
            EXPECT_TRUE(openBoxes().isEmpty());
            EXPECT_EQ(job.data->matchResult->floorarea, 1200.5);
        }
        clearModals();
    }
}

// Two buildings of 1200 m2, each with its 建筑工程, as the comparison's cards show them; false
// when the model has no table for them.
bool addTwoBuildings(KDiffDataSource &source)
{
    KTBTable bid = source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    if (bid.isNull())
        return false;
    for (const char *name : {"1号楼", "2号楼"}) {
        const KTBRecord project = bid.newRecord();
        project.setAsInteger(QStringLiteral("NodeType"), 1);
        project.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(name));
        project.setAsFloat(QStringLiteral("FloorArea"), 1200);
        bid.append(project);
        const KTBRecord file = bid.newRecord();
        file.setAsInteger(QStringLiteral("NodeType"), 2);
        file.setAsInteger(QStringLiteral("PID"), project.asInteger(QStringLiteral("BidNodeID")));
        file.setAsString(QStringLiteral("NodeName"), QStringLiteral("建筑工程"));
        file.setAsFloat(QStringLiteral("FloorArea"), 1200);
        bid.append(file);
    }
    return true;
}

void walkTheComparison(const QString &pictures)
{
    KDiffDataSource source;
    ASSERT_TRUE(addTwoBuildings(source));
    KDiffEditProjView page;
    page.setDataSource(&source);
    page.refresh();
    page.resize(990, 632);
    ASSERT_TRUE(showAt(&page));
    QLineEdit *area = page.projView()->editView()->card(1)->ui->lineEditFloorArea;
    const struct {
        const char *picture;
        QString typed;
        const char *warning;
    } entries[] = {
        {"30-comparison-1,000", QStringLiteral("1,000"), "建筑面积“1,000”中有逗号，请不带千位分隔符填写，小数点用“.”"},
        {"31-comparison-1e309", QStringLiteral("1e309"), "建筑面积“1e309”是带指数的写法，请直接写出数字，只用数字和小数点"},
        {"32-comparison-abc", QStringLiteral("abc"), "建筑面积“abc”不是数字，请只填写数字和小数点"},
        {"33-comparison-full-width", QStringLiteral("１２００"), ""},
    };
    for (const auto &e : entries) {
        SCOPED_TRACE(e.picture);
        QTest::mouseClick(area, Qt::LeftButton);
        area->selectAll();
        QTest::keyClick(area, Qt::Key_Backspace);
        typeKeys(area, e.typed);
        EXPECT_EQ(area->text(), e.typed);
        EXPECT_EQ(page.form()->labelWarning->text(), QString::fromUtf8(e.warning));
        EXPECT_EQ(page.isReady(), !*e.warning);
        QCoreApplication::processEvents();
        if (*e.warning) {
            // The whole reason in the warning's room.
            QLabel *warning = page.form()->labelWarning;
            EXPECT_LE(warning->fontMetrics().horizontalAdvance(warning->text()), warning->width()) << warning->text();
        }
        screenShot(pictures, QString::fromLatin1(e.picture));
    }
}

void walkTheFields(const QString &pictures)
{
    ensureApp();
    ASSERT_NO_FATAL_FAILURE(walkTheFloorTable(pictures));
    ASSERT_NO_FATAL_FAILURE(walkThePricingArea(pictures));
    ASSERT_NO_FATAL_FAILURE(walkTheComparison(pictures));
}

void walkTheLooks(const QString &pictures)
{
    ensureApp();
    // The warning box with a long reason: it grows, nothing is cut.
    {
        KMXSteelWarngDlg warning;
        warning.setText(QStringLiteral("“地下室夹层（人防）”的建筑面积“100000000000000000000”过大\n可计算的最大值为 999999999.999m2"));
        ASSERT_TRUE(showAt(&warning));
        QLabel *text = warning.textLabel();
        EXPECT_LE(text->heightForWidth(text->width()), text->height());
        screenShot(pictures, QStringLiteral("01-warning-box"));
    }
    // The wait page: the animation above its message.
    {
        KMXComputingWaitFrame wait(QStringLiteral("looks"));
        wait.resize(990, 600);
        wait.setText(QStringLiteral("looks"), QStringLiteral("正在计算工程指标"));
        ASSERT_TRUE(showAt(&wait));
        screenShot(pictures, QStringLiteral("02-wait-page"));
    }
    // The pricing tree over a file name of 200 characters: 建筑工程B stays in sight.
    {
        const QString uuid = QStringLiteral("looks-tree");
        PricingJob job(uuid);
        job.data->fileDatas.begin().value()->fileName = QString(100, QChar(0x5EFA)) + QString(95, QLatin1Char('x')) + QStringLiteral(".KCE5");
        KMXValuaTree tree(uuid);
        ASSERT_TRUE(showAt(&tree));
        QTreeWidget *view = tree.trees().first()->treeWidget();
        const auto found = view->findItems(QStringLiteral("建筑工程B"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        EXPECT_TRUE(view->viewport()->rect().contains(view->visualItemRect(found.first())));
        screenShot(pictures, QStringLiteral("03-tree-long-file-name"));
    }
    // The file dialog at 1200 pixels: dates whole, sizes in one kind of unit.
    {
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const auto &f : {std::make_pair("small.KCE5", 12), std::make_pair("large.KCE5", 3 * 1024 * 1024 / 2)}) {
            QFile file(folder.filePath(QString::fromLatin1(f.first)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(QByteArray(f.second, 'x')), f.second);
        }
        QObject *filter = ktb::showFileDialogsInTheProgramLocale(*qApp);
        QFileDialog dialog(nullptr, QStringLiteral("打开KCE文件"), folder.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setViewMode(QFileDialog::Detail);
        dialog.resize(1200, 500);
        ASSERT_TRUE(showAt(&dialog));
        ASSERT_TRUE(spinUntil([&] {
            auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
            return view && view->model() && view->model()->rowCount(view->rootIndex()) == 2;
        }));
        screenShot(pictures, QStringLiteral("04-file-dialog"));
        dialog.hide();
        delete filter;
    }
    // A project name of 10,000 characters: shortened on its line, refused with its length.
    {
        const QString uuid = QStringLiteral("looks-name");
        PricingJob job(uuid);
        QWidget window;
        window.resize(1000, 600);
        auto *page = new KMXValuaConfirmFrame(uuid, &window);
        page->resize(1000, 600);
        page->initConfirmInfo(uuid);
        ASSERT_TRUE(showAt(&window));
        ASSERT_NO_FATAL_FAILURE(enterInto(page, page->nameField(), QString(10000, QChar(0x697C)), true));
        EXPECT_EQ(page->nameField()->statusLabel()->text(), QStringLiteral("名称过长"));
        screenShot(pictures, QStringLiteral("05-name-too-long"));
        clearModals();
        QTest::mouseClick(page->nextButton(), Qt::LeftButton);
        KMXBrokenNetWidget *box = lastBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(boxText(box), QStringLiteral("科尔万造价罗盘|工程名称有 10000 个字，最多 100 个字|请缩短后再点击【下一步】计算"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box, ktest::kEventWaitMs));
        screenShot(pictures, QStringLiteral("06-name-too-long-box"));
        box->close();
        clearModals();
    }
    // The same name on a comparison card: shortened on the card, refused where the start would be.
    {
        KDiffDataSource source;
        ASSERT_TRUE(addTwoBuildings(source));
        KDiffEditProjView page;
        page.setDataSource(&source);
        page.refresh();
        page.resize(990, 632);
        ASSERT_TRUE(showAt(&page));
        bool accepted = false;
        page.onProjNameChanged(1, accepted, QString(10000, QChar(0x697C)));
        page.refresh();
        QCoreApplication::processEvents();
        QLabel *warning = page.form()->labelWarning;
        EXPECT_EQ(warning->text(), QStringLiteral("项目名称有 10000 个字，最多 100 个字"));
        EXPECT_LE(warning->fontMetrics().horizontalAdvance(warning->text()), warning->width());
        EXPECT_FALSE(page.isReady());
        screenShot(pictures, QStringLiteral("06b-comparison-card-name-too-long"));
    }
    // And on a row of the comparison centre, named so by its file.
    {
        KMXProcessPanel panel;
        panel.setPanelSize(990, 400);
        panel.setMeasureCaption(QStringLiteral("建筑面积"));
        panel.setUnitText(QStringLiteral("m2"));
        panel.sot_AddTaskItem(QStringLiteral("p1"), QStringLiteral("a.KCE5"));
        panel.sot_AddTaskItem(QStringLiteral("p2"), QStringLiteral("b.KCE5"));
        panel.setItemResult(QStringLiteral("p1"), QString(10000, QChar(0x697C)), 1200);
        panel.setItemResult(QStringLiteral("p2"), QStringLiteral("示例工程"), 1200);
        ASSERT_TRUE(showAt(&panel));
        QLabel *why = panel.item(QStringLiteral("p1"))->nameErrorLabel();
        EXPECT_EQ(why->text(), QStringLiteral("工程名称有 10000 个字，最多 100 个字"));
        EXPECT_LE(why->fontMetrics().horizontalAdvance(why->text()), why->width());
        EXPECT_FALSE(panel.item(QStringLiteral("p1"))->isInfoValid());
        screenShot(pictures, QStringLiteral("06c-comparison-centre-name-too-long"));
    }
    // A window of fixed size: its title bar has no maximise button, asked or not.
    {
        KMXValuationBaseWidget window;
        window.showMaxButton(true);
        ASSERT_TRUE(showAt(&window));
        EXPECT_FALSE(window.m_maxBtn->isVisible());
        screenShot(pictures, QStringLiteral("07-fixed-window-title-bar"));
    }
}

} // namespace

TEST(FieldsKeepWhatIsTypedScreens, EveryTypedFigureIsTakenOrRefusedWithItsReason)
{
    kservicepages::walkOnDisplay(walkTheFields);
}

TEST(NothingCutOrOverlappingScreens, BoxesPagesTreesDialogsAndNamesShowWhole)
{
    kservicepages::walkOnDisplay(walkTheLooks);
}

} // namespace kfieldsscreens_test
