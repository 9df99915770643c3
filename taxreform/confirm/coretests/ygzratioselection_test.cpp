// The ratio catalogue lookups, the managers' entries and the Chongqing overhead-rate lookup, on
// catalogues with shared descriptions, quotes, null parents and a parent cycle.
#include "../tests/confirmfixtures.h"
#include "confirm/ygzratioselector.h"
#include "ktestsupport.h"
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace ygzratioselection_test {

using confirmfixtures::Project;

const char *const kCatalogue = R"({"models": {"cat": {"databases": [{"name": "DB", "tables": [
  {"name": "RatioCatalog", "fields": [{"name": "RatioCatalogID", "kind": "key"}, {"name": "PID", "type": "integer"},
    {"name": "Description", "type": "string", "unicode": true}],
   "columns": ["RatioCatalogID", "PID", "Description"],
   "rows": [[1, null, "重庆建筑"], [2, 1, "一类"], [3, 1, "二类"], [4, null, "无子目录"], [5, null, "共用"],
            [6, null, "共用"], [7, null, "it's"], [8, 8, "自环"], [9, null, null]]},
  {"name": "Ratio", "fields": [{"name": "RatioID", "kind": "key"}, {"name": "RatioCatalogID", "type": "integer"},
    {"name": "Description", "type": "string", "unicode": true}, {"name": "Value", "type": "double"}],
   "columns": ["RatioID", "RatioCatalogID", "Description", "Value"],
   "rows": [[1, 3, "县城、镇", 5.5], [2, 3, "县城、镇", 9], [3, 4, "市、区", 6.667], [4, 3, "市、区", 1],
            [5, 0, "县城、镇", 2]]}]}]}}})";

// Once per process: an application object and folders of the test's own.
void setUpSelection()
{
    ktest::application<QCoreApplication>("taxreform_confirm_core_tests", confirmfixtures::privateUserFolders);
}

TEST(TaxReformRatioSelection, SelectorAnswersFromTheCatalogue)
{
    setUpSelection();
    ktaxreform::ApplicationFolder app; // the engine the fixture kit loads
    QString error;
    const KTBModel model = kfixture::modelFromText(QString::fromUtf8(kCatalogue), QStringLiteral("cat"), &error);
    ASSERT_FALSE(model.isNull()) << error.toStdString();
    YGZ::YGZRatioSelector selector;
    EXPECT_TRUE(selector.childCatalogs(1).isEmpty()); // no model yet
    EXPECT_EQ(selector.catalogByDescription(QStringLiteral("共用")), -1);
    selector.setModel(model);
    EXPECT_EQ(selector.childCatalogs(1), QList<int>({2, 3}));
    EXPECT_TRUE(selector.childCatalogs(0).isEmpty()); // a null parent is nobody's child
    EXPECT_EQ(selector.childCatalogs(8), QList<int>({8}));
    EXPECT_EQ(selector.catalogDescription(3), QStringLiteral("二类"));
    EXPECT_EQ(selector.catalogDescription(99), QString());
    EXPECT_EQ(selector.ratios(3), QList<int>({1, 2, 4}));
    EXPECT_EQ(selector.ratioDescription(3), QStringLiteral("市、区"));
    EXPECT_EQ(selector.ratioDescription(99), QString());
    EXPECT_EQ(selector.ratioValue(3), 6.667);
    EXPECT_EQ(selector.ratioValue(99), 0.0);
    const struct {
        const char *description;
        int id;
    } byDescription[] = {{"共用", 5}, {"二类", 3}, {"无", -1}, {"it's", 7}, {"' or '1'='1", -1}, {"", 9}}; // the engine compares a null text as empty
    for (const auto &c : byDescription)
        EXPECT_EQ(selector.catalogByDescription(QString::fromUtf8(c.description)), c.id) << c.description;
}

// A project whose conversion model holds the catalogue, for the managers.
void fillCatalogue(const KTBModel &model)
{
    QString error;
    const KTBModel source = kfixture::modelFromText(QString::fromUtf8(kCatalogue), QStringLiteral("cat"), &error);
    ASSERT_FALSE(source.isNull()) << error.toStdString();
    for (const char *name : {"RatioCatalog", "Ratio"}) {
        const KTBTable from = source.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
        const KTBTable to = model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
        ASSERT_EQ(to.appendFrom(from), from.recordCount());
        // The keys the catalogue names.
        for (int i = 0; i < to.recordCount(); ++i)
            ASSERT_EQ(to.records(i).id(), from.records(i).id()) << name;
    }
}

TEST(TaxReformRatioSelection, ManagersEntriesAndTheOverheadRate)
{
    setUpSelection();
    const confirmfixtures::Info info{QStringLiteral("渝楼"), QStringLiteral("重庆"), 100};
    Project p(QString(), QString(), QString(), &info);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    fillCatalogue(p.ygz());

    YGZ::YGZRatioManager base;
    base.refresh();
    EXPECT_TRUE(base.entryList().isEmpty());

    YGZRatioManagerQC manager;
    manager.setCategory(QStringLiteral("二类")); // dropped: no entries before the first refresh
    EXPECT_EQ(manager.category(), QString());
    EXPECT_EQ(manager.catalogIdOf(QStringLiteral("重庆建筑")), -1); // no project yet
    EXPECT_EQ(manager.overheadRate(QStringLiteral("重庆建筑")), 0.0);
    manager.setProject(&p.project);
    manager.refresh();
    manager.setLocation(QStringLiteral("x"));
    manager.refresh();
    ASSERT_EQ(manager.entryList().size(), 5);
    QStringList names;
    for (const YGZ::RatioEntry *entry : manager.entryList()) {
        names << entry->name + QString::number(entry->kind);
        EXPECT_TRUE(entry->value.isEmpty());
    }
    EXPECT_EQ(names, QStringList({"工程名称0", "地区0", "建筑面积0", "工程类别1", "工程地点1"}));
    EXPECT_EQ(manager.catalogIdOf(QStringLiteral("二类")), 3);

    const struct {
        const char *mapper;
        const char *category;
        const char *location;
        double rate;
    } cases[] = {{"重庆建筑", "二类", "县城、镇", 5.5},   // the first of two ratios of one description
                 {"重庆建筑", "二类", "市、区", 1},
                 {"重庆建筑", "一类", "县城、镇", 0},     // the sub-catalogue holds no ratio
                 {"重庆建筑", "四类", "县城、镇", 2},     // no sub-catalogue of the category: catalogue 0
                 {"重庆建筑", "二类", "县城、镇 ", 0},
                 {"重庆建筑", "二类", "县城、镇", 5.5},
                 {"无子目录", "四类", "市、区", 6.667},   // no sub-catalogues: its own ratios
                 {"不存在", "二类", "县城、镇", 0},
                 {"自环", "二类", "县城、镇", 2}};  // its own child, not of the category: catalogue 0
    for (const auto &c : cases) {
        manager.setCategory(QString::fromUtf8(c.category));
        manager.setLocation(QString::fromUtf8(c.location));
        EXPECT_EQ(manager.overheadRate(QString::fromUtf8(c.mapper)), c.rate)
            << c.mapper << " " << c.category << " " << c.location;
    }
}

} // namespace ygzratioselection_test
