/*
 * Cuts expression text into tokens on demand. nextToken drives the work: scan skips blanks and
 * classifies one token by its first character, scanBlock may widen it to a whole Begin or Try
 * block, and the stop character or comment option decides whether to read on. The steps share
 * m_position and the start, end and kind of the current token; after a scan the end is inclusive
 * and the position is one past it. Lookahead calls save these four values and put them back, while
 * replaceTokens edits the text during the walk and shifts position and end to match.
 */
#include "kvastotextparser.h"

namespace {
// The dot is absent, so T1.Name scans as one word, while a quote ends a word that runs into it.
const QString kDefaultDelimiters = QStringLiteral("(){}[];,:|><=+-*/%^'\"");

// Both start and end are inclusive. The length is compared first, so End matches end but not
// Ending.
bool wordIs(const QString &text, int start, int end, const char *word)
{
    const int n = int(qstrlen(word));
    return end - start + 1 == n && QStringRef(&text, start, n).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}
} // namespace

CVastoTextParser::CVastoTextParser(const QString &text, uint8_t options)
    : m_text(text), m_options(options), m_length(text.size()), m_delimiters(kDefaultDelimiters)
{
}

CVastoTextParser *createTextParser(const QString &text, uint8_t options)
{
    return new CVastoTextParser(text, options);
}

CVastoTextParser *createTextParser(const QString &text, bool parenGroups, bool bracketGroups, bool blocks,
                                   bool skipComments)
{
    // Braces cannot be requested here, so {...} is reported as a block comment until setOptions
    // adds that bit.
    uint8_t options = 0;
    if (parenGroups)
        options |= VastoOption::Parentheses;
    if (bracketGroups)
        options |= VastoOption::Brackets;
    if (blocks)
        options |= VastoOption::Blocks;
    if (skipComments)
        options |= VastoOption::SkipComments;
    return new CVastoTextParser(text, options);
}

HRESULT CVastoTextParser::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IVastoTextParser) {
        AddRef();
        *out = static_cast<IVastoTextParser *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CVastoTextParser::restore(const Saved &s)
{
    m_position = s.position;
    m_tokenStart = s.tokenStart;
    m_tokenEnd = s.tokenEnd;
    m_tokenKind = s.tokenKind;
}

int lineCommentEnd(const QString &text, int from)
{
    const int n = text.size();
    for (int i = qMax(from, 0); i < n; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n'))
            return i + 1;
        // CR LF counts as one break: for //a, CR, LF, b and from = 2, the CR is at 3 and the
        // result is 5, the index of b.
        if (c == QLatin1Char('\r'))
            return i + 1 < n && text.at(i + 1) == QLatin1Char('\n') ? i + 2 : i + 1;
    }
    return n;
}

bool CVastoTextParser::isBlank(int i) const
{
    const ushort c = m_text.at(i).unicode();
    if (c <= 32)
        return true;
    if (c < 256)
        return c >= 128; // Latin-1 upper half counts as blank
    // Letters of other scripts (Chinese names) belong to words; anything else separates.
    return !m_text.at(i).isLetterOrNumber();
}

bool CVastoTextParser::endsWord(int i) const
{
    return isBlank(i) || m_delimiters.contains(m_text.at(i));
}

void CVastoTextParser::passQuoted(QChar quote)
{
    // m_position is at the opening quote.
    ++m_position;
    while (m_position < m_length) {
        if (m_text.at(m_position) == quote) {
            // A doubled single quote is part of the text, so 'it''s' is one token; double quotes
            // have no such escape. Without a closing quote the position ends at the text's length.
            if (quote == QLatin1Char('\'') && m_position + 1 < m_length && m_text.at(m_position + 1) == quote) {
                m_position += 2;
                continue;
            }
            ++m_position;
            return;
        }
        ++m_position;
    }
}

void CVastoTextParser::passGroup(QChar open, QChar close)
{
    // m_position is at the opening bracket.
    int depth = 0;
    // The first character read is the opening bracket, which raises depth to 1. Only this one pair
    // is counted, and an unclosed group runs to the end of the text.
    while (m_position < m_length) {
        const QChar c = m_text.at(m_position);
        // Quoted text is stepped over whole, so the inner bracket of (a')'b) leaves the depth
        // alone.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            passQuoted(c);
            continue;
        }
        ++m_position;
        if (c == open) {
            ++depth;
        } else if (c == close) {
            if (--depth == 0)
                return;
        }
    }
}

void CVastoTextParser::skipBlanks(bool forward)
{
    if (forward) {
        if (m_position < 0)
            m_position = 0;
        while (m_position < m_length && isBlank(m_position))
            ++m_position;
        if (m_position >= m_length) {
            m_position = m_tokenStart = m_tokenEnd = m_length;
            m_tokenKind = VastoToken::End;
        } else {
            // None retires the old token: start and end still hold its range, but rawText returns
            // nothing until scan sets a new kind.
            m_tokenKind = VastoToken::None;
        }
        return;
    }
    // Going back, the position lands on the nearest non-blank character, not after it: in ab
    // followed by two blanks, position 4 is clamped to 3 and ends at 1.
    int i = qMin(m_position, m_length - 1);
    while (i >= 0 && isBlank(i))
        --i;
    if (i < 0)
        m_position = m_tokenStart = m_tokenEnd = 0;
    else
        m_position = i;
    m_tokenKind = VastoToken::None;
}

// The order of the branches matters: quotes, groups and comments begin with characters that are
// default delimiters too, so they are tested before the delimiter branch. Each branch consumes at
// least one character, so repeated calls reach End.
void CVastoTextParser::scan()
{
    skipBlanks(true);
    if (m_tokenKind == VastoToken::End)
        return;
    m_tokenStart = m_position;
    const QChar c = m_text.at(m_position);
    // At the last character this is a null QChar, so a lone slash there is not taken for a
    // comment.
    const QChar next = m_position + 1 < m_length ? m_text.at(m_position + 1) : QChar();
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.')) {
        // 12 is an Integer, while 12.5 and .5 are Float, as a dot anywhere clears the flag.
        bool integer = c != QLatin1Char('.');
        ++m_position;
        while (m_position < m_length) {
            const QChar d = m_text.at(m_position);
            if (d == QLatin1Char('.'))
                integer = false;
            else if (!((d >= QLatin1Char('0') && d <= QLatin1Char('9')) || d == QLatin1Char('E') || d == QLatin1Char('e')))
                break;
            ++m_position;
        }
        m_tokenKind = integer ? VastoToken::Integer : VastoToken::Float;
    } else if (c == QLatin1Char('\'')) {
        passQuoted(c);
        m_tokenKind = VastoToken::SingleQuoted;
    } else if (c == QLatin1Char('"')) {
        const int close = m_text.indexOf(QLatin1Char('"'), m_position + 1);
        m_position = close < 0 ? m_length : close + 1;
        m_tokenKind = VastoToken::DoubleQuoted;
    } else if (c == QLatin1Char('(') && (m_options & VastoOption::Parentheses)) {
        // With the option off, the bracket falls through to the delimiter test and its contents
        // come out as separate tokens.
        passGroup(QLatin1Char('('), QLatin1Char(')'));
        m_tokenKind = VastoToken::ParenGroup;
    } else if (c == QLatin1Char('[') && (m_options & VastoOption::Brackets)) {
        passGroup(QLatin1Char('['), QLatin1Char(']'));
        m_tokenKind = VastoToken::BracketGroup;
    } else if (c == QLatin1Char('{')) {
        passGroup(QLatin1Char('{'), QLatin1Char('}'));
        // The braces are consumed as a unit whatever the options say. The bit only picks the kind,
        // and as a comment the token can be dropped by SkipComments.
        m_tokenKind = (m_options & VastoOption::Braces) ? VastoToken::BraceGroup : VastoToken::BlockComment;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
        m_position = lineCommentEnd(m_text, m_position + 2);
        m_tokenKind = VastoToken::LineComment;
    } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        const int close = m_text.indexOf(QLatin1String("*/"), m_position + 2);
        m_position = close < 0 ? m_length : close + 2;
        m_tokenKind = VastoToken::BlockComment;
    } else if (m_delimiters.contains(c)) {
        ++m_position;
        m_tokenKind = VastoToken::Delimiter;
    } else {
        while (m_position < m_length) {
            const QChar d = m_text.at(m_position);
            // Tested before endsWord because [ is itself a default delimiter. With Brackets on,
            // T[Sub Total].X stays one word, blank included; with it off, the word ends after T.
            if (d == QLatin1Char('[') && (m_options & VastoOption::Brackets)) {
                passGroup(QLatin1Char('['), QLatin1Char(']'));
                continue;
            }
            if (d == QLatin1Char('{') && (m_options & VastoOption::Braces)) {
                passGroup(QLatin1Char('{'), QLatin1Char('}'));
                continue;
            }
            if (endsWord(m_position))
                break;
            ++m_position;
        }
        m_tokenKind = VastoToken::Word;
        // m_tokenEnd still belongs to the previous token here, so the word's end is taken from the
        // position.
        if (wordIs(m_text, m_tokenStart, m_position - 1, "TRUE") || wordIs(m_text, m_tokenStart, m_position - 1, "FALSE"))
            m_tokenKind = VastoToken::Boolean;
    }
    // For two blanks followed by ab+1, the start is 2, the position 4 and the end 3.
    m_tokenEnd = m_position - 1;
}

// Widens a Begin or Try that was just scanned up to its matching End, and leaves other tokens as
// they are. It walks with scan, so an End inside quotes or a comment is not counted.
void CVastoTextParser::scanBlock()
{
    int kind;
    if (wordIs(m_text, m_tokenStart, m_tokenEnd, "Begin"))
        kind = VastoToken::BeginBlock;
    else if (wordIs(m_text, m_tokenStart, m_tokenEnd, "Try"))
        kind = VastoToken::TryBlock;
    else
        return;
    const int start = m_tokenStart;
    int depth = 1;
    // In Begin a Begin b End End the depth goes 1, 2, 1 and the last End stops the loop. If the
    // text runs out first, the block extends to its end and the following call reports End.
    for (;;) {
        scan();
        if (m_tokenKind == VastoToken::End)
            break;
        if (m_tokenKind != VastoToken::Word)
            continue;
        if (wordIs(m_text, m_tokenStart, m_tokenEnd, "Begin") || wordIs(m_text, m_tokenStart, m_tokenEnd, "Try")) {
            ++depth;
        } else if (wordIs(m_text, m_tokenStart, m_tokenEnd, "End")) {
            if (depth == 1)
                break;
            --depth;
        }
    }
    m_tokenStart = start;
    m_tokenEnd = m_position - 1;
    m_tokenKind = kind;
}

QString CVastoTextParser::rawText() const
{
    if (m_tokenKind == VastoToken::None || m_tokenKind == VastoToken::End)
        return QString();
    return m_text.mid(m_tokenStart, m_tokenEnd - m_tokenStart + 1);
}

QString CVastoTextParser::nextToken()
{
    for (;;) {
        scan();
        // Blocks are formed before the filters below, so words inside one are not compared with
        // the stop character.
        if (m_options & VastoOption::Blocks)
            scanBlock();
        if (m_tokenKind == VastoToken::End)
            break;
        // With a stop character, all but words beginning with it are passed over: for @, the text
        // x = @p + 1 yields @p and then the end. The comparison is case-sensitive.
        if (m_stopChar != 0) {
            if (m_tokenKind == VastoToken::Word && m_text.at(m_tokenStart) == QLatin1Char(m_stopChar))
                break;
            continue;
        }
        if ((m_options & VastoOption::SkipComments) &&
            (m_tokenKind == VastoToken::LineComment || m_tokenKind == VastoToken::BlockComment))
            continue;
        break;
    }
    return rawText();
}

QString CVastoTextParser::tokenText()
{
    return rawText();
}

// Looks ahead with scan alone, so the result can differ from nextToken: comments are returned, the
// stop character is ignored, and a block yields just its opening word.
QString CVastoTextParser::peekToken()
{
    const Saved s = save();
    scan();
    const QString t = rawText();
    restore(s);
    return t;
}

QString CVastoTextParser::currentTokenText()
{
    const Saved s = save();
    const QString t = rawText();
    restore(s);
    return t;
}

char CVastoTextParser::peekChar()
{
    int i = qMax(m_position, 0);
    while (i < m_length && isBlank(i))
        ++i;
    if (i >= m_length)
        return 0;
    const ushort c = m_text.at(i).unicode();
    // 0 stands for a non-ASCII character as well as for the end, so it does not prove that the
    // text is used up.
    return c < 128 ? char(c) : 0;
}

// Needs a BeginBlock as the current token, which nextToken produces with Blocks on; a Try block
// gives an empty string.
QString CVastoTextParser::blockBody()
{
    if (m_tokenKind != VastoToken::BeginBlock)
        return QString();
    const Saved s = save();
    // Skips the five letters of Begin. This moves the shared state, hence the restore before
    // returning.
    m_position = s.tokenStart + 5;
    skipBlanks(true);
    const int bodyStart = m_position;
    // The closing word is the last three characters of the block.
    int i = s.tokenEnd;
    if (wordIs(m_text, s.tokenEnd - 2, s.tokenEnd, "End"))
        i = s.tokenEnd - 3;
    // For Begin x End the body starts at 6 and i goes from 7 back to 6, leaving x. For Begin End,
    // i is 5, below the start, and the body is empty.
    while (i >= bodyStart && isBlank(i))
        --i;
    const QString body = i >= bodyStart ? m_text.mid(bodyStart, i - bodyStart + 1) : QString();
    restore(s);
    return body;
}

// Tests whether the coming tokens equal the list, ignoring case, and restores the state whether it
// matches, fails or throws. It reads through nextToken, so options and stop character apply; an
// empty list matches.
bool CVastoTextParser::matchTokens(const QStringList &tokens, bool)
{
    const Saved s = save();
    bool ok = true;
    try {
        for (const QString &want : tokens) {
            const QString got = nextToken();
            // The End test keeps an empty entry in the list from matching the end of the text.
            if (m_tokenKind == VastoToken::End || got.compare(want, Qt::CaseInsensitive) != 0) {
                ok = false;
                break;
            }
        }
    } catch (...) {
        restore(s);
        throw;
    }
    restore(s);
    return ok;
}

// Walks the text from its start, offering the callback each token that nextToken lets through; the
// caller's earlier position is lost.
void CVastoTextParser::replaceTokens(IVastoTokenReplacer *callback, int32_t argument)
{
    if (!callback)
        return;
    setPosition(0);
    for (;;) {
        QString token = nextToken();
        if (m_tokenKind == VastoToken::End)
            break;
        const QString before = token;
        callback->replaceToken(token, m_tokenKind, argument);
        if (token != before) {
            m_text = m_text.left(m_tokenStart) + token + m_text.mid(m_tokenEnd + 1);
            const int delta = token.size() - before.size();
            m_length = m_text.size();
            // Moves past the replacement so that it is not scanned again: turning a into xyz in
            // a+b gives delta 2, and the position goes from 1 to 3, where the plus now stands.
            m_position += delta;
            m_tokenEnd += delta;
        }
    }
}

// Resets the scan state, but options, offset, delimiters and stop character carry over to the new
// text.
void CVastoTextParser::setText(const QString &text)
{
    m_text = text;
    m_length = text.size();
    m_tokenKind = VastoToken::None;
    m_position = m_tokenStart = m_tokenEnd = 0;
}

void CVastoTextParser::setPosition(int32_t position)
{
    // Tested first, so that in an empty text position 0 already means End.
    if (position >= m_length) {
        m_position = m_tokenStart = m_tokenEnd = m_length;
        m_tokenKind = VastoToken::End;
    } else if (position <= 0) {
        m_position = m_tokenStart = m_tokenEnd = 0;
        m_tokenKind = VastoToken::None;
    } else {
        m_position = position;
        m_tokenKind = VastoToken::None;
    }
}
