// Every operator and function family over fields, and functions declared from texts, in each
// place a query or the model names an expression: a where condition, a select column, an
// aggregate argument, an update value, an order by and a model expression. SQLite computes the
// same over the same rows.
#include "ktbsqltestmodel.h"
#include "ktbrecordinterfaces.h"
#include "kxpengineinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "kxpinterfaces.h"
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <sqlite3.h>
#include <string>
#include <vector>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsqloperators_test {

using namespace ktbsqltest;
using Cells = std::vector<QString>;

// A value's type by letter: I Integer, L Int64, F Float, D DateTime, S String, B Boolean.
struct TypeInfo {
    char letter;
    uint8_t expr;  // the expression type code
    int field;     // the data type of a select column of that type
    const char *target; // the field an update writes
};
const TypeInfo kTypes[] = {
    {'I', edtInteger, dtLongInt, "UI"}, {'L', edtInt64, dtInt64, "UL"},    {'F', edtFloat, dtDouble, "UF"},
    {'D', edtDateTime, dtDateTime, "UD"}, {'S', edtString, dtText, "US"}, {'B', edtBoolean, dtBoolean, "UB"},
};
const TypeInfo &typeOf(char letter)
{
    for (const TypeInfo &t : kTypes)
        if (t.letter == letter)
            return t;
    ADD_FAILURE() << "no type " << letter;
    return kTypes[0];
}

// One value as both sides print it: "~" for null and for an empty text (an empty text is null
// to the engine), integers exactly, floats to 12 digits, Booleans as 1 and 0.
QString floatText(double v) { return QString::number(v, 'g', 12); }

QString engineText(CKTBRecord *r, CKTBFieldSchema *fs, char type)
{
    if (r->isFieldNull(fs))
        return QStringLiteral("~");
    switch (type) {
    case 'I':
    case 'L': return QString::number(r->fieldAsInt64(fs));
    case 'F':
    case 'D': return floatText(r->fieldAsFloat(fs));
    case 'B': return r->fieldAsBoolean(fs) ? QStringLiteral("1") : QStringLiteral("0");
    default: {
        const QString s = r->fieldAsVariant(fs).toString();
        return s.isEmpty() ? QStringLiteral("~") : s;
    }
    }
}

QString engineText(IKXPData *v, char type)
{
    if (!v || v->isNull())
        return QStringLiteral("~");
    switch (type) {
    case 'I':
    case 'L': return QString::number(v->asInt64());
    case 'F':
    case 'D': return floatText(v->asFloat());
    case 'B': return v->asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    default: return v->asString().isEmpty() ? QStringLiteral("~") : v->asString();
    }
}

QString sqliteText(sqlite3_stmt *s, int column, char type)
{
    if (sqlite3_column_type(s, column) == SQLITE_NULL)
        return QStringLiteral("~");
    switch (type) {
    case 'I':
    case 'L': return QString::number(qint64(sqlite3_column_int64(s, column)));
    case 'F':
    case 'D': return floatText(sqlite3_column_double(s, column));
    case 'B': return sqlite3_column_int64(s, column) ? QStringLiteral("1") : QStringLiteral("0");
    default: {
        const QString t = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)));
        return t.isEmpty() ? QStringLiteral("~") : t;
    }
    }
}

// The rows, as the engine's table T and SQLite's table T hold them. Null cells are null in both.
struct Row {
    QVariant cat, qty, big, price, flag, due;
};
const Row kRows[] = {
    {"ab", 17, qint64(5000000000LL), 2.5, true, 45351.25},
    {"cd", -5, qint64(-7), -1.25, false, 36526.0},
    {"ab", 4, qint64(2147483648LL), 10.0, true, 45658.5},
    {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
    {"xyz", 7, qint64(3), 0.5, false, 44000.0},
};

// Operand sets, one per declared type: the field, a constant and an expression over the field.
// With ANSI nulls off the engine reads a null operand through its getter (0, '' or false); the
// SQLite texts say so with coalesce. `raw` is the operand as it is, for the families that see
// nulls themselves ("=", Coalesce, IsNull, Iif's values, the casts).
struct Operand {
    const char *engine, *sqlite, *raw;
};
struct OperandSet {
    char type;
    const char *constant, *constantSql; // the other operand of comparisons and the like
    const char *list, *listSql;         // a list for In
    Operand operands[3];
};
const OperandSet kSets[] = {
    {'I', "7", "7", "[17, -5]", "(17, -5)",
     {{"Qty", "coalesce(Qty, 0)", "Qty"}, {"12", "12", "12"}, {"(Qty * 2 + 1)", "(coalesce(Qty, 0) * 2 + 1)", nullptr}}},
    {'L', "5000000000", "5000000000", "[5000000000, 3]", "(5000000000, 3)",
     {{"Big", "coalesce(Big, 0)", "Big"}, {"5000000001", "5000000001", "5000000001"}, {"(Big - 3)", "(coalesce(Big, 0) - 3)", nullptr}}},
    {'F', "2.5", "2.5", "[2.5, 0.5]", "(2.5, 0.5)",
     {{"Price", "coalesce(Price, 0)", "Price"}, {"0.75", "0.75", "0.75"}, {"(Price * 2)", "(coalesce(Price, 0) * 2)", nullptr}}},
    {'D', "EncodeDate(2024, 1, 1)", "45292", nullptr, nullptr,
     {{"Due", "coalesce(Due, 0)", "Due"}, {"EncodeDate(2024, 2, 29)", "45351", "45351"}, {"(Due + 0.5)", "(coalesce(Due, 0) + 0.5)", nullptr}}},
    {'S', "'cd'", "'cd'", "['ab', 'xyz']", "('ab', 'xyz')",
     {{"Cat", "coalesce(Cat, '')", "Cat"}, {"'abc'", "'abc'", "'abc'"}, {"(Cat + 'x')", "(coalesce(Cat, '') || 'x')", nullptr}}},
    {'B', "True", "1", nullptr, nullptr,
     {{"Flag", "coalesce(Flag, 0)", "Flag"}, {"False", "0", "0"}, {"(Qty > 5)", "(coalesce(Qty, 0) > 5)", nullptr}}},
};

// An operation over the operands of the listed sets: {a} the operand (in SQLite {a} as the
// engine reads it, {a?} as it is), {c} the set's constant, {l} its list. The result has the
// type given, '=' for the operand's. Sets "-" take the texts as they are.
struct Operation {
    const char *sets;
    const char *engine, *sqlite;
    char result;
};
const Operation kOperations[] = {
    // Arithmetic, the constant on either side.
    {"ILF", "{a} + 3", "{a} + 3", '='},
    {"ILF", "3 - {a}", "3 - {a}", '='},
    {"ILF", "{a} * 3", "{a} * 3", '='},
    {"ILF", "{a} / 4", "{a} / 4.0", 'F'},
    {"IL", "{a} div 3", "{a} / 3", '='},
    {"IL", "{a} mod 7", "{a} % 7", 'I'},
    {"ILF", "(-{a})", "(-{a})", '='},
    {"ILF", "{a} ^ 2", "({a}) * ({a})", 'F'},
    {"ILF", "{a}%", "({a}) / 100.0", 'F'},
    {"D", "{a} + 2", "{a} + 2", 'D'},
    {"D", "{a} - {c}", "{a} - {c}", 'F'},
    {"-", "Qty + Big", "coalesce(Qty, 0) + coalesce(Big, 0)", 'L'},
    {"-", "Big - Qty", "coalesce(Big, 0) - coalesce(Qty, 0)", 'L'},
    {"-", "Qty * Price", "coalesce(Qty, 0) * coalesce(Price, 0)", 'F'},
    {"-", "Qty + Null", "coalesce(Qty, 0)", 'I'},
    // Comparison: "=" and "<>" see nulls, the order tests read them as the getters do.
    {"ILFDSB", "{a} = {c}", "{a?} IS {c}", 'B'},
    {"ILFDSB", "{a} <> {c}", "{a?} IS NOT {c}", 'B'},
    {"ILFDS", "{a} > {c}", "{a} > {c}", 'B'},
    {"ILFDS", "{a} >= {c}", "({a} > {c} OR {a?} IS {c})", 'B'},
    {"ILFDS", "{a} < {c}", "{a} < {c}", 'B'},
    {"ILFDS", "{a} <= {c}", "({a} < {c} OR {a?} IS {c})", 'B'},
    {"ILFS", "{a} in {l}", "{a} IN {l}", 'B'},
    {"ILFDSB", "{a} is Null", "{a?} IS NULL", 'B'},
    {"-", "Qty = Big", "Qty IS Big", 'B'},
    {"-", "Qty < Price", "coalesce(Qty, 0) < coalesce(Price, 0)", 'B'},
    {"-", "Null = Qty", "Qty IS NULL", 'B'},
    {"-", "Cat <> Null", "Cat IS NOT NULL", 'B'},
    // Text.
    {"S", "{a} + 'x'", "{a} || 'x'", 'S'},
    {"S", "'x' + {a}", "'x' || {a}", 'S'},
    {"-", "Cat + Cat", "coalesce(Cat, '') || coalesce(Cat, '')", 'S'},
    {"S", "{a} like 'a%'", "{a} LIKE 'a%'", 'B'},
    {"S", "UpperCase({a})", "upper({a})", 'S'},
    {"S", "Length({a})", "length({a})", 'I'},
    {"S", "Copy({a}, 2, 2)", "substr({a}, 2, 2)", 'S'},
    {"S", "Pos('b', {a})", "instr({a}, 'b')", 'I'},
    {"S", "Replace({a}, 'b', 'q')", "replace({a}, 'b', 'q')", 'S'},
    {"S", "SameText({a}, 'AB')", "upper({a}) = 'AB'", 'B'},
    {"I", "IntToStr({a})", "CAST({a} AS TEXT)", 'S'},
    // Logical, and the bitwise members of the same names.
    {"B", "{a} and (Price > 0)", "({a} AND coalesce(Price, 0) > 0)", 'B'},
    {"B", "{a} or (Qty < 0)", "({a} OR coalesce(Qty, 0) < 0)", 'B'},
    {"B", "not {a}", "NOT {a}", 'B'},
    {"B", "{a} xor (Qty > 5)", "(({a}) <> (coalesce(Qty, 0) > 5))", 'B'},
    {"-", "Flag and (Big > 0)", "(coalesce(Flag, 0) AND coalesce(Big, 0) > 0)", 'B'},
    {"I", "{a} and 6", "({a} & 6)", 'I'},
    {"I", "{a} or 6", "({a} | 6)", 'I'},
    {"I", "{a} xor 6", "(({a} | 6) - ({a} & 6))", 'I'},
    {"I", "{a} shl 2", "({a} << 2)", 'I'},
    {"L", "{a} 64And 6", "({a} & 6)", 'L'},
    // Mathematical.
    {"ILF", "Abs({a})", "abs({a})", '='},
    {"ILF", "Sqr({a})", "({a}) * ({a})", 'F'},
    {"F", "Trunc({a})", "CAST({a} AS INTEGER)", 'I'},
    {"F", "Ceil({a})", "ceil({a})", 'I'},
    {"F", "Floor({a})", "floor({a})", 'I'},
    {"F", "Frac({a})", "({a}) - CAST({a} AS INTEGER)", 'F'},
    // Statistical: null operands are left out.
    {"ILF", "Max({a}, {c})", "coalesce(max({a?}, {c}), {c})", '='},
    {"ILF", "Min({a}, {c})", "coalesce(min({a?}, {c}), {c})", '='},
    {"ILF", "Sum({a}, {c})", "coalesce({a?}, 0) + {c}", '='},
    {"ILF", "Average({a}, {c})", "(coalesce({a?}, 0) + {c}) * 1.0 / (CASE WHEN {a?} IS NULL THEN 1 ELSE 2 END)", 'F'},
    // Conditional, null-tolerant, coalesce, casts and lists.
    {"ILFS", "Iif({a} > {c}, 1, 2)", "iif({a} > {c}, 1, 2)", 'I'},
    {"ILFS", "Iif(Flag, {a}, {c})", "iif(coalesce(Flag, 0), {a?}, {c})", '='},
    {"ILS", "Case({a}, {c}, 1, 2)", "iif({a?} IS {c}, 1, 2)", 'I'},
    {"-", "Iif(Null, Qty, 7)", "7", 'I'},
    {"I", "NullOrEqual({a}, {c})", "({a?} IS NULL OR {a?} = {c})", 'B'},
    {"S", "NullOrEqual({a}, {c})", "(coalesce({a?}, '') = '' OR {a?} = {c})", 'B'},
    {"ILFS", "Coalesce({a}, {c})", "coalesce({a?}, {c})", '='},
    {"-", "Coalesce(Null, Big)", "Big", 'L'},
    {"ILFDSB", "IsNull({a})", "{a?} IS NULL", 'B'},
    {"IL", "CastFloat({a})", "CAST({a?} AS REAL)", 'F'},
    {"I", "CastString({a})", "CAST({a?} AS TEXT)", 'S'},
    {"IF", "GetListItem(List({a}, {c}), 0)", "{a?}", '='},
    // Date and time.
    {"D", "YearOf({a})", "CAST(strftime('%Y', {a?} + 2415018.5) AS INTEGER)", 'I'},
    {"D", "MonthOf({a})", "CAST(strftime('%m', {a?} + 2415018.5) AS INTEGER)", 'I'},
    {"D", "DayOf({a} + 1.5)", "CAST(strftime('%d', {a} + 1.5 + 2415018.5) AS INTEGER)", 'I'},
    {"D", "IncDay({a}, 3)", "{a} + 3", 'D'},
};

// What every case refuses, by hand: no member fits, or a null divisor reads as 0.
const struct {
    const char *text;
    const char *message;
} kRefused[] = {
    {"Price mod 2", "Function [mod] parameter does not match"},
    {"Null mod 7", "Function [mod] parameter does not match"},
    {"IntToStr(Big)", "Function [IntToStr] parameter does not match"},
    {"Flag > False", "Function [>] parameter does not match"},
    {"Cat + 1", "Function [+] parameter does not match"},
    {"Big mod Qty", "Divide by Zero"},
};

// SQLite over the same rows, in memory.
class Oracle {
public:
    Oracle()
    {
        sqlite3_open(":memory:", &m_db);
        exec("CREATE TABLE T (ID INTEGER, Cat TEXT, Qty INTEGER, Big INTEGER, Price REAL, Flag INTEGER, Due REAL)");
        int id = 0;
        for (const Row &r : kRows) {
            auto cell = [](const QVariant &v) {
                if (!v.isValid())
                    return QStringLiteral("NULL");
                if (v.type() == QVariant::String)
                    return QStringLiteral("'%1'").arg(v.toString());
                if (v.type() == QVariant::Bool)
                    return QString::number(v.toBool() ? 1 : 0);
                return v.type() == QVariant::Double ? floatText(v.toDouble()) : v.toString();
            };
            exec(QStringLiteral("INSERT INTO T VALUES (%1, %2, %3, %4, %5, %6, %7)")
                     .arg(id++)
                     .arg(cell(r.cat), cell(r.qty), cell(r.big), cell(r.price), cell(r.flag), cell(r.due))
                     .toStdString());
        }
    }
    ~Oracle() { sqlite3_close(m_db); }
    Oracle(const Oracle &) = delete;
    Oracle &operator=(const Oracle &) = delete;

    // Every row of a query, its columns printed by the given types.
    std::vector<QString> rows(const QString &sql, const char *types)
    {
        std::vector<QString> out;
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "SQLite: " << sqlite3_errmsg(m_db) << " in " << sql.toStdString();
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList cells;
            for (int c = 0; types[c]; ++c)
                cells << sqliteText(s, c, types[c]);
            out.push_back(cells.join(QLatin1Char('|')));
        }
        sqlite3_finalize(s);
        return out;
    }

private:
    void exec(const std::string &sql) { ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    sqlite3 *m_db = nullptr;
};

// The engine's table T with the rows above, and a field of each type for updates to write.
struct OperatorModel : SqlModel {
    void SetUp() override
    {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        table = db->tableList()->newTable(0);
        table->setName(QStringLiteral("T"));
        CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
        const struct {
            const char *name;
            int kind, type;
        } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"Cat", fkNormalData, dtString},  {"Qty", fkNormalData, dtLongInt},
                    {"Big", fkNormalData, dtInt64},  {"Price", fkNormalData, dtDouble}, {"Flag", fkNormalData, dtBoolean},
                    {"Due", fkNormalData, dtDateTime}, {"UI", fkNormalData, dtLongInt}, {"UL", fkNormalData, dtInt64},
                    {"UF", fkNormalData, dtDouble},  {"UD", fkNormalData, dtDateTime}, {"US", fkNormalData, dtString},
                    {"UB", fkNormalData, dtBoolean}};
        for (const auto &def : defs) {
            CKTBFieldSchema *fs = fields->insertField(fields->count(), def.kind);
            fs->setFieldName(QString::fromLatin1(def.name));
            fs->setDataType(def.type);
        }
        db->tableList()->add(table);
        table->Release();
        model->setMode(mLoading);
        for (const Row &row : kRows) {
            IKTBRecord *r = table->newRecord();
            const struct {
                const char *name;
                const QVariant &value;
            } cells[] = {{"Cat", row.cat}, {"Qty", row.qty}, {"Big", row.big}, {"Price", row.price}, {"Flag", row.flag}};
            for (const auto &cell : cells)
                if (cell.value.isValid())
                    r->setValue(QString::fromLatin1(cell.name), cell.value);
            if (row.due.isValid())
                r->setAsFloat(QStringLiteral("Due"), row.due.toDouble());
            table->append(r);
            r->Release();
        }
        model->setMode(mOperating);
    }

    // The rows of a select, its columns printed by the given types; the message of a failure.
    std::vector<QString> engineRows(const QString &text, const char *types, QString *failure = nullptr,
                                    int *firstType = nullptr)
    {
        std::vector<QString> out;
        IKTBTable *result = nullptr;
        const Raised r = raised([&] { result = sql(text.toUtf8().constData()); });
        if (!r.message.isEmpty() || !result) {
            if (failure)
                *failure = r.message.isEmpty() ? QStringLiteral("no result") : r.message;
            return out;
        }
        CKTBTable *t = dynamic_cast<CKTBTable *>(result);
        CKTBTableSchema *schema = t->schema();
        if (firstType)
            *firstType = schema->fieldCount() > 1 ? schema->fieldSchemaAt(1)->dataType() : -1;
        for (int i = 0; i < t->recordCount(); ++i) {
            QStringList cells;
            for (int c = 0; types[c] && c < schema->fieldCount(); ++c)
                cells << engineText(t->recordAt(i), schema->fieldSchemaAt(c), types[c]);
            out.push_back(cells.join(QLatin1Char('|')));
        }
        result->Release();
        return out;
    }

    Oracle oracle;
};

QString fill(QString text, const OperandSet &set, const Operand &operand, bool sqlite)
{
    if (sqlite) {
        text.replace(QLatin1String("{a?}"), QLatin1String(operand.raw ? operand.raw : operand.sqlite));
        text.replace(QLatin1String("{a}"), QLatin1String(operand.sqlite));
        text.replace(QLatin1String("{c}"), QLatin1String(set.constantSql));
        if (set.listSql)
            text.replace(QLatin1String("{l}"), QLatin1String(set.listSql));
    } else {
        text.replace(QLatin1String("{a}"), QLatin1String(operand.engine));
        text.replace(QLatin1String("{c}"), QLatin1String(set.constant));
        if (set.list)
            text.replace(QLatin1String("{l}"), QLatin1String(set.list));
    }
    return text;
}

struct Case {
    QString engine, sqlite;
    char type;
};

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const Operation &op : kOperations) {
        if (op.sets[0] == '-') {
            cases.push_back({QLatin1String(op.engine), QLatin1String(op.sqlite), op.result});
            continue;
        }
        for (const char *s = op.sets; *s; ++s) {
            const OperandSet *set = nullptr;
            for (const OperandSet &candidate : kSets)
                if (candidate.type == *s)
                    set = &candidate;
            if (!set) {
                ADD_FAILURE() << "no operand set " << *s;
                continue;
            }
            for (const Operand &operand : set->operands)
                cases.push_back({fill(QLatin1String(op.engine), *set, operand, false),
                                 fill(QLatin1String(op.sqlite), *set, operand, true),
                                 op.result == '=' ? set->type : op.result});
        }
    }
    return cases;
}

void releaseResult(IKTBTable *result)
{
    if (result)
        result->Release();
}

// A where condition of the case's type.
QString condition(const QString &text, char type, bool sqlite)
{
    switch (type) {
    case 'B': return text;
    case 'S': return QStringLiteral("%1(%2) > 2").arg(sqlite ? "length" : "Length", text);
    case 'D': return QStringLiteral("(%1) > 44000").arg(text);
    default: return QStringLiteral("(%1) > 2").arg(text);
    }
}

// The case in each place: a select column (typed by the expression), a model expression of
// each record, a where condition, an order by, an update value and, for numbers, aggregates.
void checkEveryPlace(OperatorModel &m, const Case &c)
{
    Oracle &oracle = m.oracle;
    CKTBTable *table = m.table;
    SCOPED_TRACE(c.engine.toStdString() + "  vs SQLite  " + c.sqlite.toStdString());
    const TypeInfo &type = typeOf(c.type);
    const char idAnd[] = {'I', c.type, 0};
    const std::vector<QString> expected =
        oracle.rows(QStringLiteral("select ID, %1 from T order by ID").arg(c.sqlite), idAnd);

    // A select column, with the column typed by the expression.
    QString failure;
    int columnType = -1;
    EXPECT_EQ(m.engineRows(QStringLiteral("select ID, %1 As R from T").arg(c.engine), idAnd, &failure, &columnType),
              expected)
        << "select column: " << failure.toStdString();
    EXPECT_EQ(columnType, type.field) << "select column type";

    // A model expression of each record.
    std::vector<QString> model;
    for (int i = 0; i < table->recordCount(); ++i) {
        CKTBRecord *record = table->recordAt(i);
        const Raised r = raised([&] {
            IKXPData *v = record->evalExpr(c.engine);
            EXPECT_EQ(v ? int(v->dataType()) : -1, int(type.expr)) << "model expression type";
            model.push_back(QStringLiteral("%1|%2").arg(record->fieldAsInt64(int32_t(0))).arg(engineText(v, c.type)));
            if (v)
                v->Release();
        });
        if (!r.message.isEmpty())
            model.push_back(r.message);
    }
    EXPECT_EQ(model, expected) << "model expression";

    // A where condition.
    EXPECT_EQ(m.engineRows(QStringLiteral("select ID from T where %1").arg(condition(c.engine, c.type, false)), "I"),
              oracle.rows(QStringLiteral("select ID from T where %1 order by ID").arg(condition(c.sqlite, c.type, true)),
                          "I"))
        << "where";

    // Order by the computed column, ties by ID.
    EXPECT_EQ(m.engineRows(QStringLiteral("select ID, %1 As R from T order by R, ID").arg(c.engine), "I"),
              oracle.rows(QStringLiteral("select ID from T order by coalesce(NULL, %1), ID").arg(c.sqlite), "I"))
        << "order by";

    // An update value, read back from the field of the type.
    const QString update = QStringLiteral("update T set %1 = %2").arg(QLatin1String(type.target), c.engine);
    EXPECT_EQ(raised([&] { releaseResult(m.sql(update.toUtf8().constData())); }).message, QString()) << "update value";
    EXPECT_EQ(m.engineRows(QStringLiteral("select ID, %1 from T").arg(QLatin1String(type.target)), idAnd), expected)
        << "update value";

    // Aggregate arguments of the numeric results, one group per Cat.
    if (c.type == 'I' || c.type == 'L' || c.type == 'F') {
        const char types[] = {'S', c.type, c.type, c.type, 'F', 'I', 0};
        std::vector<QString> grouped = m.engineRows(
            QStringLiteral("select Cat, Sum(%1) As S, Max(%1) As M, Min(%1) As N, Average(%1) As A, Count(%1) As C "
                           "from T group by Cat")
                .arg(c.engine),
            types);
        std::sort(grouped.begin(), grouped.end());
        std::vector<QString> want = oracle.rows(
            QStringLiteral("select Cat, sum(%1), max(%1), min(%1), avg(%1), count(%1) from T group by Cat").arg(c.sqlite),
            types);
        std::sort(want.begin(), want.end());
        EXPECT_EQ(grouped, want) << "aggregate arguments";
    }
}

TEST_F(OperatorModel, OperatorsOverBoundFields)
{
    ASSERT_EQ(engineRows(QStringLiteral("select ID from T"), "I"), oracle.rows(QStringLiteral("select ID from T"), "I"));
    for (const Case &c : allCases())
        checkEveryPlace(*this, c);
    for (const auto &r : kRefused) {
        const QString text = QString::fromLatin1(r.text);
        const QString message = QString::fromLatin1(r.message);
        for (const QString &statement : {QStringLiteral("select %1 As R from T"), QStringLiteral("update T set UF = %1")})
            EXPECT_EQ(raised([&] { releaseResult(sql(statement.arg(text).toUtf8().constData())); }).message, message)
                << r.text;
        EXPECT_EQ(raised([&] { table->recordAt(3)->evalExpr(text); }).message, message) << r.text;
    }
}

// User functions declared from texts, one per parameter type: they compute nothing, so a call
// is null and Coalesce falls back to a field of the function's result type.
const struct UserFunction {
    const char *name;
    char type;             // of the parameter and the result
    const char *fallback;  // a field of that type
} kUserFunctions[] = {
    {"UsrInt", 'I', "Qty"}, {"UsrBig", 'L', "Big"}, {"UsrFlt", 'F', "Price"}, {"UsrTxt", 'S', "Cat"}, {"UsrBool", 'B', "Flag"},
};

// The arguments, each with its declared type: fields, constants and expressions over fields.
const struct {
    const char *text;
    char type;
} kUserArguments[] = {
    {"Qty", 'I'},        {"Big", 'L'},          {"Price", 'F'},        {"Due", 'D'},        {"Cat", 'S'},
    {"Flag", 'B'},       {"12", 'I'},           {"5000000001", 'L'},   {"0.75", 'F'},       {"'abc'", 'S'},
    {"True", 'B'},       {"(Qty * 2 + 1)", 'I'}, {"(Big - 3)", 'L'},   {"(Price * 2)", 'F'}, {"(Cat + 'x')", 'S'},
    {"(Qty > 5)", 'B'},
};

// Whether a value of the declared type may be passed for a parameter of the wanted type, by
// the language's widenings: Integer to Int64 and Float, Int64 and DateTime to Float.
bool widens(char actual, char wanted)
{
    if (actual == wanted)
        return true;
    switch (wanted) {
    case 'L': return actual == 'I';
    case 'F': return actual == 'I' || actual == 'L' || actual == 'D';
    default: return false;
    }
}

// The user functions in the model's function centre while the test runs.
struct UserFunctionsOverBoundFields : OperatorModel {
    IKXPFunctionCenter *center = nullptr;
    std::vector<IKXPFunction *> functions;

    void SetUp() override
    {
        OperatorModel::SetUp();
        IKXPEngine *engine = model->engineObj();
        center = engine->functionCenter();
        for (const UserFunction &f : kUserFunctions) {
            const int code = typeOf(f.type).expr;
            IKXPFunction *function = engine->createDynamicFunction(QString::fromLatin1(f.name), QStringLiteral("Mine"),
                                                                   QString::number(code), code, 0, QStringLiteral("a"));
            center->Register(function);
            functions.push_back(function);
        }
    }
    void TearDown() override
    {
        for (IKXPFunction *function : functions) {
            center->unregister(function);
            function->Release();
        }
        center->Release();
    }
};

TEST_F(UserFunctionsOverBoundFields, MatchEachArgumentByItsDeclaredType)
{
    for (const UserFunction &f : kUserFunctions) {
        for (const auto &a : kUserArguments) {
            const QString call = QStringLiteral("%1(%2)").arg(QLatin1String(f.name), QLatin1String(a.text));
            if (widens(a.type, f.type)) {
                // The call is null on every row: Coalesce answers the fallback, or IsNull true.
                if (f.type == 'B')
                    checkEveryPlace(*this, {QStringLiteral("IsNull(%1)").arg(call), QStringLiteral("1"), 'B'});
                else
                    checkEveryPlace(*this, {QStringLiteral("Coalesce(%1, %2)").arg(call, QLatin1String(f.fallback)),
                                            QLatin1String(f.fallback), f.type});
                continue;
            }
            SCOPED_TRACE(call.toStdString());
            const QString message = QStringLiteral("Function [%1] parameter does not match").arg(QLatin1String(f.name));
            // A where clause says where the failure is.
            const struct {
                const char *statement, *prefix;
            } statements[] = {
                {"select ID, %1 As R from T", ""},
                {"select ID from T where IsNull(%1)", "Where condition valid, "},
                {"select ID, %1 As R from T order by R, ID", ""},
                {"update T set UF = Coalesce(%1, 0)", ""},
                {"select Cat, Count(%1) As C from T group by Cat", ""},
            };
            for (const auto &st : statements) {
                const QString text = QString::fromLatin1(st.statement).arg(call);
                EXPECT_EQ(raised([&] { releaseResult(sql(text.toUtf8().constData())); }).message,
                          QLatin1String(st.prefix) + message)
                    << st.statement;
            }
            EXPECT_EQ(raised([&] { table->recordAt(0)->evalExpr(call); }).message, message) << "model expression";
        }
    }
}

} // namespace ktbsqloperators_test
