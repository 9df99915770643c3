/*
 * Declares a scanner that steps through expression text, with its option bits and token kinds. A
 * caller sets options, delimiters or a stop character, advances with nextToken and then reads the
 * kind and range of the token it stopped on. The settings are consulted during scanning, so a
 * change takes effect from the next token.
 */
#pragma once
#include "ivastotextparser.h"
#include "kinterfaceobject.h"

namespace VastoOption {
// Single bits to be combined: Parentheses with SkipComments is 17.
enum : uint8_t { Parentheses = 1, Brackets = 2, Braces = 4, Blocks = 8, SkipComments = 16 };
}

namespace VastoToken {
enum : int32_t {
    // None means that no token is current, as after setText, and End that the text is used up;
    // tokenText is empty for both.
    None = 0, End = 1, LineComment = 2, BlockComment = 3, BeginBlock = 4, TryBlock = 5,
    ParenGroup = 6, BraceGroup = 7, Integer = 8, Float = 9, Boolean = 10, SingleQuoted = 11,
    DoubleQuoted = 12, BracketGroup = 13, Delimiter = 14, Word = 15
};
}

// A line comment runs through the first line break from position from on: CR LF, CR or LF
// (Windows, old Mac or Unix files). The position just after it, or the text's length.
int lineCommentEnd(const QString &text, int from);

class CVastoTextParser : public KInterfaceObject, public IVastoTextParser {
public:
    CVastoTextParser(const QString &text, uint8_t options);

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString nextToken() override;
    QString tokenText() override;
    QString peekToken() override;
    QString currentTokenText() override;
    char peekChar() override;
    void skipBlanks(bool forward) override;
    QString blockBody() override;
    bool matchTokens(const QStringList &tokens, bool unused) override;
    void replaceTokens(IVastoTokenReplacer *callback, int32_t argument) override;
    QString text() override { return m_text; }
    void setText(const QString &text) override;
    uint8_t options() override { return m_options; }
    void setOptions(uint8_t options) override { m_options = options; }
    int32_t offset() override { return m_offset; }
    void setOffset(int32_t offset) override { m_offset = offset; }
    int32_t position() override { return m_position; }
    void setPosition(int32_t position) override;
    // The offset shifts only the reported token range: with 10, a token at 2 to 3 is given as 12
    // to 13, while position and setPosition stay relative to the text.
    int32_t tokenStart() override { return m_tokenStart + m_offset; }
    int32_t tokenEnd() override { return m_tokenEnd + m_offset; }
    int32_t tokenKind() override { return m_tokenKind; }
    char stopChar() override { return m_stopChar; }
    void setStopChar(char c) override { m_stopChar = c; }
    QString delimiters() override { return m_delimiters; }
    void setDelimiters(const QString &delimiters) override { m_delimiters = delimiters; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Holds the scan state but not the text, so it fits only while the text is unchanged.
    struct Saved {
        int32_t position, tokenStart, tokenEnd, tokenKind;
    };
    Saved save() const { return {m_position, m_tokenStart, m_tokenEnd, m_tokenKind}; }
    void restore(const Saved &s);
    bool isBlank(int i) const;
    bool endsWord(int i) const;
    void scan();
    void scanBlock();
    void passQuoted(QChar quote);
    void passGroup(QChar open, QChar close);
    QString rawText() const;

    QString m_text;
    uint8_t m_options;
    // Must equal the size of m_text, as the scan loops use it as their bound; setText and
    // replaceTokens update both.
    int32_t m_length;
    int32_t m_offset = 0;
    int32_t m_position = 0;
    int32_t m_tokenStart = 0;
    // Index of the token's last character, not one past it.
    int32_t m_tokenEnd = 0;
    int32_t m_tokenKind = VastoToken::None;
    // 0 turns the word filter in nextToken off.
    char m_stopChar = 0;
    QString m_delimiters;
};

CVastoTextParser *createTextParser(const QString &text, uint8_t options);
CVastoTextParser *createTextParser(const QString &text, bool parenGroups, bool bracketGroups, bool blocks,
                                   bool skipComments);
