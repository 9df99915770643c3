// A damaged model file is refused, never read as less data: every byte of a small file of each
// binary form is changed to every other value, and its blocks are deleted, repeated and swapped;
// each load either refuses, saying where, and leaves the held model as it was, or reads every
// database, table, field type and record the file holds, every field readable, with at most the
// one text or value the changed byte holds being other than written.
#include "ktbcontainer.h"
#include "ktbmodelfixture.h"
#include "ktbmodelstreams.h"
#include "ktbsaveroads.h"
#include "ktbschemarecords.h"
#include "text/kgbkcodec.h"
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>

extern "C" void __asan_init() __attribute__((weak));

namespace ktbdamage_test {

namespace {

using ktbtest::LoadRoad;
using ktbtest::raisedBy;
using ktbtest::SaveForm;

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

// What a load must keep: the databases, their tables with their kinds, their fields' kinds and
// types, and the number of records of every table and of every nested table of every record.
void shapeOfSchema(CKTBTableSchema *schema, QString &out, bool types)
{
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        out += QString::number(fs->fieldKind());
        if (types)
            out += QLatin1Char(':') + QString::number(fs->dataType());
        if (fs->fieldKind() == fkNestedTable && fs->nestedTableSchema()) {
            out += QLatin1Char('{');
            shapeOfSchema(fs->nestedTableSchema(), out, types);
            out += QLatin1Char('}');
        }
        out += QLatin1Char(' ');
    }
}

void shapeOfTable(CKTBTable *table, QString &out, bool types)
{
    CKTBTableSchema *schema = table->schema();
    out += QStringLiteral("(%1 %2 ").arg(table->tableKind()).arg(table->recordCount());
    shapeOfSchema(schema, out, types);
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        if (fs->fieldKind() != fkNestedTable)
            continue;
        for (int r = 0; r < table->recordCount(); ++r) {
            CKTBTable *inner = table->recordAt(r)->nestedTable(fs);
            if (inner)
                shapeOfTable(inner, out, types);
            else
                out += QStringLiteral("(none)");
        }
    }
    out += QLatin1Char(')');
}

QString shapeOf(CKTBModel *model)
{
    const bool types = true;
    QString out = QString::number(model->databaseCount());
    for (CKTBDatabase *db : model->databaseList()) {
        out += QStringLiteral(" [%1:").arg(db->tableList()->count());
        for (int t = 0; t < db->tableList()->count(); ++t)
            shapeOfTable(db->tableList()->tableAt(t), out, types);
        out += QLatin1Char(']');
    }
    return out;
}

// What a load may not lose whatever a form without checks lets a damaged file change: the
// databases, the tables with their kinds, the fields with their kinds, and the records of each
// table, its nested ones counted together.
void lossShapeOfTable(CKTBTable *table, QString &out)
{
    CKTBTableSchema *schema = table->schema();
    out += QStringLiteral("(%1 %2 ").arg(table->tableKind()).arg(table->recordCount());
    QString fields;
    shapeOfSchema(schema, fields, false);
    out += fields;
    int n = 0;
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        if (fs->fieldKind() != fkNestedTable)
            continue;
        int records = 0;
        for (int r = 0; r < table->recordCount(); ++r)
            if (CKTBTable *inner = table->recordAt(r)->nestedTable(fs))
                records += inner->recordCount();
        out += QStringLiteral(" nested %1: %2").arg(n++).arg(records);
    }
    out += QLatin1Char(')');
}

QString lossShapeOf(CKTBModel *model)
{
    QString out = QString::number(model->databaseCount());
    for (CKTBDatabase *db : model->databaseList()) {
        out += QStringLiteral(" [%1:").arg(db->tableList()->count());
        for (int t = 0; t < db->tableList()->count(); ++t)
            lossShapeOfTable(db->tableList()->tableAt(t), out);
        out += QLatin1Char(']');
    }
    return out;
}

// Every text and value a model shows, one an item, in an order its shape fixes: a changed byte
// may change one of them where the form keeps no check of it, and no more.
// names: the schema's own names, which a nested table's take from its field.
void itemsOfSchema(CKTBTableSchema *schema, const QString &at, QStringList &out, bool names = true)
{
    // A name, and the names taken from it where none is stored, are one text.
    if (names)
        out << at + QStringLiteral(" schema %1|%2|%3").arg(schema->name(), schema->aliasName(), schema->displayName());
    out << at + QStringLiteral(" remark ") + schema->remark() << at + QStringLiteral(" ext ") + schema->extData();
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        const QString field = at + QLatin1Char('.') + QString::number(f);
        QString names = fs->fieldName() + QLatin1Char('|') + fs->aliasName() + QLatin1Char('|') + fs->displayName();
        if (fs->fieldKind() == fkNestedTable && fs->nestedTableSchema()) {
            CKTBTableSchema *nested = fs->nestedTableSchema();
            // A nested schema's name made of its owner's and its field's is no text of its own.
            const QString name = nested->name() == schema->name() + QLatin1Char('.') + fs->fieldName()
                                     ? QStringLiteral("<owner>.") + fs->fieldName()
                                     : nested->name();
            names += QStringLiteral("|%1|%2|%3").arg(name, nested->aliasName(), nested->displayName());
        }
        out << field + QStringLiteral(" name ") + names << field + QStringLiteral(" hint ") + fs->hint()
            << field + QStringLiteral(" remark ") + fs->remark() << field + QStringLiteral(" ext ") + fs->extData()
            << field + QStringLiteral(" kind %1 type %2").arg(fs->fieldKind()).arg(fs->dataType())
            << field + QStringLiteral(" length %1 precision %2").arg(fs->strLength()).arg(fs->precision())
            << field + QStringLiteral(" flags %1%2%3%4%5%6%7")
                           .arg(int(fs->trimSpace()))
                           .arg(int(fs->caseSensitive()))
                           .arg(int(fs->isUniCode()))
                           .arg(int(fs->ignoreZero()))
                           .arg(int(fs->required()))
                           .arg(int(fs->isUnique()))
                           .arg(int(fs->applyUpdateEnabled()));
        if (fs->fieldKind() == fkNestedTable && fs->nestedTableSchema())
            itemsOfSchema(fs->nestedTableSchema(), field, out, false);
    }
}

void itemsOfRecords(CKTBTable *table, const QString &at, QStringList &out)
{
    CKTBTableSchema *schema = table->schema();
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        for (int f = 0; f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
            const QString value = at + QStringLiteral("/%1.%2 ").arg(r).arg(f);
            if (fs->fieldKind() == fkNestedTable) {
                if (CKTBTable *inner = record->nestedTable(fs))
                    itemsOfRecords(inner, value, out);
                continue;
            }
            if (record->isInvalid(fs)) {
                out << value + QStringLiteral("<illegal>");
                continue;
            }
            // Raises for a broken record, which unreadableField names.
            try {
                const QVariant v = record->fieldAsVariant(fs);
                out << value + (v.isNull() ? QStringLiteral("<null>") : v.toString());
            } catch (const KVNException &) {
                out << value + QStringLiteral("<raises>");
            }
        }
    }
}

QStringList itemsOf(CKTBModel *model)
{
    QStringList out;
    out << QStringLiteral("model %1|%2|%3|%4").arg(model->name(), model->aliasName(), model->displayName(), model->bizVersion())
        << QStringLiteral("model ext ") + model->extData() << QStringLiteral("model remark ") + model->remark()
        << QStringLiteral("model dlls ") + model->requiredTriggerDLLFiles();
    for (int i = 0; i < model->extPropDefsObj()->count(); ++i)
        out << QStringLiteral("model prop %1=%2").arg(model->extPropDefsObj()->itemAt(i)->code(), model->extPropDefsObj()->itemAt(i)->value());
    for (int i = 0; i < model->constDefsObj()->count(); ++i)
        out << QStringLiteral("model const %1=%2").arg(model->constDefsObj()->constAt(i)->code(), model->constDefsObj()->constAt(i)->value());
    for (int d = 0; d < model->databaseCount(); ++d) {
        CKTBDatabase *db = model->databaseAt(d);
        const QString at = QString::number(d);
        out << at + QStringLiteral(" db %1|%2|%3").arg(db->name(), db->aliasName(), db->displayName())
            << at + QStringLiteral(" ext ") + db->extData() << at + QStringLiteral(" remark ") + db->remark()
            << at + QStringLiteral(" log %1").arg(int(db->logCommandFlag()));
        for (int i = 0; i < db->extPropDefList()->count(); ++i)
            out << at + QStringLiteral(" prop %1=%2").arg(db->extPropDefList()->itemAt(i)->code(), db->extPropDefList()->itemAt(i)->value());
        for (int i = 0; i < db->scriptList()->count(); ++i)
            out << at + QStringLiteral(" script %1=%2").arg(db->scriptList()->scriptAt(i)->name(), db->scriptList()->scriptAt(i)->text());
        for (int i = 0; i < db->constDefList()->count(); ++i)
            out << at + QStringLiteral(" const %1=%2").arg(db->constDefList()->constAt(i)->code(), db->constDefList()->constAt(i)->value());
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            const QString tableAt = at + QLatin1Char('.') + QString::number(t);
            out << tableAt + QStringLiteral(" table %1|%2|%3|%4")
                                 .arg(table->name(), table->schema()->name(), table->schema()->aliasName(), table->schema()->displayName());
            itemsOfSchema(table->schema(), tableAt, out, false);
            itemsOfRecords(table, tableAt, out);
        }
    }
    return out;
}

// The first field of a record that raises when it is read, or is illegal unless illegal fields
// are let be (no field of the written model is); empty when every field of every record reads.
QString unreadableField(CKTBTable *table, const QString &at, bool illegal)
{
    CKTBTableSchema *schema = table->schema();
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        for (int f = 0; f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
            const QString where = QStringLiteral("%1 record %2 field %3").arg(at).arg(r).arg(fs->fieldName());
            if (fs->fieldKind() == fkNestedTable) {
                CKTBTable *inner = record->nestedTable(fs);
                if (!inner)
                    return where + QStringLiteral(": no nested table");
                const QString nested = unreadableField(inner, where, illegal);
                if (!nested.isEmpty())
                    return nested;
                continue;
            }
            if (record->isInvalid(fs)) {
                if (illegal)
                    continue;
                return where + QStringLiteral(": illegal");
            }
            const QString error = raisedBy([&] {
                record->isFieldNull(fs);
                record->fieldAsVariant(fs);
                record->fieldAsString(fs);
            });
            if (!error.isEmpty())
                return where + QStringLiteral(": ") + error;
        }
    }
    return QString();
}

QString unreadableField(CKTBModel *model, bool illegal)
{
    for (CKTBDatabase *db : model->databaseList())
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            const QString found = unreadableField(table, db->name() + QLatin1Char('.') + table->name(), illegal);
            if (!found.isEmpty())
                return found;
        }
    return QString();
}

// A refusal says where: a byte of the file (of a container's expanded content) or a line. A
// damaged file's text in the message may be no valid UTF-16, which a regular expression does
// not look into: its surrogates are put aside first.
bool saysWhere(const QString &message)
{
    static const QRegularExpression where(QStringLiteral("\\((byte \\d+|line \\d+, column \\d+)"));
    QString plain = message;
    for (QChar &c : plain)
        if (c.isSurrogate())
            c = QLatin1Char('?');
    return where.match(plain).hasMatch();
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

// The compressed text forms, whose marks and names another sweep changes in every way.
std::vector<Form> compressedTextForms()
{
    const std::pair<const char *, Load> stream{"loadFromStream", fromStream(false)};
    const std::pair<const char *, Load> document{"the document reader", fromStream(true)};
    const std::pair<const char *, Load> json{"loadJsonFromStream", [](CKTBModel *m, const QByteArray &bytes) {
                                                QByteArray copy = bytes;
                                                ktbtest::overStream(copy, [&](IStream *s) { m->loadJsonFromStream(s, false, 0); });
                                            }};
    return {
        {"saveToFile compressed", [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); }, {stream, document}},
        {"saveJsonToFile compressed", [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }, {json}},
    };
}

// A stretch of a file that the sweep deletes, repeats or swaps with the next of its kind.
struct Block {
    qint64 from;
    qint64 length;
    int kind; // blocks of one kind are swapped with each other
    QString what;
    bool unit = true;          // a unit of the writer's layout, read on every road
    bool deletedOnly = false;  // deleted, neither repeated nor swapped
};

qint64 find(const QByteArray &bytes, const QByteArray &image, qint64 from)
{
    return image.isEmpty() ? -1 : bytes.indexOf(image, int(from));
}

QByteArray imageOf(const std::function<void(QIODevice *)> &write)
{
    ktbtest::Bytes out;
    write(&out.device);
    return out.bytes;
}

// The blocks of a layout-1 stream that its writer writes as units: each database's schema, each
// table's kind and schema, each table's data block, and in the inline form each record.
void streamBlocks(CKTBModel *model, const QByteArray &bytes, bool inlineRecords, bool withComputed, std::vector<Block> &out)
{
    const qint64 data = bytes.indexOf(QByteArray("\x06" "_DATA_", 7));
    qint64 at = 0;
    for (CKTBDatabase *db : model->databaseList()) {
        const QByteArray schema = imageOf([&](QIODevice *d) { CKTBDatabaseStreamBuilder(true, true).saveSchema(d, db); });
        const qint64 found = find(bytes, schema, at);
        if (found >= 0) {
            out.push_back({found, schema.size(), 1, QStringLiteral("the schema of database ") + db->name()});
            at = found + schema.size();
        }
        qint64 tableAt = found;
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            const QByteArray image = char(table->tableKind()) + imageOf([&](QIODevice *d) {
                                         CKTBTableSchemaStreamBuilder(true).saveTableSchema(d, table);
                                     });
            const qint64 where = find(bytes, image, qMax<qint64>(tableAt, 0));
            if (where >= 0) {
                out.push_back({where, image.size(), 2, QStringLiteral("the schema of table ") + table->name()});
                tableAt = where + image.size();
            }
        }
    }
    out.push_back({data + 7 + 4, 8, 3, QStringLiteral("the check")});
    // Each table's block: its text flag and its name, up to the next table's.
    std::vector<qint64> starts;
    qint64 from = data;
    for (CKTBDatabase *db : model->databaseList())
        for (int t = 0; t < db->tableList()->count(); ++t) {
            const QByteArray head = QByteArray(1, '\x01') + imageOf([&](QIODevice *d) {
                                        writeShortStrToStream(d, db->tableList()->tableAt(t)->name(), true);
                                    });
            const qint64 where = find(bytes, head, from);
            if (where < 0)
                continue;
            starts.push_back(where);
            from = where + head.size();
        }
    for (size_t i = 0; i < starts.size(); ++i) {
        const qint64 end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
        out.push_back({starts[i], end - starts[i], 4, QStringLiteral("the data of table %1").arg(i)});
    }
    if (!inlineRecords)
        return;
    // Records and nested records, as their images stand in the stream.
    // A nested table's records are looked for inside their owner's.
    std::function<void(CKTBTable *, const QString &, qint64)> records = [&](CKTBTable *table, const QString &at, qint64 from) {
        for (int r = 0; r < table->recordCount(); ++r) {
            CKTBRecord *record = table->recordAt(r);
            const QByteArray image = imageOf([&](QIODevice *d) { record->saveToDevice(d, withComputed, true); });
            const qint64 where = find(bytes, image, from);
            if (where < 0)
                continue;
            out.push_back({where, image.size(), 5, QStringLiteral("record %1 of %2").arg(r).arg(at)});
            CKTBTableSchema *schema = table->schema();
            for (int f = 0; f < schema->fieldCount(); ++f)
                if (schema->fieldSchemaAt(f)->fieldKind() == fkNestedTable)
                    if (CKTBTable *inner = record->nestedTable(schema->fieldSchemaAt(f)))
                        records(inner, QStringLiteral("%1/%2").arg(at).arg(r), where);
            from = where + image.size();
        }
    };
    for (CKTBDatabase *db : model->databaseList())
        for (int t = 0; t < db->tableList()->count(); ++t)
            records(db->tableList()->tableAt(t), db->name() + QLatin1Char('.') + db->tableList()->tableAt(t)->name(), data);
}

// The blocks of a layout-2 file, as its directory gives them.
void directoryBlocks(const QString &path, const QByteArray &bytes, std::vector<Block> &out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    IKTBEngine *engine = nullptr;
    ktbGetEngine(&engine);
    CKTBModel *scratch = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
    CKTBModelStreamBuilder2 reader;
    raisedBy([&] { reader.loadFromDevice(&file, scratch, false, -1, false); });
    scratch->Release();
    engine->Release();
    qint64 last = 0;
    for (const KTBDatabaseDirEntry &db : reader.directory()) {
        out.push_back({db.schemaBlockBegin, db.schemaBlockEnd - db.schemaBlockBegin, 1, QStringLiteral("the schema block of ") + db.name});
        for (const KTBTableDirEntry &table : db.tables) {
            out.push_back({table.dataBegin, table.dataEnd - table.dataBegin, 2, QStringLiteral("the data block of ") + table.name});
            last = qMax(last, table.dataEnd);
        }
    }
    out.push_back({last, bytes.size() - last, 3, QStringLiteral("the model schema block")});
}

// What a sweep met.
struct Tally {
    int loads = 0, refused = 0, same = 0, oneChanged = 0, faults = 0, disagreements = 0;
};

// Whether a file is an enciphered container.
bool isContainer(const QByteArray &bytes)
{
    if (bytes.size() < 4)
        return false;
    quint32 mark = 0;
    for (int i = 0; i < 4; ++i)
        mark |= quint32(quint8(bytes.at(i))) << (8 * i);
    return mark == kKTBContainerMark;
}

// Every binary form of a model: the binary layouts and every enciphered container.
bool isBinaryForm(const SaveForm &form, const QByteArray &bytes)
{
    return form.kind == ktbtest::SaveBinary1 || form.kind == ktbtest::SaveBinary2 || isContainer(bytes);
}

struct ModelDamageNeverSilent : ktbtest::ModelFixture {
    QTemporaryDir dir;

    // Databases "Business" (Bill: a key, a name of at most 8 characters, a date and its nested
    // lines; Info: a property table) and "Rates" (Rate, a key), three bills of two, one and no
    // lines, two rates, in operating mode: every kind of table and record list.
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
        field(bill, fkNormalData, "Name", dtString)->setStrLength(8);
        field(bill, fkNormalData, "When", dtDateTime);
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
        // A text key's table would take a new identifier of its own: the files are the same on
        // every run.
        rate->schema()->setPrimaryKeyMinVal(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
        model->setMode(mLoading);
        const char *const names[] = {"Steel", "Wood", "Glass"};
        // 2024-03-15 12:00 is day 45366.5 (45290 days to 2023-12-30, 76 more to March 15).
        const QVariant when[] = {45366.5, QVariant(), 45367.25};
        for (int i = 0; i < 3; ++i) {
            row(bill, {i + 1, QString::fromLatin1(names[i]), when[i]});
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

// Loads changed files on a form's roads over a held model and judges each load.
class Sweep {
public:
    // checked: the form holds a check of its bytes.
    // text: a text form, which holds no check either but whose readers check every value against
    // its field: it may read one text or value otherwise (a digit of a value, a field's type that
    // every value of it fits), and must lose nothing and leave every field readable, none illegal.
    Sweep(ModelDamageNeverSilent &test, const std::string &form, const QString &path, bool checked, bool text = false)
        : m_test(test), m_form(form), m_path(path), m_checked(checked), m_text(text)
    {
        m_held = m_test.heldModel();
        m_heldDump = ktbtest::dumpModel(m_held);
    }
    ~Sweep() { m_held->Release(); }
    Sweep(const Sweep &) = delete;
    Sweep &operator=(const Sweep &) = delete;

    // The road as it reads the file as written, which must be what reference holds: what every
    // load of a changed file is held to.
    bool expect(const LoadRoad &road, CKTBModel *reference)
    {
        const QString shape = shapeOf(reference);
        const QStringList items = itemsOf(reference);
        CKTBModel *copy = m_test.heldModel();
        const QString error = raisedBy([&] { road.load(copy, m_path); });
        EXPECT_TRUE(error.isEmpty()) << m_form << " / " << road.what << ": " << error.toStdString();
        EXPECT_EQ(shapeOf(copy), shape) << m_form << " / " << road.what;
        EXPECT_EQ(itemsOf(copy), items) << m_form << " / " << road.what;
        const bool whole = error.isEmpty() && shapeOf(copy) == shape && itemsOf(copy) == items;
        copy->Release();
        m_shape[road.what] = m_checked ? shape : lossShapeOf(reference);
        m_items[road.what] = items;
        return whole;
    }

    // changes: how many texts and values a damage may change in a form with checks. A form
    // without them holds no text, value, type or order: it may read them otherwise, and must
    // lose nothing and leave every field readable or marked illegal.
    // Returns what the road made of the file: "refused", or the texts and values it read.
    QString load(const LoadRoad &road, const std::function<std::string()> &what, int changes)
    {
        // What reads the loaded model may raise too where a load left it broken.
        try {
            return judge(road, what, changes);
        } catch (const KVNException &e) {
            fault(what, road, QStringLiteral("the model the load left raises: ") + e.message());
        }
        replaceHeld();
        return QStringLiteral("broken");
    }

    QString judge(const LoadRoad &road, const std::function<std::string()> &what, int changes)
    {
        ++m_tally.loads;
        const QString error = raisedBy([&] { road.load(m_held, m_path); });
        // The document reader over a whole tree is the reader itself, which keeps neither the
        // model it refuses nor places; the model's entries keep both.
        const bool keeps = road.what != std::string("document reader, whole tree");
        if (!error.isEmpty()) {
            ++m_tally.refused;
            if (keeps && !saysWhere(error))
                fault(what, road, QStringLiteral("refused without saying where: ") + error);
            if (!keeps) {
                replaceHeld();
            } else if (ktbtest::dumpModel(m_held) != m_heldDump) {
                fault(what, road, QStringLiteral("refused and the held model changed: ") + error);
                replaceHeld();
            }
            return QStringLiteral("refused");
        }
        const QStringList items = itemsOf(m_held);
        const QStringList &expected = m_items[road.what];
        int changed = 0, types = 0, values = 0;
        QString differences;
        for (int i = 0; i < items.size() && i < expected.size(); ++i) {
            if (items[i] == expected[i])
                continue;
            // A field's type (its kind kept) and the values read by it, or another item.
            const QString kind = expected[i].section(QStringLiteral(" type "), 0, 0);
            if (expected[i].contains(QLatin1String(" kind ")) && items[i].startsWith(kind + QStringLiteral(" type ")))
                ++types;
            else if (expected[i].section(QLatin1Char(' '), 0, 0).contains(QLatin1Char('/')))
                ++values;
            if (++changed <= 3)
                differences += QStringLiteral("; %1 for %2").arg(items[i], expected[i]);
        }
        // A text form read with one field's type otherwise, which every value of it fits: the
        // values are the file's texts read by that type.
        if (m_text && types == 1 && changed == types + values)
            changed = 1;
        const QString shape = m_checked ? shapeOf(m_held) : lossShapeOf(m_held);
        const QString broken = unreadableField(m_held, !m_checked && !m_text);
        if (shape != m_shape[road.what])
            fault(what, road, QStringLiteral("loads with success as ") + shape);
        else if (!broken.isEmpty())
            fault(what, road, QStringLiteral("loads with success, but ") + broken);
        else if (m_checked && changed > changes)
            fault(what, road, QStringLiteral("loads with success and %1 texts or values changed").arg(changed) + differences);
        else if (m_text && changed > changes)
            fault(what, road, QStringLiteral("loads with success and %1 texts or values changed").arg(changed) + differences);
        else if (changed == 0)
            ++m_tally.same;
        else
            ++m_tally.oneChanged;
        replaceHeld();
        return items.join(QLatin1Char('\n'));
    }

    // Two roads that read the same records made two things of one damaged file.
    void disagree(const std::function<std::string()> &what, const LoadRoad &one, const QString &first, const LoadRoad &other,
                  const QString &second)
    {
        ++m_tally.disagreements;
        if (++m_tally.faults <= 12)
            ADD_FAILURE() << m_form << ", " << what() << ": " << one.what << " and " << other.what << " read it otherwise: "
                          << first.left(200).toStdString() << " | " << second.left(200).toStdString();
    }

    const Tally &tally() const { return m_tally; }

private:
    void replaceHeld()
    {
        m_held->Release();
        m_held = m_test.heldModel();
    }
    void fault(const std::function<std::string()> &what, const LoadRoad &road, const QString &how)
    {
        // The first faults of a form say what they are; the count says how many there were.
        if (++m_tally.faults <= 12)
            ADD_FAILURE() << m_form << " / " << road.what << ", " << what() << ": " << how.toStdString();
    }

    ModelDamageNeverSilent &m_test;
    std::string m_form;
    QString m_path;
    bool m_checked;
    bool m_text;
    CKTBModel *m_held;
    QString m_heldDump;
    std::map<std::string, QString> m_shape;
    std::map<std::string, QStringList> m_items;
    Tally m_tally;
};

// How much of the product of bytes, values and roads a run takes. Each load costs a quarter of
// a millisecond (six times that under the sanitizers), so that the whole product of the files
// below (about 33 million loads) is a matter of hours; it is run by hand: KTB_DAMAGE_REACH=
// "every road" (every value of every byte on every road, every run of bytes on every road) or
// "every value" (every value of every byte, the roads in turn), with KTB_DAMAGE_PART=i/n to
// share the bytes out over processes. A test run changes each byte to 0, to its value with the
// lowest bit turned, and to a value that moves on from byte to byte, so that every 256 bytes
// meet every value (under the sanitizers, the moving value alone). The values of a byte take
// the roads in turn, so that each road meets every byte and every value.
enum class Reach { Sample, EveryValue, EveryRoad };

Reach reach()
{
    const QString asked = qEnvironmentVariable("KTB_DAMAGE_REACH");
    if (asked == QLatin1String("every road"))
        return Reach::EveryRoad;
    if (asked == QLatin1String("every value"))
        return Reach::EveryValue;
    return Reach::Sample;
}

// The values byte at, which holds was, is changed to.
std::vector<int> changedValues(int at, quint8 was, Reach how)
{
    std::vector<int> values;
    if (how != Reach::Sample) {
        for (int v = 0; v < 256; ++v)
            if (v != was)
                values.push_back(v);
        return values;
    }
    const auto add = [&](int v) {
        v &= 0xFF;
        if (v != was && std::find(values.begin(), values.end(), v) == values.end())
            values.push_back(v);
    };
    if (!&__asan_init) {
        add(0);
        add(was ^ 0x01);
    }
    add(at);
    return values;
}

// This process's part of the forms' bytes, i/n: the bytes at of which at % n is i.
std::pair<int, int> part()
{
    const QStringList parts = qEnvironmentVariable("KTB_DAMAGE_PART").split(QLatin1Char('/'));
    if (parts.size() != 2 || parts[1].toInt() <= 0)
        return {0, 1};
    return {parts[0].toInt(), parts[1].toInt()};
}

// A binary form's file as its roads take it.
struct BinaryFile {
    std::string what;
    QByteArray bytes;
    ktbtest::SaveKind kind;
    bool checked;       // the file carries a check of every byte beyond its header
    bool inlineRecords; // a layout-1 stream with its records in line, not in compressed blocks
    bool withComputed;  // written with the computed values
};

// The 8 bytes of a layout-1 stream's check, put as the writers before it left them: 0.
QByteArray withoutCheck(const QByteArray &bytes)
{
    QByteArray out = bytes;
    const int at = out.indexOf(QByteArray("\x06" "_DATA_", 7)) + 7 + 4;
    out.replace(at, 8, QByteArray(8, '\0'));
    return out;
}

// Every binary form of the public saves, one file for forms that write the same bytes, and the
// layout-1 files as the writers before the check wrote them.
std::vector<BinaryFile> binaryFiles(CKTBModel *model, const QTemporaryDir &dir)
{
    std::vector<BinaryFile> files;
    std::map<QByteArray, std::string> written;
    for (const SaveForm &form : ktbtest::saveForms()) {
        const QString path = dir.filePath(form.fileName());
        form.save(model, path);
        const QByteArray bytes = readAll(path);
        if (bytes.isEmpty()) {
            ADD_FAILURE() << form.what << " wrote nothing";
            continue;
        }
        if (!isBinaryForm(form, bytes))
            continue;
        if (written.count(bytes)) {
            std::cout << form.what << ": the bytes of " << written[bytes] << std::endl;
            continue;
        }
        written[bytes] = form.what;
        const bool stream = QByteArray(form.what).startsWith("saveToStream");
        const bool computed = !QByteArray(form.what).contains("without calculated values");
        files.push_back({form.what, bytes, form.kind, true, stream, computed});
        if (form.kind == ktbtest::SaveBinary1)
            files.push_back({std::string(form.what) + " without its check", withoutCheck(bytes), form.kind, false, stream, computed});
    }
    // By hand, the forms whose names hold a text (KTB_DAMAGE_FORMS).
    const QString only = qEnvironmentVariable("KTB_DAMAGE_FORMS");
    if (!only.isEmpty())
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const BinaryFile &f) { return !QString::fromStdString(f.what).contains(only); }),
                    files.end());
    return files;
}

std::vector<const LoadRoad *> roadsOf(ktbtest::SaveKind kind)
{
    static const std::vector<LoadRoad> every = ktbtest::loadRoads();
    std::vector<const LoadRoad *> roads;
    for (const LoadRoad &road : every)
        if (road.reads & kind)
            roads.push_back(&road);
    return roads;
}

} // namespace

// Each byte of a small file of every binary form (the layouts of saveAs 6 and 7 and of
// saveToStream, as written and as the writers before the check wrote them, and the enciphered
// containers) is changed to each of its 255 other values, and read on the form's roads.
TEST_F(ModelDamageNeverSilent, EveryValueOfEveryByteOfABinaryFormIsRefusedOrReadAsWritten)
{
    ASSERT_EQ(shapeOf(model), QStringLiteral("2 [2:(0 3 0:2 2:0 2:9 7:12{0:2 2:0 } (2 2 0:2 2:0 )(2 1 0:2 2:0 )(2 0 0:2 2:0 ))"
                                             "(1 1 2:0 )] [1:(0 2 0:0 )]"));
    const QString path = dir.filePath(QStringLiteral("damaged"));
    const Reach how = reach();
    const std::pair<int, int> share = part();
    for (const BinaryFile &form : binaryFiles(model, dir)) {
        const QByteArray &bytes = form.bytes;
        ASSERT_TRUE(writeAll(path, bytes));
        const std::vector<const LoadRoad *> roads = roadsOf(form.kind);
        Sweep sweep(*this, form.what, path, form.checked);
        CKTBModel *schemas = makeModel(true);
        ASSERT_TRUE(raisedBy([&] { schemas->loadFromFileEx(path, mDesign, 0); }).isEmpty());
        for (const LoadRoad *road : roads)
            ASSERT_TRUE(sweep.expect(*road, road->schemasOnly ? schemas : model)) << form.what << " / " << road->what;
        schemas->Release();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QElapsedTimer timer;
        timer.start();
        size_t turn = 0;
        for (int at = share.first; at < bytes.size(); at += share.second) {
            const char was = bytes.at(at);
            for (const int value : changedValues(at, quint8(was), how)) {
                ASSERT_TRUE(file.seek(at) && file.putChar(char(value)) && file.flush());
                const auto what = [&] {
                    return "byte " + std::to_string(at) + " of " + std::to_string(bytes.size()) + " from " +
                           std::to_string(quint8(was)) + " to " + std::to_string(value);
                };
                if (how == Reach::EveryRoad) {
                    for (const LoadRoad *road : roads)
                        sweep.load(*road, what, 1);
                } else {
                    sweep.load(*roads[turn++ % roads.size()], what, 1);
                }
            }
            ASSERT_TRUE(file.seek(at) && file.putChar(was) && file.flush());
        }
        const Tally &t = sweep.tally();
        std::cout << form.what << ": " << bytes.size() << " bytes, " << t.loads << " loads on " << roads.size() << " roads, "
                  << t.refused << " refused, " << t.same << " read as written, " << t.oneChanged << " with one text or value changed, "
                  << t.faults << " faults, " << timer.elapsed() << " ms" << std::endl;
        EXPECT_EQ(t.faults, 0) << form.what;
    }
}

namespace {

// A model with a field of every type, in a table whose records hold nested tables two levels
// deep, each of several types, and a property table; in the operating period.
CKTBModel *everyTypeModel(ModelDamageNeverSilent &f)
{
    CKTBModel *m = f.makeModel(true);
    m->setName(QStringLiteral("P"));
    CKTBDatabase *db = ktbtest::ModelFixture::addDatabase(m, "Business");
    CKTBTable *bill = ktbtest::ModelFixture::addTable(db, tkNormalTable, "Bill");
    const struct {
        const char *name;
        int type;
    } types[] = {{"S", dtString}, {"B", dtBoolean}, {"L", dtLongInt}, {"H", dtShortInt}, {"Y", dtByte},
                 {"M", dtSmallInt}, {"W", dtWord}, {"D", dtDouble}, {"C", dtDecimal}, {"T", dtDateTime},
                 {"X", dtText}, {"O", dtBlob}, {"I", dtInt64}, {"G", dtGUID}, {"U", dtUInt64}};
    ktbtest::ModelFixture::field(bill, fkPrimaryKey, "ID", dtLongInt);
    for (const auto &t : types) {
        CKTBFieldSchema *fs = ktbtest::ModelFixture::field(bill, fkNormalData, t.name, t.type);
        if (t.type == dtString)
            fs->setStrLength(8);
        if (t.type == dtDecimal)
            fs->setPrecision(2);
    }
    CKTBFieldSchema *linesField = ktbtest::ModelFixture::field(bill, fkNestedTable, "Lines", dtTable);
    CKTBTableSchema *lines = linesField->nestedTableSchema();
    const auto add = [](CKTBTableSchema *schema, int kind, const char *name, int type) {
        CKTBFieldSchema *fs = schema->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    };
    add(lines, fkPrimaryKey, "N", dtLongInt);
    add(lines, fkNormalData, "Txt", dtString)->setStrLength(6);
    add(lines, fkNormalData, "Amt", dtDecimal)->setPrecision(3);
    add(lines, fkNormalData, "On", dtDateTime);
    add(lines, fkNormalData, "Raw", dtBlob);
    CKTBFieldSchema *partsField = add(lines, fkNestedTable, "Parts", dtTable);
    add(partsField->nestedTableSchema(), fkPrimaryKey, "K", dtInt64);
    add(partsField->nestedTableSchema(), fkNormalData, "Q", dtDouble);
    CKTBTable *info = ktbtest::ModelFixture::addTable(db, tkPropTable, "Info");
    ktbtest::ModelFixture::field(info, fkNormalData, "Title", dtString);
    ktbtest::ModelFixture::field(info, fkNormalData, "Count", dtSmallInt);
    m->setMode(mLoading);
    // 2024-03-15 12:00 is day 45366.5.
    ktbtest::ModelFixture::row(bill, {1, QString::fromUtf8("钢筋"), true, -7, 12, 200, -300, 65000, 1.25, 3.5, 45366.5,
                                      QStringLiteral("two\nlines"), QByteArray("\x01\x02z", 3), qint64(1) << 40,
                                      QStringLiteral("{00000000-0000-0000-0000-000000000007}"), quint64(1) << 63});
    ktbtest::ModelFixture::row(bill, {2, QStringLiteral("Wood"), false, 0, 0, 0, 0, 0, -0.5, 0.25, 45367.25,
                                      QStringLiteral("x"), QByteArray("y"), qint64(-5),
                                      QStringLiteral("{00000000-0000-0000-0000-000000000009}"), quint64(9)});
    for (int i = 0; i < 2; ++i) {
        CKTBTable *nested = bill->recordAt(i)->nestedTable(linesField);
        for (int n = 1; n <= 2 - i; ++n) {
            ktbtest::ModelFixture::row(nested, {n, QStringLiteral("ln %1").arg(n), 0.125 * n, 45366.0 + n, QByteArray("b")});
            CKTBTable *parts = nested->recordAt(n - 1)->nestedTable(lines->fieldSchemaAt(5));
            ktbtest::ModelFixture::row(parts, {qint64(10 + n), 2.5 * n});
        }
    }
    if (info->recordCount() == 0)
        ktbtest::ModelFixture::row(info, {QString::fromUtf8("工地"), 3});
    else {
        info->recordAt(0)->storeVariant(info->schema()->fieldSchemaAt(0), QString::fromUtf8("工地"));
        info->recordAt(0)->storeVariant(info->schema()->fieldSchemaAt(1), 3);
    }
    m->setMode(mOperating);
    return m;
}

} // namespace

// Every byte of the plain and the compressed text forms of a model with a field of every type
// and nested tables is changed (in a test run to its value with the lowest bit turned and to a
// value moving on from byte to byte, the moving one alone on every eighth byte under the
// sanitizers; KTB_DAMAGE_REACH for every value, on the roads in turn or on every road), and each
// file read on the form's roads in turn and on the next road beside it: each refuses saying
// where and keeps the model it loads into, or reads the model's databases, tables, kinds and
// records whole with every field readable and at most the one text or value the byte stands in
// changed (a digit of a value, a name's letter, a type every value of its field fits; counted
// apart); two roads never read one file otherwise.
TEST_F(ModelDamageNeverSilent, EveryValueOfEveryByteOfATextFormIsRefusedOrReadAsWritten)
{
    CKTBModel *source = nullptr;
    const QString made = raisedBy([&] { source = everyTypeModel(*this); });
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const Reach how = reach();
    const std::pair<int, int> share = part();
    const bool sanitized = &__asan_init;
    const auto as = [](int format) { return [format](CKTBModel *m, const QString &p) { m->saveAs(p, format); }; };
    const struct {
        const char *what;
        ktbtest::SaveKind kind;
        std::function<void(CKTBModel *, const QString &)> save;
    } forms[] = {
        {"saveJsonToFile", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, false, false); }},
        {"saveJsonToFile compressed", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }},
        {"saveAs 8", ktbtest::SaveText, as(8)},
        {"saveAs 4", ktbtest::SaveText, as(4)},
        {"saveToFile compressed", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); }},
        {"saveXmlToStream compressed", ktbtest::SaveText,
         ktbtest::savedThroughStream([](CKTBModel *m, IStream *s) { m->saveXmlToStream(s, true, false); })},
    };
    // By hand, the forms whose names hold one of the texts of KTB_DAMAGE_FORMS, split at "|".
    const QStringList only = qEnvironmentVariable("KTB_DAMAGE_FORMS").split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const QString path = dir.filePath(QStringLiteral("damaged"));
    int faults = 0;
    for (const auto &form : forms) {
        if (!only.isEmpty() && std::none_of(only.begin(), only.end(), [&](const QString &text) {
                return QString::fromLatin1(form.what).contains(text);
            }))
            continue;
        const QString saved = raisedBy([&] { form.save(source, path); });
        ASSERT_TRUE(saved.isEmpty()) << form.what << ": " << saved.toStdString();
        const QByteArray bytes = readAll(path);
        ASSERT_FALSE(bytes.isEmpty()) << form.what;
        const std::vector<const LoadRoad *> roads = roadsOf(form.kind);
        Sweep sweep(*this, form.what, path, false, true);
        CKTBModel *schemas = makeModel(true);
        if (form.kind == ktbtest::SaveText)
            ASSERT_TRUE(raisedBy([&] { schemas->loadFromFileEx(path, mDesign, 0); }).isEmpty()) << form.what;
        for (const LoadRoad *road : roads)
            ASSERT_TRUE(sweep.expect(*road, road->schemasOnly ? schemas : source)) << form.what << " / " << road->what;
        schemas->Release();
        // The roads that read the records, which must read a file alike.
        std::vector<const LoadRoad *> readers;
        for (const LoadRoad *road : roads)
            if (!road->schemasOnly)
                readers.push_back(road);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QElapsedTimer timer;
        timer.start();
        size_t turn = 0;
        // Under the sanitizers every eighth byte, the moving value alone.
        const int stride = how == Reach::Sample && sanitized ? 8 : 1;
        for (int at = share.first * stride; at < bytes.size(); at += share.second * stride) {
            const char was = bytes.at(at);
            std::vector<int> values = changedValues(at, quint8(was), how);
            // A test run leaves out the 0, which no text holds and every road refuses at once.
            if (how == Reach::Sample && values.size() > 1 && values.front() == 0)
                values.erase(values.begin());
            for (const int value : values) {
                ASSERT_TRUE(file.seek(at) && file.putChar(char(value)) && file.flush());
                const auto what = [&] {
                    return "byte " + std::to_string(at) + " of " + std::to_string(bytes.size()) + " from " +
                           std::to_string(quint8(was)) + " to " + std::to_string(value);
                };
                if (how == Reach::EveryRoad) {
                    QString first;
                    const LoadRoad *firstRoad = nullptr;
                    for (const LoadRoad *road : roads) {
                        const QString read = sweep.load(*road, what, 1);
                        if (road->schemasOnly)
                            continue;
                        if (!firstRoad) {
                            firstRoad = road;
                            first = read;
                        } else if (read != first) {
                            sweep.disagree(what, *firstRoad, first, *road, read);
                        }
                    }
                    continue;
                }
                const size_t t = turn++;
                const LoadRoad &one = *readers[t % readers.size()];
                const LoadRoad &other = *readers[(t + 1) % readers.size()];
                const QString first = sweep.load(one, what, 1);
                const QString second = sweep.load(other, what, 1);
                if (first != second)
                    sweep.disagree(what, one, first, other, second);
                if (t % 8 == 0)
                    sweep.load(*roads[(t / 8) % roads.size()], what, 1);
            }
            ASSERT_TRUE(file.seek(at) && file.putChar(was) && file.flush());
        }
        const Tally &t = sweep.tally();
        std::cout << form.what << ": " << bytes.size() << " bytes, " << t.loads << " loads on " << roads.size() << " roads, "
                  << t.refused << " refused, " << t.same << " read as written, " << t.oneChanged
                  << " with one text or value changed, " << t.disagreements << " read otherwise by two roads, " << t.faults
                  << " faults, " << timer.elapsed() << " ms" << std::endl;
        faults += t.faults;
    }
    EXPECT_EQ(faults, 0);
    source->Release();
}

// The blocks of each binary form's file, as its writer writes them (databases, tables, records,
// a container's cipher blocks) and in runs of 1, 4 and 16 bytes, deleted, repeated and swapped
// with the next of their kind, are refused on every road of the form, or read as written.
TEST_F(ModelDamageNeverSilent, BlocksOfABinaryFormDeletedRepeatedOrSwappedAreRefused)
{
    const QString path = dir.filePath(QStringLiteral("blocks"));
    const bool all = reach() != Reach::Sample;
    for (const BinaryFile &form : binaryFiles(model, dir)) {
        const QByteArray &bytes = form.bytes;
        ASSERT_TRUE(writeAll(path, bytes));
        std::vector<Block> blocks;
        if (form.kind == ktbtest::SaveBinary1)
            streamBlocks(model, bytes, form.inlineRecords, form.withComputed, blocks);
        else if (form.kind == ktbtest::SaveBinary2)
            directoryBlocks(path, bytes, blocks);
        // A container's header and its cipher blocks, which the sweep takes as runs.
        if (isContainer(bytes)) {
            blocks.push_back({0, kKTBContainerHeaderSize, 1, QStringLiteral("the container's header")});
            for (qint64 at = kKTBContainerHeaderSize; at + 8 <= bytes.size(); at += 8)
                blocks.push_back({at, 8, 2, QStringLiteral("the cipher block at %1").arg(at), false});
        }
        ASSERT_GT(blocks.size(), 2u) << form.what;
        // Runs of bytes, which need not be any writer's unit: every byte deleted (every eighth
        // under the sanitizers) and runs of 4 bytes (not under the sanitizers) and of 16 bytes
        // deleted, repeated and swapped; all runs of 1, 4 and 16 bytes in the whole product.
        const bool sanitized = &__asan_init;
        for (const int length : {1, 4, 16}) {
            const bool everyOp = all || length > 1;
            const qint64 stride = length == 1 && !all && sanitized ? 8 : length;
            if (length == 4 && !all && sanitized)
                continue;
            for (qint64 at = 0; at + length <= bytes.size(); at += stride)
                blocks.push_back({at, length, 10 + length, QStringLiteral("the %1 bytes at %2").arg(length).arg(at), false, !everyOp});
        }
        const std::vector<const LoadRoad *> roads = roadsOf(form.kind);
        Sweep sweep(*this, form.what, path, form.checked);
        CKTBModel *schemas = makeModel(true);
        ASSERT_TRUE(raisedBy([&] { schemas->loadFromFileEx(path, mDesign, 0); }).isEmpty());
        for (const LoadRoad *road : roads)
            ASSERT_TRUE(sweep.expect(*road, road->schemasOnly ? schemas : model)) << form.what << " / " << road->what;
        schemas->Release();
        int variant = 0;
        // The writer's units on every road; the runs on every road or on the roads in turn. A
        // file of its own for each: rewriting one shorter costs a flush each time.
        const auto tryBytes = [&](const QByteArray &damaged, const std::string &how, bool unit) {
            if (damaged == bytes)
                return;
            ++variant;
            QFile::remove(path);
            ASSERT_TRUE(writeAll(path, damaged));
            const auto what = [&] { return how; };
            if (unit || all) {
                for (const LoadRoad *road : roads)
                    sweep.load(*road, what, 0);
            } else {
                sweep.load(*roads[size_t(variant) % roads.size()], what, 0);
            }
        };
        QElapsedTimer timer;
        timer.start();
        int units = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            const Block &b = blocks[i];
            const bool unit = b.unit;
            units += unit ? 1 : 0;
            const std::string name = b.what.toStdString();
            ASSERT_NO_FATAL_FAILURE(tryBytes(bytes.left(int(b.from)) + bytes.mid(int(b.from + b.length)), name + " deleted", unit));
            if (b.deletedOnly)
                continue;
            ASSERT_NO_FATAL_FAILURE(tryBytes(bytes.left(int(b.from + b.length)) + bytes.mid(int(b.from)), name + " repeated", unit));
            // Swapped with the next block of its kind that comes after it.
            for (size_t j = i + 1; j < blocks.size(); ++j) {
                const Block &c = blocks[j];
                if (c.kind != b.kind || c.from < b.from + b.length)
                    continue;
                const QByteArray swapped = bytes.left(int(b.from)) + bytes.mid(int(c.from), int(c.length)) +
                                           bytes.mid(int(b.from + b.length), int(c.from - b.from - b.length)) +
                                           bytes.mid(int(b.from), int(b.length)) + bytes.mid(int(c.from + c.length));
                ASSERT_NO_FATAL_FAILURE(tryBytes(swapped, name + " swapped with " + c.what.toStdString(), unit));
                break;
            }
        }
        const Tally &t = sweep.tally();
        std::cout << form.what << ": " << units << " units and " << blocks.size() - size_t(units) << " runs and blocks, " << t.loads
                  << " loads, " << t.refused << " refused, " << t.same << " read as written, " << t.faults << " faults, "
                  << timer.elapsed() << " ms" << std::endl;
        EXPECT_EQ(t.faults, 0) << form.what;
    }
}

// The texts of the compressed forms: each byte is changed once, by one of three changes in turn
// (its lowest bit, its highest bit, every bit), and read by the form's roads in turn.
TEST_F(ModelDamageNeverSilent, EveryChangedByteOfACompressedTextFormIsRefusedOrReadWhole)
{
    const QString expected = shapeOf(model);
    CKTBModel *held = heldModel();
    const QString heldDump = ktbtest::dumpModel(held);
    const quint8 changes[] = {0x01, 0x80, 0xFF};
    for (const Form &form : compressedTextForms()) {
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
        std::cout << form.what << ": " << bytes.size() << " bytes, " << refused << " refused, " << whole << " read whole" << std::endl;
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

// A design model with tables no other period holds (one without fields, a property table
// without a value) beside one with a key: the data section of each binary form's file, with and
// without its check, holds no record, and its readers check it byte by byte against what the
// writer writes for such tables. Each byte of it changed is refused on every road, saying where,
// with the held model as it was: data that is not the writer's may hold records, which the
// design period cannot take.
TEST_F(ModelDamageNeverSilent, EveryChangedByteOfTheDataOfADesignOnlyModelIsRefused)
{
    // written: what each road reads of the file as written; a road that asks for another period
    // refuses it.
    CKTBModel *design = makeModel(true);
    design->setMode(mDesign);
    CKTBDatabase *db = addDatabase(design, "Plan");
    field(addTable(db, tkNormalTable, "Keyed"), fkPrimaryKey, "K", dtLongInt);
    addTable(db, tkNormalTable, "NoFields");
    addTable(db, tkPropTable, "NoValues");
    const QString path = dir.filePath(QStringLiteral("design"));
    std::vector<std::pair<std::string, QByteArray>> files;
    for (const SaveForm &form : ktbtest::saveForms()) {
        if (form.kind != ktbtest::SaveBinary1 && form.kind != ktbtest::SaveBinary2)
            continue;
        form.save(design, path);
        const QByteArray bytes = readAll(path);
        if (isContainer(bytes))
            continue;
        files.push_back({form.what, bytes});
        if (form.kind == ktbtest::SaveBinary1)
            files.push_back({std::string(form.what) + " without its check", withoutCheck(bytes)});
    }
    ASSERT_EQ(files.size(), 7u);
    for (const auto &file : files) {
        const QByteArray &bytes = file.second;
        const bool layout2 = QByteArray(file.first.c_str()).startsWith("saveAs 7");
        const ktbtest::SaveKind kind = layout2 ? ktbtest::SaveBinary2 : ktbtest::SaveBinary1;
        // Layout 1: from the data mark to the end; layout 2: from the first table's data to the
        // model's block, whose place the header holds after the marker and the kind.
        const int from = bytes.indexOf(QByteArray("\x06" "_DATA_", 7));
        ASSERT_GT(from, 0) << file.first;
        int to = bytes.size();
        if (layout2)
            to = int(qFromLittleEndian<quint32>(bytes.constData() + 1 + quint8(bytes.at(0)) + 4));
        ASSERT_TRUE(from < to && to <= bytes.size()) << file.first;
        ASSERT_TRUE(writeAll(path, bytes));
        const std::vector<const LoadRoad *> roads = roadsOf(kind);
        std::map<std::string, QString> written;
        for (const LoadRoad *road : roads) {
            CKTBModel *copy = heldModel();
            const QString error = raisedBy([&] { road->load(copy, path); });
            const QString asked = QString::fromLatin1(road->what);
            const bool otherPeriod = asked.endsWith(QLatin1String("loading mode")) ||
                                     asked.endsWith(QLatin1String("operating mode")) ||
                                     asked.startsWith(QLatin1String("loadBinarySelection"));
            EXPECT_EQ(error.isEmpty(), !otherPeriod) << file.first << " / " << road->what << ": " << error.toStdString();
            if (error.isEmpty()) {
                EXPECT_EQ(copy->mode(), mDesign) << file.first << " / " << road->what;
                written[road->what] = dataOf(copy);
            }
            copy->Release();
        }
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::ReadWrite));
        size_t turn = 0;
        int faults = 0, loads = 0;
        for (int at = from; at < to; ++at) {
            const char was = bytes.at(at);
            for (const int value : changedValues(at, quint8(was), Reach::Sample)) {
                ASSERT_TRUE(out.seek(at) && out.putChar(char(value)) && out.flush());
                const LoadRoad &road = *roads[turn++ % roads.size()];
                CKTBModel *held = heldModel();
                const QString before = ktbtest::dumpModel(held);
                const QString error = raisedBy([&] { road.load(held, path); });
                ++loads;
                QString fault;
                if (!error.isEmpty()) {
                    if (!saysWhere(error))
                        fault = QStringLiteral("refused without saying where: ") + error;
                    else if (ktbtest::dumpModel(held) != before)
                        fault = QStringLiteral("refused and the held model changed");
                } else if (!written.count(road.what)) {
                    fault = QStringLiteral("loads with success in a period the model cannot hold");
                } else {
                    // Data that is not the writer's own could hold records the load left out.
                    fault = QStringLiteral("loads with success as ") + dataOf(held);
                }
                if (!fault.isEmpty() && ++faults <= 12)
                    ADD_FAILURE() << file.first << " / " << road.what << ", byte " << at << " from " << int(quint8(was))
                                  << " to " << value << ": " << fault.toStdString();
                held->Release();
            }
            ASSERT_TRUE(out.seek(at) && out.putChar(was) && out.flush());
        }
        std::cout << file.first << ": " << (to - from) << " bytes of data, " << loads << " loads, " << faults << " faults" << std::endl;
    }
    design->Release();
}

} // namespace ktbdamage_test
