#include "kqy/kqyexprstatement.h"

#include "expr/kxpexception.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyvarcodeanalyzer.h"
#include "kxpengineinterfaces.h"
#include "kxpparserinterfaces.h"
#include "shared/ktbutils.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

// Hands the engine's parser the functions a script knows; the parser keeps no reference.
class TKQYResolveEvent final : public IKXPQueryFunctionEvent {
public:
    explicit TKQYResolveEvent(TKQYObject *owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknown *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryFunction(const QString &name, void *context, IKXPCustomFunction *&function) override
    {
        TIntf<IKXPFunction> found;
        m_owner->ResolveFunction(name, static_cast<TKQYQueryCustomFunctionInfo *>(context), found);
        function = found.detach();
    }

private:
    TKQYObject *m_owner;
};

QString messageOf(const std::exception &e)
{
    if (const auto *kvn = dynamic_cast<const KVNException *>(&e))
        return kvn->message();
    if (const auto *vasto = dynamic_cast<const EVastoError *>(&e))
        return vasto->Message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- TKQYExprStatement

void TKQYExprStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    SetExpression(text);
}

void TKQYExprStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Text = static_cast<const TKQYExprStatement *>(source)->Text;
}

void TKQYExprStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (Text.isEmpty())
        return;
    TIntf<IKXPParser> parser = TIntf<IKXPParser>::Adopt(TKQYParser::ExpressionEngine()->createParser());
    TKQYQueryCustomFunctionInfo info{baseDir, context};
    TKQYResolveEvent resolver(this);
    try {
        parser->setExpression(MaskBracketedNames(Text), nullptr, nullptr, &info, nullptr, &resolver);
    } catch (const std::exception &e) {
        // An error inside a file that a function lookup read points into that file.
        if (const auto *included = dynamic_cast<const EKQYException *>(&e); included && !included->FileName.isEmpty())
            throw;
        // The engine's offset counts from 0 (-1 unknown); an error never points outside the text.
        int offset = 1;
        if (const auto *engineError = dynamic_cast<const KXPException *>(&e))
            offset = qBound(1, engineError->code() + 1, qMax(1, Text.size()));
        RaiseKQYErrorFmt(KQYText("表达式[%s]错误\r\n\r\n详细信息：%s"), {Text, messageOf(e)},
                         GetPosition(this, map) + offset - 1);
    }
}

void TKQYExprStatement::CollectVariables(QStringList &names)
{
    TKQYVarCodeAnalyzer::CollectVariableWords(Text, &names);
}

void TKQYExprStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYVarCodeAnalyzer::CollectFunctionCalls(Text, &names);
}

void TKQYExprStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    if (secondMap)
        Text = TKQYVarCodeAnalyzer::RenameWords(Text, secondMap);
    if (map)
        Text = TKQYVarCodeAnalyzer::RenameWords(Text, map);
}

void TKQYExprStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Text = TKQYVarCodeAnalyzer::ReplaceVariableWords(Text, values);
}

bool TKQYExprStatement::HasMacroReference()
{
    return HasMacroText(Text);
}

// ---- TKQYExprStatements

void TKQYExprStatements::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    QString body = text;
    int at = pos;
    // Each enclosing pair is taken off in turn, the position following the text inside.
    while (KTBUtils::IsEnclosedInBrackets(kgbk::encode(KQYTrim(body)))) {
        const int lead = LeadingBlankCount(body);
        const QString inner = KQYTrim(body);
        body = inner.mid(1, inner.size() - 2);
        at += lead + 1;
    }
    ParseItems<TKQYExprStatement>(body, map, at);
}

// ---- TKQYFixedStatement

void TKQYFixedStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    const QString first = parser->nextToken();
    const QString keyword = Keyword();
    if (parser->tokenKind() == VastoToken::End || first.compare(keyword, Qt::CaseInsensitive) != 0)
        RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)},
                         pos + (parser->tokenKind() == VastoToken::End ? LeadingBlankCount(text) : parser->tokenStart() - 1));
    const int after = pos + parser->tokenEnd();
    parser->nextToken();
    if (parser->tokenKind() != VastoToken::End)
        RaiseKQYError(keyword + KQYText("语句后缺分号"), after);
}
