// The non-deductible input tax of the units: the province's statement over the copied tables,
// rows of one resource adding up across statements and units, and the statements that import
// nothing.
#include "core/ygzbkdkimport.h"
#include "kbyhand.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <gtest/gtest.h>

namespace ygzbkdkimport_test {

const char *const kFolder = R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
  {"name": "SpecialScript", "fields": [{"name": "SpecialScriptID", "kind": "key"}, {"name": "Code", "type": "string"},
    {"name": "TableName", "type": "string"}, {"name": "Script", "type": "text"}],
   "columns": ["Code", "TableName", "Script"],
   "rows": [["bkdk", "Res", "select DBID, DBItemID, Code, Description, Sales, Added, Rate from Res where DBID = 2"],
            ["Bkdk", "Res", "select DBID, DBItemID, Code, Description, Sales, Added, Rate from Res"]]},
  {"name": "Res", "fields": [{"name": "ResID", "kind": "key"}, {"name": "DBID", "type": "integer"},
    {"name": "DBItemID", "type": "integer"}, {"name": "Code", "type": "string"}, {"name": "Description", "type": "string", "unicode": true},
    {"name": "Sales", "type": "double"}, {"name": "Added", "type": "double"}, {"name": "Rate", "type": "double"}],
   "columns": ["DBID", "DBItemID", "Code", "Description", "Sales", "Added", "Rate"],
   "rows": [[1, 10, "M1", "钢筋", 100, 80, 0.13], [1, 10, "M1", "其他", 0.1, 0.2, 0.09], [1, 10, "m1", "小写", 1, 1, 0],
            [2, 11, "M2", "水泥", 5, 4, 0.13]]}]}]},
 "unit": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Option", "fields": [{"name": "OptionID", "kind": "key"}]}]}]}},
 "outputs": [{"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}, {"path": "unit.KTB", "model": "unit"}]})";

TEST_F(TaxReformRegionalRules, ImportAddsUpTheStatementsRowsPerResource)
{
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    ASSERT_TRUE(app.write(QString::fromUtf8(kFolder))) << app.error().toStdString();
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    project.setFiles({QStringLiteral("unit.KCE5")});
    project.prepareWorkFolder();
    project.loadProvinceConfig(project.configFolderPath(QStringLiteral("Shandong")));
    KTBModel unit;
    ASSERT_TRUE(loadModelFile(unit, app.path() + QStringLiteral("/unit.KTB"), false));
    const KTBTable rows = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
    // A row the deductible reader added keeps its description and rate.
    KTBRecord old = rows.newRecord();
    for (const auto &v : std::initializer_list<std::pair<const char *, QVariant>>{
             {"DBID", 2}, {"DBItemID", 11}, {"Code", "M2"}, {"Description", "旧"}, {"Rate", 0.5}, {"Amount_Sales", 1.0}, {"Amount_Added", 1.0}})
        old.setValue(QString::fromLatin1(v.first), v.second);
    rows.append(old);
    const KTBTable script = project.regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("SpecialScript"));
    const KTBRecord bkdk = script.records(1);

    auto run = [&] {
        YGZBkdkImport import;
        import.setModel(unit);
        import.setProject(&project);
        import.exec();
    };
    auto table = [&] {
        QStringList out;
        for (int i = 0; i < rows.recordCount(); ++i) {
            const KTBRecord r = rows.records(i);
            out << QStringLiteral("%1/%2/%3 %4 %5 %6 %7")
                       .arg(r.asInteger(QStringLiteral("DBID")))
                       .arg(r.asInteger(QStringLiteral("DBItemID")))
                       .arg(r.asString(QStringLiteral("Code")), r.asString(QStringLiteral("Description")))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount_Sales"))))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount_Added"))))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Rate"))));
        }
        return out;
    };
    // Statements that import nothing: a required table missing or empty, fewer than seven columns.
    for (const auto &k : std::initializer_list<std::pair<const char *, const char *>>{
             {"Res,", nullptr}, {"Res,Nope", nullptr}, {"Res", "select DBID, DBItemID, Code, Description, Sales, Added from Res"}}) {
        bkdk.setAsString(QStringLiteral("TableName"), QString::fromLatin1(k.first));
        if (k.second)
            bkdk.setAsString(QStringLiteral("Script"), QString::fromLatin1(k.second));
        run();
        EXPECT_EQ(rows.recordCount(), 1) << k.first;
    }
    bkdk.setAsString(QStringLiteral("Script"), QStringLiteral("select DBID, DBItemID, Code, Description, Sales, Added, Rate from Res"));
    // Two units: one row per resource (letter case of the code counts), the amounts added as
    // figures (100 + 0.1 + 100 + 0.1 = 200.2, 80 + 0.2 + 80 + 0.2 = 160.4, every digit the stored
    // double has), the rate of the first row read in single precision and kept by its digits (0.13,
    // not 0.129999995).
    run();
    run();
    EXPECT_EQ(table(), (QStringList{"2/11/M2 旧 11 9 0.5", "1/10/M1 钢筋 200.2 160.4 0.13", "1/10/m1 小写 2 2 0"}));
    project.clear();
}

} // namespace ygzbkdkimport_test
