// One binary model file whose parts disagree, read on every road that takes it: loadFromFile,
// with simple data and with the parsers built later, loadFromFileEx in each mode, the stream
// loads. Every road gives the same refusal, saying where, and the held model stays as it was:
// a stored mode that holds no records in a file that holds records, a schema byte that names no
// type for its field, a text field's length that its records do not keep, and any byte of a
// file that carries its check.
#include "ktbmodelfixture.h"
#include "ktbsaveroads.h"
#include "kzipcrypt.h"
#include <QTemporaryDir>
#include <functional>
#include <vector>

namespace ktbonereadingbinary_test {

namespace {

using ktbtest::LoadRoad;
using ktbtest::raisedBy;

// What the model of a case is made of.
struct Design {
    int nameLength = 8;      // of Bill's field Name
    int whenType = dtDateTime; // of Bill's field When
    int titleType = dtString;  // of Info's field Title
    int mode = mOperating;     // the model's mode when it is saved
};

// The 8 bytes that open the data section: a file's check, 0 as the writers before it left it.
int checkAt(const QByteArray &bytes) { return bytes.indexOf(QByteArray("\x06" "_DATA_", 7)) + 7 + 4; }

QByteArray withoutCheck(QByteArray bytes)
{
    bytes.replace(checkAt(bytes), 8, QByteArray(8, '\0'));
    return bytes;
}

// The check a writer puts in: the CRC-32 of the stream with its 8 bytes 0, and the mark "KTBC".
QByteArray withCheck(const QByteArray &bytes)
{
    QByteArray out = withoutCheck(bytes);
    const quint32 crc = crc32(out);
    const int at = checkAt(out);
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((crc >> (8 * i)) & 0xFF);
    out.replace(at + 4, 4, "KTBC");
    return out;
}

QByteArray le32(qint32 value)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((quint32(value) >> (8 * i)) & 0xFF);
    return out;
}

struct ModelFileOneReadingBinary : ktbtest::ModelFixture {
    QTemporaryDir dir;

    void SetUp() override { ASSERT_EQ(ktbGetEngine(&engine), 0); }

    // Databases Business (Bill: ID, Name, When; Info, a property table: Title) and Rates (Rate:
    // Code), two bills, saved by saveAs 6 (its records in compressed blocks) or saveToStream
    // (its records as they are).
    QByteArray saved(const Design &d, bool stream = false)
    {
        CKTBModel *m = makeModel(true);
        CKTBDatabase *business = addDatabase(m, "Business");
        CKTBTable *bill = addTable(business, tkNormalTable, "Bill");
        field(bill, fkPrimaryKey, "ID", dtLongInt);
        field(bill, fkNormalData, "Name", dtString)->setStrLength(int16_t(d.nameLength));
        field(bill, fkNormalData, "When", d.whenType);
        CKTBTable *info = addTable(business, tkPropTable, "Info");
        field(info, fkNormalData, "Title", d.titleType);
        CKTBTable *rate = addTable(addDatabase(m, "Rates"), tkNormalTable, "Rate");
        field(rate, fkPrimaryKey, "Code", dtLongInt);
        if (d.mode != mDesign) {
            m->setMode(mLoading);
            // 2024-03-15 12:00 is day 45366.5.
            row(bill, {1, QStringLiteral("Steel"), 45366.5});
            row(bill, {2, QStringLiteral("Wood"), QVariant()});
            info->recordAt(0)->storeVariant(info->schema()->fieldSchemaAt(0), QStringLiteral("Site"));
            row(rate, {7});
            m->setMode(d.mode);
        }
        QByteArray bytes;
        if (stream) {
            ktbtest::overStream(bytes, [&](IStream *s) { m->saveToStream(s, true); });
        } else {
            const QString path = dir.filePath(QStringLiteral("saved"));
            m->saveAs(path, KTBSaveBinary1);
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                bytes = file.readAll();
        }
        m->Release();
        return bytes;
    }

    // The positions where two files of the writer differ, their checks aside.
    std::vector<int> differing(const QByteArray &a, const QByteArray &b)
    {
        const QByteArray x = withoutCheck(a), y = withoutCheck(b);
        std::vector<int> at;
        for (int i = 0; i < x.size() && i < y.size(); ++i)
            if (x[i] != y[i])
                at.push_back(i);
        EXPECT_EQ(x.size(), y.size());
        return at;
    }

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

    // Every binary road refuses bytes with the same words, which hold says and place (the byte
    // the refusal names), and leaves the held model as it was.
    void expectRefusedAlike(const char *what, const QByteArray &bytes, const QString &says, int place)
    {
        const QString path = dir.filePath(QStringLiteral("damaged"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        QString first;
        int roads = 0;
        for (const LoadRoad &road : ktbtest::loadRoads()) {
            if (!(road.reads & ktbtest::SaveBinary1))
                continue;
            ++roads;
            CKTBModel *held = heldModel();
            const QString before = ktbtest::dumpModel(held);
            const QString error = raisedBy([&] { road.load(held, path); });
            EXPECT_TRUE(error.contains(says)) << what << " / " << road.what << ": " << error.toStdString();
            EXPECT_TRUE(error.contains(QStringLiteral("(byte %1)").arg(place))) << what << " / " << road.what << ": " << error.toStdString();
            EXPECT_EQ(ktbtest::dumpModel(held), before) << what << " / " << road.what;
            if (first.isEmpty())
                first = error;
            EXPECT_EQ(error, first) << what << " / " << road.what;
            held->Release();
        }
        EXPECT_EQ(roads, 9) << what;
    }
};

} // namespace

// The stored mode: a model in design mode, or in no mode yet, holds no records, so a file that
// says so of its records is damaged; read in that mode, every record would be lost. Refused
// at the mode, with the file's check or without it (a file of the writers before the check).
TEST_F(ModelFileOneReadingBinary, AStoredModeThatHoldsNoRecordsIsRefusedOnEveryRoad)
{
    const QByteArray operating = saved(Design());
    Design loading;
    loading.mode = mLoading;
    const std::vector<int> mode = differing(operating, saved(loading));
    // The 32-bit mode, 2 against 1, and nothing else.
    ASSERT_EQ(mode.size(), 1u);
    const int at = mode[0];
    ASSERT_EQ(operating.mid(at, 4), le32(mOperating));
    for (const qint32 stored : {qint32(mDesign), qint32(-1)}) {
        QByteArray bytes = withoutCheck(operating);
        bytes.replace(at, 4, le32(stored));
        const QString says = QStringLiteral("stored mode %1 holds no records").arg(stored);
        expectRefusedAlike("without the check", bytes, says, at);
        expectRefusedAlike("with a check that holds", withCheck(bytes), says, at);
    }
    // A file saved in design mode holds no records and reads in every mode (ModelEverySaveReopens).
}

// A schema byte that names no type its field can have: a table for a text field, a number past
// the last type. Refused where the field's schema stands, as the stream goes on no further.
TEST_F(ModelFileOneReadingBinary, ATypeItsFieldCannotHaveIsRefusedOnEveryRoad)
{
    const QByteArray text = saved(Design());
    Design other;
    other.titleType = dtText;
    const std::vector<int> type = differing(text, saved(other));
    ASSERT_EQ(type.size(), 1u);
    const int at = type[0];
    ASSERT_EQ(quint8(text.at(at)), quint8(dtString));
    for (const int named : {int(dtTable), 16, 255}) {
        QByteArray bytes = withoutCheck(text);
        bytes[at] = char(named);
        // The byte after the type is where the reader stood.
        expectRefusedAlike(qPrintable(QStringLiteral("type %1").arg(named)), bytes,
                           QStringLiteral("Data type [%1] of field [Title] invalid").arg(named), at + 1);
    }
}

// A text field's length that its records do not keep: Name takes 8 characters and holds
// "Steel"; at 3 the records hold more than the field takes. Refused at the record.
TEST_F(ModelFileOneReadingBinary, ALengthTheRecordsDoNotKeepIsRefusedOnEveryRoad)
{
    const QByteArray eight = saved(Design());
    Design nine;
    nine.nameLength = 9;
    const std::vector<int> length = differing(eight, saved(nine));
    ASSERT_EQ(length.size(), 1u);
    const int at = length[0];
    ASSERT_EQ(quint8(eight.at(at)), 8);
    QByteArray bytes = withoutCheck(eight);
    bytes[at] = char(3);
    QString first;
    const QString path = dir.filePath(QStringLiteral("damaged"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The refusal names the table whose record breaks its field's length, at a byte past the
    // schemas.
    CKTBModel *held = heldModel();
    const QString error = raisedBy([&] { held->loadFromFile(path); });
    held->Release();
    const QString says = QStringLiteral("A record of table [Bill] holds in field [Name] a text of 5 characters, more than the field's 3");
    EXPECT_TRUE(error.contains(says)) << error.toStdString();
    const int data = bytes.indexOf(QByteArray("\x06" "_DATA_", 7));
    const int place = error.mid(error.lastIndexOf(QStringLiteral("(byte ")) + 6).section(QLatin1Char(')'), 0, 0).toInt();
    EXPECT_GT(place, data) << error.toStdString();
    expectRefusedAlike("length 3", bytes, says, place);
}

// A stream with its check: a type turned into another that reads the same bytes (a date into a
// decimal), a text field's length its records still keep, a record's text, are refused at the
// check on every road; the stream would read, and read otherwise than written, without it.
TEST_F(ModelFileOneReadingBinary, AnyByteOfAFileWithItsCheckIsRefusedAtTheCheckOnEveryRoad)
{
    const QByteArray date = saved(Design(), true);
    Design decimal;
    decimal.whenType = dtDecimal;
    const std::vector<int> type = differing(date, saved(decimal, true));
    // The type, then the decimal's default precision.
    ASSERT_GE(type.size(), 1u);
    ASSERT_EQ(quint8(date.at(type[0])), quint8(dtDateTime));
    Design nine;
    nine.nameLength = 9;
    const int length = differing(date, saved(nine, true)).at(0);
    const int steel = date.indexOf(QByteArray("S\0t\0e\0e\0l\0", 10));
    ASSERT_GT(steel, checkAt(date));
    const struct {
        const char *what;
        int at;
        char value;
    } cases[] = {
        {"a date turned into a decimal", type[0], char(dtDecimal)},
        {"a length of 9", length, char(9)},
        {"a record's text", steel, 'W'},
    };
    for (const auto &c : cases) {
        QByteArray bytes = date;
        bytes[c.at] = c.value;
        expectRefusedAlike(c.what, bytes, QStringLiteral("it does not match its check"), checkAt(date));
        // Without the check, it reads: the form holds no check of these bytes.
        const QString path = dir.filePath(QStringLiteral("unchecked"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(withoutCheck(bytes));
        file.close();
        CKTBModel *copy = heldModel();
        EXPECT_EQ(raisedBy([&] { copy->loadFromFile(path); }), QString()) << c.what;
        copy->Release();
    }
}

} // namespace ktbonereadingbinary_test
