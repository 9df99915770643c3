/*
 * Checks the parts that table-bound query statements share: splitting and printing qualified
 * names, reading a table reference out of running text, validating names and table variables, and
 * the field and attribute lists. Several tests walk a table of cases that pairs an input with its
 * expected result, so messages, spacing and line breaks are compared literally. Faults are
 * collected by ktbqltest::error, where an empty message stands for success. The last test turns to
 * the ownership rules of KObjectList, using a type that counts its living instances.
 */
#include "ktbexception.h"
#include "ktbnames.h"
#include "ktbqlstatement.h"
#include "ktbqltestmodel.h"
#include <gtest/gtest.h>
#include <stdexcept>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlstatement_test {

using ktbqltest::error;

namespace {
// A table-bound statement with nothing of its own, to reach the shared parts.
class TableStatement : public CSQLTableInfo {
public:
    int kind() const override { return stDelete; }
    QString toString(int) const override { return qualifiedName(); }
};

TEST(SQLTableInfo, QualifiedNamesCutAtTheLastDot)
{
    // The last dot divides database from table, so "a.b.c" gives database "a.b" and table "c".
    // Blanks around both parts are trimmed, and an empty database prints without its dot: " . T"
    // comes back as "T".
    const struct {
        const char *text, *database, *table, *printed;
    } cases[] = {
        {"a.b.c", "a.b", "c", "a.b.c"},
        {" T ", "", "T", "T"},
        {"db . T", "db", "T", "db.T"},
        {" . T", "", "T", "T"},
        {"", "", "", ""},
    };
    for (const auto &c : cases) {
        TableStatement s;
        s.setQualifiedName(QString::fromUtf8(c.text));
        EXPECT_EQ(s.databaseName, QString::fromUtf8(c.database)) << c.text;
        EXPECT_EQ(s.tableName, QString::fromUtf8(c.table)) << c.text;
        EXPECT_EQ(s.qualifiedName(), QString::fromUtf8(c.printed)) << c.text;
    }
}

TEST(SQLTableInfo, ReferenceTakesAnOptionalFieldPart)
{
    // A field part is joined to the table name with a bare colon, whatever the blanks in the text:
    // "T : F" becomes "T:F". A colon with nothing behind it stays in the name, as in "T:".
    const struct {
        const char *text, *database, *table, *next;
    } cases[] = {
        {"db.T : F where x", "db", "T:F", "where"},
        {"T where x", "", "T", "where"},
        {"P.T:F", "P", "T:F", ""},
        {"T", "", "T", ""},
        {"T :", "", "T:", ""},
        {"商品表 where x", "", "商品表", "where"},
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        int start = 0;
        int end = 0;
        // The first word must be scanned before the call. parseSQLTableReference then moves start,
        // end and word on to the first word behind the reference, which is how a caller goes on
        // reading.
        QString word = scanWord(text, 0, start, end, KTBScan::Forward | KTBScan::SkipComments);
        TableStatement s;
        parseSQLTableReference(&s, text, start, end, word);
        EXPECT_EQ(s.databaseName, QString::fromUtf8(c.database)) << c.text;
        EXPECT_EQ(s.tableName, QString::fromUtf8(c.table)) << c.text;
        EXPECT_EQ(word, QString::fromUtf8(c.next)) << c.text;
        // While a word is left, start and end must still frame it in the text, with end exclusive:
        // in "T where x" they are 2 and 7. An empty word means the text is used up.
        if (!word.isEmpty())
            EXPECT_EQ(text.mid(start, end - start), word);
    }
}

TEST(SQLTableInfo, CheckNamesAndTableVariables)
{
    ktbqltest::TestModel model;
    // Type 52 passes as a table in the cases below, while 53 is refused with "must be table".
    IKTBQLVariable *table = model.declareVariable(QStringLiteral("t"), 52);
    IKTBQLVariable *record = model.declareVariable(QStringLiteral("r"), 53);
    // Starting counts are stored instead of fixed numbers, so the comparison after the loop holds
    // however many references the model itself keeps.
    const int tableRefs = table->refCount();
    const int recordRefs = record->refCount();
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // The parts around a colon are checked separately, so "a b:T" quotes just "a b" in its
    // message. A wholly empty name passes, but an empty part behind a colon does not. A name that
    // begins with @ is looked up as a variable instead, with blanks around it ignored.
    const struct {
        const char *database, *table, *message;
        int code;
    } cases[] = {
        {"", "T", "", 0},
        {"db", "T", "", 0},
        {"", "", "", 0},
        {"", "P:T", "", 0},
        {"", "@t", "", 0},
        {"", "@ t ", "", 0},
        {"", "@u", "Variable u is not defined", -1},
        {"", "@r", "Type of variable r must be table", -1},
        {"", "1T", "[1T] errorTable NameCan start with alphabe/underline only", 4},
        {"", "P:", "Table NameCannot be null", 1},
        {"", "a b:T", "[a b] errorTable NameCan only contain letter/figure/underline", 2},
        {"d b", "T", "[d b] errorDatabase NameCan only contain letter/figure/underline", 2},
    };
    for (const auto &c : cases) {
        TableStatement s;
        // The members are set directly, not through setQualifiedName(), so that check() receives
        // the raw text, such as "@ t " with its blanks.
        s.databaseName = QString::fromUtf8(c.database);
        s.tableName = QString::fromUtf8(c.table);
        const ktbqltest::Raised r = error([&] { s.check(&model, variables); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.table;
        EXPECT_EQ(r.code, c.code) << c.table;
    }
    // The lookups leave no reference behind.
    EXPECT_EQ(table->refCount(), tableRefs);
    EXPECT_EQ(record->refCount(), recordRefs);
    TableStatement s;
    s.tableName = QStringLiteral("@t");
    // A null model counts as one without variables: "@t", accepted above, is now reported as
    // undefined.
    EXPECT_EQ(error([&] { s.check(nullptr, variables); }).message, QStringLiteral("Variable t is not defined"));
    // declareVariable() hands out a reference of its own, which the caller has to give back.
    table->Release();
    record->Release();
}

TEST(SQLFieldInfo, AttributesComeFromTheBracketsBehindTheName)
{
    // Outer blanks are trimmed from the name, and a blank expression counts as none. That is why
    // toString() equals nameText() here, with no "As" part.
    CSQLFieldInfo id(QStringLiteral(" ID:[DataType=dtLongInt; Size=4] "), QStringLiteral(" "));
    EXPECT_EQ(id.name, QStringLiteral("ID"));
    ASSERT_EQ(id.attributes.count(), 2);
    EXPECT_EQ(id.attributes.value(QStringLiteral("Size")), QStringLiteral("4"));
    EXPECT_EQ(id.nameText(), QStringLiteral("ID:[DataType=dtLongInt; Size=4]"));
    EXPECT_EQ(id.toString(), id.nameText());

    // An item without an equals sign is kept as a bare key and prints without one.
    CSQLFieldInfo flag(QStringLiteral("T:[x]"), QString());
    EXPECT_EQ(flag.name, QStringLiteral("T"));
    EXPECT_EQ(flag.attributes.text(), QStringLiteral("x"));

    // With nothing in front of the colon there is no name to attach attributes to, so the whole
    // text stays the name and no brackets are demanded.
    CSQLFieldInfo colonFirst(QStringLiteral(":x"), QString());
    EXPECT_EQ(colonFirst.name, QStringLiteral(":x"));
    EXPECT_TRUE(colonFirst.attributes.isEmpty());

    // The same field prints in two orders: expression first for a select list, name first for an
    // assignment.
    CSQLFieldInfo computed(QStringLiteral("n"), QStringLiteral(" a + 1 "));
    EXPECT_EQ(computed.toString(), QStringLiteral("a + 1 As n"));
    EXPECT_EQ(computed.assignText(), QStringLiteral("n = a + 1"));

    // Behind a name and a colon the rest must open with [ and close with ]. "a:[" lacks the end,
    // "a:]" the beginning, and "a:" both.
    for (const char *bad : {"a:b", "a:[", "a:]", "a: [x", "a:"}) {
        const ktbqltest::Raised r = error([&] { CSQLFieldInfo(QString::fromUtf8(bad), QString()); });
        EXPECT_EQ(r.message, QStringLiteral("Field attribute must be enclosed in []")) << bad;
        EXPECT_EQ(r.code, -1);
    }
}

TEST(SQLAttributeList, ParsesItemsAndPrintsThemBack)
{
    // Semicolons inside quotes, parentheses or brackets do not split, so "m=(1;2)" stays one item.
    // Items without a key are dropped, and an empty value prints as the key alone. A // comment
    // runs to the end of its line and swallows "z=3", but inside quotes it is plain text.
    const struct {
        const char *text, *printed;
    } cases[] = {
        {"a; b=1; c=", "a; b=1; c"},
        {"=x; k = v ;;", "k=v"},
        {"k='a;b'; m=(1;2); n=[x;y]", "k='a;b'; m=(1;2); n=[x;y]"},
        {"x=1 // note; z=3\r\ny=2", "x=1; y=2"},
        {"u='http://h/p'; v=2", "u='http://h/p'; v=2"},
        {"// all comment", ""},
        {"a=b=c", "a=b=c"},
        {"", ""},
    };
    for (const auto &c : cases) {
        CSQLAttributeList list;
        // A first parse leaves content behind, so the second one must replace it; if parse()
        // appended, "stale" would show up in the printed text.
        list.parse(QStringLiteral("stale"));
        list.parse(QString::fromUtf8(c.text));
        EXPECT_EQ(list.text(), QString::fromUtf8(c.printed)) << c.text;
    }
    CSQLAttributeList list;
    // Repeated keys are all kept. value() compares case exactly and takes the first match, so
    // "Key" gives 1 and not 3, and an unknown spelling gives an empty string.
    list.parse(QStringLiteral("Key=1; key=2; Key=3"));
    EXPECT_EQ(list.value(QStringLiteral("key")), QStringLiteral("2"));
    EXPECT_EQ(list.value(QStringLiteral("Key")), QStringLiteral("1"));
    EXPECT_EQ(list.value(QStringLiteral("KEY")), QString());
    list.remove(0);
    EXPECT_EQ(list.text(), QStringLiteral("key=2; Key=3"));
    // Two items are left, so index 2 is one past the end.
    EXPECT_THROW(list.remove(2), std::out_of_range);
    EXPECT_THROW(list.remove(-1), std::out_of_range);
}

TEST(SQLFieldInfoList, Texts)
{
    CSQLFieldInfoList list;
    // Even an empty list prints its indent.
    EXPECT_EQ(list.toString(2), QStringLiteral("  "));
    list.add(QStringLiteral("a"), QString());
    list.add(QStringLiteral("b"), QStringLiteral("x + 1"));
    EXPECT_EQ(list.toString(2), QStringLiteral("  a, \r\n  x + 1 As b"));
    // A field without an expression keeps its place with an empty right side. valuesText() does
    // the same, so names and values still pair up by position.
    EXPECT_EQ(list.assignString(1), QStringLiteral(" a = , \r\n b = x + 1"));
    EXPECT_EQ(list.namesText(), QStringLiteral("a, b"));
    EXPECT_EQ(list.valuesText(), QStringLiteral(", x + 1"));
    // Field names are found regardless of case, unlike the attribute keys above.
    EXPECT_EQ(list.find(QStringLiteral("B")), list.at(1));
    EXPECT_EQ(list.find(QStringLiteral("c")), nullptr);
}

TEST(SQLFieldInfoList, CheckStarItemsAndRepeatedNames)
{
    // Repeats are found regardless of case and reported in the later spelling, while unnamed items
    // may occur more than once. A star may carry an exclusion list in brackets, but no other text
    // and no expression of its own.
    const struct {
        std::vector<std::pair<const char *, const char *>> items;
        const char *message;
        QStringList excluded;
        bool star;
    } cases[] = {
        {{{"a", ""}, {"b", "a + 1"}}, "", {}, false},
        {{}, "Field is missing", {}, false},
        {{{"a", ""}, {"A", ""}}, "Field name A is repeated", {}, false},
        {{{"a", ""}, {"", "x"}, {"", "y"}}, "", {}, false},
        {{{"*", ""}, {"a", ""}}, "", {}, true},
        {{{"* - [A, B]", ""}}, "", {"A", "B"}, true},
        {{{"* + 1", ""}}, "Invalid Edit Field Name[* + 1] of Table[Bill]", {}, true},
        {{{"* - [A] x", ""}}, "Invalid Edit Field Name[* - [A] x] of Table[Bill]", {}, true},
        {{{"*", "T.*"}}, "Invalid Edit Field Name[*] of Table[Bill]Expression cannot be accompanied", {}, true},
    };
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    for (const auto &c : cases) {
        CSQLFieldInfoList list;
        // Both results start out wrong on purpose: check() has to clear the old name and set the
        // flag itself, or the comparison below fails.
        list.excludedNames << QStringLiteral("stale");
        list.hasStar = !c.star;
        for (const auto &item : c.items)
            list.add(QString::fromUtf8(item.first), QString::fromUtf8(item.second));
        const ktbqltest::Raised r = error([&] { list.check(nullptr, variables, QStringLiteral("Bill")); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.message;
        // The two results are compared after a successful check; for a fault, the message and code
        // count.
        if (r.message.isEmpty()) {
            EXPECT_EQ(list.excludedNames, c.excluded);
            EXPECT_EQ(list.hasStar, c.star);
        } else {
            EXPECT_EQ(r.code, -1);
        }
    }
}

// Writes its count through a pointer, so the int must outlive the instances that share it.
struct Counted {
    explicit Counted(int *alive) : m_alive(alive) { ++*m_alive; }
    ~Counted() { --*m_alive; }
    int *m_alive;
};

TEST(KObjectList, OwningListDeletesWhatItDrops)
{
    int alive = 0;
    {
        KObjectList<Counted *> list;
        for (int i = 0; i < 4; ++i)
            list.append(new Counted(&alive));
        // Four objects become three here and two after remove(), which returns the index it found.
        // The second remove() passes a pointer whose object is gone, so the list may compare it
        // but not follow it.
        list.Delete(0);
        EXPECT_EQ(alive, 3);
        Counted *second = list[1];
        EXPECT_EQ(list.remove(second), 1);
        EXPECT_EQ(list.remove(second), -1);
        EXPECT_EQ(alive, 2);
    }
    EXPECT_EQ(alive, 0);
    Counted kept(&alive);
    {
        // A list built with false must leave its entries alone; deleting this one would free an
        // object that lives on the stack.
        KObjectList<Counted *> borrowed(false);
        borrowed.append(&kept);
    }
    EXPECT_EQ(alive, 1);
}
} // namespace

} // namespace ktbqlstatement_test
