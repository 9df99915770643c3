/*
 * Runs raw expression text through a tokenizer or the expression parser, and either rewrites its
 * words or collects names from it. The three token-based operations share one pattern: a small
 * callback object receives tokens from replaceTokens and may change them, and the rewriting
 * operations then read the result from text(). Function calls are found differently, by letting
 * the expression parser ask for the functions it meets and noting the names.
 */
#include "kqy/kqyvarcodeanalyzer.h"

#include "kqy/kqycustomdata.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"
#include "kxpengineinterfaces.h"
#include "kxpparserinterfaces.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

namespace {

class TWordReplacer final : public IVastoTokenReplacer {
public:
    explicit TWordReplacer(const TKQYRenameMap *map) : m_map(map) {}
    void replaceToken(QString &token, int kind, int32_t) override
    {
        if (kind != VastoToken::Word)
            return;
        // Keys are GBK bytes, so the token is encoded before the lookup. The entry's value is an
        // object pointer in another type, and that object has to be alive while the replacing
        // runs.
        if (const TStrKeyHash::TEntry *e = m_map->FindValue(kgbk::encode(token)))
            token = reinterpret_cast<const TKQYObject *>(e->Value)->RenameValue();
    }

private:
    const TKQYRenameMap *m_map;
};

class TVariableReplacer final : public IVastoTokenReplacer {
public:
    explicit TVariableReplacer(const TKQYVariableValues &values) : m_values(values) {}
    void replaceToken(QString &token, int kind, int32_t) override
    {
        // The @ is part of the key: the variable @a is looked up as "@a", not as "a".
        if (kind != VastoToken::Word || !token.startsWith(QLatin1Char('@')))
            return;
        if (const TStrKeyStrHash::TEntry *e = m_values.FindValue(kgbk::encode(token)))
            token = kgbk::decode(e->Value);
    }

private:
    const TKQYVariableValues &m_values;
};

class TVariableCollector final : public IVastoTokenReplacer {
public:
    explicit TVariableCollector(QStringList *names) : m_names(names) {}
    void replaceToken(QString &token, int kind, int32_t) override
    {
        // The token is left as it is, so collecting does not alter the text.
        if (kind == VastoToken::Word && token.startsWith(QLatin1Char('@')))
            m_names->append(token);
    }

private:
    QStringList *m_names;
};

// Answers every name the parser asks about with a placeholder function and records the name.
class TFunctionCollector final : public IKXPQueryFunctionEvent {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknown *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The collector lives on the stack of CollectFunctionCalls, so reference counts are not kept:
    // releasing it must not delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryFunction(const QString &name, void *context, IKXPCustomFunction *&function) override
    {
        auto *names = static_cast<TKQYNameTable *>(context);
        if (!names)
            KQYAssertionFailure(__LINE__);
        const QByteArray key = kgbk::encode(name);
        // A function called twice is recorded once.
        if (!names->FindValue(key))
            names->Add(key, 0);
        TIntf<TKQYCustomFunction> placeholder = TIntf<TKQYCustomFunction>::Share(
            TVastoRefCntIntfObject::New<TKQYCustomFunction>(name, false, uint8_t(12), -1, nullptr, QString(), QString()));
        TIntf<IKXPDataTypeCenter> center = TIntf<IKXPDataTypeCenter>::Adopt(TKQYParser::ExpressionEngine()->dataTypeCenter());
        placeholder->setDataTypeCenter(center.get());
        // detach hands the reference over to the caller; without it the smart pointer would
        // release the placeholder when this method returns.
        function = static_cast<IKXPFunction *>(placeholder.detach());
    }
};

} // namespace

QString TKQYVarCodeAnalyzer::RenameWords(const QString &text, const TKQYRenameMap *map)
{
    if (!map)
        KQYAssertionFailure(__LINE__);
    if (KQYTrim(text).isEmpty() || map->Count() == 0)
        return text;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    TWordReplacer replacer(map);
    parser->replaceTokens(&replacer, 0);
    return parser->text();
}

QString TKQYVarCodeAnalyzer::ReplaceVariableWords(const QString &text, const TKQYVariableValues &values)
{
    if (!text.contains(QLatin1Char('@')) || values.Count() == 0)
        return text;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    parser->setStopChar('@');
    TVariableReplacer replacer(values);
    parser->replaceTokens(&replacer, 0);
    return parser->text();
}

void TKQYVarCodeAnalyzer::CollectFunctionCalls(const QString &text, TKQYNameTable *names)
{
    if (!names)
        KQYAssertionFailure(__LINE__);
    if (text.isEmpty())
        return;
    TIntf<IKXPParser> parser = TIntf<IKXPParser>::Adopt(TKQYParser::ExpressionEngine()->createParser());
    TFunctionCollector collector;
    // names travels through the parser as the context pointer and comes back in onQueryFunction,
    // which casts it to TKQYNameTable, so no other type may be passed here.
    parser->setExpression(MaskBracketedNames(text), nullptr, nullptr, names, nullptr, &collector);
}

void TKQYVarCodeAnalyzer::CollectVariableWords(const QString &text, QStringList *names)
{
    if (!names)
        KQYAssertionFailure(__LINE__);
    if (!text.contains(QLatin1Char('@')))
        return;
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, VastoOption::SkipComments);
    parser->setStopChar('@');
    TVariableCollector collector(names);
    parser->replaceTokens(&collector, 0);
}
