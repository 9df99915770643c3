/*
 * Turns expression text into a tree of nodes, gives the tree its types and evaluates it. A reader
 * object made for one parse cuts the text into tokens, hangs each node on the right edge of the
 * growing tree by operator priority, and calls itself for parenthesised parts and call arguments.
 * The parser object then holds the finished root with one reference. Binding walks the tree from
 * the leaves up, asks the host for variable types and picks the operator and function overloads
 * that fit; it has to succeed before the first evaluation. Evaluation runs either the tree itself
 * or a program compiled from it, and a change of the root, the types, the mode or the variable
 * source drops that program.
 */
#include "kxpparser.h"
#include "kxpprogram.h"
#include <atomic>

#include "kconvert.h"
#include "ki18n.h"
#include "kvnexception.h"
#include "kxpdata.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxpexception.h"
#include "kxpfunctioncenter.h"
#include "kxpforeign.h"
#include "kxpfunctionnode.h"
#include "kxpliterals.h"
#include "kxpnodes.h"
#include "kxpoptimizer.h"
#include "ktbenums.h"

#include <QVarLengthArray>
#include <QVector>
#include <algorithm>

namespace {

// These texts are also the keys that raise passes to getKTBi18nStr, so a change of wording here
// changes the key that is looked up.
const char *const kMsgParenthesis = "Parenthesis does not match";
const char *const kMsgInvalidList = "Invalid list constant %s";
const char *const kMsgEmptyListItem = "The list item cannot be empty";
const char *const kMsgNote = "Note separator does not match";
const char *const kMsgIgnoreSuffix = "Ignore suffix %s does not match with prefix %s of the resolved";
const char *const kMsgIllegal = "Illegal expression";
const char *const kMsgFunctionName = "Invalid Function Name:  %s";
const char *const kMsgIdentifier = "Invalid identifier[%s]";
const char *const kMsgOperandExpected = "Invalid expression. Operand is expected";
const char *const kMsgVarNotDefined = "Variable [%s] is not defined";
const char *const kMsgParamMismatch = "Function [%s] parameter does not match";
const char *const kMsgPrefixBlank = "Separator prefix cannot be blank character";
const char *const kMsgSuffixBlank = "Separator suffix cannot be blank character";
const char *const kMsgPrefixRegistered = "Ignored content separator prefix [%s] has been registered";
const char *const kMsgPrefixNotRegistered = "Ignored content separator prefix [%s] has not been registered";
const char *const kMsgTooDeep = "Expression is nested too deeply";

// Kinds of the previous token while a text is parsed.
enum PrevKind { pkNone = 0, pkParenthesis = 1, pkConst = 2, pkVariable = 3, pkPostfix = 4, pkPrefix = 5,
                // parseRange computes the values from pkConst on as nodeType() + 2, so their order
                // has to follow the node type enumeration: pkFunction is 7 because a function node
                // has type 5.
                pkBinary = 6, pkFunction = 7 };

// Control characters, tab and line breaks included, count as blank along with the space; a
// no-break space (code 160) does not.
inline bool isBlank(QChar c) { return c.unicode() <= 32; }

// Characters that end an operator run: ASCII word characters, the four token breaks, and
// letters and digits of other scripts, so that a name written in Chinese stays one word.
inline bool endsOperatorRun(QChar c)
{
    if (CVarChars::contains(c) || isBreakChar(c))
        return true;
    return c.unicode() > 127 && c.isLetterOrNumber();
}

// The one reference a holder keeps on a node while a tree is built.
class NodeRef {
public:
    NodeRef() = default;
    explicit NodeRef(CKXPCustomNode *node) : m_node(node)
    {
        if (m_node)
            m_node->AddRef();
    }
    ~NodeRef()
    {
        if (m_node)
            m_node->Release();
    }
    NodeRef(const NodeRef &) = delete;
    NodeRef &operator=(const NodeRef &) = delete;

    CKXPCustomNode *get() const { return m_node; }
    // The new node gains its reference before the old one loses its own, so resetting to the same
    // node, or to one that only the old node keeps alive, does not destroy it.
    void reset(CKXPCustomNode *node)
    {
        if (node)
            node->AddRef();
        CKXPCustomNode *old = m_node;
        m_node = node;
        if (old)
            old->Release();
    }
    // Hands the reference over to the caller.
    CKXPCustomNode *take()
    {
        CKXPCustomNode *n = m_node;
        m_node = nullptr;
        return n;
    }

private:
    CKXPCustomNode *m_node = nullptr;
};

// A value made with count 0, held until it is handed to a node.
class DataRef {
public:
    // Raises the count from 0 to 1, so that the Release in the destructor frees the value if
    // nothing else has taken a reference by then, for example when building the node throws.
    explicit DataRef(CKXPCustomData *data) : m_data(data)
    {
        if (m_data)
            m_data->AddRef();
    }
    ~DataRef()
    {
        if (m_data)
            m_data->Release();
    }
    DataRef(const DataRef &) = delete;
    DataRef &operator=(const DataRef &) = delete;
    CKXPCustomData *get() const { return m_data; }

private:
    CKXPCustomData *m_data;
};

// Takes over a reference the pointer already carries and gives it back at the end of the scope.
// Unlike NodeRef and DataRef it adds none, so wrapping a borrowed pointer without an AddRef first
// would release one reference too many.
template <class T> struct InterfaceRef {
    T *p;
    explicit InterfaceRef(T *ptr) : p(ptr) {}
    ~InterfaceRef()
    {
        if (p)
            p->Release();
    }
    InterfaceRef(const InterfaceRef &) = delete;
    InterfaceRef &operator=(const InterfaceRef &) = delete;
};

// A byte of 0x80 or above is negative as a signed char and widens to 0xFF80..0xFFFF. The register
// and set methods refuse such bytes through isBlankSeparator first, so a delimiter that gets
// stored lies between 33 and 127.
QChar widenWithSign(char c) { return QChar(static_cast<ushort>(static_cast<int16_t>(static_cast<signed char>(c)))); }
// Bytes of 0x80 and above count as blank too, because they are negative here: 0xA7 becomes -89,
// which is below 32.
bool isBlankSeparator(char c) { return static_cast<signed char>(c) <= 32; }

// The code is an index into the parsed text, or -1 where no position is known.
[[noreturn]] void raise(const char *key, int code) { kxpError(getKTBi18nStr(key), code); }
[[noreturn]] void raise(const char *key, const QString &arg, int code) { kxpErrorFmt(getKTBi18nStr(key), arg, code); }

// List types, for the list-constant table.
enum ListKind { lkNone, lkInteger, lkFloat, lkString, lkBoolean, lkDateTime, lkInt64, lkGUID, lkUInt64, lkBad };

// The first test that matches decides, so an item that several tests accept gets the earliest
// kind. The integer test therefore stands before the Int64, UInt64 and float tests; moving it
// would change the type of lists of small numbers.
ListKind classifyListItem(const QString &item)
{
    if (isStringConstant(item))
        return lkString;
    if (isDateTimeConstant(item))
        return lkDateTime;
    if (isBooleanConstant(item))
        return lkBoolean;
    if (isIntegerConstant(item))
        return lkInteger;
    if (isInt64Constant(item))
        return lkInt64;
    if (isUInt64Constant(item))
        return lkUInt64;
    if (isGUIDConstant(item))
        return lkGUID;
    if (isFloatConstant(item))
        return lkFloat;
    return lkBad;
}

// One step of the fold that readList runs over the items: takes the kind so far and the kind of
// the next item and returns the kind that holds both. An integer followed by a float gives
// lkInteger, then lkFloat, and a further integer leaves it at lkFloat. Strings, booleans and
// date-times mix with nothing else, and lkBad is never left again.
ListKind nextListKind(ListKind state, ListKind item)
{
    if (item == lkBad)
        return lkBad;
    switch (state) {
    case lkNone:
        return item;
    case lkInteger:
        return item == lkInteger || item == lkFloat || item == lkInt64 || item == lkUInt64 ? item : lkBad;
    case lkFloat:
        return item == lkInteger || item == lkFloat ? lkFloat : lkBad;
    case lkString:
    case lkBoolean:
    case lkDateTime:
        return item == state ? state : lkBad;
    case lkInt64:
        if (item == lkInteger || item == lkInt64)
            return lkInt64;
        return item == lkFloat || item == lkUInt64 ? item : lkBad;
    case lkGUID:
        return item == lkGUID ? lkGUID : item == lkFloat ? lkFloat : lkBad;
    case lkUInt64:
        if (item == lkInteger || item == lkInt64 || item == lkUInt64)
            return lkUInt64;
        return item == lkFloat ? lkFloat : lkBad;
    default:
        return lkBad;
    }
}

// lkNone and lkBad have no list type and end at edtUnknown; readList raises on both before it gets
// here.
uint8_t listDataType(ListKind kind)
{
    switch (kind) {
    case lkInteger: return edtIntegerList;
    case lkFloat: return edtFloatList;
    case lkString: return edtStringList;
    case lkBoolean: return edtBooleanList;
    case lkDateTime: return edtDateTimeList;
    case lkInt64: return edtInt64List;
    case lkGUID: return edtGUIDList;
    case lkUInt64: return edtUInt64List;
    default: return edtUnknown;
    }
}

} // namespace

// Parses one text into a tree for its parser; every position it reports is an index into the
// whole text, at every depth.
class KXPTextParser {
public:
    // The text is kept by reference and m_s points into its buffer, so the string must outlive
    // this object and stay unchanged. The function and data type centres are borrowed from the
    // owner's engine, which therefore must not be null.
    KXPTextParser(CKXPParser *owner, const QString &text, IKXPQueryConstValueEvent *constValueEvent, void *context,
                  IKXPNodeMapInfos *nodeMapInfos, IKXPQueryFunctionEvent *functionEvent)
        : m_owner(owner), m_text(text), m_s(text.constData()), m_constValueEvent(constValueEvent),
          m_context(context), m_nodeMap(nodeMapInfos), m_functionEvent(functionEvent),
          m_functions(owner->m_engine->functionCenterObj()), m_dataTypes(owner->m_engine->dataTypeCenterObj()),
          m_ansiNulls(owner->m_engine->ansiNulls())
    {
    }

    ~KXPTextParser()
    {
        if (m_noParams)
            m_noParams->Release();
    }

    // The tree with one reference for the caller, or null for a blank text.
    CKXPCustomNode *parse()
    {
        int height = 0;
        return parseRange(0, m_text.size(), 0, height);
    }

private:
    // end may lie before next: readToken trims trailing blanks off the text of a token, but
    // reading goes on from where the scan stopped.
    struct Token {
        int start = 0; // first character
        int end = 0;   // after the last character, trimmed
        int next = 0;  // where the next token is read from
        bool isEmpty() const { return start >= end; }
    };

    // One node on the right edge of the tree being built, root first.
    struct SpineEntry {
        // Borrowed: the tree below Level::root keeps the node alive.
        CKXPCustomNode *node;
        // Operands carry 255 here; the isOperator flag keeps that number from being compared as a
        // real priority.
        uint8_t priority;
        bool isOperator;
        // With "*" binding tighter than "+", "a + b * c" gives the entries "+", "*" and c with
        // heights 2, 2 and 1: each operator counts itself and its left operand, not what hangs on
        // its right.
        int height;   // height of the node without its right-hand continuation
        int maxDepth; // tallest path through this entry or an entry above it
    };

    // The state of one parseRange call. root holds the tree, so an error raised halfway through
    // frees everything built so far.
    struct Level {
        QVector<SpineEntry> spine;
        NodeRef root;
    };

    CKXPCustomNode *parseRange(int start, int end, int nesting, int &height);
    void parseArguments(CKXPFuncNode *call, int start, int end, int nesting, int &height);
    Token readToken(int pos, int end, int prevKind);
    int scanWord(int pos, int end, int prevKind, int &tokenEnd);
    int matchOperatorRun(int pos, int end, bool atTokenStart);
    int ignoreBlockEnd(int pos, int pairIndex, int end);
    int noteBlockEnd(int pos, int end);
    int matchParenthesis(int open, int end);
    int ignorePairAt(QChar c) const;
    CKXPCustomNode *makeNode(const QString &token, int pos, int prevKind, bool parenFollows);
    CKXPCustomNode *nodeFor(CKXPFunctionBase *function, const QString &token, int pos);
    CKXPFunctionBase *findObj(const QString &name, uint8_t kinds);
    CKXPCustomData *readConstant(const QString &token, int pos);
    CKXPCustomData *readConstantValue(const QString &token);
    CKXPCustomData *readList(const QString &inner);
    // A new value of the type, filled by fill, returned with count 0.
    template <class F> CKXPCustomData *makeValue(uint8_t type, F fill)
    {
        CKXPCustomData *v = m_dataTypes->createDataObj(type);
        // The count is 1 while fill runs, so that the handler's Release frees the value when fill
        // throws; doRelease then takes the count back to 0 and leaves the value alive for the
        // caller.
        v->AddRef();
        try {
            fill(v);
        } catch (...) {
            v->Release();
            throw;
        }
        v->doRelease();
        return v;
    }
    void insertNode(Level &level, CKXPCustomNode *node, bool isOperand, int leafHeight, int pos);
    void updateDepth(Level &level, int from, int pos);
    IKXPNodeList *noParams();

    CKXPParser *m_owner;
    const QString &m_text;
    const QChar *m_s;
    IKXPQueryConstValueEvent *m_constValueEvent;
    void *m_context;
    IKXPNodeMapInfos *m_nodeMap;
    IKXPQueryFunctionEvent *m_functionEvent;
    CKXPFunctionCenter *m_functions;
    CKXPDataTypeCenter *m_dataTypes;
    bool m_ansiNulls;
    // Made on first use by noParams and released in the destructor.
    CKXPNodeList *m_noParams = nullptr;
};

// Reads tokens until the range is used up and inserts a node for each one. Parenthesised parts and
// arguments come back here with a higher nesting, so the recursion follows the parentheses, not
// the operators. The result carries one reference for the caller; it is null when the range holds
// nothing but blanks and notes, which every caller has to check. height receives the height of the
// finished tree.
CKXPCustomNode *KXPTextParser::parseRange(int start, int end, int nesting, int &height)
{
    height = 0;
    int first = start;
    while (first < end && isBlank(m_s[first]))
        ++first;
    if (first >= end)
        return nullptr;
    // Bounds the recursion before anything of this range is read. For a parenthesised part start -
    // 1 is the opening parenthesis; arguments have already passed the same test in parseArguments.
    if (nesting > CKXPParser::maxNestingDepth)
        raise(kMsgTooDeep, start > 0 ? start - 1 : 0);

    Level level;
    int prevKind = pkNone;
    int lastTokenPos = first;
    int pos = start;
    for (;;) {
        const Token tok = readToken(pos, end, prevKind);
        if (tok.isEmpty())
            break;
        const QChar c = m_s[tok.start];
        if (c == QLatin1Char('(') && tok.end == tok.start + 1) {
            const int close = matchParenthesis(tok.start, end);
            // Directly after a function name the parenthesis holds arguments rather than an
            // operand. The cast is sound because pkFunction is set only after a function node has
            // been appended as the last spine entry.
            if (prevKind == pkFunction) {
                auto *call = static_cast<CKXPFuncNode *>(level.spine.last().node);
                int argHeight = 0;
                parseArguments(call, tok.start + 1, close, nesting + 1, argHeight);
                SpineEntry &bottom = level.spine.last();
                // The call was inserted with height 1, before its arguments were known. In
                // "f(g(x))" x has height 1, which makes g 2 and f 3; the depth limit is then
                // tested again with the new height.
                bottom.height = std::max(bottom.height, 1 + argHeight);
                updateDepth(level, level.spine.size() - 1, tok.start);
            } else if (prevKind == pkVariable) {
                // makeNode falls back to a variable when it finds no function of that name, so an
                // unknown function shows up here; the position reported is that of the name, not
                // of the parenthesis.
                raise(kMsgFunctionName, level.spine.last().node->text(), lastTokenPos);
            } else {
                int subHeight = 0;
                NodeRef sub;
                CKXPCustomNode *tree = parseRange(tok.start + 1, close, nesting + 1, subHeight);
                if (!tree)
                    raise(kMsgIllegal, -1);
                sub.reset(tree);
                tree->Release(); // sub now holds the parse's reference
                // A parenthesised part is one operand: later operators never split it.
                insertNode(level, sub.get(), true, subHeight, tok.start);
                prevKind = pkParenthesis;
            }
            lastTokenPos = tok.start;
            pos = close + 1;
            continue;
        }
        // A note leaves prevKind as it was, so it may stand between an operator and its operand
        // without changing how the next token is read.
        if (!m_owner->m_notePrefix.isNull() && c == m_owner->m_notePrefix) {
            pos = tok.next;
            continue;
        }
        // Blanks between a name and its parenthesis do not matter: "f (x)" is looked up as a call
        // just like "f(x)".
        int after = tok.next;
        while (after < end && isBlank(m_s[after]))
            ++after;
        const bool parenFollows = after < end && m_s[after] == QLatin1Char('(');
        const QString token = m_text.mid(tok.start, tok.end - tok.start);
        NodeRef node;
        {
            // makeNode returns a node that nobody holds yet. The NodeRef keeps it until the tree
            // has taken its own reference, and frees it if the node map or insertNode raises.
            CKXPCustomNode *made = makeNode(token, tok.start, prevKind, parenFollows);
            node.reset(made);
        }
        // Binder looks these positions up again to place its error messages, long after the text
        // has been read.
        if (m_nodeMap)
            m_nodeMap->setValue(static_cast<IKXPNode *>(node.get()), tok.start);
        const int kind = node.get()->nodeType();
        insertNode(level, node.get(), kind == ntConst || kind == ntVariable || kind == ntFunction, 1, tok.start);
        prevKind = kind + 2;
        lastTokenPos = tok.start;
        pos = tok.next;
    }
    // Refuses a text that ends while an operand is still due, so no binary or prefix operator
    // leaves here without its right operand. For "a +" the position is 2, that of the operator.
    if (prevKind == pkPrefix || prevKind == pkBinary)
        raise(kMsgOperandExpected, lastTokenPos);
    if (level.spine.isEmpty())
        return nullptr;
    // maxDepth carries the maximum of the entries above it down the spine, so the last entry knows
    // the tallest path of the whole tree.
    height = level.spine.last().maxDepth;
    // take leaves the holder empty; otherwise the destructor of level would release the reference
    // that is being returned.
    return level.root.take();
}

// start is the first character after the opening parenthesis and end the index of the closing one.
// A first pass only finds the separating commas; a second pass parses the pieces between them as
// ranges of their own and appends them to the call in order. height receives that of the tallest
// argument, 0 for none.
void KXPTextParser::parseArguments(CKXPFuncNode *call, int start, int end, int nesting, int &height)
{
    height = 0;
    if (nesting > CKXPParser::maxNestingDepth)
        raise(kMsgTooDeep, start - 1);
    // Cut at commas outside constants, parentheses and ignored blocks.
    QVarLengthArray<int, 16> cuts; // positions of the separating commas
    int depth = 0;
    int i = start;
    while (i < end) {
        const QChar c = m_s[i];
        if (c == QLatin1Char('\'')) {
            // The scan yields the length between the quotes, and 2 adds the quotes themselves;
            // commas and parentheses in a string thus never reach the tests below.
            i += scanStringConstant(m_text, i, 1) + 2;
            continue;
        }
        if (c == QLatin1Char('"')) {
            i += scanDateTimeConstant(m_text, i, 1) + 2;
            continue;
        }
        if (c == QLatin1Char('[')) {
            // Commas inside a list constant separate its items, not arguments. Strings are stepped
            // over as well, since a quoted "]" does not end the list.
            int j = i + 1;
            while (j < end && m_s[j] != QLatin1Char(']')) {
                if (m_s[j] == QLatin1Char('\''))
                    j += scanStringConstant(m_text, j, 1) + 2;
                else
                    ++j;
            }
            i = j + 1;
            continue;
        }
        const int pair = ignorePairAt(c);
        if (pair >= 0) {
            i = ignoreBlockEnd(i, pair, end);
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0)
            cuts.append(i);
        ++i;
    }
    // n commas separate n + 1 pieces, so a list without a comma is still parsed once: "a, b" has
    // one cut and two parts.
    const int parts = cuts.size() + 1;
    for (int k = 0; k < parts; ++k) {
        const int from = k == 0 ? start : cuts[k - 1] + 1;
        const int to = k == parts - 1 ? end : cuts[k];
        int argHeight = 0;
        CKXPCustomNode *arg = parseRange(from, to, nesting, argHeight);
        if (!arg) {
            // A blank list, or a comma closing the list, adds nothing; a missing argument
            // between commas would leave the call with a hole that evaluation cannot fill.
            if (k == parts - 1)
                break;
            raise(kMsgIllegal, to);
        }
        // Keeps the argument alive past the Release below and frees it if addParam throws;
        // afterwards the call's own reference remains.
        NodeRef hold;
        hold.reset(arg);
        arg->Release();
        call->addParam(arg);
        height = std::max(height, argHeight);
    }
}

// Skips blanks, then picks the scan by the first character: quoted constants, lists, notes and
// parentheses have fixed ends, all the rest goes through scanWord. An empty token tells parseRange
// to stop. prevKind matters only to scanWord, which needs it to tell a sign from an operator.
KXPTextParser::Token KXPTextParser::readToken(int pos, int end, int prevKind)
{
    Token t;
    while (pos < end && isBlank(m_s[pos]))
        ++pos;
    t.start = t.end = t.next = pos;
    if (pos >= end)
        return t;
    const QChar c = m_s[pos];
    int stop;
    if (c == QLatin1Char('\'')) {
        stop = pos + scanStringConstant(m_text, pos, 1) + 2;
    } else if (c == QLatin1Char('[')) {
        int j = pos + 1;
        while (j < end && m_s[j] != QLatin1Char(']')) {
            if (m_s[j] == QLatin1Char('\''))
                j += scanStringConstant(m_text, j, 1) + 2;
            else
                ++j;
        }
        // The range ended before the closing bracket; the message quotes everything after the
        // opening one.
        if (j >= end)
            raise(kMsgInvalidList, m_text.mid(pos + 1, end - pos - 1), pos);
        stop = j + 1;
    } else if (c == QLatin1Char('"')) {
        stop = pos + scanDateTimeConstant(m_text, pos, 1) + 2;
    } else if (!m_owner->m_notePrefix.isNull() && c == m_owner->m_notePrefix) {
        stop = noteBlockEnd(pos, end);
    } else if (c == QLatin1Char('(')) {
        stop = pos + 1;
    } else if (c == QLatin1Char(')')) {
        // parseRange steps over each closing parenthesis that belongs to an opening one, so one
        // met here has no partner.
        raise(kMsgParenthesis, pos);
    } else {
        int tokenEnd = 0;
        stop = scanWord(pos, end, prevKind, tokenEnd);
        int e = tokenEnd;
        while (e > pos && isBlank(m_s[e - 1]))
            --e;
        t.end = e;
        t.next = stop;
        return t;
    }
    // The constant scanners get the whole text and know nothing of this range, so a constant that
    // is not closed within it could otherwise carry the token past its end.
    stop = std::min(stop, end);
    t.end = t.next = stop;
    return t;
}

// Scans a word or operator from pos; returns where the scan stopped and sets tokenEnd to the
// end of the token's text.
int KXPTextParser::scanWord(int pos, int end, int prevKind, int &tokenEnd)
{
    const QChar notePrefix = m_owner->m_notePrefix;
    // First character of the token that cannot belong to a number written before an exponent
    // (digits and points, led by a sign or "$"); -1 while there is none. It lets the numeric test
    // of an exponent run at most once per token.
    int firstNonNumber = -1;
    int i = pos;
    while (i < end) {
        // A word runs on until a break character, a note prefix or the start of a registered
        // operator.
        const QChar c = m_s[i];
        if (isBreakChar(c) || (!notePrefix.isNull() && c == notePrefix))
            break;
        if (firstNonNumber < 0 &&
            !(CNumberChars::contains(c) || c == QLatin1Char('.') ||
              (i == pos && (c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('$')))))
            firstNonNumber = i;
        const int pair = ignorePairAt(c);
        if (pair >= 0) {
            // An ignored block becomes part of the word it stands in; operators and breaks inside
            // it are not looked at.
            i = ignoreBlockEnd(i, pair, end);
            continue;
        }
        if (c == QLatin1Char('+') || c == QLatin1Char('-')) {
            // The sign of an exponent.
            if (i - 1 > pos && (m_s[i - 1] == QLatin1Char('e') || m_s[i - 1] == QLatin1Char('E')) && firstNonNumber == i - 1 &&
                isNumeric(m_text.mid(pos, i - 1 - pos))) {
                // In "1.5e+3" the first character that is no digit or point is the "e" at 3,
                // directly before the sign, and "1.5" is numeric, so the sign stays in the number.
                // In "rate+3" that character is the "r" at 0, so the sign is tried as an operator.
                ++i;
                continue;
            }
            // The sign of a number where an operand is expected.
            if (i == pos && (prevKind == pkNone || prevKind == pkPrefix || prevKind == pkBinary) && i + 1 < end &&
                (CNumberChars::contains(m_s[i + 1]) || m_s[i + 1] == QLatin1Char('.'))) {
                // At the beginning or after an operator "-5" is read as one token; after an
                // operand, as in "a-5", the same sign is handed to matchOperatorRun instead.
                ++i;
                continue;
            }
        }
        const int matched = matchOperatorRun(i, end, i == pos);
        if (matched > 0) {
            // An operator found inside a word ends the word in front of it and is read again as
            // the next token; only at the first position is it the token itself.
            if (i > pos) {
                tokenEnd = i;
                return i;
            }
            tokenEnd = pos + matched;
            return pos + matched;
        }
        ++i;
    }
    tokenEnd = i;
    return i;
}

// Length of the operator run that starts at pos, 0 when none is registered. At the token's
// start the longest run reached before the first failing longer run wins; elsewhere the first
// match is enough to end the token before it.
int KXPTextParser::matchOperatorRun(int pos, int end, bool atTokenStart)
{
    // No operator is spelled with more symbols than this; the cap keeps a long run of symbols
    // from costing a lookup for every length at every position.
    const int maxRun = 32;
    int runEnd = pos;
    while (runEnd < end && runEnd - pos < maxRun && !endsOperatorRun(m_s[runEnd]))
        ++runEnd;
    int matched = 0;
    // With "<" and "<=" registered, "<=5" matches at length 1 and again at length 2, and 2 wins.
    // For "<-5" with no "<-" registered the result stays 1, which leaves the sign to the next
    // token.
    for (int len = 1; pos + len <= runEnd; ++len) {
        int a = pos, b = pos + len;
        // Blanks at both ends are left out of the lookup but counted in the length, so a match may
        // include blanks after the operator; readToken trims them from the token.
        while (a < b && isBlank(m_s[a]))
            ++a;
        while (b > a && isBlank(m_s[b - 1]))
            --b;
        // The longest operator of the run wins, also over gaps: "<+>" may be registered
        // without "<+".
        const bool found = b > a && m_functions->exists(QString(m_s + a, b - a));
        if (found) {
            matched = len;
            if (!atTokenStart)
                return matched;
        }
    }
    return matched;
}

int KXPTextParser::ignorePairAt(QChar c) const
{
    for (int k = 0; k < m_owner->m_ignorePairCount; ++k)
        if (m_owner->m_ignorePairs[k].prefix == c)
            return k;
    return -1;
}

// Index after the suffix that closes the ignored block opened at pos.
int KXPTextParser::ignoreBlockEnd(int pos, int pairIndex, int end)
{
    // Nested blocks of the same pair are counted by level. The suffix is tested before the prefix,
    // so a pair that uses one character for both closes at its next occurrence instead of nesting.
    // A suffix inside a quoted string does not count.
    const CKXPParser::IgnorePair pair = m_owner->m_ignorePairs[pairIndex];
    int level = 1;
    int i = pos + 1;
    while (i < end) {
        const QChar c = m_s[i];
        if (c == pair.suffix) {
            if (--level == 0)
                return i + 1;
            ++i;
        } else if (c == pair.prefix) {
            ++level;
            ++i;
        } else if (c == QLatin1Char('\'')) {
            i += scanStringConstant(m_text, i, 1) + 2;
        } else {
            ++i;
        }
    }
    QString message = getKTBi18nStr(kMsgIgnoreSuffix);
    // The message names the suffix first and the prefix second, so these two calls have to stay in
    // this order.
    message = kvnFillPlaceholder(message, QStringLiteral("%s"), QString(pair.suffix));
    message = kvnFillPlaceholder(message, QStringLiteral("%s"), QString(pair.prefix));
    kxpError(message, pos);
}

int KXPTextParser::noteBlockEnd(int pos, int end)
{
    // Notes nest like ignored blocks, with the suffix tested first, but quotes mean nothing here:
    // a suffix between quotes closes the note too.
    const QChar prefix = m_owner->m_notePrefix, suffix = m_owner->m_noteSuffix;
    int level = 1;
    for (int i = pos + 1; i < end; ++i) {
        const QChar c = m_s[i];
        if (c == suffix) {
            if (--level == 0)
                return i + 1;
        } else if (c == prefix) {
            ++level;
        }
    }
    raise(kMsgNote, pos);
}

// Returns the index of the closing parenthesis. Quoted strings are stepped over, so the one in
// "(')')" at index 2 is not taken for the end. Without a partner the error points at the opening
// parenthesis.
int KXPTextParser::matchParenthesis(int open, int end)
{
    int level = 1;
    int i = open + 1;
    while (i < end) {
        const QChar c = m_s[i];
        if (c == QLatin1Char('\'')) {
            i += scanStringConstant(m_text, i, 1) + 2;
            continue;
        }
        if (c == QLatin1Char('('))
            ++level;
        else if (c == QLatin1Char(')') && --level == 0)
            return i;
        ++i;
    }
    raise(kMsgParenthesis, open);
}

CKXPFunctionBase *KXPTextParser::findObj(const QString &name, uint8_t kinds)
{
    IKXPCustomFunction *found = m_functions->find(name, kinds, 0);
    if (!found)
        return nullptr;
    // Gives null as well when the object found is not of this class family, which callers treat
    // like a name that is not registered.
    CKXPFunctionBase *object = dynamic_cast<CKXPFunctionBase *>(found);
    found->Release(); // the centre keeps the object registered
    return object;
}

// Wraps a function or operator in the node class its type asks for. A type without a node class,
// or an object of the wrong class, falls out of the switch into the error. The new node has no
// holder yet.
CKXPCustomNode *KXPTextParser::nodeFor(CKXPFunctionBase *function, const QString &token, int pos)
{
    switch (function->funcType()) {
    case ftLeftParamUnaryOperator:
        if (auto *op = dynamic_cast<CKXPCustomUnaryOperator *>(function))
            return new CKXPLeftParamUnaryOperatorNode(op);
        break;
    case ftRightParamUnaryOperator:
        if (auto *op = dynamic_cast<CKXPCustomUnaryOperator *>(function))
            return new CKXPRightParamUnaryOperatorNode(op);
        break;
    case ftBinaryOperator:
        if (auto *op = dynamic_cast<CKXPCustomBinaryOperator *>(function))
            return new CKXPBinaryOperatorNode(op);
        break;
    case ftFunction:
        if (auto *f = dynamic_cast<CKXPCustomFunction *>(function))
            return new CKXPFuncNode(f);
        break;
    default:
        break;
    }
    raise(kMsgIdentifier, token, pos);
}

// An empty argument list shared by all lookups of one parse. The added reference keeps it alive
// however findFunction counts it.
IKXPNodeList *KXPTextParser::noParams()
{
    if (!m_noParams) {
        m_noParams = new CKXPNodeList;
        m_noParams->AddRef();
    }
    return m_noParams;
}

CKXPCustomNode *KXPTextParser::makeNode(const QString &token, int pos, int prevKind, bool parenFollows)
{
    // The tries below run in a fixed order and the first hit wins. After an operand only a postfix
    // or binary operator fits. Where an operand is due, a name before "(" is tried as a prefix
    // operator or function, then as a function the host supplies; after that come a constant, a
    // prefix operator, a function without arguments, a constant from the host, and last a
    // variable. A change in the order changes what an ambiguous name means.
    const bool operandExpected = prevKind == pkNone || prevKind == pkPrefix || prevKind == pkBinary;
    if (!operandExpected) {
        if (CKXPFunctionBase *op = findObj(token, ftmLeftParamUnaryOperator | ftmBinaryOperator))
            return nodeFor(op, token, pos);
        raise(kMsgIdentifier, token, pos);
    }
    if (parenFollows) {
        if (CKXPFunctionBase *f = findObj(token, ftmRightParamUnaryOperator | ftmFunction))
            return nodeFor(f, token, pos);
        if (m_functionEvent) {
            IKXPCustomFunction *supplied = nullptr;
            m_functionEvent->onQueryFunction(token, m_context, supplied);
            if (supplied) {
                // Takes over the reference the event left in supplied, so it is given back on the
                // error path too.
                InterfaceRef<IKXPCustomFunction> hold(supplied);
                // Another library's function gets a view, which the call node keeps alive.
                CKXPFunctionBase *object = kxpFunctionObjOf(supplied);
                object->AddRef();
                InterfaceRef<CKXPFunctionBase> holdObject(object);
                // A view of a foreign function has to create its values through the data types of
                // this engine.
                if (object->foreignObject())
                    object->setDataTypeCenter(m_dataTypes);
                // Only a function: a call node keeps it alive, an operator node would not.
                auto *function = dynamic_cast<CKXPCustomFunction *>(object);
                if (!function || function->funcType() != ftFunction)
                    raise(kMsgIdentifier, token, pos);
                return new CKXPFuncNode(function);
            }
        }
        // Otherwise the name is read as below; a variable followed by "(" is refused later.
    }
    if (CKXPCustomData *value = readConstant(token, pos)) {
        DataRef hold(value);
        return new CKXPConstNode(value);
    }
    if (CKXPFunctionBase *op = findObj(token, ftmRightParamUnaryOperator))
        return nodeFor(op, token, pos);
    // A function that can take no arguments may be written without parentheses.
    if (IKXPFunction *f = m_functions->findFunction(token, 0, noParams())) {
        InterfaceRef<IKXPFunction> hold(f);
        if (auto *function = dynamic_cast<CKXPCustomFunction *>(f))
            return new CKXPFuncNode(function);
    }
    if (m_constValueEvent) {
        QString value = token;
        m_constValueEvent->onQueryConstValue(token, value, m_context);
        // The event signals "no constant" by leaving value unchanged. The comparison ignores case,
        // so an answer that differs from the token in case alone counts as unchanged too.
        if (value.compare(token, Qt::CaseInsensitive) != 0) {
            const QString text = value.trimmed();
            // The replacement has to be one constant by itself: it is not parsed as an expression,
            // and a blank or unreadable one raises with the host's text as the message.
            CKXPCustomData *constant = text.isEmpty() ? nullptr : readConstant(text, pos);
            if (!constant)
                kxpError(value, pos);
            DataRef hold(constant);
            return new CKXPConstNode(constant);
        }
    }
    // An unknown name is not an error yet. It becomes a variable, and Binder refuses it later if
    // no type is supplied for it.
    return new CKXPVarNode(token, m_owner);
}

// The constant the token writes (count 0), or null when it is no constant. Any failure while
// it is read is reported with the token itself as the message.
CKXPCustomData *KXPTextParser::readConstant(const QString &token, int pos)
{
    try {
        return readConstantValue(token);
    } catch (const KVNException &) {
    } catch (const std::exception &) {
    }
    // Reached only after a caught exception, since a successful read returns from within the try,
    // with null for a token that is no constant. The handlers drop the inner message and its
    // position -1 in favour of the token and its place in the text.
    kxpError(token, pos);
}

CKXPCustomData *KXPTextParser::readConstantValue(const QString &token)
{
    // The tests go by the spelling, and the first that accepts the token settles the type. isNull
    // marks a constant that is null of its type: the value is still created with that type but
    // nothing is set on it.
    bool isNull = false;
    if (isStringConstant(token)) {
        // A quoted text that reads as a GUID becomes a GUID value, not a string; a null GUID does
        // not count and goes on to be read as a string.
        GUID guid;
        bool guidNull = false;
        if (parseGUIDConstant(token, guid, guidNull) && !guidNull)
            return makeValue(edtGUID, [&](CKXPCustomData *v) { v->setAsGUID(guid); });
        QString text;
        parseStringConstant(token, m_ansiNulls, text, isNull);
        return makeValue(edtString, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsString(text);
        });
    }
    if (isListConstant(token))
        return readList(token.mid(1, token.size() - 2));
    if (isDateTimeConstant(token)) {
        double day = 0;
        if (!parseDateTimeConstant(token, day, isNull))
            kxpError(token, -1);
        return makeValue(edtDateTime, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsFloat(day);
        });
    }
    if (isBooleanConstant(token)) {
        bool b = false;
        parseBooleanConstant(token, b, isNull);
        return makeValue(edtBoolean, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsBoolean(b);
        });
    }
    if (isNullName(token))
        return makeValue(edtNull, [](CKXPCustomData *) {});
    // Number types are tried from the integer on, with the float last, so a whole number that the
    // integer test accepts never becomes an Int64 or a float.
    if (isIntegerConstant(token)) {
        int32_t n = 0;
        parseIntegerConstant(token, n, isNull);
        return makeValue(edtInteger, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsInteger(n);
        });
    }
    if (isInt64Constant(token)) {
        int64_t n = 0;
        parseInt64Constant(token, n, isNull);
        return makeValue(edtInt64, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsInt64(n);
        });
    }
    if (isUInt64Constant(token)) {
        uint64_t n = 0;
        parseUInt64Constant(token, n, isNull);
        return makeValue(edtUInt64, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsUInt64(n);
        });
    }
    if (isGUIDConstant(token)) {
        GUID guid;
        if (!parseGUIDConstant(token, guid, isNull))
            kxpError(token, -1);
        return makeValue(edtGUID, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsGUID(guid);
        });
    }
    if (isFloatConstant(token)) {
        double d = 0;
        if (!parseFloatConstant(token, d, isNull))
            kxpError(token, -1);
        return makeValue(edtFloat, [&](CKXPCustomData *v) {
            if (!isNull)
                v->setAsFloat(d);
        });
    }
    return nullptr;
}

// Takes the text between the brackets, checks each item and derives the common type, then stores
// the text unsplit in a value of that list type. "1, 2.5" goes from lkInteger to lkFloat and
// becomes an edtFloatList.
CKXPCustomData *KXPTextParser::readList(const QString &inner)
{
    int first = 0;
    while (first < inner.size() && isBlank(inner.at(first)))
        ++first;
    // Brackets with nothing but blanks between them are a valid list with a type of its own, so
    // the item loop never starts on an empty text.
    if (first >= inner.size())
        return makeValue(edtNullList, [](CKXPCustomData *) {});
    ListKind kind = lkNone;
    int pos = 0;
    for (;;) {
        // pos is both the place to read from and the place where the item ended, which is a comma
        // or the end of the text.
        const QString item = nextListItem(inner, pos, pos, 0);
        if (item.isEmpty())
            kxpError(QString::fromLatin1(kMsgEmptyListItem), -1);
        // A null item fits every list and leaves the kind alone.
        if (!isNullName(item)) {
            kind = nextListKind(kind, classifyListItem(item));
            if (kind == lkBad)
                raise(kMsgInvalidList, inner, -1);
        }
        if (pos >= inner.size())
            break;
        ++pos; // past the comma
    }
    // With nothing but null items there is no type to derive, so such a list is refused.
    if (kind == lkNone)
        raise(kMsgInvalidList, inner, -1);
    return makeValue(listDataType(kind), [&](CKXPCustomData *v) { v->setAsString(inner); });
}

void KXPTextParser::updateDepth(Level &level, int from, int pos)
{
    // Recomputes maxDepth from the first changed entry on; the entries above it are still right.
    // An entry at index j has j nodes above it, so its paths reach j + height: for "a + b * c",
    // with "*" the tighter one, the entries give 2, 3 and 3. The last value is the height of the
    // whole tree, so one comparison keeps the limit at every insertion.
    QVector<SpineEntry> &spine = level.spine;
    for (int j = from; j < spine.size(); ++j) {
        const int through = j + spine[j].height;
        spine[j].maxDepth = j > 0 ? std::max(spine[j - 1].maxDepth, through) : through;
    }
    if (!spine.isEmpty() && spine.last().maxDepth > kMaxNodeDepth)
        raise(kMsgTooDeep, pos);
}

// Precedence insertion along the right edge of the tree; leafHeight is the height of a
// non-operator node (a parenthesised part or a call may be taller than one).
void KXPTextParser::insertNode(Level &level, CKXPCustomNode *node, bool isOperand, int leafHeight, int pos)
{
    // The spine runs from the root along the right children to the node inserted last, the only
    // places where a further token can attach. An operand goes below the last entry. An operator
    // walks down past the entries that bind looser than itself, takes the subtree it stops at as
    // an operand and moves into its place.
    QVector<SpineEntry> &spine = level.spine;
    const int type = node->nodeType();
    const bool asOperator = !isOperand;
    if (spine.isEmpty()) {
        level.root.reset(node);
        uint8_t p = asOperator ? static_cast<CKXPOperatorNode *>(node)->priority() : 255;
        spine.append({node, p, asOperator, asOperator ? 1 : leafHeight, 0});
        updateDepth(level, 0, pos);
        return;
    }
    if (!asOperator) {
        spine.last().node->setRightNodeObj(node);
        spine.append({node, 255, false, leafHeight, 0});
        updateDepth(level, spine.size() - 1, pos);
        return;
    }
    auto *op = static_cast<CKXPOperatorNode *>(node);
    const uint8_t p = op->priority();
    const bool prefix = type == ntRightUnaryOperator;
    // These walk past entries of equal priority too: "a and b and c" becomes And(a, And(b, c)),
    // while "a - b - c" stops at the first minus and becomes (a - b) - c.
    const bool rightAssoc = prefix || op->isAndOperator() || op->isOrOperator();
    const int k = spine.size() - 1;
    int i = 0;
    if (rightAssoc) {
        while (i < k && spine[i].isOperator && spine[i].priority <= p)
            ++i;
    } else {
        while (i < k && spine[i].isOperator && spine[i].priority < p)
            ++i;
    }
    const int c = spine[i].isOperator ? spine[i].priority : 255;
    // The last entry is an operator that binds looser than the new one, or equally for a
    // right-associative one, as with the second prefix in "not not a": the new operator simply
    // hangs below it.
    if (i == k && (c < p || (rightAssoc && c == p))) {
        spine[k].node->setRightNodeObj(node);
        spine.append({node, p, true, 1, 0});
        updateDepth(level, spine.size() - 1, pos);
        return;
    }
    CKXPCustomNode *reached = spine[i].node;
    // The whole height of the subtree being taken over, its right-hand continuation included. For
    // the entries "+", "*" and c with heights 2, 2 and 1 that is max(0 + 2, 1 + 2, 2 + 1) = 3, and
    // a looser binary operator above it gets 4.
    int reachedHeight = 0;
    for (int j = i; j <= k; ++j)
        reachedHeight = std::max(reachedHeight, (j - i) + spine[j].height);
    if (prefix)
        node->setRightNodeObj(reached);
    else
        node->setLeftNodeObj(reached);
    // The reached subtree must already hang below node at this point, because replacing the old
    // link drops a reference that may have been its only other one.
    if (i == 0)
        level.root.reset(node);
    else
        spine[i - 1].node->setRightNodeObj(node);
    if (prefix) {
        // The reached node stays on the right edge, now below the prefix node.
        spine.insert(i, {node, p, true, 1, 0});
    } else {
        // The entries from i on now lie in the left operand, which is closed: no later token may
        // attach there, so they leave the spine.
        spine.resize(i);
        spine.append({node, p, true, 1 + reachedHeight, 0});
    }
    updateDepth(level, i, pos);
}

// ---------------------------------------------------------------------------------------------

CKXPCustomParser::~CKXPCustomParser() = default;

namespace {
// The starting mode for parsers made from now on; existing ones keep theirs. It is atomic so that
// it can be set while other threads construct parsers.
std::atomic<int> g_defaultEvaluationMode{CKXPParser::emAuto};
} // namespace

void CKXPParser::setDefaultEvaluationMode(EvaluationMode mode) { g_defaultEvaluationMode.store(mode); }

CKXPParser::EvaluationMode CKXPParser::defaultEvaluationMode()
{
    return EvaluationMode(g_defaultEvaluationMode.load(std::memory_order_relaxed));
}

// Keeps a reference to the engine for its whole life. A null engine is tolerated here and in
// engine(), but parsing, binding and optimizing need one.
CKXPParser::CKXPParser(CKXPEngine *engine)
    : m_engine(engine), m_evaluationMode(defaultEvaluationMode())
{
    if (m_engine)
        m_engine->AddRef();
}

CKXPParser::~CKXPParser()
{
    if (m_root) {
        // m_root is cleared before the release, so nothing that runs while the tree is torn down
        // can reach it through the parser. The tree goes before the engine that supplied its
        // functions.
        CKXPCustomNode *root = m_root;
        m_root = nullptr;
        root->Release();
    }
    if (m_engine)
        m_engine->Release();
}

HRESULT CKXPParser::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKXPParser) {
        AddRef();
        *out = static_cast<IKXPParser *>(this);
        return S_OK;
    }
    return CKXPCustomParser::_QueryInterface(iid, out);
}

// Shares the engine alone; delimiters, events and the expression are not carried over, which is
// what clone is for.
CKXPParser *CKXPParser::newParser() { return new CKXPParser(m_engine); }

CKXPParser *CKXPParser::clone()
{
    auto *copy = new CKXPParser(m_engine);
    // Holds the copy at count 1 while it is filled, so that the handler can free it, half-built
    // tree included, when cloning throws.
    copy->AddRef();
    try {
        copy->m_queryVarValueEvent = m_queryVarValueEvent;
        copy->m_queryVarValueContext = m_queryVarValueContext;
        copy->m_notePrefix = m_notePrefix;
        copy->m_noteSuffix = m_noteSuffix;
        // Survives the setRootObj call below, which drops the program but leaves this flag alone,
        // so a clone of a bound tree need not be bound again. The variable source and the compiled
        // program are not copied.
        copy->m_typesResolved = m_typesResolved;
        copy->m_evaluationMode = m_evaluationMode;
        copy->m_ignorePairCount = m_ignorePairCount;
        for (int k = 0; k < m_ignorePairCount; ++k)
            copy->m_ignorePairs[k] = m_ignorePairs[k];
        if (m_root) {
            CKXPCustomNode *tree = m_root->cloneNode();
            copy->setRootObj(tree);
            // Makes the cloned variable nodes refer to the copy instead of the parser the tree
            // came from.
            copy->assignParser(tree);
        }
    } catch (...) {
        copy->Release();
        throw;
    }
    copy->doRelease(); // count 0 for the caller
    return copy;
}

void CKXPParser::registerIgnoreCodeDelimiter(char prefix, char suffix)
{
    if (isBlankSeparator(prefix))
        raise(kMsgPrefixBlank, -1);
    if (isBlankSeparator(suffix))
        raise(kMsgSuffixBlank, -1);
    const QChar p = widenWithSign(prefix);
    for (int k = 0; k < m_ignorePairCount; ++k)
        if (m_ignorePairs[k].prefix == p)
            raise(kMsgPrefixRegistered, QString(p), -1);
    // At most two pairs: a later registration takes the second place.
    const int slot = m_ignorePairCount == 0 ? 0 : 1;
    m_ignorePairs[slot] = {p, widenWithSign(suffix)};
    m_ignorePairCount = slot + 1;
}

void CKXPParser::unregisterIgnoreCodeDelimiter(char prefix)
{
    const QChar p = widenWithSign(prefix);
    bool found = false;
    for (int k = 0; k < m_ignorePairCount; ++k)
        found = found || m_ignorePairs[k].prefix == p;
    if (!found)
        raise(kMsgPrefixNotRegistered, QString(p), -1);
    m_ignorePairCount = 0;
}

// Takes effect with the next setExpression, as delimiters are read while a text is parsed; the
// present tree is not touched.
void CKXPParser::setNoteDelimiter(char prefix, char suffix)
{
    if (isBlankSeparator(prefix))
        raise(kMsgPrefixBlank, -1);
    if (isBlankSeparator(suffix))
        raise(kMsgSuffixBlank, -1);
    m_notePrefix = widenWithSign(prefix);
    m_noteSuffix = widenWithSign(suffix);
}

void CKXPParser::clearNoteDelimiter()
{
    // A null character switches notes off: the text reader tests the prefix with isNull before it
    // compares.
    m_notePrefix = QChar();
    m_noteSuffix = QChar();
}

void CKXPParser::setExpression(const QString &text, IKXPQueryVarDataTypeEvent *varDataTypeEvent,
                               IKXPQueryConstValueEvent *constValueEvent, void *context,
                               IKXPNodeMapInfos *nodeMapInfos, IKXPQueryFunctionEvent *functionEvent)
{
    // The old tree goes first, so a parse that raises leaves the parser empty rather than with the
    // previous expression.
    setRootObj(nullptr);
    // Needed on its own, because setRootObj returns early when there was no root and would then
    // leave the evaluation count as it was.
    dropProgram();
    m_typesResolved = false;
    CKXPCustomNode *tree = nullptr;
    {
        KXPTextParser reader(this, text, constValueEvent, context, nodeMapInfos, functionEvent);
        tree = reader.parse();
    }
    if (!tree)
        return;
    // Assigned directly, since the reference from the parse passes to the parser; setRootObj would
    // add a second one that nothing gives back.
    m_root = tree; // the parse's reference
    if (varDataTypeEvent) {
        try {
            // With an event the types are bound at once, and a failure removes the tree again so
            // that no half-bound one is left. Without it the tree stays unresolved until evaluate
            // binds it.
            bindTree(varDataTypeEvent, context, nodeMapInfos);
        } catch (...) {
            setRootObj(nullptr);
            throw;
        }
        m_typesResolved = true;
    }
}

QString CKXPParser::expression(IKXPTransTokenEvent *transTokenEvent, int32_t argument)
{
    return m_root ? m_root->textWithVisitor(transTokenEvent, argument) : QString();
}

namespace {

// Gives a tree its types from the leaves up. Operands and arguments are bound before the node
// above them, because the overload of an operator or function is chosen by what its operands are.
// The pointers are borrowed for the length of one bindTree call.
struct Binder {
    CKXPFunctionCenter *functions;
    CKXPDataTypeCenter *dataTypes;
    IKXPQueryVarDataTypeEvent *event;
    void *context;
    IKXPNodeMapInfos *nodeMap;

    // Without a node map errors are reported at position 0.
    int position(CKXPCustomNode *node) const { return nodeMap ? nodeMap->value(static_cast<IKXPNode *>(node)) : 0; }

    void bind(CKXPCustomNode *node)
    {
        if (!node)
            return;
        KXPNodeDepthGuard guard;
        switch (node->nodeType()) {
        case ntVariable: {
            auto *var = static_cast<CKXPVarNode *>(node);
            // Stays 0 when there is no event or the host does not know the name, which is then
            // reported as an undefined variable.
            uint8_t type = 0;
            if (event)
                event->onQueryVarDataType(static_cast<IKXPVarNode *>(var), type, context);
            if (type == 0)
                raise(kMsgVarNotDefined, var->name(), position(node));
            node->setDataObj(dataTypes->createDataObj(type));
            break;
        }
        case ntLeftUnaryOperator:
        case ntRightUnaryOperator: {
            auto *unary = static_cast<CKXPUnaryOperatorNode *>(node);
            CKXPCustomNode *operand = unary->operandObj();
            bind(operand);
            CKXPCustomUnaryOperator *present = unary->unaryOperatorObj();
            const QString name = present ? present->name() : QString();
            // The parse picked an operator by name and kind alone; this looks the name up again
            // with the bound operand and swaps in the overload that fits. A missing operand or no
            // fitting overload raises at the operator's position.
            IKXPUnaryOperator *best = operand ? functions->findUnaryOperator(
                                                    name, node->nodeType() == ntLeftUnaryOperator, operand)
                                              : nullptr;
            if (!best)
                raise(kMsgParamMismatch, name, position(node));
            InterfaceRef<IKXPUnaryOperator> hold(best);
            auto *chosen = dynamic_cast<CKXPCustomUnaryOperator *>(best);
            if (chosen && chosen != present)
                unary->setUnaryOperatorObj(chosen);
            break;
        }
        case ntBinaryOperator: {
            auto *binary = static_cast<CKXPBinaryOperatorNode *>(node);
            CKXPCustomNode *left = binary->leftNodeObj();
            CKXPCustomNode *right = binary->rightNodeObj();
            bind(left);
            bind(right);
            CKXPCustomBinaryOperator *present = binary->binaryOperatorObj();
            const QString name = present ? present->name() : QString();
            IKXPBinaryOperator *best = left && right ? functions->findBinaryOperator(name, left, right) : nullptr;
            if (!best)
                raise(kMsgParamMismatch, name, position(node));
            InterfaceRef<IKXPBinaryOperator> hold(best);
            auto *chosen = dynamic_cast<CKXPCustomBinaryOperator *>(best);
            if (chosen && chosen != present)
                binary->setBinaryOperatorObj(chosen);
            break;
        }
        case ntFunction: {
            auto *call = static_cast<CKXPFuncNode *>(node);
            CKXPNodeList *params = call->paramsObj();
            const int count = call->paramCount();
            for (int i = 0; i < count; ++i)
                bind(params->itemObjs(i));
            CKXPCustomFunction *present = call->functionObj();
            if (!present)
                raise(kMsgParamMismatch, QString(), position(node));
            const QString name = present->name();
            // Tells a registered function from one the host supplied during the parse, for which
            // the centre has no overloads to choose from.
            IKXPCustomFunction *known = functions->find(name, ftmFunction, 0);
            if (!known)
                break; // supplied by the host: it stays as it is
            known->Release();
            IKXPFunction *best = functions->findFunction(name, count, params);
            if (!best)
                raise(kMsgParamMismatch, name, position(node));
            InterfaceRef<IKXPFunction> hold(best);
            auto *chosen = dynamic_cast<CKXPCustomFunction *>(best);
            if (chosen && chosen != present)
                call->setFunctionObj(chosen);
            break;
        }
        default:
            break;
        }
    }
};

// For a call the arguments, in order, take the place of the left and right children. "a + f(b, c)"
// is visited as +, a, f, b, c in pre-order, as a, +, f, b, c in in-order, where a call comes
// before its arguments, and as a, b, c, f, + in post-order.
void visitTree(CKXPCustomNode *node, int32_t order, IKXPNodeVisitor *visitor, int32_t userData)
{
    if (!node)
        return;
    KXPNodeDepthGuard guard;
    auto *call = node->nodeType() == ntFunction ? static_cast<CKXPFuncNode *>(node) : nullptr;
    auto visitChildren = [&](bool left, bool right) {
        if (call) {
            const int count = call->paramCount();
            for (int i = 0; i < count; ++i)
                visitTree(call->paramsObj()->itemObjs(i), order, visitor, userData);
            return;
        }
        if (left)
            visitTree(node->leftNodeObj(), order, visitor, userData);
        if (right)
            visitTree(node->rightNodeObj(), order, visitor, userData);
    };
    switch (order) {
    case toPreOrder:
        visitor->visit(static_cast<IKXPNode *>(node), userData);
        visitChildren(true, true);
        break;
    case toInOrder:
        if (call) {
            visitor->visit(static_cast<IKXPNode *>(node), userData);
            visitChildren(true, true);
        } else {
            visitChildren(true, false);
            visitor->visit(static_cast<IKXPNode *>(node), userData);
            visitChildren(false, true);
        }
        break;
    case toPostOrder:
        visitChildren(true, true);
        visitor->visit(static_cast<IKXPNode *>(node), userData);
        break;
    default:
        break;
    }
}

} // namespace

// Kept out of evaluate, whose every call after the first takes the compiled path.
Q_NEVER_INLINE void CKXPParser::bindTree(IKXPQueryVarDataTypeEvent *event, void *context, IKXPNodeMapInfos *nodeMapInfos)
{
    // Binding may swap operators, functions and variable data in the nodes, so a program compiled
    // from the tree before must not be run again.
    dropProgram();
    Binder binder{m_engine->functionCenterObj(), m_engine->dataTypeCenterObj(), event, context, nodeMapInfos};
    binder.bind(m_root);
}

void CKXPParser::evaluate(IKXPQueryVarDataTypeEvent *varDataTypeEvent, void *context, IKXPNodeMapInfos *nodeMapInfos)
{
    if (!m_root)
        return;
    // An event passed in forces a new binding on each call; without one the tree is bound once.
    // The flag is set only after bindTree has returned, so a failed binding is tried again next
    // time.
    if (varDataTypeEvent || !m_typesResolved) {
        bindTree(varDataTypeEvent, context, nodeMapInfos);
        m_typesResolved = true;
    }
    CKXPCustomData *value = m_root->dataObj();
    if (value)
        value->setIsInvalid(false);
    try {
        // A program that is still current is run without going through program(), which decides
        // whether to compile and counts evaluations.
        KXPProgram *compiled = m_program && m_program->current() ? m_program.get() : program();
        m_ranCompiled = compiled != nullptr;
        if (compiled)
            compiled->run(m_varReader);
        else
            m_root->calc();
    } catch (...) {
        // Marks the result invalid before the exception goes on, so that a value left from an
        // earlier run is not taken for a new one; the next evaluate clears the mark first.
        if (CKXPCustomData *v = m_root->dataObj())
            v->setIsInvalid(true);
        throw;
    }
}

void CKXPParser::setEvaluationMode(EvaluationMode mode)
{
    m_evaluationMode = mode;
    // Also resets the count and the refusal, so the new mode starts as if the tree had never been
    // evaluated.
    dropProgram();
}

void CKXPParser::setVarSource(KXPVarSource *source)
{
    if (source == m_varSource)
        return;
    // A plain pointer with no reference taken: the source has to outlive its use here. Programs
    // are compiled against it, hence the drop; setting the same source again keeps the program.
    m_varSource = source;
    dropProgram();
}

void CKXPParser::dropProgram()
{
    // Gives up this parser's share alone; a program handed out by sharedProgram lives on with its
    // holder.
    m_program.reset();
    m_treeEvaluations = 0;
    m_programRefused = false;
}

KXPProgram *CKXPParser::program()
{
    // Returns the program to run, or null when the tree is to be calculated directly.
    if (m_evaluationMode == emTree)
        return nullptr;
    if (m_program) {
        if (m_program->current())
            return m_program.get();
        // A node the program reads has changed: compile the tree as it is now.
        m_program.reset();
        m_programRefused = false;
    }
    // A tree the compiler has turned down is not offered again until dropProgram clears the mark.
    if (m_programRefused)
        return nullptr;
    // A tree evaluated once is not worth compiling.
    if (m_evaluationMode == emAuto && ++m_treeEvaluations < 2)
        return nullptr;
    // In emAuto the first evaluation counts to 1 and uses the tree, the second counts to 2 and
    // compiles. A program that went stale is replaced at once, as the count is already past that
    // point.
    m_program = KXPProgram::compile(m_root, m_varSource);
    m_programRefused = !m_program;
    return m_program.get();
}

std::shared_ptr<KXPProgram> CKXPParser::sharedProgram()
{
    // Binding has to be done already, because nothing here does it. Unlike program() this compiles
    // without waiting for a second evaluation, and it returns null when the program cannot be
    // shared.
    if (!m_root || !m_typesResolved || m_evaluationMode == emTree)
        return nullptr;
    if (!m_program || !m_program->current()) {
        m_program.reset();
        if (m_programRefused)
            return nullptr;
        m_program = KXPProgram::compile(m_root, m_varSource);
        m_programRefused = !m_program;
    }
    return m_program && m_program->shareable() ? m_program : nullptr;
}

void CKXPParser::traverse(int32_t order, IKXPNodeVisitor *visitor, int32_t userData)
{
    // A missing visitor or an order outside the three known ones makes the call do nothing.
    if (visitor && order >= toPreOrder && order <= toPostOrder)
        visitTree(m_root, order, visitor, userData);
}

void CKXPParser::optimize()
{
    if (!m_root)
        return;
    // The optimizer may return a node from inside the old tree with no reference added. This
    // holder keeps the old tree alive until setRootObj has taken its own reference to the result.
    NodeRef keep(m_root);
    // setRootObj returns early when the optimizer hands back the same root, though nodes below it
    // may have changed, so the program is dropped here in any case.
    dropProgram();
    KXPOptimizer optimizer(m_engine->functionCenterObj(), m_engine->dataTypeCenterObj(), m_engine->ansiNulls());
    CKXPCustomNode *simplified = optimizer.optimize(m_root);
    setRootObj(simplified);
}

IKXPEngine *CKXPParser::engine()
{
    // The caller gets a reference of its own and has to release it.
    if (!m_engine)
        return nullptr;
    IKXPEngine *e = m_engine;
    e->AddRef();
    return e;
}

IKXPNode *CKXPParser::root()
{
    if (!m_root)
        return nullptr;
    m_root->AddRef();
    return static_cast<IKXPNode *>(m_root);
}

void CKXPParser::setRoot(IKXPNode *node)
{
    // Null clears the tree, but a node that is not one of this library's own objects has no
    // CKXPCustomNode behind it and is refused.
    CKXPCustomNode *object = CKXPCustomNode::fromInterface(node);
    if (node && !object)
        raise(kMsgIllegal, -1);
    setRootObj(object);
}

void CKXPParser::setRootObj(CKXPCustomNode *node)
{
    if (node == m_root)
        return;
    dropProgram();
    if (node) {
        // The new root is referenced before the old one is released, since it may be a part of the
        // old tree, as after optimize. Clearing its parent cuts the link to the node it used to
        // hang below.
        node->AddRef();
        node->setParentObj(nullptr);
    }
    CKXPCustomNode *old = m_root;
    m_root = node;
    if (old)
        old->Release();
}

IKXPData *CKXPParser::result() { return m_root ? m_root->data() : nullptr; }

CKXPCustomData *CKXPParser::resultObj() { return m_root ? m_root->dataObj() : nullptr; }

uint8_t CKXPParser::resultDataType() { return m_root ? m_root->dataType() : 0; }

void CKXPParser::assignParser(CKXPCustomNode *node)
{
    // Iterative, so that a tall tree cannot exhaust the stack here.
    QVector<CKXPCustomNode *> pending;
    if (node)
        pending.append(node);
    // Each variable node reached gets this parser as its owner. Operators reach their children
    // through the left and right links and calls through their parameter list, so both have to be
    // followed.
    while (!pending.isEmpty()) {
        CKXPCustomNode *n = pending.takeLast();
        if (n->nodeType() == ntVariable) {
            if (auto *var = dynamic_cast<CKXPVarNode *>(n))
                var->setParserObj(this);
        }
        if (CKXPCustomNode *l = n->leftNodeObj())
            pending.append(l);
        if (CKXPCustomNode *r = n->rightNodeObj())
            pending.append(r);
        if (n->nodeType() == ntFunction) {
            if (auto *call = dynamic_cast<CKXPFuncNode *>(n)) {
                const int count = call->paramCount();
                for (int i = 0; i < count; ++i)
                    if (CKXPCustomNode *p = call->paramsObj()->itemObjs(i))
                        pending.append(p);
            }
        }
    }
}
