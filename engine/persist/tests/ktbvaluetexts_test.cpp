// Value texts stored straight into the slots must give what the field objects give: the same
// stored value and flags, the same next ID, or the same error.
#include "kvnexception.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbenumfieldschema.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbvaluetexts.h"
#include "kdatetime.h"
#include "ktextfuncs.h"
#include <QDate>
#include <QTime>
#include <gtest/gtest.h>
#include <cstring>
#include <typeinfo>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbvaluetexts_test {

namespace {

// Describes one field of the test table. The position of an entry in kColumns is also the field's
// index in the table, and the tests use bare indices (0 is ID, 4 is Note, 6 is Price), so a new
// entry belongs at the end.
struct Column {
    const char *name;
    int kind;
    int type;
};

// Every kind the texts may go straight into, and some that always take the field's road.
const Column kColumns[] = {
    {"ID", fkPrimaryKey, dtLongInt},    {"Code", fkNormalData, dtString}, {"Trimmed", fkNormalData, dtString},
    {"Short", fkNormalData, dtString},  {"Note", fkNormalData, dtText},   {"Qty", fkNormalData, dtDouble},
    {"Price", fkNormalData, dtDecimal}, {"Done", fkNormalData, dtBoolean}, {"Data", fkNormalData, dtBlob},
    {"Kind", fkEnum, dtLongInt},        {"When", fkNormalData, dtDateTime}, {"Big", fkNormalData, dtInt64},
    {"Count", fkNormalData, dtLongInt}, {"Small", fkNormalData, dtByte},  {"Word", fkNormalData, dtWord},
    {"Huge", fkNormalData, dtUInt64},   {"Ref", fkForeignKey, dtLongInt}, {"Guid", fkNormalData, dtGUID},
};

// Builds a table with one field for each entry of kColumns, then stores texts through
// KTBValueTexts on both roads and compares the results. The fixture holds references to engine and
// model, given back in TearDown; table and fields are plain pointers into the model and are valid
// only as long as it lives.
struct ValueTextsTest : ::testing::Test {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *table = nullptr;
    CKTBFieldSchemas *fields = nullptr;

    // The returned pointer carries no reference for the caller. The one from newTable is given up
    // once the list has the table, so the table lives on through the list.
    static CKTBTable *newTable(CKTBDatabase *db, const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(tkNormalTable);
        t->setName(QString::fromLatin1(name));
        db->tableList()->add(t);
        t->Release();
        return t;
    }
    // Index -1 puts the field at the end, which keeps the fields in the order of the calls.
    static CKTBFieldSchema *newField(CKTBTable *t, int kind, const char *name, int type)
    {
        CKTBFieldSchema *fs = t->schema()->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromLatin1(name));
        // An enumeration field is left with the data type it has by itself; the type in its
        // kColumns entry is not applied.
        if (kind != fkEnum)
            fs->setDataType(type);
        return fs;
    }

    // Structure is built in mDesign and the model is then switched to mLoading, the mode in which
    // the tests store their values. Master is made before Bill so that the table the foreign key
    // names is already there.
    void SetUp() override
    {
        // A failure leaves SetUp at once with model still null, which is why TearDown tests both
        // pointers before releasing them.
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
        model->add(d);
        d->Release();
        CKTBDatabase *db = model->databaseAt(0);
        newField(newTable(db, "Master"), fkPrimaryKey, "ID", dtLongInt);
        table = newTable(db, "Bill");
        for (const Column &c : kColumns) {
            CKTBFieldSchema *fs = newField(table, c.kind, c.name, c.type);
            // Names are separated by carriage returns, giving A, B and C. The edge texts contain A
            // and B, which are names of this field, and Z, which is not.
            if (c.kind == fkEnum)
                dynamic_cast<IKTBEnumFieldSchema *>(fs)->setEnumNames(QStringLiteral("A\rB\rC"));
            if (c.kind == fkForeignKey)
                dynamic_cast<CKTBForeignKeyFieldSchema *>(fs)->setMasterTableName(QStringLiteral("Master"));
        }
        fields = table->schema()->fieldSchemaList();
        // The indices are those of kColumns: Trimmed drops surrounding space, Short takes 4
        // characters (the edge text "toolong" has 7), and Price keeps 2 decimals, so 12.345 and
        // 0.125 have to be rounded.
        fields->fieldAt(2)->setTrimSpace(true);
        fields->fieldAt(3)->setStrLength(4);
        fields->fieldAt(6)->setPrecision(2);
        model->setMode(mLoading);
    }
    void TearDown() override
    {
        // The model goes first, while the engine that created it still exists.
        if (model)
            model->Release();
        if (engine)
            engine->Release();
    }

    // What storing the text gave: the stored state of every field and the table's next ID,
    // or the error.
    QString outcome(int entry, int index, const QString &text, bool direct, bool attached)
    {
        // An attached record belongs to the table while the text is stored, a detached one does
        // not; both are tried because storing may depend on it.
        CKTBRecord *r = table->createRecord();
        if (attached)
            table->attachRecord(-1, r);
        // Cleared before each run. Otherwise the next ID raised by one run would carry over into
        // the following one and two equal roads would seem to differ.
        table->setNextID(QVariant());
        QString result;
        try {
            // The last argument chooses the road: true lets texts go straight into the slots,
            // false sends them through the field objects.
            KTBValueTexts values(table->schema(), nullptr, direct);
            switch (entry) {
            case 0: values.setString(r, index, text); break;
            case 1: values.setLineValue(r, index, text); break;
            default: values.setInteger(r, index, text); break;
            }
            // All fields are read back, not only the one written, so a value that landed in a
            // neighbour's slot shows up as a difference.
            for (int i = 0; i < fields->count(); ++i) {
                CKTBFieldSchema *fs = fields->fieldAt(i);
                QString value;
                // Compared by their bits in hexadecimal, because printed decimals could hide a
                // difference in the last place or between 0 and -0: the latter prints as
                // 8000000000000000.
                if (fs->dataType() == dtDouble || fs->dataType() == dtDecimal || fs->dataType() == dtDateTime) {
                    const double d = r->fieldAsFloat(fs);
                    quint64 bits;
                    std::memcpy(&bits, &d, sizeof bits);
                    value = QString::number(bits, 16);
                } else if (fs->dataType() == dtBlob) {
                    value = QString::fromLatin1(r->fieldAsByteArray(fs).toHex());
                } else {
                    value = r->fieldAsVariant(fs).toString();
                }
                result += QStringLiteral("%1=%2/%3 ").arg(fs->fieldName(), value).arg(r->statusByte(fs));
            }
            result += QStringLiteral("next=") + table->nextID().toString();
        } catch (const KVNException &e) {
            // An error replaces the state gathered so far. Type, message and code all enter the
            // text, so both roads must fail in the same way and not merely both fail.
            result = QStringLiteral("%1: %2 (%3)").arg(QString::fromLatin1(typeid(e).name()), e.message()).arg(e.code());
        } catch (const std::exception &e) {
            result = QString::fromLatin1(typeid(e).name());
        }
        // Taken out of the table while this function still holds its own reference, so r stays
        // valid until the Release below.
        if (attached)
            table->remove(static_cast<IKTBRecord *>(r));
        r->Release();
        return result;
    }

    // Runs every text through all 18 fields, detached and attached, once on each road. No expected
    // value is written down: the road through the field objects is the measure, and a text it
    // refuses must be refused by the other with the same error.
    void expectSame(int entry, const QStringList &texts)
    {
        for (int index = 0; index < fields->count(); ++index)
            for (const QString &text : texts)
                for (bool attached : {false, true})
                    EXPECT_EQ(outcome(entry, index, text, true, attached), outcome(entry, index, text, false, attached))
                        << "entry " << entry << ", field " << kColumns[index].name << ", text [" << text.toStdString()
                        << "]" << (attached ? " attached" : "");
    }
};

// Chosen around the limits of the types: 255 and 256 for a byte, 65535 and 65536 for a word, the
// ends of the signed and unsigned 32 and 64 bit ranges, and doubles that overflow (1e400),
// underflow (1e-400) or are the smallest there are (4.9e-324). Others probe the parsing: null
// against empty text, Unicode spaces, full-width digits, a long s that folds to s in "false",
// dates that do not exist, and Base64 with stray or missing characters.
const QStringList kEdgeTexts = {
    QString(), "", " ", "\t \r\n", "0", "-0", "+0", "7", " 42 ", "007", "-12", "+12", "\u00a012\u3000",
    "2147483647", "2147483648", "-2147483648", "-2147483649", "255", "256", "-1", "65535", "65536",
    "999999999", "1000000000", "123456789012345678", "9223372036854775807", "9223372036854775808",
    "-9223372036854775808", "18446744073709551615", "18446744073709551616", "1.5", "-0.0", "0.000", ".5", "5.",
    "1e5", "1E+020", "1.0e-3", "1e400", "-1e400", "1e-400", "4.9e-324", "2.2250738585072014e-308",
    "1e5.000", "12.345", "0.125", "1,5", "1 5", "0x10", "inf", "nan", "１２", "T", "t", "true", "TRUE", "F", "false",
    "FALSE", "yes", "fa\u017fe", "2023-03-12", "2023-03-12 06:30:15", "2023-02-30", "2023-03-12 24:00:00",
    "2023-3-12", "12/03/2023", "45000.25", "'quoted'", "'it''s'", "''", "'", "a''b", "YmxvYg==", "Ym xv\nYg==", "YmxvYh==", "=Ym=xvYg", "Y", "YW\u00e9Jj", "YWJj\u4e2d", "!!!", "A", "B", "Z",
    "  padded  ", "toolong", "{6F9619FF-8B86-D011-B42D-00C04FC964FF}", "\u4e2d\u6587",
};

TEST_F(ValueTextsTest, StoringTextsStraightIntoSlotsMatchesTheFieldObjects)
{
    // A copy, so that the long text added here does not change the shared list.
    QStringList texts = kEdgeTexts;
    texts << QString(400, QLatin1Char('Q')); // a blob beyond the decoder's own room
    expectSame(0, texts); // setString
    expectSame(1, texts); // setLineValue
    expectSame(2, texts); // setInteger
}

// The next ID moves only when a stored key reaches it, and then to the key plus one. Starting from
// 10, key 4 leaves it, key 10 makes it 11 and key -3 leaves it at 11, one step for each of the
// three entries.
TEST_F(ValueTextsTest, PrimaryKeysRaiseTheNextIdAsTheFieldDoes)
{
    CKTBRecord *r = table->createRecord();
    KTBValueTexts values(table->schema(), nullptr);
    table->setNextID(QVariant(10));
    values.setString(r, 0, u"4");
    EXPECT_EQ(table->nextID().toInt(), 10);
    values.setLineValue(r, 0, u"10");
    EXPECT_EQ(table->nextID().toInt(), 11);
    values.setInteger(r, 0, u"-3");
    EXPECT_EQ(table->nextID().toInt(), 11);
    // The negative key does not touch the next ID but is still stored as the record's value.
    EXPECT_EQ(r->fieldAsInteger(fields->fieldAt(0)), -3);
    r->Release();
}

// The in-place split gives the pieces the list split gives, for every line.
void expectSplitsAsTheList(const QStringList &lines)
{
    // One vector serves all lines, so pieces left over from the line before would show up as a
    // mismatch.
    QVector<QStringView> parts;
    for (const QString &line : lines) {
        ktbSplitOutsideBrackets(line, QLatin1Char(','), parts);
        // The views own no characters, so they are copied into strings while the line still
        // exists.
        QStringList got;
        for (QStringView part : parts)
            got << part.toString();
        EXPECT_EQ(got, splitOutsideBrackets(line, QLatin1Char(','))) << line.toStdString();
    }
}

TEST(ValueTextsSplit, PiecesMatchTheListSplit)
{
    const QStringList lines = {"", ",", "1,'a,b',2", " x , y ", "'unclosed,1", "[a,b],(c,d),'e'',f'", "(a,'b)',c),d",
                               "[[a],b],c", "a,[b", "'a''", "1,,2,"};
    expectSplitsAsTheList(lines);
}

// In character codes, ? is 63, @ is 64 and A is 65, while the comma, 44, has + (43) and - (45)
// beside it. A test of characters by range or bit mask that is off by one would split one of these
// lines differently.
TEST(ValueTextsSplit, EveryCharacterClassAroundTheStopsSplitsAsTheListSplit)
{
    // Characters just below and above 64, the stops' own neighbours and text beyond Latin-1.
    const QStringList lines = {"?,@,A", "&,',)", "Z,[,\\", "a b,\t,\u00e9,\u4e2d\u6587", "),],'", "*+,-./",
                               "x(1,2),y[3,4]", "9:30,10:45"};
    expectSplitsAsTheList(lines);
}

TEST(ValueTextsDates, DayNumbersAreTheCalendarsOwn)
{
    // The calendar's count: QDate's days from 1899-12-30 and the time's share of the day,
    // before the epoch taken away from the day number.
    auto calendar = [](const QString &text, double &value) {
        // The first ten characters are the date. With a text of just that length the time is
        // midnight, otherwise it starts at position 11, after the separator.
        const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
        const QTime time = text.size() == 10 ? QTime(0, 0) : QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
        if (!date.isValid() || !time.isValid())
            return false;
        // Days are negative before 1899-12-30, and the time is then subtracted: 1899-12-29
        // 06:00:00 has day -1 and a share of 0.25, giving -1.25. After the epoch it is added, so
        // 1899-12-31 18:00:00 gives 1.75.
        const int days = dateToDays(date);
        const double t = timeToDouble(time);
        value = days >= 0 ? days + t : days - t;
        return true;
    };
    // Holds days and times that do not exist beside ones that do: 1900 and 2100 are no leap years
    // but 2000 and 1600 are, QDate knows no year 0, and 24:00:00 is no time for QTime.
    const QStringList texts = {
        "1899-12-30", "1899-12-29", "1899-12-29 06:00:00", "1899-12-31 18:00:00", "0001-01-01", "0001-01-01 00:00:01",
        "9999-12-31 23:59:59", "1900-02-28", "1900-02-29", "1900-03-01", "2000-02-29", "2100-02-29", "2024-02-29",
        "2023-02-29", "2023-04-30", "2023-04-31", "2023-12-31", "2023-13-01", "2023-00-10", "2023-05-00", "2023-05-32",
        "0000-06-15", "1582-10-10", "1600-02-29", "2023-03-12 00:00:00", "2023-03-12 23:59:59", "2023-03-12 24:00:00",
        "2023-03-12 12:60:00", "2023-03-12 12:00:60", "2023-03-12 06:30:15", "1970-01-01 00:00:00",
    };
    for (const QString &text : texts) {
        double got = 0, expected = 0;
        const bool fast = ktbFastDateTime(text, got);
        // First both must agree on whether the text is a date at all; a value is compared only
        // when they accept it, and then exactly, with no tolerance.
        ASSERT_EQ(fast, calendar(text, expected)) << text.toStdString();
        if (fast)
            EXPECT_EQ(got, expected) << text.toStdString();
    }
}

TEST_F(ValueTextsTest, QuotedLineTextsLoseTheirQuotesAsTheTextFunctionsTakeThemOff)
{
    const QStringList texts = {"'plain'", "'it''s'",  "'''lead'",  "'trail'''", "''''",     "'a''b''c'", "'x''",
                               "'",       "''",       "no quotes", "mid'dle",   "'note, with ''quotes'' & more'",
                               QString::fromUtf8("'\u4e2d''\u6587'")};
    // Field 4 is Note, a dtText field without the trimming or length limit set on fields 2 and 3,
    // so only the handling of quotes can change the text.
    CKTBFieldSchema *note = fields->fieldAt(4);
    for (const QString &text : texts) {
        CKTBRecord *r = table->createRecord();
        // A line's text the writers wrote stands in quotes; one that does not is no text of a
        // line, refused naming the field.
        if (text.size() < 2 || !text.startsWith(QLatin1Char('\'')) || !text.endsWith(QLatin1Char('\''))) {
            // Stays empty if nothing is thrown, and the search below then fails. The lone quote
            // comes this way by its length of 1, although it both starts and ends with a quote.
            QString error;
            try {
                KTBValueTexts(table->schema(), nullptr).setLineValue(r, 4, text);
            } catch (const KVNException &e) {
                error = e.message();
            }
            EXPECT_TRUE(error.contains(QStringLiteral("is no value of its type"))) << text.toStdString() << ": " << error.toStdString();
            r->Release();
            continue;
        }
        KTBValueTexts(table->schema(), nullptr).setLineValue(r, 4, text);
        const QString expected = dequotedStr(text, '\'');
        // Quotes with nothing between them leave the field null, so that case is checked by the
        // null state and not by an empty string.
        if (expected.isEmpty())
            EXPECT_TRUE(r->isFieldNull(note)) << text.toStdString();
        else
            EXPECT_EQ(r->fieldAsString(note), expected) << text.toStdString();
        r->Release();
    }
}

} // namespace

} // namespace ktbvaluetexts_test
