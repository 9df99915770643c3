/*
 * Turns function and operator nodes of a parsed expression into Transact-SQL text. Two macros
 * generate a stateless translator class per name, with a single static instance; the block after a
 * macro use is the body of that translator's Write. Startup registers the instances by name in the
 * class center, FindClass looks one up, and Dispatch calls the virtual method that fits the node's
 * type. Arguments are translated through TransferNode, so nested calls come back as finished SQL
 * text. Lookups need a started center, which Instance arranges on demand.
 */
#include "kqy/kqyfunctiontransfers.h"

#include "kqy/kqyparser.h"
#include "kqy/kqytransfer.h"
#include "kxpdatatypes.h"
#include "kxpfunctionnodeinterfaces.h"
#include "kxpinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include "vasto/vastoclasses.h"
#include "text/kgbkcodec.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QStringList>
#include <memory>

namespace {

// A plain pointer: the unit's end frees it, whatever order the static objects go in.
TKQYFuncionClassCenter *g_kqyfCenter = nullptr;

// The arguments of one call, translated on demand.
class kqyfArguments {
public:
    // Keeps the node and the context as plain pointers, so the object must not outlive the call
    // being translated. A node without a parameter list counts as having no arguments.
    explicit kqyfArguments(IKXPFunctionNode *node, TKQYTransferContext *context) : m_node(node), m_context(context)
    {
        m_params = TIntf<IKXPNodeList>::Adopt(node->params());
        m_count = m_params ? m_params->count() : 0;
    }
    int Count() const { return m_count; }
    // The other accessors all fetch their argument here, so the range check covers them too.
    TIntf<IKXPNode> Node(int index) const
    {
        // The parser's argument checks are expected to refuse short calls; a short one that
        // gets here is refused instead of read past its end.
        if (index < 0 || index >= m_count)
            RaiseKQYErrorFmt(KQYText("函数[%s]参数个数不匹配"), {m_node->text()}, 1);
        return TIntf<IKXPNode>::Adopt(m_params->items(index));
    }
    // The mode tells TransferNode how the SQL will be used: tmPredicate where a condition is
    // expected, tmValue where a value is, tmNeutral where the caller asks for neither.
    QString Text(int index, TKQYTransferMode mode) const
    {
        QString text;
        TransferNode(m_context, Node(index).get(), mode, text, false);
        return text;
    }
    QStringList All(TKQYTransferMode mode) const
    {
        QStringList texts;
        for (int i = 0; i < m_count; ++i)
            texts << Text(i, mode);
        return texts;
    }
    // The argument's value as text: a constant's value, else its name.
    QString Value(int index) const
    {
        TIntf<IKXPNode> node = Node(index);
        // A null constant gives an empty string, so the name tests below then look for an object
        // with an empty name.
        if (node->nodeType() == ntConst)
            return node->isNull() ? QString() : node->asString();
        return KQYNodeName(node.get());
    }
    // A constant gives its integer value. Otherwise the node's name is parsed as a number, and
    // toInt returns 0 when that fails: CastDecimal(x, n) with a variable n becomes DECIMAL(18, 0).
    int IntValue(int index) const
    {
        TIntf<IKXPNode> node = Node(index);
        if (node->nodeType() == ntConst && !node->isNull())
            return node->asInteger();
        return KQYNodeName(node.get()).toInt();
    }
    TKQYTransferContext *Context() const { return m_context; }

private:
    IKXPFunctionNode *m_node;
    TKQYTransferContext *m_context;
    TIntf<IKXPNodeList> m_params;
    int m_count = 0;
};

// "%0:s" markers by index.
QString kqyfIndexed(const char *format, const QStringList &args)
{
    // The arg call turns "%%1:s" into "%0:s", "%1:s" and so on, and replace fills every occurrence
    // of that marker. This allows arguments to be repeated or reordered: "CHARINDEX(%1:s, %0:s,
    // 1)" with a and b becomes CHARINDEX(b, a, 1).
    QString out = QString::fromUtf8(format);
    for (int i = args.size() - 1; i >= 0; --i)
        out.replace(QStringLiteral("%%1:s").arg(i), args.at(i));
    return out;
}

// For formats whose markers are filled in order, one argument each. Values arrive as text even for
// "%d", so numbers go through QString::number first.
QString kqyfFill(const char *format, const QStringList &args)
{
    return KQYFormat(QString::fromUtf8(format), args);
}

// "/" and "%" bind tighter than any operator the engine parses below them, so an operator
// operand keeps its parentheses: a Div (b + c) is not a / b + c.
QString kqyfOperandText(TKQYTransferContext *context, IKXPNode *operand)
{
    QString text;
    TransferNode(context, operand, tmNeutral, text, false);
    // Both sides are treated alike: (a + b) Mod c becomes (a + b)%c. Names, constants and function
    // calls stay bare.
    const int kind = operand->nodeType();
    if (kind == ntLeftUnaryOperator || kind == ntRightUnaryOperator || kind == ntBinaryOperator)
        text = QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

} // namespace

TKQYFunctionTransfer::~TKQYFunctionTransfer() = default;

// The three defaults give empty text. A translator overrides only the form it supports, so one
// written for calls yields nothing when it is handed an operator node.
void TKQYFunctionTransfer::TransferFunction(IKXPFunctionNode *, TKQYTransferContext *, QString &text) const
{
    text.clear();
}

void TKQYFunctionTransfer::TransferUnaryOperator(IKXPUnaryOperatorNode *, TKQYTransferContext *, QString &text) const
{
    text.clear();
}

void TKQYFunctionTransfer::TransferBinaryOperator(IKXPBinaryOperatorNode *, TKQYTransferContext *, QString &text) const
{
    text.clear();
}

// One class per translated function.
#define KQY_FUNCTION_TRANSFER(Name)                                                                 \
    class TKQY##Name##Transfer final : public TKQYFunctionTransfer {                               \
    public:                                                                                         \
        static const TKQYFunctionTransferClass *Class()                                            \
        {                                                                                           \
            static const TKQY##Name##Transfer instance;                                             \
            return &instance;                                                                       \
        }                                                                                           \
        const char *ClassName() const override { return "TKQY" #Name "Transfer"; }                 \
        void TransferFunction(IKXPFunctionNode *node, TKQYTransferContext *context, QString &text) const override \
        {                                                                                           \
            const kqyfArguments args(node, context);                                                    \
            text = Write(args);                                                                     \
        }                                                                                           \
                                                                                                    \
    private:                                                                                        \
        static QString Write(const kqyfArguments &args);                                                \
    };                                                                                              \
    QString TKQY##Name##Transfer::Write(const kqyfArguments &args)

// The operator counterpart: Write receives both operands already translated and, where needed, in
// parentheses, so it only has to join them.
#define KQY_OPERATOR_TRANSFER(Name)                                                                 \
    class TKQY##Name##Transfer final : public TKQYFunctionTransfer {                               \
    public:                                                                                         \
        static const TKQYFunctionTransferClass *Class()                                            \
        {                                                                                           \
            static const TKQY##Name##Transfer instance;                                             \
            return &instance;                                                                       \
        }                                                                                           \
        const char *ClassName() const override { return "TKQY" #Name "Transfer"; }                 \
        void TransferBinaryOperator(IKXPBinaryOperatorNode *node, TKQYTransferContext *context,     \
                                    QString &text) const override                                   \
        {                                                                                           \
            TIntf<IKXPNode> left = TIntf<IKXPNode>::Adopt(node->leftOperand());                     \
            TIntf<IKXPNode> right = TIntf<IKXPNode>::Adopt(node->rightOperand());                   \
            text = Write(kqyfOperandText(context, left.get()), kqyfOperandText(context, right.get())); \
        }                                                                                           \
                                                                                                    \
    private:                                                                                        \
        static QString Write(const QString &left, const QString &right);                           \
    };                                                                                              \
    QString TKQY##Name##Transfer::Write(const QString &left, const QString &right)

// Arguments come as condition and value pairs, with an optional last value for ELSE. IIF(a, 1, b,
// 2, 3) becomes CASE WHEN a THEN 1 WHEN b THEN 2 ELSE 3 END. With an even count there is no ELSE,
// and SQL yields NULL when no condition holds.
KQY_FUNCTION_TRANSFER(IIF)
{
    QString text = kqyfFill("CASE WHEN %s", {args.Text(0, tmPredicate)});
    const int count = args.Count();
    // Odd positions are values. An even position is a further condition unless it is the last
    // argument, which makes it the ELSE value. The text so far is passed as an argument, not as
    // the format, so a percent sign from Mod is not part of the format.
    for (int i = 1; i < count; ++i) {
        if (i % 2 == 1)
            text = kqyfFill("%s THEN %s", {text, args.Text(i, tmValue)});
        else if (i != count - 1)
            text = kqyfFill("%s WHEN %s", {text, args.Text(i, tmPredicate)});
        else
            text = kqyfFill("%s ELSE %s", {text, args.Text(i, tmValue)});
    }
    return kqyfFill("%s END", {text});
}

// The text searched for comes first, as in CHARINDEX, and the result is 1-based with 0 for not
// found. The cast cuts the searched text to 255 characters.
KQY_FUNCTION_TRANSFER(Pos)
{
    return kqyfFill("CHARINDEX(CAST(%s AS VARCHAR(255)), %s, 1)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// The start position counts from 1, as SUBSTRING expects.
KQY_FUNCTION_TRANSFER(Copy)
{
    return kqyfFill("SUBSTRING(%s, %s, %s)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral), args.Text(2, tmNeutral)});
}

// LEN leaves trailing spaces out of the count: 'ab ' gives 2.
KQY_FUNCTION_TRANSFER(Length) { return kqyfFill("LEN(%s)", {args.Text(0, tmNeutral)}); }
KQY_FUNCTION_TRANSFER(UpperCase) { return kqyfFill("UPPER(%s)", {args.Text(0, tmNeutral)}); }
KQY_FUNCTION_TRANSFER(LowerCase) { return kqyfFill("LOWER(%s)", {args.Text(0, tmNeutral)}); }

// The argument count picks the meaning: one argument is the aggregate over rows, two are compared
// within a row, and other counts are refused.
KQY_FUNCTION_TRANSFER(Max)
{
    if (args.Count() == 1)
        return kqyfFill("MAX(%s)", {args.Text(0, tmNeutral)});
    if (args.Count() != 2)
        RaiseKQYError(KQYText("MAX函数参数错误"), 1);
    // Both arguments are written twice in the SQL. A comparison with NULL is not true and takes
    // the ELSE branch, so Max(NULL, 5) gives 5 while Max(5, NULL) gives NULL.
    return kqyfIndexed("CASE WHEN %0:s >= %1:s THEN %0:s ELSE %1:s END", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// Mirrors Max, including the ELSE branch for NULL: Min(NULL, 5) gives 5 and Min(5, NULL) gives
// NULL.
KQY_FUNCTION_TRANSFER(Min)
{
    if (args.Count() == 1)
        return kqyfFill("MIN(%s)", {args.Text(0, tmNeutral)});
    if (args.Count() != 2)
        RaiseKQYError(KQYText("MIN函数参数错误"), 1);
    return kqyfIndexed("CASE WHEN %0:s <= %1:s THEN %0:s ELSE %1:s END", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// Converting to INT drops the fraction of a decimal quotient: 7.5 Div 2 is 3.75 and gives 3.
KQY_OPERATOR_TRANSFER(Div) { return kqyfFill("CONVERT(INT, %s/%s)", {left, right}); }
// Joined by hand because a percent sign inside a kqyfFill format would start a marker.
KQY_OPERATOR_TRANSFER(Mod) { return left + QLatin1Char('%') + right; }

// The arguments are the seed and the step. SQL Server accepts this function only in the column
// list of a SELECT INTO.
KQY_FUNCTION_TRANSFER(Identity)
{
    return kqyfFill("IDENTITY(INT, %s, %s)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// Passes the translated argument on as an SQL expression, unlike the existence tests below, which
// put a name into a quoted literal.
KQY_FUNCTION_TRANSFER(ObjectID) { return kqyfFill("OBJECT_ID(%s)", {args.Text(0, tmNeutral)}); }
// A cast to BIT turns any nonzero number into 1.
KQY_FUNCTION_TRANSFER(CastBoolean) { return kqyfFill("CAST(%s AS BIT)", {args.Text(0, tmValue)}); }
KQY_FUNCTION_TRANSFER(CastCurrency) { return kqyfFill("CAST(%s AS MONEY)", {args.Text(0, tmValue)}); }
KQY_FUNCTION_TRANSFER(CastDatetime) { return kqyfFill("CAST(%s AS DATETIME)", {args.Text(0, tmValue)}); }
KQY_FUNCTION_TRANSFER(CastFloat) { return kqyfFill("CAST(%s AS FLOAT)", {args.Text(0, tmValue)}); }

// The second argument is the number of decimal places; the precision stays 18. CastDecimal(x, 2)
// becomes CAST(x AS DECIMAL(18, 2)), and without it the value is rounded to a whole number.
KQY_FUNCTION_TRANSFER(CastDecimal)
{
    if (args.Count() < 2)
        return kqyfFill("CAST(%s AS DECIMAL(18, 0))", {args.Text(0, tmValue)});
    return kqyfFill("CAST(%s AS DECIMAL(18, %d))", {args.Text(0, tmValue), QString::number(args.IntValue(1))});
}

// The second argument is the size in bytes and selects the SQL type. Size 0 means INT as well,
// which is also what IntValue returns for a name that is not a number. TINYINT holds 0 to 255
// only, so negative values do not fit size 1.
KQY_FUNCTION_TRANSFER(CastInteger)
{
    const QString value = args.Text(0, tmValue);
    if (args.Count() < 2)
        return kqyfFill("CAST(%s AS INT)", {value});
    const int size = args.IntValue(1);
    switch (size) {
    case 0:
    case 4:
        return kqyfFill("CAST(%s AS INT)", {value});
    case 1:
        return kqyfFill("CAST(%s AS TINYINT)", {value});
    case 2:
        return kqyfFill("CAST(%s AS SMALLINT)", {value});
    case 8:
        return kqyfFill("CAST(%s AS BIGINT)", {value});
    default:
        // No return follows the switch, so this call has to leave the function by raising. A size
        // of 3, for example, ends here.
        RaiseKQYErrorFmt(KQYText("CastInteger函数的第二个参数[%d]非法"), {QString::number(size)}, 1);
    }
}

// The length is written out even by default, since a CAST to VARCHAR without one would cut the
// text at 30 characters.
KQY_FUNCTION_TRANSFER(CastString)
{
    if (args.Count() < 2)
        return kqyfFill("CAST(%s AS VARCHAR(255))", {args.Text(0, tmValue)});
    return kqyfFill("CAST(%s AS VARCHAR(%d))", {args.Text(0, tmValue), QString::number(args.IntValue(1))});
}

KQY_FUNCTION_TRANSFER(IntToStr) { return kqyfFill("CAST(%s AS VARCHAR(255))", {args.Text(0, tmNeutral)}); }
// Accepts a variable number of arguments and keeps their order, which decides the first non-null
// value that SQL returns.
KQY_FUNCTION_TRANSFER(Coalesce) { return kqyfFill("COALESCE(%s)", {args.All(tmValue).join(QStringLiteral(", "))}); }

// The object-name tests put a value into quoted SQL text: embedded quotes are doubled.
KQY_FUNCTION_TRANSFER(TableExists)
{
    const QString name = args.Value(0);
    // Temporary tables live in tempdb, so an unqualified OBJECT_ID in the current database would
    // not find them. #t becomes (OBJECT_ID('TEMPDB..#t') IS NOT NULL); global ones starting with
    // ## take the same branch.
    if (name.startsWith(QLatin1Char('#')))
        return kqyfFill("(OBJECT_ID('TEMPDB..%s') IS NOT NULL)", {KQYSQLEscaped(name)});
    return kqyfFill("(OBJECT_ID('%s') IS NOT NULL)", {KQYSQLEscaped(name)});
}

// OBJECT_ID is called without an object type, so an object of another kind with this name also
// satisfies the test.
KQY_FUNCTION_TRANSFER(ViewExists) { return kqyfFill("(OBJECT_ID('%s') IS NOT NULL)", {KQYSQLEscaped(args.Value(0))}); }

// Looks for the index name alone within the current database. Index names are unique per table
// only, so the table is not part of the answer.
KQY_FUNCTION_TRANSFER(IndexExists)
{
    return kqyfFill("EXISTS(SELECT top 1 name FROM sysindexes WHERE name = '%s')", {KQYSQLEscaped(args.Value(0))});
}

// CURSOR_STATUS returns -3 when no cursor of that name exists; other results, including a closed
// cursor, count as existing. Only global cursors are looked up.
KQY_FUNCTION_TRANSFER(CursorExists)
{
    return kqyfFill("CURSOR_STATUS('global', '%s') <> -3", {KQYSQLEscaped(args.Value(0))});
}

// KQYSQLQuoted supplies the surrounding quotes here, so the format has none. KQYSQLEscaped is used
// where the quotes stand in the format; swapping the two would give missing or doubled quotes.
KQY_FUNCTION_TRANSFER(FunctionExists) { return kqyfFill("OBJECT_ID (N%s) IS NOT NULL", {KQYSQLQuoted(args.Value(0))}); }
KQY_FUNCTION_TRANSFER(ProcedureExists) { return kqyfFill("OBJECT_ID (N%s) IS NOT NULL", {KQYSQLQuoted(args.Value(0))}); }

// Takes the table first and the field second. The object is matched by name without its schema.
KQY_FUNCTION_TRANSFER(FieldExists)
{
    return kqyfFill("EXISTS(SELECT 1 FROM SYS.COLUMNS AS C  JOIN SYS.OBJECTS AS O  ON C.OBJECT_ID = O.OBJECT_ID  WHERE O.NAME = "
                "'%s' AND C.NAME = '%s')",
                {KQYSQLEscaped(args.Value(0)), KQYSQLEscaped(args.Value(1))});
}

// DATEDIFF counts the whole days from SQL Server's day 0 to now. DATEADD then reads that number as
// a datetime, which is midnight of the same day, so the time part is gone.
KQY_FUNCTION_TRANSFER(Today)
{
    Q_UNUSED(args);
    return QStringLiteral("DATEADD(DAY, 0, DATEDIFF(DAY, 0, GETDATE()))");
}

KQY_FUNCTION_TRANSFER(Now)
{
    Q_UNUSED(args);
    return QStringLiteral("GETDATE()");
}

KQY_FUNCTION_TRANSFER(YearOf) { return kqyfFill("YEAR(%s)", {args.Text(0, tmNeutral)}); }
KQY_FUNCTION_TRANSFER(MonthOf) { return kqyfFill("MONTH(%s)", {args.Text(0, tmNeutral)}); }
KQY_FUNCTION_TRANSFER(DayOf) { return kqyfFill("DAY(%s)", {args.Text(0, tmNeutral)}); }
// The number depends on the session's DATEFIRST setting; with the US English default, Sunday is 1.
KQY_FUNCTION_TRANSFER(DayOfWeek) { return kqyfFill("DATEPART(DW, %s)", {args.Text(0, tmNeutral)}); }

// Day 0 of SQL Server is the first of January 1900, so the subtractions turn the parts into
// offsets. EncodeDate(2024, 3, 15) adds 124 years, 2 months and 14 days. Days are added last, to
// the first of the month, so a day that is too large runs on: 31 with month 2 of 2024 gives the
// second of March.
KQY_FUNCTION_TRANSFER(EncodeDate)
{
    return kqyfIndexed("DATEADD(DAY, %2:s-DAY(0), DATEADD(MONTH, %1:s-MONTH(0), DATEADD(YEAR, %0:s-YEAR(0), 0)))",
                   {args.Text(0, tmNeutral), args.Text(1, tmNeutral), args.Text(2, tmNeutral)});
}

// Part is joined to the format at compile time and must be a string literal. The result is the
// second argument minus the first, so it is negative when the first is later.
#define KQY_BETWEEN_TRANSFER(Name, Part)                                                            \
    KQY_FUNCTION_TRANSFER(Name)                                                                     \
    {                                                                                               \
        return kqyfFill("DATEDIFF(" Part ", %s, %s)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)}); \
    }
// DATEDIFF counts crossed boundaries, not elapsed units: from 23:59 to 00:01 is one DAY. Its
// result is an INT, so a span in milliseconds overflows after about 24 days.
KQY_BETWEEN_TRANSFER(YearsBetween, "YEAR")
KQY_BETWEEN_TRANSFER(MonthsBetween, "MONTH")
KQY_BETWEEN_TRANSFER(DaysBetween, "DAY")
KQY_BETWEEN_TRANSFER(WeeksBetween, "WEEK")
KQY_BETWEEN_TRANSFER(HoursBetween, "HOUR")
KQY_BETWEEN_TRANSFER(MinutesBetween, "MINUTE")
KQY_BETWEEN_TRANSFER(SecondsBetween, "SECOND")
KQY_BETWEEN_TRANSFER(MilliSecondsBetween, "MILLISECOND")

// The amount (second) comes before the date (first).
#define KQY_INC_TRANSFER(Name, Part)                                                                \
    KQY_FUNCTION_TRANSFER(Name)                                                                     \
    {                                                                                               \
        const QString date = args.Text(0, tmNeutral);                                               \
        return kqyfFill("DATEADD(" Part ", %s, %s)", {args.Text(1, tmNeutral), date});                  \
    }
KQY_INC_TRANSFER(IncYear, "YEAR")
KQY_INC_TRANSFER(IncMonth, "MONTH")
KQY_INC_TRANSFER(IncDay, "DAY")
KQY_INC_TRANSFER(IncHour, "HOUR")
KQY_INC_TRANSFER(IncMinute, "MINUTE")
KQY_INC_TRANSFER(IncSecond, "SECOND")

KQY_FUNCTION_TRANSFER(IsNull) { return kqyfFill("(%s) IS NULL", {args.Text(0, tmNeutral)}); }

// A single argument is the seed, and the same seed gives the same number again. More arguments are
// refused.
KQY_FUNCTION_TRANSFER(Rand)
{
    if (args.Count() == 0)
        return QStringLiteral("RAND()");
    if (args.Count() > 1)
        RaiseKQYError(KQYText("Rand函数参数个数不匹配"), 1);
    return kqyfFill("RAND(%s)", {args.Text(0, tmNeutral)});
}

// Rounds to a whole number, with halves going away from zero: 2.5 gives 3. FRound takes the number
// of places, where a negative one rounds left of the decimal point: FRound(1234, -2) gives 1200.
KQY_FUNCTION_TRANSFER(Round) { return kqyfFill("Round(%s, 0)", {args.Text(0, tmNeutral)}); }
KQY_FUNCTION_TRANSFER(FRound) { return kqyfFill("Round(%s, %s)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)}); }

// NullOrEqual(a, 5) becomes ((a IS NULL) OR (a = 5)). Only the first argument is tested for NULL;
// a NULL second one makes the comparison unknown. The outer parentheses keep the OR together when
// the text is joined with AND.
#define KQY_NULLOR_TRANSFER(Name, Op)                                                               \
    KQY_FUNCTION_TRANSFER(Name)                                                                     \
    {                                                                                               \
        return kqyfIndexed("((%0:s IS NULL) OR (%0:s " Op " %1:s))", {args.Text(0, tmValue), args.Text(1, tmValue)}); \
    }
KQY_NULLOR_TRANSFER(NullOrEqual, "=")
KQY_NULLOR_TRANSFER(NullOrNotEqual, "<>")
KQY_NULLOR_TRANSFER(NullOrGreaterThan, ">")
KQY_NULLOR_TRANSFER(NullOrGreaterEqual, ">=")
KQY_NULLOR_TRANSFER(NullOrLessThan, "<")
KQY_NULLOR_TRANSFER(NullOrLessEqual, "<=")

KQY_FUNCTION_TRANSFER(IsSubStr)
{
    // The text searched for is the first argument. ContainText below takes the same two in the
    // opposite order.
    return kqyfIndexed("(CHARINDEX(%0:s, %1:s, 1) > 0)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

KQY_FUNCTION_TRANSFER(ContainText)
{
    return kqyfIndexed("(CHARINDEX(%1:s, %0:s, 1) > 0)", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

namespace {
// Recognises a literal NULL, which is known while translating. A variable that happens to be null
// at run time is not caught here and is left to the IS NULL test in the SQL.
bool kqyfIsNullConstant(const kqyfArguments &args, int index)
{
    TIntf<IKXPNode> node = args.Node(index);
    return node->nodeType() == ntConst && node->isNull();
}
} // namespace

KQY_FUNCTION_TRANSFER(NullOrIsSubstr)
{
    // The condition is already settled, so the second argument is not translated at all.
    if (kqyfIsNullConstant(args, 0))
        return QStringLiteral("1=1");
    return kqyfIndexed("((%0:s IS NULL) OR (CHARINDEX(%0:s, %1:s, 1) > 0))", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// Same shortcut as NullOrIsSubstr, but here the first argument is the text searched in.
KQY_FUNCTION_TRANSFER(NullOrContainText)
{
    if (kqyfIsNullConstant(args, 0))
        return QStringLiteral("1=1");
    return kqyfIndexed("((%0:s IS NULL) OR (CHARINDEX(%1:s, %0:s, 1) > 0))", {args.Text(0, tmNeutral), args.Text(1, tmNeutral)});
}

// The format puts no parentheses around the list, so the second argument must bring its own, as
// List does: NullOrInList(a, List(1, 2)) becomes ((a IS NULL) OR (a IN (1,2))).
KQY_FUNCTION_TRANSFER(NullOrInList)
{
    return kqyfIndexed("((%0:s IS NULL) OR (%0:s IN %1:s))", {args.Text(0, tmValue), args.Text(1, tmValue)});
}

KQY_FUNCTION_TRANSFER(NullOrNotInList)
{
    return kqyfIndexed("((%0:s IS NULL) OR NOT (%0:s IN %1:s))", {args.Text(0, tmValue), args.Text(1, tmValue)});
}

namespace {
// The list is the first argument and the value the second. An empty list accepts every value, in
// the negated form too, so negated affects only the IN part and not the test for emptiness.
QString kqyfIncludeText(const kqyfArguments &args, bool negated)
{
    TIntf<IKXPNode> list = args.Node(0);
    // A list known to be null needs no SQL test and passes for both forms, before either argument
    // is translated.
    if (list->dataType() == edtNullList)
        return QStringLiteral("(1=1)");
    const QString l = args.Text(0, tmValue);
    const QString v = args.Text(1, tmValue);
    // A constant list is written without a test for emptiness.
    if (list->nodeType() == ntConst)
        return kqyfIndexed(negated ? "NOT (%1:s IN %0:s)" : "(%1:s IN %0:s)", {l, v});
    const QString name = KQYNodeName(list.get());
    // For a declared variable the emptiness test selects from its name, while IN uses its
    // translated text.
    if (list->nodeType() == ntVariable && KQYIsDeclaredVariable(args.Context(), name))
        return kqyfIndexed(negated ? "(NOT EXISTS(SELECT TOP 1 * FROM %2:s) OR NOT (%1:s IN %0:s))"
                               : "(NOT EXISTS(SELECT TOP 1 * FROM %2:s) OR (%1:s IN %0:s))",
                       {l, v, name});
    // Otherwise the translated list stands inside EXISTS as it is, so it has to be text that is
    // valid there as a subquery.
    return kqyfIndexed(negated ? "(NOT EXISTS(%0:s) OR NOT (%1:s IN %0:s))" : "(NOT EXISTS(%0:s) OR (%1:s IN %0:s))", {l, v});
}
} // namespace

KQY_FUNCTION_TRANSFER(NullOrInclude) { return kqyfIncludeText(args, false); }
KQY_FUNCTION_TRANSFER(NullOrNotInclude) { return kqyfIncludeText(args, true); }

// SQL does not allow empty parentheses after IN, so an empty list is written as (NULL), which no
// value equals.
KQY_FUNCTION_TRANSFER(List)
{
    if (args.Count() == 0)
        return QStringLiteral("(NULL)");
    return QLatin1Char('(') + args.All(tmValue).join(QLatin1Char(',')) + QLatin1Char(')');
}

KQY_FUNCTION_TRANSFER(Average) { return kqyfFill("AVG(%s)", {args.Text(0, tmNeutral)}); }

// Refers to the statement executed just before, so script text placed in between changes the
// result.
KQY_FUNCTION_TRANSFER(RowCount)
{
    Q_UNUSED(args);
    return QStringLiteral("@@ROWCOUNT");
}

// Reports the last FETCH of the connection, whichever cursor it was for; 0 means a row was
// fetched.
KQY_FUNCTION_TRANSFER(FetchStatus)
{
    Q_UNUSED(args);
    return QStringLiteral("@@FETCH_STATUS");
}

// Uses the argument's value, not its translation, as the ordering: RowNumber('id DESC') becomes
// ROW_NUMBER() OVER(Order By id DESC).
KQY_FUNCTION_TRANSFER(RowNumber) { return kqyfFill("ROW_NUMBER() OVER(Order By %s)", {KQYSQLEscaped(args.Value(0))}); }

namespace {

// Holds the address of Class() instead of an instance, so the table needs no translator to be
// constructed before it; the instances come into being when Startup calls the functions.
struct kqyfRegistration {
    const char *name;
    const TKQYFunctionTransferClass *(*transferClass)();
};

// Name and class come from the same token, so a row without a matching translator does not
// compile.
#define KQY_ROW(Name) {#Name, &TKQY##Name##Transfer::Class}
const kqyfRegistration kqyfKRegistrations[] = {
    KQY_ROW(IIF), KQY_ROW(Pos), KQY_ROW(Copy), KQY_ROW(Length), KQY_ROW(UpperCase), KQY_ROW(LowerCase), KQY_ROW(Max),
    KQY_ROW(Min), KQY_ROW(Div), KQY_ROW(Mod), KQY_ROW(Identity), KQY_ROW(ObjectID), KQY_ROW(CastBoolean),
    KQY_ROW(CastCurrency), KQY_ROW(CastDatetime), KQY_ROW(CastFloat), KQY_ROW(CastDecimal), KQY_ROW(CastInteger),
    KQY_ROW(CastString), KQY_ROW(IntToStr), KQY_ROW(Coalesce), KQY_ROW(TableExists), KQY_ROW(ViewExists),
    KQY_ROW(IndexExists), KQY_ROW(CursorExists), KQY_ROW(FunctionExists), KQY_ROW(ProcedureExists),
    KQY_ROW(FieldExists), KQY_ROW(Today), KQY_ROW(Now), KQY_ROW(YearOf), KQY_ROW(MonthOf), KQY_ROW(DayOf),
    KQY_ROW(DayOfWeek), KQY_ROW(EncodeDate), KQY_ROW(YearsBetween), KQY_ROW(MonthsBetween), KQY_ROW(DaysBetween),
    KQY_ROW(WeeksBetween), KQY_ROW(HoursBetween), KQY_ROW(MinutesBetween), KQY_ROW(SecondsBetween),
    KQY_ROW(MilliSecondsBetween), KQY_ROW(IncYear), KQY_ROW(IncMonth), KQY_ROW(IncDay), KQY_ROW(IncHour),
    KQY_ROW(IncMinute), KQY_ROW(IncSecond), KQY_ROW(IsNull), KQY_ROW(Rand), KQY_ROW(Round), KQY_ROW(FRound),
    KQY_ROW(NullOrEqual), KQY_ROW(NullOrNotEqual), KQY_ROW(NullOrGreaterThan), KQY_ROW(NullOrGreaterEqual),
    KQY_ROW(NullOrLessThan), KQY_ROW(NullOrLessEqual), KQY_ROW(IsSubStr), KQY_ROW(ContainText),
    KQY_ROW(NullOrIsSubstr), KQY_ROW(NullOrContainText), KQY_ROW(NullOrInList), KQY_ROW(NullOrNotInList),
    KQY_ROW(NullOrInclude), KQY_ROW(NullOrNotInclude), KQY_ROW(List), KQY_ROW(Average), KQY_ROW(RowCount),
    KQY_ROW(FetchStatus), KQY_ROW(RowNumber)};
#undef KQY_ROW
// A new translator needs its row in the table and a new count here and in kqyfRegistrationNames,
// where 72 sizes the array, bounds the loop and is reported to the caller. This check stops the
// build when the table and the number here differ.
static_assert(sizeof(kqyfKRegistrations) / sizeof(kqyfKRegistrations[0]) == 72, "the unit registers 72 translators");

// The array is static and is refilled with the same pointers on each call. It belongs to this
// function, so callers must not free it.
const char *const *kqyfRegistrationNames(int &count)
{
    static const char *names[72];
    for (int i = 0; i < 72; ++i)
        names[i] = kqyfKRegistrations[i].name;
    count = 72;
    return names;
}

} // namespace

const char *const *KQYFunctionTransferNames(int &count)
{
    return kqyfRegistrationNames(count);
}

// The hash belongs to the center and is deleted with it; the translators it refers to are static
// objects and are not.
TKQYFuncionClassCenter::TKQYFuncionClassCenter() : m_classes(new TStrKeyHash(257, false)) {}

TKQYFuncionClassCenter::~TKQYFuncionClassCenter()
{
    delete m_classes;
}

// Stores the translator's address as an integer. Names are encoded as GBK here and in FindClass,
// and both must use the same encoding for a lookup to match.
void TKQYFuncionClassCenter::Register(const QString &name, const TKQYFunctionTransferClass *transferClass)
{
    m_classes->Add(kgbk::encode(name), reinterpret_cast<qintptr>(transferClass));
}

// Gives null for a name that was never registered, which the caller must test before calling
// Dispatch.
const TKQYFunctionTransferClass *TKQYFuncionClassCenter::FindClass(const QString &name) const
{
    auto *entry = m_classes->FindValue(kgbk::encode(name));
    return entry ? reinterpret_cast<const TKQYFunctionTransferClass *>(entry->Value) : nullptr;
}

int TKQYFuncionClassCenter::Count() const
{
    return m_classes->Count();
}

// The node type selects both the interface to ask for and the translator method to call. The
// queried interface is adopted into a TIntf, which holds it during the translation. transferClass
// is used without a null test.
QString TKQYFuncionClassCenter::Dispatch(const TKQYFunctionTransferClass *transferClass, IKXPNode *node,
                                         TKQYTransferContext *context)
{
    QString text;
    void *view = nullptr;
    switch (node->nodeType()) {
    case ntLeftUnaryOperator:
    case ntRightUnaryOperator:
        if (node->QueryInterface(IID_IKXPUnaryOperatorNode, &view) == S_OK) {
            TIntf<IKXPUnaryOperatorNode> unary = TIntf<IKXPUnaryOperatorNode>::Adopt(static_cast<IKXPUnaryOperatorNode *>(view));
            transferClass->TransferUnaryOperator(unary.get(), context, text);
            return text;
        }
        break;
    case ntBinaryOperator:
        if (node->QueryInterface(IID_IKXPBinaryOperatorNode, &view) == S_OK) {
            TIntf<IKXPBinaryOperatorNode> binary =
                TIntf<IKXPBinaryOperatorNode>::Adopt(static_cast<IKXPBinaryOperatorNode *>(view));
            transferClass->TransferBinaryOperator(binary.get(), context, text);
            return text;
        }
        break;
    case ntFunction:
        if (node->QueryInterface(IID_IKXPFunctionNode, &view) == S_OK) {
            TIntf<IKXPFunctionNode> call = TIntf<IKXPFunctionNode>::Adopt(static_cast<IKXPFunctionNode *>(view));
            transferClass->TransferFunction(call.get(), context, text);
            return text;
        }
        break;
    default:
        break;
    }
    // Reached for other node types, or when a node refuses the interface its type implies. No
    // return follows, so the assertion must not come back.
    VastoAssertionFailure("KQYTransfer", __LINE__);
}

// Starts the center on first use through KQYTransferStartup, which has to have set the pointer
// when it returns. The result is valid until Finish; a later call goes through the start again.
TKQYFuncionClassCenter *TKQYFuncionClassCenter::Instance()
{
    if (!g_kqyfCenter)
        KQYTransferStartup();
    return g_kqyfCenter;
}

void TKQYFuncionClassCenter::Startup()
{
    // A second call keeps the existing center, so pointers already handed out stay valid.
    if (g_kqyfCenter)
        return;
    // The center is published only once it is filled. If a registration throws, the unique_ptr
    // frees it and the global stays null.
    auto center = std::make_unique<TKQYFuncionClassCenter>();
    for (const kqyfRegistration &r : kqyfKRegistrations)
        center->Register(QLatin1String(r.name), r.transferClass());
    g_kqyfCenter = center.release();
}

// Resetting the pointer makes a repeated call harmless and lets Startup build a new center.
void TKQYFuncionClassCenter::Finish()
{
    delete g_kqyfCenter;
    g_kqyfCenter = nullptr;
}

// Only looks at the pointer and, unlike Instance, does not start anything.
bool TKQYFuncionClassCenter::Started()
{
    return g_kqyfCenter != nullptr;
}
