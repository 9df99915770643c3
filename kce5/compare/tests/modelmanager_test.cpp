// The comparison model dictionary.
#include "compare/kcomparemodelmanager.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace modelmanager_test {

namespace {

QJsonObject element(const QString &pname, const QString &pbsname, int modelType, int ord, const QString &n08,
                    const QString &n13, const QString &c08 = QString(), const QString &c13 = QString(),
                    const QString &code = QString())
{
    return QJsonObject{{"pname", pname},  {"pbsname", pbsname},        {"remark", ""},
                       {"modeltype", modelType}, {"elementcode", code}, {"pbsname08", n08},
                       {"pbsname13", n13}, {"pbselementcode08", c08},   {"pbselementcode13", c13},
                       {"ord", ord}};
}

QJsonObject trade(const QString &pname, const QString &pbsname, int modelType, int ord)
{
    return QJsonObject{{"pname", pname}, {"pbsname", pbsname}, {"remark", "trade"}, {"modeltype", modelType}, {"ord", ord}};
}

struct Fresh {
    Fresh() { KCompareModelManager::freeInstance(); }
    ~Fresh() { KCompareModelManager::freeInstance(); }
    KCompareModelManager *operator->() { return KCompareModelManager::getInstance(); }
};

} // namespace

TEST(CompareModelManager, EmptyBeforeAnyData)
{
    Fresh m;
    EXPECT_EQ(m->getStandElementName("x", 1, 2), "");
    EXPECT_EQ(m->getRealElementName("x", 1, 2), "");
    EXPECT_EQ(m->getTradeName("x", 1, 2), "");
    EXPECT_EQ(m->getTradeNameByStdName("x", 1), "");
    EXPECT_EQ(m->getOrder("x", 1), -1);
    EXPECT_EQ(m->getStdCodeByCode("x", 2), "");
    EXPECT_EQ(m->getCode("x"), "");
    EXPECT_EQ(m->getElementCode("x"), "");
    EXPECT_FALSE(m->isTrade("x"));
    EXPECT_FALSE(m->hasChild("x"));
    EXPECT_TRUE(m->getTradeList().isEmpty());
    EXPECT_EQ(KCompareModelManager::getInstance(), KCompareModelManager::getInstance());
}

TEST(CompareModelManager, LookupCases)
{
    Fresh m;
    m->onLoadModelStatus(QJsonArray{
        trade("分部分项", "土建", 1, 1),
        element("土建", "土石方", 1, 5, "土方08", "土方13", "0101", "010101", "E1"),
        // The same "08" name again: the first entry's names stay.
        element("安装", "另一个", 1, 6, "土方08", "其他13"),
        element("土建", "砌筑", 1, 7, "砌08", "砌13", "0104", "010401", "E2"),
        trade("分部分项", "安装", 1, 2),
        // A trade after an element of that name overwrites the order ...
        trade("土建", "砌筑", 1, 70),
        // ... an element after a trade does not.
        element("土建", "土建", 1, 99, "x08", "x13"),
        QJsonObject{{"pname", "措施"}, {"pbsname", "无类型"}, {"pbsname08", "无08"}},
        5,
        "text",
    });
    struct Case {
        const char *name;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"scheme 2", m->getStandElementName("土方08", 1, 2), "土石方"},
        {"scheme 1 reads as 2", m->getStandElementName("土方08", 1, 1), "土石方"},
        {"scheme 3 uses the 13 names", m->getStandElementName("土方13", 1, 3), "土石方"},
        {"the 13 name is no 08 name", m->getStandElementName("土方13", 1, 2), ""},
        {"first entry's trade", m->getTradeName("土方08", 1, 2), "土建"},
        {"real name 08", m->getRealElementName("土石方", 1, 1), "土方08"},
        {"real name 13", m->getRealElementName("土石方", 1, 3), "土方13"},
        {"trade by standard name", m->getTradeNameByStdName("砌筑", 1), "土建"},
        {"code", m->getCode("砌筑"), "0104"},
        {"element code", m->getElementCode("砌筑"), "E2"},
        {"standard code 08", m->getStdCodeByCode("0104", 2), "E2"},
        {"standard code 13", m->getStdCodeByCode("010401", 3), "E2"},
        {"scheme 1 is not mapped for codes", m->getStdCodeByCode("0104", 1), ""},
        {"no modeltype files under 0", m->getStandElementName("无08", 0, 2), "无类型"},
        {"other model type", m->getStandElementName("土方08", 2, 2), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    EXPECT_EQ(m->getOrder("砌筑", 1), 70);
    EXPECT_EQ(m->getOrder("土建", 1), 1);
    EXPECT_EQ(m->getOrder("土石方", 1), 5);
    EXPECT_TRUE(m->isTrade("土建"));
    EXPECT_TRUE(m->isTrade("安装"));
    EXPECT_FALSE(m->isTrade("分部分项"));
    EXPECT_TRUE(m->hasChild("土建"));
    EXPECT_FALSE(m->hasChild("分部分项"));
    EXPECT_EQ(m->getTradeList(), (QStringList{"土建", "安装"}));

    // A second answer adds new keys, keeps old values, and replaces the array.
    m->onLoadModelStatus(QJsonArray{element("新", "土石方", 1, 1, "新08", "新13", "9", "9", "E9"),
                                    trade("分部分项", "市政", 1, 3)});
    EXPECT_EQ(m->getCode("土石方"), "0101");
    EXPECT_EQ(m->getStandElementName("新08", 1, 2), "土石方");
    EXPECT_EQ(m->getTradeList(), QStringList{"市政"});
}

} // namespace modelmanager_test
