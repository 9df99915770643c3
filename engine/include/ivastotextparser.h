/*
 * Declares a tokenizer that holds one text with a movable position, so the result of a token call
 * depends on the calls made before it, and a replacer interface through which a caller can rewrite
 * tokens.
 */
#pragma once
// Character-level tokenizer interface.
#include "com/kcombase.h"
#include <QString>
#include <QStringList>

// {9CC50FA6-4494-161F-6595-AB8D22BC2562}
constexpr GUID IID_IVastoTextParser = {0x9CC50FA6, 0x4494, 0x161F, {0x65, 0x95, 0xAB, 0x8D, 0x22, 0xBC, 0x25, 0x62}};

// Receives each token of replaceTokens; may change the text in place.
class IVastoTokenReplacer {
public:
    virtual void replaceToken(QString &token, int kind, int32_t argument) = 0;

protected:
    // The replacer is not reference counted and cannot be deleted through this interface, so
    // whoever created it keeps ownership.
    ~IVastoTokenReplacer() = default;
};

struct IVastoTextParser : IUnknown {
    virtual QString nextToken() = 0;
    virtual QString tokenText() = 0;
    virtual QString peekToken() = 0;
    virtual QString currentTokenText() = 0;
    virtual char peekChar() = 0;
    virtual void skipBlanks(bool forward) = 0;
    virtual QString blockBody() = 0;
    virtual bool matchTokens(const QStringList &tokens, bool unused) = 0;
    virtual void replaceTokens(IVastoTokenReplacer *callback, int32_t argument) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;
    virtual uint8_t options() = 0;
    virtual void setOptions(uint8_t options) = 0;
    virtual int32_t offset() = 0;
    virtual void setOffset(int32_t offset) = 0;
    virtual int32_t position() = 0;
    virtual void setPosition(int32_t position) = 0;
    virtual int32_t tokenStart() = 0;
    virtual int32_t tokenEnd() = 0;
    virtual int32_t tokenKind() = 0;
    virtual char stopChar() = 0;
    virtual void setStopChar(char c) = 0;
    virtual QString delimiters() = 0;
    virtual void setDelimiters(const QString &delimiters) = 0;

protected:
    // Being protected, the destructor rules out delete through the interface; clients give up
    // their reference with Release.
    ~IVastoTextParser() = default;
};
