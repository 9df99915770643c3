#include "ksecretmask.h"

// A plain scan, no regular expression: the process's last messages come from destructors that
// run at exit (a lock file that cannot be removed), when the expression engine's own per-thread
// storage is already gone.

namespace ksecret {

namespace {

const QLatin1String kHidden("***");

bool isAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isNameChar(QChar c)
{
    const ushort u = c.unicode();
    return isAsciiLetter(c) || (u >= '0' && u <= '9') || u == '_' || u == '-' || u == '.';
}

bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }
bool isLineEnd(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); }
bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Where an unquoted value ends: a blank, a separator of query items, fields, lists or the
// hand-over's items, a quote, a closing bracket.
bool endsValue(QChar c)
{
    switch (c.unicode()) {
    case '&': case ';': case ',': case '"': case '\'': case ')': case ']': case '}': case '>': case '<': case '\\': case '|':
        return true;
    default:
        return c.isSpace();
    }
}

bool startsAt(const QString &text, int at, QLatin1String what)
{
    return at + what.size() <= text.size() && text.midRef(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

// A quote at `at`: " or ', or one of them escaped as inside a JSON string; its length, 0 if none.
int quoteAt(const QString &text, int at)
{
    if (at < text.size() && isQuote(text.at(at)))
        return 1;
    if (at + 1 < text.size() && text.at(at) == QLatin1Char('\\') && isQuote(text.at(at + 1)))
        return 2;
    return 0;
}

enum class Kind { None, Value, Cookie, Authorization, Bearer };

// By the letters of the name alone, in lower case: "access_token", "LoginToken", "user.pwd2" and
// the "3Ftoken" of a percent-encoded "?token" all end in a secret's name; "tokens" does not.
Kind kindOfName(const QString &text, int from, int to)
{
    QString letters;
    for (int i = from; i < to; ++i)
        if (isAsciiLetter(text.at(i)))
            letters += text.at(i).toLower();
    if (letters == QLatin1String("bearer"))
        return Kind::Bearer;
    if (letters.endsWith(QLatin1String("authorization")))
        return Kind::Authorization;
    if (letters.endsWith(QLatin1String("cookie")))
        return Kind::Cookie;
    for (const char *name : {"token", "password", "passwd", "pwd", "secret"})
        if (letters.endsWith(QLatin1String(name)))
            return Kind::Value;
    return Kind::None;
}

enum class Form { Plain, Encoded };

struct Separator {
    bool found = false;
    int valueStart = 0;
    Form form = Form::Plain;
};

// After a name: its closing quote, blanks, "=" or ":" and blanks; or a percent-encoded "=".
Separator separatorAfter(const QString &text, int nameEnd)
{
    Separator s;
    const int k = nameEnd + quoteAt(text, nameEnd);
    int at = k;
    while (at < text.size() && isBlank(text.at(at)))
        ++at;
    if (at < text.size() && (text.at(at) == QLatin1Char('=') || text.at(at) == QLatin1Char(':'))) {
        // A comparison, or an address's scheme, is no value.
        if (startsAt(text, at, QLatin1String("==")) || startsAt(text, at, QLatin1String("://")))
            return s;
        ++at;
        while (at < text.size() && isBlank(text.at(at)))
            ++at;
        s.found = true;
        s.valueStart = at;
        return s;
    }
    for (const char *encoded : {"%3D", "%253D"}) {
        if (startsAt(text, k, QLatin1String(encoded))) {
            s.found = true;
            s.valueStart = k + int(qstrlen(encoded));
            s.form = Form::Encoded;
            return s;
        }
    }
    return s;
}

int unquotedEnd(const QString &text, int from, Form form)
{
    int e = from;
    while (e < text.size() && !endsValue(text.at(e))) {
        // An encoded value ends where its encoded "&", blank or quote stands.
        if (form == Form::Encoded && text.at(e) == QLatin1Char('%') &&
            (startsAt(text, e, QLatin1String("%26")) || startsAt(text, e, QLatin1String("%2526")) ||
             startsAt(text, e, QLatin1String("%20")) || startsAt(text, e, QLatin1String("%22"))))
            break;
        ++e;
    }
    return e;
}

// The end of a quoted value that starts after a quote of `quoteLength` at from - quoteLength:
// its closing quote, else the end of the line.
int quotedEnd(const QString &text, int from, int quoteLength)
{
    const QChar quote = text.at(from - 1);
    int e = from;
    while (e < text.size() && !isLineEnd(text.at(e))) {
        if (quoteLength == 2) {
            if (text.at(e) == QLatin1Char('\\') && e + 1 < text.size() && text.at(e + 1) == quote)
                break;
        } else {
            if (text.at(e) == quote)
                break;
            if (text.at(e) == QLatin1Char('\\'))
                ++e;
        }
        ++e;
    }
    return qMin(e, int(text.size()));
}

int lineEnd(const QString &text, int from)
{
    int e = from;
    while (e < text.size() && !isLineEnd(text.at(e)))
        ++e;
    return e;
}

// Past the scheme word of an Authorization value ("Bearer ", "Basic ") when credentials follow
// it before `end`.
int pastScheme(const QString &text, int from, int end)
{
    int e = from;
    while (e < end && isAsciiLetter(text.at(e)))
        ++e;
    if (e == from || e >= end || !isBlank(text.at(e)))
        return from;
    int after = e;
    while (after < end && isBlank(text.at(after)))
        ++after;
    return after < end ? after : from;
}

// Credentials of one word (Bearer's and Basic's token68: no list of parameters in it).
bool isOneWord(const QString &text, int from, int end)
{
    for (int i = from; i < end; ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char(',') || (c == QLatin1Char('=') && i + 1 < end && text.at(i + 1) != QLatin1Char('=')))
            return false;
    }
    return true;
}

// The header's unquoted value: to the end of its line, or to the quote that stood before its
// name; Authorization's credentials of one word end with the word.
int headerEnd(const QString &text, int nameStart, int valueStart, Kind kind)
{
    int end = lineEnd(text, valueStart);
    if (nameStart > 0 && isQuote(text.at(nameStart - 1))) {
        const int close = text.indexOf(text.at(nameStart - 1), valueStart);
        if (close >= 0 && close < end)
            end = close;
    }
    if (kind == Kind::Authorization) {
        int word = valueStart;
        while (word < end && !text.at(word).isSpace())
            ++word;
        if (isOneWord(text, valueStart, word))
            end = word;
    }
    while (end > valueStart && isBlank(text.at(end - 1)))
        --end;
    return end;
}

// The password of an address's user information, after "://" (or its percent-encoded form) at
// `at`: what to copy up to and where to go on; false when the address carries none.
bool userInfoPassword(const QString &text, int at, int *passwordStart, int *passwordEnd)
{
    int length = 0;
    bool encoded = false;
    if (startsAt(text, at, QLatin1String("://")))
        length = 3;
    else if (startsAt(text, at, QLatin1String("%3A%2F%2F")))
        length = 9, encoded = true;
    else
        return false;
    const int from = at + length;
    int end = from;
    while (end < text.size()) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.isSpace() || isQuote(c) ||
            c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('\\'))
            break;
        if (encoded && (c == QLatin1Char('&') || startsAt(text, end, QLatin1String("%2F")) ||
                        startsAt(text, end, QLatin1String("%3F")) || startsAt(text, end, QLatin1String("%23")) ||
                        startsAt(text, end, QLatin1String("%26"))))
            break;
        ++end;
    }
    // The last "@" ends the user information; its first ":" begins the password.
    int atSign = -1;
    for (int i = from; i < end; ++i)
        if (text.at(i) == QLatin1Char('@') || (encoded && startsAt(text, i, QLatin1String("%40"))))
            atSign = i;
    if (atSign < 0)
        return false;
    for (int i = from; i < atSign; ++i) {
        if (text.at(i) == QLatin1Char(':')) {
            *passwordStart = i + 1;
            *passwordEnd = atSign;
            return true;
        }
        if (encoded && startsAt(text, i, QLatin1String("%3A"))) {
            *passwordStart = i + 3;
            *passwordEnd = atSign;
            return true;
        }
    }
    return false;
}

} // namespace

QString mask(const QString &text)
{
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    int i = 0;
    const auto hide = [&](int valueStart, int valueEnd) {
        out += text.midRef(i, valueStart - i);
        if (valueEnd > valueStart)
            out += kHidden;
        i = valueEnd;
    };
    while (i < n) {
        int passwordStart = 0;
        int passwordEnd = 0;
        if (!isNameChar(text.at(i))) {
            if (userInfoPassword(text, i, &passwordStart, &passwordEnd)) {
                hide(passwordStart, passwordEnd);
                continue;
            }
            out += text.at(i++);
            continue;
        }
        int nameEnd = i;
        while (nameEnd < n && isNameChar(text.at(nameEnd)))
            ++nameEnd;
        const Kind kind = kindOfName(text, i, nameEnd);
        if (kind == Kind::Bearer) {
            // A bare "Bearer <credentials>", as an Authorization value is often quoted alone.
            int value = nameEnd;
            while (value < n && isBlank(text.at(value)))
                ++value;
            // Not where "bearer" is itself a value ("token_type=bearer expires_in=3600").
            const int end = value < n ? unquotedEnd(text, value, Form::Plain) : value;
            if (value > nameEnd && end > value && isOneWord(text, value, end)) {
                hide(value, end);
                continue;
            }
        } else if (kind != Kind::None) {
            const Separator s = separatorAfter(text, nameEnd);
            if (s.found && s.valueStart < n) {
                const int quote = s.form == Form::Plain ? quoteAt(text, s.valueStart) : 0;
                if (quote > 0) {
                    const int from = s.valueStart + quote;
                    const int end = quotedEnd(text, from, quote);
                    hide(kind == Kind::Authorization ? pastScheme(text, from, end) : from, end);
                    continue;
                }
                const QChar first = text.at(s.valueStart);
                // An object or a list is no value of its own: its members are scanned as they come.
                if (first != QLatin1Char('{') && first != QLatin1Char('[')) {
                    if (kind == Kind::Value || s.form == Form::Encoded) {
                        hide(s.valueStart, unquotedEnd(text, s.valueStart, s.form));
                    } else {
                        const int from = kind == Kind::Authorization ? pastScheme(text, s.valueStart, lineEnd(text, s.valueStart))
                                                                     : s.valueStart;
                        hide(from, headerEnd(text, i, from, kind));
                    }
                    continue;
                }
            }
        }
        out += text.midRef(i, nameEnd - i);
        i = nameEnd;
    }
    return out;
}

} // namespace ksecret
