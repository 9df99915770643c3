#include "ktbsqltestmodel.h"
#include "ktbindexinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbsqlrun.h"
#include "ktbtemptable.h"
#include "kxpparser.h"
#include "kxpengineinterfaces.h"
#include "kxpfunction.h"
#include "kxpfunctioncenterinterfaces.h"
#include <cstring>
#include <exception>
#include <memory>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqlselect_test {

using namespace ktbsqltest;
typedef std::vector<QString> Rows;

namespace {
const std::vector<Row> kRows = {
    {"a", 1, 1.5}, {"b", 2, 2.0}, {"a", 3, 0.5}, {"c", QVariant(), 4.0}, {"b", 5, 1.0},
};

// Each statement ("%1" marks where a column may go) run as it stands and again with an extra
// computed column, which sends it the general way; without that column the rows must agree.
template <size_t N>
void expectAsWithComputedColumn(SqlModel &model, const char *const (&cases)[N])
{
    for (const char *text : cases) {
        const QString statement = QString::fromLatin1(text);
        const QByteArray direct = statement.arg(QString()).toUtf8();
        const QByteArray copied = statement.arg(QStringLiteral(", ID * 1 As Z")).toUtf8();
        Rows expected = model.select(copied.constData());
        for (QString &row : expected)
            row.truncate(row.lastIndexOf(QLatin1Char('|')));
        EXPECT_EQ(model.select(direct.constData()), expected) << text;
    }
}

// An expression's result on a record as one text: its type, then its value or "null", or what
// it raised.
QString evaluated(CKTBParser *parser, CKTBRecord *record)
{
    try {
        IKXPData *data = sqlEvaluateOnRecord(parser, record);
        if (!data)
            return QStringLiteral("none");
        const QString value = data->isNull() ? QStringLiteral("null") : data->asVariant().toString();
        return QString::number(data->dataType()) + QLatin1Char(':') + value;
    } catch (const KVNException &e) {
        return QStringLiteral("raised: ") + e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("raised: ") + QString::fromUtf8(e.what());
    }
}

// A function of no model, as a plug-in's are: the ID of the record whose field it is handed, or
// -1 when the argument arrives as a plain value.
class RecordIdOf : public CKXPCustomFunction {
public:
    QString name() override { return QStringLiteral("RecordIdOf"); }
    uint8_t resultDataType() override { return edtInteger; }
    int32_t matchParamObj(int32_t count, IKXPNodeList *) override { return count == 1 ? dmtExact : dmtNone; }
    void execute(int32_t, IKXPNodeList *params, IKXPData *result) override
    {
        IKXPNode *node = params->items(0);
        node->calc();
        IKXPData *data = node->data();
        IUnknown *object = nullptr;
        try {
            object = data ? data->asInterface() : nullptr;
        } catch (const std::exception &) {
        }
        void *field = nullptr;
        int32_t id = -1;
        if (object && object->QueryInterface(IID_IKTBField, &field) == S_OK && field) {
            IKTBRecord *record = static_cast<IKTBField *>(field)->record();
            id = record ? record->asInteger(QStringLiteral("ID")) : -1;
            if (record)
                record->Release();
            static_cast<IKTBField *>(field)->Release();
        }
        if (object)
            object->Release();
        if (data)
            data->Release();
        node->Release();
        result->setAsInteger(id);
    }
};

// A function of no arguments answering 3, under the name it is given.
class Three : public CKXPCustomFunction {
public:
    explicit Three(const char *name) : m_name(QString::fromLatin1(name)) {}
    QString name() override { return m_name; }
    uint8_t resultDataType() override { return edtInteger; }
    int32_t matchParamObj(int32_t count, IKXPNodeList *) override { return count == 0 ? dmtExact : dmtNone; }
    void execute(int32_t, IKXPNodeList *, IKXPData *result) override { result->setAsInteger(3); }

private:
    QString m_name;
};

// RecordIdOf in the model's function centre while the fixture lives.
struct SqlModelWithProbe : SqlModel {
    RecordIdOf *probe = nullptr;
    IKXPFunctionCenter *center = nullptr;

    void SetUp() override
    {
        build(kRows);
        probe = new RecordIdOf;
        probe->AddRef();
        center = model->engineObj()->functionCenter();
        center->Register(static_cast<IKXPFunction *>(probe));
    }
    void TearDown() override
    {
        center->unregister(static_cast<IKXPFunction *>(probe));
        center->Release();
        probe->Release();
    }
};
}

TEST_F(SqlModel, SelectFiltersAndCopiesColumns)
{
    build(kRows);
    IKTBTable *t = sql("select * from T where Qty > 2");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->tableKind(), 3);
    EXPECT_EQ(t->mode(), 2);
    EXPECT_EQ(columns(t), QStringLiteral("ID,Cat,Qty,Price"));
    EXPECT_EQ(rows(t), (Rows{"2|a|3|0.5", "4|b|5|1"}));
    t->Release();
    EXPECT_EQ(select("select Cat, Qty from T where Qty = 1"), (Rows{"a|1"}));
}

// A table in a name space is named with its space ("NS:T"); the result is named after the table
// alone. A condition macro over a text field (T.F[cond]) gives its match as the column's text.
TEST_F(SqlModel, NameSpacedTablesAndTextConditionMacros)
{
    build(kRows);
    model->setMode(mDesign);
    table->setNameSpace(QStringLiteral("NS"));
    model->setMode(mOperating);
    IKTBTable *t = sql("select * from NS:T where Qty > 2");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name(), QStringLiteral("T"));
    EXPECT_EQ(rows(t), (Rows{"2|a|3|0.5", "4|b|5|1"}));
    t->Release();
    EXPECT_EQ(select("select Qty[].sum as S from NS:T top 1"), (Rows{"11"}));
    EXPECT_EQ(select("select NS:T.Price[Cat = 'b'].sum as S from NS:T top 1"), (Rows{"3"}));
    EXPECT_EQ(select("select ID, NS:T.Cat[ID = ?Qty] as C from NS:T where ID < 3"), (Rows{"0|b", "1|a", "2|c"}));
}

TEST_F(SqlModel, GroupByAggregates)
{
    build(kRows);
    IKTBTable *t = sql("select Cat, Sum(Qty) As S, Count(*) As N, Count(Qty) As C, Max(Price) As M, "
                       "Average(Qty) As A from T group by Cat");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(columns(t), QStringLiteral("Cat,S,N,C,M,A"));
    // c holds one record whose Qty is null: its Sum is null and its Count of Qty is 0.
    EXPECT_EQ(rows(t), (Rows{"a|4|2|2|1.5|2", "b|7|2|2|2|3.5", "c|~|1|0|4|~"}));
    t->Release();
    // Without group by, Sum is the expression function of one record.
    EXPECT_EQ(select("select Sum(Qty, 10) As S from T where ID = 0"), (Rows{"11"}));
}

TEST_F(SqlModel, AggregatesKeepIntegerPrecisionAndRange)
{
    model->setMode(mDesign);
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    db = dynamic_cast<CKTBDatabase *>(d);
    d->Release();
    table = db->tableList()->newTable(0);
    table->setName(QStringLiteral("Big"));
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    const struct {
        const char *name;
        int kind, type;
    } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"G", fkNormalData, dtLongInt}, {"W", fkNormalData, dtInt64},
                {"N", fkNormalData, dtLongInt}};
    for (const auto &def : defs) {
        CKTBFieldSchema *fs = fields->insertField(fields->count(), def.kind);
        fs->setFieldName(QString::fromLatin1(def.name));
        fs->setDataType(def.type);
    }
    db->tableList()->add(table);
    table->Release();
    model->setMode(mLoading);
    const qint64 wide = (qint64(1) << 53) + 1; // not exact as a double
    for (int i = 0; i < 2; ++i) {
        IKTBRecord *r = table->newRecord();
        r->setAsInteger(QStringLiteral("G"), 1);
        r->setAsInt64(QStringLiteral("W"), wide);
        r->setAsInteger(QStringLiteral("N"), 2000000000);
        table->append(r);
        r->Release();
    }
    model->setMode(mOperating);
    EXPECT_EQ(select("select G, Sum(W) As S, Max(W) As M from Big group by G"),
              (Rows{QStringLiteral("1|%1|%2").arg(2 * wide).arg(wide)}));
    const Raised r = raised([&] { sql("select G, Sum(N) As S from Big group by G"); });
    EXPECT_EQ(r.code, -1);
    EXPECT_TRUE(r.message.contains(QStringLiteral("[S]"))) << r.message.toStdString();
}

TEST_F(SqlModel, DistinctOrderTopAndStar)
{
    build(kRows);
    EXPECT_EQ(select("select distinct Cat from T"), (Rows{"a", "b", "c"}));
    EXPECT_EQ(select("select Cat, Qty from T where Qty > 0 order by Qty DESC"), (Rows{"b|5", "a|3", "b|2", "a|1"}));
    EXPECT_EQ(select("select Cat from T where Qty > 0 order by Cat top 2"), (Rows{"a", "a"}));
    EXPECT_EQ(select("select Cat from T top 0"), Rows{});
    EXPECT_EQ(select("select Cat from T where Qty > 4 top 9"), (Rows{"b"}));
    IKTBTable *t = sql("select Price * 2 As D, * from T where ID = 1");
    EXPECT_EQ(columns(t), QStringLiteral("D,ID,Cat,Qty,Price"));
    EXPECT_EQ(rows(t), (Rows{"4|1|b|2|2"}));
    t->Release();
}

// Texts compare without case after full upper-casing ("straße" is "STRASSE"), nulls are equal to
// each other and first, floating values within 1e-12 are equal: grouping, distinct and sorting
// must find the same classes and orders as that comparison.
TEST_F(SqlModel, GroupDistinctAndOrderFollowTheFieldComparison)
{
    build({{"c1", 1, 1.0},
           {"C1", 2, 1.0 + 1e-13},
           {"stra\xc3\x9f" "e", 3, 2.0},
           {"STRASSE", 4, 3.0},
           {nullptr, 5, 4.0},
           {"b", 6, 5.0},
           {nullptr, 7, 6.0},
           {"\xc3\x84", 8, 7.0},
           {"\xc3\xa4", 9, 8.0}});
    // Plain copies are told apart on the source rows, a renamed column on the result rows.
    for (const char *text : {"select distinct Cat from T", "select distinct Cat As C from T"})
        EXPECT_EQ(select(text),
                  (Rows{"c1", QString::fromUtf8("stra\xc3\x9f" "e"), "~", "b", QString::fromUtf8("\xc3\x84")}))
            << text;
    EXPECT_EQ(select("select distinct Cat, Price from T where Qty < 3"), (Rows{"c1|1"}));
    // Groups come in key order, each with the values of its first record.
    EXPECT_EQ(select("select Cat, Sum(Qty) As S, Count(*) As N from T where Qty < 8 group by Cat"),
              (Rows{"~|12|2", "b|6|1", "c1|3|2", QString::fromUtf8("stra\xc3\x9f" "e|7|2")}));
    EXPECT_EQ(select("select Price, Count(*) As N from T where Qty < 4 group by Price"), (Rows{"1|2", "2|1"}));
    // Equal keys keep their order in both directions.
    const QString sharp = QString::fromUtf8("stra\xc3\x9f" "e");
    EXPECT_EQ(select("select Cat, Qty from T where Qty < 8 order by Cat"),
              (Rows{"~|5", "~|7", "b|6", "c1|1", "C1|2", sharp + "|3", "STRASSE|4"}));
    EXPECT_EQ(select("select Cat, Qty from T where Qty < 8 order by Cat DESC"),
              (Rows{sharp + "|3", "STRASSE|4", "c1|1", "C1|2", "b|6", "~|5", "~|7"}));
    EXPECT_EQ(select("select Cat, Qty from T where Qty < 8 order by Cat DESC, Qty DESC"),
              (Rows{"STRASSE|4", sharp + "|3", "C1|2", "c1|1", "b|6", "~|7", "~|5"}));
    EXPECT_EQ(select("select Cat, Qty from T where Qty < 8 union select Cat, Qty - 1 As Qty from T where Qty < 3"),
              (Rows{"c1|1", "C1|2", QString::fromUtf8("stra\xc3\x9f" "e|3"), "STRASSE|4", "~|5", "b|6", "~|7",
                    "c1|0"}));
}

// Grouping that reads the source rows must give what grouping copies of every row gives; an extra
// computed column (last, left out of the comparison) sends the same statement the copying way.
TEST_F(SqlModel, GroupingSourceRowsAgreesWithGroupingCopies)
{
    build({{"c1", 1, 1.0},
           {"C1", 2, 1.0 + 1e-13},
           {"stra\xc3\x9f" "e", 3, 2.0},
           {"STRASSE", QVariant(), 3.0},
           {nullptr, 5, 4.0},
           {"b", 6, 1.0},
           {nullptr, QVariant(), 6.0},
           {"c1", 8, 7.0},
           {"b", -2, 2.0}});
    const char *cases[] = {
        "select Cat, Sum(Qty) As S, Count(*) As N, Count(Qty) As C%1 from T group by Cat",
        "select Cat, Max(Price) As M, Min(Qty) As L, Sum(Price) As P%1 from T where Qty < 8 group by Cat",
        "select Price, Cat, Qty%1 from T group by Price, Cat",
        "select Cat As K, Count(*) As N, Max(Qty) As M%1 from T group by K",
        "select Cat, Sum(Qty) As S%1 from T where Qty > 2 group by Cat",
        "select Qty, Sum(Price) As S%1 from T where Qty > 100 group by Qty",
        "select Price, Count(Cat) As C, Count(Qty + 1) As R, Count(*) As N%1 from T group by Price",
    };
    expectAsWithComputedColumn(*this, cases);
    EXPECT_EQ(select("select Cat, Count(*) As N from T group by Cat").size(), 4u);
}

// Ordering the source rows before they are copied must give what sorting the copies gives; the
// extra computed column sends the same statement the sorting way. The result keeps its sort keys.
TEST_F(SqlModel, OrderingSourceRowsAgreesWithSortingCopies)
{
    std::vector<Row> source;
    for (int i = 0; i < 150; ++i) {
        const char *cats[] = {"b", "B", "a", nullptr, "c"};
        source.push_back({cats[i % 5], i % 7 == 0 ? QVariant() : QVariant((i * 37) % 23 - 11), double(i % 4) / 2});
    }
    build(source);
    const char *cases[] = {
        "select Cat, Qty%1 from T order by Qty",
        "select Cat, Qty%1 from T where Qty > -5 order by Qty DESC",
        "select Qty, Cat%1 from T order by Cat DESC, Qty",
        "select Cat, Price, Qty%1 from T order by Price, Cat DESC top 40",
        "select Cat As K, Qty%1 from T order by K, Qty DESC",
    };
    expectAsWithComputedColumn(*this, cases);
    IKTBTable *t = sql("select Cat, Qty from T where Qty > 0 order by Qty");
    ASSERT_NE(t, nullptr);
    int32_t index = -1;
    EXPECT_TRUE(t->findIndex(QVariant(3), index, 0));
    ASSERT_GE(index, 0);
    EXPECT_EQ(rows(t)[size_t(index)].section(QLatin1Char('|'), 1), QStringLiteral("3"));
    t->Release();
}

// Rows copied in a sorted order keep their texts whatever their characters and length; a text
// changed in the result later is the result's own, and the source keeps its text.
TEST_F(SqlModel, OrderedCopiesKeepTheirTexts)
{
    const QByteArray longText(300, 'x');
    const QString han = QString::fromUtf8("\xe4\xb8\xad\xe6\x96\x87"), accented = QString::fromUtf8("b\xc3\xa9");
    build({{"\xe4\xb8\xad\xe6\x96\x87", 3, 1.0},
           {longText.constData(), 1, 2.0},
           {"b\xc3\xa9", 2, 3.0},
           {nullptr, 4, 4.0},
           {"a", 0, 5.0}});
    const char *cases[] = {"select Cat, Qty%1 from T order by Qty", "select Cat, Qty%1 from T where Qty > 0 order by Cat DESC"};
    expectAsWithComputedColumn(*this, cases);
    const QString longCat = QString::fromLatin1(longText);
    EXPECT_EQ(select("select Cat, Qty from T order by Qty"),
              (Rows{"a|0", longCat + "|1", accented + "|2", han + "|3", "~|4"}));
    IKTBTable *t = sql("select Cat, Qty from T order by Qty");
    ASSERT_NE(t, nullptr);
    for (int32_t i : {0, 2, 3}) {
        IKTBRecord *r = t->records(i);
        r->setAsString(QStringLiteral("Cat"), r->asString(QStringLiteral("Cat")) + QStringLiteral("\u0416z"));
        r->Release();
    }
    EXPECT_EQ(rows(t), (Rows{QStringLiteral("a\u0416z|0"), longCat + "|1", accented + QStringLiteral("\u0416z|2"),
                             han + QStringLiteral("\u0416z|3"), "~|4"}));
    t->Release();
    EXPECT_EQ(select("select Cat from T where Qty < 4"), (Rows{han, longCat, accented, "a"}));
}

// A result's key index is built on its first use: records added and deleted before then are
// found, and not found, as with an index kept current all along.
TEST_F(SqlModel, ResultKeyIndexFollowsChangesBeforeItsFirstUse)
{
    build(kRows);
    IKTBTable *t = sql("select * from T where Qty > 1");
    ASSERT_NE(t, nullptr);
    IKTBRecord *added = t->newRecord();
    added->setAsInteger(QStringLiteral("Qty"), 9);
    t->append(added);
    const int32_t addedID = added->id();
    added->Release();
    IKTBRecord *gone = t->records(0); // ID 1
    gone->Delete();
    gone->Release();
    IKTBIndexFiles *files = t->indexFiles();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->count(), 1);
    IKTBIndexFile *byID = files->findByName(QStringLiteral("ID"));
    ASSERT_NE(byID, nullptr);
    for (int32_t id : {2, 4, addedID}) {
        IKTBRecord *r = byID->findRecord(QVariant(id));
        ASSERT_NE(r, nullptr) << id;
        EXPECT_EQ(r->id(), id);
        r->Release();
    }
    EXPECT_EQ(byID->findRecord(QVariant(1)), nullptr);
    byID->Release();
    files->Release();
    t->Release();
}

// Plain copies of fixed-size values move their slots as they are: every such type, a null and
// a boolean byte other than 1 (which the typed copy makes 1) come out as the source reads.
TEST_F(SqlModel, CopiedColumnsOfEveryFixedTypeReadAsTheSource)
{
    build(kRows);
    model->setMode(mDesign);
    CKTBTable *v = db->tableList()->newTable(0);
    v->setName(QStringLiteral("V"));
    CKTBFieldSchemas *fields = v->schema()->fieldSchemaList();
    const int types[] = {dtLongInt, dtShortInt, dtByte, dtSmallInt, dtWord, dtInt64, dtUInt64,
                         dtDouble,  dtDecimal,  dtDateTime, dtBoolean, dtGUID, dtString};
    for (int type : types) {
        CKTBFieldSchema *fs = fields->insertField(fields->count(), type == dtLongInt ? fkPrimaryKey : fkNormalData);
        fs->setFieldName(QStringLiteral("F%1").arg(type));
        fs->setDataType(type);
    }
    db->tableList()->add(v);
    v->Release();
    model->setMode(mLoading);
    CKTBTableSchema *schema = v->schema();
    GUID guid{};
    std::memset(&guid, 0x5A, sizeof guid);
    for (int row = 1; row <= 3; ++row) {
        CKTBRecord *r = v->createRecord();
        r->storeInteger(schema->fieldSchemaAt(0), row);
        if (row != 2) { // the second row leaves every other field null
            const int32_t sign = row == 1 ? -1 : 1;
            r->storeInteger(schema->fieldSchemaAt(1), sign * 7);
            r->storeInteger(schema->fieldSchemaAt(2), 200);
            r->storeInteger(schema->fieldSchemaAt(3), sign * 30000);
            r->storeInteger(schema->fieldSchemaAt(4), 60000);
            r->storeInt64(schema->fieldSchemaAt(5), sign * (int64_t(1) << 40));
            r->storeUInt64(schema->fieldSchemaAt(6), ~uint64_t(0) - 5);
            r->storeFloat(schema->fieldSchemaAt(7), sign * 1.25, false);
            r->storeFloat(schema->fieldSchemaAt(8), 3.5, false);
            r->storeFloat(schema->fieldSchemaAt(9), 45000.5, false);
            r->storeBoolean(schema->fieldSchemaAt(10), row == 1 ? 1 : 2);
            r->storeGUID(schema->fieldSchemaAt(11), guid);
            r->storeString(schema->fieldSchemaAt(12), QStringLiteral("t%1").arg(row));
        }
        v->attachRecord(-1, r);
        r->Release();
    }
    model->setMode(mOperating);
    const Rows source = rows(v);
    ASSERT_EQ(source.size(), 3u);
    EXPECT_EQ(select("select * from V where F2 > 0"), source);
    IKTBTable *t = sql("select * from V where F2 > 0");
    ASSERT_NE(t, nullptr);
    CKTBTable *result = dynamic_cast<CKTBTable *>(t);
    CKTBFieldSchema *flag = result->schema()->fieldSchemaAt(10);
    EXPECT_TRUE(result->recordAt(0)->fieldAsBoolean(flag));
    EXPECT_TRUE(result->recordAt(1)->isFieldNull(flag));
    EXPECT_TRUE(result->recordAt(2)->fieldAsBoolean(flag));
    EXPECT_EQ(result->recordAt(1)->fieldAsInt64(result->schema()->fieldSchemaAt(5)), 0);
    EXPECT_EQ(result->recordAt(2)->fieldAsUInt64(result->schema()->fieldSchemaAt(6)), ~uint64_t(0) - 5);
    t->Release();
}

// A computed column's operands are read straight from the record's slots once its expression
// runs compiled; every value, null and type must be what the tree gives through field objects.
TEST_F(SqlModel, CompiledColumnsReadFieldsAsTheTreeDoes)
{
    build(kRows);
    model->setMode(mDesign);
    CKTBTable *v = db->tableList()->newTable(0);
    v->setName(QStringLiteral("Types"));
    CKTBFieldSchemas *fields = v->schema()->fieldSchemaList();
    const struct {
        const char *name;
        int type;
    } defs[] = {{"ID", dtLongInt}, {"L", dtLongInt}, {"S", dtShortInt}, {"B", dtByte},   {"W", dtWord},
                {"I64", dtInt64},  {"D", dtDouble},  {"M", dtDecimal},   {"T", dtDateTime}};
    for (const auto &def : defs) {
        CKTBFieldSchema *fs = fields->insertField(fields->count(), fields->count() ? fkNormalData : fkPrimaryKey);
        fs->setFieldName(QString::fromLatin1(def.name));
        fs->setDataType(def.type);
    }
    db->tableList()->add(v);
    v->Release();
    model->setMode(mLoading);
    CKTBTableSchema *schema = v->schema();
    for (int row = 0; row < 6; ++row) {
        CKTBRecord *r = v->createRecord();
        r->storeInteger(schema->fieldSchemaAt(0), row + 1);
        if (row % 3 != 1) { // every third row leaves its fields null
            const int32_t sign = row % 2 ? -1 : 1;
            r->storeInteger(schema->fieldSchemaAt(1), sign * (row + 1) * 1000003);
            r->storeInteger(schema->fieldSchemaAt(2), sign * (row + 7));
            r->storeInteger(schema->fieldSchemaAt(3), 250 - row);
            r->storeInteger(schema->fieldSchemaAt(4), 65000 + row);
            r->storeInt64(schema->fieldSchemaAt(5), sign * ((int64_t(1) << 40) + row));
            r->storeFloat(schema->fieldSchemaAt(6), sign * (row + 0.25), false);
            r->storeFloat(schema->fieldSchemaAt(7), row * 1.5, false);
            r->storeFloat(schema->fieldSchemaAt(8), 45000.5 + row, false);
        }
        v->attachRecord(-1, r);
        r->Release();
    }
    model->setMode(mOperating);
    const char *const expressions[] = {
        "L * 2 + D",         "L + 1",          "L * L",          "L * 1.5 - S",         "S + I64 - M",
        "I64 * 2",           "I64 + L",        "D - S / 4",      "W + D * M",           "T - 1",
        "B * W",             "L > 2000000",    "I64 >= L",       "D <> 250",            "(L > 0) And (S < 0)",
        "Iif(L > 0, I64, L)", "Iif(S < 0, D, W)", "-L + T",
    };
    for (const char *text : expressions) {
        SCOPED_TRACE(text);
        std::unique_ptr<CKTBParser> tree(sqlCompileExpression(v, QString::fromLatin1(text)));
        std::unique_ptr<CKTBParser> compiled(sqlCompileExpression(v, QString::fromLatin1(text)));
        tree->engineParserObj()->setEvaluationMode(CKXPParser::emTree);
        compiled->engineParserObj()->setEvaluationMode(CKXPParser::emCompiled);
        for (int pass = 0; pass < 2; ++pass)
            for (int row = 0; row < v->recordCount(); ++row)
                EXPECT_EQ(evaluated(compiled.get(), v->recordAt(row)), evaluated(tree.get(), v->recordAt(row)))
                    << text << " row " << row;
    }
}

// Integer comparisons, alone and joined by And, are answered from the slot; with a script variable
// joined to them the same comparisons go through the expression. Both must select the same rows,
// a null Qty included.
TEST_F(SqlModel, IntegerComparisonsAnswerAsTheExpression)
{
    build(kRows);
    for (const char *condition : {"Qty > 2", "Qty < 2", "Qty >= 2", "Qty <= 2", "Qty = 2", "Qty <> 2", "2 < Qty",
                                  "5 <= Qty", "Qty > -1", "(Qty > 1) And (Qty < 5)", "(ID >= 1) And (Qty <> 3)"}) {
        const std::string quick = std::string("select ID from T where ") + condition;
        // A script variable in the condition sends it through the record's own evaluation.
        const std::string general =
            std::string("Declare @one : edtInteger; @one = 1; select ID from T where (") + condition + ") And (@one = 1)";
        EXPECT_EQ(select(quick.c_str()), select(general.c_str())) << condition;
    }
}

// Text comparisons, alone and joined by And, answer as the record's own evaluation (a script
// variable sends the condition that way): over null, empty and letter-case texts.
TEST_F(SqlModel, TextComparisonsAnswerAsTheRecordsEvaluation)
{
    build({{nullptr, 1, 1.0}, {"", 2, 1.0}, {"a", 3, 1.0}, {"A", 4, 1.0}, {"ab", 5, 1.0}});
    for (const char *condition : {"Cat = ''", "Cat <> ''", "Cat = 'a'", "Cat <> 'a'", "Cat >= 'a'", "'A' = Cat",
                                  "(Cat = 'a') And (Qty >= 1)", "(Qty < 5) And ('A' = Cat)"}) {
        const std::string slots = std::string("select ID from T where ") + condition;
        const std::string record =
            std::string("Declare @one : edtInteger; @one = 1; select ID from T where (") + condition + ") And (@one = 1)";
        EXPECT_EQ(select(slots.c_str()), select(record.c_str())) << condition;
    }
}

TEST_F(SqlModel, UnionAndUnionAll)
{
    build(kRows);
    EXPECT_EQ(select("select Cat from T where Qty > 2 union select Cat from T"), (Rows{"a", "b", "c"}));
    EXPECT_EQ(select("select Cat from T where Qty > 2 union all select Cat from T where Qty = 1").size(), 3u);
    // Rows of the first member that are equal stay; only later rows go.
    EXPECT_EQ(select("select Cat from T where Cat = 'a' union select Cat from T where Cat = 'c'"),
              (Rows{"a", "a", "c"}));
    const Raised r = raised([&] { sql("select Cat from T union select Cat, Qty from T"); });
    EXPECT_EQ(r.code, 4029);
}

TEST_F(SqlModel, ScriptsResultsAndErrors)
{
    build(kRows);
    EXPECT_EQ(select("select Cat from T where ID = 0; select Qty from T where ID = 1"), (Rows{"2"}));
    struct Case {
        const char *text;
        int code;
        const char *message;
    } cases[] = {
        {"select Cat, Cat from T", -1, "Field name Cat is repeated"},
        {"select Nope from T", -1, "Invalid Edit Field Name[Nope] of Table[T]"},
        {"select * - [Cat] x from T", -1, "Invalid Edit Field Name[* - [Cat] x] of Table[T]"},
        {"select Cat from Missing", -1, "Table name Missing invalid"},
        {"select Cat from T where Nope > 1", -1, nullptr},
        {"select Cat, Sum(Cat) As S from T group by Cat", -1, "Invalid data type"},
        {"select Cat from T top x", -1, nullptr},
        {"select Cat from", -1, nullptr},
        {"select Cat from @v", -1, "Variable v is not defined"},
    };
    for (const Case &c : cases) {
        const Raised r = raised([&] { sql(c.text); });
        EXPECT_EQ(r.code, c.code) << c.text;
        if (c.message)
            EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.text;
        else
            EXPECT_FALSE(r.message.isEmpty()) << c.text;
    }
    EXPECT_TRUE(raised([&] { sql("select Cat from T where Nope > 1"); })
                    .message.startsWith(QStringLiteral("Where condition valid, ")));
    model->setMode(mDesign);
    EXPECT_EQ(raised([&] { sql("select Cat from T"); }).code, 46);
}

// A text run again is checked and run again against the model as it is then: its rows follow the
// changes in between, and a fault of its check is raised on every run.
TEST_F(SqlModel, ARepeatedScriptSeesTheModelAsItIsNow)
{
    build(kRows);
    const char *text = "select * - [Price] from T where Qty > 2";
    EXPECT_EQ(select(text), (Rows{"2|a|3", "4|b|5"}));
    EXPECT_EQ(sql("update T set Qty = 9 where ID = 0"), nullptr);
    EXPECT_EQ(select(text), (Rows{"0|a|9", "2|a|3", "4|b|5"}));
    IKTBTable *t = sql(text);
    EXPECT_EQ(columns(t), QStringLiteral("ID,Cat,Qty"));
    t->Release();
    for (int run = 0; run < 2; ++run)
        EXPECT_EQ(raised([&] { sql("select Cat from @v"); }).message, QStringLiteral("Variable v is not defined"));
}

TEST_F(SqlModel, SelectIntoCreatesTheDatabaseAndTable)
{
    build(kRows);
    const int before = model->databaseCount();
    EXPECT_EQ(sql("select Cat, Qty from T where Qty > 2 into D2.X"), nullptr);
    ASSERT_EQ(model->databaseCount(), before + 1);
    CKTBDatabase *d2 = model->findDatabase(QStringLiteral("D2"));
    ASSERT_NE(d2, nullptr);
    CKTBTable *x = d2->findTable(QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->tableKind(), 0);
    // A result without a key gets the generated key.
    EXPECT_EQ(columns(x), QStringLiteral("Cat,Qty,_ID"));
    EXPECT_EQ(rows(x).size(), 2u);
    EXPECT_EQ(x->mode(), 2);
}

TEST_F(SqlModel, TableEntryHasItsDefaultTable)
{
    build(kRows);
    IKTBTable *t = table->executeSQL(QStringLiteral("select Cat from T where ID = 4"), false);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(rows(t), (Rows{"b"}));
    t->Release();
    EXPECT_EQ(raised([&] { sql("update set Qty = 1"); }).message, QStringLiteral("Table name is missing in SQL statement"));
    t = table->executeSQL(QStringLiteral("select Qty from t where ID = 1"), false);
    EXPECT_EQ(rows(t), (Rows{"2"}));
    t->Release();
}

TEST_F(SqlModel, TempTablesAreFoundAfterDatabases)
{
    build(kRows);
    CKTBTempTable *temp = newTempTable(model, nullptr);
    temp->AddRef();
    temp->schema()->setName(QStringLiteral("Scratch"));
    CKTBFieldSchemas *fields = temp->schema()->fieldSchemaList();
    CKTBFieldSchema *fs = fields->insertField(0, fkNormalData);
    fs->setFieldName(QStringLiteral("V"));
    fs->setDataType(dtLongInt);
    temp->setMode(1);
    IKTBRecord *r = temp->newRecord();
    r->setAsInteger(QStringLiteral("V"), 42);
    temp->append(r);
    r->Release();
    temp->setMode(2);
    EXPECT_EQ(select("select V from scratch"), (Rows{"42"}));
    temp->Release();
}

// Select columns and update values bind fields live, so a function that takes a field reaches its
// record; the same field may be a plain operand beside it. A where condition binds fields as
// values for every function but the model's own.
TEST_F(SqlModelWithProbe, FieldArgumentsOfColumnsAndUpdatesArriveLive)
{
    const struct {
        const char *text;
        Rows rows;
    } cases[] = {
        {"select ID, RecordIdOf(Qty) As R from T", {"0|0", "1|1", "2|2", "3|3", "4|4"}},
        {"select RecordIdOf(Qty) * 10 + Qty As R from T where ID < 3", {"1", "12", "23"}},
        {"select Iif(Qty > 2, RecordIdOf(Price), -5) As R from T where ID < 3", {"-5", "-5", "2"}},
        {"select Cat, RecordIdOf(Cat) As R from T where Qty = Null", {"c|3"}},
        {"select Cat, Count(Qty) As C, Sum(Qty) As S from T group by Cat", {"a|2|4", "b|2|7", "c|0|~"}},
        {"select R from (select RecordIdOf(Qty) As R from T where Qty > 2)", {"2", "4"}},
        {"select ID from T where (RecordIdOf(Qty) = -1) and (Qty > 2)", {"2", "4"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(select(c.text), c.rows) << c.text;
    EXPECT_EQ(sql("update T set Price = RecordIdOf(Qty) + 0.5 where ID > 2"), nullptr);
    EXPECT_EQ(select("select ID, Price from T where ID > 1"), (Rows{"2|0.5", "3|3.5", "4|4.5"}));
}

// Selects with an equality (and a range) answered through the lookups built over the table, their
// conditions kept from the last run of the same text, give the rows of a scan with a condition
// compiled afresh, in its order: over duplicates, letter cases, texts beyond ASCII, nulls (a null
// number reads as 0), script variables, records changed, added and deleted between the selects,
// and the text field turned case-sensitive and back in between.
TEST_F(SqlModel, QueryIndexMatchesScan)
{
    const char *cats[] = {"a", "A", "b", "B", "ab", "ä", "Ä", "K", nullptr};
    std::mt19937 random(196);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    std::vector<Row> rows;
    for (int i = 0; i < 300; ++i)
        rows.push_back({cats[pick(9)], pick(6) == 0 ? QVariant() : QVariant(pick(12) - 1), double(i)});
    build(rows);
    const char *constants[] = {"'a'", "'A'", "'b'", "'ab'", "'ä'", "'k'", "'c'", "''"};
    auto number = [&] { return QString::number(pick(14) - 2); };
    int answered = 0;
    for (int i = 0; i < 200; ++i) {
        if (i % 40 == 20) {
            model->setMode(mDesign);
            CKTBFieldSchema *cat = table->schema()->fieldSchemaList()->findField(QStringLiteral("Cat"));
            cat->setCaseSensitive(!cat->caseSensitive());
            model->setMode(mOperating);
        }
        if (i % 7 == 3) {
            // A change between the selects: a value, a null, a new record or a deletion.
            IKTBRecord *r = table->records(pick(table->recordCount()));
            switch (pick(5)) {
            case 0: r->setAsString(QStringLiteral("Cat"), QString::fromUtf8(cats[pick(8)])); break;
            case 1: r->setValue(QStringLiteral("Qty"), QVariant(pick(12) - 1)); break;
            case 2: r->setValue(pick(2) ? QStringLiteral("Qty") : QStringLiteral("Cat"), QVariant()); break;
            case 3: {
                IKTBRecord *added = table->newRecord();
                added->setAsString(QStringLiteral("Cat"), QString::fromUtf8(cats[pick(8)]));
                added->setValue(QStringLiteral("Qty"), QVariant(pick(12) - 1));
                table->insert(pick(table->recordCount()), added);
                added->Release();
                break;
            }
            default: r->Delete(); break;
            }
            r->Release();
        }
        const QString cat = QString::fromUtf8(constants[pick(8)]);
        QString text;
        switch (pick(6)) {
        case 0: text = QStringLiteral("select * from T where Cat = %1").arg(cat); break;
        case 1: text = QStringLiteral("select ID, Qty from T where Qty = %1").arg(number()); break;
        case 2:
            text = QStringLiteral("select * from T where (Cat = %1) and (Qty >= %2) and (Qty <= %3)")
                       .arg(cat, number(), number());
            break;
        case 3: text = QStringLiteral("select ID from T where (%2 < Qty) and (%1 = Cat)").arg(cat, number()); break;
        case 4:
            text = QStringLiteral("Declare @c : edtString; @c = %1; select ID, Cat from T where (Cat = @c) and (Qty > %2)")
                       .arg(cat, number());
            break;
        default:
            text = QStringLiteral("Declare @n : edtInteger; @n = %1; select ID from T where (Qty = @n) and (Qty <= %2)")
                       .arg(number(), number());
            break;
        }
        const QByteArray statement = text.toUtf8();
        ktbSetFieldLookupsEnabled(false);
        ktbSetKeptConditionsEnabled(false);
        Rows scanned;
        const Raised e = raised([&] { scanned = select(statement.constData()); });
        ktbSetFieldLookupsEnabled(true);
        ktbSetKeptConditionsEnabled(true);
        ASSERT_TRUE(e.message.isEmpty()) << e.message.toStdString() << " " << statement.constData();
        EXPECT_EQ(select(statement.constData()), scanned) << statement.constData();
        answered += scanned.empty() ? 0 : 1;
    }
    EXPECT_GT(answered, 100);
}

// A condition kept from an earlier run of its text binds its names as a fresh compile would: a
// function registered under a field's name, and dropped again, takes the name over and gives it
// back, as does a period in design.
TEST_F(SqlModel, AKeptConditionBindsItsNamesAsAFreshCompile)
{
    build(kRows);
    const char *text = "select ID from T where Qty = 3";
    auto fresh = [&] {
        ktbSetKeptConditionsEnabled(false);
        Rows rows = select(text);
        ktbSetKeptConditionsEnabled(true);
        return rows;
    };
    EXPECT_EQ(select(text), Rows({"2"}));
    EXPECT_EQ(select(text), Rows({"2"}));
    Three *three = new Three("Qty");
    three->AddRef();
    IKXPFunctionCenter *center = model->engineObj()->functionCenter();
    center->Register(static_cast<IKXPFunction *>(three));
    const Rows shadowed = fresh();
    EXPECT_EQ(shadowed.size(), kRows.size()); // 3 = 3 for every record
    EXPECT_EQ(select(text), shadowed);
    center->unregister(static_cast<IKXPFunction *>(three));
    center->Release();
    three->Release();
    EXPECT_EQ(select(text), Rows({"2"}));
    // Through a design period Qty becomes a text, which the integer 3 cannot be compared with.
    model->setMode(mDesign);
    table->schema()->fieldSchemaList()->findField(QStringLiteral("Qty"))->setDataType(dtString);
    model->setMode(mOperating);
    Rows kept, again;
    const Raised keptRaised = raised([&] { kept = select(text); });
    const Raised freshRaised = raised([&] { again = fresh(); });
    EXPECT_EQ(keptRaised.message, freshRaised.message);
    EXPECT_EQ(kept, again);
}

} // namespace ktbsqlselect_test
