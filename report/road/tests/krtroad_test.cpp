// The report road as a host travels it: the engine loaded beside the common library, a data
// store fed from a generated model file and from JSON text, a template built through the
// wrappers, its pages previewed and shown in the report widget, one cell changed in the designer
// window, and bundles written and loaded back equal.
#include "krtdesignermainwindowex.h"
#include "ktestsupport.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtjsondata.h"
#include "krtktbdatasource.h"
#include "krtreportbuilder.h"
#include "krtreportwidget.h"
#include "krtwidgettestapp.h"
#include "ktb/ktb.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <link.h>
#include <memory>

// Failures show texts as texts.
inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << "\n" << list.join(QLatin1Char('\n')).toStdString() << "\n"; }

namespace krtroad_test {

QApplication &roadApp()
{
    // The designer keeps its recent files and new templates in the user's folders.
    QStandardPaths::setTestModeEnabled(true);
    return krtwidgettestapp::app("krtroad_tests", {{"QT_FONT_DPI", "96"}});
}

// The folder of the loaded shared object whose file name is given.
QString loadedFolderOf(const char *fileName)
{
    struct Search {
        const char *name;
        QString folder;
    } search{fileName, QString()};
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) {
            auto *s = static_cast<Search *>(data);
            const QFileInfo file(QString::fromLocal8Bit(info->dlpi_name));
            if (file.fileName() == QLatin1String(s->name))
                s->folder = file.canonicalPath();
            return 0;
        },
        &search);
    return search.folder;
}

const char kCitiesJson[] = R"({"KRTDataStore": [
  {"TableSchema": {"Name": "Cities", "DisplayName": "城市", "FieldSchemas": [
     {"Name": "Name", "DisPlayName": "名称", "KRTFieldKind": 2, "KRTDataType": 4},
     {"Name": "Province", "DisPlayName": "省份", "KRTFieldKind": 2, "KRTDataType": 4},
     {"Name": "Rank", "DisPlayName": "序号", "KRTFieldKind": 2, "KRTDataType": 2}]},
   "Records": ["北京,北京市,1", "上海,上海市,2"]}]})";

// What a data store holds, as text: per table its name and caption, per field its name,
// caption, type and (when asked) kind, then every record (null as "<null>"), then the relations.
QStringList describe(KRTDataStore store, bool kinds = true)
{
    QStringList lines;
    for (int t = 0; t < store.count(); ++t) {
        KRTTable table = store.items(t);
        KRTDataSource source = table.dataSource();
        lines << QStringLiteral("table %1 (%2)").arg(table.name(), source.displayName());
        for (int f = 0; f < source.fieldSchemaCount(); ++f) {
            KRTFieldSchema field = source.fieldSchemas(f);
            QString line = QStringLiteral("  field %1 %2 %3").arg(field.fieldName(), field.displayName()).arg(int(field.dataType()));
            if (kinds)
                line += QStringLiteral(" kind %1").arg(int(field.fieldKind()));
            lines << line;
        }
        for (int r = 0; r < source.recordCount(); ++r) {
            KRTRecord record = source.records(r);
            QStringList values;
            for (int f = 0; f < source.fieldSchemaCount(); ++f) {
                KRTFieldSchema field = source.fieldSchemas(f);
                values << (record.isNull(field) ? QStringLiteral("<null>") : record.asString(field));
            }
            lines << QStringLiteral("  ") + values.join(QLatin1Char('|'));
        }
    }
    for (int i = 0; i < store.relationCount(); ++i) {
        KRTDataSourceRelation r = store.relations(i);
        lines << QStringLiteral("relation %1.%2 -> %3.%4").arg(r.parent(), r.parentKey(), r.child(), r.childKey());
    }
    return lines;
}

// The texts of every row of one grid of a page, cells from column 1 joined by "|"; a position
// that a merged cell to its left or above covers reads "<".
QStringList gridTexts(KRTPage page, int grid)
{
    QStringList rows;
    KRTPrevMatrix m = page.grids(grid);
    auto mergeOf = [&](int c, int r) {
        KRTPrevCell cell = m.cells(c, r);
        return cell.isNull() ? 0 : cell.mergeID();
    };
    for (int r = 0; r < m.rowCount(); ++r) {
        QStringList cells;
        for (int c = 1; c < m.colCount(); ++c) {
            const int merge = mergeOf(c, r);
            const bool covered = merge != 0 && (mergeOf(c - 1, r) == merge || (r > 0 && mergeOf(c, r - 1) == merge));
            cells << (covered ? QStringLiteral("<") : m.cells(c, r).value());
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Every grid of every page, as text.
QStringList pagesText(KRTPageContainer pages)
{
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p) {
        KRTPage page = pages.pages(p);
        for (int g = 0; g < page.gridCount(); ++g) {
            out << QStringLiteral("page %1 grid %2").arg(p).arg(g);
            out << gridTexts(page, g);
        }
    }
    return out;
}

// The fill of the column heads, opaque.
constexpr quint32 kHeadColour = 0xFFF0C040;

class ReportRoadEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        roadApp();
        engine = krtEngine(QString());
        ASSERT_FALSE(engine.isNull());
        ASSERT_TRUE(dir.isValid());
        model = ktbEngine().createModel(false);
        KTBModelPersistent(model).loadFromFile(QStringLiteral(KRT_ROAD_MODEL));
        orders = model.findTable(QStringLiteral("SalesDB"), QStringLiteral("Orders"));
        lines = model.findTable(QStringLiteral("SalesDB"), QStringLiteral("Lines"));
        ASSERT_FALSE(orders.isNull());
        ASSERT_FALSE(lines.isNull());
        json.reset(new KRTJsonDataStore(true));
        KRTJsonReader(json.get()).loadFromString(QString::fromUtf8(kCitiesJson));
        store = engine.createDataStore();
        store.add(KRTDataSource(static_cast<IKRTDataSource *>(new CKRTKTBDataSource(orders.view()))), QString(), QString());
        store.add(KRTDataSource(static_cast<IKRTDataSource *>(new CKRTKTBDataSource(lines.view()))), QString(), QString());
        store.add(KRTDataSource(static_cast<IKRTDataSource *>(new KRTJsonDataSource(json->table(0)))), QString(), QString());
        store.addRelation(QStringLiteral("Orders"), QStringLiteral("Lines"), QStringLiteral("ID"), QStringLiteral("OrderID"));
        report = buildTemplate();
    }

    // Grows a band's grid to at least cols x rows (row and column 0 included).
    template <class Band>
    static void growTo(Band band, int cols, int rows)
    {
        KRTDesignMatrix m = band.designMatrix();
        if (m.colCount() < cols)
            band.insertCols(m.colCount(), cols - m.colCount());
        if (m.rowCount() < rows)
            band.insertRows(m.rowCount(), rows - m.rowCount());
    }

    KRTMetaData buildTemplate()
    {
        KRTMetaData meta = engine.createMetaData(ritGrid);
        meta.setName(QStringLiteral("城市订单"));
        KRTParameter titleText = meta.metaParameters().add(QStringLiteral("Title"), rdtString);
        titleText.setPrompt(QStringLiteral("标题"));
        titleText.setAsString(QStringLiteral("城市订单汇总"));

        KRTPageBandGroup headers = meta.pageBands().pageHeader();
        headers.setDisplayType(pdtSame);
        KRTPageBand header = headers.pageBand(pbtSamePage);
        growTo(header, 5, 2);
        KRTDesignCell title = header.cell(1, 1);
        title.setValueExpr(QStringLiteral("%Title"));
        title.exprFormat().setExpr(ftFontIsBold, QStringLiteral("True"));
        title.exprFormat().setExpr(ftFontSize, QStringLiteral("16"));
        header.merge(1, 1, 3, 1);
        header.cell(4, 1).setValueExpr(QStringLiteral("@PageIndex"));

        KRTDetailBand body = meta.body();
        growTo(body, 5, 6);
        body.designMatrix().setFixedRows(2); // the column heads on every page
        const char *const heads[] = {"'Order'", "'Amount'", "'Qty'", "'Province'"};
        for (int c = 1; c <= 4; ++c) {
            KRTDesignCell cell = body.cell(c, 1);
            cell.setValueExpr(QString::fromLatin1(heads[c - 1]));
            cell.exprFormat().setExpr(ftBackColor, QString::number(qint32(kHeadColour)));
            cell.exprFormat().setExpr(ftFontIsBold, QStringLiteral("True"));
        }
        // The group row: the city across three columns, its province beside it.
        body.cell(1, 2).setValueExpr(QStringLiteral("group(Orders.City[])"));
        body.merge(1, 2, 3, 2);
        body.cell(4, 2).setValueExpr(QStringLiteral("Cities.Province[Name=Orders.City]"));
        // One row per order of the group, with the quantity of its lines.
        body.cell(1, 3).setValueExpr(QStringLiteral("Orders.ID[]"));
        body.cell(1, 3).setDesignLeftMasterCell(QStringLiteral("A2"));
        body.cell(2, 3).setValueExpr(QStringLiteral("Orders.Amount"));
        body.cell(2, 3).exprFormat().setExpr(ftFormatString, QStringLiteral("'0.00'"));
        body.cell(3, 3).setValueExpr(QStringLiteral("Sum(Lines.Qty[OrderID=Orders.ID])"));
        body.cell(1, 4).setValueExpr(QStringLiteral("'Subtotal'"));
        body.cell(1, 4).setDesignLeftMasterCell(QStringLiteral("A2"));
        // The first city ends its page.
        body.cell(1, 4).exprOption().setExpr(cotBreakAfterRow, QStringLiteral("&A2=1"));
        body.cell(2, 4).setValueExpr(QStringLiteral("Sum(B3[])"));
        body.cell(2, 4).exprFormat().setExpr(ftFormatString, QStringLiteral("'0.00'"));
        body.cell(1, 5).setValueExpr(QStringLiteral("'Total'"));
        body.cell(2, 5).setValueExpr(QStringLiteral("Sum(B3[])"));
        body.cell(2, 5).exprFormat().setExpr(ftFormatString, QStringLiteral("'0.00'"));
        return meta;
    }

    // Runs the template over the store into a new page container.
    KRTPageContainer preview(KRTMetaData meta, KRTDataStore data, KRTParameters params)
    {
        KRTPageContainer pages = engine.createPageContainer();
        KRTPageBuilder builder = engine.createPageBuilder();
        builder.setMetaData(meta);
        builder.setDataStore(data);
        builder.setParameters(params);
        builder.setPageContainer(pages);
        EXPECT_TRUE(builder.execute(KRTExtendMatrix()));
        return pages;
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    KRTEngine engine;
    QTemporaryDir dir;
    KTBModel model;
    KTBTable orders;
    KTBTable lines;
    std::unique_ptr<KRTJsonDataStore> json;
    KRTDataStore store;
    KRTMetaData report;
};

TEST_F(ReportRoadEndToEnd, TheEngineComesFromBesideTheCommonLibrary)
{
    const QString common = loadedFolderOf("libKRTCommon.so");
    ASSERT_FALSE(common.isEmpty());
    EXPECT_EQ(loadedFolderOf("libKRTEngine.so"), common);
    // The default engine is one object, whoever asks.
    EXPECT_EQ(static_cast<IKRTEngine *>(krtEngine(QString())), static_cast<IKRTEngine *>(engine));
}

TEST_F(ReportRoadEndToEnd, ModelFileAndJsonTextFillOneStoreWithTheOrdersRelation)
{
    EXPECT_EQ(describe(store), (QStringList{
                                   "table Orders (订单)",
                                   "  field ID 编号 2 kind 0",
                                   "  field PID 上级 2 kind 1",
                                   "  field City 城市 4 kind 2",
                                   "  field Amount 金额 3 kind 2",
                                   "  1|<null>|北京|120.5",
                                   "  2|<null>|上海|80",
                                   "  3|1|北京|40.25",
                                   "  4|<null>|上海|15",
                                   "  5|<null>|北京|10",
                                   "table Lines (明细)",
                                   "  field LineID  2 kind 0",
                                   "  field OrderID 订单 2 kind 1",
                                   "  field Qty 数量 2 kind 2",
                                   "  field Price 单价 3 kind 2",
                                   "  1|1|2|3.50",
                                   "  2|1|3|1.25",
                                   "  3|2|5|2.00",
                                   "  4|3|1|10.00",
                                   "  5|4|4|0.50",
                                   "  6|5|2|2.00",
                                   "table Cities (城市)",
                                   "  field Name 名称 4 kind 2",
                                   "  field Province 省份 4 kind 2",
                                   "  field Rank 序号 2 kind 2",
                                   "  北京|北京市|1",
                                   "  上海|上海市|2",
                                   "relation Orders.ID -> Lines.OrderID",
                               }));
    // The tree key of the orders: each order's parent is another order.
    KRTDataSource ordersSource = store.itemByName(QStringLiteral("Orders")).dataSource();
    EXPECT_EQ(ordersSource.primaryFieldSchema().fieldName(), QStringLiteral("ID"));
    EXPECT_EQ(ordersSource.pIDFieldSchema().fieldName(), QStringLiteral("PID"));
    EXPECT_EQ(ordersSource.fieldSchemasByName(QStringLiteral("PID")).masterDataSourceName(), QStringLiteral("Orders"));
}

// The pages of the Orders template over the store: page header, page footer, body.
const QStringList kPagesText = {
    "page 0 grid 0", "|||", "城市订单汇总|<|<|1",
    "page 0 grid 1", "||", "||",
    "page 0 grid 2", "|||", "Order|Amount|Qty|Province", "上海|<|<|上海市", "2|80.00|5|", "4|15.00|4|",
    "Subtotal|95.00||",
    "page 1 grid 0", "|||", "城市订单汇总|<|<|2",
    "page 1 grid 1", "||", "||",
    "page 1 grid 2", "|||", "Order|Amount|Qty|Province", "北京|<|<|北京市", "1|120.50|5|", "3|40.25|1|",
    "5|10.00|2|", "Subtotal|170.75||", "Total|265.75||",
};

TEST_F(ReportRoadEndToEnd, PagesShowEachCityWithItsOrdersSumsAndTheTitleParameter)
{
    KRTPageContainer pages = preview(report, store, report.metaParameters());
    ASSERT_EQ(pages.pageCount(), 2);
    EXPECT_EQ(pagesText(pages), kPagesText);
    // The formats of the design cells reach the result cells.
    KRTPrevMatrix body = pages.pages(0).grids(2);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_EQ(body.cells(c, 1).cellFormat().backColor(), kHeadColour) << c;
        EXPECT_TRUE(body.cells(c, 1).cellFormat().fontIsBold()) << c;
    }
    EXPECT_EQ(body.cells(2, 3).cellFormat().formatString(), QStringLiteral("0.00"));
    EXPECT_FALSE(body.cells(1, 3).cellFormat().fontIsBold());
    KRTPrevCell title = pages.pages(1).grids(0).cells(1, 1);
    EXPECT_EQ(title.cellFormat().fontSize(), 16);
    EXPECT_TRUE(title.cellFormat().fontIsBold());
}

// The rectangle of a result cell on its paper at zoom 100, its right and bottom lines included:
// inside the frame of a grid with lines (line 1) every shown column and row takes its size and
// a line, as the page builder lays the grid out; a grid without lines (line 0) has no frame.
QRect cellRect(KRTPrevMatrix m, int col, int row, int line = 1)
{
    const auto share = [line](int size) { return size > 0 ? size + line : 0; };
    int x = m.left() + line, y = m.top() + line;
    for (int c = 0; c < col; ++c)
        x += share(m.colWidths(c));
    for (int r = 0; r < row; ++r)
        y += share(m.rowHeights(r));
    return QRect(x, y, share(m.colWidths(col)), share(m.rowHeights(row)));
}

bool isInk(QRgb pixel) { return qGray(pixel) < 128; }

// How many pixel rows inside the rectangle (less a border of 2) hold ink.
int inkHeight(const QImage &image, const QRect &rect)
{
    const QRect inner = rect.adjusted(2, 2, -2, -2);
    int rows = 0;
    for (int y = inner.top(); y <= inner.bottom(); ++y) {
        bool ink = false;
        for (int x = inner.left(); x <= inner.right() && !ink; ++x)
            ink = isInk(image.pixel(x, y));
        rows += ink;
    }
    return rows;
}

// The first page of the Orders template as painted: the fill of the column heads, the city row
// as one cell over three columns, and a title that stands above the body's texts.
void expectFirstPaperAsDesigned(const QImage &shot, KRTPageContainer pages)
{
    KRTPrevMatrix body = pages.pages(0).grids(2);
    KRTPrevMatrix header = pages.pages(0).grids(0);

    // Colours are stored with red in the low byte.
    const QRgb headFill = qRgb(qBlue(kHeadColour), qGreen(kHeadColour), qRed(kHeadColour));
    for (int c = 1; c <= 4; ++c) {
        const QRect head = cellRect(body, c, 1);
        EXPECT_EQ(shot.pixel(head.right() - 3, head.center().y()), headFill) << c;
    }
    const QRect amount = cellRect(body, 2, 3);
    EXPECT_EQ(shot.pixel(amount.right() - 3, amount.center().y()), qRgb(255, 255, 255));

    // The city row is one cell over three columns: no lines between them, unlike an order row.
    const QRect city = cellRect(body, 1, 2), order = cellRect(body, 1, 3);
    for (int c = 1; c <= 2; ++c) {
        const int x = cellRect(body, c, 2).right();
        EXPECT_FALSE(isInk(shot.pixel(x, city.center().y()))) << c;
        EXPECT_TRUE(isInk(shot.pixel(x, order.center().y()))) << c;
    }
    EXPECT_TRUE(isInk(shot.pixel(cellRect(body, 3, 2).right(), city.center().y())));

    // The title at 16 points stands well above the nine-point texts of the body.
    QRect title = cellRect(header, 1, 1, 0);
    title.setRight(cellRect(header, 3, 1, 0).right());
    const int titleInk = inkHeight(shot, title), orderInk = inkHeight(shot, cellRect(body, 1, 1));
    EXPECT_GE(orderInk, 6);
    EXPECT_GE(titleInk, orderInk + 5) << titleInk << " against " << orderInk;
    EXPECT_GT(inkHeight(shot, cellRect(header, 4, 1, 0)), 0); // the page number
}

TEST_F(ReportRoadEndToEnd, PaperShowsTheHeadFillTheMergedCityRowAndTheLargeTitle)
{
    KRTPageContainer pages = preview(report, store, report.metaParameters());
    ASSERT_EQ(pages.pageCount(), 2);
    std::unique_ptr<QWidget> host(new QWidget);
    host->resize(1000, 800);
    KRTPreview view = engine.createPreview(quintptr(host.get()));
    ASSERT_FALSE(view.isNull());
    view.pageContainers().add(pages);
    view.preview();
    EXPECT_EQ(view.pageContainers().pageCount(), 2);
    std::unique_ptr<QWidget> paper(reinterpret_cast<QWidget *>(view.paper(0)));
    ASSERT_TRUE(paper);
    const QImage shot = paper->grab().toImage();
    krtwidgettestapp::saveShot(shot, "krt-road-page-1.png");
    expectFirstPaperAsDesigned(shot, pages);
}

TEST_F(ReportRoadEndToEnd, DesignSurfaceShowsTheTemplatesCellsAndLeavesTheTemplateAsItWas)
{
    const QString before = report.xML();
    auto surface = std::make_unique<KRTDesignWidget>();
    surface->setMetaData(report);
    surface->setDataStore(store);
    ASSERT_TRUE(surface->loadMetaData());
    QAbstractItemModel *body = surface->bodyView()->model();
    EXPECT_EQ(body->index(1, 1).data().toString(), QStringLiteral("Order"));
    EXPECT_EQ(body->index(3, 3).data().toString(), QStringLiteral("=Sum(Lines.Qty[OrderID=Orders.ID])"));
    // Its views still send events while the surface goes down.
    surface.reset();
    EXPECT_EQ(report.xML(), before);
}

// Runs two programs piped together and gives what the second wrote, trimmed, or "exit N" when
// either failed.
QString piped(const QString &from, const QStringList &fromArgs, const QString &to, const QStringList &toArgs)
{
    QProcess first, second;
    first.setStandardOutputProcess(&second);
    first.start(from, fromArgs);
    second.start(to, toArgs);
    first.waitForFinished(-1);
    second.waitForFinished(-1);
    if (first.exitStatus() != QProcess::NormalExit || first.exitCode() != 0)
        return QStringLiteral("exit %1").arg(first.exitCode());
    if (second.exitStatus() != QProcess::NormalExit || second.exitCode() != 0)
        return QStringLiteral("exit %1").arg(second.exitCode());
    return QString::fromUtf8(second.readAllStandardOutput()).trimmed();
}

// The value expression of a body cell as a real zip client and a real XPath engine read it from
// a bundle file.
QString bodyCellExprInBundle(const QString &file, int col, int row)
{
    const QString xpath = QStringLiteral("string(/CKRTReportBuilder/MetaData//Detail//Cell[@Col='%1' and @Row='%2']/@Value)")
                              .arg(col)
                              .arg(row);
    return piped(QStringLiteral("unzip"), {QStringLiteral("-p"), file}, QStringLiteral("xmllint"),
                 {QStringLiteral("--xpath"), xpath, QStringLiteral("-")});
}

TEST_F(ReportRoadEndToEnd, BundleLoadsBackWithTheSameTemplateDataAndPages)
{
    KRTParameters given = engine.createParameters();
    given.add(QStringLiteral("Title"), rdtString).setAsString(QStringLiteral("年度城市订单"));
    const QString file = path("orders.xrf");
    saveReportToFile(store, report, given, file);
    ASSERT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_EQ(report.metaParameters().itemByName(QStringLiteral("Title")).asString(), QStringLiteral("年度城市订单"));

    CKRTReportBuilder loaded;
    loaded.loadFromFile(file);
    EXPECT_EQ(loaded.metaData().xML(), report.xML());
    // Names, captions, types, values and relations come back; saving derived the orders' tree
    // relation into the host's store too.
    EXPECT_EQ(describe(loaded.dataStore(), false), describe(store, false));
    EXPECT_TRUE(describe(store).contains(QStringLiteral("relation Orders.ID -> Orders.PID")));
    // A bundle table stands alone: only a key on its own table stays a foreign key.
    const struct {
        const char *table, *field;
        KRTFieldKind kind;
    } kinds[] = {{"Orders", "ID", rfkPrimaryKey}, {"Orders", "PID", rfkForeignKey}, {"Orders", "City", rfkData},
                 {"Lines", "LineID", rfkPrimaryKey}, {"Lines", "OrderID", rfkData}, {"Cities", "Name", rfkData}};
    for (const auto &k : kinds) {
        KRTDataSource source = loaded.dataStore().itemByName(QString::fromLatin1(k.table)).dataSource();
        ASSERT_FALSE(source.isNull()) << k.table;
        EXPECT_EQ(source.fieldSchemasByName(QString::fromLatin1(k.field)).fieldKind(), k.kind) << k.table << "." << k.field;
    }
    EXPECT_NE(static_cast<IKRTDataStore *>(loaded.dataStore()), static_cast<IKRTDataStore *>(store));

    KRTPageContainer before = preview(report, store, report.metaParameters());
    KRTPageContainer after = preview(loaded.metaData(), loaded.dataStore(), loaded.params());
    ASSERT_EQ(after.pageCount(), 2);
    EXPECT_EQ(pagesText(after), pagesText(before));
    EXPECT_EQ(after.pages(1).grids(0).cells(1, 1).value(), QStringLiteral("年度城市订单"));

    EXPECT_EQ(bodyCellExprInBundle(file, 3, 3), QStringLiteral("Sum(Lines.Qty[OrderID=Orders.ID])"));
}

// Types into a body cell of the design surface as a user does: click, edit, keys, Return.
void typeInBodyCell(KRTDesignWidget *surface, int row, int column, const QString &text)
{
    KRTDesignTableView *grid = surface->bodyView();
    const QModelIndex cell = grid->model()->index(row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    grid->setFocus();
    grid->edit(cell);
    auto *editor = qobject_cast<KVNAbstractButtonEdit *>(grid->currentEditor());
    ASSERT_NE(editor, nullptr);
    editor->lineEdit()->selectAll();
    QTest::keyClicks(editor->lineEdit(), text);
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QAction *actionNamed(QWidget *window, const QString &text)
{
    for (QAction *a : window->findChildren<QAction *>())
        if (a->text() == text)
            return a;
    return nullptr;
}

TEST_F(ReportRoadEndToEnd, CellTypedInTheDesignerReachesTheWidgetsPagesAndTheBundle)
{
    QStringList asked;
    kmodal::setModalAnswerer([&](QWidget *window) {
        asked << QString::fromLatin1(window->metaObject()->className()) + QLatin1Char(':') + window->windowTitle();
        return int(QDialog::Rejected);
    });
    KRTReportWidget widget;
    widget.resize(1000, 800);
    widget.setMetaData(report);
    widget.setDataStore(store);
    widget.previewReport();
    widget.show();
    ASSERT_FALSE(widget.pageContainer().isNull());
    ASSERT_EQ(widget.pageContainer().pageCount(), 2);
    EXPECT_EQ(pagesText(widget.pageContainer()), kPagesText);
    {
        std::unique_ptr<QWidget> paper(reinterpret_cast<QWidget *>(widget.preview().paper(0)));
        ASSERT_TRUE(paper);
        expectFirstPaperAsDesigned(paper->grab().toImage(), widget.pageContainer());
    }
    const QString handed = widget.metaData().xML();

    // The quantity of each order becomes its largest line.
    KRTDesignerMainWindowEx window;
    QString file = path("handed.krt");
    window.passMetaData(&widget, file);
    window.resize(1280, 860);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    ASSERT_NE(window.designWidget(), nullptr);
    typeInBodyCell(window.designWidget(), 3, 3, QStringLiteral("=Max(Lines.Qty[OrderID=Orders.ID])"));
    EXPECT_EQ(window.metaData().body().cell(3, 3).valueExpr(), QStringLiteral("Max(Lines.Qty[OrderID=Orders.ID])"));
    EXPECT_EQ(widget.metaData().xML(), handed);
    QAction *saveAndExit = actionNamed(&window, QStringLiteral("Save and exit"));
    ASSERT_NE(saveAndExit, nullptr);
    saveAndExit->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isExited());
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(asked.isEmpty()) << asked.join('\n').toStdString();
    kmodal::setModalAnswerer({});

    // Order 1 has lines of 2 and 3; every other order has one line.
    QStringList edited = kPagesText;
    edited.replace(edited.indexOf(QStringLiteral("1|120.50|5|")), QStringLiteral("1|120.50|3|"));
    ASSERT_EQ(widget.pageContainer().pageCount(), 2);
    EXPECT_EQ(pagesText(widget.pageContainer()), edited);

    // The edited template travels in a bundle and comes back with the same pages.
    const QString bundle = path("edited.xrf");
    saveReportToFile(widget.dataStore(), widget.metaData(), KRTParameters(), bundle);
    EXPECT_EQ(bodyCellExprInBundle(bundle, 3, 3), QStringLiteral("Max(Lines.Qty[OrderID=Orders.ID])"));
    CKRTReportBuilder loaded;
    loaded.loadFromFile(bundle);
    EXPECT_EQ(loaded.metaData().xML(), widget.metaData().xML());
    EXPECT_EQ(pagesText(preview(loaded.metaData(), loaded.dataStore(), loaded.params())), edited);
}

} // namespace krtroad_test
