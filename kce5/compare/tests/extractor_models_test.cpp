// The project facts of the comparison open step, from bid models generated through the engine.
#include "compare/kcomparedatasource.h"
#include "compare/kcompareextractor.h"
#include "compare/kcompareopen.h"
#include "compare/kcompareprogress.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include "kfixturedescription.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace extractor_models_test {

namespace {

const QJsonValue Null(QJsonValue::Null);

QJsonObject option(int estiType)
{
    return QJsonObject{{"name", "Option"},
                       {"fields", QJsonArray{QJsonObject{{"name", "OptionID"}, {"kind", "key"}},
                                             QJsonObject{{"name", "Region"}, {"type", "string"}},
                                             QJsonObject{{"name", "EstiType"}, {"type", "int64"}}}},
                       {"rows", QJsonArray{QJsonArray{1, "SD", estiType}}}};
}

QJsonObject bidNodes(const QJsonArray &rows)
{
    const char *const names[] = {"PID", "BidNodeID", "NodeName", "NodeType", "FloorArea"};
    const char *const types[] = {"integer", "string", "string", "integer", "double"};
    QJsonArray fields{QJsonObject{{"name", "ID"}, {"kind", "key"}}};
    for (int i = 0; i < 5; ++i)
        fields.append(QJsonObject{{"name", names[i]}, {"type", types[i]}});
    return QJsonObject{{"name", "BidNode"}, {"fields", fields}, {"rows", rows}};
}

QJsonObject model(const QJsonArray &tables)
{
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", "BusinessDB"}, {"tables", tables}}}}};
}

QJsonObject archive(const char *path, const char *modelId)
{
    return QJsonObject{{"path", path},
                       {"zip", QJsonObject{{"entries", QJsonArray{QJsonObject{{"name", "KTBFiles/Bid.KTB"},
                                                                              {"model", modelId},
                                                                              {"format", "binary"}}}}}}};
}

// The files the models and outputs describe, written into the folder.
void writeFiles(const QJsonObject &models, const QJsonArray &outputs, const QString &folder)
{
    kfixture::Description description;
    QString error;
    ASSERT_TRUE(description.loadText(
        QString::fromUtf8(QJsonDocument(QJsonObject{{"models", models}, {"outputs", outputs}}).toJson()), "models", &error))
        << error.toStdString();
    ASSERT_TRUE(description.writeOutputs(folder, &error)) << error.toStdString();
}

struct Opened {
    KCompareDataSource source;
    int result = -99;
    QList<int> progress;
};

void open(const QString &path, Opened &out)
{
    out.source.setFileName(path);
    KCompareExtractor extractor(&out.source);
    QObject::connect(extractor.progressDelegate(), &KCompareProgressDelegate::valueChanged,
                     [&out](int v) { out.progress << v; });
    extractor.openCurCompareFile();
    out.result = extractor.result();
}

} // namespace

TEST(CompareExtractor, ModelCases)
{
    QTemporaryDir folder;
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");
    const QJsonObject models{
        // A root of area 0, units of 0, 120 and 80, two children of the first unit, and a
        // repeated id.
        {"areas", model({option(1), bidNodes(QJsonArray{QJsonArray{1, Null, "1", "工程", 0, 0.0},
                                                        QJsonArray{2, 1, "2", "单位一", 1, 0.0},
                                                        QJsonArray{3, 1, "3", "单位二", 1, 120.0},
                                                        QJsonArray{4, 1, "4", "单位三", 1, 80.0},
                                                        QJsonArray{5, 2, "5", "子一", 2, 30.0},
                                                        QJsonArray{6, 2, "6", "子二", 2, 50.0},
                                                        QJsonArray{7, 1, "3", "重复", 1, 999.0}})})},
        {"empty", model({option(1), bidNodes(QJsonArray())})},
        {"esti2", model({option(2), bidNodes(QJsonArray())})},
        {"noOption", model({bidNodes(QJsonArray())})},
        {"noBidNode", model({option(1)})},
    };
    const QJsonArray outputs{archive("areas.KCE5", "areas"), archive("empty.KCE5", "empty"),
                             archive("esti2.KCE5", "esti2"), archive("noOption.KCE5", "noOption"),
                             archive("noBidNode.KCE5", "noBidNode")};
    ASSERT_NO_FATAL_FAILURE(writeFiles(models, outputs, folder.path()));

    {
        Opened o;
        open(folder.filePath("areas.KCE5"), o);
        // The facts are read; the units' models are not in the archive, so the file does not open
        // (a project without its units would be compared without their figures).
        EXPECT_EQ(o.result, 21);
        EXPECT_EQ(o.source.faultDetail(), QStringLiteral("单位工程 子一 的数据文件不在计价文件中"));
        KKCEFileData *file = o.source.getFileData();
        EXPECT_EQ(file->projectName, "工程");
        EXPECT_EQ(file->region, "山东");
        // 120 from the second unit, plus the largest child of the first (zero-area) unit.
        EXPECT_EQ(file->buildArea, 170.0);
        EXPECT_EQ(file->bidNodes.size(), 6);
        EXPECT_EQ(file->bidNodes.value("3")->nodeName, "单位二");
        EXPECT_EQ(file->bidNodes.value("1")->parentId, -1);
        EXPECT_EQ(file->bidNodes.value("5")->modelPath, o.source.getUnzipDirectory() + "KCE_5.KTB");
        EXPECT_EQ(o.progress.last(), 100);
    }
    {
        Opened o;
        open(folder.filePath("empty.KCE5"), o);
        EXPECT_EQ(o.result, 0);
        EXPECT_EQ(o.progress, (QList<int>{0, 10, 15, 100}));
        EXPECT_TRUE(o.source.getFileData()->bidNodes.isEmpty());
    }
    {
        Opened o;
        open(folder.filePath("esti2.KCE5"), o);
        EXPECT_EQ(o.result, 2);
        EXPECT_EQ(o.source.getFileData()->region, "山东");
    }
    for (const char *name : {"noOption.KCE5", "noBidNode.KCE5"}) {
        SCOPED_TRACE(name);
        Opened o;
        open(folder.filePath(name), o);
        // Without its tables the model gives no facts: a failed open, for lack of data.
        EXPECT_EQ(o.result, 21);
    }
    g_mapProjCity.clear();
}

// A building without an area of its own takes its largest child's, whether the children name
// it by its record id (as the project tree reads parents) or by its node id.
TEST(CompareExtractor, AZeroAreaBuildingTakesItsLargestChildHoweverTheChildrenNameIt)
{
    QTemporaryDir folder;
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    struct Case {
        const char *name;
        int parent; // the units' PID
        double area;
    } cases[] = {{"byRecord", 2, 1500.0}, {"byNode", 1002, 1500.0}, {"byNeither", 7, 0.0}};
    QJsonObject models;
    QJsonArray outputs;
    for (const Case &c : cases) {
        // Record ids 1 to 4 apart from the node ids 1001 to 1004.
        models.insert(QLatin1String(c.name), model({option(1), bidNodes(QJsonArray{QJsonArray{1, Null, "1001", "工程", 0, 0.0},
                                                                                   QJsonArray{2, 1, "1002", "1号楼", 1, 0.0},
                                                                                   QJsonArray{3, c.parent, "1003", "甲", 2, 1200.0},
                                                                                   QJsonArray{4, c.parent, "1004", "乙", 2, 1500.0}})}));
        const QByteArray path = QByteArray(c.name) + ".KCE5";
        outputs.append(archive(path.constData(), c.name));
    }
    ASSERT_NO_FATAL_FAILURE(writeFiles(models, outputs, folder.path()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        open(folder.filePath(QLatin1String(c.name) + ".KCE5"), o);
        // Read whole; the archive holds no unit models, which the open step then names.
        EXPECT_EQ(o.result, 21);
        EXPECT_EQ(o.source.faultDetail(), QStringLiteral("单位工程 甲 的数据文件不在计价文件中"));
        EXPECT_EQ(o.source.getFileData()->buildArea, c.area);
    }
}

// Why a file is refused, in the words of whoever chose it: what of the project is missing or
// damaged, never a table, a field or an entry of the container by its name in the model
// (BusinessDB.Option, EstiType, Bid.KTB, KCE_5.KTB).
TEST(CompareExtractor, RefusalsSayWhatOfTheProjectIsMissingInWordsNotNames)
{
    QTemporaryDir folder;
    QTemporaryDir root;
    kcompareopen::setWorkRoot(root.path());
    const QJsonObject optionWithoutEstiType{
        {"name", "Option"},
        {"fields", QJsonArray{QJsonObject{{"name", "OptionID"}, {"kind", "key"}}, QJsonObject{{"name", "Region"}, {"type", "string"}}}},
        {"rows", QJsonArray{QJsonArray{1, "SD"}}}};
    QJsonObject nodesWithoutArea = bidNodes(QJsonArray{QJsonArray{1, Null, "1", "工程", 0, 0.0}});
    {
        QJsonArray fields = nodesWithoutArea.value("fields").toArray();
        fields.removeLast();
        nodesWithoutArea.insert("fields", fields);
        nodesWithoutArea.insert("rows", QJsonArray{QJsonArray{1, Null, "1", "工程", 0}});
    }
    const QJsonArray unnamedUnit{QJsonArray{1, Null, "1", "工程", 0, 100.0}, QJsonArray{2, 1, "5", "", 2, 100.0}};
    const struct {
        const char *name;
        QJsonObject model;
        int result;
        const char *detail;
    } cases[] = {
        {"noEstiType", model({optionWithoutEstiType, bidNodes(QJsonArray())}), 21,
         "工程的工程选项表中没有计价方式（清单计价或定额计价）"},
        {"noOption", model({bidNodes(QJsonArray())}), 21, "工程缺少工程选项表"},
        {"noBidNode", model({option(1)}), 21, "工程缺少工程结构表"},
        {"noFloorArea", model({option(1), nodesWithoutArea}), 21, "工程的工程结构表中没有建筑面积"},
        {"unnamedUnit", model({option(1), bidNodes(unnamedUnit)}), 21, "单位工程（编号 5）的数据文件不在计价文件中"},
    };
    QJsonObject models;
    QJsonArray outputs;
    QList<QByteArray> paths;
    for (const auto &c : cases) {
        models.insert(QLatin1String(c.name), c.model);
        paths << QByteArray(c.name) + ".KCE5";
        outputs.append(archive(paths.last().constData(), c.name));
    }
    ASSERT_NO_FATAL_FAILURE(writeFiles(models, outputs, folder.path()));
    const QRegularExpression latinWord(QStringLiteral("[A-Za-z_]{2,}"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Opened o;
        open(folder.filePath(QLatin1String(c.name) + ".KCE5"), o);
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(o.source.faultDetail(), QString::fromUtf8(c.detail));
        EXPECT_FALSE(o.source.faultDetail().contains(latinWord)) << o.source.faultDetail().toStdString();
    }
}

} // namespace extractor_models_test
