// Files as real writers wrote them load on every road of their kind, and damaged ones are refused
// there: a JSON model of the first writer, in the GBK code page, loads as GBK whatever byte pairs
// of it happen to be valid UTF-8; an XML model that declares GBK loads as GBK; a UTF-8 model with
// bytes changed is refused at the damaged byte, never read as GBK. A version text is read one way
// on every road.
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
#include "text/kgbkcodec.h"
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <iostream>
#include <map>
#include <string>

extern "C" void __asan_init() __attribute__((weak));

namespace ktbrealfiles_test {

namespace {

using ktbtest::LoadRoad;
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

// A refusal says where: a byte of the file or a line and column.
bool saysWhere(const QString &message)
{
    static const QRegularExpression where(QStringLiteral("\\((byte \\d+|line \\d+, column \\d+)"));
    return where.match(message).hasMatch();
}

// What a model holds that the texts of a file decide: the model's, the databases', the tables'
// and the fields' names and texts, and every record's values, nested ones below their owner's.
void textsOfTable(CKTBTable *table, const QString &indent, QStringList &out)
{
    CKTBTableSchema *schema = table->schema();
    QStringList fields;
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        fields << QStringLiteral("%1:%2:%3 %4|%5").arg(fs->fieldName()).arg(fs->fieldKind()).arg(fs->dataType()).arg(fs->displayName(), fs->remark());
    }
    out << indent + QStringLiteral("table %1 %2 [%3]").arg(table->name(), schema->remark(), fields.join(QLatin1Char(',')));
    for (int r = 0; r < table->recordCount(); ++r) {
        CKTBRecord *record = table->recordAt(r);
        QStringList values;
        for (int f = 0; f < schema->fieldCount(); ++f) {
            CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
            if (fs->fieldKind() == fkNestedTable)
                continue;
            QString value;
            const QString error = raisedBy([&] {
                const QVariant v = record->fieldAsVariant(fs);
                value = v.isNull() ? QStringLiteral("<null>") : v.toString();
            });
            values << (error.isEmpty() ? value : QStringLiteral("<raises %1>").arg(error));
        }
        out << indent + QStringLiteral("  ") + values.join(QLatin1Char('|'));
        for (int f = 0; f < schema->fieldCount(); ++f)
            if (schema->fieldSchemaAt(f)->fieldKind() == fkNestedTable) {
                if (CKTBTable *inner = record->nestedTable(schema->fieldSchemaAt(f)))
                    textsOfTable(inner, indent + QStringLiteral("    "), out);
            }
    }
}

QString textsOf(CKTBModel *model, bool records = true)
{
    QStringList out;
    out << QStringLiteral("model %1|%2|%3").arg(model->name(), model->displayName(), model->remark());
    for (CKTBDatabase *db : model->databaseList()) {
        out << QStringLiteral("database %1|%2|%3").arg(db->name(), db->displayName(), db->remark());
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            if (records) {
                textsOfTable(table, QStringLiteral("  "), out);
            } else {
                QStringList fields;
                for (int f = 0; f < table->schema()->fieldCount(); ++f)
                    fields << table->schema()->fieldSchemaAt(f)->fieldName();
                out << QStringLiteral("  table %1 [%2]").arg(table->name(), fields.join(QLatin1Char(',')));
            }
        }
    }
    return out.join(QLatin1Char('\n'));
}

// A text form of the model and the roads that read it.
struct TextForm {
    const char *what;
    ktbtest::SaveKind kind;
    std::function<void(CKTBModel *, const QString &)> save;
};

std::vector<TextForm> textForms()
{
    return {
        {"saveJsonToFile", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, false, false); }},
        {"saveJsonToFile compressed", ktbtest::SaveJson, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }},
        {"saveAs 8", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveAs(p, 8); }},
        {"saveAs 4", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveAs(p, 4); }},
        {"saveToFile records as text", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveToFile(p, false, false); }},
        {"saveToFile compressed", ktbtest::SaveText, [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); }},
    };
}

std::vector<const LoadRoad *> roadsOf(int kind)
{
    static const std::vector<LoadRoad> every = ktbtest::loadRoads();
    std::vector<const LoadRoad *> roads;
    for (const LoadRoad &road : every)
        if (road.reads & kind)
            roads.push_back(&road);
    return roads;
}

// A file of the form in GBK, as the first writers wrote it: a JSON text in the code page, an XML
// document in it declaring so.
QByteArray inGbk(const QByteArray &utf8, ktbtest::SaveKind kind)
{
    QString text = QString::fromUtf8(utf8);
    if (kind == ktbtest::SaveText) {
        const int at = text.indexOf(QLatin1String("encoding=\""), 0, Qt::CaseInsensitive);
        const int end = at < 0 ? -1 : text.indexOf(QLatin1Char('"'), at + 10);
        if (end < 0)
            return QByteArray();
        text.replace(at + 10, end - at - 10, QStringLiteral("GBK"));
    }
    return kgbk::encode(text);
}

} // namespace

struct RealFilesOfEveryWriterLoad : ktbtest::ModelFixture {
    QTemporaryDir dir;

    // A model whose Chinese texts are the ones given: the model's remark, a field's display name
    // and a record's text, and the same in a nested table. In the operating period.
    CKTBModel *modelOf(const QString &remark, const QString &display, const QString &value,
                       const QString &modelDisplay = QString())
    {
        CKTBModel *m = makeModel(true);
        m->setName(QStringLiteral("P"));
        m->setRemark(remark);
        m->setDisplayName(modelDisplay);
        CKTBDatabase *db = addDatabase(m, "D");
        CKTBTable *bill = addTable(db, tkNormalTable, "Bill");
        field(bill, fkPrimaryKey, "ID", dtLongInt);
        field(bill, fkNormalData, "Name", dtString)->setDisplayName(display);
        field(bill, fkNormalData, "Memo", dtText);
        CKTBFieldSchema *lines = field(bill, fkNestedTable, "Lines", dtTable);
        CKTBFieldSchema *n = lines->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkPrimaryKey);
        n->setFieldName(QStringLiteral("N"));
        n->setDataType(dtLongInt);
        CKTBFieldSchema *text = lines->nestedTableSchema()->fieldSchemaList()->insertField(-1, fkNormalData);
        text->setFieldName(QStringLiteral("Text"));
        text->setDataType(dtString);
        text->setDisplayName(display);
        m->setMode(mLoading);
        row(bill, {1, value, QStringLiteral("plain")});
        row(bill, {2, QStringLiteral("Steel"), value});
        row(bill->recordAt(0)->nestedTable(lines), {1, value});
        m->setMode(mOperating);
        return m;
    }

    // Saves source in every text form, writes each file again in GBK at path and loads it on
    // every road of its form into a model holding data of its own: each load succeeds and reads
    // the texts source holds (a road of schemas alone, its schema's texts). what names the case
    // in a failure; *loads counts the loads.
    void loadEveryFormInGbk(CKTBModel *source, const QString &path, const std::string &what, int *loads)
    {
        const QString expected = textsOf(source);
        for (const TextForm &form : textForms()) {
            const QString utf8Path = dir.filePath(QStringLiteral("utf8"));
            form.save(source, utf8Path);
            const QByteArray gbk = inGbk(readAll(utf8Path), form.kind);
            ASSERT_FALSE(gbk.isEmpty()) << form.what;
            ASSERT_TRUE(writeAll(path, gbk));
            for (const LoadRoad *road : roadsOf(form.kind)) {
                CKTBModel *copy = held();
                const QString error = raisedBy([&] { road->load(copy, path); });
                ++*loads;
                EXPECT_TRUE(error.isEmpty()) << what << ", " << form.what << " / " << road->what << ": " << error.toStdString();
                if (error.isEmpty()) {
                    EXPECT_EQ(textsOf(copy, !road->schemasOnly), road->schemasOnly ? textsOf(source, false) : expected)
                        << what << ", " << form.what << " / " << road->what;
                }
                copy->Release();
            }
        }
    }

    CKTBModel *held()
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

// Models whose only Chinese is 备注 (B1 B8 D7 A2, where D7 A2 is valid UTF-8), 说明 (CB B5 is),
// "钢筋 备注" and the like, in GBK: every JSON road and every XML road reads each as GBK.
TEST_F(RealFilesOfEveryWriterLoad, GbkModelsWhosePairsLookLikeUtf8LoadAsGbk)
{
    const char *const texts[] = {"备注", "说明", "钢筋 备注", "备注说明", "注说明", "钢筋"};
    const QString path = dir.filePath(QStringLiteral("gbk"));
    int loads = 0;
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        for (const int where : {0, 1, 2}) {
            CKTBModel *source = modelOf(where == 0 ? text : QString(), where == 1 ? text : QString(), where == 2 ? text : QStringLiteral("x"));
            loadEveryFormInGbk(source, path, std::string(t) + " at " + std::to_string(where), &loads);
            source->Release();
            if (HasFatalFailure())
                return;
        }
    }
    std::cout << loads << " loads" << std::endl;
}

// Models in GBK whose Chinese holds characters outside the common range, names such as 王堃
// and traditional characters, as many of them as the stretches their bytes break as UTF-8 or
// more: every JSON and XML road reads each as GBK, as the common characters beside them stand
// apart from any UTF-8 sequence and none of the rare ones holds a byte of one.
TEST_F(RealFilesOfEveryWriterLoad, GbkModelsWithRareCharactersLoadAsGbk)
{
    const char *const texts[] = {"王堃", "工程項目說明書", "香港特別行政區政府土木工程拓展署", "编制人：王堃 审核人：李玥"};
    const QString path = dir.filePath(QStringLiteral("rare"));
    int loads = 0;
    for (const char *t : texts) {
        const QString text = QString::fromUtf8(t);
        CKTBModel *source = modelOf(text, QString(), QStringLiteral("x"));
        loadEveryFormInGbk(source, path, t, &loads);
        source->Release();
        if (HasFatalFailure())
            return;
    }
    EXPECT_EQ(loads, 4 * (2 * 4 + 4 * 14));
}

// Every GBK pair of the common Chinese range, rows B0 to F7 and columns A1 to FE (but D7FA to
// D7FE, which hold no character), as the model's remark and a record's text beside 备注 in a
// field's display name: each file loads as GBK with the pair's character, the pairs taking the
// forms and their roads in turn, the JSON and the XML ones. Then one model holding every pair
// in one text loads on every road.
TEST_F(RealFilesOfEveryWriterLoad, EveryCommonGbkPairLoadsAsGbk)
{
    // 囗 (E0 ED) stands for the pair and is found as its GBK bytes.
    const QString mark = QString::fromUtf8("囗");
    const QByteArray markBytes = kgbk::encode(mark);
    ASSERT_EQ(markBytes, QByteArray("\xE0\xED"));
    CKTBModel *source = modelOf(mark, QString::fromUtf8("备注"), mark);
    const QString path = dir.filePath(QStringLiteral("pair"));
    int loads = 0, faults = 0;
    QString every;
    struct Written {
        const TextForm *form;
        QByteArray gbk;
        std::vector<const LoadRoad *> roads;
    };
    const std::vector<TextForm> forms = textForms();
    std::vector<Written> written;
    for (const TextForm &form : forms) {
        const QString utf8Path = dir.filePath(QStringLiteral("utf8"));
        form.save(source, utf8Path);
        written.push_back({&form, inGbk(readAll(utf8Path), form.kind), roadsOf(form.kind)});
        ASSERT_GT(written.back().gbk.count(markBytes), 0) << form.what;
    }
    size_t turn = 0;
    for (int lead = 0xB0; lead <= 0xF7; ++lead)
        for (int trail = 0xA1; trail <= 0xFE; ++trail) {
            if (lead == 0xD7 && trail >= 0xFA)
                continue;
            QByteArray pair;
            pair.append(char(lead)).append(char(trail));
            const QString character = kgbk::decode(pair);
            ASSERT_EQ(character.size(), 1) << lead << " " << trail;
            every += character;
            const Written &w = written[turn % written.size()];
            const LoadRoad &road = *w.roads[(turn / written.size()) % w.roads.size()];
            ++turn;
            QByteArray bytes = w.gbk;
            bytes.replace(markBytes, pair);
            ASSERT_TRUE(writeAll(path, bytes));
            CKTBModel *copy = held();
            const QString error = raisedBy([&] { road.load(copy, path); });
            ++loads;
            QString fault;
            if (!error.isEmpty())
                fault = QStringLiteral("refused: ") + error;
            else if (!textsOf(copy).startsWith(QStringLiteral("model P||") + character + QLatin1Char('\n')) ||
                     (!road.schemasOnly && w.gbk.count(markBytes) > 1 &&
                      !textsOf(copy).contains(QStringLiteral("1|") + character + QStringLiteral("|plain"))))
                fault = QStringLiteral("read as ") + textsOf(copy);
            if (!fault.isEmpty() && ++faults <= 12)
                ADD_FAILURE() << w.form->what << " / " << road.what << ", pair " << std::hex << lead << trail << std::dec << ": "
                              << fault.toStdString();
            copy->Release();
        }
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(every.size(), 72 * 94 - 5);
    source->Release();
    // Every pair in one text.
    CKTBModel *all = modelOf(QString::fromUtf8("备注"), QString(), QStringLiteral("x"));
    all->setMode(mLoading);
    CKTBTable *bill = all->databaseAt(0)->tableList()->tableAt(0);
    bill->recordAt(1)->storeText(bill->schema()->fieldSchemaAt(2), every);
    all->setMode(mOperating);
    const QString expected = textsOf(all);
    for (const TextForm &form : textForms()) {
        const QString utf8Path = dir.filePath(QStringLiteral("utf8"));
        form.save(all, utf8Path);
        ASSERT_TRUE(writeAll(path, inGbk(readAll(utf8Path), form.kind)));
        for (const LoadRoad *road : roadsOf(form.kind)) {
            if (road->schemasOnly)
                continue;
            CKTBModel *copy = held();
            const QString error = raisedBy([&] { road->load(copy, path); });
            ++loads;
            EXPECT_TRUE(error.isEmpty()) << form.what << " / " << road->what << ": " << error.toStdString();
            if (error.isEmpty()) {
                EXPECT_TRUE(textsOf(copy) == expected) << form.what << " / " << road->what;
            }
            copy->Release();
        }
    }
    all->Release();
    std::cout << loads << " loads" << std::endl;
}

// The files of the writers before this one that the readers' seeds keep (older versions, field
// elements, blocks, chunks, JSON of text and packed records), each as written and in GBK (a JSON
// text in the code page, an XML document declaring it): each loads on every road of its kind,
// every road reading the same, whatever the checks every value and every part now meet.
TEST_F(RealFilesOfEveryWriterLoad, FilesOfTheEarlierWritersLoadOnEveryRoad)
{
    const QString seeds = QStringLiteral(KTB_SOURCE_DIR) + QStringLiteral("/fuzz/seeds/");
    const struct {
        const char *file;
        int skip; // the seed's first bytes that choose a fuzzer's road
        ktbtest::SaveKind kind;
    } files[] = {
        {"modelxml/block", 0, ktbtest::SaveText},          {"modelxml/chunks", 0, ktbtest::SaveText},
        {"modelxml/old_field_elements", 0, ktbtest::SaveText}, {"modelxml/plain", 0, ktbtest::SaveText},
        {"modelxml/passed_by", 0, ktbtest::SaveText},      {"xmldocreader/block.xml", 0, ktbtest::SaveText},
        {"xmldocreader/field_images.xml", 0, ktbtest::SaveText},
        {"xmldocreader/packed_records.xml", 0, ktbtest::SaveText}, {"xmldocreader/text_first.xml", 0, ktbtest::SaveText},
        {"xmldocreader/text_records.xml", 0, ktbtest::SaveText}, {"loaddispatch/plain_xml", 1, ktbtest::SaveText},
        {"jsonmodel/text_records", 1, ktbtest::SaveJson},  {"jsonmodel/packed_records", 1, ktbtest::SaveJson},
        {"jsonmodel/simple_data", 1, ktbtest::SaveJson},
    };
    const QString path = dir.filePath(QStringLiteral("earlier"));
    int loads = 0;
    for (const auto &f : files) {
        QFile seed(seeds + QLatin1String(f.file));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly)) << f.file;
        const QByteArray bytes = seed.readAll().mid(f.skip);
        const QByteArray gbk = inGbk(bytes, f.kind);
        for (const QByteArray &text : {bytes, gbk}) {
            if (text.isEmpty())
                continue; // a document without a declaration has no GBK form
            ASSERT_TRUE(writeAll(path, text));
            const std::string what = std::string(f.file) + (&text == &gbk ? " in GBK" : "");
            std::map<QString, std::vector<std::string>> readings;
            for (const LoadRoad *road : roadsOf(f.kind)) {
                CKTBModel *copy = held();
                const QString error = raisedBy([&] { road->load(copy, path); });
                ++loads;
                EXPECT_TRUE(error.isEmpty()) << what << " / " << road->what << ": " << error.toStdString();
                if (error.isEmpty() && !road->schemasOnly && road->what != std::string("simple data") &&
                    !QByteArray(road->what).contains("simple data"))
                    readings[textsOf(copy)].push_back(road->what);
                copy->Release();
            }
            EXPECT_EQ(readings.size(), 1u) << what << ": " << [&] {
                std::string out;
                for (const auto &r : readings)
                    out += "\n  " + r.first.left(300).toStdString() + " on " + r.second.front() + " and " +
                           std::to_string(r.second.size() - 1) + " more";
                return out;
            }();
        }
    }
    std::cout << loads << " loads" << std::endl;
}

namespace {
// The model of a real project's texts: names, display names and values of more than ASCII.
CKTBModel *chineseModel(RealFilesOfEveryWriterLoad &f)
{
    return f.modelOf(QString::fromUtf8("工程备注：钢筋混凝土框架结构"), QString::fromUtf8("项目名称"),
                     QString::fromUtf8("钢材 说明 C30 混凝土 m² ×2"), QString::fromUtf8("某住宅楼工程造价"));
}

// The next of a sequence that is the same on every run.
quint32 nextOf(quint32 &state)
{
    state = state * 1103515245u + 12345u;
    return state >> 8;
}

bool validUtf8(const QByteArray &bytes)
{
    const QString text = QString::fromUtf8(bytes);
    return text.toUtf8() == bytes;
}
} // namespace

// A UTF-8 model (as this engine writes them) with one, two or ten bytes changed so that it is no
// UTF-8, anywhere in the file: a high byte put among ASCII texts, a byte of a character of more
// than one byte changed to any value. Every JSON and XML road refuses each, saying where, and
// keeps the model it loads into: none reads it as GBK.
TEST_F(RealFilesOfEveryWriterLoad, DamagedUtf8ModelsAreRefusedNotRecoded)
{
    CKTBModel *source = nullptr;
    const QString made = raisedBy([&] { source = chineseModel(*this); });
    ASSERT_TRUE(made.isEmpty()) << made.toStdString();
    const QString path = dir.filePath(QStringLiteral("damaged"));
    CKTBModel *target = held();
    const QString heldTexts = textsOf(target);
    int loads = 0, faults = 0;
    const int trials = &__asan_init ? 40 : 200;
    for (const TextForm &form : textForms()) {
        const QString original = dir.filePath(QStringLiteral("original"));
        form.save(source, original);
        const QByteArray bytes = readAll(original);
        ASSERT_TRUE(validUtf8(bytes)) << form.what;
        std::vector<int> multibyte;
        for (int i = 0; i < bytes.size(); ++i)
            if (quint8(bytes.at(i)) >= 0x80)
                multibyte.push_back(i);
        ASSERT_GT(multibyte.size(), 60u) << form.what;
        const std::vector<const LoadRoad *> roads = roadsOf(form.kind);
        quint32 state = 241;
        size_t turn = 0;
        for (const int changes : {1, 2, 10})
            for (int trial = 0; trial < trials; ++trial) {
                QByteArray damaged;
                std::string how;
                do {
                    damaged = bytes;
                    how.clear();
                    for (int c = 0; c < changes; ++c) {
                        const bool inCharacter = nextOf(state) % 2 == 0;
                        const int at = inCharacter ? multibyte[nextOf(state) % multibyte.size()] : int(nextOf(state) % quint32(bytes.size()));
                        const char value = char(inCharacter ? nextOf(state) % 256 : 0x80 + nextOf(state) % 128);
                        damaged[at] = value;
                        how += " " + std::to_string(at) + "=" + std::to_string(quint8(value));
                    }
                } while (validUtf8(damaged));
                ASSERT_TRUE(writeAll(path, damaged));
                const LoadRoad &road = *roads[turn++ % roads.size()];
                const QString error = raisedBy([&] { road.load(target, path); });
                ++loads;
                QString fault;
                if (error.isEmpty())
                    fault = QStringLiteral("loads with success: ") + textsOf(target).left(400);
                else if (!saysWhere(error))
                    fault = QStringLiteral("refused without saying where: ") + error;
                else if (textsOf(target) != heldTexts)
                    fault = QStringLiteral("refused and the held model changed");
                if (!fault.isEmpty()) {
                    if (++faults <= 12)
                        ADD_FAILURE() << form.what << " / " << road.what << ", bytes" << how << ": " << fault.toStdString();
                    target->Release();
                    target = held();
                }
            }
    }
    EXPECT_EQ(faults, 0);
    std::cout << loads << " loads" << std::endl;
    target->Release();
    source->Release();
}

// The damaged byte's own place: a byte of a UTF-8 JSON model and an XML model's character far
// down the document are refused at that byte, that line and column, on every road.
TEST_F(RealFilesOfEveryWriterLoad, AnEncodingErrorIsPlacedAtTheDamagedByte)
{
    CKTBModel *source = chineseModel(*this);
    const QString path = dir.filePath(QStringLiteral("damaged"));
    for (const TextForm &form : textForms()) {
        form.save(source, path);
        QByteArray bytes = readAll(path);
        // The last character of more than one byte: its lead byte turned into a lone continuation.
        int at = bytes.size() - 1;
        while (at > 0 && quint8(bytes.at(at)) < 0xC0)
            --at;
        ASSERT_GT(at, 0) << form.what;
        bytes[at] = char(0xBF);
        ASSERT_TRUE(writeAll(path, bytes));
        const int line = bytes.left(at).count('\n') + 1;
        const int lineStart = bytes.lastIndexOf('\n', at - 1) + 1;
        const int column = QString::fromUtf8(bytes.mid(lineStart, at - lineStart)).size() + 1;
        const QString byteText = QStringLiteral("(byte %1").arg(at);
        const QString lineText = QStringLiteral("(line %1, column %2").arg(line).arg(column);
        for (const LoadRoad *road : roadsOf(form.kind)) {
            CKTBModel *copy = held();
            const QString error = raisedBy([&] { road->load(copy, path); });
            EXPECT_TRUE(error.contains(form.kind == ktbtest::SaveJson ? byteText : lineText))
                << form.what << " / " << road->what << ": " << error.toStdString() << " is not at " << byteText.toStdString()
                << " or " << lineText.toStdString();
            copy->Release();
        }
    }
    // A document that declares GBK, with a lead byte whose trail is made a blank: the byte of no
    // GBK character is refused where it stands, as the codec would carry it as one of its own.
    for (const TextForm &form : textForms()) {
        if (form.kind != ktbtest::SaveText)
            continue;
        form.save(source, path);
        QByteArray bytes = inGbk(readAll(path), form.kind);
        // The last lead byte, found by walking the pairs from the start.
        int at = -1;
        for (int i = 0; i + 1 < bytes.size(); i += quint8(bytes.at(i)) >= 0x81 ? 2 : 1)
            if (quint8(bytes.at(i)) >= 0x81)
                at = i;
        ASSERT_GT(at, 0) << form.what;
        bytes[at + 1] = ' ';
        ASSERT_TRUE(writeAll(path, bytes));
        const int line = bytes.left(at).count('\n') + 1;
        const int lineStart = bytes.lastIndexOf('\n', at - 1) + 1;
        const int column = kgbk::decode(bytes.mid(lineStart, at - lineStart)).size() + 1;
        const QString lineText = QStringLiteral("(line %1, column %2").arg(line).arg(column);
        for (const LoadRoad *road : roadsOf(form.kind)) {
            CKTBModel *copy = held();
            const QString error = raisedBy([&] { road->load(copy, path); });
            EXPECT_TRUE(error.contains(QStringLiteral("is not GBK here")) && error.contains(lineText))
                << form.what << " in GBK / " << road->what << ": " << error.toStdString() << " is not at " << lineText.toStdString();
            copy->Release();
        }
    }
    source->Release();
}

struct ModelFileOneReadingOfVersions : RealFilesOfEveryWriterLoad {};

namespace {
// The reason of a refusal without its place.
QString reasonOf(const QString &message)
{
    static const QRegularExpression place(QStringLiteral("\\s*\\((byte|line) [^)]*\\)"));
    QString out = message;
    return out.remove(place).trimmed();
}
} // namespace

// The version of a model file, as its root gives it, is read one way on every road, by the one
// parse of a version (the last part counted first): 2.5 is 2 x 256 + 5, older than 1.9.17, so an
// XML document of it names its tables c:DataSets and one that names them c:Tables is refused;
// 1.9.17 reads the records of the current writer as that version wrote them, which some forms
// keep and others not;
// 180302 is one part past 255 and abc no number, each refused with the version's words (the left
// to right parse took 180302 for an overflowing number and every road read it otherwise); an
// empty version is none, and the model's a:Version, which the writer writes too, stands in
// for it. Every road of a form loads the same or refuses with the same
// reason, saying where.
TEST_F(ModelFileOneReadingOfVersions, EveryRoadReadsAVersionOneWay)
{
    CKTBModel *source = chineseModel(*this);
    const QString path = dir.filePath(QStringLiteral("version"));
    // A refusal's words for the XML and the JSON forms; null: every road loads, empty: every
    // road refuses for the same reason, "?": every road loads or every road refuses alike.
    const struct {
        const char *version;
        const char *xml;
        const char *json;
    } cases[] = {
        {"2.5", "names its tables \"c:DataSets\"", ""},
        {"1.9.17", "?", "?"},
        {"180302", "Invalid version number[180302]", "Invalid version number[180302]"},
        {"abc", "Invalid version number[abc]", "Invalid version number[abc]"},
        {"", nullptr, nullptr},
        {"2.5.12", nullptr, nullptr},
    };
    for (const TextForm &form : textForms()) {
        form.save(source, path);
        const QByteArray bytes = readAll(path);
        const bool json = form.kind == ktbtest::SaveJson;
        const QByteArray from = json ? "\"DataFormatVersion\": \"2.5.12\"" : "DataFormatVersion=\"2.5.12\"";
        ASSERT_TRUE(bytes.contains(from)) << form.what;
        for (const auto &c : cases) {
            QByteArray text = bytes;
            text.replace(from, json ? "\"DataFormatVersion\": \"" + QByteArray(c.version) + "\""
                                    : "DataFormatVersion=\"" + QByteArray(c.version) + "\"");
            ASSERT_TRUE(writeAll(path, text));
            const char *refusal = json ? c.json : c.xml;
            std::map<QString, std::vector<std::string>> readings;
            for (const LoadRoad *road : roadsOf(form.kind)) {
                CKTBModel *copy = held();
                const QString error = raisedBy([&] { road->load(copy, path); });
                const std::string where = std::string(form.what) + ", version \"" + c.version + "\" / " + road->what;
                // The document reader over a whole tree is the reader itself, which keeps no places.
                const bool places = road->what != std::string("document reader, whole tree");
                if (refusal && QByteArray(refusal) == "?") {
                    EXPECT_TRUE(error.isEmpty() || !places || saysWhere(error)) << where << ": " << error.toStdString();
                } else if (refusal) {
                    EXPECT_TRUE(!error.isEmpty() && error.contains(QString::fromLatin1(refusal))) << where << ": " << error.toStdString();
                    EXPECT_TRUE(!places || saysWhere(error)) << where << ": " << error.toStdString();
                } else {
                    EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
                }
                if (!road->schemasOnly)
                    readings[error.isEmpty() ? textsOf(copy) : reasonOf(error)].push_back(road->what);
                copy->Release();
            }
            EXPECT_EQ(readings.size(), 1u) << form.what << ", version \"" << c.version << "\": " << [&] {
                std::string out;
                for (const auto &r : readings)
                    out += "\n  " + r.first.left(300).toStdString() + " on " + r.second.front() + " and " +
                           std::to_string(r.second.size() - 1) + " more";
                return out;
            }();
        }
    }
    source->Release();
}

namespace {
// A model whose nested table holds a double, a string and a text, for the cases of parts that
// disagree: order 1 with lines 1 (2.5, 'ln 1') and 2 (3.25, 'ln 2').
CKTBModel *partsModel(RealFilesOfEveryWriterLoad &f)
{
    CKTBModel *m = f.makeModel(true);
    m->setName(QStringLiteral("P"));
    CKTBTable *orders = ktbtest::ModelFixture::addTable(ktbtest::ModelFixture::addDatabase(m, "D"), tkNormalTable, "Orders");
    ktbtest::ModelFixture::field(orders, fkPrimaryKey, "ID", dtLongInt);
    ktbtest::ModelFixture::field(orders, fkNormalData, "Name", dtString)->setStrLength(10);
    CKTBFieldSchema *linesField = ktbtest::ModelFixture::field(orders, fkNestedTable, "Lines", dtTable);
    CKTBTableSchema *lines = linesField->nestedTableSchema();
    const auto add = [&](int kind, const char *name, int type) {
        CKTBFieldSchema *fs = lines->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    };
    add(fkPrimaryKey, "N", dtLongInt);
    add(fkNormalData, "Qty", dtDouble);
    add(fkNormalData, "Txt", dtString);
    m->setMode(mLoading);
    ktbtest::ModelFixture::row(orders, {1, QStringLiteral("first")});
    ktbtest::ModelFixture::row(orders, {2, QStringLiteral("second")});
    CKTBTable *nested = orders->recordAt(0)->nestedTable(linesField);
    ktbtest::ModelFixture::row(nested, {1, 2.5, QStringLiteral("ln 1")});
    ktbtest::ModelFixture::row(nested, {2, 3.25, QStringLiteral("ln 2")});
    m->setMode(mOperating);
    return m;
}

struct PartsCase {
    const char *what;
    int kind; // the forms it is made in
    QByteArray from, to;
    const char *refusal; // the words of every road's refusal; null: every road loads alike
    bool records = false; // in the records, which a road of the schemas alone passes by
};
} // namespace

struct ModelFileOneReadingOfParts : RealFilesOfEveryWriterLoad {};

// Parts of a file that disagree with each other are read one way on every road, with the same
// words and the place, or loaded alike on every road: a nested double's type changed to a word
// (one digit), which its value 2.5 does not fit; a type given to a nested string field, whose
// texts fit no truth value; a field's kind changed to one of values and their null flags,
// whose companion field the simple-data roads would make up, or to a calculated or an expression
// field, which they would read as data; a type that is no JSON number; a
// negative length; an encoding no writer writes (UTF-7 for UTF-8, one changed digit); a record's
// key given twice, which no table holds, in the loading mode too.
TEST_F(ModelFileOneReadingOfParts, EveryRoadReadsThemOneWay)
{
    CKTBModel *source = partsModel(*this);
    const QString path = dir.filePath(QStringLiteral("parts"));
    const int text = ktbtest::SaveText, json = ktbtest::SaveJson;
    const PartsCase cases[] = {
        {"a nested double's type made a word", json, "\"a:DataType\": 7", "\"a:DataType\": 6", ""},
        {"a nested double's type made a word", text, "<a:DataType>7</a:DataType>", "<a:DataType>6</a:DataType>", ""},
        {"a nested string given a type", text, "<a:FieldName>Txt</a:FieldName>",
         "<a:FieldName>Txt</a:FieldName><a:DataType>1</a:DataType>", ""},
        {"a nested string given a type", json, "\"a:FieldName\": \"Txt\"", "\"a:FieldName\": \"Txt\", \"a:DataType\": 1", ""},
        {"a field's kind made 6", text, "FieldKind=\"2\"", "FieldKind=\"6\"", "Null expression cannot be null"},
        {"a field's kind made 6", json, "\"FieldKind\": 2", "\"FieldKind\": 6", "Null expression cannot be null"},
        {"a field's kind made 5", text, "FieldKind=\"2\"", "FieldKind=\"5\"", "A calculated field holds no calculation expression"},
        {"a field's kind made 5", json, "\"FieldKind\": 2", "\"FieldKind\": 5", "Calculation expression not defined"},
        {"a field's kind made 4", text, "FieldKind=\"2\"", "FieldKind=\"4\"", ""},
        {"a field's kind made 4", json, "\"FieldKind\": 2", "\"FieldKind\": 4", ""},
        {"a type that is no JSON number", json, "\"a:DataType\": 7", "\"a:DataType\": .2", "(byte "},
        {"a negative length", json, "\"a:StrLength\": 10", "\"a:StrLength\": -20", "-20"},
        {"a negative length", text, "<a:StrLength>10</a:StrLength>", "<a:StrLength>-20</a:StrLength>", "-20"},
        {"an encoding no model file is written in", text, "encoding=\"utf-8\"", "encoding=\"utf-7\"",
         "in which no model file is written"},
        {"a key given twice", text, "<o:Record>2,", "<o:Record>1,", "Record of ID=1 has existed", true},
        {"a key given twice", json, "\"2,'second'", "\"1,'second'", "Record of ID=1 has existed", true},
    };
    int refusals = 0;
    std::map<const PartsCase *, int> made;
    for (const TextForm &form : textForms()) {
        form.save(source, path);
        const QByteArray bytes = readAll(path);
        for (const PartsCase &c : cases) {
            if (!(c.kind & form.kind) || !bytes.contains(c.from))
                continue;
            ++made[&c];
            QByteArray changed = bytes;
            changed.replace(changed.indexOf(c.from), c.from.size(), c.to);
            ASSERT_TRUE(writeAll(path, changed));
            std::map<QString, std::vector<std::string>> readings;
            for (const LoadRoad *road : roadsOf(form.kind)) {
                CKTBModel *copy = held();
                const QString before = textsOf(copy);
                const QString error = raisedBy([&] { road->load(copy, path); });
                const std::string where = std::string(form.what) + ", " + c.what + " / " + road->what;
                const bool keeps = road->what != std::string("document reader, whole tree");
                if (c.records && road->schemasOnly) {
                    EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
                } else if (c.refusal) {
                    ++refusals;
                    EXPECT_TRUE(!error.isEmpty() && error.contains(QString::fromUtf8(c.refusal))) << where << ": " << error.toStdString();
                    if (keeps) {
                        EXPECT_TRUE(saysWhere(error)) << where << ": " << error.toStdString();
                        EXPECT_EQ(textsOf(copy), before) << where;
                    }
                } else {
                    EXPECT_TRUE(error.isEmpty()) << where << ": " << error.toStdString();
                }
                if (!road->schemasOnly)
                    readings[error.isEmpty() ? textsOf(copy) : reasonOf(error)].push_back(road->what);
                copy->Release();
            }
            EXPECT_EQ(readings.size(), 1u) << form.what << ", " << c.what << ": " << [&] {
                std::string out;
                for (const auto &r : readings)
                    out += "\n  " + r.first.left(300).toStdString() + " on " + r.second.front() + " and " +
                           std::to_string(r.second.size() - 1) + " more";
                return out;
            }();
        }
    }
    EXPECT_GT(refusals, 100);
    for (const PartsCase &c : cases)
        EXPECT_GT(made[&c], 0) << c.what << " is in no form";
    source->Release();
}

namespace {
// Where a text stands in a file's bytes: at the found occurrence of at (the first after from
// when given), -1 without one.
int byteOf(const QByteArray &bytes, const QByteArray &at, int from = 0) { return bytes.indexOf(at, from); }
int lineOf(const QByteArray &bytes, int at) { return bytes.left(at).count('\n') + 1; }
} // namespace

struct ModelFileOneReadingOfPlaces : RealFilesOfEveryWriterLoad {};

// A refusal names the place of the damage itself, on every road that keeps places, not the
// place where a reader noticed it: a start tag whose name no longer matches its end tag (either
// may be the damaged one, so both are named), an end tag so changed, and a field's kind changed
// so that the period's checks refuse the schema once the whole file is read (a second key in
// the nested table, an enumeration without names, a foreign key without its master), which is
// said where the field or its table stands, not at the document's end or its first object; and
// a member a model document holds none of, named "#1" like an item, at its own value.
TEST_F(ModelFileOneReadingOfPlaces, ARefusalNamesThePlaceOfTheDamage)
{
    CKTBModel *source = partsModel(*this);
    const QString path = dir.filePath(QStringLiteral("places"));
    enum Where { AtChange, AtEnclosingSchema, AtEnclosingObject, AtNextValue };
    const struct {
        const char *what;
        int kind;
        QByteArray anchor; // the change is made in the last occurrence of from before it
        QByteArray from, to;
        const char *words;
        Where where;
    } cases[] = {
        {"a start tag renamed", ktbtest::SaveText, "\n", "<c:Databases>", "<c:Datacases>", "Opening and ending tag mismatch", AtChange},
        {"an end tag renamed", ktbtest::SaveText, "\n", "</c:Tables>", "</c:Tablfs>", "Opening and ending tag mismatch", AtChange},
        {"a second key", ktbtest::SaveText, "<a:FieldName>Txt<", "FieldKind=\"2\"", "FieldKind=\"0\"", "Master key field is unique",
         AtEnclosingSchema},
        {"an enumeration without names", ktbtest::SaveText, "<a:FieldName>Txt<", "FieldKind=\"2\"", "FieldKind=\"3\"",
         "List of Enumeration name cannot be null", AtChange},
        {"a foreign key without its master", ktbtest::SaveText, "<a:FieldName>Txt<", "FieldKind=\"2\"", "FieldKind=\"1\"",
         "Master table name cannot be null", AtChange},
        {"a second key", ktbtest::SaveJson, "\"a:FieldName\": \"Txt\"", "\"FieldKind\": 2", "\"FieldKind\": 0",
         "Master key field is unique", AtEnclosingSchema},
        {"an enumeration without names", ktbtest::SaveJson, "\"a:FieldName\": \"Txt\"", "\"FieldKind\": 2", "\"FieldKind\": 3",
         "List of Enumeration name cannot be null", AtEnclosingObject},
        {"a foreign key without its master", ktbtest::SaveJson, "\"a:FieldName\": \"Txt\"", "\"FieldKind\": 2", "\"FieldKind\": 1",
         "Master table name cannot be null", AtEnclosingObject},
        {"a member named like an item", ktbtest::SaveJson, "\"a:FieldName\": \"Txt\"", "\"a:DataType\": 1", "\"#1\": 1",
         "Member [#1]", AtNextValue},
    };
    int checked = 0;
    for (const TextForm &form : textForms()) {
        if (QByteArray(form.what).contains("compressed"))
            continue;
        form.save(source, path);
        const QByteArray bytes = readAll(path);
        for (const auto &c : cases) {
            if (c.kind != form.kind)
                continue;
            const int anchor = c.anchor == "\n" ? bytes.size() : byteOf(bytes, c.anchor);
            const int at = bytes.lastIndexOf(c.from, anchor);
            ASSERT_GE(at, 0) << form.what << ", " << c.what;
            QByteArray changed = bytes;
            changed.replace(at, c.from.size(), c.to);
            ASSERT_TRUE(writeAll(path, changed));
            // The place the refusal must name, worked out from the file's text.
            QString place;
            const bool json = form.kind == ktbtest::SaveJson;
            if (c.where == AtChange) {
                place = QStringLiteral("(line %1, column ").arg(lineOf(changed, at));
            } else if (c.where == AtEnclosingSchema) {
                const int schema = json ? changed.indexOf('{', changed.lastIndexOf("\"o:TableSchema\"", at))
                                        : changed.lastIndexOf("<o:TableSchema>", at);
                place = json ? QStringLiteral("(byte %1, line %2)").arg(schema).arg(lineOf(changed, schema))
                             : QStringLiteral("(line %1, column ").arg(lineOf(changed, schema));
            } else if (c.where == AtEnclosingObject) {
                const int object = changed.lastIndexOf('{', at);
                place = QStringLiteral("(byte %1, line %2)").arg(object).arg(lineOf(changed, object));
            } else {
                const int value = at + c.to.indexOf(':') + 2;
                place = QStringLiteral("(byte %1, line %2)").arg(value).arg(lineOf(changed, value));
            }
            for (const LoadRoad *road : roadsOf(form.kind)) {
                if (road->what == std::string("document reader, whole tree"))
                    continue; // the reader itself, which keeps no places
                CKTBModel *copy = held();
                const QString error = raisedBy([&] { road->load(copy, path); });
                ++checked;
                EXPECT_TRUE(error.contains(QString::fromLatin1(c.words)) && error.contains(place))
                    << form.what << ", " << c.what << " / " << road->what << ": " << error.toStdString() << " does not name "
                    << place.toStdString();
                copy->Release();
            }
        }
    }
    EXPECT_EQ(checked, 5 * 13 * 3 + 4 * 4);
    source->Release();
}

} // namespace ktbrealfiles_test
