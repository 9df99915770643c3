// A conversion as a user runs it: the kit's two-unit pricing file opened on the entry's road (a
// main view built with the file text), the province's confirmation page filled in and started by
// hand, the calculation on the worker thread through the real engine and the table-macro tool,
// and the result page with what the delegate is handed and what is saved.
#include "core/ygzproject.h"
#include "core/ygzresources.h"
#include "global/kglobalvars.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "ktaxreformsamples.h"
#include "modal/kmodal.h"
#include "result/viewygzresult.h"
#include "view/viewygzmain.h"
#include "ktestsupport.h"
#include "taxreformseam.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace taxreformendtoend_test {

using taxreformseam::application;
using taxreformseam::choose;
using taxreformseam::clickStart;
using taxreformseam::currentPage;
using taxreformseam::Delegate;
using taxreformseam::typeInto;
using taxreformseam::View;

// The lines a test types on a confirmation page: object name, text.
using Typed = std::vector<std::pair<const char *, QString>>;

// The Beijing page's place, kind of building and finish of the bj2.KCE5 conversions.
const QStringList kBeijingChoices{QStringLiteral("郊区"), QStringLiteral("住宅"), QStringLiteral("普通装修")};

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

// A typed 8.96 m2 divides the figures as typed: the other items (summary line 1300) are 500
// (建筑工程) + 200 (装饰工程) = 700 under both taxes, and 700 / 8.96 = 78.125 exactly (896 x 78.125
// = 70000: 896 x 78 = 69888, 896 / 8 = 112), 78.13 by hand. Over the float nearest to 8.96,
// 8.96000003814697, it was 78.1249996... and showed 78.12. The composition tab's row, handed
// over and shown, and the area on the result page.
void expectOtherItemsOverTheTypedArea(View *view, const Delegate &delegate)
{
    const QStringList others{"78.13", "78.13", "0.00", "0.00%"};
    EXPECT_EQ(ktaxreform::dbTable(view->project()->ygzModel(), "ProjectInfo").records(0).asFloat(QStringLiteral("FloorArea")),
              8.96);
    ASSERT_EQ(delegate.results.size(), 1);
    const QJsonObject composition = tables(delegate.results.first()).at(1).toObject();
    EXPECT_EQ(dataRow(composition, QStringLiteral("三"), QStringLiteral("其他项目费")).mid(2, 4), others);
    ViewYGZResult *result = view->resultPage();
    EXPECT_EQ(result->areaLabel()->text(), QStringLiteral("8.96m2"));
    QTest::mouseClick(result->textLabel(2), Qt::LeftButton);
    ASSERT_EQ(result->currentPage(), 2);
    QStringList shown;
    for (QTableView *table : result->findChildren<QTableView *>())
        for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r) {
            const QStringList cells = modelRow(table->model(), r);
            if (cells.value(1).trimmed() != QStringLiteral("其他项目费"))
                continue;
            shown << cells.mid(2, 4).join(QLatin1Char('|'));
            table->scrollTo(table->model()->index(r, 0)); // in the picture, when one is taken
        }
    EXPECT_EQ(shown, QStringList{others.join(QLatin1Char('|'))});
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
        g_mapProjCity.remove(QStringLiteral("cq"));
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
    // The view over this file (bj2.KCE5 of the prepared folder when none is named) as YGZ::showYGZ
    // makes it, the delegate set before the event loop runs.
    QPointer<View> open(Delegate &delegate, const QString &file = QString())
    {
        QPointer<View> view = new View(nullptr, file.isEmpty() ? app.path() + QStringLiteral("/bj2.KCE5") : file, false);
        view->setYGZDelegate(&delegate);
        view->show();
        return view;
    }
    // The conversion as the user starts it once the view shows this confirmation page: the items
    // chosen, the lines typed, the start clicked; waits for the one result handed over.
    void convertOn(View *view, const Delegate &delegate, ViewYGZMain::eViewIndex confirmation, const QStringList &choices,
                   const Typed &typed = {})
    {
        ASSERT_TRUE(ktest::waitFor([&] { return view->viewIndex() == confirmation; })) << "waited for page " << confirmation;
        QWidget *page = currentPage(view);
        ASSERT_NE(page, nullptr);
        for (const QString &choice : choices)
            ASSERT_TRUE(choose(page, choice)) << choice.toStdString();
        for (const auto &line : typed)
            ASSERT_NO_FATAL_FAILURE(typeInto(page, line.first, line.second));
        clickStart(page);
        ASSERT_TRUE(ktest::waitFor([&] { return delegate.results.size() == 1; }, 120000))
            << "waited for the result; boxes: " << boxes.join(QLatin1Char(';')).toStdString();
    }
    // The view's picture under this name in KTR_SCREENSHOT_DIR, when it is set.
    static void picture(QWidget *view, const QString &name)
    {
        const QByteArray shots = qgetenv("KTR_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            view->grab().save(QString::fromLocal8Bit(shots) + QLatin1Char('/') + name);
    }
    // Closes the view and waits until it has gone.
    static void close(QPointer<View> &view)
    {
        view->close();
        ASSERT_TRUE(ktest::waitFor([&] { return view.isNull(); })) << "waited for the view to close";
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
    ASSERT_TRUE(ktest::waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }));
    ASSERT_NE(currentPage(view), nullptr);
    EXPECT_STREQ(currentPage(view)->metaObject()->className(), "ViewYGZConfirm");
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices,
                                      {{"lineEdit_GCMC", QStringLiteral("京西楼")}, {"lineEdit_JZMJ", QStringLiteral("400")}}));
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();

    const KTBModel model = view->project()->ygzModel();
    // The page's rates per trade: 住宅 takes overhead content 103 (8 %), trade 1's safety rate
    // goes by place (郊区 3 %); trade 2's rates depend on neither (its one row each: 2 % and 6 %).
    QStringList rates;
    const KTBTable tempRate = ktaxreform::dbTable(model, "TempRate");
    for (int i = 0; i < tempRate.recordCount(); ++i) {
        const KTBRecord r = tempRate.records(i);
        rates << QStringList{r.asString(QStringLiteral("NormTradeID")), r.asString(QStringLiteral("SafeRate")),
                             r.asString(QStringLiteral("AQWMSGFFL")), r.asString(QStringLiteral("OverheadRate")),
                             r.asString(QStringLiteral("QYGLFFL"))}
                     .join(QLatin1Char('|'));
    }
    EXPECT_EQ(rates, (QStringList{QStringLiteral("1|3|3%|8|8%"), QStringLiteral("2|2|2%|6|6%")}));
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

    // Per unit, the kit's fee files over its bills (labour 1000, steel 2500, cement 300, machines
    // 1170, overhead 70, profit 40: 5080) and measures (300 + 200 + 100 + 40 + 20 = 660), other
    // items and levies 500 + 100 (建筑工程) and 200 + 50 (装饰工程). Business tax: 6340 and 5990
    // before tax, with 3.41 % 6556.194 and 6194.259, 12750.453 together. VAT: steel without its
    // 17 % (2136.752), cement (not deductible) with its tax, machines without 17 % (1000), so
    // bills of 4546.752; 建筑工程's measures priced item by item lose 17 % on materials and
    // machines (616.410), 装饰工程's stay 660; with 11 % 6397.110 and 6056.995, 12454.105
    // together. Over the typed 400 m2: 31.876 (31.88) and 31.135 (31.14), -0.741 (-0.74),
    // -296.348 / 12750.453 = -2.32 %; 建筑工程 16.390 (16.39), 15.993 (15.99), -0.398 (-0.40),
    // -2.43 %; 装饰工程 -137.264 / 6194.259 = -2.22 %.
    const double bills = 1000 + 2500 / 1.17 + 300 + 1170 / 1.17 + 110;
    const double yysTotal = (5080 + 660 + 600) * 1.0341 + (5080 + 660 + 250) * 1.0341;
    const double zzsTotal = (bills + 300 + 200 / 1.17 + 100 / 1.17 + 60 + 600) * 1.11 + (bills + 660 + 250) * 1.11;
    const QJsonArray all = tables(delegate.results.first());
    ASSERT_EQ(tableNames(all), (QStringList{QStringLiteral("造价汇总对比表"), QStringLiteral("造价与费用组成增减分析表"),
                                            QStringLiteral("造价变幅分析表"), QStringLiteral("不可抵扣进税项分析表")}));
    const QJsonObject summary = all.at(0).toObject();
    EXPECT_EQ(dataRow(summary, QStringLiteral("单项工程")).mid(0, 5),
              (QStringList{"单项工程", "31.88", "31.14", "-0.74", "-2.32%"}));
    EXPECT_EQ(dataRow(summary, QStringLiteral("  建筑工程")).mid(0, 5),
              (QStringList{"  建筑工程", "16.39", "15.99", "-0.40", "-2.43%"}));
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
              (QStringList{"31.88", "31.14", "-0.74", "-2.32%"}));
    // Change: the same rates per column (single project, then each unit).
    const QJsonObject change = all.at(2).toObject();
    EXPECT_EQ(dataRow(change, QStringLiteral("1"), QStringLiteral("人工费")).mid(2),
              (QStringList{"0.00%", "0.00%", "0.00%"}));
    EXPECT_EQ(dataRow(change, QStringLiteral("六"), QStringLiteral("总造价")).mid(2),
              (QStringList{"-2.32%", "-2.43%", "-2.22%"}));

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

    picture(view, QStringLiteral("endtoend-beijing.png"));

    double yys = 0, zzs = 0;
    view->getUnitAmount(yys, zzs);
    EXPECT_NEAR(yys, yysTotal / 400, 1e-9);
    EXPECT_NEAR(zzs, zzsTotal / 400, 1e-9);

    KTBModel reloaded;
    ASSERT_TRUE(loadModelFile(reloaded, view->project()->ygzModelPath(), false));
    for (const char *name : {"SalesTax", "AddedTax"}) {
        EXPECT_EQ(tableRows(reloaded, name), tableRows(model, name)) << name;
        EXPECT_EQ(tableRows(reloaded, name).size(), 2) << name;
    }

    const QString folder = view->project()->workFolder();
    ASSERT_TRUE(QFileInfo::exists(folder));
    ASSERT_NO_FATAL_FAILURE(close(view));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

using FiguresShownOneWayEndToEnd = TaxReformEndToEnd;

// A figure per m2 that is a computed half shows its half rounded away from zero, on the tab and
// in the tables handed over: the levies (line 800) are 100 (建筑工程) + 50 (装饰工程) = 150 under
// both taxes, over the typed 2000 m2 0.075, which is 0.08 by hand. The double 150 / 2000 lies a
// little below 0.075, so a format call showed 0.07.
TEST_F(FiguresShownOneWayEndToEnd, AComputedHalfOnTheCompositionTabRoundsAwayFromZero)
{
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices,
                                      {{"lineEdit_GCMC", QStringLiteral("京西楼")}, {"lineEdit_JZMJ", QStringLiteral("2000")}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();

    const QStringList levies{"0.08", "0.08", "0.00", "0.00%"};
    const QJsonObject composition = tables(delegate.results.first()).at(1).toObject();
    EXPECT_EQ(dataRow(composition, QStringLiteral("四"), QStringLiteral("规费")).mid(2, 4), levies);

    ViewYGZResult *result = view->resultPage();
    QTest::mouseClick(result->textLabel(2), Qt::LeftButton);
    ASSERT_EQ(result->currentPage(), 2);
    QStringList shown;
    for (QTableView *table : result->findChildren<QTableView *>())
        for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r) {
            const QStringList cells = modelRow(table->model(), r);
            if (cells.value(1).trimmed() == QStringLiteral("规费"))
                shown << cells.mid(2, 4).join(QLatin1Char('|'));
        }
    EXPECT_EQ(shown, QStringList{levies.join(QLatin1Char('|'))});

    picture(view, QStringLiteral("figures-composition-2000.png"));
    ASSERT_NO_FATAL_FAILURE(close(view));
}

// The Beijing page stores the typed area as typed (see expectOtherItemsOverTheTypedArea).
TEST_F(FiguresShownOneWayEndToEnd, ATypedAreaDividesTheFiguresAsTypedFromTheBeijingPage)
{
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices,
                                      {{"lineEdit_GCMC", QStringLiteral("小楼")}, {"lineEdit_JZMJ", QStringLiteral("8.96")}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    expectOtherItemsOverTheTypedArea(view, delegate);
    picture(view, QStringLiteral("figures-area-8.96-beijing.png"));
    ASSERT_NO_FATAL_FAILURE(close(view));
}

// Exact figures of the bj2.KCE5 sample, as fractions of whole numbers.
struct Exact {
    __int128 p = 0, q = 1;
    Exact() = default;
    Exact(long long whole) : p(whole) {}
    static Exact ratio(__int128 p, __int128 q)
    {
        Exact e;
        __int128 a = p < 0 ? -p : p, b = q;
        while (b != 0) {
            const __int128 t = a % b;
            a = b;
            b = t;
        }
        e.p = p / (a == 0 ? 1 : a);
        e.q = q / (a == 0 ? 1 : a);
        return e;
    }
    friend Exact operator+(Exact a, Exact b) { return ratio(a.p * b.q + b.p * a.q, a.q * b.q); }
    friend Exact operator-(Exact a, Exact b) { return ratio(a.p * b.q - b.p * a.q, a.q * b.q); }
    friend Exact operator*(Exact a, Exact b) { return ratio(a.p * b.p, a.q * b.q); }
    friend Exact operator/(Exact a, Exact b) { return b.p < 0 ? ratio(-a.p * b.q, a.q * -b.p) : ratio(a.p * b.q, a.q * b.p); }
    bool isZero() const { return p == 0; }
};

// A decimal figure as typed: 1.17 is 117 / 100.
Exact typedFigure(long long units, int decimals)
{
    long long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    return Exact::ratio(units, scale);
}

// The figure rounded by hand to two decimals, half away from zero, as the tab writes it.
QString byHand(Exact e)
{
    const bool negative = e.p < 0;
    const __int128 a = (negative ? -e.p : e.p) * 100;
    __int128 cents = a / e.q;
    if (2 * (a % e.q) >= e.q)
        ++cents;
    const long long c = (long long)cents;
    const QString text = QStringLiteral("%1.%2").arg(c / 100).arg(c % 100, 2, 10, QLatin1Char('0'));
    return negative && c != 0 ? QLatin1Char('-') + text : text;
}

// The composition tab's rows of the sample by hand, per unit and then for both. Per unit the
// kit's fee files over its bills (labour 1000, steel 2500, cement 300, machines 1170, overhead
// 70, profit 40) and measures (300 + 200 + 100 + 40 + 20); 建筑工程 with other items 500 and
// levies 100, its measures priced item by item (their materials and machines without 17 %);
// 装饰工程 with 200 and 50, its measures as they are. Business tax 3.41 %, VAT 11 %; under VAT
// steel and machines lose their 17 %, cement (not deductible) keeps its 13 %.
struct CompositionRow {
    const char *label, *title;
    Exact yys, zzs;
    bool yysShown = true;
};

std::vector<CompositionRow> compositionByHand()
{
    const Exact f117 = typedFigure(117, 2);
    struct Unit {
        Exact rgf, clf, jxf, glf, lr, csrgf, csclf, csjxf, csglf, cslr, qtxm, gf;
        Exact fbfx() const { return rgf + clf + jxf + glf + lr; }
        Exact csxm() const { return csrgf + csclf + csjxf + csglf + cslr; }
        Exact sqzj() const { return fbfx() + csxm() + qtxm + gf; }
    };
    const Unit yys[2] = {{1000, 2800, 1170, 70, 40, 300, 200, 100, 40, 20, 500, 100},
                         {1000, 2800, 1170, 70, 40, 300, 200, 100, 40, 20, 200, 50}};
    const Exact steel = Exact(2500) / f117, machines = Exact(1170) / f117;
    const Unit zzs[2] = {{1000, steel + Exact(300), machines, 70, 40, 300, Exact(200) / f117, Exact(100) / f117, 40, 20, 500, 100},
                         {1000, steel + Exact(300), machines, 70, 40, 300, 200, 100, 40, 20, 200, 50}};
    const Exact business = typedFigure(341, 4), vat = typedFigure(11, 2);
    // Input tax: the deductible one is each deductible resource's tax, the other one cement's.
    const auto deductible = [&](int u) {
        return (Exact(2500) - steel) + (Exact(1170) - machines) + (yys[u].csclf - zzs[u].csclf) + (yys[u].csjxf - zzs[u].csjxf);
    };
    const Exact cementTax = Exact(300) - Exact(300) / typedFigure(113, 2);
    const auto both = [&](auto field) { return field(0) + field(1); };
    std::vector<CompositionRow> rows = {
        {"一", "分部分项工程费", both([&](int u) { return yys[u].fbfx(); }), both([&](int u) { return zzs[u].fbfx(); })},
        {"1", "人工费", both([&](int u) { return yys[u].rgf; }), both([&](int u) { return zzs[u].rgf; })},
        {"2", "材料费", both([&](int u) { return yys[u].clf; }), both([&](int u) { return zzs[u].clf; })},
        {"3", "机械费", both([&](int u) { return yys[u].jxf; }), both([&](int u) { return zzs[u].jxf; })},
        {"4", "管理费", both([&](int u) { return yys[u].glf; }), both([&](int u) { return zzs[u].glf; })},
        {"5", "利润", both([&](int u) { return yys[u].lr; }), both([&](int u) { return zzs[u].lr; })},
        {"二", "措施项目费", both([&](int u) { return yys[u].csxm(); }), both([&](int u) { return zzs[u].csxm(); })},
        {"6", "人工费", both([&](int u) { return yys[u].csrgf; }), both([&](int u) { return zzs[u].csrgf; })},
        {"7", "材料费", both([&](int u) { return yys[u].csclf; }), both([&](int u) { return zzs[u].csclf; })},
        {"8", "机械费", both([&](int u) { return yys[u].csjxf; }), both([&](int u) { return zzs[u].csjxf; })},
        {"9", "管理费", both([&](int u) { return yys[u].csglf; }), both([&](int u) { return zzs[u].csglf; })},
        {"10", "利润", both([&](int u) { return yys[u].cslr; }), both([&](int u) { return zzs[u].cslr; })},
        {"三", "其他项目费", both([&](int u) { return yys[u].qtxm; }), both([&](int u) { return zzs[u].qtxm; })},
        {"四", "规费", both([&](int u) { return yys[u].gf; }), both([&](int u) { return zzs[u].gf; })},
        {"五", "税前造价", both([&](int u) { return yys[u].sqzj(); }), both([&](int u) { return zzs[u].sqzj(); })},
        {"六", "税金", both([&](int u) { return yys[u].sqzj() * business; }), both([&](int u) { return zzs[u].sqzj() * vat; })},
        {"11", "进项税（可抵扣）", Exact(), both(deductible), false},
        {"12", "进项税（不可抵扣）", Exact(), cementTax + cementTax, false},
        {"13", "应纳税额", Exact(), both([&](int u) { return zzs[u].sqzj() * vat - deductible(u); }), false},
        {"七", "工程造价", both([&](int u) { return yys[u].sqzj() * (Exact(1) + business); }),
         both([&](int u) { return zzs[u].sqzj() * (Exact(1) + vat); })},
    };
    return rows;
}

using SumsAndDifferencesAsByHandEndToEnd = TaxReformEndToEnd;

// At 4000 m2 and at 800 m2 the machines' input tax per m2, 2 x (1170 - 1170 / 1.17) = 340 over
// the area, is an exact half: 0.085 and 0.425. The double 1170 / 1.17 is 1000.0000000000001, so
// the row's 增减额 and input tax were -0.08 and 0.08 (and -0.42, 0.42) beside 0.59 and 0.50. On
// the composition tab and in the tables handed over every row's 增减额 is its exact difference
// over the area rounded by hand, and its change rate the difference over the business-tax figure.
void expectCompositionByHand(const QJsonObject &composition, const Exact &area, const QString &where)
{
    for (const CompositionRow &row : compositionByHand()) {
        const QString label = QString::fromUtf8(row.label), title = QString::fromUtf8(row.title);
        const QStringList cells = dataRow(composition, label, title);
        SCOPED_TRACE((where + QLatin1Char(' ') + label + QLatin1Char(' ') + title).toStdString());
        ASSERT_GE(cells.size(), 6);
        const Exact change = row.zzs - row.yys;
        QStringList expected;
        if (row.yysShown)
            expected << byHand(row.yys / area) << byHand(row.zzs / area) << byHand(change / area)
                     << (row.yys.isZero() ? QStringLiteral("0.00%") : byHand(change / row.yys * Exact(100)) + QLatin1Char('%'));
        else
            expected << QStringLiteral("----") << byHand(row.zzs / area) << QStringLiteral("----") << QStringLiteral("----");
        EXPECT_EQ(cells.mid(2, 4), expected);
    }
    // The input tax column: the materials' and the machines' of the bills and the measures (建筑工程's
    // measures are priced item by item, 装饰工程's lose nothing).
    const Exact f117 = typedFigure(117, 2);
    const struct {
        const char *label, *title;
        Exact tax;
    } inputTax[] = {
        {"2", "材料费", (Exact(2500) - Exact(2500) / f117) * Exact(2)},
        {"3", "机械费", (Exact(1170) - Exact(1170) / f117) * Exact(2)},
        {"8", "机械费", Exact(100) - Exact(100) / f117},
        {"7", "材料费", Exact(200) - Exact(200) / f117},
    };
    for (const auto &t : inputTax)
        EXPECT_EQ(dataRow(composition, QString::fromUtf8(t.label), QString::fromUtf8(t.title)).value(6), byHand(t.tax / area))
            << where.toStdString() << ' ' << t.label << ' ' << t.title;
    // No other row has one.
    int dashes = 0;
    for (const QJsonValue &row : composition.value(QLatin1String("data")).toArray())
        dashes += row.toArray().at(6).toString() == QStringLiteral("----");
    EXPECT_EQ(dashes, composition.value(QLatin1String("data")).toArray().size() - 4) << where.toStdString();
}

TEST_F(SumsAndDifferencesAsByHandEndToEnd, TheMachinesRowAtAHalfPerM2AndEveryRowsDifference)
{
    const struct {
        const char *area;
        long long m2;
        QStringList machines; // 营业税下, 增值税下, 增减额, 造价变化率, 进项税额
    } cases[] = {
        {"4000", 4000, {"0.59", "0.50", "-0.09", "-14.53%", "0.09"}},
        {"800", 800, {"2.93", "2.50", "-0.43", "-14.53%", "0.43"}},
    };
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.area);
        Delegate delegate;
        QPointer<View> view = open(delegate);
        ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices,
                                          {{"lineEdit_GCMC", QStringLiteral("京西楼")}, {"lineEdit_JZMJ", QString::fromLatin1(c.area)}}));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
        const QJsonObject composition = tables(delegate.results.first()).at(1).toObject();
        EXPECT_EQ(dataRow(composition, QStringLiteral("3"), QStringLiteral("机械费")).mid(2, 5), c.machines);
        expectCompositionByHand(composition, Exact(c.m2), QStringLiteral("handed over at %1 m2").arg(c.m2));

        // The tab shows the rows handed over.
        ViewYGZResult *result = view->resultPage();
        QTest::mouseClick(result->textLabel(2), Qt::LeftButton);
        ASSERT_EQ(result->currentPage(), 2);
        QStringList shown, handed;
        for (const QJsonValue &row : composition.value(QLatin1String("data")).toArray()) {
            QStringList cells;
            for (const QJsonValue &cell : row.toArray())
                cells << cell.toString();
            handed << cells.join(QLatin1Char('|'));
        }
        for (QTableView *table : result->findChildren<QTableView *>())
            for (int r = 2; table->isVisible() && r < table->model()->rowCount(); ++r) {
                const QStringList cells = modelRow(table->model(), r);
                shown << cells.join(QLatin1Char('|'));
                if (cells.value(0) == QStringLiteral("3") && cells.value(1).trimmed() == QStringLiteral("机械费"))
                    table->scrollTo(table->model()->index(r, 0));
            }
        EXPECT_EQ(shown, handed);
        picture(view, QStringLiteral("sums-composition-%1.png").arg(c.m2));
        ASSERT_NO_FATAL_FAILURE(close(view));
    }
}

// A typed floor area of four decimals is the area the Beijing page computes with: 4000.0001 m2 is
// shown on the page, stored as the double nearest its digits and divides every row, so each cell
// of the composition tab is its exact fraction over 40000001 / 10000 m2 rounded by hand. Read in
// single precision it was 4000 m2, and nine cells came out a cent off (3 机械费 增减额 -0.09,
// by hand -0.08: -340 / 4000.0001 = -0.0849999978...).
TEST_F(FiguresShownOneWayEndToEnd, ATypedAreaOfFourDecimalsIsTheAreaTheBeijingPageComputesWith)
{
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices,
                                      {{"lineEdit_GCMC", QStringLiteral("京西楼")}, {"lineEdit_JZMJ", QStringLiteral("4000.0001")}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const KTBModel model = view->project()->ygzModel();
    EXPECT_EQ(ktaxreform::dbTable(model, "ProjectInfo").records(0).asFloat(QStringLiteral("FloorArea")), 4000.0001);
    QStringList facts;
    const KTBTable baseInfo = ktaxreform::dbTable(model, "BaseInfo");
    for (int i = 0; i < baseInfo.recordCount(); ++i)
        facts << baseInfo.records(i).asString(QStringLiteral("title")) + QLatin1Char('|') +
                     baseInfo.records(i).asString(QStringLiteral("Content"));
    EXPECT_TRUE(facts.contains(QStringLiteral("建筑面积|4000.0001 m2"))) << facts.join(QLatin1Char(';')).toStdString();
    const QJsonObject composition = tables(delegate.results.first()).at(1).toObject();
    // The machines: 2340 / 4000.0001 = 0.58499998..., 2000 / 4000.0001 = 0.49999998..., the
    // difference and the input tax 340 / 4000.0001 = 0.08499999..., -340 / 2340 = -14.53 %.
    EXPECT_EQ(dataRow(composition, QStringLiteral("3"), QStringLiteral("机械费")).mid(2, 5),
              (QStringList{"0.58", "0.50", "-0.08", "-14.53%", "0.08"}));
    expectCompositionByHand(composition, typedFigure(40000001, 4), QStringLiteral("handed over at 4000.0001 m2"));
    ViewYGZResult *result = view->resultPage();
    EXPECT_EQ(result->areaLabel()->text(), QStringLiteral("4000.0001m2"));
    QTest::mouseClick(result->textLabel(2), Qt::LeftButton);
    picture(view, QStringLiteral("figures-area-4000.0001-beijing.png"));
    ASSERT_NO_FATAL_FAILURE(close(view));
}

// The project's floor area is one figure from the file to the field, the label, 工程信息 and every
// cell: a file of 1234567.125 m2 (which a float also holds exactly) opens with 1234567.125, not the
// float's digits 1234567.1, and started as it is computes over it; a typed 131072.125 (shown as
// 131072.12 by its float digits) is the label's figure and every cell's divisor; a file's area
// written in single precision (8.96f, 8.960000038146973 as a double) enters by the float's own
// digits, 8.96. Each cell of the composition tab is its exact fraction over the area by hand.
TEST_F(FiguresShownOneWayEndToEnd, TheFilesAreaAndATypedAreaAreOneFigureFromTheFieldToEveryCell)
{
    const struct {
        const char *stored; // the bid file's floor area of the building and its units, as JSON writes it
        const char *shown;  // on the page as it opens
        const char *typed;  // typed over it, or nothing
        const char *figure; // the area computed with, shown and stated
        long long units;
        int decimals;
    } cases[] = {
        {"1234567.125", "1234567.125", nullptr, "1234567.125", 1234567125, 3},
        {"1234567.125", "1234567.125", "131072.125", "131072.125", 131072125, 3},
        {"8.960000038146973", "8.96", nullptr, "8.96", 896, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.stored) + " " + (c.typed ? c.typed : ""));
        QString folders = ktaxreform::beijingConversionFolders();
        for (const char *unit : {"\"1号楼\",500]", "\"建筑工程\",500]", "\"装饰工程\",500]"}) {
            const QString was = QString::fromUtf8(unit);
            ASSERT_TRUE(folders.contains(was)) << unit;
            folders.replace(was, QString(was).replace(QStringLiteral("500]"), QString::fromLatin1(c.stored) + QLatin1Char(']')));
        }
        ASSERT_TRUE(app.write(folders)) << app.error().toStdString();
        ASSERT_TRUE(app.write(ktaxreform::beijingTemplate())) << app.error().toStdString();
        ASSERT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        YGZProject::setApplicationFolder(app.path());
        boxes.clear();
        Delegate delegate;
        QPointer<View> view = open(delegate);
        ASSERT_TRUE(ktest::waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }));
        auto *areaEdit = currentPage(view)->findChild<QLineEdit *>(QStringLiteral("lineEdit_JZMJ"));
        ASSERT_NE(areaEdit, nullptr);
        EXPECT_EQ(areaEdit->text(), QString::fromLatin1(c.shown));
        Typed typed{{"lineEdit_GCMC", QStringLiteral("京西楼")}};
        if (c.typed)
            typed.push_back({"lineEdit_JZMJ", QString::fromLatin1(c.typed)});
        ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, kBeijingChoices, typed));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
        const QString figure = QString::fromLatin1(c.figure);
        const KTBModel model = view->project()->ygzModel();
        EXPECT_EQ(ktaxreform::dbTable(model, "ProjectInfo").records(0).asFloat(QStringLiteral("FloorArea")),
                  std::strtod(c.figure, nullptr));
        EXPECT_EQ(view->resultPage()->areaLabel()->text(), figure + QStringLiteral("m2"));
        QStringList facts;
        const KTBTable baseInfo = ktaxreform::dbTable(model, "BaseInfo");
        for (int i = 0; i < baseInfo.recordCount(); ++i)
            facts << baseInfo.records(i).asString(QStringLiteral("title")) + QLatin1Char('|') +
                         baseInfo.records(i).asString(QStringLiteral("Content"));
        EXPECT_TRUE(facts.contains(QStringLiteral("建筑面积|%1 m2").arg(figure))) << facts.join(QLatin1Char(';')).toStdString();
        // 工程信息 as the tab shows it.
        ViewYGZResult *result = view->resultPage();
        QWidget *info = result->findChild<QWidget *>(QStringLiteral("TabGCXX"));
        ASSERT_NE(info, nullptr);
        auto *infoTable = info->findChild<QTableView *>(QStringLiteral("tableView"));
        ASSERT_NE(infoTable, nullptr);
        QStringList infoRows;
        for (int r = 0; r < infoTable->model()->rowCount(); ++r)
            infoRows << modelRow(infoTable->model(), r).join(QLatin1Char('|'));
        EXPECT_TRUE(infoRows.filter(QStringLiteral("%1 m2").arg(figure)).size() == 1) << infoRows.join(QLatin1Char(';')).toStdString();
        expectCompositionByHand(tables(delegate.results.first()).at(1).toObject(), typedFigure(c.units, c.decimals),
                                QStringLiteral("handed over at %1 m2").arg(figure));
        QTest::mouseClick(result->textLabel(0), Qt::LeftButton);
        picture(view, QStringLiteral("figures-area-%1-file-%2.png").arg(figure, QString::fromLatin1(c.stored)));
        ASSERT_NO_FATAL_FAILURE(close(view));
    }
}

// 湖北: its own page, every entry shown, the fourth entry and table named for supplied materials.
TEST_F(TaxReformEndToEnd, HubeiConversionNamesItsFourthTableForSuppliedMaterials)
{
    prepare(QStringLiteral("湖北"), QStringLiteral("Hubei"));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmHubei, {QStringLiteral("宜昌地区"), QStringLiteral("工业厂房")},
                                      {{"lineEdit_GCMC", QStringLiteral("鄂厂房")}, {"lineEdit_JZMJ", QStringLiteral("500")}}));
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
    ASSERT_NO_FATAL_FAILURE(close(view));
}

// make run's demonstration folder and its Beijing sample (the kit's beijing.KCE5), converted as
// the user converts it: every parent row of every tab is the sum of its rows, the top rows make
// 工程造价, and every figure is the one worked out here from the sample's resources and the fee
// files' lines.
class TaxReformDemoAddsUp : public TaxReformEndToEnd {
protected:
    // A new demonstration folder in a folder of the test's own (every conversion of a test has
    // its own) as the application folder, and the province the samples' region reads as.
    void demonstration(const QString &region, const QString &province, QString *made = nullptr)
    {
        QString error;
        const QString folder = demo.filePath(QStringLiteral("app%1").arg(++m_folders));
        ASSERT_TRUE(ktaxreform::writeDemonstrationFolder(folder, &error)) << error.toStdString();
        g_mapProjCity.insert(region, province);
        YGZProject::setApplicationFolder(folder);
        if (made)
            *made = folder;
    }
    // The kit's pricing sample of this name.
    static QString sample(const char *name) { return QStringLiteral(KTR_FIXTURE_DIR "/taxreform/") + QLatin1String(name); }
    QTemporaryDir demo;
    int m_folders = 0;
};

// A shown figure: "12.34", "-5.67%", "----" (none).
double shown(const QString &text) { return QString(text).remove(QLatin1Char('%')).toDouble(); }

// The rows of a table's JSON by their first cell.
QHash<QString, QStringList> rowsByFirstCell(const QJsonObject &table)
{
    QHash<QString, QStringList> rows;
    for (const QJsonValue &row : table.value(QLatin1String("data")).toArray()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        rows.insert(cells.value(0), cells);
    }
    return rows;
}

// One unit of the sample on both sides, worked out from its figures as the fee files compute them.
struct UnitFigures {
    // Business tax (yys_1.FY).
    double rgf, clf, jxf, glf, lr, csrgf, csclf, csjxf, csglf, cslr, qtxm, gf;
    double fbfx() const { return rgf + clf + jxf + glf + lr; }
    double csxm() const { return csrgf + csclf + csjxf + csglf + cslr; }
    double sqzj() const { return fbfx() + csxm() + qtxm + gf; }
    double sj() const { return sqzj() * 3.41 / 100; }
    double hj() const { return sqzj() + sj(); }
    // VAT (zzs_1_qtcs.FY when the measures are priced item by item, zzs_1_aqwm.FY otherwise), at
    // the overhead and safety rates (%) the Beijing page chose for the unit's trade.
    bool itemisedMeasures;
    double overheadRate, safeRate;
    double steel = 2500, sand = 1130, machines = 1170; // the bills' M1, M2 and J1 with their tax
    double zclf() const { return steel / 1.17 + sand; }  // M1 without its 17 %, M2 (not deductible) with its 3 %
    double zjxf() const { return machines / 1.17; }      // J1 has no rate of its own: 17 %
    double zglf() const { return rgf * overheadRate / 100; } // the bills' labour at the overhead rate
    double zcsclf() const { return itemisedMeasures ? csclf / 1.17 : csclf; }
    double zcsjxf() const { return itemisedMeasures ? csjxf / 1.17 : csjxf; }
    double zfbfx() const { return rgf + zclf() + zjxf() + zglf() + lr; }
    double aqwmf() const { return zfbfx() * safeRate / 100; } // 分部分项工程费 at the safety rate
    double zcsxm() const { return csrgf + zcsclf() + zcsjxf() + csglf + cslr + aqwmf(); }
    double zsqzj() const { return zfbfx() + zcsxm() + qtxm + gf; }
    double zxx() const { return zsqzj() * 11 / 100; }
    double zhj() const { return zsqzj() + zxx(); }
    double deductibleInput() const { return (steel - steel / 1.17) + (machines - zjxf()) + (csclf - zcsclf()) + (csjxf - zcsjxf()); }
    double nonDeductibleInput() const { return sand - sand / 1.03; }
    double payable() const { return zxx() - deductibleInput(); }
};

TEST_F(TaxReformDemoAddsUp, BeijingSampleOnEveryTab)
{
    // The file agrees with itself before it is converted: what it stores is what its items make.
    QString error;
    EXPECT_EQ(ktaxreform::sampleDisagreements(sample("beijing.KCE5"), false, &error), QStringList());
    EXPECT_EQ(error, QString());
    ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("bj"), QStringLiteral("北京")));
    Delegate delegate;
    QPointer<View> view = open(delegate, sample("beijing.KCE5"));
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, {QStringLiteral("城区"), QStringLiteral("住宅")}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const QJsonArray all = tables(delegate.results.first());
    ASSERT_EQ(all.size(), 4);

    // Both units (500 m2 together) have the same bills: R1 labour 100 x 10 = 1000; M1 steel
    // 50 x 50 = 2500 and M2 sand 20 x 56.5 = 1130 (materials 3630); J1 machines 10 x 117 = 1170;
    // overhead 50 + 20 = 70 and profit 30 + 10 = 40 of the bill items. Measures (their title):
    // labour 300, materials 200, machines 100, overhead 40, profit 20. Other items and levies
    // (summary lines 1300 and 800): 500 and 100 in 建筑工程, 200 and 50 in 装饰工程, whose
    // measures are priced by rate (lines 1200 and 1204 equal). Under VAT 城区 and 住宅 give
    // 建筑工程 8 % overhead and 2.5 % safety, 装饰工程 takes 6 % and 2 % whatever is chosen.
    const UnitFigures units[] = {{1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 500, 100, true, 8, 2.5},
                                 {1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 200, 50, false, 6, 2}};
    const double area = 500;
    const auto total = [&](auto figure) { return (figure(units[0]) + figure(units[1])) / area; };
    const double cent = 0.005 + 1e-9; // a shown figure is rounded to the cent

    // 造价与费用组成增减分析表: business tax and VAT per m2, and the input tax of each kind.
    const QHash<QString, QStringList> composition = rowsByFirstCell(all.at(1).toObject());
    using F = const UnitFigures &;
    const struct {
        const char *label;
        std::function<double(F)> yys, zzs; // null: the side shows "----"
    } rows[] = {
        {"一", [](F u) { return u.fbfx(); }, [](F u) { return u.zfbfx(); }},
        {"1", [](F u) { return u.rgf; }, [](F u) { return u.rgf; }},
        {"2", [](F u) { return u.clf; }, [](F u) { return u.zclf(); }},
        {"3", [](F u) { return u.jxf; }, [](F u) { return u.zjxf(); }},
        {"4", [](F u) { return u.glf; }, [](F u) { return u.zglf(); }},
        {"5", [](F u) { return u.lr; }, [](F u) { return u.lr; }},
        {"二", [](F u) { return u.csxm(); }, [](F u) { return u.zcsxm(); }},
        {"6", [](F u) { return u.csrgf; }, [](F u) { return u.csrgf; }},
        {"7", [](F u) { return u.csclf; }, [](F u) { return u.zcsclf(); }},
        {"8", [](F u) { return u.csjxf; }, [](F u) { return u.zcsjxf(); }},
        {"9", [](F u) { return u.csglf; }, [](F u) { return u.csglf; }},
        {"10", [](F u) { return u.cslr; }, [](F u) { return u.cslr; }},
        {"三", [](F u) { return u.qtxm; }, [](F u) { return u.qtxm; }},
        {"四", [](F u) { return u.gf; }, [](F u) { return u.gf; }},
        {"五", [](F u) { return u.sqzj(); }, [](F u) { return u.zsqzj(); }},
        {"六", [](F u) { return u.sj(); }, [](F u) { return u.zxx(); }},
        {"11", nullptr, [](F u) { return u.deductibleInput(); }},
        {"12", nullptr, [](F u) { return u.nonDeductibleInput(); }},
        {"13", nullptr, [](F u) { return u.payable(); }},
        {"七", [](F u) { return u.hj(); }, [](F u) { return u.zhj(); }},
    };
    for (const auto &r : rows) {
        const QStringList cells = composition.value(QString::fromUtf8(r.label));
        ASSERT_EQ(cells.size(), 7) << r.label;
        if (r.yys)
            EXPECT_NEAR(shown(cells[2]), total(r.yys), cent) << r.label;
        else
            EXPECT_EQ(cells[2], QStringLiteral("----")) << r.label;
        EXPECT_NEAR(shown(cells[3]), total(r.zzs), cent) << r.label;
        EXPECT_GE(shown(cells[3]), 0) << r.label;
    }
    // The shown rows add up: each parent is the sum of its rows, the top rows make 工程造价, the
    // payable tax is the output tax less the deductible input tax, and the input tax column's
    // entries are the deductible input tax.
    const auto cell = [&](const char *label, int column) { return shown(composition.value(QString::fromUtf8(label)).value(column)); };
    const double sums = 0.01 + 1e-9;
    for (int column : {2, 3}) {
        EXPECT_NEAR(cell("一", column), cell("1", column) + cell("2", column) + cell("3", column) + cell("4", column) + cell("5", column), sums) << column;
        // Under VAT 措施项目费 also holds the 安全文明施工费, which the tab shows in it alone.
        const double safety = column == 3 ? total([](F u) { return u.aqwmf(); }) : 0;
        EXPECT_NEAR(cell("二", column), cell("6", column) + cell("7", column) + cell("8", column) + cell("9", column) + cell("10", column) + safety, sums) << column;
        EXPECT_NEAR(cell("五", column), cell("一", column) + cell("二", column) + cell("三", column) + cell("四", column), sums) << column;
        EXPECT_NEAR(cell("七", column), cell("五", column) + cell("六", column), sums) << column;
    }
    EXPECT_NEAR(cell("13", 3), cell("六", 3) - cell("11", 3), sums);
    EXPECT_NEAR(cell("11", 3), cell("2", 6) + cell("3", 6) + cell("7", 6) + cell("8", 6), sums);

    // 造价汇总对比表: per unit a, b, b - a, (b - a) / a, the materials and machines' share of a
    // and the input tax over the materials and machines under VAT; the single project sums.
    const QHash<QString, QStringList> summary = rowsByFirstCell(all.at(0).toObject());
    const char *names[] = {"  建筑工程", "  装饰工程"};
    double group[3] = {0, 0, 0};
    for (int i = 0; i < 2; ++i) {
        const UnitFigures &u = units[i];
        const QStringList cells = summary.value(QString::fromUtf8(names[i]));
        ASSERT_EQ(cells.size(), 7) << names[i];
        const double a = u.hj(), b = u.zhj();
        const double materialsAndMachines = u.clf + u.jxf + u.csclf + u.csjxf;
        const double vatMaterialsAndMachines = u.zclf() + u.zjxf() + u.zcsclf() + u.zcsjxf();
        EXPECT_NEAR(shown(cells[1]), a / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[2]), b / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[3]), (b - a) / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[4]), (b - a) / a * 100, cent) << names[i];
        EXPECT_NEAR(shown(cells[5]), materialsAndMachines / a * 100, cent) << names[i];
        EXPECT_LT(shown(cells[5]), 100) << names[i];
        EXPECT_NEAR(shown(cells[6]), (u.deductibleInput() + u.nonDeductibleInput()) / vatMaterialsAndMachines * 100, cent)
            << names[i];
        for (int c = 0; c < 3; ++c)
            group[c] += shown(cells[c + 1]);
    }
    const QStringList single = summary.value(QStringLiteral("单项工程"));
    ASSERT_EQ(single.size(), 7);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown(single[c + 1]), group[c], sums) << c;
    EXPECT_NEAR(shown(single[1]), cell("七", 2), sums);
    EXPECT_NEAR(shown(single[2]), cell("七", 3), sums);
    EXPECT_LT(shown(single[5]), 100);

    // 造价变幅分析表: each row's rate of change for the single project and for each unit.
    const QHash<QString, QStringList> change = rowsByFirstCell(all.at(2).toObject());
    const struct {
        const char *label;
        const char *compositionLabel;
    } changeRows[] = {{"一", "一"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}, {"二", "二"}, {"6", "6"},
                      {"7", "7"}, {"8", "8"}, {"9", "9"}, {"10", "10"}, {"三", "三"}, {"四", "四"}, {"五", "六"}, {"六", "七"}};
    for (const auto &r : changeRows) {
        const QStringList cells = change.value(QString::fromUtf8(r.label));
        ASSERT_EQ(cells.size(), 5) << r.label;
        for (const auto &c : rows) {
            if (std::string(c.label) != r.compositionLabel)
                continue;
            const auto rate = [&](double y, double z) { return y == 0 ? 0.0 : (z - y) / y * 100; };
            EXPECT_NEAR(shown(cells[2]), rate(total(c.yys), total(c.zzs)), cent) << r.label;
            for (int i = 0; i < 2; ++i)
                EXPECT_NEAR(shown(cells[3 + i]), rate(c.yys(units[i]), c.zzs(units[i])), cent) << r.label << " " << i;
        }
    }

    // 不可抵扣进税项分析表: the sand of both units, 2 x 1130 with its tax and without (3 %).
    const QJsonArray input = all.at(3).toObject().value(QLatin1String("data")).toArray();
    ASSERT_EQ(input.size(), 2);
    const QJsonArray sand = input.at(0).toArray(), sum = input.at(1).toArray();
    EXPECT_EQ(sand.at(1).toString(), QStringLiteral("砂"));
    EXPECT_NEAR(shown(sand.at(2).toString()), 2 * 1130, cent);
    EXPECT_NEAR(shown(sand.at(3).toString()), 2 * 1130 / 1.03, cent);
    EXPECT_NEAR(shown(sand.at(4).toString()), 2 * (1130 - 1130 / 1.03), cent);
    EXPECT_NEAR(shown(sand.at(5).toString()), 2 * (1130 - 1130 / 1.03) / area, cent);
    EXPECT_EQ(sum.at(1).toString(), QStringLiteral("合计"));
    EXPECT_NEAR(shown(sum.at(4).toString()), shown(sand.at(4).toString()), sums);
    EXPECT_NEAR(shown(sum.at(5).toString()), cell("12", 3), sums);

    // 工程信息's rates per trade, from the template's rate rows and the page's choices: trade 1
    // (建筑工程) takes its safety rate by place (城区: 2.5 %) and its overhead rate by category
    // (住宅: content 103, 8 %); trade 2 (装饰工程) has one safety and one overhead row, by neither
    // place nor category (2 % and 6 %); both count their profit on labour (JFJS 1: 24 %).
    QWidget *info = view->resultPage()->findChild<QWidget *>(QStringLiteral("TabGCXX"));
    ASSERT_NE(info, nullptr);
    auto *infoTable = info->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_NE(infoTable, nullptr);
    QStringList rateRows;
    for (int r = 0; r < infoTable->model()->rowCount(); ++r) {
        const QStringList cells = modelRow(infoTable->model(), r).mid(2, 4);
        if (!cells.join(QString()).isEmpty())
            rateRows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rateRows, (QStringList{QStringLiteral("|安全文明施工费费率|管理费费率|利润率"), QStringLiteral(" 建筑工程|2.50%|8.00%|24.00%"),
                                     QStringLiteral(" 装饰工程|2.00%|6.00%|24.00%")}));
    if (!qEnvironmentVariableIsEmpty("KTR_SCREENSHOT_DIR")) {
        QTest::mouseClick(view->resultPage()->textLabel(0), Qt::LeftButton);
        picture(view, QStringLiteral("demo-beijing-info.png"));
    }

    ASSERT_NO_FATAL_FAILURE(close(view));
}

// The Beijing page's choices reach the demonstration's figures: the place sets 建筑工程's safety
// rate (城区 2.5 %, 郊区 3 %), the kind of building its overhead rate (住宅 8 %, 单层厂房 with a
// span up to 100 m 9 %); 装饰工程 keeps 2 % and 6 %. Under VAT 管理费 is the bills' labour at the
// overhead rate and 措施项目费 takes 分部分项工程费 at the safety rate, so each choice moves the
// VAT side of its unit and of the project; the business-tax side stays the file's.
class TaxReformDemonstrationChoicesShowEndToEnd : public TaxReformDemoAddsUp {
protected:
    // The sample converted on the Beijing page with these choices: the four tables handed over.
    QJsonArray convert(const QString &place, const QString &category, const QString &span)
    {
        Delegate delegate;
        QPointer<View> view;
        QJsonArray all;
        [&] {
            ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("bj"), QStringLiteral("北京")));
            view = open(delegate, sample("beijing.KCE5"));
            ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, {place, category},
                                              span.isEmpty() ? Typed() : Typed{{"edtKd", span}}));
            all = tables(delegate.results.first());
        }();
        if (view)
            close(view);
        return all;
    }
};

TEST_F(TaxReformDemonstrationChoicesShowEndToEnd, ThePlaceAndTheKindOfBuildingMoveTheVatFigures)
{
    const struct {
        const char *place, *category, *span;
        double overhead, safety; // 建筑工程's rates under VAT
    } choices[] = {{"城区", "住宅", "", 8, 2.5}, {"郊区", "住宅", "", 8, 3}, {"城区", "单层厂房", "18", 9, 2.5}};
    const double area = 500;
    const double cent = 0.005 + 1e-9;
    QStringList costs;
    for (const auto &c : choices) {
        const QJsonArray all = convert(QString::fromUtf8(c.place), QString::fromUtf8(c.category), QString::fromLatin1(c.span));
        ASSERT_EQ(all.size(), 4) << c.place << c.category;
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
        // The sample's units as in BeijingSampleOnEveryTab, at the chosen rates.
        const UnitFigures units[] = {{1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 500, 100, true, c.overhead, c.safety},
                                     {1000, 3630, 1170, 70, 40, 300, 200, 100, 40, 20, 200, 50, false, 6, 2}};
        // 建筑工程: 管理费 1000 x rate; 分部分项 1000 + 2500 / 1.17 + 1130 + 1170 / 1.17 + 管理费 + 40;
        // 安全文明施工费 that x the safety rate, in 措施项目费 300 + 200 / 1.17 + 100 / 1.17 + 40 + 20.
        const double overhead = 1000 * c.overhead / 100;
        const double bills = 1000 + 2500 / 1.17 + 1130 + 1170 / 1.17 + overhead + 40;
        const double measures = 300 + 200 / 1.17 + 100 / 1.17 + 40 + 20 + bills * c.safety / 100;
        const double vat = (bills + measures + 500 + 100) * 1.11;
        EXPECT_NEAR(units[0].zhj(), vat, 1e-9);
        const QHash<QString, QStringList> composition = rowsByFirstCell(all.at(1).toObject());
        const auto both = [&](double (UnitFigures::*figure)() const) { return ((units[0].*figure)() + (units[1].*figure)()) / area; };
        const struct {
            const char *label;
            double yys, zzs;
        } rows[] = {{"4", 2 * 70 / area, both(&UnitFigures::zglf)},
                    {"二", both(&UnitFigures::csxm), both(&UnitFigures::zcsxm)},
                    {"七", both(&UnitFigures::hj), both(&UnitFigures::zhj)}};
        for (const auto &r : rows) {
            const QStringList cells = composition.value(QString::fromUtf8(r.label));
            ASSERT_EQ(cells.size(), 7) << r.label;
            EXPECT_NEAR(shown(cells[2]), r.yys, cent) << c.place << c.category << " " << r.label;
            EXPECT_NEAR(shown(cells[3]), r.zzs, cent) << c.place << c.category << " " << r.label;
        }
        const QHash<QString, QStringList> summary = rowsByFirstCell(all.at(0).toObject());
        const QStringList building = summary.value(QStringLiteral("  建筑工程"));
        ASSERT_EQ(building.size(), 7);
        EXPECT_NEAR(shown(building[2]), vat / area, cent) << c.place << c.category;
        EXPECT_NEAR(shown(building[1]), units[0].hj() / area, cent) << c.place << c.category;
        costs << composition.value(QStringLiteral("七")).value(3);
    }
    // Each choice on its own gives another VAT cost than 城区 and 住宅.
    EXPECT_NE(costs.value(1), costs.value(0));
    EXPECT_NE(costs.value(2), costs.value(0));
    EXPECT_NE(costs.value(2), costs.value(1));
}

// The Chongqing sample (the kit's chongqing.KCE5) through the Chongqing page (一类, 市、区) in the
// same folder: its fee files in the application's Chongqing folder, chosen by the units' trades.
TEST_F(TaxReformDemoAddsUp, ChongqingSampleOnEveryTab)
{
    // At the adjusted budget rates plus the price differences, the file agrees with itself.
    QString error;
    EXPECT_EQ(ktaxreform::sampleDisagreements(sample("chongqing.KCE5"), true, &error), QStringList());
    EXPECT_EQ(error, QString());
    ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("cq"), QStringLiteral("重庆")));
    Delegate delegate;
    QPointer<View> view = open(delegate, sample("chongqing.KCE5"));
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmChongqing, {QStringLiteral("一类"), QStringLiteral("市、区")}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const QJsonArray all = tables(delegate.results.first());
    ASSERT_GE(all.size(), 3);

    // Both units (500 m2 together) have the same resources, at adjusted budget rates and at
    // market rates: labour R1 10 x 90 = 900 (market 1000), steel M1 50 x 45 = 2250 (2500), sand
    // M2 56.5 x 20 = 1130 (1130), machines J1 117 x 9 = 1053 (1170); the bills' price difference
    // 5800 - 5333 = 467; overhead 50 + 20 and profit 30 + 10 of the bill items. Technical
    // measures: labour 2 x 90 = 180 (200), steel 4 x 45 = 180 (200), overhead 40 and profit 20
    // (their title), difference 400 - 360 = 40. Organisational measures 300 (their title), of
    // which the items 安全文明 150, 夜间 50, 冬雨季 30, 二次搬运 40, 定位复测 30. Other items and
    // levies 500 and 100 (建筑工程), 200 and 50 (装饰工程).
    const double fbfx = 900 + 2250 + 1130 + 1053 + 70 + 40 + 0 + 467, jscs = 180 + 180 + 0 + 40 + 20 + 0 + 40, zzcs = 300;
    const double others[2][2] = {{500, 100}, {200, 50}};
    const double area = 500;
    // VAT takes off the input tax of the price differences: what the market amounts' tax is,
    // steel at 17 %, sand at 3 %, machines (no rate of their own) at 14.53 %.
    const double billsInput = (2500 - 2500 / 1.17) + (1130 - 1130 / 1.03) + (1170 - 1170 / 1.1453);
    const double measuresInput = 200 - 200 / 1.17;
    const double withoutTax = 2500 / 1.17 + 1130 / 1.03 + 1170 / 1.1453 + 200 / 1.17;
    double sqzj[2], yys[2], zzs[2];
    for (int i = 0; i < 2; ++i) {
        sqzj[i] = fbfx + zzcs + jscs + others[i][0] + others[i][1];
        yys[i] = sqzj[i] * 1.0341;
        zzs[i] = (sqzj[i] - billsInput - measuresInput) * 1.11;
    }
    const double cent = 0.005 + 1e-9;
    const double sums = 0.01 + 1e-9;

    // 造价与费用组成增减分析表, row by row: business tax and VAT per m2 (-1: "----"), the input tax.
    const double same = -2; // the VAT side as the business-tax side
    const struct {
        const char *label;
        double yys, zzs, input; // per unit; input -1: "----"
    } rows[] = {
        {"一", fbfx, same, -1}, {" 1", 900, same, -1}, {" 2", 2250 + 1130, same, -1}, {" 3", 1053, same, -1},
        {" 4", 70, same, 0}, {" 5", 40, same, -1}, {" 6", 0, same, 0}, {" 7", 467, same, billsInput},
        {"二", zzcs + jscs, same, -1}, {" 6", zzcs, same, 0}, {" 6.1", 150, same, 0}, {" 6.2", 50, same, 0},
        {" 6.3", 30, same, 0}, {" 6.4", 0, same, 0}, {" 6.5", 0, same, 0}, {" 6.6", 40, same, 0},
        {" 6.7", 30, same, 0}, {" 6.8", 0, same, 0}, {" 6.9", 0, same, 0}, {" 7", jscs, same, -1},
        {"  7.1", 180, same, -1}, {"  7.2", 180, same, -1}, {"  7.3", 0, same, -1}, {"  7.4", 40, same, 0},
        {"  7.5", 20, same, -1}, {"  7.6", 0, same, 0}, {"  7.7", 40, same, measuresInput},
    };
    const QJsonArray composition = all.at(1).toObject().value(QLatin1String("data")).toArray();
    ASSERT_EQ(composition.size(), 34);
    const auto text = [&](int row, int column) { return composition.at(row).toArray().at(column).toString(); };
    const auto figure = [&](int row, int column) { return shown(text(row, column)); };
    for (int r = 0; r < int(sizeof(rows) / sizeof(rows[0])); ++r) {
        EXPECT_EQ(text(r, 0), QString::fromUtf8(rows[r].label)) << r;
        EXPECT_NEAR(figure(r, 2), 2 * rows[r].yys / area, cent) << r;
        EXPECT_NEAR(figure(r, 3), 2 * rows[r].yys / area, cent) << r;
        EXPECT_EQ(text(r, 5), QStringLiteral("0.00%")) << r;
        if (rows[r].input < 0)
            EXPECT_EQ(text(r, 6), QStringLiteral("----")) << r;
        else
            EXPECT_NEAR(figure(r, 6), 2 * rows[r].input / area, cent) << r;
    }
    // 三 to 九: other items, levies, 合计 and 进项税 (VAT only), 税前造价, tax, cost.
    const double input = 2 * (billsInput + measuresInput);
    const double pre = sqzj[0] + sqzj[1];
    const struct {
        int row;
        double yys, zzs; // all units; yys -1: "----"
    } totals[] = {{27, 700, 700}, {28, 150, 150}, {29, -1, pre}, {30, -1, input},
                  {31, pre, pre - input}, {32, pre * 0.0341, (pre - input) * 0.11}, {33, yys[0] + yys[1], zzs[0] + zzs[1]}};
    for (const auto &t : totals) {
        if (t.yys < 0)
            EXPECT_EQ(text(t.row, 2), QStringLiteral("----")) << t.row;
        else
            EXPECT_NEAR(figure(t.row, 2), t.yys / area, cent) << t.row;
        EXPECT_NEAR(figure(t.row, 3), t.zzs / area, cent) << t.row;
    }
    // The shown rows add up on both sides: 一, 二, 6 and 7 of their rows, 合计 and 税前造价 of the
    // top rows, 工程造价 of 税前造价 and tax; 进项税 is the input-tax column's sum.
    for (int column : {2, 3}) {
        double parts = 0;
        for (int r = 1; r <= 7; ++r)
            parts += figure(r, column);
        EXPECT_NEAR(figure(0, column), parts, 4 * sums) << column;
        EXPECT_NEAR(figure(8, column), figure(9, column) + figure(19, column), sums) << column;
        parts = 0;
        for (int r = 10; r <= 18; ++r)
            parts += figure(r, column);
        EXPECT_NEAR(figure(9, column), parts, 5 * sums) << column;
        parts = 0;
        for (int r = 20; r <= 26; ++r)
            parts += figure(r, column);
        EXPECT_NEAR(figure(19, column), parts, 4 * sums) << column;
        EXPECT_NEAR(figure(33, column), figure(31, column) + figure(32, column), sums) << column;
    }
    const double top = figure(0, 3) + figure(8, 3) + figure(27, 3) + figure(28, 3);
    EXPECT_NEAR(figure(29, 3), top, 2 * sums);
    EXPECT_NEAR(figure(31, 2), top, 2 * sums);
    EXPECT_NEAR(figure(31, 3), figure(29, 3) - figure(30, 3), sums);
    double inputColumn = 0;
    for (int r = 0; r < 29; ++r)
        if (text(r, 6) != QStringLiteral("----"))
            inputColumn += figure(r, 6);
    EXPECT_NEAR(figure(30, 3), inputColumn, 2 * sums);

    // 造价汇总对比表: a and b per unit; the share of the materials and machines at market amounts
    // (2500 + 1130 + 1170 + 200 = 5000) in a; the input tax over them without their tax.
    const QHash<QString, QStringList> summary = rowsByFirstCell(all.at(0).toObject());
    const char *names[] = {"  建筑工程", "  装饰工程"};
    for (int i = 0; i < 2; ++i) {
        const QStringList cells = summary.value(QString::fromUtf8(names[i]));
        ASSERT_EQ(cells.size(), 7) << names[i];
        EXPECT_NEAR(shown(cells[1]), yys[i] / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[2]), zzs[i] / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[3]), (zzs[i] - yys[i]) / area, cent) << names[i];
        EXPECT_NEAR(shown(cells[4]), (zzs[i] - yys[i]) / yys[i] * 100, cent) << names[i];
        EXPECT_NEAR(shown(cells[5]), 5000 / yys[i] * 100, cent) << names[i];
        EXPECT_LT(shown(cells[5]), 100) << names[i];
        EXPECT_NEAR(shown(cells[6]), (billsInput + measuresInput) / withoutTax * 100, cent) << names[i];
    }
    const QStringList single = summary.value(QStringLiteral("单项工程"));
    ASSERT_EQ(single.size(), 7);
    EXPECT_NEAR(shown(single[1]), figure(33, 2), sums);
    EXPECT_NEAR(shown(single[2]), figure(33, 3), sums);
    EXPECT_NEAR(shown(single[5]), 2 * 5000 / (yys[0] + yys[1]) * 100, cent);
    EXPECT_NEAR(shown(single[6]), (billsInput + measuresInput) / withoutTax * 100, cent);

    // 造价变幅分析表: 一 to 四 and their rows do not change; 合计 and 进项税 have no rate; 税前造价,
    // tax and cost change by the single project's and each unit's rates.
    const QJsonArray change = all.at(2).toObject().value(QLatin1String("data")).toArray();
    ASSERT_EQ(change.size(), 25);
    for (int r = 0; r < 20; ++r)
        for (int c = 2; c < 5; ++c)
            EXPECT_EQ(change.at(r).toArray().at(c).toString(), QStringLiteral("0.00%")) << r << " " << c;
    for (int r : {20, 21})
        for (int c = 2; c < 5; ++c)
            EXPECT_EQ(change.at(r).toArray().at(c).toString(), QStringLiteral("----")) << r << " " << c;
    const auto rate = [](double y, double z) { return (z - y) / y * 100; };
    const double preTax[3] = {pre, sqzj[0], sqzj[1]};
    const double cost[3][2] = {{yys[0] + yys[1], zzs[0] + zzs[1]}, {yys[0], zzs[0]}, {yys[1], zzs[1]}};
    const double inputs[3] = {input, billsInput + measuresInput, billsInput + measuresInput};
    for (int c = 0; c < 3; ++c) {
        const QJsonArray changeRow[3] = {change.at(22).toArray(), change.at(23).toArray(), change.at(24).toArray()};
        EXPECT_NEAR(shown(changeRow[0].at(2 + c).toString()), rate(preTax[c], preTax[c] - inputs[c]), cent) << c;
        EXPECT_NEAR(shown(changeRow[1].at(2 + c).toString()), rate(preTax[c] * 0.0341, (preTax[c] - inputs[c]) * 0.11), cent) << c;
        EXPECT_NEAR(shown(changeRow[2].at(2 + c).toString()), rate(cost[c][0], cost[c][1]), cent) << c;
    }

    // 工程信息's overhead rates per trade, from the ratio catalogue by the page's choices: 一类 in
    // 市、区 is 8 % for 建筑工程 and 6 % for 装饰工程.
    QWidget *info = view->resultPage()->findChild<QWidget *>(QStringLiteral("TabGCXX"));
    ASSERT_NE(info, nullptr);
    auto *infoTable = info->findChild<QTableView *>(QStringLiteral("tableView"));
    ASSERT_NE(infoTable, nullptr);
    QStringList rateRows;
    for (int r = 0; r < infoTable->model()->rowCount(); ++r) {
        const QStringList cells = modelRow(infoTable->model(), r).mid(2, 4);
        if (!cells.join(QString()).isEmpty())
            rateRows << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(rateRows, (QStringList{QStringLiteral("|安全文明施工费费率|管理费费率|利润率"), QStringLiteral(" 建筑工程||8.00%|"),
                                     QStringLiteral(" 装饰工程||6.00%|")}));
    if (!qEnvironmentVariableIsEmpty("KTR_SCREENSHOT_DIR")) {
        for (int tab = 0; tab < 4; ++tab) {
            QTest::mouseClick(view->resultPage()->textLabel(tab), Qt::LeftButton);
            picture(view, QStringLiteral("demo-chongqing-%1.png").arg(tab));
        }
    }

    ASSERT_NO_FATAL_FAILURE(close(view));
}

using FiguresShownOneWayDemoEndToEnd = TaxReformDemoAddsUp;

// The Chongqing sample through the Chongqing page, built on the frame the other provinces' pages
// share, over a typed 8.96 m2: the frame stores the area as typed (see expectOtherItemsOverTheTypedArea;
// the sample's other items are 500 and 200 as well).
TEST_F(FiguresShownOneWayDemoEndToEnd, ATypedAreaDividesTheFiguresAsTypedFromTheChongqingPage)
{
    ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("cq"), QStringLiteral("重庆")));
    Delegate delegate;
    QPointer<View> view = open(delegate, sample("chongqing.KCE5"));
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmChongqing, {QStringLiteral("一类"), QStringLiteral("市、区")},
                                      {{"lineEdit_JZMJ", QStringLiteral("8.96")}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    expectOtherItemsOverTheTypedArea(view, delegate);
    picture(view, QStringLiteral("figures-area-8.96-chongqing.png"));
    ASSERT_NO_FATAL_FAILURE(close(view));
}

using SinglePrecisionByItsDigitsDemoEndToEnd = TaxReformDemoAddsUp;

// The demonstration's one non-deductible material, sand (1130 per unit at 3 %), over a typed
// 0.0269 m2: its input tax is 2 x 1130 x 3 / 103 = 6780 / 103 = 65.8252..., per m2 6780 / 103 /
// 0.0269 = 2447.0350..., 2447.04 by hand, on the 不可抵扣 tab (its total) and on the composition
// tab (进项税（不可抵扣）) alike. The rate read in single precision divided the first by
// 1.0299999993 and showed 2447.03 there.
TEST_F(SinglePrecisionByItsDigitsDemoEndToEnd, TheNonDeductibleInputTaxIsOneFigureOnBothTabsAtASmallFloorArea)
{
    ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("bj"), QStringLiteral("北京")));
    Delegate delegate;
    QPointer<View> view = open(delegate, sample("beijing.KCE5"));
    ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, {QStringLiteral("城区"), QStringLiteral("住宅")},
                                      {{"lineEdit_JZMJ", QStringLiteral("0.0269")}}));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const Exact tax = Exact(2 * 1130 * 3) / Exact(103), area = typedFigure(269, 4);
    EXPECT_EQ(byHand(tax / area), QStringLiteral("2447.04"));
    const QJsonArray all = tables(delegate.results.first());
    ASSERT_EQ(all.size(), 4);
    const QJsonArray input = all.at(3).toObject().value(QLatin1String("data")).toArray();
    ASSERT_EQ(input.size(), 2);
    const QJsonArray sand = input.at(0).toArray(), sum = input.at(1).toArray();
    EXPECT_EQ(sand.at(1).toString(), QStringLiteral("砂"));
    EXPECT_EQ(sand.at(3).toString(), byHand(Exact(2 * 1130 * 100) / Exact(103)));
    EXPECT_EQ(sand.at(4).toString(), byHand(tax));
    EXPECT_EQ(sum.at(1).toString(), QStringLiteral("合计"));
    EXPECT_EQ(sum.at(4).toString(), byHand(tax));
    EXPECT_EQ(sum.at(5).toString(), byHand(tax / area));
    const QStringList row = dataRow(all.at(1).toObject(), QStringLiteral("12"), QStringLiteral("进项税（不可抵扣）"));
    ASSERT_GE(row.size(), 4);
    EXPECT_EQ(row.at(3), byHand(tax / area));
    // The tabs as the result page shows them.
    ViewYGZResult *result = view->resultPage();
    QStringList shown;
    for (int tab : {2, 4}) {
        QTest::mouseClick(result->textLabel(tab), Qt::LeftButton);
        for (QTableView *table : result->findChildren<QTableView *>())
            for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r) {
                const QStringList cells = modelRow(table->model(), r);
                if (cells.contains(QStringLiteral("合计")) || cells.value(1).trimmed() == QStringLiteral("进项税（不可抵扣）"))
                    shown << cells.join(QLatin1Char('|'));
            }
        picture(view, QStringLiteral("single-precision-tab%1-0.0269.png").arg(tab));
    }
    ASSERT_EQ(shown.size(), 2) << shown.join(QLatin1Char(';')).toStdString();
    for (const QString &line : shown)
        EXPECT_TRUE(line.contains(byHand(tax / area))) << line.toStdString();
    ASSERT_NO_FATAL_FAILURE(close(view));
}

} // namespace taxreformendtoend_test

namespace taxreformendtoend_test {

// Without the table-macro tool. The Beijing and Chongqing fee files compute every line from the
// readers' figures and read no table macro, so the sample converts to the same tables as with the
// tool, and no failure is shown. The general road computes its lines from the macros: there each
// unit is listed as not computed, in the user's words with what to do, and, no unit converted,
// the conversion stops without a result.
class TaxReformModesToolMissing : public TaxReformDemoAddsUp {
protected:
    QString convertSample(bool withTool);
};

// What the result page hands over, converted on the Beijing page with 城区 and 住宅.
QString TaxReformModesToolMissing::convertSample(bool withTool)
{
    Delegate delegate;
    QPointer<View> view;
    QString result;
    [&] {
        QString folder;
        ASSERT_NO_FATAL_FAILURE(demonstration(QStringLiteral("bj"), QStringLiteral("北京"), &folder));
        if (!withTool) {
            ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/LedgerTally")));
        }
        view = open(delegate, sample("beijing.KCE5"));
        ASSERT_NO_FATAL_FAILURE(convertOn(view, delegate, ViewYGZMain::ConfirmBeijing, {QStringLiteral("城区"), QStringLiteral("住宅")}));
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::Result);
        result = QString::fromUtf8(QJsonDocument(tables(delegate.results.first())).toJson(QJsonDocument::Compact));
    }();
    if (view)
        close(view);
    return result;
}

TEST_F(TaxReformModesToolMissing, TheBeijingSampleConvertsAsWithTheToolAndNoFailureIsShown)
{
    const QString with = convertSample(true);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const QString without = convertSample(false);
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    ASSERT_FALSE(with.isEmpty());
    EXPECT_EQ(without, with);
}

// 山东 takes the general road: its fee lines read the unit's table macros.
TEST_F(TaxReformModesToolMissing, OnTheGeneralRoadTheUnitsAreListedInChineseAndShowNoFigures)
{
    prepare(QStringLiteral("山东"), QStringLiteral("Shandong"));
    ASSERT_TRUE(QFile::remove(app.path() + QStringLiteral("/LedgerTally")));
    Delegate delegate;
    QPointer<View> view = open(delegate);
    ASSERT_TRUE(ktest::waitFor([&] { return (view->viewIndex()) == (ViewYGZMain::ConfirmShandong); })) << "waited for view->viewIndex() == ViewYGZMain::ConfirmShandong";
    view->doCalcProgress();
    ASSERT_TRUE(ktest::waitFor([&] { return boxes.size() == 1; }, 120000));
    const QString where = QDir::toNativeSeparators(app.path() + QStringLiteral("/LedgerTally"));
    const QString line = QStringLiteral("：找不到表格宏工具 LedgerTally（应在 %1）：请重新安装营改增组件后重新计算").arg(where);
    EXPECT_EQ(boxes.first(), QStringLiteral("营改增转换没有结果：以下单位工程都未能计算\n建筑工程%1\n装饰工程%1").arg(line));
    // With no unit converted there is no result page: no node, no fee lines, nothing handed over.
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::CalcProgress);
    EXPECT_TRUE(delegate.results.isEmpty());
    const KTBModel model = view->project()->ygzModel();
    const KTBTable nodes = ktaxreform::dbTable(model, "BidNode");
    for (int i = 0; i < nodes.recordCount(); ++i)
        EXPECT_NE(nodes.records(i).asInteger(QStringLiteral("NodeType")), 2) << nodes.records(i).asString(QStringLiteral("NodeName")).toStdString();
    EXPECT_EQ(ktaxreform::dbTable(model, "Summary").recordCount(), 0);
    ASSERT_NO_FATAL_FAILURE(close(view));
}

} // namespace taxreformendtoend_test
