// The job result saver over a real model: three tables of database "DB", filled from job
// records in Global's job map, saved as plain XML and read back through the engine.
#include "flows/ksavethreaddata.h"
#include "kflowstestapp.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kflowssaver_test {

namespace {

// One column for addTable: a field name and its dt... data type. The ID key is left out of these
// lists because addTable adds it to each table itself.
struct Column {
    const char *name;
    int type;
};

// Builds the key and all columns first and hands the table to the database last. Each interface
// pointer fetched here is released once, as soon as it is no longer needed; db stays with the
// caller, who releases it.
void addTable(IKTBDatabase *db, const char *name, std::initializer_list<Column> columns)
{
    IKTBTables *tables = db->tables();
    IKTBTable *table = tables->New(tkNormalTable);
    table->setName(QString::fromLatin1(name));
    IKTBTableSchema *schema = table->tableSchema();
    IKTBFieldSchemas *fields = schema->fieldSchemas();
    schema->Release();
    IKTBFieldSchema *key = fields->add(fkPrimaryKey);
    key->setFieldName(QStringLiteral("ID"));
    key->setDataType(dtLongInt);
    key->Release();
    for (const Column &c : columns) {
        IKTBFieldSchema *f = fields->add(fkNormalData);
        f->setFieldName(QString::fromLatin1(c.name));
        f->setDataType(c.type);
        f->Release();
    }
    fields->Release();
    tables->add(table);
    table->Release();
    tables->Release();
}

// The index model's three tables, each holding one old row.
KTBModel makeModel()
{
    // model keeps the underlying interface for the caller. m is only borrowed from it and is not
    // released here, while db, which New returned, is released once its tables are in.
    KTBModel model = ktbEngine().createModel(false);
    IKTBModel *m = model.intf();
    // Tables and fields are defined in design mode; the switch to operating mode comes before the
    // first record is appended. Keep new tables above that switch and new rows below it.
    m->setMode(mDesign);
    IKTBDatabase *db = m->New(QStringLiteral("DB"), QString());
    m->add(db);
    addTable(db, "KmxData", {{"GUID", dtString}, {"FilePath", dtString}, {"Province", dtString},
                             {"ProjectName", dtString}, {"BuildArea", dtDouble}});
    addTable(db, "tb_pbselement", {{"pbselementcode", dtString}, {"pbselementname", dtString},
                                   {"dimoptionvalue", dtString}, {"dimname", dtString}, {"measurecode", dtString},
                                   {"unit", dtString}, {"remark", dtString}, {"TemType", dtLongInt},
                                   {"ModelID", dtString}});
    addTable(db, "MatchResult", {{"MciProjPbsElementID", dtString}, {"PbsElementCode", dtString},
                                 {"PbsElementName", dtString}, {"MeasureCode", dtString}, {"Unit", dtString},
                                 {"BuildArea", dtDouble}, {"Percent", dtDouble}, {"UnitIndex", dtDouble},
                                 {"ZBModelType", dtLongInt}});
    db->Release();
    m->setMode(mOperating);
    // One blank row for each table lets a test tell a cleared table (0 rows) from one the saver
    // left alone (1 row).
    for (const char *t : {"KmxData", "tb_pbselement", "MatchResult"}) {
        const KTBTable table = model.findTable(QStringLiteral("DB"), QString::fromLatin1(t));
        KTBRecord old = table.newRecord();
        table.append(old);
    }
    return model;
}

// Answers with the same model and path whatever id is asked for. The model is handed out by value,
// yet the tests see the saver's changes in source.model, so the copies must refer to one model. A
// Source whose model was never set plays the case without a model.
struct Source : ISaveThreadDataSource {
    KTBModel model;
    QString path;
    KTBModel getModel(const QString &) override { return model; }
    QString getModelPath(const QString &) override { return path; }
};

// Makes a job with one file, one template and one match result per entry in percents. Tag "A" with
// 2 elements gives the file "A.KCE5", the codes 001001 and 001002 and the template key "A-model".
// The job is a bare pointer: the test puts it in the global job map, and JobMap deletes it.
KThreadData *makeJob(const QString &tag, int elements, QList<double> percents)
{
    auto *job = new KThreadData;
    auto *file = new KKCEFileData;
    file->fileName = tag + QStringLiteral(".KCE5");
    file->region = QStringLiteral("浙江");
    file->projectName = QStringLiteral("工程") + tag;
    file->buildArea = 1250.5;
    job->fileDatas.insert(QStringLiteral("/p/") + file->fileName, file);
    auto *tpl = new KSingleTemplateData;
    for (int i = 0; i < elements; ++i) {
        auto *e = new KPbElementRecord;
        // The running number starts at 1 and is padded to three digits after the fixed 001, so i =
        // 0 gives 001001.
        e->pbselementcode = QStringLiteral("001%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        e->pbselementname = tag + QString::number(i);
        e->unit = QStringLiteral("m2");
        tpl->elements.append(e);
    }
    // Both keys come back in the saved element rows: the 5 as TemType and the inner key as
    // ModelID.
    job->templates[5].insert(tag + QStringLiteral("-model"), tpl);
    // matchResult is used without being assigned here, so this relies on KThreadData creating it.
    job->matchResult->mcisingleprojid = tag + QStringLiteral("-proj");
    for (double p : percents) {
        auto *c = new KMatchResultChildRecord;
        c->pbselementcode = QStringLiteral("001");
        // A fraction, not a percentage: 0.25 is expected in the saved table as 25.0.
        c->percent = p;
        c->unitindex = 3.5;
        c->modeltype = 2;
        job->matchResult->results.append(c);
    }
    return job;
}

// Empties the global job map when the test ends, even if a failed ASSERT returns early, so that no
// job leaks into the next test. It walks keys() and not the map, because take() removes entries on
// the way.
struct JobMap {
    ~JobMap()
    {
        for (const QString &k : g_pMapThreadData->keys())
            delete g_pMapThreadData->take(k);
    }
};

int rows(const KTBModel &m, const char *table) { return m.findTable(QStringLiteral("DB"), QLatin1String(table)).recordCount(); }

} // namespace

// Covers the empty job map, then the two cases in which the saver has nothing to write to.
TEST(FlowsSaver, WithNoJobOnlyTheJobTableIsClearedAndTheModelIsStillSaved)
{
    kflowstest::ensureApp();
    QTemporaryDir dir;
    Source source;
    source.model = makeModel();
    source.path = dir.filePath(QStringLiteral("index.ktb"));
    KSaveThreadData(nullptr, &source).saveThreadData();
    EXPECT_EQ(rows(source.model, "KmxData"), 0);
    // The old row survives here because there is no first job whose elements and results could
    // replace it.
    EXPECT_EQ(rows(source.model, "tb_pbselement"), 1);
    EXPECT_EQ(rows(source.model, "MatchResult"), 1);
    ASSERT_TRUE(QFile::exists(source.path));
    QFile saved(source.path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The first 64 bytes are enough to tell XML from a packed or binary save; trimming allows for
    // leading white space.
    EXPECT_TRUE(saved.read(64).trimmed().startsWith("<")) << "plain XML expected";

    // No source or no model: nothing is written.
    const QString other = dir.filePath(QStringLiteral("none.ktb"));
    // The path is filled in but the model is not, so a saver that went on regardless would leave a
    // file at other.
    Source empty;
    empty.path = other;
    KSaveThreadData(nullptr, &empty).saveThreadData();
    KSaveThreadData(nullptr, nullptr).saveThreadData();
    EXPECT_FALSE(QFile::exists(other));
}

// Every job gets a row in KmxData, but the element and result tables hold only the job that comes
// first in the map.
TEST(FlowsSaver, TwoJobsGiveTwoJobRowsAndTheFirstJobsElementsAndResults)
{
    kflowstest::ensureApp();
    JobMap cleanup;
    // The jobs differ in their counts, 2 against 3, so the row totals show which job was stored
    // and that the two were not added up to 5.
    g_pMapThreadData->insert(QStringLiteral("job-a"), makeJob(QStringLiteral("A"), 2, {-0.3, 0.25}));
    g_pMapThreadData->insert(QStringLiteral("job-b"), makeJob(QStringLiteral("B"), 3, {-0.3, 0.25, 0.5}));
    // The test does not assume which job the map yields first. It asks the snapshot, and the
    // expectations below follow aFirst.
    const QString first = g_pMapThreadData->snapshot().constBegin().key();
    const bool aFirst = first == QLatin1String("job-a");

    QTemporaryDir dir;
    Source source;
    source.model = makeModel();
    source.path = dir.filePath(QStringLiteral("index.ktb"));
    KSaveThreadData(nullptr, &source).saveThreadData();

    // A fresh model is loaded from the file, so the checks below prove what was written and not
    // what is still in memory.
    const KTBModel loaded = ktbEngine().createModel(false);
    KTBModelPersistent(loaded).loadFromFile(source.path);
    const KTBTable jobs = loaded.findTable(QStringLiteral("DB"), QStringLiteral("KmxData"));
    ASSERT_EQ(jobs.recordCount(), 2);
    EXPECT_EQ(jobs.records(0).asString(QStringLiteral("GUID")), first);
    // Found by GUID because the row's position depends on the map's order.
    const KTBRecord a = jobs.locate(QStringLiteral("GUID"), QStringLiteral("job-a"));
    ASSERT_TRUE(a.isValid());
    EXPECT_EQ(a.asString(QStringLiteral("FilePath")), QStringLiteral("A.KCE5"));
    EXPECT_EQ(a.asString(QStringLiteral("Province")), QStringLiteral("浙江"));
    EXPECT_EQ(a.asString(QStringLiteral("ProjectName")), QStringLiteral("工程A"));
    EXPECT_DOUBLE_EQ(a.asFloat(QStringLiteral("BuildArea")), 1250.5);

    const KTBTable elements = loaded.findTable(QStringLiteral("DB"), QStringLiteral("tb_pbselement"));
    // An exact count also shows that the old row is gone: with it the table would hold 3 or 4
    // rows.
    ASSERT_EQ(elements.recordCount(), aFirst ? 2 : 3);
    EXPECT_EQ(elements.records(0).asString(QStringLiteral("pbselementcode")), QStringLiteral("001001"));
    EXPECT_EQ(elements.records(0).asInteger(QStringLiteral("TemType")), 5);
    EXPECT_EQ(elements.records(0).asString(QStringLiteral("ModelID")), aFirst ? QStringLiteral("A-model") : QStringLiteral("B-model"));

    const KTBTable results = loaded.findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    ASSERT_EQ(results.recordCount(), aFirst ? 2 : 3);
    // Both jobs start with the percents -0.3 and 0.25, so these two checks hold whichever came
    // first: the negative value is stored as 0 and 0.25 as 25.
    EXPECT_EQ(results.records(0).asFloat(QStringLiteral("Percent")), 0.0);
    EXPECT_DOUBLE_EQ(results.records(1).asFloat(QStringLiteral("Percent")), 25.0);
    EXPECT_EQ(results.records(1).asString(QStringLiteral("MciProjPbsElementID")), aFirst ? QStringLiteral("A-proj") : QStringLiteral("B-proj"));
    EXPECT_DOUBLE_EQ(results.records(0).asFloat(QStringLiteral("UnitIndex")), 3.5);
    EXPECT_EQ(results.records(0).asInteger(QStringLiteral("ZBModelType")), 2);
}

} // namespace kflowssaver_test
