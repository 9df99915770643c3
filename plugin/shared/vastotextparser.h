#pragma once
// The plug-in's tokenizer is the engine's (same scanner, same token kinds and options); what
// differs is kept here: the interface identifier it answers, its default delimiter set, 1-based
// positions, the 8-bit texts it is handed, the unsupported backward reads and the keep flag of
// MatchWords. And the exception the model-level utilities raise with a code.
#include "expr/kvastotextparser.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QStringList>

class EKTBException : public EVastoError {
public:
    EKTBException(const QString &message, int code) : EVastoError(message), m_code(code) {}
    int Code() const { return m_code; }

private:
    int m_code;
};

[[noreturn]] void RaiseKTBError(const QString &message, int code);

// {C833F4C2-8F99-465D-9FEE-E2B1ABCBFC88}
constexpr GUID IID_IVastoTextParserPlugin = {0xC833F4C2, 0x8F99, 0x465D, {0x9F, 0xEE, 0xE2, 0xB1, 0xAB, 0xCB, 0xFC, 0x88}};

namespace VastoTextParserDefaults {
// The double quote, "%", "'" to "-", "/", ":" to ">", both square brackets, "^", "{" to "}".
QString Delimiters();
} // namespace VastoTextParserDefaults

// Positions (Position, SetPosition, TokenStart, TokenEnd) count characters from 1. A text is
// 8-bit GBK: a double-byte character is one character.
class TVastoTextParser : public CVastoTextParser {
public:
    TVastoTextParser(const QString &text, uint8_t options);

    int32_t position() override { return CVastoTextParser::position() + 1; }
    void setPosition(int32_t position) override { CVastoTextParser::setPosition(position - 1); }
    int32_t tokenStart() override { return Bound(CVastoTextParser::tokenStart()); }
    int32_t tokenEnd() override { return Bound(CVastoTextParser::tokenEnd()); }
    bool matchTokens(const QStringList &words, bool keep) override;

    // Backward reads are not supported; both raise the assertion failure.
    [[noreturn]] QString PrevToken();
    [[noreturn]] QString PeekPrevToken();
    QByteArray NextToken8();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Bounds are 0 after SetText and at the start; otherwise 1-based.
    int32_t Bound(int32_t zeroBased);
};

// A new tokenizer with the default delimiters and no stop character.
TIntf<TVastoTextParser> CreateTextParser(const QByteArray &text, uint8_t options);
