#include "ksecretmask.h"

#include <QByteArray>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

// A plain scan, no regular expression: the process's last messages come from destructors that
// run at exit (a lock file that cannot be removed), when the expression engine's own per-thread
// storage is already gone.

namespace ksecret {

namespace {

const QLatin1String kHidden("***");

// How many decoded readings of one text are scanned beside the text itself, and how deep their
// decodings nest ("%2570" is "p" read twice).
const int kMostViews = 8;
const int kDeepestView = 3;
// How far an object or element around a "name" member is looked for.
const int kScopeReach = 4096;

struct Range {
    int from;
    int to;
};

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool isWideLetter(QChar c) { return c.unicode() >= 0x80 && c.isLetter(); }

// Letters of any script, digits and "_-." make a name: "X-Api-Key", "user.pwd2", "用户密码".
bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    return isAsciiLetter(c) || isDigit(c) || u == '_' || u == '-' || u == '.' || isWideLetter(c);
}

bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }
bool isBlank(QChar c) { return c.isSpace() && !isLineEnd(c); }
bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// The last letters of a name, lower case, in order; digits and "_-." left out, so that
// "access_token", "LoginToken" and "3Ftoken" all end in "token".
struct Letters {
    enum { Held = 40 };
    char16_t tail[Held];
    int size = 0;
    bool whole = true; // every letter of the name is held

    bool endsWith(std::u16string_view s) const
    {
        const int n = int(s.size());
        return n <= size && tail[size - 1] == s.back() &&
               std::char_traits<char16_t>::compare(tail + size - n, s.data(), size_t(n)) == 0;
    }
    bool is(std::u16string_view s) const { return whole && int(s.size()) == size && endsWith(s); }
    template <size_t N>
    bool isOneOf(const std::u16string_view (&names)[N]) const
    {
        return std::any_of(std::begin(names), std::end(names), [this](std::u16string_view s) { return is(s); });
    }
    template <size_t N>
    bool endsWithOneOf(const std::u16string_view (&names)[N]) const
    {
        return std::any_of(std::begin(names), std::end(names), [this](std::u16string_view s) { return endsWith(s); });
    }
};

Letters lettersOf(const QString &t, int from, int to)
{
    Letters l;
    char16_t reversed[Letters::Held];
    for (int i = to - 1; i >= from; --i) {
        const QChar c = t.at(i);
        if (!isAsciiLetter(c) && !isWideLetter(c))
            continue;
        if (l.size == Letters::Held) {
            l.whole = false;
            break;
        }
        reversed[l.size++] = isAsciiLetter(c) ? char16_t(c.unicode() | 0x20) : char16_t(c.unicode());
    }
    std::reverse_copy(reversed, reversed + l.size, l.tail);
    return l;
}

enum class Kind { None, Value, QueryKey, Authorization, Cookie, Bearer, Basic };

using namespace std::literals;

// The ends of a secret's name, and the names that are a secret's whole.
const std::u16string_view kSecretEnds[] = {
    u"token"sv, u"password"sv, u"passwd"sv, u"pwd"sv, u"pass"sv, u"passphrase"sv, u"passcode"sv, u"secret"sv,
    u"sessionid"sv, u"sessid"sv, u"apikey"sv, u"accesskey"sv, u"secretkey"sv, u"privatekey"sv, u"clientkey"sv,
    u"appkey"sv, u"authkey"sv, u"signkey"sv, u"signingkey"sv, u"sessionkey"sv, u"encryptionkey"sv,
    u"licensekey"sv, u"licencekey"sv, u"密码"sv, u"口令"sv, u"密钥"sv, u"秘钥"sv, u"令牌"sv};
const std::u16string_view kSecretNames[] = {u"sid"sv, u"session"sv};
// A member that names another one's meaning: {"name":"password","value":"..."}.
const std::u16string_view kNamingMembers[] = {u"name"sv, u"key"sv, u"field"sv, u"param"sv, u"parameter"sv,
                                              u"type"sv, u"prop"sv, u"property"sv, u"attribute"sv, u"attr"sv,
                                              u"id"sv, u"label"sv};
const std::u16string_view kValueMembers[] = {u"value"sv, u"val"sv, u"content"sv, u"data"sv, u"text"sv};
// Words before "name:...@host" that make it no address's user information.
const std::u16string_view kNoUsers[] = {u"mailto"sv, u"sip"sv, u"sips"sv, u"tel"sv, u"xmpp"sv, u"im"sv,
                                        u"pres"sv, u"news"sv, u"urn"sv, u"from"sv, u"to"sv, u"cc"sv, u"bcc"sv,
                                        u"replyto"sv, u"sender"sv, u"email"sv, u"mail"sv, u"user"sv,
                                        u"username"sv, u"account"sv, u"login"sv};

Kind kindOf(const Letters &l)
{
    if (l.size == 0)
        return Kind::None;
    if (l.is(u"bearer"sv))
        return Kind::Bearer;
    if (l.is(u"basic"sv))
        return Kind::Basic;
    if (l.endsWith(u"authorization"sv))
        return Kind::Authorization;
    if (l.endsWith(u"cookie"sv))
        return Kind::Cookie;
    if (l.endsWithOneOf(kSecretEnds) || l.isOneOf(kSecretNames))
        return Kind::Value;
    // A bare "key" is a lookup's key in most texts; in an address's query it is an API key.
    if (l.is(u"key"sv))
        return Kind::QueryKey;
    return Kind::None;
}

bool namesAMember(const Letters &l) { return l.size > 0 && l.isOneOf(kNamingMembers); }
bool isValueMember(const Letters &l) { return l.size > 0 && l.isOneOf(kValueMembers); }
bool isNoUser(const Letters &l) { return l.size > 0 && l.isOneOf(kNoUsers); }

// Text as the scan reads it: the text itself, or it with one more layer of percent-encoding, XML
// entities or JSON string escapes undone. Each character knows the span of the text it came from,
// so what is hidden in a decoded reading is hidden in the text.
struct View {
    QString text;
    std::vector<int> start; // empty for the text itself
    std::vector<int> end;
    int depth = 0;

    int originalStart(int i) const { return start.empty() ? i : start[size_t(i)]; }
    int originalEnd(int i) const { return end.empty() ? i + 1 : end[size_t(i)]; }
};

// Builds a decoded reading of `parent`; `decodeAt` reads one encoded unit at a position, appending
// what it stands for and returning its length, or 0 where none starts.
template <typename DecodeAt>
View decoded(const View &parent, DecodeAt decodeAt)
{
    View v;
    v.depth = parent.depth + 1;
    const QString &t = parent.text;
    const int n = t.size();
    v.text.reserve(n);
    v.start.reserve(size_t(n));
    v.end.reserve(size_t(n));
    QString unit;
    for (int i = 0; i < n;) {
        unit.clear();
        const int length = decodeAt(t, i, unit);
        if (length == 0) {
            v.text += t.at(i);
            v.start.push_back(parent.originalStart(i));
            v.end.push_back(parent.originalEnd(i));
            ++i;
            continue;
        }
        for (const QChar c : qAsConst(unit)) {
            v.text += c;
            v.start.push_back(parent.originalStart(i));
            v.end.push_back(parent.originalEnd(i + length - 1));
        }
        i += length;
    }
    return v;
}

int percentByte(const QString &t, int i)
{
    if (i + 2 >= t.size() || t.at(i) != QLatin1Char('%'))
        return -1;
    const int high = hexValue(t.at(i + 1));
    const int low = hexValue(t.at(i + 2));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// "%70" is "p"; the bytes of one UTF-8 character ("%E5%AF%86") are read together.
int percentAt(const QString &t, int i, QString &unit)
{
    const int lead = percentByte(t, i);
    if (lead < 0)
        return 0;
    int more = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        more = 1;
    else if (lead >= 0xE0 && lead <= 0xEF)
        more = 2;
    else if (lead >= 0xF0 && lead <= 0xF4)
        more = 3;
    if (more > 0) {
        QByteArray bytes(1, char(lead));
        for (int k = 1; k <= more; ++k) {
            const int b = percentByte(t, i + 3 * k);
            if (b < 0x80 || b > 0xBF)
                break;
            bytes += char(b);
        }
        if (bytes.size() == more + 1) {
            const QString decodedChar = QString::fromUtf8(bytes);
            if (!decodedChar.contains(QChar::ReplacementCharacter)) {
                unit = decodedChar;
                return 3 * (more + 1);
            }
        }
    }
    unit = QChar(ushort(lead));
    return 3;
}

// "&lt;", "&quot;", "&#112;", "&#x70;".
int entityAt(const QString &t, int i, QString &unit)
{
    if (t.at(i) != QLatin1Char('&'))
        return 0;
    const int semicolon = t.indexOf(QLatin1Char(';'), i + 1);
    if (semicolon < 0 || semicolon - i > 10)
        return 0;
    const QStringRef name = t.midRef(i + 1, semicolon - i - 1);
    static const struct {
        const char *name;
        char c;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto &e : named) {
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            unit = QChar(QLatin1Char(e.c));
            return semicolon - i + 1;
        }
    }
    if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
        return 0;
    const bool hex = name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X');
    uint code = 0;
    const int first = hex ? 2 : 1;
    if (first >= name.size())
        return 0;
    for (int k = first; k < name.size(); ++k) {
        const int d = hex ? hexValue(name.at(k)) : (isDigit(name.at(k)) ? name.at(k).unicode() - '0' : -1);
        if (d < 0 || code > 0x10FFFF)
            return 0;
        code = code * (hex ? 16 : 10) + uint(d);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    unit = QString::fromUcs4(&code, 1);
    return semicolon - i + 1;
}

int hex4(const QString &t, int i)
{
    if (i + 4 > t.size())
        return -1;
    int v = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hexValue(t.at(i + k));
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return v;
}

// A JSON string's escapes: "\"", "\\", "\/", "\u0070", "\n".
int escapeAt(const QString &t, int i, QString &unit)
{
    if (t.at(i) != QLatin1Char('\\') || i + 1 >= t.size())
        return 0;
    const ushort c = t.at(i + 1).unicode();
    switch (c) {
    case '"': case '\\': case '/': case '\'':
        unit = QChar(c);
        return 2;
    case 'n':
        unit = QChar(QLatin1Char('\n'));
        return 2;
    case 'r':
        unit = QChar(QLatin1Char('\r'));
        return 2;
    case 't':
        unit = QChar(QLatin1Char('\t'));
        return 2;
    case 'u': {
        const int code = hex4(t, i + 2);
        if (code < 0)
            return 0;
        if (code >= 0xD800 && code <= 0xDBFF && i + 11 < t.size() && t.at(i + 6) == QLatin1Char('\\') &&
            t.at(i + 7) == QLatin1Char('u')) {
            const int low = hex4(t, i + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit = QString(QChar(ushort(code))) + QChar(ushort(low));
                return 12;
            }
        }
        unit = QChar(ushort(code));
        return 6;
    }
    default:
        return 0;
    }
}

// "\u0070" alone: a string's other escapes stay, so that its quotes still end where they did.
int unicodeEscapeAt(const QString &t, int i, QString &unit)
{
    if (i + 1 >= t.size() || t.at(i + 1) != QLatin1Char('u'))
        return 0;
    return escapeAt(t, i, unit);
}

template <typename DecodeAt>
bool decodes(const QString &t, QChar lead, DecodeAt decodeAt)
{
    QString unit;
    for (int i = t.indexOf(lead); i >= 0; i = t.indexOf(lead, i + 1))
        if (decodeAt(t, i, unit) > 0)
            return true;
    return false;
}

// One reading's scan: the ranges of secrets it finds, in the text's own positions.
class Scan {
public:
    Scan(const View &view, std::vector<Range> &hidden) : m_view(view), t(view.text), n(view.text.size()), m_hidden(hidden) {}

    void run()
    {
        int i = 0;
        while (i < n) {
            if (!isNameChar(t.at(i))) {
                ++i;
                continue;
            }
            int e = i;
            while (e < n && isNameChar(t.at(e)))
                ++e;
            const int next = atName(i, e);
            // The names inside what was hidden are read too, as a value may hold another
            // secret's name ("Authorization: B --password X"); past a bound of work, as in a
            // text of values nested in values, the scan goes on after what was hidden.
            i = next > e && m_work <= m_budget ? e : qMax(next, e);
        }
    }

private:
    // Option: after a command line's option ("--token=x"), whose value the next option ends.
    enum class Context { Plain, Option, Query, Json, Argument };

    const View &m_view;
    const QString &t;
    const int n;
    std::vector<Range> &m_hidden;
    // The characters hidden so far, each found by a walk over it.
    qint64 m_work = 0;
    // enclosure's walk: how far it went, and the closers of what is open there.
    int m_walked = 0;
    std::vector<QChar> m_open;
    const qint64 m_budget = 8 * qint64(n) + 4096;

    bool at(int i, char c) const { return i >= 0 && i < n && t.at(i) == QLatin1Char(c); }
    bool startsAt(int i, const char *what) const
    {
        const int length = int(qstrlen(what));
        return i >= 0 && i + length <= n && t.midRef(i, length) == QLatin1String(what);
    }

    void hide(int from, int to)
    {
        if (to > from) {
            m_hidden.push_back({m_view.originalStart(from), m_view.originalEnd(to - 1)});
            m_work += to - from;
        }
    }
    // Hidden without the blanks around it, so that lines and indents stay.
    void hideTrimmed(int from, int to)
    {
        while (from < to && t.at(from).isSpace())
            ++from;
        while (to > from && t.at(to - 1).isSpace())
            --to;
        hide(from, to);
    }

    int skipBlanks(int i) const
    {
        while (i < n && isBlank(t.at(i)))
            ++i;
        return i;
    }
    int skipSpace(int i) const
    {
        while (i < n && t.at(i).isSpace())
            ++i;
        return i;
    }
    int lineEnd(int i) const
    {
        while (i < n && !isLineEnd(t.at(i)))
            ++i;
        return i;
    }
    int lineStart(int i) const
    {
        while (i > 0 && !isLineEnd(t.at(i - 1)))
            --i;
        return i;
    }

    // A quote at i: " or ', or one of them escaped as inside a JSON string; its length, 0 if none.
    int quoteAt(int i) const
    {
        if (i < n && isQuote(t.at(i)))
            return 1;
        if (i + 1 < n && t.at(i) == QLatin1Char('\\') && isQuote(t.at(i + 1)))
            return 2;
        return 0;
    }
    // The length of the quote that ends at i (just before i), 0 if none.
    int quoteBefore(int i) const
    {
        if (i < 1 || !isQuote(t.at(i - 1)))
            return 0;
        return i >= 2 && t.at(i - 2) == QLatin1Char('\\') ? 2 : 1;
    }

    // Where a quoted value that starts at `from` ends: its closing quote, escapes honoured;
    // without one, the end of the text.
    int closingQuote(int from, int quoteLength, QChar quote) const
    {
        for (int i = from; i < n; ++i) {
            if (t.at(i) == QLatin1Char('\\')) {
                if (quoteLength == 2 && i + 1 < n && t.at(i + 1) == quote)
                    return i;
                ++i;
                continue;
            }
            if (quoteLength == 1 && t.at(i) == quote)
                return i;
        }
        return n;
    }

    // Past the object or list that opens at `from` (strings in it skipped), or the end of the text.
    int pastBrackets(int from) const
    {
        int depth = 0;
        for (int i = from; i < n; ++i) {
            const QChar c = t.at(i);
            if (c == QLatin1Char('\\')) {
                ++i;
            } else if (isQuote(c)) {
                i = closingQuote(i + 1, 1, c);
            } else if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
                ++depth;
            } else if (c == QLatin1Char('}') || c == QLatin1Char(']')) {
                if (--depth == 0)
                    return i + 1;
            }
        }
        return n;
    }

    bool isPairSeparator(QChar c) const
    {
        return isBlank(c) || c == QLatin1Char(',') || c == QLatin1Char(';') || c == QLatin1Char('&') || c == QLatin1Char('|');
    }

    // Whether another "name=" or "name:" begins after the separators at i: the end of the value
    // before them.
    bool pairStartsAt(int i) const
    {
        int a = i;
        while (a < n && isPairSeparator(t.at(a)))
            ++a;
        a += quoteAt(a);
        const int name = a;
        while (a < n && isNameChar(t.at(a)))
            ++a;
        if (a == name || !(isAsciiLetter(t.at(name)) || isWideLetter(t.at(name)) || t.at(name) == QLatin1Char('_')))
            return false;
        a = skipBlanks(a + quoteAt(a));
        if (a >= n)
            return false;
        const ushort c = t.at(a).unicode();
        if (c == '=')
            return !at(a + 1, '=');
        if (c == ':')
            return !startsAt(a, "://") && !at(a + 1, ':');
        return c == 0xFF1A || c == 0xFF1D; // "：", "＝"
    }

    // Where a name stands in an address's query: "?token=", "&token=".
    bool inQuery(int nameStart) const { return at(nameStart - 1, '?') || at(nameStart - 1, '&'); }

    // What a position stands inside on its line, innermost: a quote ("msg='login password=x
    // failed'") or a bracket ("edit[password=x]"), as the character that closes it; else none.
    // Walked on from where it was last asked, as the scan asks in the text's order.
    QChar enclosure(int at)
    {
        if (at < m_walked) {
            m_walked = lineStart(at);
            m_open.clear();
        }
        while (m_walked < at) {
            const QChar c = t.at(m_walked);
            if (c == QLatin1Char('\\')) {
                // An escape is passed whole, once both its characters are before `at`.
                if (m_walked + 1 >= at)
                    break;
                m_walked += 2;
                continue;
            }
            const bool inQuote = !m_open.empty() && isQuote(m_open.back());
            if (isLineEnd(c)) {
                m_open.clear();
            } else if (isQuote(c)) {
                if (inQuote && m_open.back() == c)
                    m_open.pop_back();
                else if (!inQuote)
                    m_open.push_back(c);
            } else if (!inQuote) {
                const int opening = QStringLiteral("([{").indexOf(c);
                if (opening >= 0)
                    m_open.push_back(QStringLiteral(")]}").at(opening));
                else if (!m_open.empty() && c == m_open.back())
                    m_open.pop_back();
            }
            ++m_walked;
        }
        return m_open.empty() ? QChar() : m_open.back();
    }

    int unquotedEnd(int from, Context context, QChar enclosing = QChar()) const
    {
        int i = from;
        for (; i < n; ++i) {
            const QChar c = t.at(i);
            if (isLineEnd(c))
                break;
            if (context == Context::Argument) {
                // A shell's word: its quoted parts hold blanks.
                if (c.isSpace())
                    break;
                if (isQuote(c)) {
                    i = closingQuote(i + 1, 1, c);
                    if (i >= n)
                        break;
                }
                continue;
            }
            // The quote or bracket the name stood inside ends its value.
            if (!enclosing.isNull() && c == enclosing && (i + 1 >= n || !isNameChar(t.at(i + 1))))
                break;
            if (context == Context::Query) {
                // A query's value holds no blank, "&" or "#" of its own; a quote after it closes
                // what the address stood in.
                if (c.isSpace() || c == QLatin1Char('&') || c == QLatin1Char('#') || c == QLatin1Char('<') || c == QLatin1Char('>'))
                    break;
                if (isQuote(c) && (i + 1 >= n || !isNameChar(t.at(i + 1))))
                    break;
                if (c == QLatin1Char('\\') && i + 1 < n && isQuote(t.at(i + 1)))
                    break;
                continue;
            }
            if (context == Context::Json && (c == QLatin1Char('}') || c == QLatin1Char(']')))
                break;
            if (context == Context::Option && isBlank(c) && i + 2 < n &&
                ((t.at(i + 1) == QLatin1Char('-') && (isAsciiLetter(t.at(i + 2)) || t.at(i + 2) == QLatin1Char('-'))) ||
                 (t.at(i + 1) == QLatin1Char('/') && isAsciiLetter(t.at(i + 2)))))
                break;
            // A run of separators is looked past once, at its first.
            if (isPairSeparator(c) && (i == from || !isPairSeparator(t.at(i - 1))) && pairStartsAt(i))
                break;
        }
        return i;
    }

    // Credentials of one word (Bearer's and Basic's token68: no list of parameters in it).
    bool isOneWord(int from, int to) const
    {
        for (int i = from; i < to; ++i) {
            const QChar c = t.at(i);
            if (c == QLatin1Char(',') || (c == QLatin1Char('=') && i + 1 < to && t.at(i + 1) != QLatin1Char('=')))
                return false;
        }
        return true;
    }

    // Where an Authorization value's credentials begin: past its scheme word ("Bearer ",
    // "Basic "), on the next line where the scheme ends its own.
    int credentialsStart(int from, int end) const
    {
        int e = from;
        while (e < end && isAsciiLetter(t.at(e)))
            ++e;
        if (e == from || e >= end || !t.at(e).isSpace())
            return from;
        const int after = skipSpace(e);
        return after < end ? after : from;
    }

    int hideAuthorization(int from, int openQuote)
    {
        const int credentials = credentialsStart(from, n);
        int end = lineEnd(credentials);
        if (openQuote >= 0) {
            const int close = t.indexOf(t.at(openQuote), credentials);
            if (close >= 0 && close < end)
                end = close;
        }
        int word = credentials;
        while (word < end && !t.at(word).isSpace())
            ++word;
        if (isOneWord(credentials, word))
            end = word;
        hideTrimmed(credentials, end);
        return end;
    }

    // The value that begins at `from`, after a secret's name; where the scan goes on.
    int hideValue(int from, Kind kind, Context context, int openQuote, QChar enclosing = QChar())
    {
        const int quote = quoteAt(from);
        if (context == Context::Argument) {
            const int word = unquotedEnd(from, context);
            const int close = quote == 1 ? closingQuote(from + 1, 1, t.at(from)) : -1;
            if (quote == 1 && close + 1 >= word) {
                hide(from + 1, close);
                return word;
            }
            hide(from, word);
            return word;
        }
        if (quote > 0) {
            const int inside = from + quote;
            const int end = closingQuote(inside, quote, t.at(from + quote - 1));
            hide(kind == Kind::Authorization ? credentialsStart(inside, end) : inside, end);
            return qMin(end + quote, n);
        }
        const QChar c = t.at(from);
        if (c == QLatin1Char('{') || c == QLatin1Char('[')) {
            const int end = pastBrackets(from);
            hide(from, end);
            return end;
        }
        if (kind == Kind::Authorization)
            return hideAuthorization(from, openQuote);
        int end;
        if (kind == Kind::Cookie) {
            end = lineEnd(from);
            if (openQuote >= 0) {
                const int close = t.indexOf(t.at(openQuote), from);
                if (close >= 0 && close < end)
                    end = close;
            }
        } else {
            end = unquotedEnd(from, context, enclosing);
        }
        hideTrimmed(from, end);
        return end;
    }

    bool isSeparator(int i) const
    {
        if (i >= n)
            return false;
        const ushort c = t.at(i).unicode();
        if (c == '=')
            return !at(i + 1, '=');
        if (c == ':')
            return !at(i + 1, ':') && !startsAt(i, "://");
        return c == 0xFF1A || c == 0xFF1D;
    }

    // After the separator at `sep`: where the value begins, on the next line when this one ends
    // first; n when there is none.
    int valueStartAfter(int sep) const
    {
        int s = sep + 1;
        if ((t.at(sep) == QLatin1Char('=') && at(s, '>')) || (t.at(sep) == QLatin1Char(':') && at(s, '=')))
            ++s;
        s = skipBlanks(s);
        if (s < n && isLineEnd(t.at(s)))
            s = skipSpace(s);
        return s;
    }

    // <password>...</password>, <token type="x">...</token>: the element's content.
    int hideElement(int nameStart, int nameEnd)
    {
        int gt = nameEnd;
        while (gt < n && t.at(gt) != QLatin1Char('>')) {
            if (isQuote(t.at(gt)))
                gt = closingQuote(gt + 1, 1, t.at(gt));
            ++gt;
        }
        if (gt >= n || t.at(gt - 1) == QLatin1Char('/'))
            return nameEnd;
        const QString closing = QLatin1String("</") + t.midRef(nameStart, nameEnd - nameStart);
        int close = t.indexOf(closing, gt + 1, Qt::CaseInsensitive);
        if (close < 0)
            close = n;
        hideTrimmed(gt + 1, close);
        return close;
    }

    // The name at [i, e) is a secret's: its value, in whichever form it follows.
    int valueOf(int i, int e, Kind kind)
    {
        // An element: "<password>", not "</password>" nor "<password=".
        if (at(i - 1, '<') && (e >= n || t.at(e).isSpace() || at(e, '>') || at(e, '/')))
            return hideElement(i, e);
        const int quote = quoteBefore(i);
        int a = e;
        bool quotedName = false;
        if (quote > 0 && quoteAt(e) == quote && t.at(e + quote - 1) == t.at(i - 1)) {
            a += quote;
            quotedName = true;
        }
        const int b = skipBlanks(a);
        if (isSeparator(b)) {
            const int from = valueStartAfter(b);
            if (from >= n)
                return n;
            const bool option = t.at(i) == QLatin1Char('-') || (at(i - 1, '/') && (i == 1 || t.at(i - 2).isSpace()));
            const Context context = quotedName && t.at(b) == QLatin1Char(':') ? Context::Json
                                    : inQuery(i)                            ? Context::Query
                                    : option                                ? Context::Option
                                                                            : Context::Plain;
            return hideValue(from, kind, context, quote > 0 && !quotedName ? i - 1 : -1,
                             enclosure(quotedName ? i - quote : i));
        }
        // A command line's option and its argument: "--password X".
        if (t.at(i) == QLatin1Char('-') && b > a && b < n && !isLineEnd(t.at(b)) && t.at(b) != QLatin1Char('-'))
            return hideValue(b, kind, Context::Argument, -1);
        // A path's segment after the secret's: "/logintoken/<token>".
        if (at(i - 1, '/') && a == e && at(e, '/') && e + 1 < n) {
            int end = e + 1;
            while (end < n && !t.at(end).isSpace() && !isQuote(t.at(end)) &&
                   QStringLiteral("/?#&<>\\").indexOf(t.at(end)) < 0)
                ++end;
            hide(e + 1, end);
            return end;
        }
        // A name alone on its line: the value is the next line.
        if (b < n && isLineEnd(t.at(b))) {
            const int lineBegin = lineStart(i - quote);
            if (skipBlanks(lineBegin) == i - quote) {
                const int from = skipSpace(b);
                if (from < n)
                    return hideValue(from, kind, Context::Plain, -1);
            }
        }
        return e;
    }

    // "Bearer <credentials>" and "Basic <base64 of user:password>" without a header's name.
    int bareCredentials(int i, int e, Kind kind)
    {
        if (e >= n || !t.at(e).isSpace())
            return e;
        // Where "bearer" is itself a value ("token_type=bearer"), the credentials would follow on
        // its line.
        int before = i - quoteBefore(i);
        while (before > 0 && isBlank(t.at(before - 1)))
            --before;
        const bool isValue = at(before - 1, '=') || at(before - 1, ':');
        int from = skipBlanks(e);
        if (from < n && isLineEnd(t.at(from))) {
            if (isValue)
                return e;
            from = skipSpace(from);
        }
        int end = from;
        while (end < n && !t.at(end).isSpace() && !isQuote(t.at(end)) && QStringLiteral(",;)]}<>&\\").indexOf(t.at(end)) < 0)
            ++end;
        if (end == from || !isOneWord(from, end))
            return e;
        if (kind == Kind::Basic && !isBasicCredentials(from, end))
            return e;
        hide(from, end);
        return end;
    }

    bool isBasicCredentials(int from, int to) const
    {
        if (to - from < 4)
            return false;
        QByteArray bytes;
        for (int i = from; i < to; ++i) {
            const QChar c = t.at(i);
            if (!(isAsciiLetter(c) || isDigit(c) || c == QLatin1Char('+') || c == QLatin1Char('/') || c == QLatin1Char('=')))
                return false;
            bytes += char(c.unicode());
        }
        const QByteArray::FromBase64Result decodedBytes =
            QByteArray::fromBase64Encoding(bytes, QByteArray::AbortOnBase64DecodingErrors);
        return decodedBytes.decodingStatus == QByteArray::Base64DecodingStatus::Ok && decodedBytes.decoded.contains(':');
    }

    // A name whose value names a secret's member: the value members around it are hidden.
    // Returns false when the name's value names no secret.
    bool namedMember(int i, int e)
    {
        const int quote = quoteBefore(i);
        int a = e;
        if (quote > 0 && quoteAt(e) == quote)
            a += quote;
        const int b = skipBlanks(a);
        if (!isSeparator(b))
            return false;
        const int from = skipBlanks(b + 1);
        const int valueQuote = quoteAt(from);
        const int nameFrom = from + valueQuote;
        int nameTo = nameFrom;
        while (nameTo < n && isNameChar(t.at(nameTo)))
            ++nameTo;
        if (nameTo == nameFrom || (valueQuote > 0 && quoteAt(nameTo) != valueQuote) ||
            (valueQuote == 0 && nameTo < n && !t.at(nameTo).isSpace() && !QStringLiteral(",;&>/}").contains(t.at(nameTo))))
            return false;
        if (kindOf(lettersOf(t, nameFrom, nameTo)) == Kind::None)
            return false;
        // The object or element around it, else its line.
        int low = i;
        const int lowest = qMax(0, i - kScopeReach);
        while (low > lowest && !at(low - 1, '{') && !at(low - 1, '<') && !at(low - 1, '}') && !at(low - 1, '>'))
            --low;
        const bool opened = at(low - 1, '{') || at(low - 1, '<');
        if (!opened) {
            low = i;
            while (low > lowest && !isLineEnd(t.at(low - 1)))
                --low;
        }
        int high = nameTo;
        const int highest = qMin(n, nameTo + kScopeReach);
        while (high < highest && !at(high, '}') && !at(high, '>') && !at(high, '{') && !at(high, '<'))
            ++high;
        const bool closed = at(high, '}') || at(high, '>');
        if (!closed) {
            high = nameTo;
            while (high < highest && !isLineEnd(t.at(high)))
                ++high;
        }
        bool found = false;
        for (int k = low; k < high;) {
            if (!isNameChar(t.at(k))) {
                ++k;
                continue;
            }
            int end = k;
            while (end < n && isNameChar(t.at(end)))
                ++end;
            if (isValueMember(lettersOf(t, k, end))) {
                const int q = quoteBefore(k);
                int s = end;
                if (q > 0 && quoteAt(s) == q)
                    s += q;
                s = skipBlanks(s);
                if (isSeparator(s)) {
                    const int valueFrom = valueStartAfter(s);
                    if (valueFrom < n) {
                        end = qMax(end, hideValue(valueFrom, Kind::Value, q > 0 ? Context::Json : Context::Plain, -1));
                        found = true;
                    }
                }
            }
            k = end;
        }
        if (!found) {
            if (at(high, '>') && !at(high - 1, '/')) {
                // <property name="password">...</property>
                int close = t.indexOf(QLatin1Char('<'), high + 1);
                hideTrimmed(high + 1, close < 0 ? n : close);
            } else if (!opened && !closed) {
                // A multipart body's part: its headers, an empty line, its value.
                int next = high;
                if (startsAt(next, "\r\n\r\n") || startsAt(next, "\n\n")) {
                    next += t.at(next) == QLatin1Char('\r') ? 4 : 2;
                    hideTrimmed(next, lineEnd(next));
                }
            }
        }
        return true;
    }

    // "https://user:password@host": the password; where the scan goes on.
    int userInformation(int from)
    {
        int end = from;
        while (end < n && !t.at(end).isSpace() && !isQuote(t.at(end)) && QStringLiteral("/?#<>\\").indexOf(t.at(end)) < 0)
            ++end;
        int atSign = -1;
        int colon = -1;
        for (int k = from; k < end; ++k) {
            if (t.at(k) == QLatin1Char('@'))
                atSign = k;
            else if (t.at(k) == QLatin1Char(':') && colon < 0 && atSign < 0)
                colon = k;
        }
        if (atSign >= 0) {
            if (colon >= 0 && colon < atSign)
                hide(colon + 1, atSign);
            return atSign;
        }
        if (colon < 0)
            return from;
        // A password with a blank or a "/" in it: never a port.
        bool port = true;
        for (int k = colon + 1; k < end; ++k)
            port = port && isDigit(t.at(k));
        if (port)
            return from;
        // The "@" on the same line, before any other address.
        int first = end;
        while (first < n && !isLineEnd(t.at(first)) && t.at(first) != QLatin1Char('@') && !startsAt(first, "://"))
            ++first;
        if (!at(first, '@'))
            return from;
        int last = first;
        for (int k = first; k < n && !t.at(k).isSpace() && QStringLiteral("/?#").indexOf(t.at(k)) < 0; ++k)
            if (t.at(k) == QLatin1Char('@'))
                last = k;
        hide(colon + 1, last);
        return last;
    }

    // "user:password@host" without a scheme.
    int bareUserInformation(int i, int e)
    {
        if (at(i - 1, '/') || at(i - 1, '@') || at(i - 1, ':') || at(i - 1, '.'))
            return e;
        if (isNoUser(lettersOf(t, i, e)))
            return e;
        const int from = e + 1;
        if (from >= n || t.at(from).isSpace() || at(from, '/') || at(from, '\\'))
            return e;
        int word = from;
        while (word < n && !t.at(word).isSpace() && !isQuote(t.at(word)) && !at(word, '<') && !at(word, '>'))
            ++word;
        int first = from;
        while (first < word && t.at(first) != QLatin1Char('@'))
            ++first;
        if (first >= word)
            return e;
        int last = first;
        for (int k = first; k < word && QStringLiteral("/?#").indexOf(t.at(k)) < 0; ++k)
            if (t.at(k) == QLatin1Char('@'))
                last = k;
        if (last + 1 >= n || !(isAsciiLetter(t.at(last + 1)) || isDigit(t.at(last + 1)) || at(last + 1, '[')))
            return e;
        hide(from, last);
        return last;
    }

    // The name at [i, e); where the scan goes on.
    int atName(int i, int e)
    {
        if (startsAt(e, "://"))
            return userInformation(e + 3);
        const Letters letters = lettersOf(t, i, e);
        // In a query "key=..." is an API key, whatever it spells.
        if (namesAMember(letters) && !inQuery(i) && namedMember(i, e))
            return e;
        Kind kind = kindOf(letters);
        if (kind == Kind::QueryKey)
            kind = inQuery(i) ? Kind::Value : Kind::None;
        switch (kind) {
        case Kind::Bearer:
        case Kind::Basic:
            return bareCredentials(i, e, kind);
        case Kind::None:
            return at(e, ':') ? bareUserInformation(i, e) : e;
        default:
            return valueOf(i, e, kind);
        }
    }
};

// The decoded readings of a view, in the order they are added: what its text holds for the
// reading to be tried, the character an encoded unit starts with, and the unit's reader.
struct Reading {
    const char *holds;
    char lead;
    int (*decodeAt)(const QString &, int, QString &);
};
const Reading kReadings[] = {
    {"%", '%', percentAt},
    {"\\", '\\', escapeAt},
    {"\\u", '\\', unicodeEscapeAt},
    {"&", '&', entityAt},
};

// One pass over the text and its decoded readings; `changed` tells whether anything new was hidden.
QString maskOnce(const QString &text, bool *changed)
{
    std::vector<View> views;
    views.reserve(kMostViews);
    views.emplace_back();
    views.front().text = text;
    std::vector<Range> hidden;
    for (size_t k = 0; k < views.size(); ++k) {
        Scan(views[k], hidden).run();
        if (views[k].depth >= kDeepestView)
            continue;
        // Copies: a view added below may move the vector's elements.
        for (const Reading &reading : kReadings)
            if (int(views.size()) < kMostViews && views[k].text.contains(QLatin1String(reading.holds)) &&
                decodes(views[k].text, QLatin1Char(reading.lead), reading.decodeAt)) {
                View v = decoded(views[k], reading.decodeAt);
                views.push_back(std::move(v));
            }
    }
    *changed = false;
    if (hidden.empty())
        return text;
    std::sort(hidden.begin(), hidden.end(), [](const Range &a, const Range &b) { return a.from < b.from; });
    QString out;
    out.reserve(text.size());
    int copied = 0;
    for (size_t k = 0; k < hidden.size();) {
        const int from = hidden[k].from;
        int to = hidden[k].to;
        // Ranges that overlap or touch are hidden as one.
        for (++k; k < hidden.size() && hidden[k].from <= to; ++k)
            to = qMax(to, hidden[k].to);
        out += text.midRef(copied, from - copied);
        out += kHidden;
        if (text.midRef(from, to - from) != kHidden)
            *changed = true;
        copied = to;
    }
    out += text.midRef(copied);
    return *changed ? out : text;
}

} // namespace

QString mask(const QString &text)
{
    // Hiding a value can change how what follows reads ("a=b" becoming "***"): the scan runs
    // again until nothing more is hidden, so a masked text passes the scan unchanged.
    bool changed = false;
    QString out = maskOnce(text, &changed);
    for (int pass = 0; changed && pass < 4; ++pass)
        out = maskOnce(out, &changed);
    return out;
}

} // namespace ksecret
