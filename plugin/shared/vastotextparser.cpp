/*
 * Adapts the engine's tokenizer to callers that pass GBK bytes and count positions from 1.
 * CreateTextParser decodes the text before scanning, so positions count characters, not bytes, and
 * the overrides shift the engine's 0-based values by one. Scanning itself stays with the base
 * class.
 */
#include "shared/vastotextparser.h"

#include "vasto/vastoclasses.h"
#include "text/kgbkcodec.h"

void RaiseKTBError(const QString &message, int code)
{
    throw EKTBException(message, code);
}

QString VastoTextParserDefaults::Delimiters()
{
    // The full stop, between "-" and "/" in ASCII, is left out of the set.
    QString set = QStringLiteral("\"%");
    for (char c = '\''; c <= '-'; ++c)
        set += QLatin1Char(c);
    set += QLatin1Char('/');
    for (char c = ':'; c <= '>'; ++c)
        set += QLatin1Char(c);
    set += QStringLiteral("[]^");
    for (char c = '{'; c <= '}'; ++c)
        set += QLatin1Char(c);
    return set;
}

TVastoTextParser::TVastoTextParser(const QString &text, uint8_t options) : CVastoTextParser(text, options)
{
    setDelimiters(VastoTextParserDefaults::Delimiters());
}

int32_t TVastoTextParser::Bound(int32_t zeroBased)
{
    const int32_t kind = tokenKind();
    // The base position is asked for by name, since the override adds 1 and would not be 0 at the
    // start. Before the first token the bounds stay 0; afterwards a token at index 0 reports 1.
    if (kind == VastoToken::None && CVastoTextParser::position() == 0)
        return zeroBased;
    return zeroBased + 1;
}

bool TVastoTextParser::matchTokens(const QStringList &words, bool keep)
{
    if (!CVastoTextParser::matchTokens(words, false))
        return false;
    // The engine's match always restores; read the words again to keep the new position.
    if (keep)
        for (int i = 0; i < words.size(); ++i)
            nextToken();
    return true;
}

QString TVastoTextParser::PrevToken()
{
    VastoAssertionFailure("VastoTextParser", 654);
}

QString TVastoTextParser::PeekPrevToken()
{
    VastoAssertionFailure("VastoTextParser", 654);
}

QByteArray TVastoTextParser::NextToken8()
{
    return kgbk::encode(nextToken());
}

HRESULT TVastoTextParser::_QueryInterface(REFIID iid, void **out)
{
    // Only the plug-in's identifier is answered here; the engine's class decides on the rest.
    if (iid == IID_IVastoTextParserPlugin) {
        AddRef();
        *out = static_cast<IVastoTextParser *>(this);
        return S_OK;
    }
    return CVastoTextParser::_QueryInterface(iid, out);
}

TIntf<TVastoTextParser> CreateTextParser(const QByteArray &text, uint8_t options)
{
    return TIntf<TVastoTextParser>::Share(new TVastoTextParser(kgbk::decode(text), options));
}
