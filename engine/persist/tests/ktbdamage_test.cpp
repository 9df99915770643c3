// A damaged model file is refused, never read as less data: every byte of a small file of each
// binary and compressed form is changed in turn, and each load either refuses, saying where, and
// leaves the held model as it was, or reads every database, table and record the file holds
// (texts and values may differ where the form keeps no check of them).
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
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

} // namespace ktbdamage_test
