// Temporary tables through the handles: fields while designing, records while loading, the
// table as its own view, expressions on records, and the table's XML read back into another.
#include "ktb/ktb.h"
#include <QDomDocument>
#include <gtest/gtest.h>

namespace ktbtemptable_test {

// Builds the table both table tests start from: fields ID, Name and Qty, and the records 甲 with
// 1.5 and 乙 with 4. The mode goes from design to loading to operating, and the table is handed
// over in the last. ID gets no value here, so the tests don't look at it.
KTBTable makeTable()
{
    const KTBEngine engine = ktbEngine();
    KTBTable table = engine.createTempTable(QStringLiteral("Temp"), engine.createModel(false), KXPEngine());
    EXPECT_EQ(table.tableKind(), tkTempTable);
    table.setMode(mDesign);
    // The schema objects are handles: adding through this const copy, and setting names on what
    // add returns, changes the table itself.
    const KTBFieldSchemas fields = table.schema().fieldSchemas();
    fields.add(fkPrimaryKey).setFieldName(QStringLiteral("ID"));
    KTBFieldSchema name = fields.add(fkNormalData);
    name.setFieldName(QStringLiteral("Name"));
    name.setDisplayName(QStringLiteral("名称"));
    name.setDataType(dtText);
    name.setIsUniCode(true);
    KTBFieldSchema qty = fields.add(fkNormalData);
    qty.setFieldName(QStringLiteral("Qty"));
    qty.setDataType(dtDouble);
    table.setMode(mLoading);
    const struct {
        const char *name;
        double qty;
    } rows[] = {{"甲", 1.5}, {"乙", 4}};
    for (const auto &row : rows) {
        // A new record isn't part of the table until it is appended, so its values are set first.
        const KTBRecord record = table.newRecord();
        record.setValue(QStringLiteral("Name"), QString::fromUtf8(row.name));
        record.setAsFloat(QStringLiteral("Qty"), row.qty);
        table.append(record);
    }
    table.setMode(mOperating);
    return table;
}

// Checks that the view shows the table's live records. Qty is field 2 because indexes start at 0
// in the order of adding, and the second record gives 4 * 2 = 8.
TEST(KtbTempTable, ViewRecordsAndExpressionsFollowTheTable)
{
    const KTBTable table = makeTable();
    ASSERT_EQ(table.recordCount(), 2);
    const KTBView view = table.view();
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view.table(), table);
    EXPECT_EQ(view.recordCount(), 2);
    const KTBRecord second = view.records(1);
    EXPECT_EQ(second.recNo(), 1);
    EXPECT_EQ(second.valueOf(table.fieldIndex(QStringLiteral("Name"))), QVariant(QStringLiteral("乙")));
    EXPECT_DOUBLE_EQ(second.evalExpr(QStringLiteral("Qty * 2")).asFloat(), 8.0);
    EXPECT_EQ(table.schema().findFieldSchema(QStringLiteral("Qty")).index(), 2);
    // The view was taken before this append and isn't fetched again, yet must count the third
    // record.
    table.append(table.newRecord());
    EXPECT_EQ(view.recordCount(), 3);
}

TEST(KtbTempTable, XmlElementLoadsIntoAnotherTable)
{
    const KTBTable table = makeTable();
    // Both ways of saving are read back by the same call, which isn't told which one was used.
    for (const bool compress : {true, false}) {
        QDomDocument document;
        QDomElement element = document.createElement(QStringLiteral("Holder"));
        document.appendChild(element);
        // The holder has a Name of its own beforehand; the loaded table must still be called
        // "Temp", so this attribute must not be taken for the table's name.
        element.setAttribute(QStringLiteral("Name"), QStringLiteral("kept by the holder"));
        KTBTablePersistent(table).saveToXMLNode(element, compress);
        const KTBEngine engine = ktbEngine();
        // Created without a name or fields, so whatever is found afterwards came from the XML.
        const KTBTable back = engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
        KTBTablePersistent(back).loadFromXMLNode(element);
        ASSERT_EQ(back.recordCount(), 2) << compress;
        EXPECT_EQ(back.name(), QStringLiteral("Temp"));
        EXPECT_EQ(back.schema().findFieldSchema(QStringLiteral("Name")).displayName(), QStringLiteral("名称"));
        EXPECT_EQ(back.records(0).asString(QStringLiteral("Name")), QStringLiteral("甲"));
        EXPECT_DOUBLE_EQ(back.records(1).asFloat(QStringLiteral("Qty")), 4.0);
    }
}

TEST(KtbTempTable, DelimitedStringsAndVariableCharacters)
{
    // An empty text has no pieces, but a lone separator has two empty ones. Spaces and quotes stay
    // in the pieces as they are.
    const struct {
        const char *text;
        QStringList pieces;
    } cases[] = {{"", {}}, {"a", {"a"}}, {"a,,b", {"a", "", "b"}}, {",", {"", ""}}, {" x ,\"y\"", {" x ", "\"y\""}}};
    for (const auto &c : cases)
        EXPECT_EQ(extractDelimitedStrings(QString::fromUtf8(c.text), QLatin1Char(',')), c.pieces) << c.text;
    for (const QChar c : QStringLiteral("azAZ09_"))
        EXPECT_TRUE(CVarChars::contains(c)) << c.unicode();
    // Letters outside ASCII, such as 量 and é, don't count as variable characters either.
    for (const QChar c : QStringLiteral(" .-$量é"))
        EXPECT_FALSE(CVarChars::contains(c)) << c.unicode();
}

} // namespace ktbtemptable_test
