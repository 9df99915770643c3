// The export rules on a model of the import template: output modes, values, parents and paths,
// the adjustment pass, events, and every error of the rules.
#include "kjx4ktb2xml.h"
#include "ktboperator.h"
#include "vasto/vastoxmldoc.h"
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

// Checks the exporter from outside: rule texts are put together as strings and run against a small
// model, and the written XML or the error text is compared. One helper builds the data, others
// build the rules, and run and errorOf join the two. The cases stand in tables, each run with a
// new model and transfer; the event test instead keeps one transfer for several calls, because its
// handlers and the lists they fill carry over. A separate test compares the engine's number texts
// with Qt's over many values.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
// GoogleTest finds these printers by argument-dependent lookup, so they stand in the global
// namespace beside the Qt types and not in the test's own.
inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangeexport_rules_test {

namespace {

KTBTablePtr table(IKTBModel *model, const char *name)
{
    return ktbf::tableByName(model, QStringLiteral("BusinessDB"), QLatin1String(name));
}

// The template with three bills (two of unit 1, one of unit 2) and norms below the first two.
KTBModelPtr model()
{
    // Opened anew on each call, so records appended for one case are not seen by the next.
    KTBModelPtr m = KTBOperator()->OpenModel(QStringLiteral(INTERCHANGE_IMPORT_TEMPLATE));
    KTBTablePtr bills = table(m.get(), "Bill");
    // The name of bill A carries a control character, which the export has to write as a blank. A
    // quantity of 0 stands for a field left unset.
    struct Bill {
        int unit;
        const char *code, *name;
        double qty;
        bool done;
    } rows[] = {{1, "A", "甲\x01号", 2.5, true}, {1, "B", "乙", 0, false}, {2, "C", "丙", 4, true}};
    for (const Bill &b : rows) {
        KTBRecordPtr r = adoptIntf(bills->newRecord());
        r->setAsInteger(QStringLiteral("UnitID"), b.unit);
        r->setAsString(QStringLiteral("Code"), QString::fromUtf8(b.code));
        r->setAsString(QStringLiteral("Name"), QString::fromUtf8(b.name));
        // Skipping the call leaves Qty null for bill B; the cases on null fields and NullValue
        // depend on it.
        if (b.qty != 0)
            r->setAsFloat(QStringLiteral("Qty"), b.qty);
        r->setAsBoolean(QStringLiteral("Done"), b.done);
        bills->append(r.get());
    }
    KTBTablePtr norms = table(m.get(), "Norm");
    // BillID refers to the bills by IDs that start at 0 in the order of appending, so n1 and n2
    // belong to A and n3 to B. The first entry spells out the pair type; the braced ones take
    // theirs from it.
    for (const auto &n : {std::pair<int, const char *>{0, "n1"}, {0, "n2"}, {1, "n3"}}) {
        KTBRecordPtr r = adoptIntf(norms->newRecord());
        r->setAsInteger(QStringLiteral("BillID"), n.first);
        r->setAsString(QStringLiteral("Code"), QString::fromLatin1(n.second));
        norms->append(r.get());
    }
    return m;
}

KIntfPtr<IXMLDocument> rules(const QString &text)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromXML(toGbk(text));
    return doc;
}

// The output written plainly, without the declaration.
QString run(TKCE4KTB2XMLTransfer &transfer, IKTBModel *m, const QString &ruleText, bool includeEstimate = true, int *result = nullptr)
{
    KIntfPtr<IXMLDocument> out = NewXMLDocument(false, false);
    // The rule document is a temporary that lives until the end of this statement, which covers
    // the whole transfer.
    const int r = transfer.TransferToDocument(m, out.get(), includeEstimate, rules(ruleText).get());
    if (result)
        *result = r;
    return fromGbk(out->GetRawXML());
}

QString run(const QString &ruleText, bool includeEstimate = true)
{
    // A new model and a new transfer for each rule text keep the cases independent of their order.
    KTBModelPtr m = model();
    TKCE4KTB2XMLTransfer transfer;
    return run(transfer, m.get(), ruleText, includeEstimate);
}

QString errorOf(const QString &ruleText)
{
    try {
        run(ruleText);
    } catch (const std::exception &e) {
        return ktbf::errorText(e);
    }
    // Equals none of the expected messages, so rules that are accepted where an error is due fail
    // the comparison.
    return QStringLiteral("(no error)");
}

// Names the root element Bid and ties it to the Project table, which gives the node rules of a
// case an element to write into when the document starts empty.
const QString kRoot = QStringLiteral("<RootNodeRules><RootNodeRule XMLNodeName=\"Bid\" KTBTableName=\"Project\"/></RootNodeRules>");

QString bills(const QString &attributes, const QString &ruleAttributes = QString(), const QString &children = QString())
{
    // One arg call with three texts replaces the markers in a single pass, so a percent sign
    // inside an inserted rule is not taken for a marker. The first marker takes ruleAttributes,
    // although attributes come first in the signature.
    return QStringLiteral("<NodeRule KTBTableName=\"Bill\" XMLNodeName=\"Bill\" %1><AttributeRules>%2</AttributeRules>%3</NodeRule>")
        .arg(ruleAttributes, attributes, children);
}

QString attribute(const char *name, const char *source, const QString &more = QString())
{
    // The source goes in unescaped, so a caller has to write reserved XML characters as
    // references, as the RecordFilter texts do.
    return QStringLiteral("<AttributeRule AttributeName=\"%1\" SourceExpr=\"%2\" %3/>").arg(QLatin1String(name), QString::fromUtf8(source), more);
}
} // namespace

TEST(InterchangeExportRules, ValuesAndOutputModes)
{
    // Bill B has a null Qty: mode 1 leaves it out, NullValue turns it into 0, and Qty * 2 yields
    // 0. Record numbers start at 0, so @recNO * 10 gives 0, 10 and 20. In the mode 3 case the
    // first node rule leaves the choice to its attribute rules, giving a child a and an attribute
    // b, while the second sets mode 1 and thereby overrides the 2 of its attribute rule. In the
    // estimate case e survives as its NullValue, f is dropped, and the rule for g writes no
    // element.
    struct Case {
        const char *what;
        QString rules;
        const char *xml;
    } cases[] = {
        {"mode 1: attributes; a null field, not required, writes nothing; True as true, code 1 as a blank",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" + bills(attribute("C", "Code") + attribute("Q", "Qty") + attribute("D", "Done") + attribute("N", "Name")) +
             "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill C=\"A\" Q=\"2.5\" D=\"true\" N=\"甲 号\"/><Bill C=\"B\" D=\"false\" N=\"乙\"/><Bill C=\"C\" Q=\"4\" D=\"true\" N=\"丙\"/></Bid>"},
        {"mode 2: two attribute rules of one name give two child elements; required with NullValue 0 writes 0",
         QStringLiteral("<KTB2XMLTransRule ChildNodeType=\"2\">") + kRoot + "<NodeRules>" +
             bills(attribute("V", "Code") + attribute("V", "Qty", "Required=\"True\" NullValue=\"0\""), "RecordFilter=\"Code &lt;&gt; 'C'\"") +
             "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill><V>A</V><V>2.5</V></Bill><Bill><V>B</V><V>0</V></Bill></Bid>"},
        {"mode 4: the value is the element's text; a node text rule",
         QStringLiteral("<KTB2XMLTransRule ChildNodeType=\"4\">") + kRoot + "<NodeRules>" +
             bills(attribute("x", "Code"), "RecordFilter=\"Code = 'A'\"") +
             "<NodeRule KTBTableName=\"Bill\" XMLNodeName=\"T\" RecordFilter=\"Code = 'C'\"><NodeTextRule SourceExprType=\"Const\" SourceExpr=\"constant\"/></NodeRule>" +
             "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill>A</Bill><T>constant</T></Bid>"},
        {"mode 3: the node rule's mode, and where that is 3, each attribute rule's own",
         QStringLiteral("<KTB2XMLTransRule ChildNodeType=\"3\">") + kRoot + "<NodeRules>" +
             bills(attribute("a", "Code", "ChildNodeType=\"2\"") + attribute("b", "Code", "ChildNodeType=\"1\""), "ChildNodeType=\"3\" RecordFilter=\"Code = 'A'\"") +
             bills(attribute("c", "Code", "ChildNodeType=\"2\""), "ChildNodeType=\"1\" RecordFilter=\"Code = 'B'\"") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill b=\"A\"><a>A</a></Bill><Bill c=\"B\"/></Bid>"},
        {"@RecNo in any case is the position number; constants and expressions",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" +
             bills(attribute("n", "@recNO * 10", "SourceExprType=\"Expr\"") + attribute("k", "  fixed  ", "SourceExprType=\"Const\"") +
                       attribute("e", "Qty * 2", "SourceExprType=\"expr\"")) +
             "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill n=\"0\" k=\"fixed\" e=\"5\"/><Bill n=\"10\" k=\"fixed\" e=\"0\"/><Bill n=\"20\" k=\"fixed\" e=\"8\"/></Bid>"},
        {"estimate rules passed over leave required values",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" +
             bills(attribute("e", "Code", "IsEstiData=\"True\" Required=\"True\" NullValue=\"-\"") + attribute("f", "Code", "IsEstiData=\"True\""),
                   "RecordFilter=\"Code = 'A'\"") +
             bills(attribute("g", "Code"), "IsEstiData=\"True\"") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill e=\"-\"/></Bid>"},
        {"a comment among the node rules is passed over",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules><!-- none -->" + bills(attribute("c", "Code"), "RecordFilter=\"Code = 'C'\"") +
             "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill c=\"C\"/></Bid>"},
    };
    for (const Case &c : cases) {
        // The description is also a switch: one that begins with "estimate" runs with estimate
        // rules turned off, so rewording it can change what is tested.
        const bool estimates = QByteArray(c.what).startsWith("estimate") ? false : true;
        EXPECT_EQ(run(c.rules, estimates), QString::fromUtf8(c.xml)) << c.what;
    }
}

TEST(InterchangeExportRules, FloatTextsAreTheStringConversionsDigits)
{
    // Exact ties at the sixteenth digit (integers of sixteen digits ending in 5), zeros of both
    // signs, the turn to the exponent form, subnormals, the ends of the range, values that are
    // not finite, then numbers of every size.
    std::vector<double> values{1234567890123455.0, 1234567890123445.0, -2345678901234565.0, 0.0, -0.0, 1e15, 1e16, 999999999999999.0,
                               9999999999999995.0, 1e-4, 1e-5, 0.1, 2.5, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), 123456789012345.0, 1e100, -1.5e-300, 0.00012, 1e14,
                               100000000000000.0, 0.37, 11.11};
    // The fixed seed repeats the same numbers on each run of a build, so a failure can be
    // reproduced.
    std::mt19937_64 random(5);
    for (int i = 0; i < 30000; ++i) {
        // The shift leaves 53 bits, which a double holds exactly. The exponent runs from -1130 to
        // 969, so results reach down through the subnormals to zero and stay below 2 to the power
        // 1022, hence finite. The sign alternates with i.
        values.push_back(std::ldexp(double(random() >> 11), int(random() % 2100) - 1130) * (i % 2 ? 1 : -1));
        // Amounts with two decimals, from 0 to 999999.99.
        values.push_back(double(random() % 100000000) / 100.0);
        // Whole numbers below 2e16, on both sides of the point where fifteen digits no longer
        // suffice and the exponent form begins.
        values.push_back(double(random() % 20000000000000000ull));
        // Up to three leading digits scaled by powers from -20 to 19, which gives short texts in
        // both notations.
        values.push_back(std::pow(10.0, int(random() % 40) - 20) * double(random() % 1000));
        // Sums such as 10 + 3 * 0.37, whose binary value may lie slightly beside the short decimal
        // that fifteen digits should show.
        values.push_back(10 + double(random() % 113) * 0.37);
    }
    // Qt's conversion with fifteen digits is the reference. Comparing texts lets NaN take part,
    // which would not equal itself as a number. The failure message uses seventeen digits, enough
    // to identify the double.
    for (double v : values)
        EXPECT_EQ(ktbf::floatText(v), QString::number(v, 'g', 15)) << QString::number(v, 'g', 17).toStdString();
}

TEST(InterchangeExportRules, ParentsAndPaths)
{
    // The first marker takes attributes of the node rule, the second its parent rules, so each
    // case fills in just the part it is about.
    const QString norms = QStringLiteral("<NodeRule KTBTableName=\"Norm\" XMLNodeName=\"Norm\" %1><AttributeRules>") + attribute("c", "Code") +
                          "</AttributeRules><ParentRules>%2</ParentRules></NodeRule>";
    // In the case with Ord, the rule numbered 0 finds no unit through Seq, which model() does not
    // set, so rule 1 places the bills by UnitID. The norms there are looked up by Qty, also not
    // set, and all three land below A, the bill with ID 0, even n3 whose BillID is 1. In the path
    // case, Norms;0 puts the new Norms element ahead of the child c; n2 then reuses it, and bill
    // C, having no norms, gets none.
    struct Case {
        const char *what;
        QString rules;
        const char *xml;
    } cases[] = {
        {"norms below the elements of their bills, through the foreign key",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" + bills(attribute("c", "Code")) +
             QString(norms).arg(QString(), "<ParentRule Ord=\"0\" ForeignKeyFieldName=\"BillID\"/>") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill c=\"A\"><Norm c=\"n1\"/><Norm c=\"n2\"/></Bill><Bill c=\"B\"><Norm c=\"n3\"/></Bill><Bill c=\"C\"/></Bid>"},
        {"a record whose master has no element stays below the root",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" + bills(attribute("c", "Code"), "RecordFilter=\"Code = 'B'\"") +
             QString(norms).arg(QString(), "<ParentRule Ord=\"0\" ForeignKeyFieldName=\"BillID\"/>") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill c=\"B\"><Norm c=\"n3\"/></Bill><Norm c=\"n1\"/><Norm c=\"n2\"/></Bid>"},
        {"parent rules tried by Ord; a master path; the key in a master table by ID",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" +
             QStringLiteral("<NodeRule KTBTableName=\"Unit\" XMLNodeName=\"Unit\"><AttributeRules>") + attribute("c", "Code") + "</AttributeRules></NodeRule>" +
             bills(attribute("c", "Code"), QString(),
                   "<ParentRules><ParentRule Ord=\"1\" MasterPath=\"~UnitID\"/><ParentRule Ord=\"0\" ForeignKeyFieldName=\"Seq\" MasterTableName=\"Unit\"/></ParentRules>") +
             QString(norms).arg(QString(), "<ParentRule Ord=\"0\" ForeignKeyFieldName=\"Qty\" MasterTableName=\"Bill\"/>") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Unit c=\"m3\"><Bill c=\"A\"><Norm c=\"n1\"/><Norm c=\"n2\"/><Norm c=\"n3\"/></Bill><Bill c=\"B\"/></Unit><Unit c=\"t\"><Bill c=\"C\"/></Unit></Bid>"},
        {"a path below the parent: a new child moved to its index, an existing one reused in place",
         QStringLiteral("<KTB2XMLTransRule ChildNodeType=\"3\">") + kRoot + "<NodeRules>" + bills(attribute("c", "Code", "ChildNodeType=\"2\""), "ChildNodeType=\"3\"") +
             QString(norms).arg(QString(), "<ParentRule Ord=\"0\" ForeignKeyFieldName=\"BillID\" PathToParent=\"Norms;0\"/>") + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Bill><Norms><Norm c=\"n1\"/><Norm c=\"n2\"/></Norms><c>A</c></Bill><Bill><Norms><Norm c=\"n3\"/></Norms><c>B</c></Bill><Bill><c>C</c></Bill></Bid>"},
        {"an ancestor path below the root, and an element already below its parent stays where it is",
         QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" + bills(attribute("c", "Code"), "AncestorPath=\"Bid\"") +
             QString(norms).arg("AncestorPath=\"Bid/Items;0/Norms\"", QString()) + "</NodeRules></KTB2XMLTransRule>",
         "<Bid><Items><Norms><Norm c=\"n1\"/><Norm c=\"n2\"/><Norm c=\"n3\"/></Norms></Items><Bill c=\"A\"/><Bill c=\"B\"/><Bill c=\"C\"/></Bid>"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(run(c.rules), QString::fromUtf8(c.xml)) << c.what;
}

TEST(InterchangeExportRules, EventsAndTheRootElement)
{
    KTBModelPtr m = model();
    TKCE4KTB2XMLTransfer transfer;
    QStringList progress;
    QStringList after;
    transfer.OnProgress = [&](const QString &text, int percent) { progress << text + QString::number(percent); };
    QStringList checked;
    // Returning false refuses the element. The handler stays set for the later calls in this test,
    // so bill B is refused there as well.
    transfer.OnCheckNode = [&](IKTBRecord *record, IXMLNode *element) {
        // The root is checked with the first record of its rule; each new element stands below
        // the root while it is checked.
        KIntfPtr<IXMLNode> parent = element->GetParentNode();
        checked << fromGbk(element->GetNodeName()) + QLatin1Char('<') + (parent ? fromGbk(parent->GetNodeName()) : QString());
        // The parent is tested first, so the root is accepted without its record being asked for a
        // Code.
        return !parent || record->asString(QStringLiteral("Code")) != QLatin1String("B");
    };
    transfer.OnAfterTransfer = [&](IKTBModel *, IXMLNode *root) { after << fromGbk(root->GetNodeName()); };
    KIntfPtr<IXMLDocument> out = NewXMLDocument(false, false);
    // The document starts with a root of another name and a child, so that the transfer has
    // something to rename and clear.
    out->CreateRootNode("Old")->AddChild("gone");
    const QString text = QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>" + bills(attribute("c", "Code")) + "</NodeRules></KTB2XMLTransRule>";
    ASSERT_EQ(transfer.TransferToDocument(m.get(), out.get(), true, rules(text).get()), 0);
    // The root takes the rule's name and loses its old children; a refused element is removed.
    EXPECT_EQ(fromGbk(out->GetRawXML()), QStringLiteral("<Bid><Bill c=\"A\"/><Bill c=\"C\"/></Bid>"));
    EXPECT_EQ(after, QStringList({"Bid"}));
    // Bill appears three times because the refused one was checked too, and the root comes first,
    // with nothing after its mark since it has no parent.
    EXPECT_EQ(checked, QStringList({"Bid<", "Bill<Bid", "Bill<Bid", "Bill<Bid"}));
    // The record steps are n * 100 / 3 cut to whole numbers: 33, 66, 100. The adjusting steps fit
    // 80 + n * 20 / 3 for n from 0 to 2: 80, 86, 93. The refused bill counts in both.
    EXPECT_EQ(progress, QStringList({QStringLiteral("正在生成表[Bill]对应的XML节点33"), QStringLiteral("正在生成表[Bill]对应的XML节点66"),
                                     QStringLiteral("正在生成表[Bill]对应的XML节点100"), QStringLiteral("正在调整XML节点80"),
                                     QStringLiteral("正在调整XML节点86"), QStringLiteral("正在调整XML节点93")}));
    // One matcher for each bill record; the root has none here.
    EXPECT_EQ(transfer.Matchers().Count(), 3);
    // The refused bill B keeps its matcher at index 1, but without a node.
    EXPECT_EQ(transfer.Matchers().Item(1)->Node, nullptr);

    // Below a given element; a wrong rule root is refused there and reported by the document form.
    KIntfPtr<IXMLNode> holder = NewXMLDocument()->CreateNode("Unit", xntElement);
    // Needs no root node rules, since the given element takes the place of the root.
    transfer.TransferUnderNode(m.get(), holder.get(), true, rules(QStringLiteral("<KTB2XMLTransRule><NodeRules>") + bills(attribute("c", "Code")) + "</NodeRules></KTB2XMLTransRule>").get());
    EXPECT_EQ(holder->GetChildNodes()->GetCount(), 2);
    // The list still holds the entry of the first transfer; the second adds the name of the given
    // element.
    EXPECT_EQ(after, QStringList({"Bid", "Unit"}));
    EXPECT_THROW(transfer.TransferUnderNode(m.get(), holder.get(), true, rules("<Other/>").get()), EAssertionFailed);
    // Starts at a value that neither outcome uses here, so a result that was not written would
    // show.
    int result = -1;
    // The same wrong rule root that throws above is reported here through the return value 1, and
    // the output stays empty.
    EXPECT_EQ(run(transfer, m.get(), QStringLiteral("<Other/>"), true, &result), QString());
    EXPECT_EQ(result, 1);
}

TEST(InterchangeExportRules, ErrorsOfTheRules)
{
    const QString open = QStringLiteral("<KTB2XMLTransRule>") + kRoot + "<NodeRules>";
    const QString close = QStringLiteral("</NodeRules></KTB2XMLTransRule>");
    // Messages are compared whole. An unknown field is reported by the name of its table alone,
    // and an unknown table by its own name, while an unknown database is an assertion. The parent
    // rule with Ord 1 has no rule with Ord 0 beside it, which is refused. So are two root node
    // rules with different element names.
    struct Case {
        QString rules;
        const char *message;
    } cases[] = {
        {open + bills(attribute("x", "Qty +* 1", "SourceExprType=\"Expr\"")) + close, "表达式Qty +* 1非法"},
        {open + bills(attribute("x", "Nope")) + close, "Bill"},
        {open + bills(QString(), QString(), "<ParentRules><ParentRule Ord=\"0\" ForeignKeyFieldName=\"Nope\"/></ParentRules>") + close, "表Bill的外键字段Nope不存在"},
        {open + bills(QString(), QString(), "<ParentRules><ParentRule Ord=\"1\" ForeignKeyFieldName=\"UnitID\"/></ParentRules>") + close, "Assertion failure"},
        {open + bills(QString(), QString(), "<ParentRules><ParentRule Ord=\"0\" ForeignKeyFieldName=\"Code\" MasterTableName=\"None\"/></ParentRules>") + close,
         "Assertion failure"},
        {open + "<NodeRule KTBTableName=\"NoTable\" XMLNodeName=\"x\"/>" + close, "NoTable"},
        {open + "<NodeRule KTBDatabaseName=\"NoDB\" KTBTableName=\"Bill\" XMLNodeName=\"x\"/>" + close, "Assertion failure"},
        // A comment among the root node rules is a root node rule without a table.
        {QStringLiteral("<KTB2XMLTransRule><RootNodeRules><RootNodeRule XMLNodeName=\"Bid\" KTBTableName=\"Project\"/><!-- x --></RootNodeRules></KTB2XMLTransRule>"),
         "Assertion failure"},
        {QStringLiteral("<KTB2XMLTransRule><RootNodeRules><RootNodeRule XMLNodeName=\"Bid\" KTBTableName=\"Project\"/><RootNodeRule XMLNodeName=\"Other\" KTBTableName=\"Project\"/></RootNodeRules></KTB2XMLTransRule>"),
         "Assertion failure"},
        // Without a root element and without root node rules there is nothing to write below.
        {QStringLiteral("<KTB2XMLTransRule><NodeRules>") + bills(attribute("c", "Code")) + close, "Assertion failure"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorOf(c.rules), QString::fromUtf8(c.message)) << c.rules.toStdString();
    // The engine's own errors pass with their text.
    const QString engine = errorOf(open + bills(QString(), QString(), "<ParentRules><ParentRule Ord=\"0\" MasterPath=\"~Nothing\"/></ParentRules>") + close);
    // Looks just for the unknown name, because the rest of the wording belongs to the engine.
    EXPECT_TRUE(engine.contains(QLatin1String("Nothing")) && engine != QLatin1String("std::exception")) << engine.toStdString();
}

} // namespace interchangeexport_rules_test
