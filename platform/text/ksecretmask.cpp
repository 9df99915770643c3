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

// A text as a scan reads it, every character it looks at counted: the mask's work, which grows
// with the text's length alone (charactersExamined).
class Text {
public:
    Text(const QString &s, qint64 &examined) : m_data(s.constData()), m_n(s.size()), m_examined(&examined) {}
    QChar at(int i) const
    {
        ++*m_examined;
        return m_data[i];
    }
    int size() const { return m_n; }
    qint64 examined() const { return *m_examined; }

private:
    const QChar *m_data;
    int m_n;
    qint64 *m_examined;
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

Letters lettersOf(const Text &t, int from, int to)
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
    u"licensekey"sv, u"licencekey"sv, u"jwt"sv, u"credential"sv, u"credentials"sv, u"密码"sv, u"口令"sv, u"密钥"sv,
    u"秘钥"sv, u"令牌"sv};
const std::u16string_view kSecretNames[] = {u"sid"sv, u"session"sv};
// Words that end in "pass" and name no password: "bypass=true" keeps its value.
const std::u16string_view kPassWords[] = {u"bypass"sv,    u"compass"sv,    u"encompass"sv, u"overpass"sv,
                                          u"underpass"sv, u"surpass"sv,    u"trespass"sv,  u"multipass"sv,
                                          u"renderpass"sv, u"subpass"sv,   u"onepass"sv,   u"twopass"sv,
                                          u"firstpass"sv, u"secondpass"sv, u"singlepass"sv};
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
    if ((l.endsWithOneOf(kSecretEnds) && !l.endsWithOneOf(kPassWords)) || l.isOneOf(kSecretNames))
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
// entities or JSON string escapes undone. A decoded reading knows how many characters of the text
// each of its characters stands for (none for the second of a surrogate pair, which shares its
// unit with the first) and where every 64th starts: two bytes a character beside its own, where a
// start of each would take four.
struct View {
    QString text;
    std::vector<ushort> length; // empty for the text itself
    std::vector<int> checkpoint;
    int originalSize = 0;
    int depth = 0;

    int originalStart(int i) const
    {
        if (length.empty())
            return i;
        while (i > 0 && length[size_t(i)] == 0)
            --i;
        int start = checkpoint[size_t(i >> 6)];
        for (int k = i & ~63; k < i; ++k)
            start += length[size_t(k)];
        return start;
    }
    int originalEnd(int i) const
    {
        if (length.empty())
            return i + 1;
        while (i > 0 && length[size_t(i)] == 0)
            --i;
        return originalStart(i) + length[size_t(i)];
    }
    int lengthOf(int i) const { return length.empty() ? 1 : length[size_t(i)]; }
    void append(QChar c, int of, int start)
    {
        if ((text.size() & 63) == 0)
            checkpoint.push_back(start);
        text += c;
        length.push_back(ushort(of));
    }
};

// What one encoded unit stands for: a character, or the two of a surrogate pair; held in place,
// as a reading of a text of millions of units makes as many.
struct Unit {
    ushort c[2];
    int size = 0;
    void set(ushort a)
    {
        c[0] = a;
        size = 1;
    }
    void setCode(uint code)
    {
        if (code > 0xFFFF) {
            c[0] = ushort(QChar::highSurrogate(code));
            c[1] = ushort(QChar::lowSurrogate(code));
            size = 2;
        } else {
            set(ushort(code));
        }
    }
};

// Builds a decoded reading of `parent`; `decodeAt` reads one encoded unit at a position, setting
// what it stands for and returning its length, or 0 where none starts.
template <typename DecodeAt>
View decoded(const View &parent, DecodeAt decodeAt, qint64 &examined)
{
    View v;
    v.depth = parent.depth + 1;
    v.originalSize = parent.originalSize;
    const Text t(parent.text, examined);
    const int n = t.size();
    v.text.reserve(n);
    v.length.reserve(size_t(n));
    v.checkpoint.reserve(size_t(n / 64 + 1));
    Unit unit;
    // Where in the text the parent's character i starts.
    int start = 0;
    for (int i = 0; i < n;) {
        const int length = decodeAt(t, i, unit);
        if (length == 0) {
            const int of = parent.lengthOf(i);
            v.append(t.at(i), of, start);
            start += of;
            ++i;
            continue;
        }
        int of = 0;
        for (int k = i; k < i + length; ++k)
            of += parent.lengthOf(k);
        for (int k = 0; k < unit.size; ++k)
            v.append(QChar(unit.c[k]), k == 0 ? of : 0, start);
        start += of;
        i += length;
    }
    return v;
}

int percentByte(const Text &t, int i)
{
    if (i + 2 >= t.size() || t.at(i) != QLatin1Char('%'))
        return -1;
    const int high = hexValue(t.at(i + 1));
    const int low = hexValue(t.at(i + 2));
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// "%70" is "p"; the bytes of one UTF-8 character ("%E5%AF%86") are read together; a byte of no
// whole character stands for itself (Latin-1).
int percentAt(const Text &t, int i, Unit &unit)
{
    const int lead = percentByte(t, i);
    if (lead < 0)
        return 0;
    int more = 0;
    uint code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        code = uint(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        code = uint(lead & 0x0F);
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        code = uint(lead & 0x07);
    }
    int k = 1;
    for (; k <= more; ++k) {
        const int b = percentByte(t, i + 3 * k);
        if (b < 0x80 || b > 0xBF)
            break;
        code = code << 6 | uint(b & 0x3F);
    }
    // Whole, shortest, no surrogate, within Unicode, not the replacement character.
    const uint least[] = {0, 0x80, 0x800, 0x10000};
    if (more > 0 && k > more && code >= least[more] && !(code >= 0xD800 && code <= 0xDFFF) && code <= 0x10FFFF &&
        code != 0xFFFD) {
        unit.setCode(code);
        return 3 * (more + 1);
    }
    unit.set(ushort(lead));
    return 3;
}

// "&lt;", "&quot;", "&#112;", "&#x70;": an entity's name is short, so its ";" is looked for that
// far and no further.
int entityAt(const Text &t, int i, Unit &unit)
{
    const int longest = 10;
    if (t.at(i) != QLatin1Char('&'))
        return 0;
    ushort name[longest];
    int size = 0;
    int semicolon = -1;
    for (int k = i + 1; k < t.size() && k - i <= longest; ++k) {
        const ushort c = t.at(k).unicode();
        if (c == ';') {
            semicolon = k;
            break;
        }
        name[size++] = c;
    }
    if (semicolon < 0)
        return 0;
    static const struct {
        const char *name;
        char c;
    } named[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    for (const auto &e : named) {
        int k = 0;
        while (k < size && e.name[k] && (name[k] | 0x20) == ushort(e.name[k]) && name[k] < 0x80)
            ++k;
        if (k == size && !e.name[k]) {
            unit.set(ushort(e.c));
            return semicolon - i + 1;
        }
    }
    if (size < 2 || name[0] != '#')
        return 0;
    const bool hex = name[1] == 'x' || name[1] == 'X';
    uint code = 0;
    const int first = hex ? 2 : 1;
    if (first >= size)
        return 0;
    for (int k = first; k < size; ++k) {
        const QChar c(name[k]);
        const int d = hex ? hexValue(c) : (isDigit(c) ? c.unicode() - '0' : -1);
        if (d < 0 || code > 0x10FFFF)
            return 0;
        code = code * (hex ? 16 : 10) + uint(d);
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    unit.setCode(code);
    return semicolon - i + 1;
}

int hex4(const Text &t, int i)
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
int escapeAt(const Text &t, int i, Unit &unit)
{
    if (t.at(i) != QLatin1Char('\\') || i + 1 >= t.size())
        return 0;
    const ushort c = t.at(i + 1).unicode();
    switch (c) {
    case '"': case '\\': case '/': case '\'':
        unit.set(c);
        return 2;
    case 'n':
        unit.set('\n');
        return 2;
    case 'r':
        unit.set('\r');
        return 2;
    case 't':
        unit.set('\t');
        return 2;
    case 'u': {
        const int code = hex4(t, i + 2);
        if (code < 0)
            return 0;
        if (code >= 0xD800 && code <= 0xDBFF && i + 11 < t.size() && t.at(i + 6) == QLatin1Char('\\') &&
            t.at(i + 7) == QLatin1Char('u')) {
            const int low = hex4(t, i + 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                unit.c[0] = ushort(code);
                unit.c[1] = ushort(low);
                unit.size = 2;
                return 12;
            }
        }
        unit.set(ushort(code));
        return 6;
    }
    default:
        return 0;
    }
}

// "\u0070" alone: a string's other escapes stay, so that its quotes still end where they did.
int unicodeEscapeAt(const Text &t, int i, Unit &unit)
{
    if (i + 1 >= t.size() || t.at(i + 1) != QLatin1Char('u'))
        return 0;
    return escapeAt(t, i, unit);
}

// Whether a reading would differ from the text: an encoded unit of its kind starts somewhere.
template <typename DecodeAt>
bool decodes(const QString &text, QChar lead, DecodeAt decodeAt, qint64 &examined)
{
    const Text t(text, examined);
    Unit unit;
    for (int i = 0; i < t.size(); ++i)
        if (t.at(i) == lead && decodeAt(t, i, unit) > 0)
            return true;
    return false;
}

bool isOneOf(QChar c, const char *set)
{
    for (; *set; ++set)
        if (c == QLatin1Char(*set))
            return true;
    return false;
}

// What closes a quote or bracket: its character, escaped or not (\" closes \").
struct Closer {
    QChar c;
    bool escaped = false;
    // Whatever follows it: the end of the object or element around a value member.
    bool always = false;
};

// One reading's scan: the ranges of secrets it finds, in the text's own positions.
//
// Every walk is either over what it hides or remembered where it ended, so that the next name's
// walk of the same kind goes on from there: the scan's work grows with the text's length alone,
// whatever the text repeats ("a=b&" a million times, "<password " or "name=password " on one line).
class Scan {
public:
    Scan(const View &view, std::vector<Range> &hidden, qint64 &examined)
        : m_view(view), t(view.text, examined), n(view.text.size()), m_hidden(hidden), m_firstExamined(examined),
          m_budget(16 * qint64(n) + 4096)
    {
    }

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
            m_previousName = {i, e};
            // The names inside what was hidden are read too, as a value may hold another
            // secret's name ("Authorization: B --password X"); past a bound of work, as in a
            // text of values nested in values, the scan goes on after what was hidden.
            i = next > e && t.examined() - m_firstExamined <= m_budget ? e : qMax(next, e);
        }
    }

private:
    // Option: after a command line's option ("--token=x"), whose value the next option ends.
    enum class Context { Plain, Option, Query, Json, Argument };

    // The first position at or after a point where a kind of character stands: no such character
    // stands in [from, found), and found holds one or is the text's end.
    struct Ahead {
        int from = -1;
        int found = -1;
    };
    // The last position before a point where a kind of character stands, walked up to upTo.
    struct Behind {
        int upTo = 0;
        int last = -1;
    };
    // The last "@" in [from, end) for an end asked before.
    struct LastAt {
        int end = -1;
        int from = -1;
        int at = -1;
    };

    const View &m_view;
    const Text t;
    const int n;
    std::vector<Range> &m_hidden;
    const qint64 m_firstExamined;
    const qint64 m_budget;
    Range m_previousName{-1, -1};
    // enclosure's walk: how far it went, and the closers of what is open there.
    int m_walked = 0;
    std::vector<Closer> m_open;
    Ahead m_lineEndAhead, m_lineOrDoubleQuote, m_lineOrSingleQuote, m_addressEnd, m_atSigns, m_colons, m_nonDigits,
        m_atOrAddress, m_hostEnd, m_userWordEnd, m_queryMarks, m_bracketAhead, m_angleAhead;
    Behind m_lineEndBehind, m_bracketBehind;
    LastAt m_addressAt, m_hostAt, m_userAt;
    // pairStartsAt's last answer.
    int m_pairAt = -1;
    bool m_pairStarts = false;
    // namedMember's scopes: walked up to m_scopeDone, the last value member found at.
    int m_scopeDone = 0;
    int m_lastValueMember = -1;
    int m_contentHiddenAt = -1;

    template <typename Hit>
    int ahead(Ahead &a, int p, Hit hit) const
    {
        int k = p;
        if (p >= a.from && p <= a.found)
            k = a.found;
        else
            a.from = p;
        while (k < n && !hit(k))
            ++k;
        a.found = k;
        return k;
    }
    template <typename Hit>
    int behind(Behind &b, int p, Hit hit) const
    {
        if (p >= b.upTo) {
            for (int k = b.upTo; k < p; ++k)
                if (hit(k))
                    b.last = k;
            b.upTo = p;
            return b.last;
        }
        if (b.last < p)
            return b.last;
        for (int k = p - 1; k >= 0; --k)
            if (hit(k))
                return k;
        return -1;
    }
    // The last "@" in [from, end), -1 if none; walked back from the end once for each end.
    int lastAtBefore(LastAt &memo, int end, int from) const
    {
        if (memo.end != end || from < memo.from) {
            memo.end = end;
            memo.from = from;
            memo.at = -1;
            for (int k = end - 1; k >= from; --k) {
                if (t.at(k) == QLatin1Char('@')) {
                    memo.at = k;
                    break;
                }
            }
        }
        return memo.at >= from ? memo.at : -1;
    }

    bool at(int i, char c) const { return i >= 0 && i < n && t.at(i) == QLatin1Char(c); }
    bool startsAt(int i, const char *what) const
    {
        const int length = int(qstrlen(what));
        if (i < 0 || i + length > n)
            return false;
        for (int k = 0; k < length; ++k)
            if (t.at(i + k) != QLatin1Char(what[k]))
                return false;
        return true;
    }

    void hide(int from, int to)
    {
        if (to > from)
            m_hidden.push_back({m_view.originalStart(from), m_view.originalEnd(to - 1)});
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
    int lineEnd(int i)
    {
        return ahead(m_lineEndAhead, i, [this](int k) { return isLineEnd(t.at(k)); });
    }
    int lineStart(int i)
    {
        return behind(m_lineEndBehind, i, [this](int k) { return isLineEnd(t.at(k)); }) + 1;
    }
    // The first `quote` at or after i on its line, else the line's end.
    int quoteOnLine(int i, QChar quote)
    {
        if (quote == QLatin1Char('"'))
            return ahead(m_lineOrDoubleQuote, i, [this](int k) {
                const QChar c = t.at(k);
                return c == QLatin1Char('"') || isLineEnd(c);
            });
        return ahead(m_lineOrSingleQuote, i, [this](int k) {
            const QChar c = t.at(k);
            return c == QLatin1Char('\'') || isLineEnd(c);
        });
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
    // before them. Values nested in values ask it of the same separators: its last answer is kept.
    bool pairStartsAt(int i)
    {
        if (i != m_pairAt) {
            m_pairAt = i;
            m_pairStarts = pairStartsAfter(i);
        }
        return m_pairStarts;
    }
    bool pairStartsAfter(int i) const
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
    // failed'"), a quote escaped as in a JSON text inside a string ({\"msg\":\"password=x\"}) or
    // a bracket ("edit[password=x]"), as what closes it; else none. Walked on from where it was
    // last asked, as the scan asks in the text's order.
    Closer enclosure(int at)
    {
        if (at < m_walked) {
            m_walked = lineStart(at);
            m_open.clear();
        }
        while (m_walked < at) {
            const QChar c = t.at(m_walked);
            const bool inQuote = !m_open.empty() && isQuote(m_open.back().c);
            if (c == QLatin1Char('\\')) {
                // An escape is passed whole, once both its characters are before `at`.
                if (m_walked + 1 >= at)
                    break;
                const QChar escaped = t.at(m_walked + 1);
                if (isQuote(escaped) && !inQuote) {
                    if (!m_open.empty() && m_open.back().escaped && m_open.back().c == escaped)
                        m_open.pop_back();
                    else if (m_open.empty() || !m_open.back().escaped)
                        m_open.push_back({escaped, true});
                }
                m_walked += 2;
                continue;
            }
            const bool inEscapedQuote = !m_open.empty() && m_open.back().escaped;
            if (isLineEnd(c)) {
                m_open.clear();
            } else if (isQuote(c)) {
                if (inQuote && m_open.back().c == c)
                    m_open.pop_back();
                else if (!inQuote)
                    m_open.push_back({c, false});
            } else if (!inQuote && !inEscapedQuote) {
                if (c == QLatin1Char('('))
                    m_open.push_back({QLatin1Char(')'), false});
                else if (c == QLatin1Char('['))
                    m_open.push_back({QLatin1Char(']'), false});
                else if (c == QLatin1Char('{'))
                    m_open.push_back({QLatin1Char('}'), false});
                else if (!m_open.empty() && c == m_open.back().c)
                    m_open.pop_back();
            }
            ++m_walked;
        }
        return m_open.empty() ? Closer() : m_open.back();
    }

    // Whether the closer of what a value stood inside is at i.
    bool closesAt(int i, Closer closer) const
    {
        if (closer.c.isNull())
            return false;
        if (closer.always)
            return t.at(i) == closer.c;
        if (closer.escaped)
            return t.at(i) == QLatin1Char('\\') && at(i + 1, char(closer.c.unicode())) && (i + 2 >= n || !isNameChar(t.at(i + 2)));
        return t.at(i) == closer.c && (i + 1 >= n || !isNameChar(t.at(i + 1)));
    }

    int unquotedEnd(int from, Context context, Closer enclosing = Closer())
    {
        int i = from;
        for (; i < n; ++i) {
            const QChar c = t.at(i);
            if (isLineEnd(c)) {
                // A value continued past its line's end by a backslash.
                if (context == Context::Plain && i > from && t.at(i - 1) == QLatin1Char('\\')) {
                    if (c == QLatin1Char('\r') && at(i + 1, '\n'))
                        ++i;
                    continue;
                }
                break;
            }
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
            if (closesAt(i, enclosing))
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

    // A word as prose writes it ("token", "Expired"): letters, at most the first a capital.
    bool isPlainWord(int from, int to) const
    {
        if (to - from > 15)
            return false;
        for (int i = from; i < to; ++i) {
            const QChar c = t.at(i);
            if (!isAsciiLetter(c) || (i > from && c.unicode() < 'a'))
                return false;
        }
        return true;
    }

    bool holdsLetterOrDigit(int from, int to) const
    {
        for (int i = from; i < to; ++i)
            if (t.at(i).isLetterOrNumber())
                return true;
        return false;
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
        if (openQuote >= 0)
            end = qMin(end, quoteOnLine(credentials, t.at(openQuote)));
        int word = credentials;
        while (word < end && !t.at(word).isSpace())
            ++word;
        if (isOneWord(credentials, word))
            end = word;
        hideTrimmed(credentials, end);
        return end;
    }

    // The value that begins at `from`, after a secret's name; where the scan goes on.
    int hideValue(int from, Kind kind, Context context, int openQuote, Closer enclosing = Closer())
    {
        // A value an earlier pass hid, before the quote or bracket that ended it in another
        // reading of the text: it stays as it is, so that the next pass reads what follows as
        // this one did.
        if (startsAt(from, "***") && (from + 3 >= n || isOneOf(t.at(from + 3), "\"'\\)]}>"))) {
            hide(from, from + 3);
            return from + 3;
        }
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
            if (openQuote >= 0)
                end = qMin(end, quoteOnLine(from, t.at(openQuote)));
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

    // Where "</name" starts at or after `from`, any case; the text's end without one.
    int closingTag(int from, int nameStart, int nameEnd) const
    {
        const int length = nameEnd - nameStart;
        for (int k = from; k + 1 < n; ++k) {
            if (t.at(k) != QLatin1Char('<') || t.at(k + 1) != QLatin1Char('/'))
                continue;
            int m = 0;
            while (m < length && k + 2 + m < n &&
                   t.at(k + 2 + m).toCaseFolded() == t.at(nameStart + m).toCaseFolded())
                ++m;
            if (m == length)
                return k;
        }
        return n;
    }

    // <password>...</password>, <token type="x">...</token>, <wsse:Password>...: the element's
    // content. Its tag ends at its ">"; a "<" before that makes it no tag, as attribute values
    // hold none, so that no tag is walked twice.
    int hideElement(int nameStart, int nameEnd)
    {
        int gt = nameEnd;
        while (gt < n && t.at(gt) != QLatin1Char('>')) {
            const QChar c = t.at(gt);
            if (c == QLatin1Char('<'))
                return nameEnd;
            if (isQuote(c)) {
                ++gt;
                while (gt < n && t.at(gt) != c && t.at(gt) != QLatin1Char('<'))
                    ++gt;
                if (gt >= n || t.at(gt) != c)
                    return nameEnd;
            }
            ++gt;
        }
        if (gt >= n || t.at(gt - 1) == QLatin1Char('/'))
            return nameEnd;
        const int close = closingTag(gt + 1, nameStart, nameEnd);
        hideTrimmed(gt + 1, close);
        return close;
    }

    // "|" or ">" with its indicators ("|-", ">+2") and nothing after them on the line but a
    // comment: a YAML block scalar, whose value is the lines below.
    bool isBlockScalar(int from) const
    {
        if (!at(from, '|') && !at(from, '>'))
            return false;
        int k = from + 1;
        while (k < n && k - from <= 2 && (at(k, '+') || at(k, '-') || isDigit(t.at(k))))
            ++k;
        k = skipBlanks(k);
        return k >= n || isLineEnd(t.at(k)) || at(k, '#');
    }

    // A block scalar's lines: those after its own indented further than the name stands ("- "
    // of a list's item before it), with the blank lines among them.
    int hideBlockScalar(int nameStart, int from)
    {
        const int indent = nameStart - lineStart(nameStart);
        int first = -1;
        int last = -1;
        for (int k = lineEnd(from); k < n;) {
            const int lineFrom = t.at(k) == QLatin1Char('\r') && at(k + 1, '\n') ? k + 2 : k + 1;
            const int content = skipBlanks(lineFrom);
            if (content >= n)
                break;
            if (isLineEnd(t.at(content))) {
                k = content;
                continue;
            }
            if (content - lineFrom <= indent)
                break;
            if (first < 0)
                first = content;
            k = last = lineEnd(content);
        }
        if (first < 0)
            return from;
        hideTrimmed(first, last);
        return last;
    }

    // A list's item that is the value of the one before it: a quoted text, the value of
    // QVariant(Type, value), or what stands up to the next "," or closing bracket.
    int hideItem(int p)
    {
        while (startsAt(p, "QVariant(")) {
            int k = p + 9;
            while (k < n && k - p < 64 && !at(k, ',') && !at(k, ')') && !isLineEnd(t.at(k)))
                ++k;
            if (!at(k, ','))
                return k;
            p = skipBlanks(k + 1);
        }
        if (p >= n)
            return n;
        const int quote = quoteAt(p);
        if (quote > 0) {
            const int end = closingQuote(p + quote, quote, t.at(p + quote - 1));
            hide(p + quote, end);
            return qMin(end + quote, n);
        }
        int end = p;
        for (int depth = 0; end < n && !isLineEnd(t.at(end)); ++end) {
            const QChar c = t.at(end);
            if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
                if (depth-- == 0)
                    break;
            } else if (c == QLatin1Char(',') && depth == 0) {
                break;
            }
        }
        hideTrimmed(p, end);
        return end;
    }

    // Where an item that stands in QVariant(Type, "...") ends: past the wrapper's ")", as in a
    // list of them, (QVariant(QString, "--password"), QVariant(QString, "...")).
    int pastVariant(int itemStart, int itemEnd) const
    {
        const int reach = 64;
        if (!at(itemEnd, ')'))
            return itemEnd;
        int k = itemStart - 1;
        while (k >= 0 && itemStart - k < reach && isBlank(t.at(k)))
            --k;
        if (!at(k, ','))
            return itemEnd;
        --k;
        while (k >= 0 && itemStart - k < reach && (isNameChar(t.at(k)) || isOneOf(t.at(k), ":<> ")))
            --k;
        return at(k, '(') && startsAt(k - 8, "QVariant") ? itemEnd + 1 : itemEnd;
    }

    // The name at [i, e) is a secret's: its value, in whichever form it follows.
    int valueOf(int i, int e, Kind kind)
    {
        // An element: "<password>", "<ns:password>", not "</password>" nor "<password=".
        const bool tagEnds = e >= n || t.at(e).isSpace() || at(e, '>') || at(e, '/');
        if (tagEnds && at(i - 1, '<'))
            return hideElement(i, e);
        if (tagEnds && at(i - 1, ':') && m_previousName.to == i - 1 && at(m_previousName.from - 1, '<'))
            return hideElement(m_previousName.from, e);
        const int quote = quoteBefore(i);
        int a = e;
        bool quotedName = false;
        if (quote > 0 && quoteAt(e) == quote && t.at(e + quote - 1) == t.at(i - 1)) {
            a += quote;
            quotedName = true;
        }
        // "/password" as Windows' programs take their options.
        const bool slashOption = at(i - 1, '/') && (i == 1 || t.at(i - 2).isSpace() || quoteBefore(i - 1) > 0);
        const bool option = t.at(i) == QLatin1Char('-') || slashOption;
        const int b = skipBlanks(a);
        if (isSeparator(b)) {
            const int from = valueStartAfter(b);
            if (from >= n)
                return n;
            const Context context = quotedName && t.at(b) == QLatin1Char(':') ? Context::Json
                                    : inQuery(i)                            ? Context::Query
                                    : option                                ? Context::Option
                                                                            : Context::Plain;
            if (context == Context::Plain && isBlockScalar(from))
                return hideBlockScalar(i - quote, from);
            // What a value stands inside is read in the text itself: a decoded reading that
            // makes quotes of escaped ones would end the value elsewhere each pass.
            return hideValue(from, kind, context, quote > 0 && !quotedName ? i - 1 : -1,
                             m_view.depth == 0 ? enclosure(quotedName ? i - quote : i) : Closer());
        }
        if (kind == Kind::Value) {
            // An item of a list, or the first of a pair as Qt prints them: ("--password", "..."),
            // QMap(("password", QVariant(QString, "..."))), QPair("password","...").
            const int slashQuote = at(i - 1, '/') ? quoteBefore(i - 1) : 0;
            const bool quotedSlash = slashQuote > 0 && quoteAt(e) == slashQuote && t.at(e + slashQuote - 1) == t.at(i - 2);
            if (quotedName || quotedSlash) {
                const int itemStart = quotedSlash ? i - 1 - slashQuote : i - quote;
                const int itemEnd = pastVariant(itemStart, quotedSlash ? e + slashQuote : a);
                int next = skipBlanks(itemEnd);
                const bool comma = at(next, ',');
                if (comma)
                    next = skipBlanks(next + 1);
                if (next < n && !isLineEnd(t.at(next)) &&
                    ((comma && (option || at(itemStart - 1, '('))) || (option && next > itemEnd && quoteAt(next) > 0)))
                    return hideItem(next);
            } else if (t.at(i) == QLatin1Char('-') && at(b, ',')) {
                // An unquoted list: [--password, ...].
                const int next = skipBlanks(b + 1);
                if (next < n && !isLineEnd(t.at(next)) && t.at(next) != QLatin1Char('-'))
                    return hideItem(next);
            }
        }
        // A command line's option and its argument: "--password X", "/password X" (not a request
        // line's "GET /token HTTP/1.1").
        if (option && b > a && b < n && !isLineEnd(t.at(b)) && t.at(b) != QLatin1Char('-') &&
            !(slashOption && startsAt(b, "HTTP/")))
            return hideValue(b, kind, Context::Argument, -1);
        // A path's segments after the secret's: "/logintoken/<token>", and in every form the
        // path may take, "//<token>", "/./<token>", "/x/../<token>", "\<token>".
        if (at(i - 1, '/') && a == e && (at(e, '/') || at(e, '\\')) && e + 1 < n) {
            int end = e + 1;
            while (end < n && !t.at(end).isSpace() && !isQuote(t.at(end)) && !isOneOf(t.at(end), "?#&<>\\"))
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
        // A value hidden before it reads as one, so that the next pass reads it as this one did.
        const bool isValue = at(before - 1, '=') || at(before - 1, ':') || startsAt(before - 3, "***");
        int from = skipBlanks(e);
        if (from < n && isLineEnd(t.at(from))) {
            if (isValue)
                return e;
            from = skipSpace(from);
        }
        // Credentials an earlier pass hid, before what ended them in another reading: as they were.
        if (startsAt(from, "***") && (from + 3 >= n || !t.at(from + 3).isLetterOrNumber())) {
            hide(from, from + 3);
            return from + 3;
        }
        int end = from;
        while (end < n && !t.at(end).isSpace() && !isQuote(t.at(end)) && !isOneOf(t.at(end), ",;)]}<>&\\"))
            ++end;
        // "Bearer token expired": prose about credentials, not credentials; nor is ":" alone.
        if (end == from || !isOneWord(from, end) || isPlainWord(from, end) || !holdsLetterOrDigit(from, end))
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

    bool isBracket(int k) const
    {
        const QChar c = t.at(k);
        return c == QLatin1Char('{') || c == QLatin1Char('<') || c == QLatin1Char('}') || c == QLatin1Char('>');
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
            (valueQuote == 0 && nameTo < n && !t.at(nameTo).isSpace() && !isOneOf(t.at(nameTo), ",;&>/}")))
            return false;
        if (kindOf(lettersOf(t, nameFrom, nameTo)) == Kind::None)
            return false;
        // The object or element around it, else its line, within a reach; each found from where
        // the last name's was, and what lies in it walked once for all the names in it.
        const int lowest = qMax(0, i - kScopeReach);
        const int opener = behind(m_bracketBehind, i, [this](int k) { return isBracket(k); });
        const bool opened = opener >= lowest - 1 && opener >= 0 && (at(opener, '{') || at(opener, '<'));
        const int low = opened ? opener + 1 : qMax(lowest, lineStart(i));
        const int highest = qMin(n, nameTo + kScopeReach);
        const int closer = ahead(m_bracketAhead, nameTo, [this](int k) { return isBracket(k); });
        const bool closed = closer <= highest && (at(closer, '}') || at(closer, '>'));
        const int high = closed ? closer : qMin(highest, lineEnd(nameTo));
        bool found = m_lastValueMember >= low && m_lastValueMember < high;
        for (int k = qMax(low, m_scopeDone); k < high;) {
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
                        // Within the object or element around it, which its closer ends.
                        const Closer scopeEnd = closed ? Closer{t.at(high), false, true} : Closer();
                        end = qMax(end, hideValue(valueFrom, Kind::Value, q > 0 ? Context::Json : Context::Plain, -1, scopeEnd));
                        found = true;
                        m_lastValueMember = k;
                    }
                }
            }
            k = end;
            m_scopeDone = qMax(m_scopeDone, k);
        }
        m_scopeDone = qMax(m_scopeDone, high);
        if (!found && high != m_contentHiddenAt) {
            m_contentHiddenAt = high;
            if (at(high, '>') && !at(high - 1, '/')) {
                // <property name="password">...</property>
                const int close = ahead(m_angleAhead, high + 1, [this](int k) { return t.at(k) == QLatin1Char('<'); });
                hideTrimmed(high + 1, close);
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
        const int end = ahead(m_addressEnd, from, [this](int k) {
            const QChar c = t.at(k);
            return c.isSpace() || isQuote(c) || isOneOf(c, "/?#<>\\");
        });
        const int firstAt = ahead(m_atSigns, from, [this](int k) { return t.at(k) == QLatin1Char('@'); });
        const int firstColon = ahead(m_colons, from, [this](int k) { return t.at(k) == QLatin1Char(':'); });
        const int colon = firstColon < qMin(firstAt, end) ? firstColon : -1;
        if (firstAt < end) {
            const int atSign = lastAtBefore(m_addressAt, end, from);
            if (colon >= 0 && colon < atSign)
                hide(colon + 1, atSign);
            return atSign;
        }
        if (colon < 0)
            return from;
        // A password with a blank or a "/" in it: never a port.
        if (ahead(m_nonDigits, colon + 1, [this](int k) { return !isDigit(t.at(k)); }) >= end)
            return from;
        // The "@" on the same line, before any other address.
        const int first = ahead(m_atOrAddress, end, [this](int k) {
            const QChar c = t.at(k);
            return isLineEnd(c) || c == QLatin1Char('@') || (c == QLatin1Char(':') && startsAt(k, "://"));
        });
        if (!at(first, '@'))
            return from;
        const int hostEnd = ahead(m_hostEnd, first, [this](int k) {
            const QChar c = t.at(k);
            return c.isSpace() || isOneOf(c, "/?#");
        });
        const int last = lastAtBefore(m_hostAt, hostEnd, first);
        hide(colon + 1, last);
        return last;
    }

    // "user:password@host" without a scheme.
    int bareUserInformation(int i, int e)
    {
        if (at(i - 1, '/') || at(i - 1, '@') || at(i - 1, ':') || at(i - 1, '.'))
            return e;
        // "user:alice@example.com" names whom an address is, unless it is a value: "proxy=user:pw@host".
        if (!at(i - 1, '=') && isNoUser(lettersOf(t, i, e)))
            return e;
        const int from = e + 1;
        if (from >= n || t.at(from).isSpace() || at(from, '/') || at(from, '\\'))
            return e;
        const int word = ahead(m_userWordEnd, from, [this](int k) {
            const QChar c = t.at(k);
            return c.isSpace() || isQuote(c) || c == QLatin1Char('<') || c == QLatin1Char('>');
        });
        const int first = ahead(m_atSigns, from, [this](int k) { return t.at(k) == QLatin1Char('@'); });
        if (first >= word)
            return e;
        const int stop = qMin(word, ahead(m_queryMarks, first, [this](int k) { return isOneOf(t.at(k), "/?#"); }));
        const int last = lastAtBefore(m_userAt, stop, first);
        if (last + 1 >= n || !(isAsciiLetter(t.at(last + 1)) || isDigit(t.at(last + 1)) || at(last + 1, '[')))
            return e;
        // A password an earlier pass hid ("scheme://:***@host"): as it was.
        if (startsAt(last - 4, ":***"))
            return e;
        hide(from, last);
        return last;
    }

    // "-----BEGIN RSA PRIVATE KEY-----" and its kin (OPENSSH, EC, ENCRYPTED; "---- BEGIN SSH2
    // ENCRYPTED PRIVATE KEY ----"), whose name token ends at "BEGIN".
    bool isBlockBegin(int i, int e) const
    {
        return (e - i >= 10 && startsAt(e - 10, "-----BEGIN")) || (e - i == 5 && startsAt(i - 5, "---- BEGIN"));
    }

    // A private key's block: everything between its BEGIN and END lines (its headers too), on one
    // line or many; without an END, the rest of the text.
    int privateKeyBlock(int e)
    {
        const int longestLabel = 64;
        int k = e;
        while (k < n && k - e < longestLabel && t.at(k) != QLatin1Char('-') && !isLineEnd(t.at(k)))
            ++k;
        if (!at(k, '-'))
            return e;
        bool privateKey = false;
        for (int m = e; m + 11 <= k && !privateKey; ++m)
            privateKey = startsAt(m, "PRIVATE KEY");
        if (!privateKey)
            return e;
        while (k < n && t.at(k) == QLatin1Char('-'))
            ++k;
        const int from = k;
        int end = from;
        while (end < n && !(t.at(end) == QLatin1Char('E') && startsAt(end, "END") &&
                            (startsAt(end - 5, "-----") || startsAt(end - 5, "---- "))))
            ++end;
        end = end < n ? end - 5 : n;
        // Line breaks written as escapes ("\n" in a JSON string) stay, as real ones do.
        int bodyFrom = from;
        int bodyTo = end;
        for (bool trimmed = true; trimmed;) {
            trimmed = false;
            while (bodyFrom < bodyTo && t.at(bodyFrom).isSpace())
                ++bodyFrom;
            while (bodyTo > bodyFrom && t.at(bodyTo - 1).isSpace())
                --bodyTo;
            if (bodyFrom + 1 < bodyTo && t.at(bodyFrom) == QLatin1Char('\\') && isOneOf(t.at(bodyFrom + 1), "nrt")) {
                bodyFrom += 2;
                trimmed = true;
            }
            if (bodyTo - 2 >= bodyFrom && t.at(bodyTo - 2) == QLatin1Char('\\') && isOneOf(t.at(bodyTo - 1), "nrt")) {
                bodyTo -= 2;
                trimmed = true;
            }
        }
        hide(bodyFrom, bodyTo);
        return end;
    }

    // A header's name that ends in "-Key": "Ocp-Apim-Subscription-Key", "X-Functions-Key".
    bool endsInDashKey(int i, int e) const
    {
        return e - i > 4 && t.at(e - 4) == QLatin1Char('-') && t.at(e - 3).toLower() == QLatin1Char('k') &&
               t.at(e - 2).toLower() == QLatin1Char('e') && t.at(e - 1).toLower() == QLatin1Char('y');
    }

    // The name at [i, e); where the scan goes on.
    int atName(int i, int e)
    {
        if (startsAt(e, "://"))
            return userInformation(e + 3);
        if (isBlockBegin(i, e))
            return privateKeyBlock(e);
        const Letters letters = lettersOf(t, i, e);
        // In a query "key=..." is an API key, whatever it spells.
        if (namesAMember(letters) && !inQuery(i) && namedMember(i, e))
            return e;
        Kind kind = kindOf(letters);
        if (kind == Kind::QueryKey)
            kind = inQuery(i) ? Kind::Value : Kind::None;
        if (kind == Kind::None && endsInDashKey(i, e))
            kind = Kind::Value;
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

// The decoded readings of a view, in the order they are added: the character an encoded unit
// starts with, and the unit's reader.
struct Reading {
    char lead;
    int (*decodeAt)(const Text &, int, Unit &);
};
const Reading kReadings[] = {
    {'%', percentAt},
    {'\\', escapeAt},
    {'\\', unicodeEscapeAt},
    {'&', entityAt},
};

// The readings of a text in the order they are scanned: the text, then each reading's own
// readings after all those before it. Only the readings on one path down from the text are held,
// each made again from the one above it where a later reading needs it: a text in every encoding
// holds three readings beside itself at a time, not all of them.
class Readings {
public:
    Readings(const QString &text, qint64 &examined) : m_examined(examined)
    {
        m_nodes.push_back({-1, nullptr, 0});
        m_held.resize(size_t(kDeepestView) + 1);
        m_held[0].node = 0;
        m_held[0].view.text = text;
        m_held[0].view.originalSize = text.size();
    }

    size_t count() const { return m_nodes.size(); }

    const View &view(size_t k)
    {
        const Node node = m_nodes[k];
        Held &held = m_held[size_t(node.depth)];
        if (held.node != int(k)) {
            const View &parent = view(size_t(node.parent));
            View made = decoded(parent, node.reading->decodeAt, m_examined);
            held.view = std::move(made);
            held.node = int(k);
            // What was held below belongs to another path.
            for (size_t d = size_t(node.depth) + 1; d < m_held.size(); ++d)
                m_held[d] = Held();
        }
        return held.view;
    }

    // The readings of reading k that differ from it, while there is room for more.
    void addReadingsOf(size_t k)
    {
        const int depth = m_nodes[k].depth;
        if (depth >= kDeepestView)
            return;
        for (const Reading &reading : kReadings)
            if (int(m_nodes.size()) < kMostViews && decodes(view(k).text, QLatin1Char(reading.lead), reading.decodeAt, m_examined))
                m_nodes.push_back({int(k), &reading, depth + 1});
    }

private:
    struct Node {
        int parent;
        const Reading *reading;
        int depth;
    };
    struct Held {
        int node = -1;
        View view;
    };
    qint64 &m_examined;
    std::vector<Node> m_nodes;
    std::vector<Held> m_held; // by depth
};

// One pass over the text and its decoded readings; `changed` tells whether anything new was hidden.
QString maskOnce(const QString &text, bool *changed, qint64 &examined)
{
    std::vector<Range> hidden;
    Readings readings(text, examined);
    for (size_t k = 0; k < readings.count(); ++k) {
        Scan(readings.view(k), hidden, examined).run();
        readings.addReadingsOf(k);
    }
    *changed = false;
    if (hidden.empty())
        return text;
    const auto byStart = [](const Range &a, const Range &b) { return a.from < b.from; };
    if (!std::is_sorted(hidden.begin(), hidden.end(), byStart))
        std::sort(hidden.begin(), hidden.end(), byStart);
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

thread_local qint64 t_examined = 0;

} // namespace

QString mask(const QString &text)
{
    // Hiding a value can change how what follows reads ("a=b" becoming "***"): the scan runs
    // again until nothing more is hidden, so that a masked text passes the scan unchanged.
    const int mostPasses = 4;
    qint64 examined = 0;
    bool changed = false;
    QString before;
    QString out = maskOnce(text, &changed, examined);
    for (int pass = 1; changed && pass < mostPasses; ++pass) {
        before = out;
        out = maskOnce(before, &changed, examined);
    }
    // Readings that still disagree on where a value ends (quotes escaped in one and not in the
    // other) hide a little more each pass: the rest of the line where the last pass changed the
    // text is hidden, and where even that does not stand, the whole text.
    for (int round = 0; changed && round < 2; ++round) {
        int from = 0;
        while (from < out.size() && from < before.size() && out.at(from) == before.at(from))
            ++from;
        while (from > 0 && out.at(from - 1) == QLatin1Char('*'))
            --from;
        int to = from;
        while (to < out.size() && !isLineEnd(out.at(to)))
            ++to;
        examined += out.size();
        before = out.left(from) + kHidden + out.midRef(to);
        out = maskOnce(before, &changed, examined);
        if (!changed)
            out = before;
    }
    t_examined += examined;
    return changed ? QString(kHidden) : out;
}

qint64 charactersExamined()
{
    return t_examined;
}

} // namespace ksecret
