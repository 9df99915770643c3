// Reading values from elements: placeholders, the path search, expression texts and decoding.
#include "kjx4xml2ktb.h"
#include "ktbengineutils.h"
#include "vasto/vastostrutils.h"
#include "vasto/vastosysutils.h"
#include <QSet>

namespace {

// Turns the source settings of a rule into a value text for one XML element. readSourceValue
// chooses the way by source type; expression forms go through ExpandPlaceholders, which replaces
// bracketed paths by means of ReadPathValue, and then through EvaluateExpressionText, which hands
// the finished text to the engine. The result is decoded last. Paths with a slash go to a bounded
// recursive search that keeps its state in one Search object. The node filter stands apart: it
// parses one expression and remembers its answer for each node name.
const QByteArray kParent = QByteArrayLiteral("~Parent.");
const QByteArray kChild = QByteArrayLiteral("~Child.");

// Bounds the path search, which can revisit the same elements through its climbing steps.
constexpr int kSearchBudget = 100000;

// State of one search, shared by all levels of the recursion. Nodes are kept as bare addresses,
// for comparison alone. fullPath is a reference, so the path passed in must outlive the object.
struct Search {
    QSet<const void *> visited;
    QList<QByteArray> segments;
    const QByteArray &fullPath;
    int steps = 0;
    explicit Search(const QByteArray &path) : segments(path.split('/')), fullPath(path) {}
};

// The part of the path after its first n separators (empty when it has fewer).
QByteArray afterSeparators(const QByteArray &path, int n)
{
    if (n <= 0)
        return path;
    // NthCharPos counts from 1 and gives 0 for a missing separator, so its result is also the
    // index just past the separator: for a/b/c and n = 1 it is 2, leaving b/c.
    const int at = NthCharPos('/', path, n);
    return at == 0 ? QByteArray() : path.mid(at);
}

// Depth is 1 at the starting node and grows with each segment descended, so a node at depth 2 was
// reached by segment 0. With A/B/x, where the first A has no B, the next A is tried with B/x. A B
// that is found but lacks x ends its branch with an empty text; its own siblings are not tried.
QByteArray find(Search &s, IXMLNode *node, const QByteArray &path, int depth)
{
    // Steps count over the whole search, depth along one branch; passing either limit raises an
    // assertion.
    if (++s.steps > kSearchBudget || depth > 512)
        raiseAssertion();
    const int slash = path.indexOf('/');
    if (slash < 0)
        return attributeText(node, path);
    const QByteArray head = path.left(slash);
    const QByteArray rest = path.mid(slash + 1);
    if (KIntfPtr<IXMLNode> child = firstChildNamed(node, head))
        return find(s, child.get(), rest, depth + 1);
    // Marked before the siblings are tried, because their own searches walk the same list and
    // would come back to this node.
    s.visited.insert(node);
    KIntfPtr<IXMLNode> parent = node->GetParentNode();
    bool tried = false;
    QByteArray result;
    if (parent && depth >= 2 && depth - 2 < s.segments.size()) {
        const QByteArray &segment = s.segments.at(depth - 2);
        const QByteArray sub = afterSeparators(s.fullPath, depth - 1);
        KIntfPtr<IXMLNodeList> siblings = parent->GetChildNodes();
        for (int i = 0; i < siblings->GetCount(); ++i) {
            KIntfPtr<IXMLNode> other = siblings->GetNode(i);
            // Compared by exact bytes, while the descent through firstChildNamed ignores case.
            if (s.visited.contains(other.get()) || other->GetNodeName() != segment)
                continue;
            tried = true;
            result = find(s, other.get(), sub, depth);
            if (!result.isEmpty())
                break;
        }
    }
    if (tried)
        return result;
    if (depth == 1 || !parent)
        return QByteArray();
    return find(s, parent.get(), depth < 4 ? QByteArray() : afterSeparators(s.fullPath, depth - 3), depth - 1);
}

} // namespace

QByteArray FindPathValue(IXMLNode *node, const QByteArray &path, int depth, const QByteArray &fullPath)
{
    Search s(fullPath);
    return find(s, node, path, depth);
}

// Prefixes are matched in exact case. ~Parent.~Parent.Code counts two steps and reads Code from
// the grandparent; ~Parent. alone gives the parent's text, and climbing past the top gives an
// empty value. ~Child.Name gives the text of a child element, not an attribute.
QByteArray ReadPathValue(IXMLNode *context, const QByteArray &path)
{
    if (path.startsWith(kParent)) {
        int n = 0;
        int at = 0;
        while (path.mid(at, kParent.size()) == kParent) {
            ++n;
            at += kParent.size();
        }
        KIntfPtr<IXMLNode> ancestor(context);
        for (int i = 0; i < n && ancestor; ++i)
            ancestor = ancestor->GetParentNode();
        if (!ancestor)
            return QByteArray();
        const QByteArray rest = path.mid(at);
        if (rest.isEmpty())
            return ancestor->GetText();
        if (rest.indexOf('/') < 0)
            return attributeText(ancestor.get(), rest);
        return FindPathValue(ancestor.get(), rest, 1, path);
    }
    if (path.startsWith(kChild)) {
        const QByteArray rest = path.mid(kChild.size());
        if (rest.contains(kChild))
            raiseAssertion();
        KIntfPtr<IXMLNode> child = firstChildNamed(context, rest);
        return child ? child->GetText() : QByteArray();
    }
    if (path.indexOf('/') < 0)
        return attributeText(context, path);
    return FindPathValue(context, path, 1, path);
}

// The i-th opening bracket is paired with the i-th closing one, so nesting is refused: in [[a]b]
// the first pair ends at index 3 and the second would open at index 1, inside text already taken
// over. Positions come from the input, so brackets within an inserted value are not expanded.
QByteArray ExpandPlaceholders(const QByteArray &text, IXMLNode *context)
{
    const int count = CountChar('[', text);
    if (count == 0)
        return text;
    QByteArray out;
    int copied = 0; // bytes of the text taken over so far
    for (int i = 1; i <= count; ++i) {
        const int open = NthCharPos('[', text, i) - 1;
        const int close = NthCharPos(']', text, i) - 1;
        // An unclosed or reversed pair is a broken rule.
        if (close < 0 || close < open || open < copied)
            raiseAssertion();
        const QByteArray inside = text.mid(open + 1, close - open - 1);
        // In [Code, ~Parent.Code;Boolean] the paths stand before the semicolon and the type after
        // it. Blanks separate paths just as commas do, and the first path with a non-empty value
        // wins.
        const int semicolon = inside.indexOf(';');
        const QByteArray pathList = vsys::trim(semicolon < 0 ? inside : inside.left(semicolon));
        const QByteArray type = semicolon < 0 ? QByteArray() : GetToken(inside.mid(semicolon + 1), ';', 1);
        QByteArray value;
        QByteArray separated = pathList;
        separated.replace(' ', ',');
        for (const QByteArray &path : separated.split(',')) {
            const QByteArray p = vsys::trim(path);
            if (p.isEmpty())
                continue;
            value = ReadPathValue(context, p);
            if (!value.isEmpty())
                break;
        }
        // With this type an empty value also becomes False.
        if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Boolean")))
            value = vsys::equalsIgnoreAsciiCase(value, QByteArrayLiteral("True")) ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
        out += text.mid(copied, open - copied);
        out += value;
        copied = close + 1;
    }
    out += text.mid(copied);
    return out;
}

QByteArray EvaluateExpressionText(const QByteArray &text)
{
    if (text.isEmpty())
        return QByteArray();
    try {
        KTBEnginePtr engine = adoptIntf(LoadKTBEngine());
        KIntfPtr<IKXPEngine> expressions = adoptIntf(engine->defaultKXPEngine());
        ktbf::ExpressionParser parser(expressions.get());
        parser.setExpression(fromGbk(text));
        parser.evaluate();
        return toGbk(parser.resultAsText());
    } catch (...) {
        // Replaces the first error, whether it came from loading the engine or from the
        // expression, by one that quotes the expression.
        throw Exception(formatMessage("非法表达式【%s】", fromGbk(text)));
    }
}

QByteArray TKCE4XML2KTBTransfer::DecodeValue(const QByteArray &text)
{
    if (text.indexOf('&') < 0)
        return text;
    QByteArray out = text;
    static const struct {
        const char *reference;
        char c;
    } named[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&apos;", '\''}, {"&quot;", '"'}};
    // The order matters: lt and gt are done before amp, so an escaped ampersand followed by lt;
    // remains a written reference, while one followed by quot; goes on to become a quote.
    for (const auto &n : named) {
        const QByteArray reference(n.reference);
        QByteArray next;
        int from = 0;
        for (;;) {
            int at = -1;
            for (int i = from; i + reference.size() <= out.size(); ++i) {
                if (out[i] == '&' && vsys::equalsIgnoreAsciiCase(out.constData() + i, reference.size(), reference.constData(), reference.size())) {
                    at = i;
                    break;
                }
            }
            if (at < 0)
                break;
            next += out.mid(from, at - from);
            next += n.c;
            from = at + reference.size();
        }
        next += out.mid(from);
        out = next;
    }
    // Numeric references of one to three digits; four or more, and hexadecimal ones, stay.
    QByteArray result;
    result.reserve(out.size());
    int i = 0;
    while (i < out.size()) {
        if (out[i] == '&' && i + 1 < out.size() && out[i + 1] == '#') {
            int j = i + 2;
            // Reads up to four digits so that a fourth shows in the count and rules the reference
            // out: 65 becomes A, 0065 stays as written.
            while (j < out.size() && j - (i + 2) < 4 && out[j] >= '0' && out[j] <= '9')
                ++j;
            const int digits = j - (i + 2);
            if (digits >= 1 && digits <= 3 && j < out.size() && out[j] == ';') {
                const int code = out.mid(i + 2, digits).toInt();
                if (code < 128) {
                    result += char(code);
                    i = j + 1;
                    continue;
                }
                // Above ASCII the character in GBK, or the reference as written when GBK lacks it.
                const QByteArray encoded = toGbk(QString(QChar(ushort(code))));
                // A question mark can signal failure here, since its own code, 63, was already
                // handled among the ASCII characters.
                if (encoded != "?") {
                    result += encoded;
                    i = j + 1;
                    continue;
                }
            }
        }
        result += out[i];
        ++i;
    }
    return result;
}

QByteArray TKCE4XML2KTBTransfer::ReadSourceValue(IXMLNode *fieldRule, IXMLNode *element)
{
    return readSourceValue(attributeText(fieldRule, "SourceExprType"), attributeText(fieldRule, "SourceExpr"), element);
}

// An unknown type matches no branch and gives an empty value, as does a missing child element.
// Constants and expression results are decoded at the end like the rest.
QByteArray TKCE4XML2KTBTransfer::readSourceValue(const QByteArray &type, const QByteArray &source, IXMLNode *element)
{
    QByteArray value;
    if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Attribute"))) {
        value = attributeText(element, source);
    } else if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("ChildElement"))) {
        const int colon = source.indexOf(':');
        if (colon < 0) {
            KIntfPtr<IXMLNode> child = firstChildNamed(element, source);
            value = child ? child->GetText() : QByteArray();
        } else {
            KIntfPtr<IXMLNode> child = firstChildNamed(element, source.left(colon));
            if (child) {
                QByteArray expression = source.mid(colon + 1);
                const int further = expression.indexOf(':');
                if (further >= 0)
                    expression = expression.left(further);
                // While the expression is read, the child answers its own name with its text.
                const QByteArray name = child->GetNodeName();
                KIntfPtr<IXMLNodeAttributes> attributes = child->GetAttributes();
                const bool existed = attributes->IndexOf(name) >= 0;
                const QByteArray before = existed ? attributes->GetAttribute(name)->GetRawText() : QByteArray();
                // For the source Qty:[Qty]*2 and a child Qty with the text 3, the placeholder now
                // finds 3 as an attribute and the expression becomes 3*2. The child belongs to the
                // caller's document, so both the normal and the throwing way out must undo this.
                attributes->Add(name)->SetRawText(child->GetRawText());
                try {
                    value = EvaluateExpressionText(ExpandPlaceholders(expression, child.get()));
                } catch (...) {
                    if (existed)
                        attributes->GetAttribute(name)->SetRawText(before);
                    else
                        attributes->Delete(attributes->IndexOf(name));
                    throw;
                }
                if (existed)
                    attributes->GetAttribute(name)->SetRawText(before);
                else
                    attributes->Delete(attributes->IndexOf(name));
            }
        }
    } else if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Const"))) {
        value = source;
    } else if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("Expr"))) {
        QByteArray expanded = ExpandPlaceholders(source, element);
        // Comes after the expansion, so line ends from inserted values go too; a lone line feed
        // stays.
        expanded.replace("\r\n", "");
        value = EvaluateExpressionText(expanded);
    } else if (vsys::equalsIgnoreAsciiCase(type, QByteArrayLiteral("NodeText"))) {
        value = element->GetText();
    }
    return DecodeValue(value);
}

// ---- filter

TXML2KTBNodeFilterParser::TXML2KTBNodeFilterParser(const QByteArray &filterExpression)
{
    try {
        KTBEnginePtr engine = adoptIntf(LoadKTBEngine());
        KIntfPtr<IKXPEngine> expressions = adoptIntf(engine->defaultKXPEngine());
        m_parser.reset(new ktbf::ExpressionParser(expressions.get()));
        // The value callback reads m_nodeName through this, so Accepts must set the name before
        // evaluating, and the object must keep its address while the parser lives.
        m_parser->setExpression(
            fromGbk(filterExpression),
            [](const QString &name) -> uint8_t { return name.compare(QLatin1String("NodeName"), Qt::CaseInsensitive) == 0 ? 12 : 0; },
            [this](const QString &name) {
                return name.compare(QLatin1String("NodeName"), Qt::CaseInsensitive) == 0 ? fromGbk(m_nodeName) : QString();
            });
    } catch (const EAssertionFailed &) {
        throw;
    } catch (...) {
        raiseAssertion();
    }
}

TXML2KTBNodeFilterParser::~TXML2KTBNodeFilterParser() = default;

bool TXML2KTBNodeFilterParser::Accepts(const QByteArray &nodeName)
{
    // The filter sees nothing but the name, and a document repeats few names many times.
    auto known = m_answers.constFind(nodeName);
    if (known != m_answers.constEnd())
        return *known;
    m_nodeName = nodeName;
    // If this throws, no answer is stored and the next call evaluates again. Answers are keyed by
    // exact bytes, so names differing in case are evaluated separately.
    m_parser->evaluate();
    const bool accepted = m_parser->resultAsBoolean();
    m_answers.insert(nodeName, accepted);
    return accepted;
}
