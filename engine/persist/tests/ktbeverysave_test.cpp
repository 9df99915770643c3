// Every form a model is saved in opens again on every road that reads it with the data the model
// held, or the save refuses and says why: long texts in a string field of no declared length,
// nested tables one to three levels deep, dates handed over as Qt dates, and characters that a
// form cannot carry.
#include "kdatetime.h"
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTime>
#include <cmath>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbeverysave_test {

namespace {
using ktbtest::SaveForm;
using ktbtest::LoadRoad;

CKTBFieldSchema *addField(CKTBTableSchema *schema, int kind, const QString &name, int type)
{
    CKTBFieldSchema *fs = schema->fieldSchemaList()->insertField(-1, kind);
    fs->setFieldName(name);
    fs->setDataType(type);
    return fs;
}

CKTBRecord *appendRecord(CKTBTable *t)
{
    CKTBRecord *r = t->createRecord();
    t->attachRecord(-1, r);
    r->Release();
    return r;
}

// One line per record, values joined by "|", each nested table's records below its owner's line,
// indented one step further. Dates and doubles as whole milliseconds and 17 digits, so that a
// value read back from its text compares equal when it is the same to the millisecond.
void dumpRecords(CKTBTable *table, const QString &indent, QStringList &out)
{
    CKTBTableSchema *schema = table->schema();
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        QStringList values;
        QList<CKTBFieldSchema *> nested;
        for (int f = 0; f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
            if (fs->fieldKind() == fkNestedTable) {
                nested << fs;
                continue;
            }
            if (record->isFieldNull(fs)) {
                values << QStringLiteral("<null>");
                continue;
            }
            switch (fs->dataType()) {
            case dtDateTime:
                values << QStringLiteral("day ms %1").arg(std::llround(record->fieldAsFloat(fs) * 86400000.0));
                break;
            case dtDouble:
            case dtDecimal: values << QString::number(record->fieldAsFloat(fs), 'g', 17); break;
            default: values << record->fieldAsString(fs); break;
            }
        }
        out << indent + values.join(QLatin1Char('|'));
        for (CKTBFieldSchema *fs : nested) {
            CKTBTable *inner = record->nestedTable(fs);
            out << indent + QStringLiteral("  %1: %2 records").arg(fs->fieldName()).arg(inner ? inner->recordCount() : -1);
            if (inner)
                dumpRecords(inner, indent + QStringLiteral("    "), out);
        }
    }
}

// Without records: the tables and their fields' remarks alone.
QString dumpData(CKTBModel *m, bool records = true)
{
    QStringList out;
    for (CKTBDatabase *db : m->databaseList()) {
        if (!db->displayName().isEmpty())
            out << QStringLiteral("display name of %1: %2").arg(db->name(), db->displayName());
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            out << QStringLiteral("table %1.%2").arg(db->name(), table->name());
            if (!table->schema()->remark().isEmpty())
                out << QStringLiteral("  remark of %1: %2").arg(table->name(), table->schema()->remark());
            for (int f = 0; f < table->schema()->fieldCount(); ++f) {
                CKTBFieldSchema *fs = table->schema()->fieldSchemaAt(f);
                if (!fs->remark().isEmpty())
                    out << QStringLiteral("  remark of %1: %2").arg(fs->fieldName(), fs->remark());
            }
            if (records)
                dumpRecords(table, QStringLiteral("  "), out);
        }
    }
    return out.join(QLatin1Char('\n'));
}

struct ModelEverySaveReopens : ktbtest::ModelFixture {
    QTemporaryDir dir;

    // The texts a form's refusal must name; empty when the form must save.
    using Refusal = std::function<QStringList(const SaveForm &)>;
    // What the copy must hold when a form keeps less than the model (empty: what the model holds).
    using Kept = std::function<QString(const SaveForm &)>;

    // Table "Cases" of a database of its own: a key and one field of the type.
    CKTBTable *casesTable(int type, const char *fieldName = "V")
    {
        model->setMode(mDesign);
        CKTBDatabase *db = addDatabase(model, "Checks");
        CKTBTable *table = addTable(db, tkNormalTable, "Cases");
        field(table, fkPrimaryKey, "K", dtLongInt);
        field(table, fkNormalData, fieldName, type);
        return table;
    }

    // Order 1 of table "Orders" (a key and the nested table "Items": a key, and "Name" when asked)
    // of a database of its own, in loading mode: the table of its lines.
    CKTBTable *linesOfOneOrder(bool named)
    {
        model->setMode(mDesign);
        CKTBTable *orders = addTable(addDatabase(model, "Checks"), tkNormalTable, "Orders");
        field(orders, fkPrimaryKey, "ID", dtLongInt);
        CKTBTableSchema *items = field(orders, fkNestedTable, "Items", dtTable)->nestedTableSchema();
        addField(items, fkPrimaryKey, QStringLiteral("ID"), dtLongInt);
        if (named)
            addField(items, fkNormalData, QStringLiteral("Name"), dtString);
        model->setMode(mLoading);
        CKTBRecord *order = appendRecord(orders);
        order->storeInteger(orders->schema()->fieldSchemaAt(0), 1);
        return order->nestedTable(orders->schema()->fieldSchemaAt(1));
    }

    CKTBModel *target()
    {
        CKTBModel *m = makeModel(true);
        m->setMode(mOperating);
        return m;
    }

    void expectEverySaveReopens(const Refusal &refusal = Refusal(), const Kept &kept = Kept())
    {
        model->setMode(mOperating);
        const QString held = dumpData(model);
        const QString schemas = dumpData(model, false);
        int pairs = 0;
        for (const SaveForm &form : ktbtest::saveForms()) {
            const QString path = dir.filePath(form.fileName());
            QFile::remove(path);
            const QString saveError = ktbtest::raisedBy([&] { form.save(model, path); });
            const QStringList names = refusal ? refusal(form) : QStringList();
            if (!names.isEmpty()) {
                // The roads a refused form leaves are counted too, so that every pair is accounted for.
                for (const LoadRoad &road : ktbtest::loadRoads())
                    pairs += (road.reads & form.kind) ? 1 : 0;
                EXPECT_FALSE(saveError.isEmpty()) << form.what << ": saved what it cannot hold";
                for (const QString &name : names)
                    EXPECT_TRUE(saveError.contains(name))
                        << form.what << ": " << saveError.toStdString() << " names no " << name.toStdString();
                EXPECT_FALSE(QFileInfo::exists(path)) << form.what << ": a refused save leaves a file";
                continue;
            }
            ASSERT_TRUE(saveError.isEmpty()) << form.what << ": " << saveError.toStdString();
            const QString expected = kept ? kept(form) : held;
            for (const LoadRoad &road : ktbtest::loadRoads()) {
                if (!(road.reads & form.kind))
                    continue;
                ++pairs;
                const std::string where = std::string(form.what) + " / " + road.what;
                CKTBModel *copy = target();
                const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
                EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
                if (error.isEmpty()) {
                    EXPECT_EQ(dumpData(copy, !road.schemasOnly), road.schemasOnly ? schemas : expected) << where;
                }
                copy->Release();
            }
        }
        EXPECT_EQ(pairs, ktbtest::kEveryPair);
    }
};

QString repeated(const QString &piece, int length)
{
    QString out;
    while (out.size() < length)
        out += piece;
    out.truncate(length);
    return out;
}

// A day number worked out by hand: whole days after 1899-12-30 plus the time as a fraction.
double dayNumber(int days, int h, int m, int s, int ms = 0)
{
    return days + (((h * 60 + m) * 60 + s) * 1000 + ms) / 86400000.0;
}
} // namespace

// A string field of no declared length takes texts up to 65,535 characters; every form but the
// 8-bit one keeps them, and that one, whose short strings hold 255 bytes, refuses naming the field.
TEST_F(ModelEverySaveReopens, LongTextsInAStringFieldOfNoLength)
{
    CKTBTable *table = casesTable(dtString, "Note");
    ASSERT_EQ(table->schema()->fieldSchemaAt(1)->strLength(), 0);
    model->setMode(mLoading);
    row(table, {1, repeated(QStringLiteral("abcdefghij"), 256)});
    row(table, {2, repeated(QString::fromUtf8("钢筋 O'Brien, "), 65535)});
    row(table, {3, repeated(QStringLiteral("x"), 255)});
    expectEverySaveReopens([](const SaveForm &form) {
        return form.records == ktbtest::AnsiStreams ? QStringList{QStringLiteral("[Cases]"), QStringLiteral("[Note]")}
                                                   : QStringList();
    });
    // The length stays undeclared on every road.
    for (const LoadRoad &road : ktbtest::loadRoads()) {
        if (!(road.reads & ktbtest::SaveText))
            continue;
        CKTBModel *copy = target();
        road.load(copy, dir.filePath(QStringLiteral("saveAs_4")));
        CKTBTable *read = copy->databaseAt(copy->databaseCount() - 1)->tableList()->tableAt(0);
        EXPECT_EQ(read->schema()->fieldSchemaAt(1)->strLength(), 0) << road.what;
        copy->Release();
    }
}

// Orders hold items, items parts, parts bits: each level two records, each record a name of its
// own path. Every form keeps every level.
TEST_F(ModelEverySaveReopens, NestedTablesOneToThreeLevelsDeep)
{
    for (int depth = 1; depth <= 3; ++depth) {
        SCOPED_TRACE(depth);
        TearDown();
        SetUp();
        model->setMode(mDesign);
        CKTBDatabase *db = addDatabase(model, "Checks");
        CKTBTable *orders = addTable(db, tkNormalTable, "Orders");
        QList<CKTBTableSchema *> schemas{orders->schema()};
        const char *const levels[] = {"Items", "Parts", "Bits"};
        for (int level = 0; level <= depth; ++level) {
            CKTBTableSchema *schema = schemas.last();
            addField(schema, fkPrimaryKey, QStringLiteral("ID"), dtLongInt);
            addField(schema, fkNormalData, QStringLiteral("Name"), dtString);
            if (level < depth)
                schemas << addField(schema, fkNestedTable, QString::fromLatin1(levels[level]), dtTable)->nestedTableSchema();
        }
        model->setMode(mLoading);
        std::function<void(CKTBTable *, const QString &, int)> fill = [&](CKTBTable *t, const QString &path, int level) {
            for (int i = 1; i <= 2; ++i) {
                CKTBRecord *r = appendRecord(t);
                const QString name = path.isEmpty() ? QString::number(i) : path + QLatin1Char('.') + QString::number(i);
                r->storeInteger(t->schema()->fieldSchemaAt(0), i);
                r->storeString(t->schema()->fieldSchemaAt(1), name);
                if (level < depth)
                    fill(r->nestedTable(t->schema()->fieldSchemaAt(2)), name, level + 1);
            }
        };
        fill(orders, QString(), 0);
        const QString held = dumpData(model);
        // 2, 4, 8 and 16 records on the levels, the deepest named like 2.2.2.2.
        ASSERT_EQ(held.count(QStringLiteral(": 2 records")), 2 + (depth > 1 ? 4 : 0) + (depth > 2 ? 8 : 0));
        if (depth == 3)
            ASSERT_TRUE(held.contains(QStringLiteral("|2.2.2.2"))) << held.toStdString();
        expectEverySaveReopens();
    }
}

// Nested tables at the depths around the text forms' limits and far past them, one record a
// level, each named by its level: every form reopens each depth on every road, or its save
// refuses saying how deep the form goes, and then no deeper model saves in it either.
TEST_F(ModelEverySaveReopens, NestedTablesAtEveryDepth)
{
    for (const int depth : {1, 15, 16, 17, 31, 32, 33, 200}) {
        SCOPED_TRACE(depth);
        TearDown();
        SetUp();
        model->setMode(mDesign);
        CKTBTable *top = addTable(addDatabase(model, "Checks"), tkNormalTable, "Level0");
        CKTBTableSchema *schema = top->schema();
        for (int level = 0; level <= depth; ++level) {
            addField(schema, fkPrimaryKey, QStringLiteral("ID"), dtLongInt);
            addField(schema, fkNormalData, QStringLiteral("Name"), dtString);
            if (level < depth)
                schema = addField(schema, fkNestedTable, QStringLiteral("Level%1").arg(level + 1), dtTable)->nestedTableSchema();
        }
        model->setMode(mLoading);
        CKTBTable *table = top;
        for (int level = 0; level <= depth; ++level) {
            CKTBRecord *r = appendRecord(table);
            r->storeInteger(table->schema()->fieldSchemaAt(0), level + 1);
            r->storeString(table->schema()->fieldSchemaAt(1), QStringLiteral("level %1").arg(level));
            if (level < depth)
                table = r->nestedTable(table->schema()->fieldSchemaAt(2));
        }
        const QString held = dumpData(model);
        ASSERT_TRUE(held.contains(QStringLiteral("|level %1").arg(depth))) << held.toStdString();
        // A refusal names the table and how deep the form goes; the binary forms take any depth.
        expectEverySaveReopens([&](const SaveForm &form) {
            const int most = ktbNestedTableDepthLimit(form.kind == ktbtest::SaveJson   ? KTBNestingForm::Json
                                                      : form.kind == ktbtest::SaveText ? KTBNestingForm::Xml
                                                                                       : KTBNestingForm::Binary);
            return most >= 0 && depth > most ? QStringList{QStringLiteral("[Level0]"), QString::number(most)} : QStringList();
        });
    }
}

// A decimal field holds the value it is given, past its precision when it is stored unrounded:
// every form keeps it, and every road reads it back as it was held, not rounded to the field's
// precision on one road and kept on another. -0.125 and 2.675 at precision 2, 0.5 at precision 0,
// 1e-9 at precision 8 (each exact or the double nearest its text, written back with its digits).
TEST_F(ModelEverySaveReopens, DecimalsPastTheirFieldsPrecision)
{
    CKTBTable *table = casesTable(dtDecimal, "Amount");
    model->setMode(mDesign);
    CKTBTable *coarse = addTable(model->databaseAt(model->databaseCount() - 1), tkNormalTable, "Coarse");
    field(coarse, fkPrimaryKey, "K", dtLongInt);
    field(coarse, fkNormalData, "Whole", dtDecimal)->setPrecision(0);
    field(coarse, fkNormalData, "Fine", dtDecimal)->setPrecision(8);
    CKTBFieldSchema *amount = table->schema()->fieldSchemaAt(1);
    amount->setPrecision(2);
    model->setMode(mLoading);
    const double values[] = {-0.125, 2.675, 1.5, 0.1};
    for (int i = 0; i < 4; ++i) {
        CKTBRecord *r = appendRecord(table);
        r->storeInteger(table->schema()->fieldSchemaAt(0), i + 1);
        r->storeFloat(amount, values[i], false);
    }
    CKTBRecord *r = appendRecord(coarse);
    r->storeInteger(coarse->schema()->fieldSchemaAt(0), 1);
    r->storeFloat(coarse->schema()->fieldSchemaAt(1), 0.5, false);
    r->storeFloat(coarse->schema()->fieldSchemaAt(2), 1e-9, false);
    // As held: -0.125 is exact in binary; 2.675 is the double nearest 2.675 (below it).
    EXPECT_EQ(table->recordAt(0)->fieldAsFloat(amount), -0.125);
    EXPECT_EQ(table->recordAt(1)->fieldAsFloat(amount), 2.675);
    expectEverySaveReopens();
}

// A date handed to the record as a QDateTime, a QDate or a QTime is stored as its day number,
// on the record as on every road back: 2024-03-15 is day 45366 (1899-12-30 to 2023-12-30 is
// 124 years of 365 days plus 30 leap days, 45290 days; then 76 days of 2024 to March 15).
TEST_F(ModelEverySaveReopens, DatesGivenAsQtDates)
{
    CKTBTable *table = casesTable(dtDateTime, "When");
    model->setMode(mLoading);
    row(table, {1, QDateTime(QDate(2024, 3, 15), QTime(10, 30, 45))});
    row(table, {2, QDate(2024, 3, 15)});
    row(table, {3, QTime(18, 0, 0)});
    row(table, {4, QDateTime(QDate(1899, 12, 30), QTime(0, 0, 1))});
    const double expected[] = {dayNumber(45366, 10, 30, 45), 45366.0, 0.75, dayNumber(0, 0, 0, 1)};
    CKTBFieldSchema *fs = table->schema()->fieldSchemaAt(1);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(table->recordAt(i)->fieldAsFloat(fs), expected[i], 1e-9) << i;
    expectEverySaveReopens();
}

// The text forms hold a date to the second, as their value text does; the record streams keep
// the milliseconds.
TEST_F(ModelEverySaveReopens, MillisecondsAreKeptByTheRecordStreamsOnly)
{
    CKTBTable *table = casesTable(dtDateTime, "When");
    model->setMode(mLoading);
    row(table, {1, dayNumber(45366, 10, 30, 45, 250)});
    row(table, {2, dayNumber(45366, 23, 59, 59, 999)});
    model->setMode(mOperating);
    const QString held = dumpData(model);
    QString toTheSecond = held;
    toTheSecond.replace(QStringLiteral("day ms %1").arg(std::llround(dayNumber(45366, 10, 30, 45, 250) * 86400000.0)),
                        QStringLiteral("day ms %1").arg(std::llround(dayNumber(45366, 10, 30, 45) * 86400000.0)));
    toTheSecond.replace(QStringLiteral("day ms %1").arg(std::llround(dayNumber(45366, 23, 59, 59, 999) * 86400000.0)),
                        QStringLiteral("day ms %1").arg(std::llround(dayNumber(45366, 23, 59, 59) * 86400000.0)));
    ASSERT_NE(toTheSecond, held);
    expectEverySaveReopens(ModelEverySaveReopens::Refusal(), [&](const SaveForm &form) {
        return form.records == ktbtest::XmlLines || form.records == ktbtest::JsonLines ? toTheSecond : held;
    });
}

// Tab, line feed and carriage return travel in every form. The other control characters and
// U+FFFE, U+FFFF have no place in an XML text: the forms with records as XML text refuse naming
// the table, the record, the field and the character; JSON and the record streams keep them
// (but for the 8-bit one, which has no code for U+FFFE and U+FFFF).
TEST_F(ModelEverySaveReopens, ControlCharactersInTexts)
{
    struct Case {
        const char *what;
        QString text;
        const char *character; // empty: every form keeps it
        bool inGbk;            // the 8-bit form has a code for it
    } cases[] = {
        {"tab, line feed, return", QStringLiteral("a\tb\nc\rd\r\ne"), "", true},
        {"U+0001", QStringLiteral("a") + QChar(0x01) + QStringLiteral("b"), "U+0001", true},
        {"U+001F", QChar(0x1F) + QStringLiteral("x"), "U+001F", true},
        {"U+000B", QStringLiteral("x") + QChar(0x0B) + QStringLiteral("y"), "U+000B", true},
        {"U+FFFE", QStringLiteral("y") + QChar(0xFFFE), "U+FFFE", false},
        {"U+FFFF", QStringLiteral("z") + QChar(0xFFFF), "U+FFFF", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CKTBTable *table = casesTable(dtText, "Memo");
        model->setMode(mLoading);
        row(table, {1, QStringLiteral("plain")});
        row(table, {2, c.text});
        const QString character = QString::fromLatin1(c.character);
        expectEverySaveReopens([&](const SaveForm &form) {
            const bool refused = form.records == ktbtest::XmlLines || (form.records == ktbtest::AnsiStreams && !c.inGbk);
            if (character.isEmpty() || !refused)
                return QStringList();
            return QStringList{QStringLiteral("[Cases]"), QStringLiteral("2"), QStringLiteral("[Memo]"), character};
        });
    }
}

// A property text holding such a character has no place in any XML form, compressed or not:
// each refuses naming the object, the property and the character; JSON and the binary forms
// keep it.
TEST_F(ModelEverySaveReopens, ControlCharactersInPropertyTexts)
{
    CKTBTable *table = casesTable(dtText, "Memo");
    table->schema()->fieldSchemaAt(1)->setRemark(QStringLiteral("line") + QChar(0x01) + QStringLiteral("end"));
    model->setMode(mLoading);
    row(table, {1, QStringLiteral("plain")});
    expectEverySaveReopens([](const SaveForm &form) {
        return form.kind == ktbtest::SaveText
                   ? QStringList{QStringLiteral("表[Cases]"), QStringLiteral("字段[Memo]"), QStringLiteral("a:Remark"),
                                 QStringLiteral("U+0001")}
                   : QStringList();
    });
}

// The 8-bit form writes its texts in GBK: a character GBK has no code for is refused, naming the
// record, the field and the character, where it would come back as "?"; every other form keeps it.
TEST_F(ModelEverySaveReopens, CharactersOutsideTheCodePage)
{
    CKTBTable *table = casesTable(dtString, "Name");
    model->setMode(mLoading);
    row(table, {1, QString::fromUtf8("钢筋 €")});
    row(table, {2, QString::fromUtf8("smile \xF0\x9F\x98\x80")});
    expectEverySaveReopens([](const SaveForm &form) {
        return form.records == ktbtest::AnsiStreams
                   ? QStringList{QStringLiteral("[Cases]"), QStringLiteral("2"), QStringLiteral("[Name]"), QStringLiteral("U+1F600")}
                   : QStringList();
    });
}

// The same in a nested table: the plain forms write a nested table's block in UTF-16, whatever
// the form's own text flag, so only the 8-bit form refuses.
TEST_F(ModelEverySaveReopens, CharactersOutsideTheCodePageInANestedTable)
{
    CKTBTable *lines = linesOfOneOrder(true);
    CKTBRecord *line = appendRecord(lines);
    line->storeInteger(lines->schema()->fieldSchemaAt(0), 1);
    line->storeString(lines->schema()->fieldSchemaAt(1), QString::fromUtf8("smile \xF0\x9F\x98\x80"));
    expectEverySaveReopens([](const SaveForm &form) {
        return form.records == ktbtest::AnsiStreams ? QStringList{QStringLiteral("[Name]"), QStringLiteral("U+1F600")}
                                                   : QStringList();
    });
}

namespace {
// Lone surrogates: a high one without its low one, a low one alone, a pair in the wrong order,
// a high one at the end of the text; each with the character a refusal names.
struct LoneSurrogate {
    const char *what;
    QString text;
    const char *character;
};

std::vector<LoneSurrogate> loneSurrogates()
{
    const auto u = [](ushort code) { return QString(QChar(code)); };
    return {
        {"U+D800 alone", QStringLiteral("a") + u(0xD800) + QStringLiteral("b"), "U+D800"},
        {"U+DC00 alone", u(0xDC00) + QStringLiteral("b"), "U+DC00"},
        {"U+DFFF alone", QStringLiteral("c") + u(0xDFFF), "U+DFFF"},
        {"a pair in the wrong order", QStringLiteral("d") + u(0xDE00) + u(0xD83D) + QStringLiteral("e"), "U+DE00"},
        {"a high surrogate at the end", QStringLiteral("f") + u(0xD83D), "U+D83D"},
    };
}
} // namespace

// A lone surrogate is no character UTF-8 can carry, and XML has no reference for it: the forms
// with records as XML text refuse naming the table, the record, the field and the character, as
// the 8-bit form does, whose code page has none; JSON and the UTF-16 record streams keep it. No
// form writes it as "?".
TEST_F(ModelEverySaveReopens, LoneSurrogatesInTexts)
{
    for (const LoneSurrogate &c : loneSurrogates()) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CKTBTable *table = casesTable(dtText, "Memo");
        model->setMode(mLoading);
        row(table, {1, QStringLiteral("plain")});
        row(table, {2, c.text});
        const QString character = QString::fromLatin1(c.character);
        expectEverySaveReopens([&](const SaveForm &form) {
            if (form.records != ktbtest::XmlLines && form.records != ktbtest::AnsiStreams)
                return QStringList();
            return QStringList{QStringLiteral("[Cases]"), QStringLiteral("2"), QStringLiteral("[Memo]"), character};
        });
    }
}

// The same in a property text (a field's remark): every form with XML in it refuses naming the
// object, the property and the character; JSON and the binary forms keep it.
TEST_F(ModelEverySaveReopens, LoneSurrogatesInPropertyTexts)
{
    for (const LoneSurrogate &c : loneSurrogates()) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        CKTBTable *table = casesTable(dtText, "Memo");
        table->schema()->fieldSchemaAt(1)->setRemark(c.text);
        model->setMode(mLoading);
        row(table, {1, QStringLiteral("plain")});
        const QString character = QString::fromLatin1(c.character);
        expectEverySaveReopens([&](const SaveForm &form) {
            return form.kind == ktbtest::SaveText ? QStringList{QStringLiteral("表[Cases]"), QStringLiteral("字段[Memo]"),
                                                                QStringLiteral("a:Remark"), character}
                                                  : QStringList();
        });
    }
}

// A text that begins with U+FEFF keeps it on every road: a reader takes a mark at the start of
// the file for the file's, never one at the start of a text. Two marks stay two, one inside a
// text stays where it is.
TEST_F(ModelEverySaveReopens, AByteOrderMarkStartingATextIsKept)
{
    const QString mark(QChar(0xFEFF));
    CKTBTable *table = casesTable(dtText, "Memo");
    table->schema()->setRemark(mark + QString::fromUtf8("表注"));
    table->schema()->fieldSchemaAt(1)->setRemark(mark + QString::fromUtf8("备注"));
    model->databaseAt(model->databaseCount() - 1)->setDisplayName(mark + QString::fromUtf8("显示"));
    model->setMode(mLoading);
    row(table, {1, mark + QString::fromUtf8("钢")});
    row(table, {2, mark + mark + QStringLiteral("x")});
    row(table, {3, QStringLiteral("mid") + mark + QStringLiteral("dle")});
    row(table, {4, mark});
    expectEverySaveReopens([](const SaveForm &form) {
        return form.records == ktbtest::AnsiStreams
                   ? QStringList{QStringLiteral("[Cases]"), QStringLiteral("1"), QStringLiteral("[Memo]"), QStringLiteral("U+FEFF")}
                   : QStringList();
    });
}

// Parts that hold nothing, beside the fixture's databases that hold records: a table without
// records (whose data the compressed JSON form writes as its flag alone), a database without
// tables, a (property) table without fields, a property table whose one value is null (its
// record text is empty), and all of them in one model. Every form writes them and every road reads them back.
TEST_F(ModelEverySaveReopens, PartsThatHoldNothing)
{
    const auto emptyTable = [](CKTBModel *m) {
        CKTBTable *table = addTable(addDatabase(m, "Checks"), tkNormalTable, "Empty");
        field(table, fkPrimaryKey, "K", dtLongInt);
        field(table, fkNormalData, "V", dtString);
    };
    const auto emptyDatabase = [](CKTBModel *m) { addDatabase(m, "Nothing"); };
    const auto nullProperty = [](CKTBModel *m) {
        field(addTable(addDatabase(m, "Props"), tkPropTable, "Settings"), fkNormalData, "Title", dtString);
    };
    const struct {
        const char *what;
        std::function<void(CKTBModel *)> add;
    } cases[] = {
        {"a table without records", emptyTable},
        {"a database without tables", emptyDatabase},
        {"a property table whose value is null", nullProperty},
        {"all of them", [&](CKTBModel *m) {
             emptyTable(m);
             emptyDatabase(m);
             nullProperty(m);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const QString built = ktbtest::raisedBy([&] {
            model->setMode(mDesign);
            c.add(model);
            model->setMode(mOperating);
        });
        ASSERT_TRUE(built.isEmpty()) << built.toStdString();
        ASSERT_GT(model->databaseAt(0)->tableList()->tableAt(0)->recordCount(), 0);
        expectEverySaveReopens();
    }
}

// A model without any database, in the operating period, reopens as one on every road, over a
// model that holds a database of its own.
TEST_F(ModelEverySaveReopens, AModelWithoutDatabases)
{
    model->setMode(mDesign);
    while (model->databaseCount() > 0)
        model->deleteByIndex(0);
    model->setMode(mOperating);
    const int pairs = ktbtest::forEveryRoadOfEverySave(model, dir, [&](const SaveForm &form, const LoadRoad &road, const QString &path) {
        CKTBModel *copy = makeModel(true);
        field(addTable(addDatabase(copy, "Held"), tkNormalTable, "Mine"), fkPrimaryKey, "K", dtLongInt);
        copy->setMode(mOperating);
        const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
        EXPECT_TRUE(error.isEmpty()) << form.what << " / " << road.what << ": " << error.toStdString();
        EXPECT_EQ(copy->databaseCount(), 0) << form.what << " / " << road.what;
        copy->Release();
    });
    EXPECT_EQ(pairs, ktbtest::kEveryPair);
}

// Nested records out of their place are refused on every road that reads them, with the same
// words, never read into the wrong table or passed by: a holder before any record, more lists
// than the record has nested tables, and an element that is no nested record.
TEST_F(ModelEverySaveReopens, NestedRecordsOutOfPlaceAreRefused)
{
    CKTBTable *lines = linesOfOneOrder(false);
    appendRecord(lines)->storeInteger(lines->schema()->fieldSchemaAt(0), 7);
    model->setMode(mOperating);
    const QString path = dir.filePath(QStringLiteral("nested.xml"));
    model->saveAs(path, 8);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    const QByteArray ordersList = "<o:Record>1,[]</o:Record>";
    ASSERT_TRUE(saved.contains(ordersList + "\r\n                            <o:nestTableRecords>")) << saved.toStdString();
    struct Case {
        const char *what;
        QByteArray from, to;
        const char *says;
    } cases[] = {
        {"a holder before any record", ordersList, "<o:nestTableRecords><o:nestRecords/></o:nestTableRecords>" + ordersList,
         "\xE7\x9A\x84\xE5\xB5\x8C\xE5\xA5\x97\xE8\xA1\xA8\xE8\xAE\xB0\xE5\xBD\x95\xE5\x89\x8D"}, // 的嵌套表记录前
        {"a list more than the nested tables", "</o:nestTableRecords>", "<o:nestRecords/></o:nestTableRecords>",
         "the number of fields does not match"},
        {"an element that is no nested record", "<o:nestRecord>7</o:nestRecord>", "<o:nestRecord>7</o:nestRecord><o:Other/>",
         "o:Other"},
    };
    for (const Case &c : cases) {
        QByteArray text = saved;
        ASSERT_TRUE(text.contains(c.from)) << c.what;
        text.replace(text.indexOf(c.from), c.from.size(), c.to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        for (const LoadRoad &road : ktbtest::loadRoads()) {
            if (!(road.reads & ktbtest::SaveText))
                continue;
            CKTBModel *copy = target();
            const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << c.what << " / " << road.what << ": " << error.toStdString();
            copy->Release();
        }
    }
}

// A model saved in the design period holds no records; every form reopens on every road with its
// schemas and no record but the empty one a property table gets where its table is loaded, the
// binary and text forms in the mode the road asks for or else the design period (the JSON forms
// write no mode for it and leave the model's own). A table without fields, which only the design
// period holds (it has no key, a property table no value), reopens on every road that leaves the
// model in that period, the JSON ones included; a road that asks for the loading or operating
// mode, or reads a selection, refuses it and leaves the model it loads into as it was.
TEST_F(ModelEverySaveReopens, AModelSavedInTheDesignPeriodReopensInEveryMode)
{
    const struct {
        const char *what;
        std::function<void(CKTBModel *)> add;
        const char *heldOnlyInDesign; // the table a loading or operating model cannot hold
    } cases[] = {
        {"the fixture's model", [](CKTBModel *) {}, nullptr},
        {"a table without fields", [](CKTBModel *m) { addTable(addDatabase(m, "Bare"), tkNormalTable, "NoFields"); },
         "NoFields"},
        {"a property table without fields",
         [](CKTBModel *m) { addTable(addDatabase(m, "BareProps"), tkPropTable, "NoValues"); }, "NoValues"},
        {"a model without databases", [](CKTBModel *m) {
             while (m->databaseCount() > 0)
                 m->deleteByIndex(0);
         }, nullptr},
        {"a nested table without fields", [](CKTBModel *m) {
             CKTBTable *orders = addTable(addDatabase(m, "Nests"), tkNormalTable, "Holder");
             field(orders, fkPrimaryKey, "ID", dtLongInt);
             field(orders, fkNestedTable, "Hollow", dtTable);
         }, "Hollow"},
        {"both, an empty database and a table without records", [](CKTBModel *m) {
             addDatabase(m, "Nothing");
             CKTBTable *table = addTable(addDatabase(m, "Checks"), tkNormalTable, "Empty");
             field(table, fkPrimaryKey, "K", dtLongInt);
             addTable(m->databaseAt(m->databaseCount() - 1), tkNormalTable, "NoFields");
             addTable(m->databaseAt(m->databaseCount() - 1), tkPropTable, "NoValues");
         }, "NoFields"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        model->setMode(mDesign);
        c.add(model);
        const QString schemas = dumpData(model, false);
        const int pairs = ktbtest::forEveryRoadOfEverySave(model, dir, [&](const SaveForm &form, const LoadRoad &road, const QString &path) {
            const std::string where = std::string(form.what) + " / " + road.what;
            CKTBModel *copy = target();
            const QString asked = QString::fromLatin1(road.what);
            const int mode = asked.endsWith(QLatin1String("into loading mode")) ? mLoading
                             : asked.endsWith(QLatin1String("into operating mode")) ? mOperating
                                                                                    : mDesign;
            // A selection is read into the loading period.
            const bool refused =
                c.heldOnlyInDesign && (mode != mDesign || asked.startsWith(QLatin1String("loadBinarySelection")));
            const QString before = dumpData(copy);
            const QString error = ktbtest::raisedBy([&] { road.load(copy, path); });
            if (refused) {
                EXPECT_FALSE(error.isEmpty()) << where << ": loaded a table the period cannot hold";
                EXPECT_EQ(dumpData(copy), before) << where;
                EXPECT_EQ(copy->mode(), mOperating) << where;
                copy->Release();
                return;
            }
            EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
            EXPECT_EQ(dumpData(copy, false), schemas) << where;
            if (form.kind != ktbtest::SaveJson)
                EXPECT_EQ(copy->mode(), mode) << where;
            else if (c.heldOnlyInDesign)
                EXPECT_EQ(copy->mode(), mDesign) << where;
            for (CKTBDatabase *db : copy->databaseList())
                for (int t = 0; t < db->tableList()->count(); ++t) {
                    CKTBTable *table = db->tableList()->tableAt(t);
                    const int most = table->tableKind() == tkPropTable ? 1 : 0;
                    EXPECT_LE(table->recordCount(), most) << where << ", " << table->name().toStdString();
                    for (int f = 0; f < table->schema()->fieldCount() && table->recordCount() > 0; ++f)
                        EXPECT_TRUE(table->recordAt(0)->isFieldNull(table->schema()->fieldSchemaAt(f))) << where;
                }
            copy->Release();
        });
        EXPECT_EQ(pairs, ktbtest::kEveryPair);
    }
}

} // namespace ktbeverysave_test
