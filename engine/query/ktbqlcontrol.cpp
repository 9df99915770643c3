/*
 * Parses, prints and checks the control statements of the query language: loops, branches,
 * declarations and assignments. Each parse function walks the statement text word by word, cuts it
 * at its keywords and hands the pieces to parseSQLStatement or parseSQLScript, so nested
 * statements are built by recursion. Parsing settles the form only; whether variables exist and
 * their types fit is decided later by check() against the model. That pass must follow the text
 * order, because checking a declaration is what makes its variable known to the model.
 */
#include "ktbqlcontrol.h"
#include "ki18n.h"
#include "ktbenums.h"
#include "ktbmessages.h"
#include "ktbnames.h"
#include "ktbqlerrors.h"
#include "ktbqlscanner.h"
#include "ktextfuncs.h"

namespace {
const QLatin1String CRLF("\r\n");

// Walks the words of one statement text, remembering where the last word lay.
struct WordReader {
    explicit WordReader(const QString &t) : text(t) {}
    const QString &next()
    {
        // Each scan resumes where the last word ended. An empty word means the end of the text,
        // and the callers' loops and tests rely on that.
        word = scanWord(text, end, start, end, KTBScan::Forward | KTBScan::SkipComments);
        return word;
    }
    bool is(const char *keyword) const { return sameText(word, QLatin1String(keyword)); }
    // Reads on until a free keyword; false at the end of the text.
    bool seekFree(const char *keyword)
    {
        // On success start and end frame the keyword, so callers cut the piece before it at start
        // and the piece after it at end. On failure the reader has used up the text.
        while (!next().isEmpty())
            if (is(keyword) && isStandaloneOperand(text, start, end))
                return true;
        return false;
    }

    const QString &text;
    QString word;
    int start = 0;
    int end = 0;
};

QString blanks(int n) { return QString(qMax(n, 0), QLatin1Char(' ')); }

// Trimmed text between two positions, its outer parentheses removed.
QString innerText(const QString &text, int from, int to) { return trim(stripOuterParens(text.mid(from, to - from))); }

[[noreturn]] void variantInvalid(const QString &name)
{
    ktbErrorFmt(getKTBi18nStr(SQLGeneralMsg::VariantInvalid), name, KTBCode::Unnumbered);
}

// A "@name" word; anything else non-empty is refused.
QString variableWord(const QString &word)
{
    // An empty word passes and comes back as an empty name, which is left for checkName to judge;
    // "@row" gives "row".
    if (!word.isEmpty() && word.at(0) != QLatin1Char('@'))
        variantInvalid(word);
    return word.mid(1);
}

// findVariable hands out a reference; this gives it back.
class VariableRef {
public:
    explicit VariableRef(IKTBQLVariable *v) : m_v(v) {}
    ~VariableRef()
    {
        if (m_v)
            m_v->Release();
    }
    VariableRef(const VariableRef &) = delete;
    VariableRef &operator=(const VariableRef &) = delete;
    IKTBQLVariable *operator->() const { return m_v; }
    IKTBQLVariable *get() const { return m_v; }
    explicit operator bool() const { return m_v != nullptr; }

private:
    IKTBQLVariable *m_v;
};

IKTBQLVariable *requireVariable(IKTBQLModelSource *model, const QString &name)
{
    // The reference found here belongs to the caller, and callers wrap it in a VariableRef at once
    // so that it goes back even when a later check raises an error.
    IKTBQLVariable *v = model->findVariable(name);
    if (!v)
        sqlErrorFmt(SQLError::VariableNotDefined, name);
    return v;
}

// A body of several statements stands between parentheses on lines of their own.
QString bodyText(const CSQLInfoList &body, int indent)
{
    const QString inner = body.toString(indent + 2);
    // A single statement needs no parentheses. Those put around several are the ones innerText
    // takes off again when the printed text is parsed.
    if (body.count() < 2)
        return inner;
    return blanks(indent) + QLatin1Char('(') + CRLF + inner + CRLF + blanks(indent) + QLatin1Char(')');
}

QString branchText(const CSQLIfThenInfo &branch, int indent)
{
    const QString statements = bodyText(*branch.statements, indent);
    if (!branch.condition)
        return statements;
    return blanks(indent) + QLatin1String("if ") + branch.condition->text + QLatin1String(" then") + CRLF + statements;
}
} // namespace

// Expression

CSQLExprInfo::CSQLExprInfo(const QString &t) : text(t) {}
CSQLExprInfo::~CSQLExprInfo() = default;
int CSQLExprInfo::kind() const { return stExpression; }
QString CSQLExprInfo::toString(int indent) const { return blanks(indent) + text; }

// For

CSQLForInfo::CSQLForInfo() : body(new CSQLInfoList) {}
CSQLForInfo::~CSQLForInfo() = default;
int CSQLForInfo::kind() const { return stFor; }

QString CSQLForInfo::toString(int indent) const
{
    const QString in = inStatement ? inStatement->toString(0) : QString();
    return blanks(indent) + QLatin1String("for @") + variableName + QLatin1String(" in (") + in +
           QLatin1String(") do") + CRLF + bodyText(*body, indent);
}

void CSQLForInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    checkName(variableName, sqlLabel(SQLError::LabelVariant));
    VariableRef v(requireVariable(model, variableName));
    if (inStatement)
        inStatement->check(model, variables);
    body->check(model, variables);
    // Only rows from a Select or a view need a record variable. An expression after In is accepted
    // with any variable type here, and a missing In part is treated like an expression.
    const int inKind = inStatement ? inStatement->kind() : stExpression;
    if ((inKind == stSelect || inKind == stCreateView) && v->dataType() != edtRecord)
        sqlErrorFmt(SQLError::VariableMustBeRecord, variableName);
}

CSQLForInfo *parseForStatement(const QString &text)
{
    std::unique_ptr<CSQLForInfo> info(new CSQLForInfo);
    WordReader r(text);
    r.next(); // "For"
    info->variableName = variableWord(r.next());
    checkName(info->variableName, sqlLabel(SQLError::LabelVariant));
    r.next();
    if (!r.is("In"))
        sqlError(SQLError::InMissing);
    const int inStart = r.end;
    if (!r.seekFree("Do"))
        sqlError(SQLError::DoMissing);
    // The reader now stands on Do, so its start closes the In part and its end opens the body:
    // "For @r In (X) Do (Y)" gives X here and Y below.
    const QString inText = innerText(text, inStart, r.start);
    if (inText.isEmpty())
        sqlError(SQLError::SomethingAfterIn);
    info->inStatement.reset(parseSQLStatement(inText));
    const int inKind = info->inStatement->kind();
    if (inKind != stExpression && inKind != stSelect && inKind != stCreateView)
        sqlError(SQLError::InvalidIn);
    info->body.reset(parseSQLScript(innerText(text, r.end, text.size())));
    return info.release();
}

// Break and continue

int CSQLBreakInfo::kind() const { return stBreak; }
QString CSQLBreakInfo::toString(int indent) const { return blanks(indent) + QLatin1String("Break"); }
int CSQLContinueInfo::kind() const { return stContinue; }
QString CSQLContinueInfo::toString(int indent) const { return blanks(indent) + QLatin1String("Continue"); }

CSQLBreakInfo *parseBreakStatement(const QString &text)
{
    WordReader r(text);
    r.next();
    // The first word read was the keyword itself, so a second one is an error. Comments behind it
    // are allowed, because the reader skips them.
    if (!r.next().isEmpty())
        sqlError(SQLError::BreakNeedsBlankLine);
    return new CSQLBreakInfo;
}

CSQLContinueInfo *parseContinueStatement(const QString &text)
{
    WordReader r(text);
    r.next();
    if (!r.next().isEmpty())
        sqlError(SQLError::ContinueNeedsBlankLine);
    return new CSQLContinueInfo;
}

// If

CSQLIfThenInfo::CSQLIfThenInfo() : statements(new CSQLInfoList) {}
CSQLIfThenInfo::~CSQLIfThenInfo() = default;

// parseIfStatement gives up its branches with release(), so this list has to own them.
CSQLIfThenInfos::CSQLIfThenInfos() : KObjectList<CSQLIfThenInfo *>(true) {}
CSQLIfThenInfos::~CSQLIfThenInfos() = default;
int CSQLIfThenInfos::kind() const { return stIf; }

QString CSQLIfThenInfos::toString(int indent) const
{
    if (isEmpty())
        return QString();
    QString result = branchText(*at(0), indent);
    const int last = count() - 1;
    for (int i = 1; i <= last; ++i) {
        result += CRLF + blanks(indent) + QLatin1String("else ");
        // The last branch starts on a new line, whether or not it has a condition; a branch in the
        // middle follows "else " on the same line.
        if (i == last)
            result += CRLF;
        result += branchText(*at(i), indent);
    }
    return result;
}

void CSQLIfThenInfos::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    for (CSQLIfThenInfo *branch : *this) {
        if (branch->condition)
            branch->condition->check(model, variables);
        branch->statements->check(model, variables);
    }
}

CSQLIfThenInfos *parseIfStatement(const QString &text)
{
    std::unique_ptr<CSQLIfThenInfos> info(new CSQLIfThenInfos);
    WordReader r(text);
    r.next(); // "IF"
    while (!r.word.isEmpty()) {
        const int conditionStart = r.end;
        if (!r.seekFree("Then"))
            sqlError(SQLError::ThenMissing);
        const QString condition = trim(text.mid(conditionStart, r.start - conditionStart));
        const int branchStart = r.end;
        // The first free Else closes this branch, so in "if a then if b then X else Y" the Else
        // goes to the outer If and the inner one keeps only X.
        const bool hasElse = r.seekFree("Else");
        std::unique_ptr<CSQLIfThenInfo> branch(new CSQLIfThenInfo);
        if (!condition.isEmpty())
            branch->condition.reset(new CSQLExprInfo(condition));
        branch->statements.reset(parseSQLScript(innerText(text, branchStart, hasElse ? r.start : text.size())));
        info->append(branch.release());
        if (!hasElse)
            break;
        const int elseEnd = r.end;
        // After "else if" the reader stands on the new IF, and the next round reads its condition
        // from there. Anything else is the final branch without a condition, taken from right
        // behind Else. "if a then X else if b then Y else Z" gives three branches: a, b and one
        // without a condition.
        if (r.next().isEmpty() || !r.is("IF")) {
            std::unique_ptr<CSQLIfThenInfo> last(new CSQLIfThenInfo);
            last->statements.reset(parseSQLScript(innerText(text, elseEnd, text.size())));
            info->append(last.release());
            break;
        }
    }
    return info.release();
}

// Declare

int CSQLDeclareVarInfo::kind() const { return stDeclareVar; }

QString CSQLDeclareVarInfo::toString(int indent) const
{
    return blanks(indent) + QLatin1String("Declare @") + variableName + QLatin1String(": ") + exprDataTypeToStr(dataType);
}

// This check changes the model: it declares the variable there, which lets requireVariable find it
// when later statements are checked. The variable is also collected in the caller's list.
void CSQLDeclareVarInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    checkName(variableName, sqlLabel(SQLError::LabelVariant));
    // An owning list takes a reference of its own on append; the one handed to us goes back.
    VariableRef v(model->declareVariable(variableName, dataType));
    variables.append(v.get());
}

CSQLDeclareVarInfo *parseDeclareStatement(const QString &text)
{
    std::unique_ptr<CSQLDeclareVarInfo> info(new CSQLDeclareVarInfo);
    WordReader r(text);
    r.next(); // "Declare"
    info->variableName = variableWord(r.next());
    if (r.next() != QLatin1String(":"))
        sqlError(SQLError::DeclarationMissing);
    info->dataType = strToExprDataType(trim(text.mid(r.end)));
    return info.release();
}

// Assign

CSQLAssignVarInfo::CSQLAssignVarInfo() = default;
CSQLAssignVarInfo::~CSQLAssignVarInfo() = default;
int CSQLAssignVarInfo::kind() const { return stAssignVar; }

QString CSQLAssignVarInfo::toString(int indent) const
{
    QString prefix = QLatin1Char('@') + variableName;
    if (!fieldName.isEmpty())
        prefix += QLatin1Char('.') + fieldName;
    prefix += QLatin1String(" = ");
    // The value is printed as if it began behind the prefix, so its further lines line up.
    const int column = indent + prefix.size();
    // With indent 2 and the prefix "@a = " the column is 7. The value is printed with 7 leading
    // blanks, mid(7) cuts them from its first line, and later lines keep theirs. A value's
    // toString must therefore begin with its full indent, or real text would be cut off.
    const QString valueText = value ? value->toString(column).mid(column) : QString();
    return blanks(indent) + prefix + valueText;
}

void CSQLAssignVarInfo::check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables)
{
    checkName(variableName, sqlLabel(SQLError::LabelVariant));
    if (!fieldName.isEmpty())
        checkName(fieldName, sqlLabel(SQLError::LabelFieldName));
    if (value)
        value->check(model, variables);
    VariableRef v(requireVariable(model, variableName));
    const quint8 type = v->dataType();
    if (!fieldName.isEmpty() && type != edtRecord)
        variantInvalid(variableName + QLatin1Char('.') + fieldName);
    bool matches = false;
    // The type compared is the variable's own, even when a field is named: "@r.f = Select ..."
    // passes the record test above but fails here, since a record is not a table. An expression is
    // accepted for any type, so its result type is not compared at this point.
    switch (value ? value->kind() : stExpression) {
    case stExpression:
        matches = true;
        break;
    case stSelect:
        matches = type == edtTable;
        break;
    case stCreateTable:
    case stRemoveTable:
        matches = type == edtTable || type == edtTableDynArray;
        break;
    case stCreateView:
        matches = type == edtView;
        break;
    case stRemoveDatabase:
        matches = type == edtDatabase || type == edtDatabaseDynArray;
        break;
    default:
        sqlError(SQLError::InExprNotSupported);
    }
    if (!matches)
        sqlErrorFmt(SQLError::AssignTypeMismatch, variableName);
}

CSQLAssignVarInfo *parseAssignStatement(const QString &text)
{
    std::unique_ptr<CSQLAssignVarInfo> info(new CSQLAssignVarInfo);
    WordReader r(text);
    // The first character is dropped without a test, so the text must begin with the "@" of the
    // variable.
    const QString target = trim(r.next().mid(1));
    const int dot = target.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        info->variableName = trim(target.left(dot));
        // Only the first dot splits the target: "@a.b.c" gives variable a and field "b.c", which
        // check() then passes to checkName.
        info->fieldName = trim(target.mid(dot + 1));
    } else {
        info->variableName = target;
    }
    if (r.next() != QLatin1String("="))
        sqlError(SQLError::AssignEqualMissing);
    // Any statement is accepted as the value here; check() refuses the kinds that cannot be
    // assigned.
    info->value.reset(parseSQLStatement(trim(text.mid(r.end))));
    return info.release();
}
