#include "kxpmembershipops.h"
#include "kxpexception.h"
#include "kxpoperatornodeinterfaces.h"
#include <array>
#include <climits>
#include <cmath>

namespace {

// Releases an interface reference on every way out.
template <class T> struct RefHolder {
    T *p = nullptr;
    ~RefHolder()
    {
        if (p)
            p->Release();
    }
};

// An integer list turns the wanted value into its own item type; a value that type cannot hold
// exactly (5.5, or 2^32 + 5 for 32 bits) must not be found by its truncated form.
bool fitsIntegerItems(const QVariant &item, uint8_t listType)
{
    using Wide = __int128;
    Wide low, high;
    switch (listType) {
    case edtIntegerList: low = INT32_MIN; high = INT32_MAX; break;
    case edtInt64List: low = INT64_MIN; high = INT64_MAX; break;
    case edtUInt64List: low = 0; high = Wide(UINT64_MAX); break;
    default: return true;
    }
    Wide v;
    switch (item.userType()) {
    case QMetaType::Int: case QMetaType::LongLong: v = item.toLongLong(); break;
    case QMetaType::UInt: case QMetaType::ULongLong: v = Wide(item.toULongLong()); break;
    case QMetaType::Double: {
        const double d = item.toDouble();
        if (!(d == std::floor(d)) || d < double(low) || d > double(high))
            return false;
        return true;
    }
    default: return true;
    }
    return v >= low && v <= high;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// In

void CKXPInOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    RefHolder<IKXPData> data;
    data.p = right->data();
    RefHolder<IKXPListData> list;
    if (data.p)
        data.p->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&list.p));
    // A right operand that holds no list (the null constant) has no items.
    if (!list.p) {
        result->setAsBoolean(false);
        return;
    }
    bool found;
    if (left->isNull()) {
        found = list.p->contains(QVariant());
    } else if (right->isNull()) {
        found = false;
    } else {
        const QVariant item = left->asVariant();
        found = fitsIntegerItems(item, data.p->dataType()) && list.p->contains(item);
    }
    result->setAsBoolean(found);
}

int32_t CKXPInInt64Operator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    static const KXPTypePair conv[] = {{edtInteger, edtInt64List}};
    return kxpMatchPairs(kxpNodeType(left), kxpNodeType(right), KXPTypePair{edtInt64, edtInt64List}, conv);
}

int32_t CKXPInUInt64Operator::matchParamObj(IKXPNode *left, IKXPNode *right)
{
    static const KXPTypePair conv[] = {{edtInteger, edtUInt64List}};
    return kxpMatchPairs(kxpNodeType(left), kxpNodeType(right), KXPTypePair{edtUInt64, edtUInt64List}, conv);
}

// ---------------------------------------------------------------------------------------------
// Is

namespace {

// The parse of "Not Null": a prefix operator named Not over an operand of type Null.
bool isNotNullNode(IKXPNode *node)
{
    if (!node || node->nodeType() != ntRightUnaryOperator)
        return false;
    RefHolder<IKXPUnaryOperatorNode> opNode;
    node->QueryInterface(IID_IKXPUnaryOperatorNode, reinterpret_cast<void **>(&opNode.p));
    if (!opNode.p)
        return false;
    RefHolder<IKXPUnaryOperator> op;
    op.p = opNode.p->unaryOperator();
    if (!op.p || op.p->name().compare(QLatin1String("NOT"), Qt::CaseInsensitive) != 0)
        return false;
    RefHolder<IKXPNode> operand;
    operand.p = opNode.p->operand();
    return operand.p && operand.p->dataType() == edtNull;
}

} // namespace

int32_t CKXPIsOperator::matchParamObj(IKXPNode *, IKXPNode *right)
{
    if (kxpNodeType(right) == edtNull || isNotNullNode(right))
        return dmtExact;
    return dmtNone;
}

void CKXPIsOperator::doExecuteObj(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    CKXPCustomBinaryOperator::doExecuteObj(left, right, result);
    if (kxpNodeType(right) == edtNull)
        result->setAsBoolean(left->isNull());
    else
        result->setAsBoolean(!left->isNull());
}

// ---------------------------------------------------------------------------------------------
// Like

char16_t kxpLikeUpper(char16_t c)
{
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const char16_t u = QChar(ushort(i)).toUpper().unicode();
            t[size_t(i)] = u < 256 ? u : char16_t(i);
        }
        return t;
    }();
    return c < 256 ? table[c] : c;
}

namespace {

[[noreturn]] void invalidMask(const QString &pattern, int position)
{
    // Both placeholders are located in the template first, so a pattern holding "%d" stays as
    // written.
    const QString tmpl = getKXPi18nStr("'%s'' is an invalid mask at (%d)");
    const int s = tmpl.indexOf(QLatin1String("%s"));
    const int d = tmpl.indexOf(QLatin1String("%d"));
    const QString number = QString::number(position);
    QString message;
    if (s >= 0 && d > s)
        message = tmpl.left(s) + pattern + tmpl.mid(s + 2, d - s - 2) + number + tmpl.mid(d + 2);
    else if (d >= 0 && s > d)
        message = tmpl.left(d) + number + tmpl.mid(d + 2, s - d - 2) + pattern + tmpl.mid(s + 2);
    else
        message = kvnFillPlaceholder(kvnFillPlaceholder(tmpl, QStringLiteral("%s"), pattern),
                                     QStringLiteral("%d"), number);
    kxpError(message, -1);
}

} // namespace

KXPLikePattern::KXPLikePattern(const QString &pattern)
{
    const int n = pattern.size();
    const QChar *p = pattern.constData();
    m_states.reserve(size_t(n) + 1);
    bool pendingSkip = false;
    int skipCount = 0;

    auto add = [&](State s, int position) {
        s.skip = pendingSkip;
        pendingSkip = false;
        if (s.skip && ++skipCount > kMaxSkipStates)
            invalidMask(pattern, position);
        m_states.push_back(s);
    };

    for (int i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c == u'%') {
            pendingSkip = true;
        } else if (c == u'_') {
            // "%_" is "%": any one character more is already skipped.
            if (!pendingSkip) {
                State s;
                s.kind = Any;
                add(s, i + 1);
            }
        } else if (c == u'[') {
            const int start = i + 1;
            State s;
            s.kind = Set;
            s.firstRange = int(m_ranges.size());
            int j = i + 1;
            if (j < n && p[j] == QLatin1Char('!')) {
                s.negated = true;
                ++j;
            }
            bool haveStart = false;
            char16_t rangeStart = 0;
            while (j < n && p[j] != QLatin1Char(']')) {
                if (p[j] == QLatin1Char('-')) {
                    if (!haveStart)
                        invalidMask(pattern, j + 1);
                    ++j;
                    if (j >= n)
                        invalidMask(pattern, n + 1);
                    const char16_t high = kxpLikeUpper(p[j].unicode());
                    if (rangeStart <= high)
                        m_ranges.push_back({rangeStart, high});
                } else {
                    rangeStart = kxpLikeUpper(p[j].unicode());
                    haveStart = true;
                    m_ranges.push_back({rangeStart, rangeStart});
                }
                ++j;
            }
            if (j >= n)
                invalidMask(pattern, n + 1);
            if (!haveStart)
                invalidMask(pattern, j + 1);
            s.rangeCount = int(m_ranges.size()) - s.firstRange;
            add(s, start);
            i = j;
        } else {
            State s;
            s.ch = kxpLikeUpper(c);
            add(s, i + 1);
        }
    }
    State end;
    end.end = true;
    add(end, n + 1);
}

bool KXPLikePattern::inSet(const State &s, char16_t upper) const
{
    const Range *r = m_ranges.data() + s.firstRange;
    for (int i = 0; i < s.rangeCount; ++i)
        if (upper >= r[i].low && upper <= r[i].high)
            return true;
    return false;
}

// Whether a state takes one text character (already upper-cased).
bool KXPLikePattern::accepts(const State &s, char16_t upper) const
{
    switch (s.kind) {
    case Literal:
        return !s.end && upper == s.ch;
    case Any:
        return true;
    case Set:
        return inSet(s, upper) != s.negated;
    }
    return false;
}

// Walks the states once, keeping the set of text positions each state may start at. A skip
// state may take any later character that it accepts, so its outcome depends only on the
// earliest reachable position; the others move each position on by one. This gives the same
// answers as trying every choice of skipped characters, in at most (states x length) steps.
bool KXPLikePattern::matches(const QString &text) const
{
    const int len = text.size();
    if (len == 0)
        return false;
    std::vector<char16_t> up(static_cast<size_t>(len));
    const QChar *t = text.constData();
    for (int i = 0; i < len; ++i)
        up[size_t(i)] = kxpLikeUpper(t[i].unicode());

    // at[p]: the current state may start at text position p (p == len: the end of the text).
    std::vector<char> at(size_t(len) + 1, 0), next(size_t(len) + 1, 0);
    at[0] = 1;
    int first = 0; // lowest set position
    for (const State &s : m_states) {
        if (s.kind == Literal && s.end)
            return s.skip ? true : at[size_t(len)] != 0;
        std::fill(next.begin(), next.end(), 0);
        int nextFirst = -1;
        auto mark = [&](int q) {
            next[size_t(q)] = 1;
            if (nextFirst < 0 || q < nextFirst)
                nextFirst = q;
        };
        if (s.skip) {
            // The end of the text is never a skipped-to character.
            for (int p = first; p < len; ++p)
                if (accepts(s, up[size_t(p)]))
                    mark(p + 1);
        } else {
            for (int p = first; p < len; ++p)
                if (at[size_t(p)] && accepts(s, up[size_t(p)]))
                    mark(p + 1);
            // At the end of the text "_" and a negated set take the end marker and stay there.
            if (at[size_t(len)] && (s.kind == Any || (s.kind == Set && s.negated)))
                mark(len);
        }
        if (nextFirst < 0)
            return false;
        at.swap(next);
        first = nextFirst;
    }
    return false;
}

void CKXPLikeOperator::doExecute(IKXPNode *left, IKXPNode *right, CKXPCustomData *result)
{
    const QString text = left->asString();
    const KXPLikePattern pattern(right->asString());
    result->setAsBoolean(pattern.matches(text));
}

K_REGISTER_BUILTIN(CKXPInBOperator)
K_REGISTER_BUILTIN(CKXPInDOperator)
K_REGISTER_BUILTIN(CKXPInFOperator)
K_REGISTER_BUILTIN(CKXPInIOperator)
K_REGISTER_BUILTIN(CKXPInInt64Operator)
K_REGISTER_BUILTIN(CKXPInUInt64Operator)
K_REGISTER_BUILTIN(CKXPInSOperator)
K_REGISTER_BUILTIN(CKXPIsOperator)
K_REGISTER_BUILTIN(CKXPLikeOperator)
