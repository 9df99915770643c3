/*
 * Implements the text functions of the expression language: case, trimming, searching, replacing,
 * number conversion, joining and GBK recoding. For each function matchParamObj grades the
 * parameters against the wanted types, and doExecute reads the nodes, mostly through textAt, and
 * writes a single result. The kxp-prefixed helpers hold the number and regular-expression rules
 * apart from the node handling, so they work on plain strings. No state is kept between calls. Bad
 * input is treated differently by function: some raise through kxpError or kxpErrorFmt, others
 * answer 0 or the unchanged text.
 */
#include "kxpstringfuncs.h"
#include "kconvert.h"
#include "text/kgbkcodec.h"
#include "ki18n.h"
#include "ktextfuncs.h"
#include "kxpexception.h"
#include <QRegExp>
#include <climits>

K_REGISTER_BUILTIN(CKXPUpperCaseFunc)
K_REGISTER_BUILTIN(CKXPLowerCaseFunc)
K_REGISTER_BUILTIN(CKXPTrimLeftFunc)
K_REGISTER_BUILTIN(CKXPTrimRightFunc)
K_REGISTER_BUILTIN(CKXPTrimFunc)
K_REGISTER_BUILTIN(CKXPCopyFunc)
K_REGISTER_BUILTIN(CKXPReverseFunc)
K_REGISTER_BUILTIN(CKXPReplaceFunc)
K_REGISTER_BUILTIN(CKXPRegExprReplaceFunc)
K_REGISTER_BUILTIN(CKXPPosFunc)
K_REGISTER_BUILTIN(CKXPLengthFunc)
K_REGISTER_BUILTIN(CKXPIntToStrFunc)
K_REGISTER_BUILTIN(CKXPFloatToStrFunc)
K_REGISTER_BUILTIN(CKXPStrToIntFunc)
K_REGISTER_BUILTIN(CKXPStrToFloatFunc)
K_REGISTER_BUILTIN(CKXPSameTextFunc)
K_REGISTER_BUILTIN(CKXPOrdFunc)
K_REGISTER_BUILTIN(CKXPChrFunc)
K_REGISTER_BUILTIN(CKXPIsIntegerFunc)
K_REGISTER_BUILTIN(CKXPIsNumericFunc)
K_REGISTER_BUILTIN(CKXPConcatFunc)
K_REGISTER_BUILTIN(CKXPConcatExFunc)
K_REGISTER_BUILTIN(CKXPGetHZPYFunc)
K_REGISTER_BUILTIN(CKXPExtractNumericFunc)
K_REGISTER_BUILTIN(CKXPAnsiStrToUniStrFunc)
K_REGISTER_BUILTIN(CKXPUniStrToAnsiStrFunc)

namespace {

constexpr const char *kInvalidValue = "Invalid value[%s]";
constexpr const char *kOrdOfEmpty = "Ord function parameter can not be null";
constexpr const char *kRegExprTooCostly = "Text too long for regular replace with pattern [%s]";

// Worst-case work the regular-expression search may do on one text (see kxpRegExprReplace).
constexpr double kRegExprRepeatBudget = 1e8;
// Larger than the repeat budget because it is compared with a cubic estimate, not a quadratic one.
constexpr double kRegExprBackrefBudget = 1e11;

// Uses the node without a null test, so index must name a parameter that exists.
QString textAt(IKXPNodeList *params, int32_t index) { return kxpParam(params, index)->asString(); }

// Passes on the center's own grade, so a parameter that needs conversion is reported as
// convertible rather than exact.
int32_t matchSingle(IKXPDataTypeCenter *center, int32_t count, IKXPNodeList *params, uint8_t wanted)
{
    if (count != 1 || !center)
        return dmtNone;
    return center->matchDataType(kxpNodeType(kxpParam(params, 0)), wanted);
}

// Reduces the grade to yes or no; a missing type center counts as no.
bool fits(IKXPDataTypeCenter *center, IKXPNode *node, uint8_t wanted)
{
    return center && center->matchDataType(kxpNodeType(node), wanted) != dmtNone;
}

// The list view of a node's value, holding the reference the node hands out.
class NodeList {
public:
    explicit NodeList(IKXPNode *node)
    {
        if (!node)
            return;
        m_data = node->data();
        // Scalars leave m_list null, which is how callers tell them from lists. A failed query
        // resets the pointer as well, so that the destructor releases only a list it really
        // obtained.
        if (m_data && m_data->isList() &&
            m_data->QueryInterface(IID_IKXPListData, reinterpret_cast<void **>(&m_list)) != S_OK)
            m_list = nullptr;
    }
    ~NodeList()
    {
        // The list and the data object carry one reference each, so both are given back.
        if (m_list)
            m_list->Release();
        if (m_data)
            m_data->Release();
    }
    // Copying is barred because each copy would release the same two references again.
    NodeList(const NodeList &) = delete;
    NodeList &operator=(const NodeList &) = delete;
    IKXPListData *list() const { return m_list; }

private:
    IKXPData *m_data = nullptr;
    IKXPListData *m_list = nullptr;
};

// Items from index first on, each after the delimiter; list values contribute their elements.
QString joinItems(int32_t count, IKXPNodeList *params, int32_t first, bool skipNulls)
{
    const QString delimiter = textAt(params, 0);
    QString out;
    for (int32_t i = first; i < count; ++i) {
        IKXPNode *item = kxpParam(params, i);
        // With skipNulls off, a null item still contributes its delimiter and whatever asString
        // gives for it; only a missing node is always passed over.
        if (!item || (skipNulls && item->isNull()))
            continue;
        NodeList values(item);
        if (IKXPListData *list = values.list()) {
            const int32_t n = list->count();
            for (int32_t j = 0; j < n; ++j) {
                if (skipNulls && list->nullValues(j))
                    continue;
                // The delimiter goes in front of every item, the first included, so that empty
                // items keep their place: with "-", the items "" and "b" build "--b", which
                // becomes "-b" below. Adding it only when out is not empty would lose the leading
                // one.
                out += delimiter;
                out += list->stringValues(j);
            }
        } else {
            out += delimiter;
            out += item->asString();
        }
    }
    // Cuts the delimiter written before the first item: "-a-b" becomes "a-b". If no item was
    // joined, out is empty and there is nothing to cut.
    if (!delimiter.isEmpty() && !out.isEmpty())
        out.remove(0, delimiter.size());
    return out;
}

bool plainDouble(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// What kind of repetition a pattern holds, read conservatively: any unescaped *, + or {
// counts as an unbounded repeat, \1 to \9 as a back-reference.
void scanPattern(const QString &pattern, bool &repeats, bool &backrefs)
{
    repeats = backrefs = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\\')) {
            // The escaped character is skipped along with its backslash, so \* is no repeat, and
            // in \\1 the digit is plain text after an escaped backslash. A lone backslash at the
            // end is ignored.
            if (i + 1 < pattern.size()) {
                const QChar d = pattern.at(i + 1);
                if (d >= QLatin1Char('1') && d <= QLatin1Char('9'))
                    backrefs = true;
                ++i;
            }
        } else if (c == QLatin1Char('*') || c == QLatin1Char('+') || c == QLatin1Char('{')) {
            // Also set for these characters inside a set such as [*+], which errs on the side of a
            // higher cost estimate. A ? is not counted, since it repeats at most once.
            repeats = true;
        }
    }
}

} // namespace

// ---- Shared text rules ----------------------------------------------------------------------

bool kxpIsIntegerText(const QString &text) { return isInt(text); }

bool kxpIsNumericText(const QString &text) { return isNumeric(text); }

double kxpStrToFloat(const QString &text)
{
    QString plain = text;
    plain.remove(QLatin1Char(','));
    if (!isNumeric(plain))
        kxpErrorFmt(getKXPi18nStr(kInvalidValue), plain, -1);
    return strToFloat(plain);
}

// Reads the number at the start of a text and answers 0 instead of raising when there is none.
// "12.5kg" stops at the k and gives 12.5, "1.2.3" stops at the second point and gives 1.2, and
// "abc" gives 0.
double kxpExtractNumeric(const QString &text)
{
    const QString t = trim(text);
    if (t.isEmpty())
        return 0.0;
    double value = 0.0;
    // A text that only passes the numeric test through its zero fraction ("1e5.00") is no
    // plain number; it is cut like any other text instead of raising.
    if (isNumeric(t) && plainDouble(t, value))
        return value;
    bool pointSeen = false;
    // Starts at 1 because the first character is taken unseen; whether it can begin a number is
    // left to the tests on the prefix.
    int end = 1;
    for (; end < t.size(); ++end) {
        const QChar c = t.at(end);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            continue;
        if (c == QLatin1Char('.') && !pointSeen) {
            pointSeen = true;
            continue;
        }
        // Lets a second sign through at this position only; a prefix such as "+-5" then fails the
        // conversion below and gives 0.
        if (end == 1 && (c == QLatin1Char('+') || c == QLatin1Char('-')))
            continue;
        break;
    }
    const QString prefix = t.left(end);
    if (prefix.isEmpty() || prefix == QLatin1String("-") || !isNumeric(prefix) || !plainDouble(prefix, value))
        return 0.0;
    return value;
}

// The regular-expression engine searches breadth-first, so no pattern makes it backtrack
// without end, but a repeat that keeps states alive across the text costs time quadratic in
// the text's length, and back-references cubic. Texts beyond what such a pattern can search
// in about a second are refused rather than left to stall the evaluation.
QString kxpRegExprReplace(const QString &text, const QString &pattern, const QString &replacement)
{
    QRegExp rx(pattern, Qt::CaseSensitive, QRegExp::RegExp);
    // Makes every repeat take the shortest match, so <.*> on "<a><b>" matches the two tags one by
    // one instead of the whole text.
    rx.setMinimal(true);
    // An invalid pattern returns the text unchanged rather than raising, and this comes before the
    // cost check, so it never raises for its length either.
    if (!rx.isValid() || text.isEmpty())
        return text;
    bool repeats = false;
    bool backrefs = false;
    scanPattern(pattern, repeats, backrefs);
    // Held as doubles because the cube of a long text would overflow an int. The added 1 keeps the
    // pattern factor above zero.
    const double n = text.size();
    const double m = pattern.size() + 1.0;
    // For a* the factor m is 3, so 5773 characters pass (about 99.98 million) and 5774 are
    // refused. For (a)\1 the factor is 6 and the limit is 2554 characters. A pattern with neither
    // feature has no length limit here.
    if ((backrefs && n * n * n * m > kRegExprBackrefBudget) || (repeats && n * n * m > kRegExprRepeatBudget))
        kxpErrorFmt(getKXPi18nStr(kRegExprTooCostly), pattern, -1);
    QString out = text;
    return out.replace(rx, replacement);
}

// ---- Matching -------------------------------------------------------------------------------

int32_t CKXP1StrParamCustomFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchSingle(dataTypeCenterObj(), count, params, edtString);
}

int32_t CKXPCopyFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtString, edtInteger, edtInteger};
    // The number passed has to equal the length of the table; the same holds for the other tables
    // below.
    return doMatchParams(wanted, 3, count, params);
}

int32_t CKXPReplaceFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtString, edtString, edtString};
    return doMatchParams(wanted, 3, count, params);
}

int32_t CKXPRegExprReplaceFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtString, edtString, edtString};
    return doMatchParams(wanted, 3, count, params);
}

int32_t CKXPPosFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtString, edtString};
    return doMatchParams(wanted, 2, count, params);
}

int32_t CKXPSameTextFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtString, edtString};
    return doMatchParams(wanted, 2, count, params);
}

int32_t CKXPIntToStrFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchSingle(dataTypeCenterObj(), count, params, edtInteger);
}

int32_t CKXPFloatToStrFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchSingle(dataTypeCenterObj(), count, params, edtFloat);
}

int32_t CKXPChrFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    return matchSingle(dataTypeCenterObj(), count, params, edtInteger);
}

int32_t CKXPConcatFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // Needs the delimiter and at least one item. Only the delimiter's type is checked, since
    // joinItems reads the items as text whatever their type, and a delimiter that merely converts
    // still answers dmtExact.
    if (count < 2)
        return dmtNone;
    return fits(dataTypeCenterObj(), kxpParam(params, 0), edtString) ? dmtExact : dmtNone;
}

int32_t CKXPConcatExFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    // One more than Concat, because the null switch stands between the delimiter and the first
    // item.
    if (count < 3)
        return dmtNone;
    IKXPDataTypeCenter *center = dataTypeCenterObj();
    return fits(center, kxpParam(params, 0), edtString) && fits(center, kxpParam(params, 1), edtBoolean)
               ? dmtExact
               : dmtNone;
}

// ---- Execution ------------------------------------------------------------------------------

void CKXPUpperCaseFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(upperCase(textAt(params, 0)));
}

void CKXPLowerCaseFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(lowerCase(textAt(params, 0)));
}

void CKXPTrimLeftFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(trimLeft(textAt(params, 0)));
}

void CKXPTrimRightFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(trimRight(textAt(params, 0)));
}

void CKXPTrimFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(trim(textAt(params, 0)));
}

void CKXPCopyFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // The index is 1-based: index 3 starts at offset 2. An index of 0 or below starts at the first
    // character, and count is not shortened to make up for it.
    const QString text = textAt(params, 0);
    const int64_t index = kxpParam(params, 1)->asInteger();
    const int32_t count = kxpParam(params, 2)->asInteger();
    // 64-bit so that the smallest index does not wrap when made 0-based.
    const int32_t start = static_cast<int32_t>(qMax<int64_t>(index - 1, 0));
    result->setAsString(copyStr(text, start, count));
}

void CKXPReverseFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(reverseString(textAt(params, 0)));
}

void CKXPReplaceFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    QString text = textAt(params, 0);
    // Case matters here, unlike in Pos and SameText.
    text.replace(textAt(params, 1), textAt(params, 2), Qt::CaseSensitive);
    result->setAsString(text);
}

void CKXPRegExprReplaceFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(kxpRegExprReplace(textAt(params, 0), textAt(params, 1), textAt(params, 2)));
}

void CKXPPosFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const QString sub = upperCase(textAt(params, 0));
    const QString text = upperCase(textAt(params, 1));
    // Answers a 1-based position: "b" in "ABC" is found at offset 1 and gives 2. A miss makes
    // indexOf return -1 and so gives 0, the same as an empty text. The empty test is needed
    // because indexOf finds an empty string at offset 0, which would answer 1.
    result->setAsInteger(sub.isEmpty() || text.isEmpty() ? 0 : text.indexOf(sub) + 1);
}

void CKXPLengthFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Counts UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
    result->setAsInteger(textAt(params, 0).size());
}

void CKXPIntToStrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(intToStr(kxpParam(params, 0)->asInteger()));
}

void CKXPFloatToStrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(floatToStr(kxpParam(params, 0)->asFloat()));
}

void CKXPStrToIntFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const QString text = textAt(params, 0);
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    // Also fails for numbers outside the int range, such as "2147483648", so nothing is silently
    // cut.
    if (!ok)
        kxpErrorFmt(getKVNi18nStr(KVNMsg::InvalidInteger), text, -1);
    result->setAsInteger(value);
}

void CKXPStrToFloatFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsFloat(kxpStrToFloat(textAt(params, 0)));
}

void CKXPSameTextFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsBoolean(QString::compare(textAt(params, 0), textAt(params, 1), Qt::CaseInsensitive) == 0);
}

void CKXPOrdFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const QString text = textAt(params, 0);
    if (text.isEmpty())
        kxpError(getKXPi18nStr(kOrdOfEmpty), -1);
    // Only the first UTF-16 unit counts. "A" gives 65, U+00E9 gives 233 - 256 = -23, and U+4E2D
    // gives 0.
    const ushort code = text.at(0).unicode();
    // The Latin-1 byte read as a signed char; characters beyond Latin-1 have no byte.
    result->setAsInteger(code > 0xFF ? 0 : static_cast<int32_t>(static_cast<signed char>(code)));
}

void CKXPChrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Only the low byte of the number is used, so 321 (0x141) gives the same "A" as 65.
    const auto code = static_cast<int16_t>(static_cast<signed char>(kxpParam(params, 0)->asInteger() & 0xFF));
    result->setAsString(QString(QChar(static_cast<ushort>(code))));
}

void CKXPIsIntegerFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsBoolean(kxpIsIntegerText(textAt(params, 0)));
}

void CKXPIsNumericFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsBoolean(kxpIsNumericText(textAt(params, 0)));
}

void CKXPConcatFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    // Items start at 1, right after the delimiter, and nulls are kept.
    result->setAsString(joinItems(count, params, 1, false));
}

void CKXPConcatExFunc::doExecute(int32_t count, IKXPNodeList *params, CKXPCustomData *result)
{
    const bool ignoreNull = kxpParam(params, 1)->asBoolean();
    // Items start at 2, so the switch itself is never joined into the text.
    result->setAsString(joinItems(count, params, 2, ignoreNull));
}

void CKXPGetHZPYFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsString(pinyinInitials(textAt(params, 0)));
}

void CKXPExtractNumericFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsFloat(kxpExtractNumeric(textAt(params, 0)));
}

// An ANSI text carries one GBK byte per character; characters beyond one byte are already
// Unicode and pass through between the decoded runs.
void CKXPAnsiStrToUniStrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    const QString text = textAt(params, 0);
    QString out;
    out.reserve(text.size());
    // Bytes are gathered before decoding because a GBK character may take two of them: U+00D6 and
    // U+00D0 are the bytes D6 D0, which only together decode to U+4E2D.
    QByteArray run;
    for (const QChar c : text) {
        if (c.unicode() <= 0xFF) {
            run.append(static_cast<char>(c.unicode()));
            continue;
        }
        // The pending bytes are decoded before c is added, otherwise c would land ahead of text
        // that precedes it.
        if (!run.isEmpty()) {
            out += kgbk::decode(run);
            run.clear();
        }
        out += c;
    }
    // Decodes the bytes still waiting when the text ends in a run, which for a pure ANSI text is
    // the whole of it.
    if (!run.isEmpty())
        out += kgbk::decode(run);
    result->setAsString(out);
}

// Each GBK byte becomes one character, so the inverse conversion restores the text.
void CKXPUniStrToAnsiStrFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // fromLatin1 maps each byte to the character of the same number, so U+4E2D, the bytes D6 D0 in
    // GBK, becomes two characters and Length answers 2 for it. Decoding the bytes as UTF-8 would
    // not keep them one to one.
    result->setAsString(QString::fromLatin1(kgbk::encode(textAt(params, 0))));
}
