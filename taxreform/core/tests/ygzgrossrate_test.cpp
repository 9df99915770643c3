// The 黑龙江 steps: "GrossRate" rebuilt from each unit's gross-rate templates, and the regional
// special-data values written into the first fee line of their code.
#include "kbyhand.h"
#include "core/ygzgrossratecommander.h"
#include "core/ygzproject.h"
#include "core/ygzregioncosthlj.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <gtest/gtest.h>

namespace ygzgrossrate_test {

// Wraps the given row text in a complete model description with one table, whose TempletDetail
// field nests the detail rows inside their template. An empty argument leaves "rows": [], so the
// table exists without a record, which is not the same case as a model that lacks the table.
QString unitModel(const QString &rows)
{
    return QStringLiteral(R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "GrossRateTempletDict", "fields": [
  {"name": "GrossRateTempletDictID", "kind": "key"}, {"name": "GrossRateTempletID", "type": "integer"},
  {"name": "TempletDetail", "kind": "nested", "fields": [{"name": "DetailID", "kind": "key"},
    {"name": "GrossRateTypeID", "type": "integer"}, {"name": "CostRatio", "type": "double"}]}],
  "rows": [%1]}]}]})")
        .arg(rows);
}

QString folder()
{
    // Builds one nested detail row as JSON, so d(10400, 3.5) becomes {"GrossRateTypeID": 10400,
    // "CostRatio": 3.5}.
    const auto d = [](int type, double ratio) {
        return QStringLiteral(R"({"GrossRateTypeID": %1, "CostRatio": %2})").arg(type).arg(ratio);
    };
    // The model "none" has a BusinessDB without GrossRateTempletDict, while "empty" has that table
    // with no rows. The regional model starts with one GrossRate row, "old", which shows whether a
    // run replaced the table or left it alone.
    return QStringLiteral(R"({"models": {"first": %1, "second": %2, "empty": %3,
 "none": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Option", "fields": [{"name": "OptionID", "kind": "key"}]}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "GrossRate", "fields": [{"name": "GrossRateID", "kind": "key"}, {"name": "GrossRateTempletID", "type": "integer"},
    {"name": "Code", "type": "string"}, {"name": "Description", "type": "string", "unicode": true}, {"name": "CostRatio", "type": "double"}],
   "columns": ["GrossRateTempletID", "Code"], "rows": [[1, "old"]]},
  {"name": "SpecialDataCalc", "fields": [{"name": "SpecialDataCalcID", "kind": "key"}, {"name": "CXHZBS", "type": "string"},
    {"name": "CostCode", "type": "string"}, {"name": "CCZD", "type": "string"}],
   "columns": ["CXHZBS", "CostCode", "CCZD"], "rows": [["k1", "A", ""], ["k2", "B", "CostRatio"], ["zz", "C", ""]]}]}]}},
 "outputs": [{"path": "Heilongjiang/RegionalSpecial.KTB", "model": "rs"}, {"path": "first.KTB", "model": "first"},
             {"path": "second.KTB", "model": "second"}, {"path": "empty.KTB", "model": "empty"}, {"path": "none.KTB", "model": "none"}]})")
        .arg(unitModel(QStringLiteral(R"({"GrossRateTempletID": 100, "TempletDetail": [%1, %2]},
                                         {"GrossRateTempletID": 7, "TempletDetail": [%3, %4]},
                                         {"GrossRateTempletID": 8, "TempletDetail": [%5]})")
                           .arg(d(10400, 1), d(10401, 2), d(10400, 3.5), d(10401, 4), d(10400, 5))),
             unitModel(QStringLiteral(R"({"GrossRateTempletID": 5, "TempletDetail": [%1, %2]})").arg(d(10400, 1.5), d(10401, 0.5))),
             unitModel(QString()));
}

// Sets up one project on a temporary application folder. The folder has to be written and
// registered before loadProvinceConfig, because the Heilongjiang regional model is one of the
// files it contains.
class Conversion {
public:
    Conversion()
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(folder())) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Heilongjiang")));
    }
    // The destructor body runs before the members are destroyed, so the project is cleared while
    // the temporary folder still exists.
    ~Conversion() { m_project.clear(); }
    YGZProject *project() { return &m_project; }
    // Loads the named unit model from disk again on each call. A failed load is recorded by
    // EXPECT_TRUE and the model is still returned, since a fatal ASSERT cannot be used in a
    // function with a return value.
    KTBModel unit(const char *name) const
    {
        KTBModel m;
        EXPECT_TRUE(loadModelFile(m, m_app.path() + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".KTB"), false));
        return m;
    }
    // Renders the project's GrossRate rows in table order, so a comparison covers content, order
    // and count at once. The initial row has neither description nor ratio and reads "1 old  0",
    // with two blanks around the empty description.
    QStringList grossRates() const
    {
        QStringList out;
        const KTBTable t = m_project.regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("GrossRate"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(r.asInteger(QStringLiteral("GrossRateTempletID")))
                       .arg(r.asString(QStringLiteral("Code")), r.asString(QStringLiteral("Description")))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("CostRatio"))));
        }
        return out;
    }

private:
    ktaxreform::ApplicationFolder m_app;
    YGZProject m_project;
};

TEST_F(TaxReformRegionalRules, GrossRatesAreRebuiltFromTheUnitsTemplates)
{
    Conversion c;
    const struct {
        const char *unit; // null: no unit model
        // The runs share one project and their order matters. Without a unit model the old row
        // stays, "none" leaves the two rows of "second" in place, and "empty" removes them. In
        // "first", template 100 yields no row, and template 8, which has no 10401 detail, still
        // gets its jxfxf row with 0.
        QStringList rates;
    } runs[] = {
        {nullptr, {"1 old  0"}},
        {"first", {"7 clfxf 材料风险费 3.5", "7 jxfxf 机械风险费 4", "8 clfxf 材料风险费 5", "8 jxfxf 机械风险费 0"}},
        {"second", {"5 clfxf 材料风险费 1.5", "5 jxfxf 机械风险费 0.5"}},
        {"none", {"5 clfxf 材料风险费 1.5", "5 jxfxf 机械风险费 0.5"}},
        {"empty", {}},
    };
    for (const auto &k : runs) {
        // Each run gets a new commander, so no unit model carries over from the run before; what
        // persists between runs is the project's regional model.
        YGZ::YGZGrossRateCommander commander;
        if (k.unit)
            commander.setUnitModel(c.unit(k.unit));
        commander.setProject(c.project());
        commander.setBidNodeID(1);
        commander.run();
        EXPECT_EQ(c.grossRates(), k.rates) << (k.unit ? k.unit : "no unit");
    }
}

TEST_F(TaxReformRegionalRules, HeilongjiangSpecialDataReachTheFirstLineOfTheirCode)
{
    Conversion c;
    const KTBTable summary = c.project()->ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    // Code A appears twice to show that only its first line changes. The rows carry BidNodeID 3
    // and RateType 1, the same pair that applySpecialData receives below.
    for (const char *code : {"A", "A", "B", "C"}) {
        KTBRecord r = summary.newRecord();
        r.setAsInteger(QStringLiteral("BidNodeID"), 3);
        r.setAsInteger(QStringLiteral("RateType"), 1);
        r.setAsString(QStringLiteral("CostCode"), QString::fromLatin1(code));
        r.setAsFloat(QStringLiteral("Amount"), 1);
        summary.append(r);
    }
    YGZ::YGZRegionCostHLJ hlj;
    hlj.setProject(c.project());
    // The regional row of k1 names no target field, so 12.5 goes to Amount of the first A line; k2
    // names CostRatio, so B gets ratio 3 and keeps Amount 1. C belongs to key zz, which has no
    // value here, and "other" has no regional row.
    EXPECT_EQ(hlj.applySpecialData(3, 1, {{QStringLiteral("k1"), 12.5}, {QStringLiteral("k2"), 3}, {QStringLiteral("other"), 9}}), 0);
    QStringList lines;
    for (int i = 0; i < summary.recordCount(); ++i)
        lines << QStringLiteral("%1 %2 %3")
                     .arg(summary.records(i).asString(QStringLiteral("CostCode")))
                     .arg(summary.records(i).asFloat(QStringLiteral("Amount")))
                     .arg(summary.records(i).isNull(QStringLiteral("CostRatio")) ? QStringLiteral("null")
                                                                                 : summary.records(i).asString(QStringLiteral("CostRatio")));
    // The text "null" keeps an unwritten CostRatio apart from a written 0, so the check also
    // proves that A and C had no ratio set.
    EXPECT_EQ(lines, (QStringList{"A 12.5 null", "A 1 null", "B 1 3", "C 1 null"}));
}

} // namespace ygzgrossrate_test
