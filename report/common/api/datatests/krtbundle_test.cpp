// The report bundle on the real engines: a generated model file, JSON text and in-memory data
// saved with a template, checked by unzip and xmllint, and loaded back.
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtjsondata.h"
#include "krtktbdatasource.h"
#include "krtlargefiles.h"
#include "krtmemorydatasource.h"
#include "krtreportbuilder.h"
#include "ktb/ktb.h"
#include "ktbfieldinterfaces.h"
#include "ktestsupport.h"
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace krtbundle_test {

// Each record is one comma-separated string whose values follow the order of the field schemas:
// "010101,1.5,3" gives Code 010101, Rate 1.5 and Count 3. The leading zero of Code makes a slip
// into a number visible, since the text would come back as 10101. Count has no caption of its own,
// so a field without one takes part as well.
const char kJson[] = R"({"KRTDataStore": [
  {"TableSchema": {"Name": "Prices", "DisplayName": "价格", "FieldSchemas": [
     {"Name": "Code", "DisPlayName": "编码", "KRTFieldKind": 2, "KRTDataType": 4},
     {"Name": "Rate", "DisPlayName": "费率", "KRTFieldKind": 2, "KRTDataType": 3},
     {"Name": "Count", "KRTFieldKind": 2, "KRTDataType": 2}]},
   "Records": ["010101,1.5,3", "010102,0.25,7"]}]})";

// What a data store holds, as text: per table its name, then per field its name, caption and
// type, then every value (null as "<null>").
std::string describe(KRTDataStore store)
{
    // Tables, fields and records are walked by index, so two stores give the same text only when
    // their order agrees too. Relations follow after the last table.
    QStringList lines;
    for (int t = 0; t < store.count(); ++t) {
        KRTTable table = store.items(t);
        KRTDataSource source = table.dataSource();
        // Both texts go into one arg call, so a name that itself holds a percent sign and a digit
        // is not taken for the second place marker.
        lines << QStringLiteral("table %1 (%2)").arg(table.name(), source.displayName());
        for (int f = 0; f < source.fieldSchemaCount(); ++f) {
            KRTFieldSchema field = source.fieldSchemas(f);
            lines << QStringLiteral("  field %1 %2 %3 kind %4")
                         .arg(field.fieldName(), field.displayName())
                         .arg(int(field.dataType()))
                         .arg(int(field.fieldKind()));
        }
        for (int r = 0; r < source.recordCount(); ++r) {
            KRTRecord record = source.records(r);
            QStringList values;
            for (int f = 0; f < source.fieldSchemaCount(); ++f) {
                KRTFieldSchema field = source.fieldSchemas(f);
                // Null has to be asked for before the value is read as text, so that it stays
                // distinct from an empty text. A record of a, null and an empty text prints as
                // "a|<null>|".
                values << (record.isNull(field) ? QStringLiteral("<null>") : record.asString(field));
            }
            lines << QStringLiteral("  ") + values.join(QLatin1Char('|'));
        }
    }
    for (int i = 0; i < store.relationCount(); ++i) {
        KRTDataSourceRelation r = store.relations(i);
        lines << QStringLiteral("relation %1.%2 -> %3.%4").arg(r.parent(), r.parentKey(), r.child(), r.childKey());
    }
    return lines.join(QLatin1Char('\n')).toStdString();
}

struct ProcessRun {
    // Stands for a process that did not end normally, so a check for exit code 0 also fails after
    // a crash.
    int exitCode = -1;
    QByteArray out;
};

ProcessRun run(const QString &program, const QStringList &arguments)
{
    // QProcess collects the output while it waits, so a large entry cannot block the child on a
    // full pipe, and reading after the end gets all of it. There is no time limit on the wait.
    // Standard error stays on its own channel and is not part of the result.
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(-1);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput()};
}

// Turns a KVNException into its message, so that tests can compare errors as values. An empty
// result means that the call returned normally, or that the exception had no message. Exceptions
// of other types pass through to the caller.
QString raisedText(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QString();
}

class KrtBundle : public ::testing::Test {
protected:
    // The fatal assertions here keep the test body from running on null handles or without a
    // directory. The model must be loaded before its tables can be looked up by name.
    void SetUp() override
    {
        engine = krtEngine(QString());
        ASSERT_FALSE(engine.isNull());
        model = ktbEngine().createModel(false);
        KTBModelPersistent(model).loadFromFile(QStringLiteral(KRT_MODEL_FIXTURE));
        items = model.findTable(QStringLiteral("ReportDB"), QStringLiteral("Items"));
        rates = model.findTable(QStringLiteral("ReportDB"), QStringLiteral("Rates"));
        ASSERT_FALSE(items.isNull());
        ASSERT_FALSE(rates.isNull());
        ASSERT_TRUE(dir.isValid());
    }

    // Builds a new report on each call, so a test may change its parameters or name without
    // touching another template. The new row and column go in at the current row and column count,
    // behind the existing ones. The cell takes an expression, which is why the text stands in
    // single quotes inside the string.
    KRTMetaData newTemplate()
    {
        KRTMetaData report = engine.createMetaData(ritGrid);
        report.setName(QStringLiteral("清单报表"));
        KRTDetailBand body = report.body();
        body.insertRows(body.designMatrix().rowCount(), 1);
        body.insertCols(body.designMatrix().colCount(), 1);
        body.cell(1, 1).setValueExpr(QStringLiteral("'合计'"));
        return report;
    }

    // Without a table this serves Items, the table that refers to itself and holds the nested Kids
    // field. Tests that need plain rows pass the rates table instead.
    KRTDataSource modelSource(const QString &name = QString()) { return modelSource(items, name); }
    KRTDataSource modelSource(const KTBTable &table, const QString &name = QString())
    {
        auto *source = new CKRTKTBDataSource(table.view());
        // The handle takes hold before the source is used further, so the object has an owner from
        // the start. An empty name leaves the source with the name it already has. Tests rely on
        // that being the table's name, as in the relation on Rates and the master source Items.
        KRTDataSource held(static_cast<IKRTDataSource *>(source));
        if (!name.isEmpty())
            source->setName(name);
        return held;
    }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    KRTEngine engine;
    KTBModel model;
    KTBTable items;
    KTBTable rates;
    // Declared last, so it is destroyed first and removes the files written by the test. Each test
    // runs on a new fixture object with its own directory, so equal file names in two tests do not
    // meet.
    QTemporaryDir dir;
};

// The end-to-end flow: a model file and a JSON text in one data store, through a bundle file.
class KrtBundleRoundTrip : public KrtBundle {};

TEST_F(KrtBundleRoundTrip, ModelAndJsonDataLoadBackWithTheSameTemplateTablesAndValues)
{
    KRTJsonDataStore json(true);
    KRTJsonReader(&json).loadFromString(QString::fromUtf8(kJson));
    KRTDataStore store = engine.createDataStore();
    store.add(modelSource(rates), QString(), QString());
    KRTDataSource prices(static_cast<IKRTDataSource *>(new KRTJsonDataSource(json.table(0))));
    store.add(prices, QString(), QString());
    // The two table names come first and their key fields after them in the same order: RateID
    // belongs to Rates and Count to Prices. The relation is part of the described text, so losing
    // it in the file would fail the last comparison.
    store.addRelation(QStringLiteral("Rates"), QStringLiteral("Prices"), QStringLiteral("RateID"), QStringLiteral("Count"));
    KRTMetaData report = newTemplate();

    CKRTReportBuilder saving;
    saving.setDataStore(store);
    saving.setMetaData(report);
    const QString file = path("round.xrf");
    saving.saveToFile(file);
    const std::string before = describe(store);

    // One XML entry, which a real client opens and a real parser accepts.
    const ProcessRun list = run(QStringLiteral("unzip"), {QStringLiteral("-l"), file});
    ASSERT_EQ(list.exitCode, 0);
    // The listing's entries stand between its two rules of dashes; its last line counts them.
    const QStringList lines = QString::fromUtf8(list.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // The count line reads "1 file" for one entry but "2 files" or "11 files" for more, so the
    // ending alone tells a single entry from several.
    EXPECT_TRUE(lines.last().trimmed().endsWith(QStringLiteral("1 file"))) << qPrintable(lines.last());
    // With -p, unzip writes the bytes of the entry to standard output without any listing around
    // them, so the output is the XML itself.
    const ProcessRun entry = run(QStringLiteral("unzip"), {QStringLiteral("-p"), file});
    ASSERT_EQ(entry.exitCode, 0);
    QFile xml(path("entry.xml"));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write(entry.out);
    // Closing flushes the buffered bytes to disk before xmllint opens the file by name.
    xml.close();
    EXPECT_EQ(run(QStringLiteral("xmllint"), {QStringLiteral("--noout"), xml.fileName()}).exitCode, 0);

    // A second builder does the loading, so nothing can match merely because it was still held
    // from the save. The template is compared through its XML and the data through its
    // description.
    CKRTReportBuilder loading;
    loading.loadFromFile(file);
    EXPECT_EQ(loading.metaData().xML(), report.xML());
    EXPECT_EQ(describe(loading.dataStore()), before);
}

TEST_F(KrtBundle, AwkwardNamesAreStoredAutomaticallyAndReadBack)
{
    auto *memory = new KRTMemoryDataSource(QStringLiteral("Memory"));
    KRTDataSource held(static_cast<IKRTDataSource *>(memory), true); // made with its one reference
    memory->addField(QStringLiteral("Plain"), rfkData, rdtString);
    // The last three names are ones the bundle does not store as they are: a reserved-looking
    // word, a leading digit and Chinese characters. Plain stands beside them to show that an
    // ordinary name is kept.
    memory->addField(QStringLiteral("True"), rfkData, rdtInteger);
    memory->addField(QStringLiteral("1abc"), rfkData, rdtFloat);
    memory->addField(QStringLiteral("数量"), rfkData, rdtString);
    memory->addRecord({QStringLiteral("a"), 5, 1.5, QStringLiteral("十")});
    // The second record mixes nulls with one value, 2.5, so that the cases below can tell an empty
    // field from a filled one.
    memory->addRecord({QVariant(), QVariant(), 2.5, QVariant()});
    KRTDataStore store = engine.createDataStore();
    store.add(modelSource(QStringLiteral("订单")), QString(), QString());
    store.add(held, QString(), QString());
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    builder.setMetaData(newTemplate());
    const QString text = builder.xmlString();
    // The stored name ends in the position of the table: 订单 is at 0 and becomes AutoTableName0.
    // Memory at position 1 has an ordinary name, so AutoTableName1 must not turn up.
    EXPECT_TRUE(text.contains(QStringLiteral("AutoTableName0")));
    EXPECT_FALSE(text.contains(QStringLiteral("AutoTableName1")));

    CKRTReportBuilder loaded;
    loaded.setXMLString(text);
    KRTDataStore back = loaded.dataStore();
    ASSERT_EQ(back.count(), 2);
    // A table gets its own name back on loading. The fields below differ: they keep the stored
    // name and carry the original one as their caption.
    EXPECT_EQ(back.items(0).dataSource().name(), QStringLiteral("订单"));
    KRTDataSource source = back.items(1).dataSource();
    struct Case {
        int field;
        const char *name;
        const char *caption;
        const char *first;
        bool secondNull;
    };
    // Field 1 was added as True, so it reads back as AutoFieldName1 with the caption True. Its
    // first value 5 is compared as text, and its second value was null. Plain keeps position 0
    // without using up a number, so the numbering starts at 1 here.
    const Case cases[] = {{0, "Plain", "Plain", "a", true},
                          {1, "AutoFieldName1", "True", "5", true},
                          {2, "AutoFieldName2", "1abc", "1.5", false},
                          {3, "AutoFieldName3", "数量", "十", true}};
    ASSERT_EQ(source.recordCount(), 2);
    for (const Case &c : cases) {
        KRTFieldSchema field = source.fieldSchemas(c.field);
        EXPECT_EQ(field.fieldName(), QString::fromLatin1(c.name));
        EXPECT_EQ(field.displayName(), QString::fromUtf8(c.caption));
        EXPECT_EQ(source.records(0).asString(field), QString::fromUtf8(c.first)) << c.name;
        EXPECT_EQ(source.records(1).isNull(field), c.secondNull) << c.name;
    }
}

TEST_F(KrtBundle, JsonValuesOfEveryTypeAreSaved)
{
    // The second record is the awkward one: "not a day" is no date, 0 stands for a false flag, and
    // the trailing comma leaves the last field empty. Odd gives no data type at all.
    const char text[] = R"({"KRTDataStore": [{"TableSchema": {"Name": "T", "FieldSchemas": [
      {"Name": "Day", "KRTFieldKind": 2, "KRTDataType": 6}, {"Name": "Flag", "KRTFieldKind": 2, "KRTDataType": 5},
      {"Name": "Big", "KRTFieldKind": 2, "KRTDataType": 15}, {"Name": "Odd", "KRTFieldKind": 2}]},
      "Records": ["2024-01-02,true,18446744073709551615,x", "not a day,0,-1,"]}]})";
    KRTJsonDataStore json(true);
    KRTJsonReader(&json).loadFromString(QString::fromUtf8(text));
    KRTDataStore store = engine.createDataStore();
    store.add(KRTDataSource(static_cast<IKRTDataSource *>(new KRTJsonDataSource(json.table(0)))), QString(), QString());
    CKRTReportBuilder builder;
    // No template is set, so this also covers a bundle that carries data alone.
    builder.setDataStore(store);
    CKRTReportBuilder loaded;
    loaded.setXMLString(builder.xmlString());
    KRTDataSource back = loaded.dataStore().items(0).dataSource();
    ASSERT_EQ(back.recordCount(), 2);
    KRTFieldSchema day = back.fieldSchemas(0), flag = back.fieldSchemas(1), big = back.fieldSchemas(2);
    EXPECT_EQ(day.dataType(), rdtDateTime);
    EXPECT_EQ(back.records(0).asString(day), QStringLiteral("2024-01-02"));
    EXPECT_TRUE(back.records(1).isNull(day)); // no date: left empty, not day 0
    EXPECT_TRUE(back.records(0).asBoolean(flag));
    EXPECT_FALSE(back.records(1).asBoolean(flag));
    // This is 2^64 - 1, the largest unsigned 64-bit value. It does not fit a signed 64-bit
    // integer, and a double would round it to 18446744073709551616, so the exact digits show that
    // the value passed through neither.
    EXPECT_EQ(back.records(0).asString(big), QStringLiteral("18446744073709551615"));
}

TEST_F(KrtBundle, NestedTableIsTextWithoutValuesAndSelfKeyKeepsItsKind)
{
    KRTDataStore store = engine.createDataStore();
    store.add(modelSource(), QString(), QString());
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    CKRTReportBuilder loaded;
    loaded.setXMLString(builder.xmlString());
    KRTDataSource source = loaded.dataStore().items(0).dataSource();
    // A nested table has no counterpart in the bundle: the field stays in the schema, so that its
    // name is still found, but as a string field that is null in the loaded records.
    KRTFieldSchema kids = source.fieldSchemasByName(QStringLiteral("Kids"));
    ASSERT_FALSE(kids.isNull());
    EXPECT_EQ(kids.dataType(), rdtString);
    for (int r = 0; r < source.recordCount(); ++r)
        EXPECT_TRUE(source.records(r).isNull(kids));
    KRTFieldSchema parent = source.fieldSchemasByName(QStringLiteral("ParentID"));
    EXPECT_EQ(parent.fieldKind(), rfkForeignKey);
    // The parent key points back at its own table, so the master source is Items itself. The field
    // must come back both as a foreign key and as the parent field of the tree, next to the
    // primary key ItemID.
    EXPECT_EQ(parent.masterDataSourceName(), QStringLiteral("Items"));
    EXPECT_EQ(source.primaryFieldSchema().fieldName(), QStringLiteral("ItemID"));
    EXPECT_EQ(source.pIDFieldSchema().fieldName(), QStringLiteral("ParentID"));
}

TEST_F(KrtBundle, TextAndPlainFileLoadLikeTheZippedFile)
{
    KRTDataStore store = engine.createDataStore();
    store.add(modelSource(rates), QString(), QString());
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    builder.setMetaData(newTemplate());
    builder.saveToFile(path("zipped.xrf"));
    const QString text = builder.xmlString();
    QFile plain(path("plain.xml"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write(text.toUtf8());
    plain.close();

    CKRTReportBuilder fromZip, fromText, fromPlain;
    fromZip.loadFromFile(path("zipped.xrf"));
    fromText.setXMLString(text);
    fromPlain.loadFromFile(plain.fileName());
    // Each builder writes its XML anew from what it loaded, so equal texts mean equal templates
    // and data whichever way the bundle came in. The zipped form serves as the yardstick and is
    // itself checked against the store.
    EXPECT_EQ(fromText.xmlString(), fromZip.xmlString());
    EXPECT_EQ(fromPlain.xmlString(), fromZip.xmlString());
    EXPECT_EQ(describe(fromZip.dataStore()), describe(store));
}

// A plain file is read in one stream pass, a text through the document model: every spelling
// of the same XML loads alike both ways, the data included.
TEST_F(KrtBundle, PlainFileAndTextReadEverySpellingAlike)
{
    KRTDataStore store = engine.createDataStore();
    KRTDataSource rateSource = modelSource(rates);
    // The ampersand and angle brackets have to be escaped in the attribute, which puts escaped
    // characters into the texts that the patterns below rewrite.
    rateSource.setDisplayName(QStringLiteral("费率 & <税>"));
    store.add(rateSource, QString(), QString());
    store.add(modelSource(), QString(), QString());
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    builder.setMetaData(newTemplate());
    const QString text = builder.xmlString();
    CKRTReportBuilder reference;
    // The expected data comes from a loaded bundle and not from the store, because Items does not
    // come back unchanged: its nested Kids table turns into an empty string field.
    reference.setXMLString(text);
    const std::string data = describe(reference.dataStore());
    ASSERT_EQ(reference.dataStore().count(), 2);
    // QString::replace changes the string it is called on, so the pattern is applied to a copy.
    // Each case then starts from the same unchanged text.
    const auto replaced = [&](const QString &pattern, const QString &with) {
        return QString(text).replace(QRegularExpression(pattern), with);
    };
    // A start tag that is not also its end (values may hold ">" and "/").
    const char *const kStartTag = "(<[A-Za-z](?:[^<>\"/]|\"[^\"]*\")*)>";
    const int storeAt = text.indexOf(QStringLiteral("<DataStore"));
    // The 12 is the length of "</DataStore>", so storeEnd lies just behind the closing tag and the
    // range from storeAt covers the whole element.
    const int storeEnd = text.indexOf(QStringLiteral("</DataStore>")) + 12;
    // Finds the end of the MetaData start tag and steps over its ">", so that text inserted here
    // lands inside the element as its first content.
    const int metaOpen = text.indexOf(QLatin1Char('>'), text.indexOf(QStringLiteral("<MetaData"))) + 1;
    struct Case {
        const char *name;
        QString xml;
        // Left false, a case only has to behave alike from file and from text, be it with other
        // data or with an error. Set to true, it must also load without an error and match the
        // reference data.
        bool sameData = false; // loads the data as written
    };
    // Some cases change values and not just spelling. In "references in values" a caption X
    // becomes A, X, a line feed and an apostrophe; the line feed is written as a reference because
    // a raw one in an attribute is read as a space. "Cut in a table" ends five characters before
    // the first closing DataSource tag, so the XML is incomplete.
    const Case cases[] = {
        {"as written", text, true},
        {"no blanks between tags", replaced(QStringLiteral(">\\s+<"), QStringLiteral("><")), true},
        {"windows line ends", QString(text).replace(QLatin1Char('\n'), QStringLiteral("\r\n")), true},
        {"comments everywhere", replaced(QString::fromLatin1(kStartTag), QStringLiteral("\\1><!-- c -->"))},
        {"blank text beside comments", replaced(QString::fromLatin1(kStartTag), QStringLiteral("\\1> <!-- c --> "))},
        {"tags in other cases", replaced(QStringLiteral("(</?)DataSource\\b"), QStringLiteral("\\1DATASOURCE"))
                                    .replace(QStringLiteral("DataStore"), QStringLiteral("dataStore"))},
        {"a second data store", QString(text).insert(storeEnd, text.mid(storeAt, storeEnd - storeAt).replace(QStringLiteral("Name=\""), QStringLiteral("Name=\"Other")))},
        {"a data source elsewhere", QString(text).insert(metaOpen, QStringLiteral("<DataSource Name=\"x\"><y/></DataSource>"))},
        {"references in values", replaced(QStringLiteral("DisplayName=\"([^\"]*)\""), QStringLiteral("DisplayName=\"&#x41;\\1&#10;&apos;\""))},
        {"an entity of the file's own", replaced(QStringLiteral("DisplayName=\"([^\"]*)\""), QStringLiteral("DisplayName=\"&who;\\1\""))
                                            .replace(QStringLiteral("<Report"), QStringLiteral("<!DOCTYPE Report [<!ENTITY who \"某人\">]><Report"))},
        {"cut in a table", text.left(text.indexOf(QStringLiteral("</DataSource>")) - 5)},
        {"junk after the root", text + QStringLiteral("<extra/>")},
    };
    for (const Case &c : cases) {
        QFile file(path("spelling.xml"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.xml.toUtf8());
        file.close();
        // New builders for each case keep the result of one spelling from showing up in the next,
        // above all after a load that failed.
        CKRTReportBuilder fromFile, fromText;
        const QString fileError = raisedText([&] { fromFile.loadFromFile(file.fileName()); });
        const QString textError = raisedText([&] { fromText.setXMLString(c.xml); });
        EXPECT_EQ(fileError, textError) << c.name;
        EXPECT_EQ(fromFile.xmlString(), fromText.xmlString()) << c.name;
        // A builder whose load failed may have no data store, which is given a text of its own
        // here so that describe is not called on a null handle.
        const auto held = [](const CKRTReportBuilder &b) {
            return b.dataStore().isNull() ? std::string("<nothing>") : describe(b.dataStore());
        };
        EXPECT_EQ(held(fromFile), held(fromText)) << c.name;
        if (c.sameData) {
            EXPECT_EQ(fileError, QString()) << c.name;
            EXPECT_EQ(held(fromFile), data) << c.name;
        }
    }
}

TEST_F(KrtBundle, SaveReportToFileMergesTheParametersIntoTheTemplate)
{
    KRTMetaData report = newTemplate();
    // Year exists in the template before the merge with another prompt, so the test can see which
    // side wins: the given 年份 replaces 年度.
    report.metaParameters().add(QStringLiteral("Year"), rdtInteger).setPrompt(QStringLiteral("年度"));
    KRTParameters given = engine.createParameters();
    KRTParameter year = given.add(QStringLiteral("Year"), rdtInteger);
    year.setPrompt(QStringLiteral("年份"));
    year.setAsString(QStringLiteral("2024"));
    given.add(QStringLiteral("Unset"), rdtString).setPrompt(QStringLiteral("未赋值"));
    given.add(QStringLiteral("City"), rdtString).setAsString(QStringLiteral("北京"));
    saveReportToFile(engine.createDataStore(), report, given, path("params.xrf"));

    // Read from the report that was passed in, so the merge is expected to change the caller's
    // template and not just the file. The count is 3 because the two Year entries become one,
    // beside Unset and City. Unset arrives with its prompt although it has no value.
    KRTParameters merged = report.metaParameters();
    ASSERT_EQ(merged.count(), 3);
    EXPECT_EQ(merged.itemByName(QStringLiteral("Year")).prompt(), QStringLiteral("年份"));
    EXPECT_EQ(merged.itemByName(QStringLiteral("Year")).asString(), QStringLiteral("2024"));
    EXPECT_EQ(merged.itemByName(QStringLiteral("Unset")).prompt(), QStringLiteral("未赋值"));
    EXPECT_EQ(merged.itemByName(QStringLiteral("City")).asString(), QStringLiteral("北京"));
    CKRTReportBuilder loaded;
    loaded.loadFromFile(path("params.xrf"));
    EXPECT_EQ(loaded.params().count(), 3);
}

TEST_F(KrtBundle, ParamsElementMergesIntoTheLoadedTemplate)
{
    KRTMetaData report = newTemplate();
    report.metaParameters().add(QStringLiteral("Year"), rdtInteger).setPrompt(QStringLiteral("年度"));
    CKRTReportBuilder builder;
    builder.setMetaData(report);
    QDomDocument document;
    ASSERT_TRUE(document.setContent(builder.xmlString()));
    QDomElement params = document.createElement(QStringLiteral("Params"));
    document.documentElement().appendChild(params);
    KRTParameters given = engine.createParameters();
    given.add(QStringLiteral("Year"), rdtInteger).setAsString(QStringLiteral("2025"));
    given.add(QStringLiteral("City"), rdtString).setPrompt(QStringLiteral("城市"));
    QDomDocument fromGiven;
    ASSERT_TRUE(fromGiven.setContent(given.xML()));
    // A DOM node belongs to its document, so each parameter is brought over as a deep copy. The
    // originals stay in place, which keeps the step to the next sibling valid.
    for (QDomElement e = fromGiven.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        params.appendChild(document.importNode(e, true));

    CKRTReportBuilder loaded;
    loaded.setXMLString(document.toString(1));
    KRTParameters merged = loaded.params();
    // Year is in both the template and the Params element and must count once; City is added. That
    // gives 2, with the value 2025 taken from Params.
    ASSERT_EQ(merged.count(), 2);
    EXPECT_EQ(merged.itemByName(QStringLiteral("Year")).asString(), QStringLiteral("2025"));
    EXPECT_EQ(merged.itemByName(QStringLiteral("City")).prompt(), QStringLiteral("城市"));
}

TEST_F(KrtBundle, FailedLoadLeavesTemplateAndDataAsTheyWere)
{
    KRTDataStore store = engine.createDataStore();
    store.add(modelSource(), QString(), QString());
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    builder.setMetaData(newTemplate());
    // Holds template and data in one text, so a single comparison after each refused load shows
    // whether either of them changed.
    const QString good = builder.xmlString();
    builder.saveToFile(path("good.xrf"));
    QByteArray zipped;
    {
        QFile f(path("good.xrf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        zipped = f.readAll();
    }
    QDomDocument document;
    ASSERT_TRUE(document.setContent(good));
    QDomElement second = document.createElement(QStringLiteral("DataSource"));
    // QDom handles share the node they point to, so setting the attribute on the returned element
    // changes the TableSchema already in the tree. The loose text added to it next is what makes
    // this source unacceptable.
    second.appendChild(document.createElement(QStringLiteral("TableSchema"))).toElement().setAttribute(QStringLiteral("Name"), QStringLiteral("x"));
    second.firstChildElement().appendChild(document.createTextNode(QStringLiteral("junk")));
    document.documentElement().firstChildElement(QStringLiteral("DataStore")).appendChild(second);

    // A data field whose type code is beyond the type table: its values could not be written back.
    QString badType = good;
    const int typeAt = badType.lastIndexOf(QStringLiteral("<a:DataType>"));
    ASSERT_GE(typeAt, 0);
    // The 12 is the length of "<a:DataType>", so the replacement covers just the code between the
    // tags. For "<a:DataType>4<" the difference is 13 and one character is replaced by 20.
    const int typeEnd = badType.indexOf(QLatin1Char('<'), typeAt + 12);
    badType.replace(typeAt + 12, typeEnd - typeAt - 12, QStringLiteral("20"));

    // A data source of a text, an integer, a float and a blob whose record's float the model
    // library holds as illegal (its status byte says so, in compressed records): no bundle can
    // hold such a value, so the reader refuses it as the writer could not write it.
    QDomDocument withIllegal;
    ASSERT_TRUE(withIllegal.setContent(good));
    {
        const KTBEngine ktb = ktbEngine();
        const KTBTable table = ktb.createTempTable(QString(), ktb.createModel(false), KXPEngine());
        // Fields are added in design mode and records in operating mode, so the mode has to change
        // between the two steps.
        table.setMode(mDesign);
        const KTBFieldSchemas fields = table.schema().fieldSchemas();
        const struct {
            const char *name;
            int type;
        } columns[] = {{"Name", dtText}, {"Count", dtLongInt}, {"Amount", dtDouble}, {"Picture", dtBlob}};
        for (const auto &column : columns) {
            const KTBFieldSchema field = fields.add(fkNormalData);
            field.setFieldName(QString::fromLatin1(column.name));
            field.setDataType(column.type);
        }
        table.setMode(mOperating);
        const KTBRecord record = table.newRecord();
        record.setAsString(QStringLiteral("Name"), QStringLiteral("甲"));
        record.setAsInteger(QStringLiteral("Count"), 3);
        record.setAsFloat(QStringLiteral("Amount"), 1.5);
        table.append(record);
        // The mark is set on the record in the table after the append. The assertion that follows
        // makes sure it took hold, since otherwise the case would load a proper value and test
        // nothing.
        table.records(0).findField(QStringLiteral("Amount")).intf()->setIllegal(true);
        ASSERT_TRUE(table.records(0).isInvalid(QStringLiteral("Amount")));
        QDomElement source = withIllegal.createElement(QStringLiteral("DataSource"));
        source.setAttribute(QStringLiteral("Name"), QStringLiteral("Illegal"));
        KTBTablePersistent(table).saveToXMLNode(source, true);
        // Appended behind the good source, so the reader meets the illegal value after it has
        // already read a whole table. That table must not reach the builder either.
        withIllegal.documentElement().firstChildElement(QStringLiteral("DataStore")).appendChild(source);
    }

    const QString badBundle = QString::fromUtf8("报表文件格式不正确或者被损坏！");
    // The message names the source, the record and the field. Records are counted from 1 here, so
    // index 0 in the table appears as record 1.
    const QString illegal = badBundle + QString::fromUtf8("数据源[Illegal]第 1 条记录的字段[Amount]的值非法");
    struct Case {
        const char *file;
        QByteArray bytes;
        // Compared as a prefix, because the reader may add details such as a line number after it.
        QString message; // empty: any error
    };
    // The message starts with the generic text and says why.
    const Case cases[] = {
        {"empty.xrf", QByteArray(), badBundle + QString::fromUtf8("没有根元素")},
        {"text.xrf", QByteArray("not xml at all"), badBundle + QString::fromUtf8("已损坏（第 1 行")},
        {"cut.xml", good.toUtf8().left(good.size() / 2), badBundle + QString::fromUtf8("文件不完整，在第 ")},
        {"cut.xrf", zipped.left(zipped.size() - 30), QString()},
        {"badsource.xml", document.toByteArray(), QString()},
        {"badtype.xml", badType.toUtf8(), QString()},
        {"illegal.xml", withIllegal.toByteArray(1), illegal},
    };
    // The same builder goes through all cases, so each failure is tried on a builder that holds a
    // template and data and has survived the failures before it.
    for (const Case &c : cases) {
        QFile f(path(c.file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        const QString raised = raisedText([&] { builder.loadFromFile(f.fileName()); });
        EXPECT_FALSE(raised.isEmpty()) << c.file;
        if (!c.message.isEmpty())
            EXPECT_TRUE(raised.startsWith(c.message)) << c.file << ": " << raised.toStdString();
        EXPECT_EQ(builder.xmlString(), good) << c.file;
    }
    EXPECT_EQ(raisedText([&] { builder.loadFromFile(path("absent.xrf")); }),
              badBundle + QString::fromUtf8("无法打开文件[%1]").arg(path("absent.xrf")));
    EXPECT_EQ(builder.xmlString(), good);
    // The text form reads through the document model, and refuses the same value alike.
    EXPECT_EQ(raisedText([&] { builder.setXMLString(withIllegal.toString(1)); }).toStdString(), illegal.toStdString());
    EXPECT_EQ(builder.xmlString(), good);
}

TEST_F(KrtBundle, EntryLargerThanTheCapIsRefusedBeforeUnpacking)
{
    CKRTReportBuilder builder;
    builder.setDataStore(engine.createDataStore());
    builder.setMetaData(newTemplate());
    builder.saveToFile(path("capped.xrf"));
    const qint64 cap = CKRTReportBuilder::maxEntrySize();
    EXPECT_EQ(cap, qint64(1) << 30);
    // The cap is static and so shared by all builders. It is put back before the expectation is
    // checked; raisedText catches the expected exception, so that line is reached. With 64 bytes
    // allowed, even this small bundle is too large.
    CKRTReportBuilder::setMaxEntrySize(64);
    const QString raised = raisedText([&] { CKRTReportBuilder().loadFromFile(path("capped.xrf")); });
    CKRTReportBuilder::setMaxEntrySize(cap);
    EXPECT_TRUE(raised.contains(QStringLiteral("上限"))) << qPrintable(raised);
}

class DeepNesting : public KrtBundle {};
class ForeignRootRefused : public KrtBundle {};

TEST_F(DeepNesting, BundlesNestedBeyondTheLimitAreRefusedInAChild)
{
    // The tags are balanced, so depth is the only thing wrong with these texts. At 100,000 levels,
    // code that calls itself once per level can run out of stack and end the process, which is why
    // the load runs in a child.
    const QByteArray levels = QByteArray("<a>").repeated(100000) + QByteArray("</a>").repeated(100000);
    // The cases differ in two ways: the nesting sits under DataStore in one and under MetaData in
    // the other, and the second has a document type, which sends a file to the document parser.
    const QByteArray cases[] = {
        "<CKRTReportBuilder><MetaData/><DataStore>" + levels + "</DataStore></CKRTReportBuilder>",
        "<!DOCTYPE CKRTReportBuilder><CKRTReportBuilder><MetaData>" + levels + "</MetaData></CKRTReportBuilder>",
    };
    CKRTReportBuilder builder;
    builder.setMetaData(newTemplate());
    builder.setDataStore(engine.createDataStore());
    const QString kept = builder.xmlString();
    for (const QByteArray &bytes : cases) {
        QFile f(path("deep.xrf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const ktest::KChildRun run = ktest::runInChild([&] {
            const QString raised = raisedText([&] { builder.loadFromFile(f.fileName()); });
            const QString text = raisedText([&] { builder.setXMLString(QString::fromUtf8(bytes)); });
            // The child hands back bytes, so both messages and the state of the builder are joined
            // into one text and compared at once in the parent.
            return (raised + "|" + text + "|" + (builder.xmlString() == kept ? "kept" : "changed")).toUtf8();
        });
        ASSERT_TRUE(run.finished) << bytes.left(40).constData();
        const QString bad = QString::fromUtf8("报表文件格式不正确或者被损坏！元素嵌套超过 256 层（第 1 行）");
        EXPECT_EQ(QString::fromUtf8(run.result), bad + "|" + bad + "|kept") << bytes.left(40).constData();
    }
}

TEST_F(ForeignRootRefused, ADocumentThatIsNoBundleIsRefused)
{
    CKRTReportBuilder builder;
    builder.setMetaData(newTemplate());
    builder.setDataStore(engine.createDataStore());
    const QString kept = builder.xmlString();
    QByteArray templateOnly;
    {
        CKRTReportBuilder other;
        other.setMetaData(newTemplate());
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(other.xmlString()));
        // The template's own document, without the bundle around it.
        QDomDocument alone;
        // Copies the MetaData element into a document of its own, where it becomes the root and
        // can be renamed. The name Report passes the check of the root, so this case reaches the
        // later one, which asks for a MetaData or DataStore child.
        alone.appendChild(alone.importNode(doc.documentElement().firstChildElement(QStringLiteral("MetaData")), true));
        alone.documentElement().setTagName(QStringLiteral("Report"));
        templateOnly = alone.toByteArray();
    }
    const struct {
        QByteArray bytes;
        const char *why;
    } cases[] = {{"<Foo/>", "根元素为 Foo"},
                 {"<html><head><title>x</title></head><body><p>page</p></body></html>", "根元素为 html"},
                 {templateOnly, "根元素 Report 中没有 MetaData 或 DataStore"}};
    for (const auto &c : cases) {
        const QString bad = QString::fromUtf8("报表文件格式不正确或者被损坏！") + QString::fromUtf8(c.why);
        QFile f(path("foreign.xrf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        EXPECT_EQ(raisedText([&] { builder.loadFromFile(f.fileName()); }), bad) << c.bytes.left(40).constData();
        EXPECT_EQ(raisedText([&] { builder.setXMLString(QString::fromUtf8(c.bytes)); }), bad);
        EXPECT_EQ(builder.xmlString(), kept);
    }
}

// A template named with characters of CJK Extension B, written as themselves and as character
// references (hexadecimal and decimal): the bundle text gives every character back.
class SetXmlBeyondBasicPlane : public KrtBundle {};

TEST_F(SetXmlBeyondBasicPlane, ABundleKeepsEveryCharacter)
{
    // Five characters but eight QChars: the three beyond the basic plane take a surrogate pair
    // each, and the other two take one unit each.
    const QString name = QString::fromUcs4(U"\U00020000\u4EF7\U00020BB7\u683C\U0002A6D6");
    KRTMetaData report = newTemplate();
    report.setName(name);
    CKRTReportBuilder builder;
    builder.setMetaData(report);
    const QString text = builder.xmlString();
    ASSERT_TRUE(text.contains(name));
    QString hex = text, dec = text;
    for (const char32_t code : {U'\U00020000', U'\U00020BB7', U'\U0002A6D6'}) {
        // Gives the surrogate pair of the code, so that the pair is replaced as a whole by one
        // reference. A reference to half a pair is not allowed in XML. The cast to uint below
        // makes arg print the number of the character.
        const QString c = QString::fromUcs4(&code, 1);
        hex.replace(c, QStringLiteral("&#x%1;").arg(uint(code), 0, 16));
        dec.replace(c, QStringLiteral("&#%1;").arg(uint(code)));
    }
    // 0x20BB7 = 2 * 65536 + 2999.
    ASSERT_TRUE(dec.contains(QStringLiteral("&#134071;")));
    for (const QString &spelt : {text, hex, dec}) {
        CKRTReportBuilder loaded;
        loaded.setXMLString(spelt);
        EXPECT_EQ(loaded.metaData().name(), name) << qPrintable(spelt.left(300));
    }
    // A file in GBK holds the wide characters as references only; one with a document type is read
    // by the document parser.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    ASSERT_NE(gbk, nullptr);
    // From here on this name hides the fixture's path(), even in its own initializer, so the file
    // name is built through dir directly.
    const QString path = dir.filePath(QStringLiteral("gbk.xml"));
    for (const char *doctype : {"", "<!DOCTYPE Report>"}) {
        // Taken by value because the declaration is rewritten below. The unescaped text is left
        // out, as GBK has no bytes for its wide characters and they would be lost in the
        // conversion.
        for (QString spelt : {hex, dec}) {
            ASSERT_TRUE(spelt.startsWith(QLatin1String("<?xml")));
            // Replaces everything up to and including "?>", whose length is the 2. The declared
            // encoding has to match the bytes written, and a document type has to follow the
            // declaration, not precede it.
            spelt.replace(0, spelt.indexOf(QLatin1String("?>")) + 2,
                          QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>") + QLatin1String(doctype));
            const QByteArray bytes = gbk->fromUnicode(spelt);
            // 价 is BC DB in GBK.
            ASSERT_TRUE(bytes.contains("\xBC\xDB"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(file.write(bytes), bytes.size());
            file.close();
            CKRTReportBuilder loaded;
            loaded.loadFromFile(path);
            EXPECT_EQ(loaded.metaData().name(), name) << doctype << " " << bytes.left(300).constData();
        }
    }
}

class ReaderErrorsSayWhy : public KrtBundle {};

// After the text callers know, the reason: too deep (the line), cut short (the line), another
// document (its root); from a file and from text alike.
TEST_F(ReaderErrorsSayWhy, ABundleSaysWhyItRefusesADeepCutOrForeignFile)
{
    const QByteArray levels = QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300);
    const struct {
        QByteArray text;
        const char *why;
    } cases[] = {
        {"<CKRTReportBuilder>\n<DataStore>" + levels + "</DataStore>\n</CKRTReportBuilder>", "元素嵌套超过 256 层（第 2 行）"},
        {"<CKRTReportBuilder>\n<DataStore/>\n<MetaData>", "文件不完整，在第 3 行被截断"},
        {"<PageContainer>\n<Pages/>\n</PageContainer>", "根元素为 PageContainer"},
    };
    CKRTReportBuilder builder;
    for (const auto &c : cases) {
        const QString bad = QString::fromUtf8("报表文件格式不正确或者被损坏！") + QString::fromUtf8(c.why);
        QFile f(path("why.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        EXPECT_EQ(raisedText([&] { builder.loadFromFile(f.fileName()); }).toStdString(), bad.toStdString());
        EXPECT_EQ(raisedText([&] { builder.setXMLString(QString::fromUtf8(c.text)); }).toStdString(), bad.toStdString());
    }
}

class ReaderMemoryBound : public KrtBundle {
protected:
    // Loads the text from a file in a child process and returns what the answer function reads
    // from the builder there. The file is written before the child starts, and the builder is
    // created inside it, so the measured growth comes from loading and answering and not from
    // preparing the file.
    ktest::KChildRun load(const QByteArray &text, const std::function<QByteArray(CKRTReportBuilder &)> &answer)
    {
        QFile f(path("large.xml"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        return ktest::runInChild([&] {
            CKRTReportBuilder builder;
            builder.loadFromFile(f.fileName());
            return answer(builder);
        });
    }
};

TEST_F(ReaderMemoryBound, LargeBundlesOfCellsFormatsOrRecordsLoadWithinTenTimesTheirSize)
{
    const auto cellsAnswer = [](CKRTReportBuilder &b) {
        KRTDesignMatrix grid = b.metaData().body().designMatrix();
        // Here cells takes the column first and then the row. The grid has 3,700 * 60 = 222,000
        // cells. Without formats the font colour is empty, which is why the expected text of that
        // case ends in a space.
        return QByteArray::number(grid.rowCount() * grid.colCount()) + " " + grid.cells(59, grid.rowCount() - 1).valueExpr().toUtf8() +
               " " + grid.cells(59, grid.rowCount() - 1).exprFormat().expr(ftFontColor).toUtf8();
    };
    struct Case {
        const char *what;
        QByteArray text;
        std::function<QByteArray(CKRTReportBuilder &)> answer;
        QByteArray expected;
    };
    // 3,700 rows of 60 cells; the last, cell 59 of row 3,699, is "=Orders.Amount59 * 3699" (with
    // formats, its font colour is 3,699 * 60 + 59 = 221,999).
    const auto recordsAnswer = [](CKRTReportBuilder &b) {
        KRTDataSource source = b.dataStore().items(0).dataSource();
        KRTRecord last = source.records(source.recordCount() - 1);
        return QByteArray::number(source.recordCount()) + " " + last.asString(source.fieldSchemas(0)).toUtf8() + " " +
               last.asString(source.fieldSchemas(1)).toUtf8();
    };
    // Records of ten fields, record n "n,'项目1',0.5,..." up to 21 MB; the last is n,'项目1'.
    int records = 0;
    // The call also fills in the number of records, so it has to run before the cases are built.
    // As record n starts with n, that number appears twice in the expected answer: once as the
    // count and once as the first field of the last record.
    const QByteArray recordsText = krtfixture::largeRecordsBundleText(qint64(21) << 20, &records);
    const Case cases[] = {
        {"cells", krtfixture::largeBundleTextOfRows(3700, false), cellsAnswer, "222000 =Orders.Amount59 * 3699 "},
        {"formats", krtfixture::largeBundleTextOfRows(3700, true), cellsAnswer, "222000 =Orders.Amount59 * 3699 221999"},
        {"records", recordsText, recordsAnswer, QByteArray::number(records) + " " + QByteArray::number(records) + " 项目1"},
    };
    for (const Case &c : cases) {
        // Each text must exceed 20 MB (20,971,520 bytes), so that the fixed cost of a process is
        // small beside it and the ratio below speaks for the reader.
        ASSERT_GT(c.text.size(), 20 << 20) << c.what;
        const ktest::KChildRun run = load(c.text, c.answer);
        ASSERT_TRUE(run.finished) << c.what;
        EXPECT_EQ(run.result, c.expected) << c.what;
        // For a text of 21 MB the peak may grow by less than 210 MB. The message shows the growth
        // in megabytes.
        EXPECT_LT(run.peakGrowthBytes, 10 * qint64(c.text.size())) << c.what << ": " << run.peakGrowthBytes / 1048576 << " MB";
    }
}

TEST_F(ReaderMemoryBound, AnAllocationFailureIsTheReadersOwnErrorNamingTheFile)
{
    if (ktest::underSanitizer())
        GTEST_SKIP() << "the sanitizer's shadow memory needs the address space";
    if (ktest::rerunAlone())
        return;
    QFile f(path("large.xml"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(krtfixture::largeBundleTextOfRows(1500, false));
    f.close();
    const ktest::KChildRun run = ktest::runInChild([&] {
        CKRTReportBuilder builder;
        // Room to read the file, not to build its 90,000 cells.
        ktest::limitAddressSpace(qint64(40) << 20);
        // Catches KVNException alone. A bare std::bad_alloc would not become a message here, so
        // the text compared below shows that the reader turned the failure into its own error.
        return raisedText([&] { builder.loadFromFile(f.fileName()); }).toUtf8();
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(QString::fromUtf8(run.result), QString::fromUtf8("内存不足，无法读取报表文件[%1]").arg(f.fileName()));
}

} // namespace krtbundle_test
