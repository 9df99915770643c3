/*
 * Evaluates a locator text from left to right, each step turning one list of find adapters into
 * the next. parse() fetches the starting list and gives it to parsePath(), which reads tokens and
 * picks the list method for each one. A direction step calls back into parsePath() for the rest of
 * the text, so the two classes recurse through each other. Lists hold bare pointers and filters
 * share them with their source, so releaseUnused() has to run after a step to free what was not
 * carried over. Errors travel as exceptions, and parsePath() frees its current list before passing
 * them on.
 */
#include "katlocator.h"
#include "katclassgroup.h"
#include "katexceptions.h"
#include "katlog.h"
#include "katregistry.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSet>

#include <cmath>
#include <memory>

// Duplicates are judged by adapter pointer, not by the widget behind it. On -1 the list has not
// taken the adapter, so a caller that owns it still has to delete it.
int KATCommonLocator::add(IFindAdapter *adapter)
{
    if (!adapter || m_entries.contains(adapter))
        return -1;
    m_entries.append(adapter);
    return 0;
}

void KATCommonLocator::deleteAll()
{
    qDeleteAll(m_entries);
    m_entries.clear();
}

// Moves ownership: each source entry ends up either in this list or deleted. Only objects met in
// the source are compared, and both callers start with an empty target. Of two adapters for one
// widget the first stays, so the order in which children were listed decides.
void KATCommonLocator::takeDistinct(KATCommonLocator &from)
{
    QSet<QObject *> seen;
    for (IFindAdapter *entry : qAsConst(from.m_entries)) {
        QObject *object = entry->object();
        if (seen.contains(object)) {
            delete entry;
            continue;
        }
        seen.insert(object);
        if (add(entry) < 0)
            delete entry;
    }
    // The pointers now belong to this list or are already freed, so the source must forget them.
    from.m_entries.clear();
}

KATCommonLocator *KATCommonLocator::filterName(const QString &text, bool partial)
{
    auto *next = new KATCommonLocator(m_parser);
    const QString trimmed = text.trimmed();
    for (IFindAdapter *entry : qAsConst(m_entries)) {
        // Each entry gets a fresh copy, so a change match() may make to the token cannot affect
        // the next entry.
        QString token = trimmed;
        if (entry->match(token, partial))
            next->add(entry);
    }
    return next;
}

KATCommonLocator *KATCommonLocator::descend()
{
    KATCommonLocator all(m_parser);
    try {
        for (IFindAdapter *entry : qAsConst(m_entries))
            entry->children(&all);
    } catch (...) {
        // The list's destructor leaves adapters alone, so the children gathered before the failure
        // have to be deleted here.
        all.deleteAll();
        throw;
    }
    auto *next = new KATCommonLocator(m_parser);
    next->takeDistinct(all);
    return next;
}

// Compares class names first, ignoring case, then asks the class groups whether the control
// belongs to the kind. An entry with an empty class name never reaches the groups.
bool KATCommonLocator::matchesKind(IFindAdapter *entry, const QString &kind)
{
    const QString className = entry->className();
    if (className.toLower() == kind.toLower())
        return true;
    if (className.isEmpty())
        return false;
    QObject *control = entry->control();
    KATIniClassGroup *groups = KATIniClassGroup::instance();
    if (!control || !groups)
        return false;
    // translate() returns the class name unchanged unless an installed translation covers it, so a
    // translation in this context changes the name the groups are asked about.
    const QString controlClass = QCoreApplication::translate("KATCommonLocator", control->metaObject()->className());
    return groups->belongsTo(kind, controlClass, control);
}

KATCommonLocator *KATCommonLocator::filterKind(const QString &kind)
{
    auto *next = new KATCommonLocator(m_parser);
    try {
        for (IFindAdapter *entry : qAsConst(m_entries))
            if (matchesKind(entry, kind))
                next->add(entry);
    } catch (...) {
        // Only the new list goes; its adapters are still held by this one, which parsePath()
        // frees.
        delete next;
        throw;
    }
    return next;
}

KATCommonLocator *KATCommonLocator::pickIndex(const QString &indexText)
{
    qint64 index = 0;
    if (indexText == QLatin1String("$")) {
        // "$" means the last entry. On an empty list it gives 0, which the range check below turns
        // into a not-found error.
        index = m_entries.size();
    } else {
        bool ok = false;
        index = indexText.toLongLong(&ok, 10);
        if (!ok)
            kat::throwEngineError(
                QStringLiteral("【ParaTypeError】Please input integer of 1 to n, %1 is not a integer\n").arg(indexText),
                kat::ParseError);
    }
    // Checked while the index is still 64-bit, so the narrowing to int further down cannot wrap a
    // huge number into a valid position.
    if (index < 1 || index > m_entries.size())
        kat::throwEngineError(QStringLiteral("A total of %1 eligible controls, could not find the %2").arg(m_entries.size()).arg(index),
                              kat::NotFoundError);
    // Positions count in reading order, so the sort has to come before the lookup.
    sortByPosition();
    auto *next = new KATCommonLocator(m_parser);
    next->add(m_entries.at(int(index - 1)));
    return next;
}

// Compares pairs and swaps those out of order. Tops 10 and 12 count as one row, so left edges 50
// and 20 are swapped; tops 10 and 16 differ by more than the tolerance and stay as they are.
void KATCommonLocator::sortByPosition()
{
    const int n = m_entries.size();
    // Rectangles are read once and then swapped in step with the entries, so index i means the
    // same control in both lists.
    QList<QRect> rects;
    rects.reserve(n);
    for (IFindAdapter *entry : qAsConst(m_entries))
        rects << entry->rect();
    for (int i = 0; i + 1 < n; ++i) {
        for (int j = i + 1; j < n; ++j) {
            const QRect &a = rects.at(i);
            const QRect &b = rects.at(j);
            const int dy = b.top() - a.top();
            const bool stays = dy > kRowTolerance || (std::abs(dy) <= kRowTolerance && a.left() < b.left());
            if (!stays) {
                m_entries.swapItemsAt(i, j);
                rects.swapItemsAt(i, j);
            }
        }
    }
}

// Tests one edge on one axis only: for "<" with an anchor whose left is 100, a candidate passes
// with a right edge up to 110, however far above or below it lies. Ranking by distance is left to
// nearest().
bool KATCommonLocator::isInDirection(const QString &op, const QRect &a, const QRect &x)
{
    if (op == QLatin1String("<"))
        return x.right() <= a.left() + kDirectionTolerance;
    if (op == QLatin1String(">"))
        return x.left() >= a.right() - kDirectionTolerance;
    if (op == QLatin1String("^"))
        return x.bottom() <= a.top() + kDirectionTolerance;
    if (op == QLatin1String("_"))
        return x.top() >= a.bottom() - kDirectionTolerance;
    return false;
}

// Apart on both axes, the distance runs between the closest corners. An anchor ending at (149,
// 119) and a candidate starting at (160, 130) are 11 apart each way, about 15.6 in all.
double KATCommonLocator::gap(const QRect &a, const QRect &o)
{
    // 64-bit: invalid rectangles carry the extreme coordinates.
    const qint64 aL = a.left(), aT = a.top(), aR = a.right(), aB = a.bottom();
    const qint64 oL = o.left(), oT = o.top(), oR = o.right(), oB = o.bottom();
    const bool apartV = oB < aT || aB < oT;
    const bool apartH = oR < aL || aR < oL;
    if (apartV && apartH) {
        double best = -1;
        for (qint64 dx : {aL - oR, aR - oL})
            for (qint64 dy : {aT - oB, aB - oT}) {
                const double d = std::sqrt(double(dx) * double(dx) + double(dy) * double(dy));
                if (best < 0 || d < best)
                    best = d;
            }
        return best;
    }
    if (apartV)
        return double(std::min(std::llabs(aT - oB), std::llabs(aB - oT)));
    // Also reached when the rectangles overlap on both axes, which the direction tolerance
    // permits. A candidate on the right starting at 145 against an anchor ending at 149 then
    // measures 4.
    return double(std::min(std::llabs(aL - oR), std::llabs(aR - oL)));
}

double KATCommonLocator::centreDistance(const QRect &a, const QRect &o)
{
    const qint64 ax = (qint64(a.left()) + a.right()) / 2, ay = (qint64(a.top()) + a.bottom()) / 2;
    const qint64 ox = (qint64(o.left()) + o.right()) / 2, oy = (qint64(o.top()) + o.bottom()) / 2;
    const double dx = double(ax - ox), dy = double(ay - oy);
    return std::sqrt(dx * dx + dy * dy); // no figure summed: a distance in pixels
}

// Gives each anchor at most one winner. The rest of the text is evaluated from the starting list,
// not below the anchors, so in "A>B/C" the candidates are all the C found under B, and the result
// is the C nearest to the right of A.
KATCommonLocator *KATCommonLocator::nearest(const QString &op, const QString &rest)
{
    if (!m_parser)
        return new KATCommonLocator();
    KATCommonLocator *candidates = m_parser->parsePath(m_parser->startingList(), rest);
    auto *next = new KATCommonLocator(m_parser);
    QList<QRect> candidateRects;
    for (int i = 0; i < candidates->count(); ++i)
        candidateRects << candidates->at(i)->rect();
    for (IFindAdapter *anchor : qAsConst(m_entries)) {
        const QRect a = anchor->rect();
        int best = -1;
        for (int i = 0; i < candidates->count(); ++i) {
            const QRect &x = candidateRects.at(i);
            if (!isInDirection(op, a, x))
                continue;
            if (best < 0) {
                best = i;
                continue;
            }
            const QRect &b = candidateRects.at(best);
            const double gb = gap(a, b), gx = gap(a, x);
            // The centre distance only breaks ties between equal gaps; if that is equal too, the
            // earlier candidate stays.
            if (gx < gb || (gx == gb && centreDistance(a, x) < centreDistance(a, b)))
                best = i;
        }
        if (best >= 0)
            next->add(candidates->at(best));
    }
    // Winners now belong to the new list. The other candidates were created for this step alone
    // and have no other owner.
    for (int i = 0; i < candidates->count(); ++i)
        if (!next->m_entries.contains(candidates->at(i)))
            delete candidates->at(i);
    delete candidates;
    return next;
}

// ---- the parser

KATKorvanLocatorParser::KATKorvanLocatorParser(QObject *application, bool partMatch)
    : m_root(kat::createFindAdapter(application)), m_partMatch(partMatch)
{
}

KATKorvanLocatorParser::~KATKorvanLocatorParser()
{
    delete m_root;
}

bool KATKorvanLocatorParser::isOperator(QChar c)
{
    switch (c.unicode()) {
    case '/': case '^': case '_': case '<': case '>': case '?': case '#':
        return true;
    default:
        return false;
    }
}

// An odd run of backslashes escapes the character after it; in an even run they pair off and it
// stays active.
bool KATKorvanLocatorParser::isEscapedAt(const QString &text, int position)
{
    int backslashes = 0;
    for (int i = position - 1; i >= 0 && text.at(i) == QLatin1Char('\\'); --i)
        ++backslashes;
    return backslashes % 2 == 1;
}

// Drops a backslash only in front of an operator. Before any other character, or at the end of the
// token, it stays in the text.
QString KATKorvanLocatorParser::unescapeOperators(const QString &token)
{
    QString result;
    result.reserve(token.size());
    for (int i = 0; i < token.size(); ++i) {
        if (token.at(i) == QLatin1Char('\\') && i + 1 < token.size() && isOperator(token.at(i + 1))) {
            result += token.at(i + 1);
            ++i;
            continue;
        }
        result += token.at(i);
    }
    return result;
}

// Reads "Save\/Load/ok" as the name "Save/Load" and leaves position at 10, on the second slash,
// which the next call returns as an operator. An empty result occurs only at the end of the text.
QString KATKorvanLocatorParser::nextToken(const QString &text, int &position, bool *isOperatorToken)
{
    if (isOperatorToken)
        *isOperatorToken = false;
    const int start = position;
    const int n = text.size();
    if (start >= n)
        return QString();
    // Backslashes directly before the scan point, counted as the scan goes.
    int run = 0;
    for (int i = start; i < n; ++i) {
        const QChar c = text.at(i);
        if (isOperator(c) && run % 2 == 0) {
            if (i == start) {
                position = i + 1;
                if (isOperatorToken)
                    *isOperatorToken = true;
                return QString(c);
            }
            position = i;
            return unescapeOperators(text.mid(start, i - start));
        }
        run = c == QLatin1Char('\\') ? run + 1 : 0;
    }
    position = n;
    return unescapeOperators(text.mid(start));
}

// After a filter the matching adapters live on in the kept list; after a descent or direction step
// the old ones all go. The set keeps shared pointers from being deleted.
void KATKorvanLocatorParser::releaseUnused(KATCommonLocator *kept, KATCommonLocator *old)
{
    if (kept != old) {
        QSet<IFindAdapter *> keep;
        for (int i = 0; i < kept->count(); ++i)
            keep.insert(kept->at(i));
        for (int i = 0; i < old->count(); ++i)
            if (!keep.contains(old->at(i)))
                delete old->at(i);
    }
    delete old;
}

// Builds new adapters on every call, so each direction step works on a set of its own. Without a
// root the list is empty.
KATCommonLocator *KATKorvanLocatorParser::startingList()
{
    KATCommonLocator all(this);
    auto *list = new KATCommonLocator(this);
    try {
        if (m_root)
            m_root->children(&all);
    } catch (...) {
        all.deleteAll();
        delete list;
        throw;
    }
    list->takeDistinct(all);
    return list;
}

KATCommonLocator *KATKorvanLocatorParser::parsePath(KATCommonLocator *list, const QString &text)
{
    int position = 0;
    for (;;) {
        bool isOp = false;
        const QString token = nextToken(text, position, &isOp);
        if (token.isEmpty())
            return list;
        KATCommonLocator *next = nullptr;
        try {
            const QChar first = token.at(0);
            // The flag decides, not the character: an escaped "/" arrives as the same text as the
            // operator but is a name.
            if (!isOp) {
                next = list->filterName(token, m_partMatch);
            } else if (first == QLatin1Char('/')) {
                next = list->descend();
            } else if (first == QLatin1Char('^') || first == QLatin1Char('_') || first == QLatin1Char('<') || first == QLatin1Char('>')) {
                // Sixteen nested steps pass and the seventeenth throws, which bounds the recursion
                // between nearest() and this method.
                if (m_directionDepth >= kMaxNestedDirections)
                    kat::throwEngineError(
                        QStringLiteral("【ParaTypeError】A locator may nest at most %1 direction steps\n").arg(kMaxNestedDirections),
                        kat::ParseError);
                const QString rest = text.mid(position);
                // nearest() consumes the whole remainder, so the loop must find the text finished
                // afterwards.
                position = text.size();
                ++m_directionDepth;
                try {
                    next = list->nearest(token, rest);
                } catch (...) {
                    // The depth is a member and outlives the exception; without this a failed
                    // locator would shrink the limit for later ones.
                    --m_directionDepth;
                    throw;
                }
                --m_directionDepth;
            } else if (first == QLatin1Char('?')) {
                next = list->filterKind(nextToken(text, position));
            } else {
                next = list->pickIndex(nextToken(text, position));
            }
        } catch (...) {
            // A step that throws leaves its input list intact, so its adapters are freed here and
            // callers need no cleanup of their own.
            list->clearAndDelete();
            delete list;
            throw;
        }
        releaseUnused(next, list);
        list = next;
    }
}

KATCommonLocator *KATKorvanLocatorParser::parse(const QString &text)
{
    KATCommonLocator *list = startingList();
    // Records class and caption, or the name if the caption is blank, of each starting entry. This
    // must come before parsePath(), which frees entries as it goes.
    m_diagnostic.clear();
    for (int i = 0; i < list->count(); ++i) {
        IFindAdapter *entry = list->at(i);
        const QString caption = entry->caption();
        m_diagnostic += QStringLiteral("\r\n") + entry->className() + QLatin1Char(':')
                        + (caption.trimmed().isEmpty() ? entry->name() : caption);
    }
    try {
        return parsePath(list, text);
    } catch (...) {
        KATLog::instance().error(QDateTime::currentDateTime().toString(Qt::TextDate) + QStringLiteral(" Locate Error: ")
                                 + m_diagnostic);
        throw;
    }
}
