// Reading field values from elements: source types, placeholders, the path search, expression
// texts and decoding, with the engine's expression engine loaded for real.
#include "kjx4xml2ktb.h"
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QByteArray &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace interchangeimport_values_test {

namespace {

QByteArray gbk(const char *utf8) { return toGbk(QString::fromUtf8(utf8)); }

// The element tree of the cases: bid > unit > bill (with norms), the context element "bill".
KIntfPtr<IXMLDocument> bidTree()
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromXML(gbk("<bid Code=\"B1\" Area=\"1200\">"
                         "<unit Name=\"单位&amp;1\">unit text"
                         "<bill Qty=\"3\" Price=\"12.5\" a=\"\" b=\"TRUE\" Hostile=\"1) + (2\" Bracket=\"x[y\" Ref=\"&amp;lt;\">"
                         "<Qty>4</Qty>"
                         "<norm id=\"n1\"/><norm id=\"n2\"><res Kind=\"R\"/></norm>"
                         "</bill></unit></bid>"));
    return doc;
}

KIntfPtr<IXMLNode> billOf(IXMLDocument *doc)
{
    return doc->GetDocumentElement()->GetChildNodes()->GetNode(0)->GetChildNodes()->GetNode(0);
}

KIntfPtr<IXMLNode> fieldRule(const QByteArray &type, const QByteArray &source)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    KIntfPtr<IXMLNode> rule = doc->CreateRootNode("FieldRule");
    rule->GetAttributes()->Add("SourceExprType")->SetText(type);
    rule->GetAttributes()->Add("SourceExpr")->SetText(source);
    return rule;
}

QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}
} // namespace

TEST(InterchangeImportValues, SourceTypesPlaceholdersAndDecoding)
{
    KIntfPtr<IXMLDocument> doc = bidTree();
    KIntfPtr<IXMLNode> bill = billOf(doc.get());
    struct Case {
        const char *type, *source, *value;
    } cases[] = {
        {"attribute", "Qty", "3"},                     // the type in any case
        {"Attribute", "Missing", ""},
        {"Nonsense", "Qty", ""},                       // an unknown type gives nothing
        {"Const", "as &amp;lt; written", "as &lt; written"},
        {"NodeText", "", ""},
        {"ChildElement", "Qty", "4"},
        {"ChildElement", "qty:[Qty]*2", "8"},          // the child answers its own name with its text
        {"ChildElement", "None:[x]", ""},
        {"Expr", "[Qty]*[Price]", "37.5"},
        {"Expr", "[Qty]\r\n*2", "6"},
        {"Expr", "[a,b;Boolean]", "True"},             // the first non-empty path
        {"Expr", "[a, Missing;Boolean]", "False"},
        {"Expr", "'[~Parent.]'", "unit text"},          // the parent's text
        {"Expr", "'[~Parent.~Parent.Code]'", "B1"},     // an attribute of the parent's parent
        {"Expr", "'[~Parent.Name]'", "单位&1"},
        {"Expr", "'[~Child.Qty]'", "4"},
        {"Expr", "'[norm/res/Kind]'", "R"},             // the search moves on to a later norm
        {"Expr", "'[Bracket]' + '[Qty]'", "x[y3"},      // a value holding "[" does not shift later ones
        {"Expr", "([Hostile])*2", "5"},                 // a hostile value changes only its own field
        {"Attribute", "Ref", "<"},                      // named references are decoded again after the reader
    };
    for (const Case &c : cases) {
        KIntfPtr<IXMLNode> rule = fieldRule(gbk(c.type), gbk(c.source));
        EXPECT_EQ(fromGbk(TKCE4XML2KTBTransfer::ReadSourceValue(rule.get(), bill.get())), QString::fromUtf8(c.value)) << c.type << " " << c.source;
    }
}

TEST(InterchangeImportValues, PlaceholderExpansionAndPaths)
{
    KIntfPtr<IXMLDocument> doc = bidTree();
    KIntfPtr<IXMLNode> bill = billOf(doc.get());
    EXPECT_EQ(ExpandPlaceholders("Price*[Qty]", bill.get()), QByteArray("Price*3"));
    EXPECT_EQ(ExpandPlaceholders("[Bracket]+[Qty]", bill.get()), QByteArray("x[y+3"));
    EXPECT_EQ(ExpandPlaceholders("[ a  b ;boolean ]", bill.get()), QByteArray("True"));
    EXPECT_EQ(ReadPathValue(bill.get(), "~Parent.~Parent.~Parent.~Parent.Code"), QByteArray());
    EXPECT_EQ(errorOf([&] { ReadPathValue(bill.get(), "~Child.~Child.Qty"); }), QStringLiteral("Assertion failure"));
    EXPECT_EQ(errorOf([&] { ExpandPlaceholders("[Qty", bill.get()); }), QStringLiteral("Assertion failure"));
    EXPECT_EQ(errorOf([&] { ExpandPlaceholders("]Qty[", bill.get()); }), QStringLiteral("Assertion failure"));
    // Deep and repeated paths end, found or not.
    QByteArray deep;
    for (int i = 0; i < 300; ++i)
        deep += "norm/";
    EXPECT_EQ(ReadPathValue(bill.get(), deep + "id"), QByteArray());
}

TEST(InterchangeImportValues, DecodingReferences)
{
    struct Case {
        const char *text, *decoded;
    } cases[] = {
        {"&amp;lt;", "&lt;"}, // each named reference in one pass, in its order
        {"&LT;&Gt;&quot;&apos;", "<>\"'"},
        {"&#65;&#066;", "AB"},
        {"&#1234;", "&#1234;"}, // four digits stay
        {"&#x41;", "&#x41;"},
        {"&#65", "&#65"},
        {"&#321;", "&#321;"}, // no longer taken modulo 256; GBK lacks the character
        {"&#183;", "·"},      // above ASCII: its character in GBK
    };
    for (const Case &c : cases)
        EXPECT_EQ(fromGbk(TKCE4XML2KTBTransfer::DecodeValue(gbk(c.text))), QString::fromUtf8(c.decoded)) << c.text;
}

TEST(InterchangeImportValues, ExpressionErrors)
{
    EXPECT_EQ(EvaluateExpressionText(QByteArray()), QByteArray());
    EXPECT_EQ(errorOf([] { EvaluateExpressionText("1 +* 2"); }), QStringLiteral("非法表达式【1 +* 2】"));
    EXPECT_EQ(errorOf([] { EvaluateExpressionText("Price*3"); }), QStringLiteral("非法表达式【Price*3】"));
    KIntfPtr<IXMLDocument> doc = bidTree();
    KIntfPtr<IXMLNode> rule = fieldRule("Expr", "[Qty]\r\n+");
    EXPECT_EQ(errorOf([&] { TKCE4XML2KTBTransfer::ReadSourceValue(rule.get(), billOf(doc.get()).get()); }), QStringLiteral("非法表达式【3+】"));
}

TEST(InterchangeImportValues, RuleAttributes)
{
    KIntfPtr<IXMLDocument> doc = NewXMLDocument();
    doc->LoadFromXML("<r IsEstiData=\"true\" Required=\"1\" ChildNodeType=\"$3\" n=\"12x\"/>");
    KIntfPtr<IXMLNode> r = doc->GetDocumentElement();
    EXPECT_TRUE(IsEstimateRule(r.get()));
    EXPECT_FALSE(IsRequiredRule(r.get()));
    EXPECT_EQ(ReadChildNodeType(r.get()), 3);
    EXPECT_EQ(TXMLUtils::ReadIntAttribute(r.get(), "n"), 12);
    EXPECT_EQ(TXMLUtils::ReadIntAttribute(r.get(), "none"), 0);
    doc->LoadFromXML("<r ChildNodeType=\"7\"/>");
    EXPECT_EQ(ReadChildNodeType(doc->GetDocumentElement().get()), 1);
}

TEST(InterchangeImportValues, FilterExpressionsOverNodeName)
{
    struct Case {
        const char *filter, *name;
        bool accepted;
    } cases[] = {
        {"NodeName <> 'Draft'", "Bill", true},
        {"NodeName <> 'Draft'", "Draft", false},
        {"nodename = 'Bill'", "Bill", true}, // the variable in any case
        {"Pos('D', NodeName) = 0", "Draft", false},
    };
    for (const Case &c : cases) {
        TXML2KTBNodeFilterParser parser(c.filter);
        EXPECT_EQ(parser.Accepts(c.name), c.accepted) << c.filter << " " << c.name;
    }
    // A filter the engine cannot read fails the rule document.
    EXPECT_EQ(errorOf([] { TXML2KTBNodeFilterParser parser("NodeName <> "); }), QStringLiteral("Assertion failure"));
    // Other names are unknown variables.
    EXPECT_NE(errorOf([] { TXML2KTBNodeFilterParser("Other = 1").Accepts("x"); }), QStringLiteral("(no error)"));
}

} // namespace interchangeimport_values_test
