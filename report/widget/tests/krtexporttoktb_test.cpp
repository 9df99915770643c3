// The widget's report data written into a model file, read back through the model wrapper.
#include "krtmemorydatasource.h"
#include "krtwidgettestkit.h"
#include "kvnexception.h"
#include "ktb/ktb.h"
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krtexporttoktb_test {

using namespace krtwidgettestkit;

// Every accessor starts again from the model, and all of them read database 0, because the export
// writes a single database, as the empty store test checks. An index past the last table is not
// caught here, so the tests assert the table count where it matters.
struct Exported {
    KTBModel model;
    KTBDatabase database() const { return model.databases(0); }
    KTBTable table(int i) const { return database().tables().items(i); }
};

// Runs the export with the save dialog answered by the path, and reads the file back.
Exported exportStore(KRTReportWidget &w, const QString &path)
{
    // Has to be alive before the export runs: the save dialog opens inside exportToKTB and is
    // answered from the paths queued here.
    Answers answers;
    answers.paths << path;
    try {
        w.exportToKTB();
    } catch (const KVNException &error) {
        // ADD_FAILURE records the error without leaving the function, since the ASSERT macros
        // cannot be used in a function that returns a value. The title check and the read below
        // still run after a failed export.
        ADD_FAILURE() << error.message().toStdString();
    }
    // The list holds an entry for each dialog asked for, title and filter joined by a bar, so a
    // second dialog would fail this as well as a wrong title.
    EXPECT_EQ(answers.fileTitles, (QStringList{"Save File|KTB Files (*.ktb)"}));
    Exported e;
    // The file is loaded into a new model, so what the tests compare comes from disk and not from
    // objects the widget still holds.
    e.model = ktbEngine().createModel(false);
    KTBModelPersistent(e.model).loadFromFile(path);
    return e;
}

// Writes each field as name:kind:type with the enum values as plain numbers, in schema order, so
// one list comparison pins names, kinds, types and order together. An integer primary key called
// ID reads "ID:0:2".
QStringList fieldsOf(const KTBTable &table)
{
    QStringList out;
    const KTBFieldSchemas fields = table.tableSchema().fieldSchemas();
    for (int i = 0; i < fields.count(); ++i)
        out << QStringLiteral("%1:%2:%3").arg(fields.items(i).fieldName()).arg(fields.items(i).fieldKind()).arg(fields.items(i).dataType());
    return out;
}

// A store without sources still gives a readable model with its one database, so a reader need not
// treat an empty export as a special file.
TEST(KrtReportWidget, ExportToKtbOfAnEmptyStoreWritesTheEmptyDatabase)
{
    app();
    QTemporaryDir dir;
    KRTReportWidget w;
    w.newReport();
    const Exported e = exportStore(w, dir.filePath(QStringLiteral("empty.ktb")));
    // Fatal on purpose: the lines below read database 0, which must exist first.
    ASSERT_EQ(e.model.databaseCount(), 1);
    EXPECT_EQ(e.database().name(), QStringLiteral("Test"));
    EXPECT_EQ(e.database().tables().count(), 0);
}

TEST(KrtReportWidget, ExportToKtbCancelledWritesNothing)
{
    app();
    QTemporaryDir dir;
    KRTReportWidget w;
    w.newReport();
    Answers answers; // no path: the dialog is cancelled
    w.exportToKTB();
    EXPECT_EQ(answers.fileTitles.size(), 1);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// Three sources cover the naming and key rules. A Latin name with its own primary key is written
// as it is, a Chinese name moves to the display name under a generated table name, and a table
// without a primary key gets an AutoID field after its own fields.
TEST(KrtReportWidget, ExportToKtbNamesKeysAndValues)
{
    app();
    auto *orders = new KRTMemoryDataSource(QStringLiteral("Orders"));
    orders->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    orders->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    orders->addField(QStringLiteral("City"), rfkData, rdtString);
    orders->addRecord({1, 1.5, QStringLiteral("Beijing")});
    // The unset QVariant is the null case: it must come back as null, not as 0.
    orders->addRecord({2, QVariant(), QStringLiteral("Tianjin")});
    auto *lines = new KRTMemoryDataSource(QStringLiteral("Lines"));
    lines->addField(QStringLiteral("OrderID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    lines->addField(QStringLiteral("Big"), rfkData, rdtInt64);
    // The key refers to the model table itself: the second line points at the first.
    lines->addRecord({QVariant(), qint64(1) << 40});
    // The 0 is the key that must match the first line's AutoID after the export; the plain int 5
    // goes into a 64-bit field.
    lines->addRecord({0, 5});
    auto *sums = new KRTMemoryDataSource(QStringLiteral("Sums"));
    sums->addField(QStringLiteral("Total"), rfkData, rdtFloat);
    sums->addRecord({3.0});
    KRTDataStore store = krtEngine().createDataStore();
    store.add(KRTDataSource(static_cast<IKRTDataSource *>(orders)), QStringLiteral("Orders"), QString());
    store.add(KRTDataSource(static_cast<IKRTDataSource *>(lines)), QStringLiteral("订单明细"), QString());
    store.add(KRTDataSource(static_cast<IKRTDataSource *>(sums)), QStringLiteral("汇总"), QString());
    // Drops the reference each source was created with. The store holds its own, which keeps the
    // sources alive for the export, so the raw pointers must not be used from here on.
    for (auto *s : {orders, lines, sums})
        s->Release();

    QTemporaryDir dir;
    KRTReportWidget w;
    w.setDataStore(store);
    const Exported e = exportStore(w, dir.filePath(QStringLiteral("orders.ktb")));
    ASSERT_EQ(e.database().tables().count(), 3);
    struct Expect {
        const char *name;
        QString displayName;
        QStringList fields;
    };
    // Only tables that need a generated name use up a number: Orders is first in the store, yet
    // the second table starts at AutoTableName1.
    const Expect expected[] = {
        {"Orders", QString(), {"ID:0:2", "Amount:2:7", "City:2:10"}},
        {"AutoTableName1", QStringLiteral("订单明细"), {"OrderID:1:2", "Big:2:13", "AutoID:0:2"}},
        {"AutoTableName2", QStringLiteral("汇总"), {"Total:2:7", "AutoID:0:2"}},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(e.table(i).name(), QLatin1String(expected[i].name));
        EXPECT_EQ(fieldsOf(e.table(i)), expected[i].fields) << expected[i].name;
        if (!expected[i].displayName.isEmpty()) {
            EXPECT_EQ(e.table(i).displayName(), expected[i].displayName);
        }
    }
    // The source declared Orders as the master, but the written schema names the table the field
    // itself sits in, under its generated name and not its display name.
    const KTBFieldSchema key = e.table(1).tableSchema().findFieldSchema(QStringLiteral("OrderID"));
    EXPECT_EQ(KTBForeignKeyFieldSchema(key).masterTableName(), QStringLiteral("AutoTableName1"));

    const KTBTable saved = e.table(0);
    ASSERT_EQ(saved.recordCount(), 2);
    EXPECT_EQ(saved.records(0).asString(QStringLiteral("City")), QStringLiteral("Beijing"));
    EXPECT_DOUBLE_EQ(saved.records(0).asFloat(QStringLiteral("Amount")), 1.5);
    EXPECT_TRUE(saved.records(1).isNull(QStringLiteral("Amount")));
    EXPECT_EQ(saved.records(1).asInteger(QStringLiteral("ID")), 2);
    // The value needs more than 32 bits, so it survives only if it is carried as a 64-bit integer
    // all the way. The cast comes before the shift because shifting an int by 40 is undefined.
    EXPECT_EQ(e.table(1).records(0).asInt64(QStringLiteral("Big")), qint64(1) << 40);
    // Compared with the AutoID read back and not with a literal, so the test holds whatever number
    // the export gives the first line.
    EXPECT_EQ(e.table(1).records(1).asInteger(QStringLiteral("OrderID")), e.table(1).records(0).asInteger(QStringLiteral("AutoID")));
}

TEST(KrtReportWidget, ExportToKtbGivesEveryTableItsOwnName)
{
    app();
    KRTDataStore store = krtEngine().createDataStore();
    // The first name differs from AutoTableName2 in case alone, so names must be compared without
    // regard to case. 甲 takes 1, 乙 finds 2 in use and takes 3, and the source really called
    // AutoTableName3 is moved to 4 with its old name as display name.
    const QStringList names = {QStringLiteral("autotablename2"), QStringLiteral("甲"), QStringLiteral("乙"),
                               QStringLiteral("AutoTableName3")};
    for (const QString &name : names) {
        auto *s = new KRTMemoryDataSource(name);
        s->addField(QStringLiteral("V"), rfkData, rdtInteger);
        store.add(KRTDataSource(static_cast<IKRTDataSource *>(s)), name, QString());
        s->Release();
    }
    QTemporaryDir dir;
    KRTReportWidget w;
    w.setDataStore(store);
    const Exported e = exportStore(w, dir.filePath(QStringLiteral("names.ktb")));
    QStringList written;
    for (int i = 0; i < e.database().tables().count(); ++i)
        written << e.table(i).name() + QLatin1Char('/') + e.table(i).displayName();
    // "乙" would be AutoTableName2 beside the Latin table of that name; the last Latin table
    // then meets the number "乙" took.
    EXPECT_EQ(written, (QStringList{"autotablename2/", "AutoTableName1/甲", "AutoTableName3/乙", "AutoTableName4/AutoTableName3"}));
}

// Goes from model file to widget to model file, because a source read from a model can have a
// field type narrower than the integer type a report field is written with.
TEST(KrtReportWidget, ExportToKtbKeepsTheModelsFieldTypes)
{
    app();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.ktb"));
    {
        KTBModel model = ktbEngine().createModel(false);
        // The mode follows the work: the schema is built in design mode, records are appended in
        // loading mode, and the model is in operating mode when it is saved.
        model.setMode(mDesign);
        KTBDatabase database = model.New(QStringLiteral("Src"));
        model.add(database);
        KTBTable table = database.tables().New(tkNormalTable);
        table.setName(QStringLiteral("Items"));
        KTBFieldSchema id = table.tableSchema().fieldSchemas().add(fkPrimaryKey);
        id.setFieldName(QStringLiteral("ID"));
        id.setDataType(dtLongInt);
        KTBFieldSchema small = table.tableSchema().fieldSchemas().add(fkNormalData);
        small.setFieldName(QStringLiteral("Small"));
        small.setDataType(dtShortInt);
        database.tables().add(table);
        model.setMode(mLoading);
        KTBRecord r = table.newRecord();
        // Only Small is set; the test makes no claim about the value of the ID.
        r.setAsInteger(QStringLiteral("Small"), 7);
        table.append(r);
        model.setMode(mOperating);
        KTBModelPersistent(model).saveAs(source, ffEnciphered);
    }
    KRTReportWidget w;
    w.createDataStore(source);
    const Exported e = exportStore(w, dir.filePath(QStringLiteral("copy.ktb")));
    // The ID, a dtLongInt in the source, comes back as 2, the number report integers are written
    // with; Small must keep its own type number and not be widened to that one.
    EXPECT_EQ(fieldsOf(e.table(0)), (QStringList{"ID:0:2", QStringLiteral("Small:2:%1").arg(int(dtShortInt))}));
    EXPECT_EQ(e.table(0).records(0).asInteger(QStringLiteral("Small")), 7);
}

} // namespace krtexporttoktb_test
