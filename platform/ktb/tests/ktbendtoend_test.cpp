// The wrapper as a program uses it: the engine loaded from the program's folder, a model built,
// queried, changed, saved and reloaded through the handles.
#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktestsupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <atomic>
#include <limits>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbendtoend_test {

namespace {

// Tests that need data build a fresh model with makeModel, so a change made in one never shows in
// another. The helper works on the raw engine interfaces; after it the tests go through the
// handles, and dump and column flatten a table into string lists that one comparison can check.
// The missing engine takes two tests: the last one copies this program into a folder without the
// engine and starts it, and KtbMissingEngine does its checks only in that child process.
struct FieldDef {
    const char *name;
    int kind;
    int type;
};

// Database "DB" with table "BidNode" (BidNodeID key, PID, NodeName, NodeType, FloorArea, Big),
// built through the engine's interfaces, then operating.
KTBModel makeModel()
{
    KTBModel model = ktbEngine().createModel(false);
    // A borrowed pointer: it is not released here, and the model handle has to outlive its use.
    IKTBModel *m = model.intf();
    // The database, table and fields are defined in mDesign; the mode goes to mOperating before
    // the first record is made.
    m->setMode(mDesign);
    // This pointer and the ones taken below (tables, table, schema, fields, each f) are each
    // released once in this function, after their last use. A new object is added to its owner
    // first and released afterwards.
    IKTBDatabase *db = m->New(QStringLiteral("DB"), QString());
    m->add(db);
    IKTBTables *tables = db->tables();
    IKTBTable *table = tables->New(tkNormalTable);
    table->setName(QStringLiteral("BidNode"));
    IKTBTableSchema *schema = table->tableSchema();
    IKTBFieldSchemas *fields = schema->fieldSchemas();
    schema->Release();
    // The order here is the field order of the table, which dump follows when it writes a row.
    const FieldDef defs[] = {{"BidNodeID", fkPrimaryKey, dtLongInt}, {"PID", fkNormalData, dtLongInt},
                             {"NodeName", fkNormalData, dtString},    {"NodeType", fkNormalData, dtLongInt},
                             {"FloorArea", fkNormalData, dtDouble},   {"Big", fkNormalData, dtInt64}};
    for (const FieldDef &d : defs) {
        IKTBFieldSchema *f = fields->add(d.kind);
        f->setFieldName(QString::fromLatin1(d.name));
        f->setDataType(d.type);
        f->Release();
    }
    fields->Release();
    tables->add(table);
    table->Release();
    tables->Release();
    db->Release();
    m->setMode(mOperating);

    const KTBTable bid = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    // The rows are picked for the tests: O'Neil and Beta share type 2 and area 80, so a distinct
    // query folds them into one, and O'Neil carries a quote. The key, PID and Big are not set
    // here; PID and Big therefore read as null.
    const struct {
        const char *name;
        int type;
        double area;
    } rows[] = {{"工程甲", 1, 120.5}, {"O'Neil", 2, 80}, {"Beta", 2, 80}, {"Alpha", 2, 35.25}};
    for (const auto &r : rows) {
        KTBRecord rec = bid.newRecord();
        rec.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(r.name));
        rec.setAsInteger(QStringLiteral("NodeType"), r.type);
        rec.setAsFloat(QStringLiteral("FloorArea"), r.area);
        bid.append(rec);
    }
    return model;
}

// Every row as "field=value|..." in field order, for whole-table comparisons.
QStringList dump(const KTBTable &table)
{
    QStringList out;
    for (int i = 0; i < table.recordCount(); ++i) {
        const KTBRecord r = table.records(i);
        QStringList cells;
        for (int f = 0; f < r.fieldCount(); ++f) {
            const KTBField field = r.fields(f);
            // Null is written as "~" so that it differs from an empty text. The Beta row, for
            // example, contains "PID=~|NodeName=Beta|NodeType=2".
            cells << field.fieldName() + QLatin1Char('=') + (field.isNull() ? QStringLiteral("~") : field.asString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList column(const KTBTable &table, const char *field)
{
    // A null table has a record count of 0 and so gives an empty list, the same as a table without
    // rows.
    QStringList out;
    for (int i = 0; i < table.recordCount(); ++i)
        out << table.records(i).asString(QString::fromLatin1(field));
    return out;
}

} // namespace

TEST(KtbEndToEnd, NullHandlesReadEmptyAndIgnoreWrites)
{
    const KTBModel model = makeModel();
    // A failed lookup gives a null handle instead of raising, and the null handle carries on: its
    // records and fields are null too, and reads give an empty text or zero.
    const KTBTable nope = model.findTable(QStringLiteral("DB"), QStringLiteral("Nope"));
    EXPECT_TRUE(nope.isNull());
    EXPECT_TRUE(model.findTable(QStringLiteral("Nope"), QStringLiteral("BidNode")).isNull());
    EXPECT_EQ(nope.recordCount(), 0);
    const KTBRecord r = nope.records(0);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(r.asString(QStringLiteral("NodeName")), QString());
    EXPECT_EQ(r.asInteger(QStringLiteral("NodeType")), 0);
    EXPECT_EQ(r.asFloat(QStringLiteral("FloorArea")), 0.0);
    // The write has nowhere to go and must vanish quietly, so the read after it still gives an
    // empty text.
    r.setAsString(QStringLiteral("NodeName"), QStringLiteral("x"));
    EXPECT_EQ(r.asString(QStringLiteral("NodeName")), QString());
    EXPECT_TRUE(r.findField(QStringLiteral("NodeName")).isNull());
    EXPECT_TRUE(nope.locate(QStringLiteral("NodeName"), QStringLiteral("Beta")).isNull());
    // These two calls have no expectation of their own; they pass by returning without an
    // exception.
    nope.append(nope.newRecord());
    nope.clear();

    EXPECT_TRUE(KTBModel().findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).isNull());
    EXPECT_TRUE(KTBModel().executeSQL(QStringLiteral("select * from BidNode")).isNull());
    EXPECT_EQ(KTBModel().databaseCount(), 0);
    // Saving or loading nothing must not pass for success.
    EXPECT_THROW(KTBModelPersistent(KTBModel()).saveAs(ktest::tempDir() + QStringLiteral("/none.ktb"), ffPlainXml),
                 KTBException);

    // An absent field of a real record is the engine's error; findField tells it apart.
    const KTBRecord first = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).records(0);
    EXPECT_TRUE(first.findField(QStringLiteral("Nope")).isNull());
    // Field names are found whatever their case, so "nodename" gives the NodeName field, which
    // holds a value here.
    EXPECT_FALSE(first.findField(QStringLiteral("nodename")).isNull());
    EXPECT_THROW(first.asString(QStringLiteral("Nope")), KTBException);
}

TEST(KtbEndToEnd, QueriesGiveRowsInTheStatementsOrder)
{
    const KTBModel model = makeModel();
    // Three rows have type 2, with areas 80, 80 and 35.25. distinct leaves two, and order by puts
    // 35.25 first although that row was appended last.
    const KTBTable rows = model.executeSQL(
        QStringLiteral("select distinct NodeType, FloorArea from bidnode where NodeType=2 order by FloorArea"));
    ASSERT_FALSE(rows.isNull());
    EXPECT_EQ(column(rows, "FloorArea"), (QStringList{QStringLiteral("35.25"), QStringLiteral("80")}));
    EXPECT_EQ(rows.schema().fieldSchemas().count(), 2);
    // Lowering the name leaves open which letter case the engine gives a result column; only the
    // position and the spelling are checked.
    EXPECT_EQ(rows.schema().fieldSchemas().items(1).fieldName().toLower(), QStringLiteral("floorarea"));

    const KTBTable aliased = model.executeSQL(QStringLiteral("select NodeName, pid+0 as pid from BidNode where NodeType=1"));
    ASSERT_EQ(aliased.recordCount(), 1);
    EXPECT_EQ(aliased.records(0).asString(QStringLiteral("NodeName")), QString::fromUtf8("工程甲"));

    // A change runs for its effect and gives no table.
    EXPECT_TRUE(model.executeSQL(QStringLiteral("update BidNode set FloorArea=99 where NodeName='Beta'")).isNull());
    // Database and table names are matched without regard to case as well. Reading 99 through this
    // handle shows that the update changed the table itself and not a copy.
    const KTBTable bid = model.findTable(QStringLiteral("db"), QStringLiteral("bidnode"));
    EXPECT_EQ(bid.locate(QStringLiteral("NodeName"), QStringLiteral("Beta")).asFloat(QStringLiteral("FloorArea")), 99.0);

    // The engine's error crosses the loaded library as its own type and message.
    try {
        model.executeSQL(QStringLiteral("select from where"));
        // Reached only when the statement raised nothing, which would otherwise pass unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const KTBException &e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_THROW(model.executeSQL(QStringLiteral("select * from NoSuchTable")), KVNException);
}

TEST(KtbEndToEnd, AppendGivesTheKeyTheSameHandleShows)
{
    const KTBModel model = makeModel();
    const KTBTable bid = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    QStringList keys = column(bid, "BidNodeID");
    // Four keys are left only if no two of the appended rows share one.
    keys.removeDuplicates();
    EXPECT_EQ(keys.size(), 4);

    const KTBRecord fresh = bid.newRecord();
    fresh.setAsString(QStringLiteral("NodeName"), QStringLiteral("Gamma"));
    bid.append(fresh);
    ASSERT_EQ(bid.recordCount(), 5);
    // Read through the handle that was appended, not through a new lookup: the handle stays tied
    // to the record now in the table.
    const int key = fresh.asInteger(QStringLiteral("BidNodeID"));
    EXPECT_FALSE(keys.contains(QString::number(key)));
    // Handles compare equal when they stand for the same record, so locate has to find this very
    // one.
    EXPECT_EQ(bid.locate(QStringLiteral("BidNodeID"), key), fresh);
    EXPECT_EQ(bid.findByID(fresh.id()).asString(QStringLiteral("NodeName")), QStringLiteral("Gamma"));

    const KTBRecord third = bid.records(2);
    EXPECT_EQ(bid.locate(QStringLiteral("BidNodeID"), third.asInteger(QStringLiteral("BidNodeID"))), third);
    // A setter on a record of the table changes the model at once.
    third.setAsInteger(QStringLiteral("PID"), 7);
    EXPECT_EQ(model.executeSQL(QStringLiteral("select NodeName from BidNode where pid=7")).records(0).asString(QStringLiteral("NodeName")),
              third.asString(QStringLiteral("NodeName")));
}

TEST(KtbEndToEnd, SixtyFourBitValuesAndNullsReadExactly)
{
    const KTBModel model = makeModel();
    const KTBRecord r = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).records(1);
    EXPECT_TRUE(r.isNull(QStringLiteral("PID")));
    // isNull of a field is true for a field without a value, as here, and also for a field that
    // does not exist. It cannot tell the two apart.
    EXPECT_TRUE(r.findField(QStringLiteral("PID")).isNull());
    // The cast comes before the shift because shifting a 32-bit int by 40 is undefined. The
    // result, 1099511627776, does not fit in 32 bits, so a road that narrowed the value would
    // show.
    const int64_t big = int64_t(1) << 40;
    r.setAsInt64(QStringLiteral("Big"), big);
    EXPECT_EQ(r.asInt64(QStringLiteral("Big")), big);
    EXPECT_EQ(r.findField(QStringLiteral("Big")).asInt64(), big);
    EXPECT_EQ(r.findField(QStringLiteral("Big")).dataType(), dtInt64);
    EXPECT_EQ(r.asString(QStringLiteral("Big")), QStringLiteral("1099511627776"));
    EXPECT_FALSE(r.isNull(QStringLiteral("Big")));
}

TEST(KtbEndToEnd, FieldsByPositionReadAsByName)
{
    const KTBModel model = makeModel();
    const KTBTable bid = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    // A position is looked up once per table and then used for every record; the letter case of
    // the name makes no difference to it.
    const int name = bid.fieldIndex(QStringLiteral("nodename"));
    const int area = bid.fieldIndex(QStringLiteral("FloorArea"));
    const int pid = bid.fieldIndex(QStringLiteral("PID"));
    EXPECT_EQ(name, bid.fieldIndex(QStringLiteral("NodeName")));
    EXPECT_EQ(bid.fieldIndex(QStringLiteral("Nope")), -1);
    EXPECT_EQ(KTBTable().fieldIndex(QStringLiteral("NodeName")), -1);
    for (int i = 0; i < bid.recordCount(); ++i) {
        const KTBRecord r = bid.records(i);
        EXPECT_EQ(r.asStringOf(name), r.asString(QStringLiteral("NodeName")));
        EXPECT_EQ(r.asFloatOf(area), r.asFloat(QStringLiteral("FloorArea")));
        EXPECT_EQ(r.asInt64Of(bid.fieldIndex(QStringLiteral("NodeType"))), r.asInt64(QStringLiteral("NodeType")));
        EXPECT_TRUE(r.isNullOf(pid));
        EXPECT_EQ(r.isInvalidOf(area), r.isInvalid(QStringLiteral("FloorArea")));
    }
    // An absent field's position raises as its name does.
    EXPECT_THROW(bid.records(0).asStringOf(-1), KTBException);
    // The table has six fields, so 99 is past the end and raises, just as -1 does. A null record
    // does not look at the position and gives 0.0.
    EXPECT_THROW(bid.records(0).isNullOf(99), KTBException);
    EXPECT_EQ(KTBRecord().asFloatOf(area), 0.0);
}

TEST(KtbEndToEnd, SavedModelsLoadBackTheSame)
{
    const KTBModel model = makeModel();
    // One record gets a 64-bit value while the others keep Big null, so the comparison covers both
    // through every form written below.
    model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).records(0).setAsInt64(QStringLiteral("Big"), int64_t(1) << 40);
    const QStringList before = dump(model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")));
    for (int format : {int(ffPlainXml), int(ffBinary2), int(ffEnciphered)}) {
        const QString path = ktest::tempDir() + QStringLiteral("/saved%1.ktb").arg(format);
        KTBModelPersistent(model).saveAs(path, format);
        // Each form is loaded into a new model, so nothing left from an earlier round can stand in
        // for what the file lacks.
        const KTBModel loaded = ktbEngine().createModel(false);
        KTBModelPersistent(loaded).loadFromFile(path, false, false);
        ASSERT_EQ(loaded.databaseCount(), 1) << format;
        EXPECT_EQ(loaded.databases(0).name(), QStringLiteral("DB"));
        const KTBTables tables = loaded.find(QStringLiteral("DB")).tables();
        ASSERT_EQ(tables.count(), 1);
        EXPECT_EQ(tables.items(0).name(), QStringLiteral("BidNode"));
        EXPECT_EQ(dump(tables.items(0)), before) << format;
    }
}

TEST(KtbEndToEnd, BadFilesRaiseTheEnginesError)
{
    const KTBModel model = ktbEngine().createModel(false);
    // Nothing creates this file. The message has to name its path, so that a user can see which
    // file was meant.
    const QString missing = ktest::tempDir() + QStringLiteral("/missing.ktb");
    try {
        KTBModelPersistent(model).loadFromFile(missing);
        ADD_FAILURE() << "no exception";
    } catch (const KVNException &e) {
        EXPECT_TRUE(e.message().contains(missing)) << qPrintable(e.message());
    }
    const QString junk = ktest::tempDir() + QStringLiteral("/junk.ktb");
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The text stops inside the Database tag, so the XML is cut short rather than merely unknown.
    f.write("<?xml version=\"1.0\"?><Model><Database");
    // Closing writes out what QFile still buffers; the load below opens the file by its path.
    f.close();
    EXPECT_THROW(KTBModelPersistent(model).loadFromFile(junk), KVNException);
}

TEST(KtbEndToEnd, QuotedValuesSelectExactlyTheirRow)
{
    const KTBModel model = makeModel();
    // This %1 stands outside quotes, so the value brings its own and O'Neil becomes 'O''Neil'. The
    // next pattern has '%1', where only the quotes within the value are doubled.
    const QString statement = ktbStatement(QStringLiteral("select NodeName from BidNode where NodeName=%1"), {QStringLiteral("O'Neil")});
    EXPECT_EQ(statement, QStringLiteral("select NodeName from BidNode where NodeName='O''Neil'"));
    EXPECT_EQ(column(model.executeSQL(statement), "NodeName"), QStringList{QStringLiteral("O'Neil")});

    // A value written to break out of its literal stays a value.
    const QString hostile = QStringLiteral("x' or NodeType=2 or NodeName='");
    const KTBTable none = model.executeSQL(ktbStatement(QStringLiteral("select NodeName from BidNode where NodeName='%1'"), {hostile}));
    EXPECT_EQ(none.recordCount(), 0);
    // O'Neil and Beta match both conditions. O'Neil was appended first, so Beta in front shows
    // that the order by took effect.
    EXPECT_EQ(column(model.executeSQL(ktbStatement(QStringLiteral("select NodeName from BidNode where (FloorArea=%1) and (NodeType=%2) order by NodeName"),
                                                   {80.0, 2})),
                     "NodeName"),
              (QStringList{QStringLiteral("Beta"), QStringLiteral("O'Neil")}));
}

TEST(KtbQuery, LiteralForms)
{
    // A null QString is still text and gives two quotes, while a variant without a value gives
    // Null, even when it has a type such as Int.
    const struct {
        QVariant value;
        const char *literal;
    } cases[] = {
        {QStringLiteral("it's"), "'it''s'"}, {QString(), "''"},          {42, "42"},       {qint64(1) << 40, "1099511627776"},
        {-1.5, "-1.5"},                      {0.1, "0.1"},               {1e20, "1e+20"},  {true, "True"},
        {QVariant(), "Null"},                {QVariant(QVariant::Int), "Null"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ktbQuoted(c.value), QString::fromUtf8(c.literal)) << c.literal;
    EXPECT_THROW(ktbQuoted(std::numeric_limits<double>::quiet_NaN()), KTBException);

    // One pass: a value that looks like a placeholder is not filled again.
    EXPECT_EQ(ktbStatement(QStringLiteral("a=%1 and b='%2' and c=%2"), {QStringLiteral("%2"), QStringLiteral("O'N")}),
              QStringLiteral("a='%2' and b='O''N' and c='O''N'"));
    // One value may fill several placeholders, and as text it keeps its leading zeros: 001 does
    // not become 1.
    EXPECT_EQ(ktbStatement(QStringLiteral("pos('%1', Code) = 1 and length(Code)=length('%1')+3"), {QStringLiteral("001")}),
              QStringLiteral("pos('001', Code) = 1 and length(Code)=length('001')+3"));
    // The doubled quote does not end the literal, so %1 still counts as inside it and the 5 goes
    // in without quotes.
    EXPECT_EQ(ktbStatement(QStringLiteral("x='it''s %1'"), {5}), QStringLiteral("x='it''s 5'"));
    EXPECT_THROW(ktbStatement(QStringLiteral("a=%2"), {1}), KTBException);
}

TEST(KtbEndToEnd, HandlesKeepTheirModelAlive)
{
    // Declared outside the block so that they outlive the model handle inside it.
    KTBRecord record;
    KTBTable table;
    KTBField field;
    {
        KTBModel model = makeModel();
        table = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        record = table.records(3);
        field = record.findField(QStringLiteral("NodeName"));
    }
    // The model handle is gone; what was taken from it still reads.
    EXPECT_EQ(table.recordCount(), 4);
    EXPECT_EQ(record.asString(QStringLiteral("NodeName")), QStringLiteral("Alpha"));
    // With the record and the table let go, the field alone holds the model, and it must still
    // read its text.
    record = KTBRecord();
    table = KTBTable();
    EXPECT_EQ(field.asString(), QStringLiteral("Alpha"));
    // The last handle frees the model: the sanitizer build reports a leak otherwise.
}

TEST(KtbEndToEnd, ThreadsShareTheOneEngineAndCopyHandles)
{
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, with each thread writing its own element,
    // so no lock is needed. The elements are read only after the joins.
    std::vector<IKTBEngine *> seen(8, nullptr);
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&seen, t] { seen[t] = ktbEngine().intf(); });
    for (std::thread &t : threads)
        t.join();
    for (IKTBEngine *e : seen)
        EXPECT_EQ(e, seen[0]);

    // One model per job thread, as the pricing jobs read theirs; handle copies cross threads.
    const KTBModel shared = makeModel();
    const KTBTable table = shared.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    std::atomic<int> failures{0};
    // The threads were joined above; destroying one that is still joinable would end the program.
    threads.clear();
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&failures, table] {
            // The table is captured by value, so each thread starts with its own handle to the
            // shared model and copies it 2000 times while the others do the same. Records are read
            // only from the thread's own model.
            const KTBModel own = makeModel();
            const KTBTable mine = own.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
            for (int i = 0; i < 2000; ++i) {
                const KTBTable copy = table;
                // i % 4 goes round the four rows that makeModel appends, each of which has a name.
                const KTBRecord r = mine.records(i % 4);
                if (r.asString(QStringLiteral("NodeName")).isEmpty() || copy.isNull())
                    ++failures;
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(failures.load(), 0);
}

// Run by MissingEngineIsAClearError in a copy of this program that has no engine beside it.
TEST(KtbMissingEngine, RaisesAClearError)
{
    // In the normal run the engine does load, so the checks below would fail there. The variable
    // is set only for the child process and holds the folder it was copied to.
    if (qEnvironmentVariableIsEmpty("KTB_TEST_NO_ENGINE"))
        GTEST_SKIP() << "runs in the copied program only";
    try {
        ktbEngine();
        ADD_FAILURE() << "the engine loaded";
    } catch (const KTBException &e) {
        const QString expected = QDir(qEnvironmentVariable("KTB_TEST_NO_ENGINE")).filePath(QStringLiteral("libKTBEngine.so"));
        EXPECT_TRUE(e.message().contains(expected)) << qPrintable(e.message());
    }
    // A second call tries again and fails the same way; handles stay null.
    EXPECT_THROW(ktbEngine(), KTBException);
    // A null engine handle gives a null model instead of raising.
    EXPECT_TRUE(KTBEngine().createModel(false).isNull());
}

TEST(KtbEndToEnd, MissingEngineIsAClearError)
{
    const QString folder = ktest::tempDir() + QStringLiteral("/noengine");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString copy = folder + QStringLiteral("/ktb_tests");
    // QFile::copy does not overwrite, so a copy left by an earlier run would make it fail.
    QFile::remove(copy);
    // The link in /proc leads to the program now running; its target is copied, so the child is
    // the same program in another folder.
    ASSERT_TRUE(QFile::copy(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")), copy));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KTB_TEST_NO_ENGINE"), folder);
    child.setProcessEnvironment(env);
    // Error output is merged in, so readAll returns both streams for the failure messages.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_filter=KtbMissingEngine.*")});
    ASSERT_TRUE(child.waitForFinished(ktest::kEventWaitMs));
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << qPrintable(output);
    EXPECT_EQ(child.exitCode(), 0) << qPrintable(output);
    // The exit code alone is not enough: a run whose only test was skipped also ends with 0. This
    // line shows that the test really ran and passed.
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << qPrintable(output);
}

} // namespace ktbendtoend_test
