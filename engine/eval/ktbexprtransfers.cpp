/*
 * Rewrites stored expression texts by parsing them and rendering them again with some variable
 * tokens replaced. Each transfer class is both the parser and the event object that the engine
 * calls while rendering: onTransToken looks at a node and overwrites its token when the variable
 * has the old form. The two convert functions are the entry points and return the text untouched
 * when there is no engine. The remaining functions decide which bracket contents count as row
 * references and build the new names.
 */
#include "ktbexprtransfers.h"
#include "ktbnames.h"
#include "kxpinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include "kxpparserinterfaces.h"

namespace {

bool isDecimalInt(const QString &text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    // toInt tolerates a leading plus sign and surrounding blanks, so these are excluded
    // separately: "12" and "-1" pass, "+1" and " 1" do not.
    return ok && !text.isEmpty() && !text.contains(QLatin1Char('+')) && text.trimmed() == text;
}

IKXPVarNode *variableNode(IKXPNode *node)
{
    if (!node || node->nodeType() != ntVariable)
        return nullptr;
    return dynamic_cast<IKXPVarNode *>(node);
}

} // namespace

bool isRowNumberOrRange(const QString &item)
{
    if (isDecimalInt(item))
        return true;
    const int colon = item.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return false;
    // Blanks around the colon are accepted, so "1 : 3" is a range, while "1:" and ":3" fail on
    // their empty end.
    return isDecimalInt(item.left(colon).trimmed()) && isDecimalInt(item.mid(colon + 1).trimmed());
}

bool isOldRowRefParams(const QString &text)
{
    // Empty brackets and any text starting with a question mark count as the old form without a
    // look at the rest.
    if (text.isEmpty() || text.at(0) == QLatin1Char('?'))
        return true;
    // One item of another kind rejects the whole list: "1,?,3:5" passes, "1,A=2" does not.
    for (const QString &item : splitOutsideBrackets(text, QLatin1Char(','))) {
        if (item == QLatin1String("?"))
            continue;
        if (!isRowNumberOrRange(item))
            return false;
    }
    return true;
}

QString makeRowRefText(const QString &prefix, const QString &field, const QString &item)
{
    const QString head = prefix.isEmpty() ? field : prefix + QLatin1Char('.') + field;
    const int colon = item.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return head + item;
    // The field is repeated after the colon but the prefix is not: "T", "Amt" and "1:3" give
    // "T.Amt1:Amt3".
    return head + item.left(colon) + QLatin1Char(':') + field + item.mid(colon + 1);
}

void CKTBRowRefMacroTransfer::onTransToken(IKXPNode *node, QString &token, int32_t)
{
    IKXPVarNode *var = variableNode(node);
    if (!var)
        return;
    const QString name = var->name();
    const int open = name.indexOf(QLatin1Char('['));
    const int close = name.lastIndexOf(QLatin1Char(']'));
    // Leaving the token alone keeps the engine's own rendering, so variables without a proper
    // bracket pair come out unrewritten.
    if (open < 0 || close < 0 || close < open)
        return;
    const QString params = name.mid(open + 1, close - open - 1).trimmed();
    if (!isOldRowRefParams(params))
        return;
    const QString head = name.left(open).trimmed();
    QString prefix, field = head;
    // The last dot separates the field, so "A.B.Amt" splits into prefix "A.B" and field "Amt".
    const int dot = head.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        prefix = head.left(dot).trimmed();
        field = head.mid(dot + 1).trimmed();
    }
    // Skips the closing bracket and the dot after it: in "T.Amt[1,3].Sum" the bracket is at 9 and
    // the aggregate starts at 11.
    const QString aggregate = name.mid(close + 2).trimmed();
    const QStringList items = splitOutsideBrackets(params, QLatin1Char(','));
    if (items.isEmpty())
        return;
    QString out;
    bool wrap;
    if (aggregate.isEmpty() || aggregate.compare(QLatin1String("Sum"), Qt::CaseInsensitive) == 0) {
        // A single row needs no sum, so "Amt[2]" becomes "Amt2", while "Amt[1:3]" becomes
        // "sum(Amt1:Amt3)".
        wrap = items.size() > 1 || items.front().contains(QLatin1Char(':'));
        if (wrap)
            out = QStringLiteral("sum(");
    } else {
        // Other aggregates wrap even a single row, since dropping them would change the meaning:
        // "Amt[2].Avg" becomes "Avg(Amt2)".
        out = aggregate + QLatin1Char('(');
        wrap = true;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += makeRowRefText(prefix, field, items.at(i));
    }
    if (wrap)
        out += QLatin1Char(')');
    token = out;
}

namespace {
// Parses without binding names and renders the text with event's rewrites.
QString renderWith(CKTBExprParser *parser, IKXPTransTokenEvent *event, const QString &text)
{
    IKXPParser *engineParser = parser->engineParser();
    if (!engineParser)
        return text;
    engineParser->setExpression(text, nullptr, nullptr, nullptr, nullptr, nullptr);
    return engineParser->expression(event, 0);
}
} // namespace

QString CKTBRowRefMacroTransfer::transfer(const QString &text) { return renderWith(this, this, text); }

QString convertRowRefMacroText(IKXPEngine *engine, const QString &text)
{
    // Without an engine nothing can be rewritten; the stored text stays as it is.
    if (!engine)
        return text;
    CKTBRowRefMacroTransfer transfer(engine);
    return transfer.transfer(text);
}

void CKTBRefParentFieldTransfer::onTransToken(IKXPNode *node, QString &token, int32_t)
{
    IKXPVarNode *var = variableNode(node);
    if (!var)
        return;
    const QString name = var->name();
    // Blanks after the tilde are dropped, so with parent field PID both "~Qty" and "~ Qty" give
    // "~PID.Qty".
    if (name.startsWith(QLatin1Char('~')))
        token = QLatin1Char('~') + m_parentFieldName + QLatin1Char('.') + name.mid(1).trimmed();
    else
        token = name;
}

QString CKTBRefParentFieldTransfer::transfer(const QString &text) { return renderWith(this, this, text); }

QString convertRefParentFieldText(IKXPEngine *engine, const QString &text, const QString &parentFieldName)
{
    // A text without a tilde skips the parse and so keeps its exact spelling. A tilde inside a
    // string literal passes this test, but only variable nodes are rewritten.
    if (!engine || !text.contains(QLatin1Char('~')))
        return text;
    CKTBRefParentFieldTransfer transfer(engine);
    transfer.setParentFieldName(parentFieldName);
    return transfer.transfer(text);
}
