// A damaged model file is refused, never read as less data: every byte of a small file of each
// binary and compressed form is changed in turn, and each load either refuses, saying where, and
// leaves the held model as it was, or reads every database, table and record the file holds
// (texts and values may differ where the form keeps no check of them).
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
#include "text/kgbkcodec.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>

namespace ktbdamage_test {

namespace {

using ktbtest::raisedBy;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What a load must keep: the databases, their tables with their kinds and field counts, and
// the number of records of every table and of every nested table of every record.
void shapeOfTable(CKTBTable *table, QString &out)
{
    CKTBTableSchema *schema = table->schema();
    out += QStringLiteral("(%1 %2 %3").arg(table->tableKind()).arg(schema->fieldCount()).arg(table->recordCount());
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        if (fs->fieldKind() != fkNestedTable)
            continue;
        for (int r = 0; r < table->recordCount(); ++r) {
            CKTBTable *inner = table->recordAt(r)->nestedTable(fs);
            if (inner)
                shapeOfTable(inner, out);
            else
                out += QStringLiteral("(none)");
        }
    }
    out += QLatin1Char(')');
}

QString shapeOf(CKTBModel *model)
{
    QString out = QString::number(model->databaseCount());
    for (CKTBDatabase *db : model->databaseList()) {
        out += QStringLiteral(" [%1:").arg(db->tableList()->count());
        for (int t = 0; t < db->tableList()->count(); ++t)
            shapeOfTable(db->tableList()->tableAt(t), out);
        out += QLatin1Char(']');
    }
    return out;
}

// A refusal says where: a byte of the file (of a container's expanded content) or a line.
bool saysWhere(const QString &message)
{
    static const QRegularExpression where(QStringLiteral("\\((byte \\d+|line \\d+, column \\d+)"));
    return where.match(message).hasMatch();
}

// A road reads the file's bytes.
using Load = std::function<void(CKTBModel *, const QByteArray &)>;

Load fromStream(bool documentReader)
{
    return [documentReader](CKTBModel *m, const QByteArray &bytes) {
        m->setOption(2, documentReader);
        QByteArray copy = bytes;
        ktbtest::overStream(copy, [&](IStream *s) { m->loadFromStream(s, false, 0); });
    };
}

struct Form {
    const char *what;
    std::function<void(CKTBModel *, const QString &)> save;
    // The roads that read the form, taking the changed bytes in turn.
    std::vector<std::pair<const char *, Load>> roads;
};

std::vector<Form> damagedForms(const QString &scratch)
{
    auto as = [](int format) { return [format](CKTBModel *m, const QString &p) { m->saveAs(p, format); }; };
    const std::pair<const char *, Load> stream{"loadFromStream", fromStream(false)};
    const std::pair<const char *, Load> document{"the document reader", fromStream(true)};
    // The selection of every table, which reads the file by its directory.
    const std::pair<const char *, Load> selection{"loadBinarySelection", [scratch](CKTBModel *m, const QByteArray &bytes) {
                                                     if (!writeAll(scratch, bytes))
                                                         throw KVNException(QStringLiteral("cannot write ") + scratch);
                                                     m->loadBinarySelection(scratch, {{QStringLiteral("Business"), {QStringLiteral("Bill"), QStringLiteral("Info")}},
                                                                                      {QStringLiteral("Rates"), {QStringLiteral("Rate")}}});
                                                 }};
    const std::pair<const char *, Load> json{"loadJsonFromStream", [](CKTBModel *m, const QByteArray &bytes) {
                                                QByteArray copy = bytes;
                                                ktbtest::overStream(copy, [&](IStream *s) { m->loadJsonFromStream(s, false, 0); });
                                            }};
    return {
        {"saveAs 0", as(0), {stream}},
        {"saveAs 2", as(2), {stream}},
        {"saveAs 5", as(5), {stream}},
        {"saveAs 6", as(6), {stream}},
        {"saveAs 7", as(7), {stream, selection}},
        {"saveToFile compressed", [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); }, {stream, document}},
        {"saveJsonToFile compressed", [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }, {json}},
    };
}

struct ModelDamageNeverSilent : ktbtest::ModelFixture {
    QTemporaryDir dir;

    // Databases "Business" (Bill: a key, a name and its nested lines; Info: a property table)
    // and "Rates" (Rate, a key), three bills of two, one and no lines, two rates, in operating
    // mode: every kind of table and record list, in a file of a few kilobytes.
    void SetUp() override
    {
        const QString error = raisedBy([&] { build(); });
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void build()
    {
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        model = makeModel(true);
        model->setName(QStringLiteral("P"));
        CKTBDatabase *business = addDatabase(model, "Business");
        CKTBTable *bill = addTable(business, tkNormalTable, "Bill");
        field(bill, fkPrimaryKey, "ID", dtLongInt);
        field(bill, fkNormalData, "Name", dtString);
        CKTBFieldSchema *linesField = field(bill, fkNestedTable, "Lines", dtTable);
        for (const char *name : {"N", "Text"}) {
            CKTBFieldSchema *fs = linesField->nestedTableSchema()->fieldSchemaList()->insertField(-1, *name == 'N' ? fkPrimaryKey : fkNormalData);
            fs->setFieldName(QString::fromLatin1(name));
            fs->setDataType(*name == 'N' ? dtLongInt : dtString);
        }
        CKTBTable *info = addTable(business, tkPropTable, "Info");
        field(info, fkNormalData, "Title", dtString);
        CKTBTable *rate = addTable(addDatabase(model, "Rates"), tkNormalTable, "Rate");
        field(rate, fkPrimaryKey, "Code", dtString);
        model->setMode(mLoading);
        const char *const names[] = {"Steel", "Wood", "Glass"};
        for (int i = 0; i < 3; ++i) {
            row(bill, {i + 1, QString::fromLatin1(names[i])});
            CKTBTable *nested = bill->recordAt(i)->nestedTable(linesField);
            for (int n = 1; n <= 2 - i; ++n)
                row(nested, {n, QStringLiteral("line %1").arg(n)});
        }
        if (info->recordCount() == 0)
            row(info, {QStringLiteral("Site")});
        row(rate, {QStringLiteral("A")});
        row(rate, {QStringLiteral("B")});
        model->setMode(mOperating);
    }

    // A model holding something of its own, which a refused load must leave as it was.
    CKTBModel *heldModel()
    {
        CKTBModel *m = makeModel(true);
        CKTBTable *table = addTable(addDatabase(m, "Held"), tkNormalTable, "Mine");
        field(table, fkPrimaryKey, "K", dtLongInt);
        m->setMode(mLoading);
        row(table, {42});
        m->setMode(mOperating);
        return m;
    }
};

} // namespace

// Each byte is changed once, by one of three changes in turn (its lowest bit, its highest bit,
// every bit), and read by the form's roads in turn.
TEST_F(ModelDamageNeverSilent, EveryChangedByteOfABinaryFormIsRefusedOrReadWhole)
{
    const QString expected = shapeOf(model);
    ASSERT_EQ(expected, QStringLiteral("2 [2:(0 3 3(2 2 2)(2 2 1)(2 2 0))(1 1 1)] [1:(0 1 2)]"));
    CKTBModel *held = heldModel();
    const QString heldDump = ktbtest::dumpModel(held);
    const quint8 changes[] = {0x01, 0x80, 0xFF};
    for (const Form &form : damagedForms(dir.filePath(QStringLiteral("selection")))) {
        const QString original = dir.filePath(QStringLiteral("original"));
        form.save(model, original);
        const QByteArray bytes = readAll(original);
        ASSERT_FALSE(bytes.isEmpty()) << form.what;
        // The file as written reads whole on every road.
        for (const auto &road : form.roads) {
            CKTBModel *copy = heldModel();
            const QString error = raisedBy([&] { road.second(copy, bytes); });
            EXPECT_TRUE(error.isEmpty()) << form.what << " / " << road.first << ": " << error.toStdString();
            EXPECT_EQ(shapeOf(copy), expected) << form.what << " / " << road.first;
            copy->Release();
        }
        int refused = 0, whole = 0;
        QElapsedTimer timer;
        timer.start();
        for (int at = 0; at < bytes.size(); ++at) {
            const quint8 change = changes[at % 3];
            const auto &road = form.roads[size_t(at / 3) % form.roads.size()];
            QByteArray damaged = bytes;
            damaged[at] = char(quint8(damaged.at(at)) ^ change);
            const std::string what = std::string(form.what) + " / " + road.first + ", byte " + std::to_string(at) + " of " +
                                     std::to_string(bytes.size()) + " ^ " + std::to_string(change);
            const QString error = raisedBy([&] { road.second(held, damaged); });
            if (!error.isEmpty()) {
                ++refused;
                EXPECT_TRUE(saysWhere(error)) << what << ": " << error.toStdString();
                EXPECT_EQ(ktbtest::dumpModel(held), heldDump) << what;
                continue;
            }
            ++whole;
            EXPECT_EQ(shapeOf(held), expected) << what << " loads with success";
            held->Release();
            held = heldModel();
        }
        std::cout << form.what << ": " << bytes.size() << " bytes, " << refused << " refused, " << whole << " read whole, "
                  << timer.elapsed() << " ms" << std::endl;
    }
    held->Release();
}

// Every road refuses a file of the forms it reads cut part-way (after its first byte, at a tenth,
// at half, at nine tenths), an empty file and a file of no model form, saying where, and the
// held model stays as it was.
TEST_F(ModelDamageNeverSilent, CutEmptyAndForeignFilesAreRefusedOnEveryRoad)
{
    CKTBModel *held = heldModel();
    const QString heldDump = ktbtest::dumpModel(held);
    const QString path = dir.filePath(QStringLiteral("damaged"));
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452") + "plan of the second floor";
    int refusals = 0;
    for (const ktbtest::SaveForm &form : ktbtest::saveForms()) {
        const QString original = dir.filePath(form.fileName());
        form.save(model, original);
        const QByteArray bytes = readAll(original);
        ASSERT_FALSE(bytes.isEmpty()) << form.what;
        const struct {
            const char *what;
            QByteArray bytes;
        } files[] = {
            {"cut after its first byte", bytes.left(1)},
            {"cut at a tenth", bytes.left(bytes.size() / 10)},
            {"cut at half", bytes.left(bytes.size() / 2)},
            {"cut at nine tenths", bytes.left(bytes.size() * 9 / 10)},
            {"empty", QByteArray()},
            {"a picture", png},
        };
        for (const auto &file : files) {
            ASSERT_TRUE(writeAll(path, file.bytes));
            for (const ktbtest::LoadRoad &road : ktbtest::loadRoads()) {
                if (!(road.reads & form.kind))
                    continue;
                const std::string what = std::string(form.what) + ", " + file.what + " / " + road.what;
                const QString error = raisedBy([&] { road.load(held, path); });
                ++refusals;
                EXPECT_FALSE(error.isEmpty()) << what << " loads with success";
                EXPECT_TRUE(saysWhere(error)) << what << ": " << error.toStdString();
                EXPECT_EQ(ktbtest::dumpModel(held), heldDump) << what;
                if (error.isEmpty()) {
                    held->Release();
                    held = heldModel();
                }
            }
        }
    }
    EXPECT_EQ(refusals, 6 * ktbtest::kEveryPair);
    held->Release();
}

// Files as the writers wrote them before these checks, the readers' seeds, still load whole.
TEST_F(ModelDamageNeverSilent, FilesOfEveryWriterStillLoad)
{
    const QString seeds = QStringLiteral(KTB_SOURCE_DIR) + QStringLiteral("/fuzz/seeds/");
    const struct {
        const char *file;
        int skip; // the seed's first bytes that choose a fuzzer's road
        bool json;
    } files[] = {
        {"modelstream/layout1_blocks", 0, false},     {"modelstream/layout1_inline", 0, false},
        {"modelstream/layout2_blocks", 0, false},     {"modelstream/layout2_inline", 0, false},
        {"loaddispatch/binary1", 1, false},           {"loaddispatch/binary2", 1, false},
        {"loaddispatch/enciphered_binary1", 1, false}, {"loaddispatch/enciphered_xml", 1, false},
        {"loaddispatch/plain_xml", 1, false},         {"jsonmodel/text_records", 1, true},
        {"jsonmodel/packed_records", 1, true},
    };
    for (const auto &f : files) {
        const QByteArray bytes = readAll(seeds + QLatin1String(f.file)).mid(f.skip);
        ASSERT_FALSE(bytes.isEmpty()) << f.file;
        CKTBModel *copy = heldModel();
        const QString error = raisedBy([&] {
            QByteArray stream = bytes;
            ktbtest::overStream(stream, [&](IStream *s) {
                if (f.json)
                    copy->loadJsonFromStream(s, false, 0);
                else
                    copy->loadFromStream(s, false, 0);
            });
        });
        EXPECT_TRUE(error.isEmpty()) << f.file << ": " << error.toStdString();
        EXPECT_GT(copy->databaseCount(), 0) << f.file;
        if (copy->databaseCount() > 0 && copy->databaseAt(0)->tableList()->count() > 0) {
            EXPECT_NE(copy->databaseAt(0)->name(), QStringLiteral("Held")) << f.file;
            EXPECT_GT(copy->databaseAt(0)->tableList()->tableAt(0)->recordCount(), 0) << f.file;
        }
        copy->Release();
    }
}

namespace {

// All a model holds that a load must keep: its databases, their tables with kind and name, the
// fields with kind and type, and every record's values (those of nested tables below their
// owner's), each read as a user reads it; a value that raises when read shows as such.
void dataOfTable(CKTBTable *table, const QString &indent, QStringList &out)
{
    CKTBTableSchema *schema = table->schema();
    QStringList fields;
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        fields << QStringLiteral("%1:%2:%3").arg(fs->fieldName(), QString::number(fs->fieldKind()), QString::number(fs->dataType()));
    }
    out << indent + QStringLiteral("table %1 kind %2 [%3]").arg(table->name(), QString::number(table->tableKind()), fields.join(','));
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
            QString value;
            const QString error = raisedBy([&] {
                const QVariant v = record->fieldAsVariant(fs);
                value = v.isNull() ? QStringLiteral("<null>") : v.toString();
                record->fieldAsString(fs);
            });
            values << (error.isEmpty() ? value : QStringLiteral("<raises %1>").arg(error));
        }
        out << indent + QStringLiteral("  ") + values.join('|');
        for (CKTBFieldSchema *fs : nested) {
            if (CKTBTable *inner = record->nestedTable(fs))
                dataOfTable(inner, indent + QStringLiteral("    "), out);
            else
                out << indent + QStringLiteral("    no nested table ") + fs->fieldName();
        }
    }
}

QString dataOf(CKTBModel *model, bool records = true)
{
    QStringList out;
    for (CKTBDatabase *db : model->databaseList()) {
        out << QStringLiteral("database ") + db->name();
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            if (records) {
                dataOfTable(table, QStringLiteral("  "), out);
            } else {
                QStringList fields;
                for (int f = 0; f < table->schema()->fieldCount(); ++f)
                    fields << table->schema()->fieldSchemaAt(f)->fieldName();
                out << QStringLiteral("  table %1 [%2]").arg(table->name(), fields.join(','));
            }
        }
    }
    return out.join('\n');
}

// One change of a file's text: its first occurrence of a mark replaced.
struct MarkChange {
    std::string what;
    std::function<QByteArray(const QByteArray &)> change;
    bool refused = false;    // every road must refuse it
    const char *says = "";   // and say this (with its place)
};

MarkChange replaced(const QByteArray &from, const QByteArray &to, bool refused = false, const char *says = "")
{
    return {from.toStdString() + " -> " + to.toStdString(),
            [from, to](const QByteArray &text) {
                QByteArray out = text;
                const int at = out.indexOf(from);
                return at < 0 ? QByteArray() : out.replace(at, from.size(), to);
            },
            refused, says};
}

// A model of every kind of table and record list, with texts of more than ASCII and dates, in
// the operating period: databases "Business" (Bill: a key, a name, a date, a quantity and nested
// lines; Info: a property table) and "Rates" (Rate, a key of text).
CKTBModel *markedModel(ktbtest::ModelFixture &f)
{
    CKTBModel *m = f.makeModel(true);
    m->setName(QStringLiteral("P"));
    CKTBDatabase *business = ktbtest::ModelFixture::addDatabase(m, "Business");
    CKTBTable *bill = ktbtest::ModelFixture::addTable(business, tkNormalTable, "Bill");
    ktbtest::ModelFixture::field(bill, fkPrimaryKey, "ID", dtLongInt);
    ktbtest::ModelFixture::field(bill, fkNormalData, "Name", dtString);
    ktbtest::ModelFixture::field(bill, fkNormalData, "When", dtDateTime);
    ktbtest::ModelFixture::field(bill, fkNormalData, "Qty", dtDouble);
    CKTBFieldSchema *linesField = ktbtest::ModelFixture::field(bill, fkNestedTable, "Lines", dtTable);
    CKTBTableSchema *lines = linesField->nestedTableSchema();
    CKTBFieldSchema *n = lines->fieldSchemaList()->insertField(-1, fkPrimaryKey);
    n->setFieldName(QStringLiteral("N"));
    n->setDataType(dtLongInt);
    CKTBFieldSchema *text = lines->fieldSchemaList()->insertField(-1, fkNormalData);
    text->setFieldName(QStringLiteral("Text"));
    text->setDataType(dtString);
    CKTBTable *info = ktbtest::ModelFixture::addTable(business, tkPropTable, "Info");
    ktbtest::ModelFixture::field(info, fkNormalData, "Title", dtString);
    CKTBTable *rate = ktbtest::ModelFixture::addTable(ktbtest::ModelFixture::addDatabase(m, "Rates"), tkNormalTable, "Rate");
    ktbtest::ModelFixture::field(rate, fkPrimaryKey, "Code", dtString);
    m->setMode(mLoading);
    const char *const names[] = {"Steel", "Wood", "Glass"};
    // 2024-03-15 12:00 is day 45366.5 (ModelEverySaveReopens.DatesGivenAsQtDates works it out).
    for (int i = 0; i < 3; ++i) {
        ktbtest::ModelFixture::row(bill, {i + 1, QString::fromLatin1(names[i]), 45366.5 + i, 1.5 * i});
        CKTBTable *nested = bill->recordAt(i)->nestedTable(linesField);
        for (int k = 1; k <= 2 - i; ++k)
            ktbtest::ModelFixture::row(nested, {k, QString::fromUtf8("线 %1").arg(k)});
    }
    if (info->recordCount() == 0)
        ktbtest::ModelFixture::row(info, {QString::fromUtf8("工地")});
    else
        info->recordAt(0)->storeVariant(info->schema()->fieldSchemaAt(0), QString::fromUtf8("工地"));
    ktbtest::ModelFixture::row(rate, {QStringLiteral("A")});
    ktbtest::ModelFixture::row(rate, {QStringLiteral("B")});
    m->setMode(mOperating);
    return m;
}

// The changes of the marks both JSON forms hold: the mode, the flags, member names, members
// given twice, the kinds of a table and a field, the version, and member names holding "%1" and
// markup, which the refusal names as they are.
std::vector<MarkChange> jsonMarks()
{
    const char *twice = "of the JSON model document is given twice";
    return {
        replaced("\"a:Mode\": 2", "\"a:Mode\": 0", true, "is of the design period, which holds no records, but table [Bill]"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": 1"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": 3", true, "Invalid model mode [3]"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": -1", true, "Invalid model mode [-1]"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": 0.5", true, "Invalid model mode [0.5]"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": \"2\"", true, "Member [a:Mode] of the JSON model document must be a number"),
        replaced("\"a:Mode\": 2", "\"a:Mode\": null", true, "Member [a:Mode] of the JSON model document must be a number"),
        replaced("\"a:Mode\": 2,", "\"a:Mode\": 2, \"a:Mode\": 0,", true, "Member [a:Mode] of the JSON model document is given twice"),
        replaced("\"a:Mode\": 2,", "\"a:Mode\": 0, \"a:Mode\": 2,", true, "Member [a:Mode] of the JSON model document is given twice"),
        replaced("\"a:Mode\": 2,", "\"a:Mode\": 2, \"a:Mode\": 2,", true, twice),
        replaced("\"a:Mode\"", "\"a:mode\"", true, "Member [a:mode] of the JSON model document is none a model document holds"),
        replaced("\"KTBModelNode\": true", "\"KTBModelNode\": false"),
        replaced("\"KTBModelNode\": true", "\"KTBModelNode\": \"x\"", true, "must be a boolean"),
        replaced("\"SimpleDataIntf\": \"False\"", "\"SimpleDataIntf\": \"True\""),
        replaced("\"DataFormatVersion\": \"2.5.12\"", "\"DataFormatVersion\": \"2.5.12.1\"", true, "Invalid version number[2.5.12.1]"),
        replaced("\"c:Databases\"", "\"c:DataBases\"", true, "Member [c:DataBases]"),
        replaced("\"c:Databases\": [", "\"c:Databases\": [], \"c:Databases\": [", true, "Member [c:Databases] of the JSON model document is given twice"),
        replaced("\"c:Tables\": [", "\"c:Tables\": [], \"c:Tables\": [", true, "Member [c:Tables] of the JSON model document is given twice"),
        replaced("\"c:Tables\"", "\"c:Table\"", true, "Member [c:Table]"),
        replaced("\"o:TableData\": {", "\"o:TableData\": {}, \"o:TableData\": {", true, "Member [o:TableData] of the JSON model document is given twice"),
        replaced("\"o:TableData\"", "\"o:TableDat\"", true, "Member [o:TableDat]"),
        replaced("\"c:FieldSchemas\"", "\"c:FieldSchema\"", true, "Member [c:FieldSchema]"),
        replaced("\"a:Name\": \"Bill\"", "\"a:Name\": \"Bill\", \"a:Name\": \"Bill\"", true, "Member [a:Name] of the JSON model document is given twice"),
        replaced("\"TableKind\": 1", "\"TableKind\": 0", true),
        replaced("\"TableKind\": 1", "\"TableKind\": 2", true, "Table of [2]type cannot be created separately"),
        replaced("\"TableKind\": 0", "\"TableKind\": 1", true),
        replaced("\"FieldKind\": 7", "\"FieldKind\": 2", true, "Data type [12] of field [Lines] invalid"),
        replaced("\"FieldKind\": 7", "\"FieldKind\": 0", true),
        replaced("\"a:Name\": \"P\"", "\"%1\": \"P\"", true, "Member [%1] of the JSON model document is none a model document holds (byte "),
        replaced("\"a:Name\": \"P\"", "\"<b>%1%2</b>\": \"P\"", true, "Member [<b>%1%2</b>] of the JSON model document is none a model document holds (byte "),
    };
}

// The same for the records as text lines: their form and list, an empty line, a second record
// of the property table, dates no calendar has, a value holding "%1", a damaged byte of a
// character of more than one byte (the file is UTF-8), and the whole file in GBK, as the first
// writer wrote it.
std::vector<MarkChange> jsonLineMarks()
{
    std::vector<MarkChange> out = {
        replaced("\"RecordsFormat\": 1", "\"RecordsFormat\": 0", true),
        replaced("\"RecordsFormat\": 1,", "", true),
        replaced("\"c:Records\"", "\"c:records\"", true, "Member [c:records]"),
        replaced("\"c:Records\": [", "\"c:Records\": [], \"c:Records\": [", true, "Member [c:Records] of the JSON model document is given twice"),
        replaced("\"1,'Steel',2024-03-15 12:00:00,0,", "\",", true, "Table [Bill] 's record data and the number of fields does not match (byte "),
        replaced("\"'\xE5\xB7\xA5\xE5\x9C\xB0'\"", "\"'\xE5\xB7\xA5\xE5\x9C\xB0'\", \"'x'\"", true,
                 "Property table [Info] of the JSON model document holds more than one record (byte "),
        replaced("2024-03-15 12:00:00", "2024-02-30 12:00:00", true, "Invalid date format[2024-02-30 12:00:00] (byte "),
        replaced("2024-03-15 12:00:00", "24:30", true, "Invalid date format[24:30] (byte "),
        replaced("2024-03-15 12:00:00", "yesterday", true, "Invalid date format[yesterday] (byte "),
        replaced("\"1,'Steel'", "\"%1,'Steel'", true, "Invalid integer [%1] (byte "),
        replaced("\xE5\xB7\xA5", "\xC0\xB7\xA5", true, "its text is written in UTF-8 but is not UTF-8 here (byte "),
    };
    out.push_back({"the whole file in GBK", [](const QByteArray &text) { return kgbk::encode(QString::fromUtf8(text)); }});
    return out;
}

std::vector<MarkChange> jsonBlockMarks()
{
    return {
        replaced("\"a:CompressData\": true", "\"a:CompressData\": false", true, "in no form a writer writes"),
        replaced("\"a:CompressData\": true,", "", true, "in no form a writer writes"),
        replaced("\"a:CompressData\": true", "\"a:CompressData\": \"x\"", true, "must be a boolean"),
        replaced("\"a:CompressData\": true,", "\"a:CompressData\": true, \"a:CompressData\": false,", true, "is given twice"),
        replaced("\"o:Records\"", "\"o:records\"", true, "Member [o:records]"),
    };
}

// The marks both XML forms hold.
std::vector<MarkChange> xmlMarks()
{
    const char *designRecords = "a record in a model whose mode (line 5, column ";
    return {
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>0</a:Mode>", true, designRecords),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>1</a:Mode>"),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode> 2 </a:Mode>"),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>3</a:Mode>", true, "Invalid model mode [3] in the XML model document (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode></a:Mode>", true, "Invalid model mode [] in the XML model document (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode/>", true, "Invalid model mode [] in the XML model document (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>x</a:Mode>", true, "Invalid model mode [x] in the XML model document (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>%1</a:Mode>", true, "Invalid model mode [%1] in the XML model document (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", ""),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>2</a:Mode><a:Mode>0</a:Mode>", true, "element \"a:Mode\" is given twice (line 5, column "),
        replaced("<a:Mode>2</a:Mode>", "<a:Mode>0</a:Mode><a:Mode>2</a:Mode>", true, "element \"a:Mode\" is given twice (line 5, column "),
        replaced("<a:Mode>", "<a:Mod>", true),
        replaced("KTBModelNode=\"True\"", "KTBModelNode=\"False\""),
        replaced("SimpleDataIntf=\"False\"", "SimpleDataIntf=\"True\""),
        replaced("DataFormatVersion=\"2.5.12\"", "DataFormatVersion=\"1.5.12\"", true,
                 "element \"c:Tables\" in a document of a version that names its tables \"c:DataSets\" (line "),
        replaced("DataFormatVersion=\"2.5.12\"", "DataFormatVersion=\"0.5.12\"", true),
        replaced("<c:Databases>", "<c:Databases></c:Databases><c:Databases>", true, "element \"c:Databases\" is given twice (line "),
        replaced("<c:Tables>", "<c:Tables></c:Tables><c:Tables>", true, "element \"c:Tables\" is given twice (line "),
        replaced("<c:Tables>", "<c:DataSets>", true),
        replaced("<o:TableData>", "<o:TableData></o:TableData><o:TableData>", true, "element \"o:TableData\" is given twice (line "),
        replaced("<a:Name>Bill</a:Name>", "<a:Name>Bill</a:Name><a:Name>Bill</a:Name>", true, "element \"a:Name\" is given twice (line "),
        replaced("<c:FieldSchemas>", "<c:FieldSchemaz>", true),
        replaced("TableKind=\"1\"", "TableKind=\"0\"", true),
        replaced("TableKind=\"1\"", "TableKind=\"2\"", true, "Table of [2]type cannot be created separately"),
        replaced("TableKind=\"0\"", "TableKind=\"1\"", true),
        replaced("FieldKind=\"7\"", "FieldKind=\"2\"", true, "Data type [12] of field [Lines] invalid"),
        replaced("FieldKind=\"7\"", "FieldKind=\"0\"", true),
        replaced("<a:DataType>9</a:DataType>", "<a:DataType></a:DataType>", true, "Invalid integer []"),
        replaced("<a:DataType>9</a:DataType>", "<a:DataType>%1</a:DataType>", true, "Invalid integer [%1]"),
    };
}

// The records as value lines.
std::vector<MarkChange> xmlLineMarks()
{
    return {
        replaced("<c:Records Format=\"1\">", "<c:Records Format=\"0\">", true),
        replaced("<c:Records Format=\"1\">", "<c:Records Format=\"2\">", true, "records of the format \"2\", which no reader reads (line "),
        replaced("<c:Records Format=\"1\">", "<c:Records Format=\"1\"></c:Records><c:Records Format=\"1\">", true,
                 "element \"c:Records\" is given twice (line "),
        replaced("<o:Record>1,&apos;Steel&apos;", "<o:Recordz>1,&apos;Steel&apos;", true),
        replaced("1,&apos;Steel&apos;,2024-03-15 12:00:00,0,", "", true, "Table [Bill] 's record data and the number of fields does not match (line "),
        replaced("<o:Record>&apos;\xE5\xB7\xA5\xE5\x9C\xB0&apos;</o:Record>",
                 "<o:Record>&apos;\xE5\xB7\xA5\xE5\x9C\xB0&apos;</o:Record><o:Record>&apos;x&apos;</o:Record>", true,
                 "a second record of a property table, which holds one (line "),
        replaced("2024-03-15 12:00:00", "2024-02-30 12:00:00", true, "Invalid date format[2024-02-30 12:00:00] (line "),
        replaced("2024-03-15 12:00:00", "24:30", true, "Invalid date format[24:30] (line "),
        replaced("2024-03-15 12:00:00", "yesterday", true, "Invalid date format[yesterday] (line "),
        replaced("<o:Record>1,", "<o:Record>%1,", true, "Invalid integer [%1] (line "),
        replaced("<o:Record>1,", "<o:Record>&lt;b&gt;%1,", true, "Invalid integer [<b>%1] (line "),
    };
}

// The records as compressed blocks and chunks.
std::vector<MarkChange> xmlBlockMarks()
{
    return {
        replaced("<a:CompressData>True</a:CompressData>", "<a:CompressData>False</a:CompressData>", true),
        replaced("<a:CompressData>True</a:CompressData>", "<a:CompressData></a:CompressData>", true, "which is no truth value (line "),
        replaced("<a:CompressData>True</a:CompressData>", "<a:CompressData>%1</a:CompressData>", true,
                 "a:CompressData holds \"%1\", which is no truth value (line "),
        replaced("<a:CompressData>True</a:CompressData>", "", true),
        replaced("<a:CompressData>True</a:CompressData>", "<a:CompressData>True</a:CompressData><a:CompressData>False</a:CompressData>",
                 true, "element \"a:CompressData\" is given twice (line "),
        replaced("<o:Records>", "<o:Recordz>", true),
    };
}

} // namespace

// Every mark of the JSON and XML models (the mode, flags, member and element names, members
// given twice, the kinds of tables and fields, the version), changed, emptied or repeated, and
// the records' own texts where a mark of them is (a line, a date, the encoding), each loaded on
// every road of its form over a model holding data: refused saying where, with the held model as
// it was, or read as the road reads the file as written. The changes the readers must refuse are
// refused on every road, with the words given.
TEST_F(ModelDamageNeverSilent, EveryMarkOfATextModelIsRefusedOrReadWhole)
{
    CKTBModel *source = markedModel(*this);
    CKTBModel *held = heldModel();
    const QString heldDump = ktbtest::dumpModel(held);
    const auto as = [](int format) { return [format](CKTBModel *m, const QString &p) { m->saveAs(p, format); }; };
    const auto join = [](std::vector<MarkChange> a, const std::vector<MarkChange> &b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const struct {
        const char *what;
        int kind;
        std::function<void(CKTBModel *, const QString &)> save;
        std::vector<MarkChange> changes;
    } forms[] = {
        {"saveJsonToFile", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, false, false); },
         join(jsonMarks(), jsonLineMarks())},
        {"saveJsonToFile compressed", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); },
         join(jsonMarks(), jsonBlockMarks())},
        {"saveAs 8", ktbtest::SaveText, as(8), join(xmlMarks(), xmlLineMarks())},
        {"saveAs 4", ktbtest::SaveText, as(4), join(xmlMarks(), xmlLineMarks())},
        {"saveToFile compressed", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); },
         join(xmlMarks(), xmlBlockMarks())},
        {"saveXmlToStream compressed", ktbtest::SaveText,
         ktbtest::savedThroughStream([](CKTBModel *m, IStream *s) { m->saveXmlToStream(s, true, false); }),
         join(xmlMarks(), xmlBlockMarks())},
    };
    const QString path = dir.filePath(QStringLiteral("marked"));
    int refused = 0, whole = 0;
    for (const auto &form : forms) {
        const QString original = dir.filePath(QStringLiteral("original"));
        form.save(source, original);
        const QByteArray bytes = readAll(original);
        ASSERT_FALSE(bytes.isEmpty()) << form.what;
        // What each road reads of the file as written.
        std::vector<std::pair<ktbtest::LoadRoad, QString>> roads;
        for (const ktbtest::LoadRoad &road : ktbtest::loadRoads()) {
            if (!(road.reads & form.kind))
                continue;
            CKTBModel *copy = heldModel();
            const QString error = raisedBy([&] { road.load(copy, original); });
            EXPECT_TRUE(error.isEmpty()) << form.what << " / " << road.what << ": " << error.toStdString();
            roads.emplace_back(road, dataOf(copy, !road.schemasOnly));
            copy->Release();
        }
        ASSERT_FALSE(roads.empty()) << form.what;
        EXPECT_TRUE(roads.front().second.contains(QString::fromUtf8("工地"))) << roads.front().second.toStdString();
        for (const MarkChange &change : form.changes) {
            const QByteArray changed = change.change(bytes);
            ASSERT_FALSE(changed.isEmpty()) << form.what << ": no mark for " << change.what;
            ASSERT_TRUE(writeAll(path, changed));
            for (const auto &road : roads) {
                const std::string what = std::string(form.what) + ", " + change.what + " / " + road.first.what;
                // The document reader over a whole tree is the reader itself, which keeps neither
                // the model it refuses nor places; the model's entries keep both.
                const bool keeps = road.first.what != std::string("document reader, whole tree");
                const QString error = raisedBy([&] { road.first.load(held, path); });
                if (!error.isEmpty()) {
                    ++refused;
                    EXPECT_TRUE(error.contains(QString::fromUtf8(change.says).section(QStringLiteral(" ("), 0, 0)))
                        << what << ": " << error.toStdString();
                    if (keeps) {
                        EXPECT_TRUE(saysWhere(error)) << what << ": " << error.toStdString();
                        EXPECT_TRUE(error.contains(QString::fromUtf8(change.says))) << what << ": " << error.toStdString();
                        EXPECT_EQ(ktbtest::dumpModel(held), heldDump) << what;
                    } else {
                        held->Release();
                        held = heldModel();
                    }
                    continue;
                }
                ++whole;
                EXPECT_FALSE(change.refused) << what << " loads with success";
                EXPECT_EQ(dataOf(held, !road.first.schemasOnly), road.second) << what << " loads with success";
                held->Release();
                held = heldModel();
            }
        }
    }
    std::cout << refused << " refused, " << whole << " read whole" << std::endl;
    held->Release();
    source->Release();
}

} // namespace ktbdamage_test
