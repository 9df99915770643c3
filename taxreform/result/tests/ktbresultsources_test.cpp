// The shared pieces of the result tabs: report items and their JSON text, the ready-made table
// source with its alignments and reloads, the table JSON of a view, and the demonstration data
// of a province folder following the project it is given.
#include "core/ygzproject.h"
#include "kfixturedescription.h"
#include "ktaxreformfixtures.h"
#include "result/ktbcommondatasource.h"
#include "result/reportitemdata.h"
#include "result/ygzdemodata.h"
#include "ktestsupport.h"
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>
#include <memory>

namespace ktbresultsources_test {

// The fixture tests of the result rules ask for the application under the same name. Tests that
// build a QTableView or an item model call this first, because Qt needs a QApplication before the
// first widget is constructed.
QApplication *application() { return &ktest::application<QApplication>("taxreform_result_tests"); }

// A header of two rows over the given column count, row r column c reading "h<r><c>".
std::unique_ptr<QStandardItemModel> header(int columns)
{
    // The model takes ownership of each item set on it. The callers hand the source a raw pointer
    // to this model, so they declare the header before the source and it is destroyed after it.
    auto model = std::make_unique<QStandardItemModel>(2, columns);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < columns; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("h%1%2").arg(r).arg(c)));
    return model;
}

// The key, then the shown fields; ZJBF's first record holds the node titles from its fourth field
// on (D and E).
const char *const kDemo = R"({"models": {"demo": {"databases": [{"name": "DB", "tables": [
  {"name": "ZJBF", "fields": [{"name": "A", "kind": "key"}, {"name": "B", "type": "string", "unicode": true},
    {"name": "C", "type": "string", "unicode": true}, {"name": "D", "type": "string", "unicode": true},
    {"name": "E", "type": "string", "unicode": true}],
   "columns": ["B", "C", "D", "E"],
   "rows": [["序号", "名称", "1号楼", "2号楼"], ["一", "x;y", "1.00%", "2.00%"], ["二", "b", "3.00%", ""]]},
  {"name": "ZJHZ", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string", "unicode": true},
    {"name": "B", "type": "double"}],
   "columns": ["A", "B"], "rows": [["单项工程", 12.5]]},
  {"name": "InputAnalysis", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string"},
    {"name": "B", "type": "string"}, {"name": "C", "type": "string"}],
   "columns": ["A", "B", "C"], "rows": [["1", "M3", "3.00"]]},
  {"name": "ZJZC", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string"},
    {"name": "B", "type": "string"}, {"name": "C", "type": "string"}],
   "columns": ["A", "B", "C"], "rows": [["1", "x", "3.00"]]},
  {"name": "Other", "fields": [{"name": "ID", "kind": "key"}, {"name": "A", "type": "string"},
    {"name": "B", "type": "string"}, {"name": "C", "type": "string"}],
   "columns": ["A", "B", "C"], "rows": [["1", "x", "3.00"]]}]}]}},
 "outputs": [{"path": "Demo/Data.KTB", "model": "demo", "format": "binary"}]})";

// The demonstration text also carries an "outputs" list that names a file to write. Just its
// "models" part is turned back into JSON here, so the model is built in memory, while the last
// test writes the whole text to disk. The parse error is checked with EXPECT because ASSERT cannot
// be used in a function that returns a value.
KTBModel demoModel()
{
    QString error;
    const QString text = QString::fromUtf8(kDemo);
    const QJsonObject all = QJsonDocument::fromJson(text.toUtf8()).object();
    const QJsonObject models{{QStringLiteral("models"), all.value(QLatin1String("models"))}};
    KTBModel model = kfixture::modelFromText(QString::fromUtf8(QJsonDocument(models).toJson()), QStringLiteral("demo"), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return model;
}

// Reads the display role of each column. An invalid value also turns into an empty string, so an
// expected "" does not tell an empty cell from one without data; tests that need the difference
// ask isValid() instead.
QStringList rowTexts(const QAbstractItemModel &model, int row)
{
    QStringList out;
    for (int c = 0; c < model.columnCount(); ++c)
        out << model.data(model.index(row, c)).toString();
    return out;
}

TEST(TaxReformResultSources, ReportItemJsonText)
{
    // Two fields are made non-default first, so the all-zero text shows that clear() reset them.
    // The expected text also fixes the key order and the spacing.
    ReportItemData cleared;
    cleared.eType = 3;
    cleared.strText = QStringLiteral("----");
    cleared.clear();
    EXPECT_EQ(cleared.toJson(), QStringLiteral(R"({"eType":0,"nAlign":0,"strFormat":"","strText":""})"));

    // Each field differs from its cleared value. That way "left untouched" and "reset to the
    // default" give different results in every case below.
    const ReportItemData start{2, QStringLiteral("kept"), 1, QStringLiteral("0.00")};
    // Two outcomes are told apart. Text that does not parse to an object or array leaves the item
    // as it was. Text that does parse replaces all four fields, and a missing or wrongly typed one
    // becomes 0 or empty: "[1,2]" clears the item, "3" as a string gives eType 0, 4.9 is cut to 4
    // and 1e300 does not fit and gives 0.
    const struct {
        const char *text;
        int eType;
        const char *strText;
        int nAlign;
        const char *strFormat;
    } cases[] = {
        {R"({"eType":1,"strText":"人工费","nAlign":1,"strFormat":"0.00%"})", 1, "人工费", 1, "0.00%"},
        {"not json", 2, "kept", 1, "0.00"},
        {"", 2, "kept", 1, "0.00"},
        {"\"text\"", 2, "kept", 1, "0.00"},
        {"{\"eType\":1,", 2, "kept", 1, "0.00"},
        {"\xff\xfe{}", 2, "kept", 1, "0.00"},
        {"{}", 0, "", 0, ""},
        {"[1,2]", 0, "", 0, ""},
        {R"({"eType":"3","strText":4,"nAlign":true,"strFormat":null})", 0, "", 0, ""},
        {R"({"eType":1e300,"nAlign":-1e12,"strText":"a"})", 0, "a", 0, ""},
        {R"({"eType":4.9,"strText":"b","strFormat":"f"})", 4, "b", 0, "f"},
    };
    for (const auto &c : cases) {
        ReportItemData item = start;
        item.fromJson(QString::fromUtf8(c.text));
        EXPECT_EQ(item.eType, c.eType) << c.text;
        EXPECT_EQ(item.strText, QString::fromUtf8(c.strText)) << c.text;
        EXPECT_EQ(item.nAlign, c.nAlign) << c.text;
        EXPECT_EQ(item.strFormat, QString::fromUtf8(c.strFormat)) << c.text;
    }
    // What toJson writes reads back as the same item.
    ReportItemData back;
    // The item read into starts out cleared, so a field lost in either direction would show as a
    // default in the second text.
    back.fromJson(start.toJson());
    EXPECT_EQ(back.toJson(), start.toJson());
}

TEST(TaxReformResultSources, TableSourceRowsTextsAndAlignment)
{
    application();
    const KTBModel model = demoModel();
    auto head = header(3);
    KTBCommonDataSource source;
    // Fatal mode ends the process at the first broken model rule, such as wrong row signals during
    // a reload. The tester is declared after the source and so goes away before it.
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    source.setHeaderModel(head.get());
    // ZJBF has three records, but its first one holds node titles and is not shown as a row: 2
    // header rows + (3 - 1) records = 4 rows. The key field A is not shown either, which leaves B
    // to E.
    source.loadTable(model, QStringLiteral("ZJBF"));
    // Records 1 and 2 below the header; four shown fields widen the three header columns.
    ASSERT_EQ(source.rowCount(), 4);
    ASSERT_EQ(source.columnCount(), 4);
    EXPECT_EQ(rowTexts(source, 0), (QStringList{"h00", "h01", "h02", ""}));
    // The semicolon of "x;y" is shown as two blanks and the text gains one at its end, while "b"
    // in the next row, without a semicolon, stays as it is.
    EXPECT_EQ(rowTexts(source, 2), (QStringList{"一", "x  y ", "1.00%", "2.00%"}));
    EXPECT_EQ(rowTexts(source, 3), (QStringList{"二", "b", "3.00%", ""}));
    EXPECT_FALSE(source.data(source.index(2, 1), Qt::BackgroundRole).isValid());

    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int right = Qt::AlignRight | Qt::AlignVCenter;
    // The body alignment follows the table's name and not its content: ZJZC and Other hold the
    // same fields and the same record, yet their first two columns are aligned differently. Header
    // cells are centred for every name.
    const struct {
        const char *kind;
        int body[3];
    } alignments[] = {{"InputAnalysis", {centre, centre, right}},
                      {"ZJHZ", {left, right, right}},
                      {"ZJBF", {centre, left, right}},
                      {"ZJZC", {centre, left, right}},
                      {"Other", {right, right, right}}};
    for (const auto &a : alignments) {
        // One source goes through all the tables, so an alignment kept from the previous load
        // would fail here. ZJHZ shows two fields, and its third column still has an alignment.
        source.loadTable(model, QString::fromLatin1(a.kind));
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(source.data(source.index(1, c), Qt::TextAlignmentRole).toInt(), centre) << a.kind << c;
            EXPECT_EQ(source.data(source.index(2, c), Qt::TextAlignmentRole).toInt(), a.body[c]) << a.kind << c;
        }
    }
}

TEST(TaxReformResultSources, EveryLoadReplacesTheRows)
{
    application();
    const KTBModel model = demoModel();
    auto head = header(3);
    KTBCommonDataSource source;
    QAbstractItemModelTester tester(&source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    source.setHeaderModel(head.get());
    source.loadTable(model, QStringLiteral("ZJHZ"));
    // The same table is loaded twice on purpose: 2 header rows + 1 record = 3, where a load that
    // appended would give 4.
    source.loadTable(model, QStringLiteral("ZJHZ"));
    ASSERT_EQ(source.rowCount(), 3);
    EXPECT_EQ(rowTexts(source, 2), (QStringList{"单项工程", "12.5", ""}));
    // A table the model lacks, and a null model: the header rows over the header's columns.
    source.loadTable(model, QStringLiteral("Missing"));
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.columnCount(), 3);
    // This load widens the source to four columns and gives it body rows, so the null model that
    // follows has something to take away in both directions.
    source.loadTable(model, QStringLiteral("ZJBF"));
    source.loadTable(KTBModel(), QStringLiteral("ZJBF"));
    EXPECT_EQ(source.rowCount(), 2);
    EXPECT_EQ(source.columnCount(), 3);
    EXPECT_FALSE(source.data(source.index(2, 0)).isValid());
}

TEST(TaxReformResultSources, TableJsonOfAView)
{
    application();
    // Row 0: a title over columns 1-3 (its covered cells empty), column 4 repeating column 0's.
    QStandardItemModel model(4, 5);
    const char *const cells[4][5] = {{"名称", "平方米造价", "", "", "名称"},
                                     {"", "营业税下", "增值税下", "增减额", "x"},
                                     {"a", "1.00", "", "", ""},
                                     {"b", "", "", "", "9"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            model.setItem(r, c, new QStandardItem(QString::fromUtf8(cells[r][c])));
    // The view does not own its model; being declared later, it is destroyed first. The spans are
    // given as row, column, row count and column count.
    QTableView view;
    view.setModel(&model);
    view.setSpan(0, 0, 2, 1);
    view.setSpan(0, 1, 1, 3);
    QJsonObject json;
    tableViewToJson(json, &view, 2, QStringLiteral("表"));
    // The two header rows hold ten cells, of which six become titles: the empty ones are left out,
    // and so is "名称" in column 4, which repeats column 0. "rowCount" includes the header rows,
    // while "data" holds the rows below them.
    const QByteArray expected = R"({"columnCount":5,"data":[["a","1.00","","",""],["b","","","","9"]],"headerRow":2,)"
                                R"("rowCount":4,"tableName":"表","title":[)"
                                R"({"colNum":0,"columnSpan":1,"name":"名称","rowNum":0,"rowSpan":2},)"
                                R"({"colNum":1,"columnSpan":3,"name":"平方米造价","rowNum":0,"rowSpan":1},)"
                                R"({"colNum":1,"columnSpan":1,"name":"营业税下","rowNum":1,"rowSpan":1},)"
                                R"({"colNum":2,"columnSpan":1,"name":"增值税下","rowNum":1,"rowSpan":1},)"
                                R"({"colNum":3,"columnSpan":1,"name":"增减额","rowNum":1,"rowSpan":1},)"
                                R"({"colNum":4,"columnSpan":1,"name":"x","rowNum":1,"rowSpan":1}]})";
    EXPECT_EQ(QJsonDocument(json).toJson(QJsonDocument::Compact), expected);

    // More header rows than rows: the titles of what is there, no data.
    QJsonObject small;
    // All four rows now count as header. The six titles from before and the four non-empty cells
    // "a", "1.00", "b" and "9" make ten.
    tableViewToJson(small, &view, 9, QStringLiteral("t"));
    EXPECT_EQ(small.value(QLatin1String("title")).toArray().size(), 10);
    EXPECT_TRUE(small.value(QLatin1String("data")).toArray().isEmpty());
}

TEST(TaxReformResultSources, DemoDataFollowsTheProjectsFolder)
{
    application();
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    ASSERT_TRUE(app.write(QString::fromUtf8(kDemo))) << app.error().toStdString();
    // The application folder is a static setting shared by every project in the process, so the
    // test sets it back at its end; otherwise later tests would inherit this path.
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    project.setFiles({app.path() + QStringLiteral("/none.KCE5")});
    project.prepareWorkFolder();

    YGZDemoData demo;
    EXPECT_FALSE(demo.hasData());
    project.loadProvinceConfig(app.path() + QStringLiteral("/Demo/"));
    demo.setProject(&project);
    ASSERT_TRUE(demo.hasData());
    // The first ZJBF record reads 序号, 名称, 1号楼, 2号楼. The first two head the fixed columns and are
    // not node titles.
    EXPECT_EQ(demo.zjbfColumnTitles(), (QStringList{"1号楼", "2号楼"}));
    // A later project of a folder without demonstration data computes its own tables.
    project.loadProvinceConfig(app.path() + QStringLiteral("/Other/"));
    // The project pointer is the same as before and just its province folder has changed, so
    // setProject has to look at the folder again even for a project it already holds.
    demo.setProject(&project);
    EXPECT_FALSE(demo.hasData());
    EXPECT_TRUE(demo.zjbfColumnTitles().isEmpty());
    demo.setProject(nullptr);
    EXPECT_FALSE(demo.hasData());
    project.clear();
    YGZProject::setApplicationFolder(QString());
}

} // namespace ktbresultsources_test
