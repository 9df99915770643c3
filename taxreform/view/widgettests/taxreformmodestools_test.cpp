// The analyst tools of the workbench over the Beijing sample as make run's demonstration folder
// converts it, offscreen: 编辑报表 lists the Beijing folder's report definitions with their cells,
// an item edited in the item editor and saved reaches the file and the result tab that takes its
// rows from it; 数据分析 lists the folder's analysis kinds, loads a kind's script on a click and
// shows what it finds in the units' resources that the conversion copied. Every expected figure
// is worked out here from the sample's resources and fee lines. Then the tools' faults as a user
// meets them: a query the engine refuses, the script engine's refusals in the formula editor, a
// trade the norm database lacks and a norm file that does not load in the rate manager, each
// said in Chinese in the tool's box, with nothing of an earlier answer left standing.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "global/kglobalvars.h"
#include "kbyhand.h"
#include "ktaxreformfixtures.h"
#include "result/reportitemdata.h"
#include "result/viewygzresult.h"
#include "taxreformseam.h"
#include "tools/ygzentries.h"
#include "tools/ygzformulaeditor.h"
#include "tools/ygzratemanager.h"
#include "tools/ygzviewanalysis.h"
#include "tools/ygzviewktbtable.h"
#include "tools/ygzviewreport.h"
#include "tools/ygzviewreportitem.h"
#include "view/viewygzmain.h"
#include "view/ygzworkbench.h"
#include "ktestsupport.h"
#include <QAbstractItemModel>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>

namespace taxreformmodestools_test {

using taxreformseam::application;
using taxreformseam::choose;
using taxreformseam::clickStart;
using taxreformseam::currentPage;
using taxreformseam::ViewAccess;

using taxreformseam::Seam;
using kbyhand::Fraction;

template <typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
    EXPECT_NE(found, nullptr) << name;
    return found;
}

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; model && c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

// The rows of a model whose first cell is the given text.
QStringList rowStarting(const QAbstractItemModel *model, const QString &first)
{
    for (int r = 0; model && r < model->rowCount(); ++r)
        if (model->data(model->index(r, 0)).toString() == first)
            return rowTexts(model, r);
    return {};
}

// The sample's units as the demonstration fee files compute them. Both units bill labour R1
// 100 x 10, steel M1 50 x 50 (17 % input tax), sand M2 20 x 56.5 (3 %, not deductible) and
// machines J1 10 x 117 (17 %); overhead 50 + 20 and profit 30 + 10 of the bill items; measures
// labour 100 x 3, steel 50 x 4, machines 10 x 10, overhead 40, profit 20. 建筑工程 prices its
// measures item by item (their materials and machines lose their tax under VAT), 装饰工程 by
// rate; other items and levies 500 and 100, and 200 and 50. Under VAT 管理费 is the labour at the
// overhead rate the Beijing page chose (城区 and 住宅: 8 % for 建筑工程, 6 % for 装饰工程), and
// 措施项目费 holds 安全文明施工费, 分部分项工程费 at the safety rate (2.5 % and 2 %).
//
// Held as exact fractions and rounded once, to the cent: 建筑工程's cost before business tax is
// 1000 + 2500 + 1130 + 1170 + 70 + 40 + 300 + 200 + 100 + 40 + 20 + 500 + 100 = 7170, with it
// 7170 x 1.0341 / 500 = 14.828994, 14.83; before VAT 1000 + 2500 / 1.17 + 1130 + 1170 / 1.17 +
// 80 + 40 = 5386.752136... of bills, 300 + 300 / 1.17 + 60 + 2.5 % of the bills = 751.079059...
// of measures and 600, 6737.831196... / 500 = 13.475662..., 13.48; the difference -1.353331...,
// -1.35.
struct Unit {
    const char *name;
    int qtxm, gf;
    bool itemisedMeasures;
    const char *overheadRate, *safeRate;
    static Fraction exact(const char *decimal) { return Fraction::of(QString::fromLatin1(decimal)); }
    Fraction rgf() const { return 100 * 10; }
    Fraction steel() const { return 50 * 50; }
    Fraction sand() const { return 20 * exact("56.5"); }
    Fraction machines() const { return 10 * 117; }
    Fraction csclf() const { return 50 * 4; }
    Fraction csjxf() const { return 10 * 10; }
    Fraction sqzj() const { return rgf() + steel() + sand() + machines() + 70 + 40 + 100 * 3 + csclf() + csjxf() + 40 + 20 + qtxm + gf; }
    Fraction hj() const { return sqzj() * exact("1.0341"); }
    Fraction zsqzj() const
    {
        const Fraction measures = itemisedMeasures ? (csclf() + csjxf()) / exact("1.17") : csclf() + csjxf();
        const Fraction bills = rgf() + steel() / exact("1.17") + sand() + machines() / exact("1.17") + rgf() * exact(overheadRate) / 100 + 40;
        return bills + 100 * 3 + measures + 40 + 20 + bills * exact(safeRate) / 100 + qtxm + gf;
    }
    Fraction zhj() const { return zsqzj() * exact("1.11"); }
};
const Unit kUnits[] = {{"建筑工程", 500, 100, true, "8", "2.5"}, {"装饰工程", 200, 50, false, "6", "2"}};
constexpr int kArea = 500;

// A figure as the tabs show it: the exact figure rounded half away from zero to the cent.
QString cents(const Fraction &value) { return kbyhand::rounded(value, 2); }

class TaxReformModesAnalystTools : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ktaxreform::writeDemonstrationFolder(demo.filePath(QStringLiteral("app")), &error)) << error.toStdString();
        YGZProject::setApplicationFolder(demo.filePath(QStringLiteral("app")));
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        bench = new YGZWorkbench;
        bench->setAttribute(Qt::WA_DeleteOnClose, false);
        bench->show();
    }
    void TearDown() override
    {
        delete bench;
        g_mapProjCity.remove(QStringLiteral("bj"));
        YGZProject::setApplicationFolder(QString());
    }
    // Opens the sample through the open dialog and converts it on the Beijing page with 城区
    // and 住宅, as the user does.
    void convertSample()
    {
        seam.choices << QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
        QTest::mouseClick(button("pushButton_openFile"), Qt::LeftButton);
        ViewYGZMain *view = bench->mainView();
        ASSERT_TRUE(ktest::waitFor([&] { return (view->viewIndex()) == (ViewYGZMain::ConfirmBeijing); })) << "waited for view->viewIndex() == ViewYGZMain::ConfirmBeijing";
        QWidget *page = currentPage(view);
        ASSERT_NE(page, nullptr);
        for (const QString &choice : {QStringLiteral("城区"), QStringLiteral("住宅")})
            ASSERT_TRUE(choose(page, choice)) << qPrintable(choice);
        clickStart(page);
        ASSERT_TRUE(ktest::waitFor([&] { return (view->viewIndex()) == (ViewYGZMain::Result); }, 120000)) << "waited for view->viewIndex() == ViewYGZMain::Result";
        EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
        project = ViewAccess::projectOf(view);
        ASSERT_NE(project, nullptr);
    }
    QPushButton *button(const char *name) { return child<QPushButton>(bench, name); }
    // The four tables of the result page as it shows them now.
    QJsonArray shownTables()
    {
        QJsonObject json;
        bench->mainView()->resultPage()->writeAnalysisTables(json);
        return json.value(QLatin1String("analysisTables")).toArray();
    }
    // The tables of the result page for the converted project with its province read as this one.
    QJsonArray tablesAs(const QString &province)
    {
        const KTBRecord info = project->ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo")).records(0);
        const QString own = info.asString(QStringLiteral("Province"));
        info.setAsString(QStringLiteral("Province"), province);
        bench->mainView()->resultPage()->setProject(project);
        const QJsonArray tables = shownTables();
        info.setAsString(QStringLiteral("Province"), own);
        bench->mainView()->resultPage()->setProject(project);
        return tables;
    }

    QTemporaryDir demo;
    Seam seam;
    QPointer<YGZWorkbench> bench;
    YGZProject *project = nullptr;
};

// The rows of a result table's JSON by their first cell (without its indent).
QHash<QString, QStringList> rowsOf(const QJsonValue &table)
{
    QHash<QString, QStringList> rows;
    for (const QJsonValue &row : table.toObject().value(QLatin1String("data")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows.insert(cells.value(0).trimmed(), cells);
    }
    return rows;
}

// 编辑报表: the province folder's three report definitions with the cells of the Beijing tabs'
// rows. The Beijing tabs keep their fixed rows whatever the report says; a province that takes
// its rows from the report gets the Beijing tables from these definitions, and an edit saved
// in the editor changes what its cost-summary tab shows.
TEST_F(TaxReformModesAnalystTools, ReportEditorListsTheBeijingDefinitionsAndASavedEditReachesTheTab)
{
    ASSERT_NO_FATAL_FAILURE(convertSample());
    const QJsonArray beijing = shownTables();
    ASSERT_EQ(beijing.size(), 4);

    QTest::mouseClick(button("pushButton_editReport"), Qt::LeftButton);
    YGZViewReport *report = bench->reportWindow();
    ASSERT_NE(report, nullptr);
    auto *list = child<QListWidget>(report, "listWidget");
    QStringList names;
    for (int i = 0; list && i < list->count(); ++i)
        names << list->item(i)->text();
    EXPECT_EQ(names, (QStringList{"造价变幅分析表", "造价汇总对比表", "造价与费用组成增减分析表"}));
    const QString path = child<QTextEdit>(report, "textEdit")->toPlainText();
    EXPECT_EQ(path, project->provinceConfigFolder() + QStringLiteral("Report.KTB"));
    EXPECT_TRUE(QFile::exists(path)) << qPrintable(path);

    // 造价变幅分析表 first: its column titles, then one row per row of the Beijing tab (16), each
    // with the expression both sides evaluate; the tax is HJ - SQZJ on both.
    auto *table = child<QTableView>(report, "tableView");
    const QAbstractItemModel *cells = table->model();
    ASSERT_NE(cells, nullptr);
    EXPECT_EQ(rowTexts(cells, 0), (QStringList{"序号", "名称", "计算式", "ID"}));
    ASSERT_EQ(cells->rowCount(), 1 + 16);
    EXPECT_EQ(rowTexts(cells, 1).mid(0, 3), (QStringList{"一", ";分部分项工程费", "FBFX"}));
    EXPECT_EQ(rowTexts(cells, 15).mid(0, 3), (QStringList{"五", ";税金", "HJ-SQZJ"}));
    EXPECT_EQ(rowTexts(cells, 16).mid(0, 3), (QStringList{"六", ";总造价", "HJ"}));
    const QHash<QString, QStringList> change = rowsOf(beijing.at(2));
    for (int r = 1; r < cells->rowCount(); ++r)
        EXPECT_TRUE(change.contains(rowTexts(cells, r).at(0))) << r;
    // 造价与费用组成增减分析表: 21 rows, the input-tax lines on the VAT side only.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    cells = table->model();
    EXPECT_EQ(rowTexts(cells, 0), (QStringList{"序号", "名称", "营业税下", "增值税下", "造价变化率", "进项税额", "ID"}));
    ASSERT_EQ(cells->rowCount(), 1 + 21);
    EXPECT_EQ(rowTexts(cells, 17).mid(0, 6), (QStringList{"11", ";;进项税（可抵扣）", "----", "KDJX", "----", "----"}));
    EXPECT_EQ(rowTexts(cells, 3).mid(0, 6), (QStringList{"2", ";;材料费", "CLF", "CLF", "增减额/营业税下", "SCLKD-CLKD"}));

    // Read by a province that takes its tables from the report, the definitions give the Beijing
    // tab's figures: cost summary, cost composition, cost change.
    const QJsonArray asReport = tablesAs(QStringLiteral("河北"));
    ASSERT_EQ(asReport.size(), 4);
    for (int t = 0; t < 3; ++t)
        EXPECT_EQ(asReport.at(t).toObject().value(QLatin1String("data")), beijing.at(t).toObject().value(QLatin1String("data")))
            << qPrintable(beijing.at(t).toObject().value(QLatin1String("tableName")).toString());

    // 造价汇总对比表's 增值税下 becomes the cost before tax: double-click the cell, the item editor
    // shows its expression, type the new one, 保存 there and in the report view.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    cells = table->model();
    ASSERT_EQ(rowTexts(cells, 0).mid(0, 4), (QStringList{"营业税下", "增值税下", "营业税下材机占比", "增值税综合税率"}));
    ASSERT_EQ(rowTexts(cells, 1).mid(0, 4),
              (QStringList{"HJ", "HJ", "(CLF+JXF+CSCLF+CSJXF)/HJ", "(KDJX+BKDJX)/(CLF+JXF+CSCLF+CSJXF)"}));
    table->scrollTo(cells->index(1, 1));
    // The view takes a double-click on the cell its press chose.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cells->index(1, 1)).center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(cells->index(1, 1)).center());
    YGZViewReportItem *editor = report->itemEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(child<QRadioButton>(editor, "radioButton_expr")->isChecked());
    auto *expression = child<QTextEdit>(editor, "textEdit_expr");
    EXPECT_EQ(expression->toPlainText(), QStringLiteral("HJ"));
    expression->setPlainText(QStringLiteral("SQZJ"));
    QTest::mouseClick(child<QPushButton>(editor, "pushButton_save"), Qt::LeftButton);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(rowTexts(table->model(), 1).at(1), QStringLiteral("SQZJ"));
    QTest::mouseClick(child<QPushButton>(report, "pushButton_save"), Qt::LeftButton);
    KTBModel saved;
    ASSERT_TRUE(loadModelFile(saved, path, 0));
    ReportItemData item;
    item.fromJson(saved.findTable(QStringLiteral("DB"), QStringLiteral("ZJHZ")).records(0).asString(QStringLiteral("ZZSX")));
    EXPECT_EQ(item.eType, 0);
    EXPECT_EQ(item.strText, QStringLiteral("SQZJ"));

    // The tab that reads the report: 增值税下 is now each unit's VAT cost before tax per m2, the
    // difference follows; 营业税下 stays the cost with business tax.
    const QHash<QString, QStringList> summary = rowsOf(tablesAs(QStringLiteral("河北")).at(0));
    Fraction yys, zzs;
    for (const Unit &u : kUnits) {
        const QStringList row = summary.value(QString::fromUtf8(u.name));
        ASSERT_GE(row.size(), 4) << u.name;
        EXPECT_EQ(row.at(1), cents(u.hj() / kArea)) << u.name;
        EXPECT_EQ(row.at(2), cents(u.zsqzj() / kArea)) << u.name;
        EXPECT_EQ(row.at(3), cents((u.zsqzj() - u.hj()) / kArea)) << u.name;
        yys = yys + u.hj();
        zzs = zzs + u.zsqzj();
    }
    EXPECT_EQ(summary.value(QStringLiteral("单项工程")).value(2), cents(zzs / kArea));
    // The Beijing tab keeps its fixed rows: the cost with VAT.
    const QHash<QString, QStringList> own = rowsOf(shownTables().at(0));
    EXPECT_EQ(own.value(QStringLiteral("单项工程")).value(1), cents(yys / kArea));
    EXPECT_EQ(own.value(QStringLiteral("单项工程")).value(2), cents((kUnits[0].zhj() + kUnits[1].zhj()) / kArea));
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
}

// 数据分析: the Beijing folder's three kinds; a click shows the kind's script, 运行当前脚本 the
// resources of the unit converted last (both units bill and measure the same resources).
TEST_F(TaxReformModesAnalystTools, AnalysisKindsRunOverTheConvertedUnitsResources)
{
    ASSERT_NO_FATAL_FAILURE(convertSample());
    QTest::mouseClick(button("pushButton_Analysis"), Qt::LeftButton);
    YGZViewAnalysis *analysis = bench->analysisWindow();
    ASSERT_NE(analysis, nullptr);
    auto *tree = child<QTreeWidget>(analysis, "treeWidget");
    auto *editor = child<QTextEdit>(analysis, "textEdit_2");
    auto *table = child<QTableView>(analysis, "tableView");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    const auto run = [&](int kind) -> const QAbstractItemModel * {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(kind)).center());
        EXPECT_TRUE(editor->toPlainText().startsWith(QStringLiteral("select "))) << kind;
        EXPECT_EQ(table->model(), nullptr) << kind;
        QTest::mouseClick(child<QPushButton>(analysis, "pushButton_save"), Qt::LeftButton);
        return table->model();
    };
    const auto number = [](const QAbstractItemModel *m, int row, int column) { return m->data(m->index(row, column)).toString().toDouble(); };

    // 人材机汇总: the resources the conversion took (not the one listed by its details), by code;
    // each amount is the market rate times the quantity.
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("人材机汇总"));
    const QAbstractItemModel *resources = run(0);
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(rowTexts(resources, 0),
              (QStringList{"编码", "名称", "市场价", "分部分项数量", "分部分项合价", "措施数量", "措施合价"}));
    const struct {
        const char *code, *name;
        double rate, bills, measures;
    } expected[] = {{"J1", "机械", 10, 117, 10}, {"M1", "钢筋", 50, 50, 4}, {"M2", "砂", 20, 56.5, 0}, {"R1", "人工", 100, 10, 3}};
    ASSERT_EQ(resources->rowCount(), 1 + 4);
    for (int i = 0; i < 4; ++i) {
        const auto &e = expected[i];
        EXPECT_EQ(rowTexts(resources, i + 1).mid(0, 2), (QStringList{e.code, QString::fromUtf8(e.name)})) << i;
        EXPECT_DOUBLE_EQ(number(resources, i + 1, 2), e.rate) << e.code;
        EXPECT_DOUBLE_EQ(number(resources, i + 1, 3), e.bills) << e.code;
        EXPECT_DOUBLE_EQ(number(resources, i + 1, 4), e.rate * e.bills) << e.code;
        EXPECT_DOUBLE_EQ(number(resources, i + 1, 5), e.measures) << e.code;
        EXPECT_DOUBLE_EQ(number(resources, i + 1, 6), e.rate * e.measures) << e.code;
    }

    // 人材机分类合计: labour, materials (steel and sand) and machines of the bills and of the
    // measures: what the unit's fee lines RGF, CLF, JXF and CSRGF, CSCLF, CSJXF carry.
    const QAbstractItemModel *kinds = run(1);
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(rowTexts(kinds, 0), (QStringList{"类别", "分部分项", "措施项目"}));
    EXPECT_EQ(kinds->rowCount(), 1 + 3);
    const struct {
        const char *kind;
        double bills, measures;
    } sums[] = {{"人工", 100 * 10, 100 * 3}, {"材料", 50 * 50 + 20 * 56.5, 50 * 4}, {"机械", 10 * 117, 10 * 10}};
    for (const auto &s : sums) {
        const QStringList row = rowStarting(kinds, QString::fromUtf8(s.kind));
        ASSERT_EQ(row.size(), 3) << s.kind;
        EXPECT_DOUBLE_EQ(row.at(1).toDouble(), s.bills) << s.kind;
        EXPECT_DOUBLE_EQ(row.at(2).toDouble(), s.measures) << s.kind;
    }

    // 材料（含税）: each material's bills and measures together.
    const QAbstractItemModel *materials = run(2);
    ASSERT_NE(materials, nullptr);
    ASSERT_EQ(materials->rowCount(), 1 + 2);
    EXPECT_EQ(rowTexts(materials, 1).mid(0, 2), (QStringList{"M1", "钢筋"}));
    EXPECT_DOUBLE_EQ(number(materials, 1, 2), 50 * 50 + 50 * 4);
    EXPECT_EQ(rowTexts(materials, 2).mid(0, 2), (QStringList{"M2", "砂"}));
    EXPECT_DOUBLE_EQ(number(materials, 2, 2), 20 * 56.5);
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
}

// ---- The tools' faults ----

// The boxes as "title|text", file dialogs answered with the next choice; it replaces the
// fixture's seam while it lives.
struct TitledSeam {
    QStringList boxes;
    QStringList choices;
    TitledSeam()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                // The box as it would show, for a look at it when the run asks for pictures.
                const QString folder = qEnvironmentVariable("KTR_SCREENSHOT_DIR");
                if (!folder.isEmpty()) {
                    static int shown = 0;
                    box->show();
                    QApplication::processEvents();
                    box->grab().save(QStringLiteral("%1/box-%2.png").arg(folder).arg(++shown, 2, 10, QLatin1Char('0')));
                    box->hide();
                }
                return QMessageBox::Ok;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                if (choices.isEmpty())
                    return QDialog::Rejected;
                dialog->selectFile(choices.takeFirst());
                return QDialog::Accepted;
            }
            return 0;
        });
    }
    ~TitledSeam() { kmodal::setModalAnswerer({}); }
    TitledSeam(const TitledSeam &) = delete;
    TitledSeam &operator=(const TitledSeam &) = delete;
};

// A reason said in Chinese may carry names, never an English sentence of the engines.
bool hasEnglishSentence(const QString &text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{3,}[ ,.:']+[A-Za-z]{3,}[ ,.:']+[A-Za-z]{3,}"));
    return words.match(text).hasMatch();
}

// Saves the window for a look at it, when the run asks for it (KTR_SCREENSHOT_DIR).
void picture(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("KTR_SCREENSHOT_DIR");
    if (folder.isEmpty() || !window)
        return;
    QApplication::processEvents();
    window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

template <class T> T *shownTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

class RefusedInputKeepsWhatIsHeldAnalysis : public TaxReformModesAnalystTools {};

// 数据分析 over the converted sample: a statement the engine refuses shows no table, neither its
// own nor the one before, and the box says why in Chinese with the position the engine gave; the
// stored script still runs afterwards.
TEST_F(RefusedInputKeepsWhatIsHeldAnalysis, ARefusedQueryLeavesNoEarlierAnswerAndSaysWhy)
{
    ASSERT_NO_FATAL_FAILURE(convertSample());
    QTest::mouseClick(button("pushButton_Analysis"), Qt::LeftButton);
    YGZViewAnalysis *analysis = bench->analysisWindow();
    ASSERT_NE(analysis, nullptr);
    auto *tree = child<QTreeWidget>(analysis, "treeWidget");
    auto *editor = child<QTextEdit>(analysis, "textEdit_2");
    auto *table = child<QTableView>(analysis, "tableView");
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    const QString stored = editor->toPlainText();
    const QRegularExpressionMatch from = QRegularExpression(QStringLiteral("\\bfrom\\s+(\\w+)"), QRegularExpression::CaseInsensitiveOption).match(stored);
    ASSERT_TRUE(from.hasMatch()) << qPrintable(stored);
    const QString source = from.captured(1);
    TitledSeam seam;
    QTest::mouseClick(child<QPushButton>(analysis, "pushButton_save"), Qt::LeftButton);
    ASSERT_NE(table->model(), nullptr);
    // 人材机汇总: the names row and the sample's four resources.
    EXPECT_EQ(table->model()->rowCount(), 1 + 4);
    picture(analysis, QStringLiteral("analysis-answer"));

    const struct {
        QString statement;
        QString reason;
    } refused[] = {
        {QStringLiteral("select Foo from NoSuchTable"), QStringLiteral("找不到表 NoSuchTable（表名无效）")},
        // "where" stands at the 7th character.
        {QStringLiteral("select from where"), QStringLiteral("第 7 个字符处的标识符 where 无效")},
        {QStringLiteral("select NoSuchField from ") + source, QStringLiteral("没有字段[NoSuchField]")},
    };
    for (const auto &r : refused) {
        seam.boxes.clear();
        editor->setPlainText(r.statement);
        QTest::mouseClick(child<QPushButton>(analysis, "pushButton_save"), Qt::LeftButton);
        EXPECT_EQ(table->model(), nullptr) << qPrintable(r.statement);
        ASSERT_EQ(seam.boxes.size(), 1) << qPrintable(r.statement);
        const QString box = seam.boxes.first();
        EXPECT_TRUE(box.startsWith(QStringLiteral("数据分析|查询语句未能运行："))) << qPrintable(box);
        EXPECT_TRUE(box.contains(r.reason)) << qPrintable(box);
        EXPECT_TRUE(box.endsWith(QStringLiteral("结果表已清空，请修改语句后再运行。"))) << qPrintable(box);
        EXPECT_FALSE(hasEnglishSentence(box)) << qPrintable(box);
        // The statement stays for the user to mend.
        EXPECT_EQ(editor->toPlainText(), r.statement);
        picture(analysis, QStringLiteral("analysis-refused"));
    }
    // 查询结果 runs the stored script again: its answer is back.
    seam.boxes.clear();
    QTest::mouseClick(child<QPushButton>(analysis, "pushButton_refresh"), Qt::LeftButton);
    ASSERT_NE(table->model(), nullptr);
    EXPECT_EQ(table->model()->rowCount(), 1 + 4);
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
}

// 数据分析 with no converted project, and with nothing to run: each button says what to open or
// choose first, and nothing runs.
TEST_F(RefusedInputKeepsWhatIsHeldAnalysis, WithoutAProjectTheButtonsSayWhatToOpenFirst)
{
    TitledSeam seam;
    QTest::mouseClick(button("pushButton_Analysis"), Qt::LeftButton);
    YGZViewAnalysis *analysis = bench->analysisWindow();
    ASSERT_NE(analysis, nullptr);
    EXPECT_EQ(analysis->project(), nullptr);
    auto *editor = child<QTextEdit>(analysis, "textEdit_2");
    auto *table = child<QTableView>(analysis, "tableView");
    const QString noProject =
        QStringLiteral("数据分析|没有可分析的工程：请先在工作台用“打开文件”打开计价文件并完成营改增转换，再运行脚本。");
    editor->setPlainText(QStringLiteral("select * from FXLX"));
    for (const char *name : {"pushButton_save", "pushButton_refresh"}) {
        SCOPED_TRACE(name);
        seam.boxes.clear();
        QTest::mouseClick(child<QPushButton>(analysis, name), Qt::LeftButton);
        EXPECT_EQ(seam.boxes, QStringList{noProject});
        EXPECT_EQ(table->model(), nullptr);
    }
    picture(analysis, QStringLiteral("analysis-without-a-project"));

    // Converted, an empty script and no kind chosen say what to choose. This seam answers the
    // open dialog now.
    seam.choices << QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    ASSERT_NO_FATAL_FAILURE(convertSample());
    QTest::mouseClick(button("pushButton_Analysis"), Qt::LeftButton);
    ASSERT_EQ(analysis->project(), project);
    seam.boxes.clear();
    editor->clear();
    QTest::mouseClick(child<QPushButton>(analysis, "pushButton_save"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(analysis, "pushButton_refresh"), Qt::LeftButton);
    EXPECT_EQ(seam.boxes, (QStringList{QStringLiteral("数据分析|脚本是空的：请在左侧选择一个分析类别，或在上方输入查询语句，再运行。"),
                                       QStringLiteral("数据分析|还没有选择分析类别：请先在左侧选择一个分析类别，再点击“查询结果”。")}));
    EXPECT_EQ(table->model(), nullptr);
}

class WorkbenchRefusedInputKeepsWhatIsHeld : public TaxReformModesAnalystTools {};

// The converted sample open on the workbench, with its template window: a file the conversion
// cannot take, chosen through 打开文件, is read by a view of its own while the project's is held;
// once the box has said why, the project's view is back with its result page, its tables and its
// tool window, and 重新计算 reruns the sample.
TEST_F(WorkbenchRefusedInputKeepsWhatIsHeld, ARefusedFileLeavesTheOpenProjectItsPageAndItsResults)
{
    ASSERT_NO_FATAL_FAILURE(convertSample());
    ViewYGZMain *view = bench->mainView();
    const QJsonArray before = shownTables();
    ASSERT_EQ(before.size(), 4);
    QTest::mouseClick(button("pushButton_editTemplate"), Qt::LeftButton);
    QPointer<YGZViewKTBTable> templates = bench->templateWindow(0);
    ASSERT_FALSE(templates.isNull());
    ASSERT_EQ(templates->project(), project);

    const QString sample = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    QFile whole(sample);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const struct {
        const char *name;
        QByteArray content;
        const char *reason;
    } refused[] = {
        {"x.KCE5", QByteArray("这不是计价文件\n"), "不是计价文件：内容不是计价文件的压缩格式\nx.KCE5\n请确认选择的是正确的计价文件"},
        {"empty.KCE5", QByteArray(), "文件是空的（0 字节），不是计价文件\nempty.KCE5\n请确认选择的是正确的计价文件"},
        {"half.KCE5", bytes.left(bytes.size() / 2), "计价文件不完整或已损坏\nhalf.KCE5\n请确认文件完整后重新选择"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name);
        const QString path = demo.filePath(QString::fromLatin1(r.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(r.content);
        file.close();
        seam.boxes.clear();
        seam.choices << path;
        QTest::mouseClick(button("pushButton_openFile"), Qt::LeftButton);
        // Read by a view of its own; the project's view waits, hidden, without its tools.
        ASSERT_NE(bench->mainView(), view);
        EXPECT_TRUE(view->isHidden());
        EXPECT_EQ(templates->project(), nullptr);
        ASSERT_TRUE(ktest::waitFor([&] { return bench->mainView() == view; })) << qPrintable(seam.boxes.join(';'));
        ASSERT_EQ(seam.boxes.size(), 1);
        EXPECT_EQ(seam.boxes.first(), QString::fromUtf8(r.reason));
        EXPECT_FALSE(view->isHidden());
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
        EXPECT_EQ(ViewAccess::projectOf(view), project);
        EXPECT_EQ(shownTables(), before);
        EXPECT_EQ(templates->project(), project);
        EXPECT_EQ(bench->findChildren<ViewYGZMain *>().size(), 1);
    }
    // 重新计算 reruns the project's own file.
    seam.boxes.clear();
    QTest::mouseClick(button("pushButton_recalc"), Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return bench->mainView()->viewIndex() == ViewYGZMain::ConfirmBeijing; }))
        << qPrintable(seam.boxes.join(';'));
    EXPECT_EQ(ViewAccess::projectOf(bench->mainView())->files(), QStringList{sample});
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(';'));
}

class EveryFaultNamedTrulyAnalystTools : public TaxReformModesAnalystTools {};

// The formula editor -form shows, with its script, its output, its table of fees and its 计算.
struct FormulaEditor {
    std::unique_ptr<YGZFormulaEditor> window;
    QTextEdit *script = nullptr;
    QTextEdit *output = nullptr;
    const QAbstractItemModel *items = nullptr;
    QPushButton *calc = nullptr;
};

void showFormulaEditor(FormulaEditor *editor)
{
    YGZ::showFormula(QString());
    editor->window.reset(shownTopLevel<YGZFormulaEditor>());
    ASSERT_NE(editor->window, nullptr);
    editor->script = child<QTextEdit>(editor->window.get(), "textEdit");
    editor->output = child<QTextEdit>(editor->window.get(), "textEdit_2");
    editor->items = child<QTableView>(editor->window.get(), "tableView")->model();
    editor->calc = child<QPushButton>(editor->window.get(), "pushButton");
}

// -form: the script engine's refusals said in Chinese with their line, in the box and in the
// output box; the README's script then gives A its 20 (100 x 0.2) without a box.
TEST_F(EveryFaultNamedTrulyAnalystTools, TheFormulaEditorSaysTheScriptEnginesRefusalsInChinese)
{
    TitledSeam seam;
    FormulaEditor editor;
    ASSERT_NO_FATAL_FAILURE(showFormulaEditor(&editor));
    const struct {
        const char *script;
        const char *box;
    } faults[] = {
        {"FBFXHJ = ;", "计算出错（第 1 行）：语法错误：无法解析，请检查这一行的写法（缺少运算数、括号或引号不配对等）\nFBFXHJ = ;"},
        {"FBFXHJ = 100;\nFBFXHJ = B * 2;", "计算出错（第 2 行）：引用错误：找不到变量 B（它没有定义）\nFBFXHJ = B * 2;"},
        {"FBFXHJ = Math.foo(1);", "计算出错（第 1 行）：类型错误：Math.foo 的值是未定义，不是函数，不能调用\nFBFXHJ = Math.foo(1);"},
        {"FBFXHJ = (100).toFixed(50);", "计算出错（第 1 行）：范围错误：toFixed() 的位数必须在 0 到 20 之间\nFBFXHJ = (100).toFixed(50);"},
    };
    for (const auto &f : faults) {
        seam.boxes.clear();
        editor.script->setPlainText(QString::fromUtf8(f.script));
        QTest::mouseClick(editor.calc, Qt::LeftButton);
        EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("公式编辑器|") + QString::fromUtf8(f.box)}) << f.script;
        EXPECT_EQ(editor.output->toPlainText(), QString::fromUtf8(f.box)) << f.script;
        EXPECT_EQ(editor.items->data(editor.items->index(0, 6)).toString(), QString()) << f.script;
        picture(editor.window.get(), QStringLiteral("formula-refused"));
    }
    seam.boxes.clear();
    editor.script->setPlainText(QStringLiteral("FBFXHJ = 100;\n"));
    QTest::mouseClick(editor.calc, Qt::LeftButton);
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
    EXPECT_EQ(editor.items->data(editor.items->index(0, 6)).toString(), QStringLiteral("20"));
    EXPECT_TRUE(editor.output->toPlainText().isEmpty());
}

// -rate over the demonstration folder: 费率类型 says what each kind is; a trade the norm database
// lacks is named with the database and the trades it has; a norm file that does not load keeps
// the database the window held, which still finds its trades; without any database the box says
// that none is open and why.
// A figure that is no finite number is never shown as one: an amount that overflows, or is not a
// number at all, stays empty and the editor names why; a finite one is shown by its digits (0.3
// times 0.2 is 0.06, not the binary 0.06000000000000001).
TEST_F(EveryFaultNamedTrulyAnalystTools, TheFormulaEditorNamesAnAmountThatIsNoFiniteNumber)
{
    TitledSeam seam;
    FormulaEditor editor;
    ASSERT_NO_FATAL_FAILURE(showFormulaEditor(&editor));
    const struct {
        const char *script;
        const char *amount;
        const char *box;
    } cases[] = {
        {"FBFXHJ = 1e308 * 10;", "", "计算出错：A（分部分项工程费）的金额超出数值范围（计算溢出）\n请检查计算基数 FBFXHJ 和费率"},
        {"FBFXHJ = -1e308 * 10;", "", "计算出错：A（分部分项工程费）的金额超出数值范围（计算溢出）\n请检查计算基数 FBFXHJ 和费率"},
        {"FBFXHJ = 0 / 0;", "", "计算出错：A（分部分项工程费）的金额不是数字\n请检查计算基数 FBFXHJ 和费率"},
        {"FBFXHJ = 0.1 + 0.2;", "0.06", ""},
        {"FBFXHJ = 1e20;", "20000000000000000000", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.script);
        seam.boxes.clear();
        editor.script->setPlainText(QString::fromUtf8(c.script));
        QTest::mouseClick(editor.calc, Qt::LeftButton);
        EXPECT_EQ(editor.items->data(editor.items->index(0, 6)).toString(), QString::fromUtf8(c.amount));
        const QString box = QString::fromUtf8(c.box);
        EXPECT_EQ(seam.boxes, box.isEmpty() ? QStringList() : QStringList{QStringLiteral("公式编辑器|") + box});
        EXPECT_EQ(editor.output->toPlainText(), box);
        picture(editor.window.get(), QStringLiteral("formula-not-finite"));
    }
}

TEST_F(EveryFaultNamedTrulyAnalystTools, TheRateManagerNamesWhatItLacksAndWhatAFeeKindIs)
{
    TitledSeam seam;
    YGZRateManager::setNormDBFileSetting(QString());
    YGZ::showRate(QString());
    std::unique_ptr<YGZRateManager> rates(shownTopLevel<YGZRateManager>());
    ASSERT_NE(rates, nullptr);
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
    const QAbstractItemModel *records = child<QTableView>(rates.get(), "tvView")->model();
    ASSERT_EQ(records->rowCount(), 6);
    // The template's three safety rates, then its three overhead rates.
    QStringList kinds;
    for (int r = 0; r < records->rowCount(); ++r)
        kinds << records->data(records->index(r, 9)).toString();
    EXPECT_EQ(kinds, (QStringList{"安全文明施工费", "安全文明施工费", "安全文明施工费", "企业管理费", "企业管理费", "企业管理费"}));
    EXPECT_EQ(records->headerData(9, Qt::Horizontal).toString(), QStringLiteral("费率类型"));
    child<QTableView>(rates.get(), "tvView")->scrollTo(records->index(0, 9));
    picture(rates.get(), QStringLiteral("rate-manager-kinds"));

    auto add = [&](const QString &trade, const QString &rate) {
        seam.boxes.clear();
        child<QPlainTextEdit>(rates.get(), "txtTrade")->setPlainText(trade);
        child<QPlainTextEdit>(rates.get(), "txtYYSRate")->setPlainText(rate);
        child<QPlainTextEdit>(rates.get(), "txtZZFRate")->setPlainText(rate);
        QTest::mouseClick(child<QPushButton>(rates.get(), "pbtnAdd"), Qt::LeftButton);
    };
    const QString db = QStringLiteral("定额库“北京市建设工程预算定额(2012)”（ID 1）");
    add(QStringLiteral("安装工程"), QStringLiteral("1.5"));
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("费率管理|") + db +
                                      QStringLiteral("中没有名为“安装工程”的定额专业，这一专业的费率没有添加。\n它的定额专业：建筑工程、装饰工程。")});
    EXPECT_EQ(records->rowCount(), 6);
    picture(rates.get(), QStringLiteral("rate-manager-missing-trade"));

    // A file that is no model and a cut copy of the database, chosen with 选择定额库: each said
    // with its reason; the database stays.
    QFile norm(YGZRateManager::defaultNormDBFile());
    ASSERT_TRUE(norm.open(QIODevice::ReadOnly));
    const QByteArray whole = norm.readAll();
    const struct {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } wrong[] = {{"not-a-norm.KTB", QByteArray("这是一个文本文件，不是定额库。\n"), "文件不是模型文件"},
                 {"cut.KTB", whole.left(whole.size() / 3), "已损坏或不完整"}};
    for (const auto &w : wrong) {
        const QString path = demo.filePath(QString::fromLatin1(w.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(w.bytes);
        file.close();
        seam.boxes.clear();
        seam.choices << path;
        QTest::mouseClick(child<QPushButton>(rates.get(), "pbtnSelectDB"), Qt::LeftButton);
        ASSERT_EQ(seam.boxes.size(), 1) << w.name;
        const QString box = seam.boxes.first();
        EXPECT_TRUE(box.startsWith(QStringLiteral("费率管理|无法读取定额库文件：%1（").arg(QDir::toNativeSeparators(path)))) << qPrintable(box);
        EXPECT_TRUE(box.contains(QString::fromUtf8(w.reason))) << qPrintable(box);
        EXPECT_TRUE(box.endsWith(QStringLiteral("）；仍使用定额库“北京市建设工程预算定额(2012)”"))) << qPrintable(box);
        EXPECT_FALSE(hasEnglishSentence(box)) << qPrintable(box);
        EXPECT_EQ(child<QLineEdit>(rates.get(), "edtDBID")->text(), QStringLiteral("1"));
    }
    add(QStringLiteral("装饰工程"), QStringLiteral("2.2"));
    EXPECT_TRUE(seam.boxes.isEmpty()) << qPrintable(seam.boxes.join(QLatin1Char(';')));
    ASSERT_EQ(records->rowCount(), 7);
    EXPECT_EQ(records->data(records->index(6, 4)).toString(), QStringLiteral("装饰工程"));
    EXPECT_EQ(records->data(records->index(6, 9)).toString(), QStringLiteral("安全文明施工费"));
    picture(rates.get(), QStringLiteral("rate-manager-file-refused"));
    rates.reset();

    // No norm database at all: the box says none is open, and why.
    const QString missing = demo.filePath(QStringLiteral("none/定额.KTB"));
    YGZRateManager::setNormDBFileSetting(missing);
    YGZ::showRate(QString());
    std::unique_ptr<YGZRateManager> empty(shownTopLevel<YGZRateManager>());
    ASSERT_NE(empty, nullptr);
    seam.boxes.clear();
    child<QPlainTextEdit>(empty.get(), "txtTrade")->setPlainText(QStringLiteral("建筑工程"));
    child<QPlainTextEdit>(empty.get(), "txtYYSRate")->setPlainText(QStringLiteral("3"));
    QTest::mouseClick(child<QPushButton>(empty.get(), "pbtnAdd"), Qt::LeftButton);
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("费率管理|没有打开定额库，无法查找定额专业“建筑工程”。\n没有找到定额库文件：%1\n"
                                                     "请先用“选择定额库”打开定额库文件。")
                                          .arg(QDir::toNativeSeparators(missing))});
    picture(empty.get(), QStringLiteral("rate-manager-no-database"));
    YGZRateManager::setNormDBFileSetting(QString());
}

} // namespace taxreformmodestools_test
