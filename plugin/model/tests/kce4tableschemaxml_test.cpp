// Table schemas of the engine written as XML elements.
#include "../../framework/tests/kce4testengine.h"

#include "ktbconstdefinterfaces.h"
#include "ktbextpropinterfaces.h"
#include "ktbmacrodefinterfaces.h"
#include "model/kce4tableschemaxml.h"
#include "shared/vastotextparser.h"
#include "shared/vastoxmlconvert.h"
#include "text/kgbkcodec.h"

#include <QRegularExpression>
#include <QStringList>
#include "kvnexception.h"
#include <gtest/gtest.h>

namespace kce4tableschemaxml_test {

using namespace kce4test;

// The library's start fills the registry; a test that empties it fills it again.
struct Writers {
    // Nothing is undone at the end of the scope, so the writers stay registered for the next test.
    // Startup may thus run over a filled registry, and the count is still expected to be eight.
    Writers() { KCE4FieldSchemaWriters::Startup(); }
};

// Empties the registry for one scope. The destructor fills it again however the test ends, by a
// failed assertion or an exception too, so later tests are not left without writers.
struct NoWriters {
    NoWriters() { KCE4FieldSchemaWriters::Finish(); }
    ~NoWriters() { KCE4FieldSchemaWriters::Startup(); }
};

// A temporary table with its schema, ready to receive fields. The members are released in reverse
// order of declaration, so the engine the table was created with outlives both the schema and the
// table; keep it declared first.
struct Table {
    TIntf<IKXPEngine> engine = newExpressionEngine();
    TIntf<IKTBTable> table;
    TIntf<IKTBTableSchema> schema;
    explicit Table(const QString &name)
    {
        // The engine already exists here, because its member initializer runs before the
        // constructor's body.
        table = TIntf<IKTBTable>::Adopt(dataEngine()->createTempTable(name, nullptr, engine.get()));
        schema = TIntf<IKTBTableSchema>::Adopt(table->tableSchema());
    }
    // Adds a field to the top schema, or to the nested schema given as the last argument. The data
    // type defaults to dtLongInt, which is what the key fields below use.
    TIntf<IKTBFieldSchema> add(int kind, const char *name, int type = dtLongInt, IKTBTableSchema *in = nullptr)
    {
        TIntf<IKTBFieldSchemas> fields = TIntf<IKTBFieldSchemas>::Adopt((in ? in : schema.get())->fieldSchemas());
        TIntf<IKTBFieldSchema> field;
        try {
            field = TIntf<IKTBFieldSchema>::Adopt(fields->add(kind));
        } catch (const KVNException &e) {
            // Records the engine's message before passing the exception on, so that even a test
            // without a handler of its own shows why the field was refused.
            ADD_FAILURE() << e.message().toStdString();
            throw;
        }
        field->setFieldName(QString::fromLatin1(name));
        // A nested table field gets no data type; callers pass 0 for it and the value is not used.
        if (kind != fkNestedTable)
            field->setDataType(type);
        return field;
    }
};

// Gives the schema that fields of the nested table are added to. A field that does not offer the
// nested-table interface yields an empty pointer, so callers assert on the result before going a
// level deeper.
TIntf<IKTBTableSchema> nestedSchemaOf(IKTBFieldSchema *field)
{
    void *view = nullptr;
    if (field->QueryInterface(IID_IKTBNestedTableFieldSchema, &view) != S_OK)
        return TIntf<IKTBTableSchema>();
    // QueryInterface hands out a reference that the caller must release, so the pointer is adopted
    // rather than given a further reference.
    TIntf<IKTBNestedTableFieldSchema> nested = TIntf<IKTBNestedTableFieldSchema>::Adopt(static_cast<IKTBNestedTableFieldSchema *>(view));
    return TIntf<IKTBTableSchema>::Adopt(nested->nestedTableSchema());
}

// The element's tree, one line per element: its depth in blanks, its name, a value it holds.
void outline(IXMLNode *node, int depth, QStringList &lines)
{
    // The node passed in gets no line itself; its children stand at the given depth. Called with
    // the root and 0, the schema's own elements therefore start without blanks.
    TIntf<IXMLNodeList> children = node->ChildNodes();
    for (int i = 0; i < children->Count(); ++i) {
        XMLNodePtr child = children->Nodes(i);
        // Text nodes are passed over here; what they hold is printed with the element around them.
        if (child->NodeType() != VastoXML::Element)
            continue;
        QString line = QString(depth, QLatin1Char(' ')) + QString::fromLatin1(child->NodeName());
        // The field kind is an attribute, not a child element, so without this the outline could
        // not tell two kinds of field apart.
        if (child->HasAttribute("FieldKind"))
            line += QStringLiteral(" FieldKind=") + QString::number(child->Attributes()->NamedItems("FieldKind")->AsInteger());
        // An element with a value has a text node as its child, so counting children would not
        // tell a leaf from a collection; the children are searched for elements instead.
        bool hasElements = false;
        TIntf<IXMLNodeList> grand = child->ChildNodes();
        for (int j = 0; j < grand->Count(); ++j)
            hasElements = hasElements || grand->Nodes(j)->NodeType() == VastoXML::Element;
        // A value is shown for a leaf alone, since a collection's value is not what the tests
        // compare. The text is decoded from GBK so that it can be matched with Unicode literals
        // such as 清单. An empty leaf shows just its name.
        if (!hasElements && !child->AsString().isEmpty())
            line += QLatin1Char('=') + kgbk::decode(child->AsString());
        // The line goes in before the recursion, so a parent precedes its children and the list
        // keeps document order.
        lines << line;
        outline(child.get(), depth + 1, lines);
    }
}

// Writes the schema below a fresh root and returns the outline. Each call has a document of its
// own, so a failure message may call it again. Exceptions of the writer pass through, which the
// nesting test relies on.
QStringList written(IKTBTableSchema *schema)
{
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("Root");
    TKCE4WriteTableSchemaToXMLAdapter::Class()->WriteTableSchema(root.get(), schema);
    QStringList lines;
    outline(root.get(), 0, lines);
    return lines;
}

TEST(SchemaXmlTables, ADefaultTableWritesNoElement)
{
    Writers writers;
    // The empty name matters as well: a named table would add an a:Name line.
    Table t{QString()};
    // A table made here enables commands and disables updates; the defaults are the other way.
    t.schema->setCommandEnable(false);
    t.schema->setApplyUpdateEnabled(true);
    EXPECT_EQ(written(t.schema.get()), QStringList());
}

// Compares the whole outline in order, so a property written twice, left out or moved fails the
// test. Values are set away from their defaults where a line is expected.
TEST(SchemaXmlTables, PropertiesMacrosConstantsRulesAndFieldsInOrder)
{
    Writers writers;
    Table t(QStringLiteral("Bill"));
    t.schema->setDisplayName(QStringLiteral("清单"));
    t.schema->setApplyUpdateEnabled(false);
    t.schema->setCommandEnable(true);
    // False leaves no line in the expected outline, unlike ApplyUpdateEnabled, whose False is
    // written.
    t.schema->setRowRefEnable(false);
    t.schema->setPrimaryKeyMinValue(5);
    TIntf<IKTBExtPropDefs> props = TIntf<IKTBExtPropDefs>::Adopt(t.schema->extPropDefs());
    TIntf<IKTBExtPropDef> prop = TIntf<IKTBExtPropDef>::Adopt(props->add());
    prop->setCode(QStringLiteral("Flag"));
    prop->setValue(QStringLiteral("1"));
    TIntf<IKTBCustomMacroDefs> macros = TIntf<IKTBCustomMacroDefs>::Adopt(t.schema->customMacroDefs());
    TIntf<IKTBCustomMacroDef> macro = TIntf<IKTBCustomMacroDef>::Adopt(macros->insert(0));
    macro->setCode(QStringLiteral("Total"));
    macro->setExpression(QStringLiteral("Qty.Sum"));
    TIntf<IKTBConstDefs> constants = TIntf<IKTBConstDefs>::Adopt(t.schema->constDefs());
    TIntf<IKTBConstDef> constant = TIntf<IKTBConstDef>::Adopt(constants->insert(0));
    constant->setCode(QStringLiteral("Rate"));
    constant->setValue(QStringLiteral("0.5"));
    // Just the delete rules get an entry, and no element for another rule collection is expected.
    TIntf<IKTBRuleDefs> deletes = TIntf<IKTBRuleDefs>::Adopt(t.schema->deleteRuleDefs());
    TIntf<IKTBRuleDef> rule = TIntf<IKTBRuleDef>::Adopt(deletes->insert(0));
    rule->setName(QStringLiteral("Keep"));
    rule->setConstraint(QStringLiteral("Qty > 0"));
    t.add(fkPrimaryKey, "BillID");
    TIntf<IKTBFieldSchema> qty = t.add(fkNormalData, "Qty", dtDecimal);
    qty->setPrecision(4);
    qty->setRequired(true);
    // The collection's element name depends on the level the new macro reports: 0 puts it under
    // the table's macros, any other level under the record's. The expectation follows the macro,
    // so it does not fix which level a new one starts with.
    const QString macroCollection = macro->recordLevel() == 0 ? QStringLiteral("c:TableCustomMacroDefs")
                                                              : QStringLiteral("c:RecordCustomMacroDefs");
    EXPECT_EQ(written(t.schema.get()), (QStringList{
                                           "a:Name=Bill",
                                           "a:DisplayName=清单",
                                           "c:ExtPropDefs",
                                           " o:ExtPropDef",
                                           "  a:Code=Flag",
                                           "  a:Value=1",
                                           "a:CommandEnable=True",
                                           "a:ApplyUpdateEnabled=False",
                                           "a:PrimaryKeyMinVal=5",
                                           macroCollection,
                                           " o:CustomMacroDef",
                                           "  a:Code=Total",
                                           "  a:ValueExpr=Qty.Sum",
                                           "c:ConstDefs",
                                           " o:ConstDef",
                                           "  a:Code=Rate",
                                           "  a:Value=0.5",
                                           "c:DeleteRuleDefs",
                                           " o:RuleDef",
                                           "  a:Name=Keep",
                                           "  a:Constraint=Qty > 0",
                                           "c:FieldSchemas",
                                           " o:FieldSchema FieldKind=0",
                                           "  a:FieldName=BillID",
                                           "  a:DataType=2",
                                           " o:FieldSchema FieldKind=2",
                                           "  a:FieldName=Qty",
                                           "  a:DataType=8",
                                           "  a:Precision=4",
                                           "  a:Required=True",
                                       }))
        << written(t.schema.get()).join(QLatin1Char('\n')).toStdString();
}

// Shows the defaults by pairs: Plain has just its name, so dtString, its length and its trimming
// need no line, while Kept differs from it in two properties and gets exactly those two lines.
TEST(SchemaXmlFields, TextAndCalculatedFieldsLeaveTheirDefaultsOut)
{
    Writers writers;
    Table t(QStringLiteral("T"));
    t.add(fkNormalData, "Plain", dtString);
    TIntf<IKTBFieldSchema> kept = t.add(fkNormalData, "Kept", dtString);
    kept->setTrimSpace(false);
    kept->setStrLength(40);
    TIntf<IKTBFieldSchema> calc = t.add(fkCalc, "Calc", dtDouble);
    // For a calculated field False is the value left out: no a:ApplyUpdateEnabled line is
    // expected, though the table's own False is written.
    calc->setApplyUpdateEnabled(false);
    const QStringList lines = written(t.schema.get());
    // Cuts off the table's own lines, such as a:Name=T, so that the comparison covers the fields
    // alone.
    const QStringList fields = lines.mid(lines.indexOf(QStringLiteral("c:FieldSchemas")));
    EXPECT_EQ(fields, (QStringList{"c:FieldSchemas", " o:FieldSchema FieldKind=2", "  a:FieldName=Plain",
                                   " o:FieldSchema FieldKind=2", "  a:FieldName=Kept", "  a:StrLength=40",
                                   "  a:TrimSpace=False", " o:FieldSchema FieldKind=5", "  a:FieldName=Calc",
                                   "  a:DataType=7"}))
        << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(SchemaXmlFields, ExpressionAndNullExpressionFieldsAreWrittenAlike)
{
    Writers writers;
    QStringList outlines[2];
    const int kinds[] = {fkExpr, fkNullExprData};
    for (int i = 0; i < 2; ++i) {
        // A new table for each kind keeps the two outlines free of each other's field.
        Table t(QStringLiteral("T"));
        TIntf<IKTBFieldSchema> f = t.add(kinds[i], "F", dtDouble);
        f->setDefaultExpr(QStringLiteral("1"));
        f->setConstraintErrMsg(QStringLiteral("bad"));
        outlines[i] = written(t.schema.get());
        // The kind's number is the one difference allowed, so it is replaced by the same letter in
        // both outlines before they are compared.
        outlines[i].replaceInStrings(QStringLiteral("FieldKind=%1").arg(kinds[i]), QStringLiteral("FieldKind=k"));
    }
    EXPECT_EQ(outlines[0], outlines[1]);
    // Guards against two outlines that are equal because neither holds the expression.
    EXPECT_TRUE(outlines[0].contains(QStringLiteral("  a:DefaultExpr=1"))) << outlines[0].join(QLatin1Char('\n')).toStdString();
}

TEST(SchemaXmlFields, NestedTablesAreWrittenInsideTheirField)
{
    Writers writers;
    Table t(QStringLiteral("Top"));
    // Walks down the nesting: each round adds to the schema in level and then replaces it with the
    // one just created, while t.schema stays at the top for writing.
    TIntf<IKTBTableSchema> level = t.schema;
    try {
    for (int depth = 1; depth <= 3; ++depth) {
        // A nested table hangs below a record: its owner needs a key.
        t.add(fkPrimaryKey, "ID", dtLongInt, level.get());
        TIntf<IKTBFieldSchema> nested = t.add(fkNestedTable, "Sub", 0, level.get());
        level = nestedSchemaOf(nested.get());
        ASSERT_TRUE(level) << depth;
    }
    t.add(fkPrimaryKey, "ID", dtLongInt, level.get());
    t.add(fkNormalData, "Leaf", dtDouble, level.get());
    } catch (const KVNException &e) { FAIL() << e.message().toStdString(); }
    QStringList lines;
    try { lines = written(t.schema.get()); } catch (const KVNException &e) { FAIL() << e.message().toStdString(); }
    // Each nesting adds three depths: o:TableSchema, c:FieldSchemas and o:FieldSchema. The nested
    // schemas thus stand at 2, 5 and 8 blanks, and the third is the deepest. The leaf's name lies
    // three further down, at 11.
    const int deepest = lines.indexOf(QRegularExpression(QStringLiteral("^ {8}o:TableSchema$")));
    ASSERT_GE(deepest, 0) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("           a:FieldName=Leaf"))) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST(SchemaXmlFields, TooDeepANestingIsRefused)
{
    Writers writers;
    Table t(QStringLiteral("Top"));
    TIntf<IKTBTableSchema> level = t.schema;
    // The top table and MaxNestingDepth nested ones make one table more than the constant, the
    // smallest nesting that is expected to be refused.
    for (int depth = 1; depth <= KCE4FieldSchemaWriters::MaxNestingDepth; ++depth) {
        // A nested table hangs below a record: its owner needs a key.
        t.add(fkPrimaryKey, "ID", dtLongInt, level.get());
        TIntf<IKTBFieldSchema> nested = t.add(fkNestedTable, "Sub", 0, level.get());
        level = nestedSchemaOf(nested.get());
        ASSERT_TRUE(level) << depth;
    }
    // The tables were built outside this block, so the refusal checked here comes from writing
    // them and not from the engine.
    try {
        written(t.schema.get());
        FAIL() << "written";
    } catch (const EKTBException &e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Message(), QStringLiteral("嵌套表结构超过32层"));
    }
}

TEST(SchemaXmlRegistry, KindsZeroToSevenHaveOneWriterEach)
{
    Writers writers;
    // Counts kinds, not different writers: 4 and 6 share one and still count as two.
    EXPECT_EQ(KCE4FieldSchemaWriters::Count(), 8);
    EXPECT_EQ(KCE4FieldSchemaWriters::Find(4), KCE4FieldSchemaWriters::Find(6));
    // A kind beyond the last one gives a null pointer, not an exception; refusing the field is
    // left to the writing of the table.
    EXPECT_EQ(KCE4FieldSchemaWriters::Find(8), nullptr);
    try {
        // Kind 3 is already taken by Startup, so this second registration must throw, and the
        // message names the kind.
        KCE4FieldSchemaWriters::Register(3, TKCE4WriteEnumFieldSchemaToXMLAdapter::Class());
        FAIL() << "registered twice";
    } catch (const EKTBException &e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_EQ(e.Message(), QStringLiteral("类型为3的字段元数据类写入器已经注册"));
    }
}

// A kind without a writer is refused by the field schema's class name.
TEST(SchemaXmlRegistry, AFieldWithoutWriterIsRefusedWithItsClassName)
{
    // Declared first so that it is destroyed last: the registry stays empty until the table and
    // the document are gone.
    NoWriters none;
    Table t(QStringLiteral("T"));
    // Adding a field does not need the registry; the missing writer shows when the schema is
    // written.
    TIntf<IKTBFieldSchema> field = t.add(fkNormalData, "F", dtDouble);
    // The document is made here and not through written(), because the root is looked at again
    // after the exception.
    TIntf<IXMLDocument> doc = CreateXMLDocument(false, false);
    XMLNodePtr root = doc->AddChild("Root");
    try {
        TKCE4WriteTableSchemaToXMLAdapter::Class()->WriteTableSchema(root.get(), t.schema.get());
        FAIL() << "written";
    } catch (const EKTBException &e) {
        EXPECT_EQ(e.Code(), -1);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("字段元数据类["))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().endsWith(QStringLiteral("]写入器没有注册"))) << e.Message().toStdString();
        // The fixed text before and after the name has 7 + 8 = 15 characters, so more than 16
        // means a class name of at least two characters stands between the brackets.
        EXPECT_GT(e.Message().size(), 16) << e.Message().toStdString();
    }
    // What was written before the field stays.
    EXPECT_TRUE(bool(root->ChildNodes()->FindNode("c:FieldSchemas")));
}

} // namespace kce4tableschemaxml_test
