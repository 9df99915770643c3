// The import rules on the import template model: matching, modes, property tables, field
// writes by kind, foreign keys, deferred expressions, and every error of the rules.
#include "kjx4xml2ktb.h"
#include "ktbengineutils.h"
#include "ktboperator.h"
#include "ktestsupport.h"
#include <QFile>
#include <gtest/gtest.h>

// Runs TKCE4XML2KTBTransfer on small rule and XML texts and compares the tables it fills with
// expected rows. String helpers build the rule body; import() writes it to a file, opens the
// template model, runs the transfer and returns the model, the result and any error text; rows()
// turns a table into strings a case can list. Tests that need a pre-filled model, the import
// callback or the matchers drive the transfer themselves. The operator test unloads engines shared
// by the whole process, so tests after it start from that state. PrintTo stands at global scope,
// beside QString, where GoogleTest finds it by argument-dependent lookup.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangeimport_rules_test {

namespace {

// The path comes from a macro that the build must define as a string literal. Expected IDs such as
// 0 and 1 for the first two bills depend on this model having no bills of its own.
const QString kTemplate = QStringLiteral(INTERCHANGE_IMPORT_TEMPLATE);

// Wraps the body in the root element and returns the path of the written file. The body is
// inserted as it stands, so it must be well-formed XML with its special characters already
// escaped.
QString ruleFile(const QString &body)
{
    // The counter lives as long as the process, so two calls never share a path and a transfer
    // cannot read the rules of an earlier case.
    static int n = 0;
    const QString path = ktest::tempDir() + QStringLiteral("/rules%1.xml").arg(++n);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<XML2KTBTransRule>" + body.toUtf8() + "</XML2KTBTransRule>");
    // The file is closed when f goes out of scope on return, so its whole content is on disk
    // before a caller opens the path.
    return path;
}

// Parses case XML through the GBK conversion, because the document takes bytes and not a QString.
// Callers must keep the returned document alive while they use its nodes.
KIntfPtr<IXMLDocument> document(const QString &xml)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    // The option is set before loading, since it concerns how the text is read.
    doc->SetOptions(xoDropComments);
    doc->LoadFromXML(toGbk(xml));
    return doc;
}

// The outcome of one import. The model stays readable after a failure; closed keeps its false when
// Transfer throws, so error tells a failure apart from a plain false result.
struct ImportRun {
    KTBModelPtr model;
    bool closed = false;
    QString error;
};

// Does one import into a newly opened template model. Errors from reading the rules and errors
// from the transfer both end up in run.error, because the transfer object is constructed inside
// the try block.
ImportRun import(const QString &rules, const QString &xml, bool includeEstimate = true)
{
    ImportRun run;
    // Opened outside the try block, so a template that cannot be opened ends the test instead of
    // passing for an error of the rules.
    run.model = KTBOperator()->OpenModel(kTemplate);
    try {
        TKCE4XML2KTBTransfer transfer(ruleFile(rules));
        KIntfPtr<IXMLDocument> doc = document(xml);
        run.closed = transfer.Transfer(doc->GetDocumentElement().get(), run.model.get(), includeEstimate);
    } catch (const std::exception &e) {
        run.error = ktbf::errorText(e);
    }
    return run;
}

// Gives one string per record in table order, with the fields joined by "|". A null field becomes
// "-", which keeps it apart from an empty text: a bill with Code A and no Qty reads "A|-".
QStringList rows(IKTBModel *model, const char *table, const QStringList &fields)
{
    QStringList out;
    KTBTablePtr t = ktbf::tableByName(model, QStringLiteral("BusinessDB"), QLatin1String(table));
    // A table that is not found gives an empty list, the same as a table without records, so an
    // expectation of no rows does not prove that the table exists.
    for (int i = 0; t && i < t->recordCount(); ++i) {
        KTBRecordPtr r = ktbf::recordAt(t.get(), i);
        QStringList values;
        for (const QString &f : fields)
            values << (r->isNull(f) ? QStringLiteral("-") : r->asString(f));
        out << values.join(QLatin1Char('|'));
    }
    return out;
}

// Builds a rule from Bill elements to the Bill table. Callers patch the result with replace() on
// exact text such as "Bill" KTBTableName, so changing the order or spacing of the attributes here
// would turn those replacements into no-ops without any error.
QString billRule(const QString &attributes, const QString &fields, const QString &keys = QString())
{
    // The three texts are filled in by one arg() call, so a percent sign inside a field or key
    // text is not taken for a place marker.
    return QStringLiteral("<RecordRule XMLNodeName=\"Bill\" KTBTableName=\"Bill\" %1><FieldRules>%2</FieldRules><ForeignKeyRules>%3</ForeignKeyRules></RecordRule>")
        .arg(attributes, fields, keys);
}

// Builds one field rule. The source text goes into an attribute unescaped, and the space before
// the last marker stays even when nothing follows it; the keyed rules of the modes test search for
// that space.
QString field(const char *name, const char *type, const char *source, const QString &more = QString())
{
    return QStringLiteral("<FieldRule FieldName=\"%1\" SourceExprType=\"%2\" SourceExpr=\"%3\" %4/>")
        .arg(QLatin1String(name), QLatin1String(type), QString::fromUtf8(source), more);
}

// Every bill needs its unit: the unit comes from a constant unless a case says otherwise.
const QString kUnitAndCode = field("UnitID", "Const", "1") + field("Code", "Attribute", "Code");
} // namespace

// Each case lists the codes in record order, which need not be document order: in the case of path
// alternatives the Item rule stands first, so I1 comes before B1 although its element comes later.
// B3 also shows that the attribute kind satisfies a condition written as Kind.
TEST(InterchangeImportRules, MatchingElements)
{
    struct Case {
        const char *what;
        QString rules;
        const char *xml;
        QStringList codes;
    } cases[] = {
        {"a name that differs only in case matches",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode).replace("\"Bill\" KTBTableName", "\"bILL\" KTBTableName") + "</RecordRules>",
         "<r><BILL Code=\"A\"/><bill Code=\"B\"/></r>", {"A", "B"}},
        {"a false filter hides the whole subtree, also names it would accept",
         QStringLiteral("<FilterRule FilterExpr=\"NodeName &lt;&gt; 'Skip'\"/><RecordRules>") + billRule(QString(), kUnitAndCode) + "</RecordRules>",
         "<r><Bill Code=\"A\"/><Skip><Bill Code=\"B\"/><Bill Code=\"C\"/></Skip><Bill Code=\"D\"/></r>", {"A", "D"}},
        {"path alternatives with a condition",
         QStringLiteral("<RecordRules>") + billRule("XMLNodeFilter=\"Bill[Kind=1];Item\"", kUnitAndCode).replace("XMLNodeName=\"Bill\"", "XMLNodeName=\"Item\"") +
             billRule("XMLNodeFilter=\"Bill[Kind=1];Item\"", kUnitAndCode) + "</RecordRules>",
         "<r><Bill Kind=\"1\" Code=\"B1\"/><Bill Kind=\"2\" Code=\"B2\"/><x><Item Code=\"I1\"/></x><Bill kind=\"1\" Code=\"B3\"/></r>", {"I1", "B1", "B3"}},
        {"a path of segments checks the ancestors",
         QStringLiteral("<RecordRules>") + billRule("XMLNodeFilter=\"Unit[Name=U1]/Bill\"", kUnitAndCode) + "</RecordRules>",
         "<r><Unit Name=\"U1\"><Bill Code=\"A\"/></Unit><Unit Name=\"U2\"><Bill Code=\"B\"/></Unit><Bill Code=\"C\"/></r>", {"A"}},
        {"a filter of separators only passes nothing",
         QStringLiteral("<RecordRules>") + billRule("XMLNodeFilter=\";;\"", kUnitAndCode) + "</RecordRules>", "<r><Bill Code=\"A\"/></r>", {}},
        {"a rule without a node name matches nothing",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode).replace("XMLNodeName=\"Bill\"", "") + "</RecordRules>", "<r><Bill Code=\"A\"/></r>", {}},
        {"estimate rules only when estimates are included",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) + billRule("IsEstiData=\"True\"", kUnitAndCode).replace("\"Bill\" KTBTableName", "\"Est\" KTBTableName") +
             "</RecordRules>",
         "<r><Bill Code=\"A\"/><Est Code=\"E\"/></r>", {"A", "E"}},
    };
    // The checks are EXPECT and not ASSERT, so one failing case does not hide the others, and the
    // case's description says which one failed.
    for (const Case &c : cases) {
        ImportRun run = import(c.rules, QString::fromUtf8(c.xml));
        EXPECT_TRUE(run.error.isEmpty()) << c.what << ": " << run.error.toStdString();
        EXPECT_EQ(rows(run.model.get(), "Bill", {"Code"}), c.codes) << c.what;
    }
    // Index 6 must remain the estimate case; a case inserted before it shifts the index. The same
    // rules and XML now run with estimates excluded, so the Est element gives no record and only A
    // is left.
    ImportRun without = import(cases[6].rules, QString::fromUtf8(cases[6].xml), false);
    EXPECT_EQ(rows(without.model.get(), "Bill", {"Code"}), QStringList({"A"}));
}

// BillID is among the compared fields because it tells an update from an append. In the first case
// the third element finds record 0 by Code A and raises Qty from 1 to 3, while Name keeps 甲
// because that element has no Name attribute.
TEST(InterchangeImportRules, ModesAndPropertyTables)
{
    const QString full = kUnitAndCode + field("Qty", "Attribute", "Qty") + field("Name", "Attribute", "Name");
    // Turns the Code rule into the match field by inserting the attribute after its source. The
    // search text includes the space that field() leaves there; without a hit the rules would have
    // no key, and the mode 3 cases would no longer test a lookup.
    const QString keyed = QString(full).replace(QStringLiteral("SourceExpr=\"Code\" "), QStringLiteral("SourceExpr=\"Code\" IsMatchField=\"True\""));
    // The table is part of the case because the last one reads Project, whose two P elements end
    // in one record: the second replaces the name and, having no A attribute, leaves the area at
    // 1.5.
    struct Case {
        const char *what;
        QString rules;
        const char *xml;
        const char *table;
        QStringList fields, rows;
    } cases[] = {
        {"mode 3 updates a record of the same key in place",
         QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", keyed) + "</RecordRules>",
         "<r><Bill Code=\"A\" Qty=\"1\" Name=\"甲\"/><Bill Code=\"B\" Qty=\"2\"/><Bill Code=\"A\" Qty=\"3\"/></r>", "Bill",
         {"BillID", "Code", "Qty", "Name"}, {"0|A|3|甲", "1|B|2|-"}},
        {"an empty text key matches a null key",
         QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", keyed) + "</RecordRules>",
         "<r><Bill Qty=\"1\"/><Bill Code=\"\" Qty=\"5\"/></r>", "Bill", {"BillID", "Code", "Qty"}, {"0|-|5"}},
        {"a locate expression in mode 3 makes no key lookup; each field rule locates its record",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) +
             QStringLiteral("<RecordRule XMLNodeName=\"Fix\" KTBTableName=\"Bill\" ImportMode=\"3\"><FieldRules>") +
             field("Code", "Attribute", "Code", "IsMatchField=\"True\"") + field("Qty", "Attribute", "Qty", "LocateExpr=\"Code = 'B'\"") +
             "</FieldRules></RecordRule></RecordRules>",
         "<r><Bill Code=\"A\"/><Bill Code=\"B\"/><Fix Code=\"A\" Qty=\"9\"/></r>", "Bill", {"Code", "Qty"}, {"A|-", "B|9"}},
        {"mode 4 writes each field rule into the record its expression locates",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) +
             QStringLiteral("<RecordRule XMLNodeName=\"Fix\" KTBTableName=\"Bill\" ImportMode=\"4\"><FieldRules>") +
             field("Qty", "Attribute", "QA", "LocateExpr=\"Code = 'A'\"") + field("Qty", "Attribute", "QB", "LocateExpr=\"Code = 'B'\"") +
             "</FieldRules></RecordRule></RecordRules>",
         "<r><Bill Code=\"A\"/><Bill Code=\"B\"/><Fix QA=\"1\" QB=\"2\"/></r>", "Bill", {"Code", "Qty"}, {"A|1", "B|2"}},
        {"a property table never appends: it takes the values into its one record",
         QStringLiteral("<RecordRules><RecordRule XMLNodeName=\"P\" KTBTableName=\"Project\"><FieldRules>") + field("Name", "Attribute", "N") +
             field("Area", "Attribute", "A") + "</FieldRules></RecordRule></RecordRules>",
         "<r><P N=\"一\" A=\"1.5\"/><P N=\"二\"/></r>", "Project", {"Name", "Area"}, {"二|1.5"}},
    };
    for (const Case &c : cases) {
        ImportRun run = import(c.rules, QString::fromUtf8(c.xml));
        EXPECT_TRUE(run.error.isEmpty()) << c.what << ": " << run.error.toStdString();
        // Checks the return value of Transfer as well, since a transfer could report false without
        // raising an error.
        EXPECT_TRUE(run.closed) << c.what;
        EXPECT_EQ(rows(run.model.get(), c.table, c.fields), c.rows) << c.what;
    }
}

TEST(InterchangeImportRules, ModeThreeFindsTheRecordTheEngineLocates)
{
    // The run keeps its own index of the key values; each case must end as the engine's own
    // locate would have it, records already in the table and changes between lookups included.
    const QString code = field("Code", "Attribute", "Code", "IsMatchField=\"True\"");
    // As an integer key the value is compared as a number: Seq "01" finds the record with Seq 1,
    // so the third element of that case updates the first record to a|3 and leaves A|2 alone.
    const QString seq = field("Seq", "Attribute", "Seq", "IsMatchField=\"True\"");
    const QString qty = field("Qty", "Attribute", "Qty");
    struct Case {
        const char *what;
        QString fields;
        const char *xml;
        QStringList rows;
    } cases[] = {
        {"a key in another case is the same key", field("UnitID", "Const", "1") + code + qty,
         "<r><Bill Code=\"ab\" Qty=\"1\"/><Bill Code=\"AB\" Qty=\"2\"/></r>", {"AB|2"}},
        {"keys outside the indexed characters are left to the engine", field("UnitID", "Const", "1") + code + qty,
         "<r><Bill Code=\"α\" Qty=\"1\"/><Bill Code=\"Α\" Qty=\"2\"/><Bill Code=\"甲\" Qty=\"3\"/><Bill Code=\"甲\" Qty=\"4\"/></r>",
         {"Α|2", "甲|4"}},
        {"two key fields, an integer among them", field("UnitID", "Const", "1") + code + seq + qty,
         "<r><Bill Code=\"A\" Seq=\"1\" Qty=\"1\"/><Bill Code=\"A\" Seq=\"2\" Qty=\"2\"/><Bill Code=\"a\" Seq=\"01\" Qty=\"3\"/></r>",
         {"a|3", "A|2"}},
    };
    for (const Case &c : cases) {
        // The key fields are written like other fields after the lookup, so a record found under
        // "ab" takes the spelling "AB" of the later element.
        ImportRun run = import(QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", c.fields) + "</RecordRules>", QString::fromUtf8(c.xml));
        EXPECT_TRUE(run.error.isEmpty()) << c.what << ": " << run.error.toStdString();
        EXPECT_EQ(rows(run.model.get(), "Bill", {"Code", "Qty"}), c.rows) << c.what;
    }

    // Records of the template are found, the first of two equal keys wins, and a key the
    // importing side changes is found under its new value.
    KTBModelPtr model = KTBOperator()->OpenModel(kTemplate);
    // The records are put in before the transfer is created, so the lookup has to find entries
    // that the import did not write itself.
    KTBTablePtr bills = ktbf::tableByName(model.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    // Q is there twice on purpose: only the first may be updated, and the second must keep its
    // empty Qty.
    for (const char *key : {"P", "Q", "Q"}) {
        KTBRecordPtr r = adoptIntf(bills->newRecord());
        // UnitID is a required foreign key of Bill, so the seeded records need a unit just as
        // imported ones do.
        r->setValue(QStringLiteral("UnitID"), 1);
        r->setAsString(QStringLiteral("Code"), QLatin1String(key));
        bills->append(r.get());
    }
    TKCE4XML2KTBTransfer transfer(ruleFile(QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", field("UnitID", "Const", "1") + code + qty) + "</RecordRules>"));
    // Changes the key of a record just after its import. Element N is appended and renamed to M;
    // element M finds that record and it is renamed to K; element K finds it again and the name
    // stays. An index still holding the old keys would append more records here.
    transfer.OnRecordImported = [](IKTBRecord *record, IXMLNode *) {
        const QString code = record->asString(QStringLiteral("Code"));
        if (code == QLatin1String("N") || code == QLatin1String("M"))
            record->setAsString(QStringLiteral("Code"), code == QLatin1String("N") ? QStringLiteral("M") : QStringLiteral("K"));
    };
    // The order N, M, K matters, because each of the last two elements looks for the name that the
    // callback gave the record just before.
    KIntfPtr<IXMLDocument> doc = document(QStringLiteral(
        "<r><Bill Code=\"p\" Qty=\"1\"/><Bill Code=\"Q\" Qty=\"2\"/><Bill Code=\"N\" Qty=\"3\"/><Bill Code=\"M\" Qty=\"4\"/><Bill Code=\"K\" Qty=\"5\"/></r>"));
    ASSERT_TRUE(transfer.Transfer(doc->GetDocumentElement().get(), model.get(), true));
    // Three seeded records and one appended: p and the first Q are updated in place, the second Q
    // is untouched, and the chain from N ends as K with the last Qty, 5.
    EXPECT_EQ(rows(model.get(), "Bill", {"Code", "Qty"}), QStringList({"p|1", "Q|2", "Q|-", "K|5"}));
}

// The first element has readable values except for Seq; the second has values its fields cannot
// take. Comparing both rows shows that a bad value affects its own field only.
TEST(InterchangeImportRules, FieldWritesByKind)
{
    // The Formula source is a quoted text, so evaluating it gives a string and not a number: [F]
    // is replaced first, 'Qty*[F]' becomes 'Qty*2', and the result Qty*2 is what the field
    // receives as its expression.
    const QString rules = QStringLiteral("<RecordRules>") +
                          billRule(QString(), kUnitAndCode + field("Seq", "Attribute", "Seq") + field("Qty", "Attribute", "Qty") +
                                                  field("Done", "Attribute", "Done") + field("When", "Attribute", "When") +
                                                  field("Name", "Attribute", "Name") + field("Formula", "Expr", "'Qty*[F]'")) +
                          "</RecordRules>";
    ImportRun run = import(rules, QStringLiteral("<r><Bill Code=\"A\" Seq=\"12x\" Qty=\"2.5\" Done=\"True\" When=\"2024-03-01\" Name=\"挖土方\" F=\"2\"/>"
                                           "<Bill Code=\"B\" Seq=\"7\" Qty=\"abc\" Done=\"maybe\" When=\"never\" Name=\"\" F=\"3\"/></r>"));
    // Stops the test on an error, because the lines below read records 0 and 1 without checking
    // that they exist.
    ASSERT_TRUE(run.error.isEmpty()) << run.error.toStdString();
    // An integer reads 0 when it is no number; a float that is none writes nothing; a Boolean
    // or a date that cannot be read leaves the field empty, and the import goes on.
    EXPECT_EQ(rows(run.model.get(), "Bill", {"Code", "Seq", "Qty", "Done", "Name", "UnitID"}),
              QStringList({"A|0|2.5|True|挖土方|1", "B|7|-|-|-|1"}));
    KTBTablePtr bills = ktbf::tableByName(run.model.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    KTBRecordPtr first = ktbf::recordAt(bills.get(), 0);
    // 2024-01-01 is day 45292 in this count, and January's 31 and February's 29 days bring it to
    // 45352.
    EXPECT_DOUBLE_EQ(first->asFloat(QStringLiteral("When")), 45352.0); // 2024-03-01 as a day number
    EXPECT_TRUE(ktbf::recordAt(bills.get(), 1)->isNull(QStringLiteral("When")));
    // The expression field takes its text once the model operates.
    EXPECT_EQ(first->expression(QStringLiteral("Formula")), QStringLiteral("Qty*2"));
    // The expression is evaluated against the record's own fields: Qty 2.5 times 2 gives 5.
    EXPECT_DOUBLE_EQ(first->asFloat(QStringLiteral("Formula")), 5.0);
    EXPECT_DOUBLE_EQ(first->asFloat(QStringLiteral("Amount")), 0.0 + 2.5 * 0); // no price: the calculated field is its own
}

// The expected numbers are record IDs: the first imported bill has 0 and the second 1. A "-" in
// the key column means that no record was found and the key stayed null, which is accepted for
// Norm.BillID but not for Bill.UnitID.
TEST(InterchangeImportRules, ForeignKeys)
{
    // The marker %1 stays open after this line, and each case fills in its own foreign key rule
    // through arg(). The text before it must therefore hold no other numbered marker.
    const QString norm = QStringLiteral("<RecordRule XMLNodeName=\"Norm\" KTBTableName=\"Norm\"><FieldRules>") + field("Code", "Attribute", "Code") +
                         "</FieldRules><ForeignKeyRules>%1</ForeignKeyRules></RecordRule>";
    struct Case {
        const char *what;
        QString rules;
        const char *xml;
        const char *table;
        QStringList fields, rows;
    } cases[] = {
        {"an ancestor gives its record's ID",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) +
             QString(norm).arg("<ForeignKeyRule ForeignKeyFieldName=\"BillID\" AncestorNodeName=\"Group;Bill\"/>") + "</RecordRules>",
         "<r><Bill Code=\"A\"><Norm Code=\"n1\"/></Bill><Bill Code=\"B\"><x><Norm Code=\"n2\"/></x></Bill><Norm Code=\"n3\"/></r>", "Norm",
         {"Code", "BillID"}, {"n1|0", "n2|1", "n3|-"}},
        {"with two rules on one element, the later rule's record is the one found",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) + billRule(QString(), field("UnitID", "Const", "2") + field("Code", "Const", "second")) +
             QString(norm).arg("<ForeignKeyRule ForeignKeyFieldName=\"BillID\" AncestorNodeName=\"Bill\"/>") + "</RecordRules>",
         "<r><Bill Code=\"A\"><Norm Code=\"n1\"/></Bill></r>", "Norm", {"Code", "BillID"}, {"n1|1"}},
        {"a match condition selects a child of the ancestor by an attribute of the element",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) +
             QString(norm).arg("<ForeignKeyRule ForeignKeyFieldName=\"BillID\" AncestorNodeName=\"Sec\" MatchCondition=\"Sec/Bill[Code=Of]\"/>") +
             "</RecordRules>",
         "<r><Sec><Bill Code=\"A\"/><Bill Code=\"B\"/><Norm Code=\"n1\" Of=\"B\"/><Norm Code=\"n2\" Of=\"C\"/></Sec></r>", "Norm",
         {"Code", "BillID"}, {"n1|1", "n2|-"}},
        {"a match condition that names only the ancestor selects the ancestor",
         QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode) +
             QString(norm).arg("<ForeignKeyRule ForeignKeyFieldName=\"BillID\" AncestorNodeName=\"Bill\" MatchCondition=\"Bill\"/>") + "</RecordRules>",
         "<r><Bill Code=\"A\"><Norm Code=\"n1\"/></Bill></r>", "Norm", {"Code", "BillID"}, {"n1|0"}},
        {"the default value when no ancestor yields a record",
         QStringLiteral("<RecordRules>") + billRule(QString(), field("Code", "Attribute", "Code"), "<ForeignKeyRule ForeignKeyFieldName=\"UnitID\" AncestorNodeName=\"Unit\" ForeignKeyDefaultValue=\"2\"/>") +
             "</RecordRules>",
         "<r><Bill Code=\"A\"/></r>", "Bill", {"Code", "UnitID"}, {"A|2"}},
        {"a required foreign key left empty removes the record",
         QStringLiteral("<RecordRules>") + billRule(QString(), field("Code", "Attribute", "Code") + field("Formula", "Const", "1+1"),
                                                    "<ForeignKeyRule ForeignKeyFieldName=\"UnitID\" AncestorNodeName=\"Unit\"/>") +
             "<RecordRule XMLNodeName=\"Unit\" KTBTableName=\"Unit\"><FieldRules>" + field("Code", "Attribute", "Code") + "</FieldRules></RecordRule>" +
             "</RecordRules>",
         "<r><Unit Code=\"kg\"><Bill Code=\"kept\"/></Unit><Bill Code=\"gone\"/></r>", "Bill", {"Code", "UnitID"}, {"kept|3"}},
    };
    // In the last case the Bill rule stands before the Unit rule, yet the bill gets the ID of the
    // unit imported from its parent element. Foreign keys therefore cannot be resolved at the
    // moment the bill is created.
    for (const Case &c : cases) {
        ImportRun run = import(c.rules, QString::fromUtf8(c.xml));
        // A bill removed for want of its required key counts as a normal outcome, so the error
        // must be empty in that case too.
        EXPECT_TRUE(run.error.isEmpty()) << c.what << ": " << run.error.toStdString();
        EXPECT_EQ(rows(run.model.get(), c.table, c.fields), c.rows) << c.what;
    }
    // The removed record's deferred expression goes with it; the kept one's is applied.
    ImportRun removed = import(cases[5].rules, QString::fromUtf8(cases[5].xml));
    // The index 5 used for this run must remain the case with the removed record. The import is
    // repeated because the loop keeps no model.
    KTBTablePtr bills = ktbf::tableByName(removed.model.get(), QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    // The kept bill is at index 0, as the other one is gone from the table.
    EXPECT_EQ(ktbf::recordAt(bills.get(), 0)->expression(QStringLiteral("Formula")), QStringLiteral("1+1"));
    EXPECT_TRUE(removed.closed);
}

TEST(InterchangeImportRules, RecordsAndElementsArePairedByIdentity)
{
    // A property-table rule with NotHasChild pairs nothing; the other rules pair each record
    // with its element, and the pairing finds both ways.
    KTBModelPtr model = KTBOperator()->OpenModel(kTemplate);
    // Both passes import into the same model, so the second pass appends another bill with Code A.
    // The checks therefore go by record and node identity and not by field values.
    for (const char *notHasChild : {"True", "False"}) {
        TKCE4XML2KTBTransfer transfer(ruleFile(QStringLiteral("<RecordRules><RecordRule XMLNodeName=\"P\" KTBTableName=\"Project\" NotHasChild=\"%1\"><FieldRules>")
                                                   .arg(QLatin1String(notHasChild)) +
                                               field("Name", "Attribute", "N") + "</FieldRules></RecordRule>" + billRule(QString(), kUnitAndCode) + "</RecordRules>"));
        // Holds bare pointers that are only compared, never followed.
        QList<IKTBRecord *> imported;
        transfer.OnRecordImported = [&](IKTBRecord *record, IXMLNode *) { imported << record; };
        KIntfPtr<IXMLDocument> doc = document(QStringLiteral("<r><P N=\"x\"/><Bill Code=\"A\"/></r>"));
        ASSERT_TRUE(transfer.Transfer(doc->GetDocumentElement().get(), model.get(), true));
        const TRecord_NodeMatchers &matchers = transfer.Matchers();
        // The callback reports the property record as well, whether or not that record is paired
        // with its element.
        EXPECT_EQ(imported.size(), 2);
        // With NotHasChild set to True only the bill is paired, which gives 1; otherwise the P
        // element is paired too, which gives 2.
        EXPECT_EQ(matchers.Count(), QByteArray(notHasChild) == "True" ? 1 : 2);
        // Index 1 is the Bill element, because P is the first child of the root.
        KIntfPtr<IXMLNode> bill = doc->GetDocumentElement()->GetChildNodes()->GetNode(1);
        TRecord_NodeMatcher *m = matchers.FindByNode(bill.get());
        // The next two checks follow this pointer, so the test must stop here when it is null.
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(matchers.FindByRecord(m->Record.get()), m);
        // The Bill rule is the second rule, so its record is the last one reported.
        EXPECT_EQ(m->Record.get(), imported.last());
        // No rule matches the root element, and a node without a record is answered with null, not
        // with an error.
        EXPECT_EQ(matchers.FindByNode(doc->GetDocumentElement().get()), nullptr);
    }
}

// The order of the calls is the test: the engine is unloaded first and the operator freed after
// it. The model is opened beforehand and stays alive through all of this.
TEST(InterchangeImportRules, TheOperatorLetsNothingOutWhenItGoes)
{
    // Freed while the default engine is not listed any more: nothing is raised.
    KTBModelPtr model = KTBOperator()->OpenModel(kTemplate);
    EXPECT_NO_THROW(UnloadKTBEngine());
    EXPECT_NO_THROW(FreeKTBOperator());
    // The second call covers the case where there is no operator left to free.
    EXPECT_NO_THROW(FreeKTBOperator());
    // The next use makes a new one on the same default engine.
    const QString saved = ktest::tempDir() + QStringLiteral("/saved.ktb");
    // The model was opened through the operator that has since been freed, and the new one must
    // still be able to save it.
    KTBOperator()->SaveModel(model.get(), saved);
    // Reading the file back and comparing the number of databases checks that the saved file is a
    // usable model, not merely that saving raised nothing.
    EXPECT_EQ(KTBOperator()->OpenModel(saved)->databaseCount(), model->databaseCount());
    EXPECT_THROW(KTBOperator()->OpenModel(ktest::tempDir() + QStringLiteral("/none.ktb")), std::exception);
    UnloadAllEngines();
    // Repeats the check with all engines unloaded. Later tests in the process call KTBOperator()
    // again and need it to work from this state.
    EXPECT_NO_THROW(FreeKTBOperator());
}

// The same fault can be an error in one place and harmless in another. A text that is no integer
// raises when it is a mode 3 key, while an ordinary integer field reads it as 0; a missing table
// raises in mode 4 and is skipped in the default mode.
TEST(InterchangeImportRules, ErrorsOfTheRules)
{
    // There is no description here, so a failure prints the rule text instead.
    struct Case {
        QString rules;
        const char *xml;
        const char *message;
    } cases[] = {
        {QStringLiteral("<RecordRules>") + billRule("KTBDatabaseName=\"NoSuchDB\"", kUnitAndCode) + "</RecordRules>", "<r><Bill/></r>", "Assertion failure"},
        {QStringLiteral("<RecordRules>") + billRule("ImportMode=\"4\"", kUnitAndCode).replace("\"Bill\" ImportMode", "\"NoTable\" ImportMode") + "</RecordRules>",
         "<r><Bill/></r>", "Assertion failure"},
        {QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", field("Nope", "Const", "1", "IsMatchField=\"True\"")) + "</RecordRules>", "<r><Bill/></r>",
         "表Bill的字段不存在Nope"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), field("Nope", "Const", "1")) + "</RecordRules>", "<r><Bill/></r>", "表Bill的字段名Nope不存在"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), field("Amount", "Const", "1")) + "</RecordRules>", "<r><Bill/></r>", "表Bill的字段Amount为计算字段或嵌套表字段"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), field("Details", "Const", "1")) + "</RecordRules>", "<r><Bill/></r>", "表Bill的字段Details为计算字段或嵌套表字段"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), field("UnitID", "Const", "99")) + "</RecordRules>", "<r><Bill/></r>", "表Bill的外键字段UnitID不允许为空"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode + field("Qty", "Expr", "[Qty]*")) + "</RecordRules>", "<r><Bill Qty=\"2\"/></r>", "非法表达式【2*】"},
        {QStringLiteral("<RecordRules>") + billRule("ImportMode=\"3\"", field("Seq", "Attribute", "S", "IsMatchField=\"True\"")) + "</RecordRules>", "<r><Bill S=\"x\"/></r>",
         "'x' is not a valid integer value"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode, "<ForeignKeyRule ForeignKeyFieldName=\"Nope\" AncestorNodeName=\"r\"/>") + "</RecordRules>",
         "<r><Bill/></r>", "表Bill的外键字段Nope不存在"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode + field("Name", "Expr", "'[~Child.~Child.x]'")) + "</RecordRules>", "<r><Bill/></r>",
         "Assertion failure"},
        {QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode + field("Name", "Expr", "'[x'")) + "</RecordRules>", "<r><Bill/></r>", "Assertion failure"},
    };
    // The whole message is compared, so a changed wording fails the case, as does a run without an
    // error. Expression errors quote the text after its placeholders are filled in: [Qty]* with
    // Qty 2 is reported as 2*.
    for (const Case &c : cases)
        EXPECT_EQ(import(c.rules, QString::fromUtf8(c.xml)).error, QString::fromUtf8(c.message)) << c.rules.toStdString();

    // A missing table of another mode: no record, the children are still visited.
    ImportRun skipped = import(QStringLiteral("<RecordRules>") + billRule(QString(), kUnitAndCode).replace("KTBTableName=\"Bill\"", "KTBTableName=\"None\"") +
                             billRule(QString(), kUnitAndCode).replace("\"Bill\" KTBTableName", "\"Inner\" KTBTableName") + "</RecordRules>",
                         QStringLiteral("<r><Bill><Inner Code=\"I\"/></Bill></r>"));
    EXPECT_TRUE(skipped.error.isEmpty());
    // The outer Bill element gives no record because its table does not exist, but the Inner
    // element below it still arrives in Bill.
    EXPECT_EQ(rows(skipped.model.get(), "Bill", {"Code"}), QStringList({"I"}));

    // Rule documents that cannot be used.
    for (const char *bad : {"", "<Wrong/>", "<XML2KTBTransRule><FilterRule FilterExpr=\"1 +\"/></XML2KTBTransRule>"}) {
        // All the bad texts go to one path in turn, so the previous content must be cut off each
        // time.
        const QString path = ktest::tempDir() + QStringLiteral("/bad.xml");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bad);
        // Closed by hand because f is still in scope when the transfer reads the path; text left
        // in the write buffer would make the file look empty.
        f.close();
        try {
            TKCE4XML2KTBTransfer transfer(path);
            // Reached only when the constructor accepted the document. An exception of another
            // type is not caught here and fails the test as well.
            ADD_FAILURE() << bad;
        } catch (const EAssertionFailed &) {
        }
    }
    // A rule file that does not exist is reported with the same exception type as one that cannot
    // be used.
    EXPECT_THROW(TKCE4XML2KTBTransfer(ktest::tempDir() + QStringLiteral("/missing.xml")), EAssertionFailed);
}

} // namespace interchangeimport_rules_test
