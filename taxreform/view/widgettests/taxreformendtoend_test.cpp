// A conversion as a user runs it: the kit's two-unit pricing file opened on the entry's road (a
// main view built with the file text), the province's confirmation page filled in and started by
// hand, the calculation on the worker thread through the real engine and the table-macro tool,
// and the result page with what the delegate is handed and what is saved.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "global/kglobalvars.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "modal/kmodal.h"
#include "result/viewygzresult.h"
#include "view/viewygzmain.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace taxreformendtoend_test {

QApplication *application()
{
    static int argc = 1;
    static char arg0[] = "taxreform_view_tests";
    static char *argv[] = {arg0, nullptr};
    static QTemporaryDir home;
    static QApplication *app = []() -> QApplication * {
        if (auto *existing = qobject_cast<QApplication *>(QCoreApplication::instance()))
            return existing;
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // Never destroyed: its teardown at exit would run after Qt's thread storage is gone.
        auto *instance = new QApplication(argc, argv);
        ygzRegisterResources();
        return instance;
    }();
    return app;
}

struct Delegate : IYGZDelegate {
    QStringList results;
    void onResultReady(const QString &json) override { results << json; }
};

// Reaches the project the view keeps for itself.
class View : public ViewYGZMain {
public:
    using ViewYGZMain::ViewYGZMain;
    using ViewYGZMain::project;
};

QWidget *currentPage(ViewYGZMain *view)
{
    QWidget *client = view->findChild<QWidget *>(QStringLiteral("widgetClient"));
    for (QWidget *page : client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (page->isVisible())
            return page;
    return nullptr;
}

// Chooses the item with this text in the visible combo box that offers it.
bool choose(QWidget *page, const QString &text)
{
    for (QComboBox *box : page->findChildren<QComboBox *>()) {
        const int index = box->findText(text);
        if (index >= 0 && box->isVisible()) {
            box->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

// Typed digits by keys, other text as an input method commits it.
void typeInto(QWidget *page, const char *name, const QString &text)
{
    auto *line = page->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(line, nullptr) << name;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    if (text.at(0).isDigit()) {
        QTest::keyClicks(line, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(line, &commit);
}

void clickStart(QWidget *page)
{
    auto *start = page->findChild<QPushButton *>(QStringLiteral("onStart"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
}

QJsonArray tables(const QString &json)
{
    return QJsonDocument::fromJson(json.toUtf8()).object().value(QLatin1String("analysisTables")).toArray();
}

QStringList tableNames(const QJsonArray &all)
{
    QStringList names;
    for (const QJsonValue &t : all)
        names << t.toObject().value(QLatin1String("tableName")).toString();
    return names;
}

// The data row of a table whose first two cells are these (the second without its indent).
QStringList dataRow(const QJsonObject &table, const QString &first, const QString &second = QString())
{
    for (const QJsonValue &row : table.value(QLatin1String("data")).toArray()) {
        const QJsonArray cells = row.toArray();
        if (cells.at(0).toString() == first &&
            (second.isNull() || cells.at(1).toString().trimmed() == second)) {
            QStringList out;
            for (const QJsonValue &cell : cells)
                out << cell.toString();
            return out;
        }
    }
    return {};
}

QStringList modelRow(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

// Every record of a conversion table as "field=value|..." over all its fields.
QStringList tableRows(const KTBModel &model, const char *name)
{
    QStringList out;
    const KTBTable table = ktaxreform::dbTable(model, name);
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i) {
        const KTBRecord record = table.records(i);
        QStringList cells;
        for (int f = 0; f < record.fieldCount(); ++f)
            cells << record.fields(f).fieldName() + QLatin1Char('=') + record.fields(f).asString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class TaxReformEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                boxes << box->text();
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        kmodal::setModalAnswerer({});
        g_mapProjCity.remove(QStringLiteral("bj"));
        YGZProject::setApplicationFolder(QString());
    }
    // The kit's pricing file with its region read as this province, whose folder holds the
    // kit's fee files and the table-macro tool; the template with the Beijing page's rows.
    void prepare(const QString &province, const QString &folder)
    {
        QString folders = ktaxreform::beijingConversionFolders();
        folders.replace(QStringLiteral("\"Beijing/"), QLatin1Char('"') + folder + QLatin1Char('/'));
        ASSERT_TRUE(app.write(folders)) << app.error().toStdString();
        ASSERT_TRUE(app.write(ktaxreform::beijingTemplate())) << app.error().toStdString();
        ASSERT_TRUE(app.addLedgerTally({folder})) << app.error().toStdString();
        // The main program has these from the service's reference data.
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        YGZProject::setApplicationFolder(app.path());
    }
    // The view as YGZ::showYGZ makes it, the delegate set before the event loop runs; waits
    // for the confirmation page.
    QPointer<View> open(Delegate &delegate)
    {
        QPointer<View> view = new View(nullptr, app.path() + QStringLiteral("/bj2.KCE5"), false);
        view->setYGZDelegate(&delegate);
        view->show();
        return view;
    }
    ktaxreform::ApplicationFolder app;
    QStringList boxes;
};

// 北京: the page's choices reach the calculation, the four tables carry the hand-worked figures,
// the saved model holds the same rows, and closing removes the work folder.
TEST_F(TaxReformEndToEnd, BeijingConversionShowsAndHandsOverTheHandWorkedTables)
{
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    QTRY_COMPARE_WITH_TIMEOUT(view->viewIndex(), ViewYGZMain::ConfirmBeijing, 60000);
    QWidget *page = currentPage(view);
    ASSERT_NE(page, nullptr);
    EXPECT_STREQ(page->metaObject()->className(), "ViewYGZConfirm");
    ASSERT_TRUE(choose(page, QStringLiteral("郊区")));
    ASSERT_TRUE(choose(page, QStringLiteral("住宅")));
    ASSERT_TRUE(choose(page, QStringLiteral("普通装修")));
    typeInto(page, "lineEdit_GCMC", QStringLiteral("京西楼"));
    typeInto(page, "lineEdit_JZMJ", QStringLiteral("400"));
    clickStart(page);
    QTRY_COMPARE_WITH_TIMEOUT(delegate.results.size(), 1, 120000);
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();

    const KTBModel model = view->project()->ygzModel();
    // The page's rates per trade: 住宅 takes overhead content 103 (8 %), trade 1's safety rate
    // goes by place (郊区 3 %); trade 2 has no rate rows, so its record stays empty.
    QStringList rates;
    const KTBTable tempRate = ktaxreform::dbTable(model, "TempRate");
    for (int i = 0; i < tempRate.recordCount(); ++i) {
        const KTBRecord r = tempRate.records(i);
        rates << QStringList{r.asString(QStringLiteral("NormTradeID")), r.asString(QStringLiteral("SafeRate")),
                             r.asString(QStringLiteral("AQWMSGFFL")), r.asString(QStringLiteral("OverheadRate")),
                             r.asString(QStringLiteral("QYGLFFL"))}
                     .join(QLatin1Char('|'));
    }
    EXPECT_EQ(rates, (QStringList{QStringLiteral("1|3|3%|8|8%"), QStringLiteral("2||||")}));
    const KTBRecord info = ktaxreform::dbTable(model, "ProjectInfo").records(0);
    EXPECT_EQ(info.asString(QStringLiteral("ProjectName")), QStringLiteral("京西楼"));
    EXPECT_EQ(info.asFloat(QStringLiteral("FloorArea")), 400);
    // ... and the VAT row of the unit of trade 1 carries them.
    const KTBRecord unit = ktaxreform::dbTable(model, "BidNode").locate(QStringLiteral("NormTradeID"), 1);
    ASSERT_FALSE(unit.isNull());
    const KTBRecord added =
        ktaxreform::dbTable(model, "AddedTax").locate(QStringLiteral("BidNodeID"), unit.asInteger(QStringLiteral("BidNodeID")));
    ASSERT_FALSE(added.isNull());
    EXPECT_EQ(added.asFloat(QStringLiteral("OverheadRate")), 8);
    EXPECT_EQ(added.asFloat(QStringLiteral("SafeRate_Csxm_jjzjf")), 3);

    // Per unit, business tax: RGF 1000 (R1's amount by the province's script) + CLF 2500 = ZJF
    // 3500; SJ = 3.41 % of it = 119.35, and HJ = ZJF + SJ = 3619.35. VAT: RGF 1000 + CLF 2000
    // (2500 at 80 %) = 3000, XX 9 % = 270, HJ 3270. Over the typed 400 m2, per single project
    // (two units): 7238.7 / 400 = 18.09675 (18.10), 6540 / 400 = 16.35, 16.35 - 18.09675 =
    // -1.74675 (-1.75), -1.74675 / 18.09675 = -9.65 %; each unit 3619.35 / 400 = 9.048375
    // (9.05), 3270 / 400 = 8.175 (8.18), 8.175 - 9.048375 = -0.873375 (-0.87), -9.65 %.
    const QJsonArray all = tables(delegate.results.first());
    ASSERT_EQ(tableNames(all), (QStringList{QStringLiteral("造价汇总对比表"), QStringLiteral("造价与费用组成增减分析表"),
                                            QStringLiteral("造价变幅分析表"), QStringLiteral("不可抵扣进税项分析表")}));
    const QJsonObject summary = all.at(0).toObject();
    EXPECT_EQ(dataRow(summary, QStringLiteral("单项工程")).mid(0, 5),
              (QStringList{"单项工程", "18.10", "16.35", "-1.75", "-9.65%"}));
    EXPECT_EQ(dataRow(summary, QStringLiteral("  建筑工程")).mid(0, 5),
              (QStringList{"  建筑工程", "9.05", "8.18", "-0.87", "-9.65%"}));
    // Composition: labour is not taxed, 2 x 1000 / 400 = 5.00 under both; the totals are the
    // summary's.
    const QJsonObject composition = all.at(1).toObject();
    EXPECT_EQ(dataRow(composition, QStringLiteral("1"), QStringLiteral("人工费")).mid(2, 4),
              (QStringList{"5.00", "5.00", "0.00", "0.00%"}));
    // The readers' other items (summary line 1300: 500 and 200) and levies (line 800: 100 and
    // 50) pass unchanged: 700 / 400 = 1.75, 150 / 400 = 0.375.
    EXPECT_EQ(dataRow(composition, QStringLiteral("三"), QStringLiteral("其他项目费")).mid(2, 4),
              (QStringList{"1.75", "1.75", "0.00", "0.00%"}));
    EXPECT_EQ(dataRow(composition, QStringLiteral("四"), QStringLiteral("规费")).mid(2, 4),
              (QStringList{"0.38", "0.38", "0.00", "0.00%"}));
    EXPECT_EQ(dataRow(composition, QStringLiteral("七"), QStringLiteral("工程造价")).mid(2, 4),
              (QStringList{"18.10", "16.35", "-1.75", "-9.65%"}));
    // Change: the same rates per column (single project, then each unit).
    const QJsonObject change = all.at(2).toObject();
    EXPECT_EQ(dataRow(change, QStringLiteral("1"), QStringLiteral("人工费")).mid(2),
              (QStringList{"0.00%", "0.00%", "0.00%"}));
    EXPECT_EQ(dataRow(change, QStringLiteral("六"), QStringLiteral("总造价")).mid(2),
              (QStringList{"-9.65%", "-9.65%", "-9.65%"}));

    // The shown tab is what was handed over.
    ViewYGZResult *result = view->resultPage();
    ASSERT_TRUE(result->isVisible());
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(result->textLabel(i)->isVisible()) << i;
    EXPECT_EQ(result->nameLabel()->text(), QStringLiteral("京西楼"));
    EXPECT_EQ(result->areaLabel()->text(), QStringLiteral("400m2"));
    // The summary's entry pressed: its tab shows the rows handed over.
    QTest::mouseClick(result->textLabel(1), Qt::LeftButton);
    ASSERT_EQ(result->currentPage(), 1);
    QStringList shownRows;
    for (QTableView *table : result->findChildren<QTableView *>())
        for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r)
            shownRows << modelRow(table->model(), r).mid(0, 5).join(QLatin1Char('|'));
    for (const char *name : {"单项工程", "  建筑工程", "  装饰工程"})
        EXPECT_TRUE(shownRows.contains(dataRow(summary, QString::fromUtf8(name)).mid(0, 5).join(QLatin1Char('|')))) << name;

    const QByteArray shots = qgetenv("KTR_SCREENSHOT_DIR");
    if (!shots.isEmpty())
        view->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/endtoend-beijing.png"));

    double yys = 0, zzs = 0;
    view->getUnitAmount(yys, zzs);
    EXPECT_NEAR(yys, 7238.7 / 400, 1e-9);
    EXPECT_DOUBLE_EQ(zzs, 16.35);

    KTBModel reloaded;
    ASSERT_TRUE(loadModelFile(reloaded, view->project()->ygzModelPath(), false));
    for (const char *name : {"SalesTax", "AddedTax"}) {
        EXPECT_EQ(tableRows(reloaded, name), tableRows(model, name)) << name;
        EXPECT_EQ(tableRows(reloaded, name).size(), 2) << name;
    }

    const QString folder = view->project()->workFolder();
    ASSERT_TRUE(QFileInfo::exists(folder));
    view->close();
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 60000);
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// 湖北: its own page, every entry shown, the fourth entry and table named for supplied materials.
TEST_F(TaxReformEndToEnd, HubeiConversionNamesItsFourthTableForSuppliedMaterials)
{
    prepare(QStringLiteral("湖北"), QStringLiteral("Hubei"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    QTRY_COMPARE_WITH_TIMEOUT(view->viewIndex(), ViewYGZMain::ConfirmHubei, 60000);
    QWidget *page = currentPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(choose(page, QStringLiteral("宜昌地区")));
    ASSERT_TRUE(choose(page, QStringLiteral("工业厂房")));
    typeInto(page, "lineEdit_GCMC", QStringLiteral("鄂厂房"));
    typeInto(page, "lineEdit_JZMJ", QStringLiteral("500"));
    clickStart(page);
    QTRY_COMPARE_WITH_TIMEOUT(delegate.results.size(), 1, 120000);
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(tableNames(tables(delegate.results.first())),
              (QStringList{QStringLiteral("造价汇总对比表"), QStringLiteral("造价与费用组成增减分析表"),
                           QStringLiteral("造价变幅分析表"), QStringLiteral("甲供材料除税分析表")}));
    ViewYGZResult *result = view->resultPage();
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(result->textLabel(i)->isVisible()) << i;
    EXPECT_EQ(result->textLabel(4)->text(), QStringLiteral("·甲供材料除税分析表"));
    EXPECT_EQ(result->nameLabel()->text(), QStringLiteral("鄂厂房"));
    view->close();
    QTRY_VERIFY_WITH_TIMEOUT(view.isNull(), 60000);
}

} // namespace taxreformendtoend_test
