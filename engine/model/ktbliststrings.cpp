/*
 * Keeps an ordered list of texts in a QStringList behind a counted interface, and cuts or joins
 * text lists. Methods that read, insert or reorder by position go through checkIndex first, so a
 * bad position raises before the QStringList is touched; removeAt ignores it instead.
 * splitTopLevel scans once from left to right and hands each quote or opening bracket to a
 * skipping helper, which returns the index where the scan goes on.
 */
#include "ktbliststrings.h"
#include "ki18n.h"
#include "ktbmessages.h"

namespace {
// Positions handed to the list come from outside callers; a bad one must not reach QList.
void checkIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
}

// Index just past the quote that closes the one at start; a doubled quote stays inside.
int skipQuoted(const QString &text, int start)
{
    const int n = text.size();
    int i = start + 1;
    while (i < n) {
        // In 'a''b' the quote at 2 is followed by another, so the scan jumps to 4; the quote at 5
        // has no partner and the result is 6.
        if (text.at(i) == QLatin1Char('\'')) {
            if (i + 1 < n && text.at(i + 1) == QLatin1Char('\''))
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    // A quote that never closes takes the rest of the text, which also ends the caller's loop.
    return n;
}

// Index just past the close that balances the open at start; quoted sections are skipped.
int skipGroup(const QString &text, int start, QChar open, QChar close)
{
    const int n = text.size();
    int depth = 0;
    int i = start;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            i = skipQuoted(text, i);
            continue;
        }
        // Only the bracket kind passed in is counted. For "(a(b),c)d" the depth goes 1, 2, 1, 0
        // and the result is 8, the index of d.
        if (c == open) {
            ++depth;
        } else if (c == close && --depth == 0) {
            return i + 1;
        }
        ++i;
    }
    return n;
}
} // namespace

HRESULT CKTBStringList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBStringList) {
        // The reference added here belongs to the caller, who must release it.
        AddRef();
        *out = static_cast<IKTBStringList *>(this);
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

int32_t CKTBStringList::add(const QString &text)
{
    m_texts.append(text);
    return m_texts.size();
}

void CKTBStringList::clear() { m_texts.clear(); }

void CKTBStringList::removeAt(int32_t index)
{
    if (index >= 0 && index < m_texts.size())
        m_texts.removeAt(index);
}

void CKTBStringList::exchange(int32_t a, int32_t b)
{
    checkIndex(a, m_texts.size());
    checkIndex(b, m_texts.size());
    m_texts.swapItemsAt(a, b);
}

int32_t CKTBStringList::indexOf(const QString &text) { return m_texts.indexOf(text); }

void CKTBStringList::insert(int32_t index, const QString &text)
{
    // The limit is one more than the count because inserting at the end is allowed: with three
    // entries, 0 to 3 pass.
    checkIndex(index, m_texts.size() + 1);
    m_texts.insert(index, text);
}

void CKTBStringList::move(int32_t from, int32_t to)
{
    checkIndex(from, m_texts.size());
    checkIndex(to, m_texts.size());
    m_texts.move(from, to);
}

void CKTBStringList::remove(const QString &text)
{
    const int at = m_texts.indexOf(text);
    if (at >= 0)
        m_texts.removeAt(at);
}

int32_t CKTBStringList::count() { return m_texts.size(); }

QString CKTBStringList::items(int32_t index)
{
    checkIndex(index, m_texts.size());
    return m_texts.at(index);
}

void appendStringList(QStringList &target, IKTBStringList *source)
{
    if (!source)
        return;
    const int32_t n = source->count();
    target.reserve(target.size() + n);
    for (int32_t i = 0; i < n; ++i)
        target.append(source->items(i));
}

void splitTopLevel(const QString &text, QStringList &parts)
{
    parts.clear();
    if (text.isEmpty())
        return;
    const int n = text.size();
    int start = 0;
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\'')) {
            i = skipQuoted(text, i);
        } else if (c == QLatin1Char('(')) {
            i = skipGroup(text, i, QLatin1Char('('), QLatin1Char(')'));
        } else if (c == QLatin1Char('[')) {
            i = skipGroup(text, i, QLatin1Char('['), QLatin1Char(']'));
        } else {
            // "a, f(b,c)" gives "a" and "f(b,c)", since the inner comma is skipped with its group.
            if (c == QLatin1Char(',')) {
                parts.append(text.mid(start, i - start).trimmed());
                start = i + 1;
            }
            ++i;
        }
    }
    // The last piece has no comma after it. It is added even when empty, so "a," gives "a" and an
    // empty text.
    parts.append(text.mid(start).trimmed());
}

QString KDelimitedList::text() const
{
    if (items.isEmpty())
        return QString();
    return items.join(QString(delimiter) + QLatin1Char(' '));
}
