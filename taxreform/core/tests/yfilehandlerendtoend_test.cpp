// A generated Beijing bid file with two units handled into a conversion project, its units read by
// the business-tax and VAT readers and the non-deductible list, the conversion model saved and
// read back: the bid nodes, the project record and the first figures of the conversion.
#include "core/yfilehandler.h"
#include "ktestsupport.h"
#include "core/ygzkcedeductiblereader.h"
#include "core/ygzkcereader.h"
#include "core/ygzkcezzsreader.h"
#include "core/ygzprogress.h"
#include "core/ygzproject.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <QFileInfo>
#include <QProcess>
#include <QTextCodec>
#include <memory>
#include <gtest/gtest.h>

namespace yfilehandlerendtoend_test {

KTBTable dbTable(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = dbTable(model, table);
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

TEST(TaxReformPricingFileEndToEnd, BeijingBidFileGivesNodesProjectAndFirstFigures)
{
    ygzprojecttest::setUpProcess();
    const QString pricing = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    // A real client sees the entries the handler reads.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), pricing});
    ASSERT_TRUE(unzip.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(unzip.exitCode(), 0);
    EXPECT_EQ(QTextCodec::codecForName("GBK")->toUnicode(unzip.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{"KTBFiles/Bid.KTB", "KTBFiles/KCE_31.KTB", "KTBFiles/KCE_32.KTB"}));

    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    YGZProject::setApplicationFolder(app.path());
    g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
    auto project = std::make_unique<YGZProject>();
    project->setFiles({pricing});
    project->prepareWorkFolder();
    QList<int> progress;
    {
        YFileHandler handler(project.get());
        QObject::connect(handler.progressDelegate(), &YGZProgressDelegate::valueChanged,
                         [&progress](int value) { progress << value; });
        handler.handleFiles(project->files());
        EXPECT_TRUE(handler.unreadableFiles().isEmpty());
    }
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    const KTBModel model = project->ygzModel();
    EXPECT_EQ(project->province(), QStringLiteral("北京"));
    EXPECT_EQ(project->provinceIndex(), 0);

    // What the unit-project step copies before the readers run: the resources of unit 建筑工程, and
    // the province's rates of two materials.
    const KTBTable nodes = dbTable(model, "BidNode");
    QList<int> units;
    for (int i = 0; i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            units << nodes.records(i).asInteger(QStringLiteral("BidNodeID"));
    ASSERT_EQ(units.size(), 2);
    const int a = units.first();
    for (const auto &row : std::initializer_list<QVariantMap>{
             {{"CostTypeID", 1}, {"DBItemID", 100}, {"Code", "R1"}, {"Description", "人工"}, {"MarketAmount", 1000.0}},
             {{"CostTypeID", 2}, {"DBItemID", 101}, {"Code", "M1"}, {"Description", "钢筋"}, {"MarketAmount", 2500.0}},
             {{"CostTypeID", 4}, {"DBItemID", 102}, {"Code", "M2"}, {"Description", "水泥"}, {"MarketAmount", 1130.0}},
             {{"CostTypeID", 3}, {"DBItemID", 104}, {"Code", "J1"}, {"Description", "机械"}, {"MarketAmount", 1170.0}}}) {
        QVariantMap values = row;
        values.insert(QStringLiteral("BidNodeID"), a);
        values.insert(QStringLiteral("DBID"), 1);
        addRow(model, "FBFX_LMMDetail", values);
    }
    addRow(model, "CostRateDeductible", {{"DBID", 1}, {"DBItemID", 101}, {"Code", "M1"}, {"Rate", 0.25}, {"IsDeductible", true}});
    addRow(model, "CostRateDeductible", {{"DBID", 1}, {"DBItemID", 102}, {"Code", "M2"}, {"Rate", 0.13}, {"IsDeductible", false}});

    for (const int unit : units) {
        KTBModel business;
        ASSERT_TRUE(loadModelFile(business, nodes.locate(QStringLiteral("BidNodeID"), unit).asString(QStringLiteral("NodeFileName")), true));
        YGZKCEYYSReader yys;
        yys.setProject(project.get());
        yys.setBusinessModel(business);
        yys.setBidNodeID(unit);
        yys.read();
        YGZ::YGZKCEZZSReader zzs;
        zzs.setProject(project.get());
        zzs.setBusinessModel(business);
        zzs.setBidNodeID(unit);
        zzs.read();
    }
    YGZKCEDeductibleReader deductible;
    deductible.setProject(project.get());
    deductible.read();

    // Saved and read back as a new model.
    const QString saved = project->workFolder() + QStringLiteral("/saved.KTB");
    KTBModelPersistent(model).saveAs(saved, ffBinary1);
    KTBModel back;
    ASSERT_TRUE(loadModelFile(back, saved, false));

    QStringList tree;
    const KTBTable backNodes = dbTable(back, "BidNode");
    for (int i = 0; i < backNodes.recordCount(); ++i) {
        const KTBRecord n = backNodes.records(i);
        tree << n.asString(QStringLiteral("NodeType")) + QLatin1Char(' ') + n.asString(QStringLiteral("NodeName")) +
                    QLatin1Char(' ') + QFileInfo(n.asString(QStringLiteral("NodeFileName"))).fileName();
    }
    EXPECT_EQ(tree, (QStringList{"1 1号楼 ", "2 建筑工程 KCE_31.KTB", "2 装饰工程 KCE_32.KTB"}));
    const KTBRecord info = dbTable(back, "ProjectInfo").records(0);
    EXPECT_EQ(info.asString(QStringLiteral("ProjectName")), QStringLiteral("北京示例工程"));
    EXPECT_EQ(info.asFloat(QStringLiteral("FloorArea")), 500);
    EXPECT_EQ(info.asString(QStringLiteral("Province")), QStringLiteral("北京"));
    EXPECT_EQ(info.asString(QStringLiteral("ProvinceConfigFolder")), QStringLiteral("Beijing"));

    EXPECT_EQ(dbTable(back, "SalesTax").recordCount(), 2);
    EXPECT_EQ(dbTable(back, "AddedTax").recordCount(), 2);
    const KTBRecord sales = dbTable(back, "SalesTax").locate(QStringLiteral("BidNodeID"), a);
    EXPECT_EQ(sales.asFloat(QStringLiteral("LaborAmount_Fbfx")), 1000);
    EXPECT_EQ(sales.asFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible")), 2500);
    EXPECT_EQ(sales.asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible")), 1130);
    EXPECT_EQ(sales.asFloat(QStringLiteral("MachineAmount_Fbfx")), 1170);
    // The file's own total: bills 5910, measures 660, other items 500 and levies 100, with 3.41 %.
    EXPECT_NEAR(sales.asFloat(QStringLiteral("Amount")), (5910 + 660 + 500 + 100) * 1.0341, 1e-3);
    // Labour stays, M1 2500 / 1.25, M2 1130 / 1.13, the machine 1170 / 1.17 without rate entry.
    const KTBRecord added = dbTable(back, "AddedTax").locate(QStringLiteral("BidNodeID"), a);
    EXPECT_EQ(added.asFloat(QStringLiteral("LaborAmount_Fbfx")), 1000);
    EXPECT_EQ(added.asFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible")), 2000);
    EXPECT_NEAR(added.asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible")), 1000, 1e-9);
    EXPECT_NEAR(added.asFloat(QStringLiteral("MachineAmount_Fbfx")), 1000, 1e-9);
    EXPECT_EQ(added.asInteger(QStringLiteral("CSFSF")), 1);

    const KTBTable listed = dbTable(back, "InputAnalysisNoDeductible");
    ASSERT_EQ(listed.recordCount(), 1);
    EXPECT_EQ(listed.records(0).asString(QStringLiteral("Code")), QStringLiteral("M2"));
    EXPECT_EQ(listed.records(0).asInteger(QStringLiteral("CLLY")), 0);
    EXPECT_EQ(listed.records(0).asFloat(QStringLiteral("Amount_Sales")), 1130);
    EXPECT_NEAR(listed.records(0).asFloat(QStringLiteral("Amount_Added")), 1000, 1e-4);

    back = KTBModel();
    const QString work = project->workFolder();
    project->clear();
    EXPECT_FALSE(QFileInfo::exists(work));
    g_mapProjCity.remove(QStringLiteral("bj"));
    YGZProject::setApplicationFolder(QString());
}

} // namespace yfilehandlerendtoend_test
