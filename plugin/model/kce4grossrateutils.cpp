/*
 * Calculates gross rates in a scratch model built in memory, apart from the caller's own tables.
 * CreateGrossRateModel lays out the tables, FillGrossRateModel copies the template rows in and
 * lists the codes they use but do not define, and EvaluateGrossRateVars then gives those codes
 * values from a record; the three have to run in that order. The codes are found by
 * TKCE4TableDepenceCodeParser, whose callback sees the variables of each expression as it is
 * parsed. Rewriting an expression follows one pattern throughout: parse it with a callback that
 * types the variables, then have the parser write it out again through a callback that may change
 * each token.
 */
#include "model/kce4grossrateutils.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmacrodefinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "kxpengineinterfaces.h"
#include "kxpnodeinterfaces.h"
#include "kxpoperatornodeinterfaces.h"
#include "kxpparserinterfaces.h"
#include "model/kce4scratchengine.h"
#include "shared/textutils.h"
#include "vasto/vastoclasses.h"
#include "text/kgbkcodec.h"

namespace {

// Takes over the reference that an interface call hands back, so that it is released when the
// holder goes out of scope. A pointer that is only borrowed from a caller goes through Share
// instead, as in the parser's constructor.
template <class T>
TIntf<T> OwnGR(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Declares every identifier a Float provider so that any row's expression parses, and hands the
// names to the collector.
class TKCE4VarTypeEvent final : public IKXPQueryVarDataTypeEvent {
public:
    // The owner may be null: variables are then only typed and no names are collected, which is
    // what the rewriting functions need.
    explicit TKCE4VarTypeEvent(TKCE4TableDepenceCodeParser *owner) : m_owner(owner) {}
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPQueryVarDataTypeEvent) {
            *out = static_cast<IKXPQueryVarDataTypeEvent *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The handler lives on its creator's stack, so counting is a stub and Release never deletes.
    // It has to outlive every use the parser makes of it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *) override
    {
        dataType = 31; // Float provider
        if (!m_owner)
            return;
        const QString name = node->name();
        // A variable named "?" is not a code, and a code that some row defines is not an outside
        // one. The second test works only if CollectOwnCodes has already run; otherwise the
        // table's own codes would end up in DepCodes too.
        if (name != QLatin1String("?") && !m_owner->OwnCodes.Contains(name))
            m_owner->DepCodes.Add(name);
    }

private:
    TKCE4TableDepenceCodeParser *m_owner;
};

// Swaps variables for value texts while the parser writes an expression out. The two lists are
// paired by index and kept by reference, so they must have equal length and outlive the handler.
class TKCE4ReplaceTokenEvent final : public IKXPTransTokenEvent {
public:
    TKCE4ReplaceTokenEvent(const QStringList &names, const QStringList &values) : m_names(names), m_values(values) {}
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPTransTokenEvent) {
            *out = static_cast<IKXPTransTokenEvent *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onTransToken(IKXPNode *node, QString &token, int32_t) override
    {
        // Tokens of any other node type, and tokens that come without a node, keep their text.
        if (!node || node->nodeType() != ntVariable)
            return;
        // The first matching name wins, so a later duplicate is never reached. With names A, B and
        // values 5, x+1, the token a becomes 5.0 and B becomes x+1; a variable that is not listed
        // stays as it is.
        for (int i = 0; i < m_names.size(); ++i) {
            if (m_names.at(i).compare(token, Qt::CaseInsensitive) != 0)
                continue;
            QString value = m_values.at(i);
            // Integers become float literals, so that the expression keeps its type.
            if (TextUtils::IsIntStr(kgbk::encode(value)))
                value += QStringLiteral(".0");
            token = value;
            return;
        }
    }

private:
    const QStringList &m_names;
    const QStringList &m_values;
};

// Names the dependence codes through their table: the engine resolves a key-value code of the
// table in context only, not of its macro friends.
class TKCE4QualifyTokenEvent final : public IKXPTransTokenEvent {
public:
    // Keeps the caller's code set by reference, so the set has to stay alive and unchanged while
    // the parser writes with this handler.
    explicit TKCE4QualifyTokenEvent(const TKCE4SortedCodes &codes) : m_codes(codes) {}
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPTransTokenEvent) {
            *out = static_cast<IKXPTransTokenEvent *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onTransToken(IKXPNode *node, QString &token, int32_t) override
    {
        // The lookup ignores case, but the reference is built from the token as the row spells it.
        // Codes defined by the table itself are not in the set and stay bare.
        if (node && node->nodeType() == ntVariable && m_codes.Contains(token))
            token = FriendCodeReference(QStringLiteral("VarDict"), QStringLiteral("Value"), QStringLiteral("CostCode"), token);
    }

private:
    const TKCE4SortedCodes &m_codes;
};

// Lets a caller's function choose the text for each variable. An empty answer means that the
// variable stays, so a variable cannot be replaced by nothing. The function is held by reference
// and has to outlive the handler.
class TKCE4RewriteTokenEvent final : public IKXPTransTokenEvent {
public:
    explicit TKCE4RewriteTokenEvent(const std::function<QString(const QString &)> &replacement)
        : m_replacement(replacement)
    {
    }
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (iid == IID_IUnknown || iid == IID_IKXPTransTokenEvent) {
            *out = static_cast<IKXPTransTokenEvent *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void onTransToken(IKXPNode *node, QString &token, int32_t) override
    {
        if (!node || node->nodeType() != ntVariable)
            return;
        const QString text = m_replacement(token);
        if (!text.isEmpty())
            token = text;
    }

private:
    const std::function<QString(const QString &)> &m_replacement;
};

// The table is named but not yet part of the database: the caller defines its fields first and
// then passes it to tables->add.
TIntf<IKTBTable> NewTable(IKTBTables *tables, const QString &name)
{
    TIntf<IKTBTable> table = OwnGR(tables->New(tkNormalTable));
    table->setName(name);
    return table;
}

// Lets expressions use a code from the code field as a name for the value field of the same row.
// It is called here once the named fields have been added.
void SetKeyValueMacro(IKTBTable *table, const QString &code, const QString &value, const QString &description)
{
    TIntf<IKTBTableSchema> schema = OwnGR(table->tableSchema());
    TIntf<IKTBKeyValueMacroDef> def = OwnGR(schema->keyValueMacroDef());
    def->setCodeFieldName(code);
    def->setValueFieldName(value);
    def->setDescriptionFieldName(description);
}

// Looks in database 0, the one that CreateGrossRateModel adds, so the model has to come from
// there.
TIntf<IKTBTable> ScratchTable(IKTBModel *model, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnGR(model->databases(0));
    return OwnGR(db->findTable(name));
}

// A table without the field gives -1 in place of a kind.
int FieldKindOf(IKTBTable *table, const QString &name)
{
    TIntf<IKTBTableSchema> schema = OwnGR(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = OwnGR(schema->fieldSchemas());
    TIntf<IKTBFieldSchema> field = OwnGR(fields->find(name));
    return field ? field->fieldKind() : -1;
}

// The base amount of a template row as the scratch row's expression text.
QString BaseAmountText(IKTBRecord *row, int baseKind)
{
    // An expression field hands over its formula, so that the scratch model can calculate it
    // afresh; any other kind hands over its value as text, which then serves as the expression. A
    // formula F1*2 is copied as F1*2, a stored amount of 12.5 as its text.
    return baseKind == fkExpr ? row->expression(QStringLiteral("BaseAmount")) : row->asString(QStringLiteral("BaseAmount"));
}

} // namespace

// Binary search over the half-open range lo to hi. A miss returns the place where the text must be
// inserted to keep the order, which Add relies on. Looking for D in A, C, E: mid 1 is C, too low,
// so lo becomes 2; mid 2 is E, too high, so hi becomes 2; the answer is 2 with found false.
int TKCE4SortedCodes::Find(const QString &text, bool &found) const
{
    int lo = 0, hi = m_items.size();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        const int c = m_items.at(mid).compare(text, Qt::CaseInsensitive);
        if (c == 0) {
            found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    found = false;
    return lo;
}

bool TKCE4SortedCodes::Add(const QString &text)
{
    bool found = false;
    const int at = Find(text, found);
    // The spelling that came first stays: adding f1 after F1 changes nothing.
    if (found)
        return false;
    m_items.insert(at, text);
    return true;
}

bool TKCE4SortedCodes::Contains(const QString &text) const
{
    bool found = false;
    Find(text, found);
    return found;
}

TKCE4TableDepenceCodeParser::TKCE4TableDepenceCodeParser(IKTBTable *table, IKXPEngine *engine,
                                                         const QString &exprFieldName, const QString &codeFieldName)
    : CodeFieldName(codeFieldName), ExprFieldName(exprFieldName)
{
    if (!table)
        VastoAssertionFailure("KCE4GrossRateUtils", 230);
    // Takes a reference of its own, so the table stays alive as long as this object.
    Table = TIntf<IKTBTable>::Share(table);
    // The engine is held only until it has created the parser.
    TIntf<IKXPEngine> own = engine ? TIntf<IKXPEngine>::Share(engine) : ScratchExpressionEngine();
    Parser = OwnGR(own->createParser());
}

TKCE4TableDepenceCodeParser::~TKCE4TableDepenceCodeParser() = default;

void TKCE4TableDepenceCodeParser::CollectOwnCodes()
{
    for (int i = 0, n = Table->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnGR(Table->records(i));
        const QString code = row->asString(CodeFieldName);
        // A row with an empty code defines nothing.
        if (!code.isEmpty())
            OwnCodes.Add(code);
    }
}

// Parses each expression only for its side effect: the parser asks the event for the type of each
// variable, and the event records the name.
void TKCE4TableDepenceCodeParser::CollectDependenceCodes()
{
    TKCE4VarTypeEvent event(this);
    for (int i = 0, n = Table->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnGR(Table->records(i));
        const QString text = row->expression(ExprFieldName);
        // A blank expression uses no codes and is not given to the parser.
        if (text.trimmed().isEmpty())
            continue;
        Parser->setExpression(text, &event, nullptr, nullptr, nullptr, nullptr);
        // Drops the parsed tree, since only the collected names are wanted.
        Parser->setRoot(nullptr);
    }
}

// Runs the two passes in the order they depend on. The field names come in the opposite order to
// the constructor's, and as both are strings a swap would still compile.
QStringList TKCE4TableDepenceCodeParser::GetDependenceCodes(IKTBTable *table, const QString &codeFieldName,
                                                            IKXPEngine *engine, const QString &exprFieldName)
{
    TKCE4TableDepenceCodeParser parser(table, engine, exprFieldName, codeFieldName);
    parser.CollectOwnCodes();
    parser.CollectDependenceCodes();
    return parser.DepCodes.Items();
}

void AddFieldSchema(IKTBTable *table, int32_t fieldKind, const QString &fieldName, TIntf<IKTBFieldSchema> *fieldSchema,
                    const QString &exprText, int32_t dataType)
{
    TIntf<IKTBTableSchema> schema = OwnGR(table->tableSchema());
    TIntf<IKTBFieldSchemas> fields = OwnGR(schema->fieldSchemas());
    TIntf<IKTBFieldSchema> field = OwnGR(fields->add(fieldKind));
    field->setFieldName(fieldName);
    field->setDataType(dataType);
    // Only a calculated field uses exprText; for the other kinds it is ignored, and callers pass
    // an empty string.
    if (fieldKind == fkCalc) {
        void *calc = nullptr;
        if (field->QueryInterface(IID_IKTBCalcFieldSchema, &calc) == S_OK && calc) {
            TIntf<IKTBCalcFieldSchema> held = OwnGR(static_cast<IKTBCalcFieldSchema *>(calc));
            held->setCalcExpr(exprText);
        }
    }
    // Optional: it lets the caller set further properties, as CreateGrossRateModel does for the
    // precision of Rate.
    if (fieldSchema)
        *fieldSchema = field;
}

TIntf<IKTBModel> CreateGrossRateModel(uint8_t ratePrecision, bool withIsAdded)
{
    TIntf<IKTBEngine> engine = ScratchEngine();
    TIntf<IKXPEngine> kxp = OwnGR(engine->defaultKXPEngine());
    TIntf<IKTBModel> model = OwnGR(engine->createModel(false, kxp.get()));
    // The structure is built in design mode, and the mode changes only when both tables are
    // complete.
    model->setMode(mDesign);
    TIntf<IKTBDatabase> db = OwnGR(model->New(QStringLiteral("Business"), QString()));
    model->add(db.get());
    TIntf<IKTBTables> tables = OwnGR(db->tables());

    // One row for each code that comes from outside the template, with its value for the record
    // being evaluated.
    TIntf<IKTBTable> vars = NewTable(tables.get(), QStringLiteral("VarDict"));
    AddFieldSchema(vars.get(), fkPrimaryKey, QStringLiteral("ID"), nullptr, QString(), dtLongInt);
    AddFieldSchema(vars.get(), fkNormalData, QStringLiteral("CostCode"), nullptr, QString(), dtString);
    AddFieldSchema(vars.get(), fkNormalData, QStringLiteral("Value"), nullptr, QString(), dtDouble);
    AddFieldSchema(vars.get(), fkNormalData, QStringLiteral("Description"), nullptr, QString(), dtString);
    SetKeyValueMacro(vars.get(), QStringLiteral("CostCode"), QStringLiteral("Value"), QStringLiteral("Description"));
    tables->add(vars.get());

    TIntf<IKTBTable> summary = NewTable(tables.get(), QStringLiteral("Summary"));
    AddFieldSchema(summary.get(), fkPrimaryKey, QStringLiteral("ID"), nullptr, QString(), dtLongInt);
    AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("GrossRateTypeID"), nullptr, QString(), dtLongInt);
    AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("CostCode"), nullptr, QString(), dtString);
    // An expression field here whatever its kind in the source, so plain amounts have to arrive as
    // text too.
    AddFieldSchema(summary.get(), fkExpr, QStringLiteral("BaseAmount"), nullptr, QString(), dtDouble);
    AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("BaseAmountRemark"), nullptr, QString(), dtText);
    AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("Description"), nullptr, QString(), dtString);
    AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("CostRatio"), nullptr, QString(), dtDouble);
    if (withIsAdded)
        AddFieldSchema(summary.get(), fkNormalData, QStringLiteral("IsAdded"), nullptr, QString(), dtBoolean);
    TIntf<IKTBFieldSchema> rate;
    // A null ratio means that no ratio applies, which differs from 0. For a BaseAmount of 8, a
    // ratio of 50 gives 8 * 50 / 100 = 4, a null ratio gives 8 and a ratio of 0 gives 0.
    AddFieldSchema(summary.get(), fkCalc, QStringLiteral("Rate"), &rate,
                   QStringLiteral("IIF(IsNull(CostRatio), BaseAmount, BaseAmount * CostRatio / 100)"), dtDecimal);
    rate->setPrecision(ratePrecision);
    TIntf<IKTBTableSchema> schema = OwnGR(summary->tableSchema());
    schema->setKeyValueMacroFriendTableNames(QStringLiteral("VarDict"));
    // A code that names another row therefore stands for that row's Rate, with its ratio already
    // applied, and not for its BaseAmount.
    SetKeyValueMacro(summary.get(), QStringLiteral("CostCode"), QStringLiteral("Rate"), QStringLiteral("Description"));
    tables->add(summary.get());

    model->setMode(mLoading);
    return model;
}

// All rows are copied before any expression is parsed, because a row may use a code that only a
// later row defines. Rows are appended, so a second call on the same model would add them again.
void FillGrossRateModel(IKTBModel *model, IKTBTable *source, bool copyIsAdded)
{
    TIntf<IKTBTable> summary = ScratchTable(model, QStringLiteral("Summary"));
    const int baseKind = FieldKindOf(source, QStringLiteral("BaseAmount"));
    const QString typeName = QStringLiteral("GrossRateTypeID");
    const QString ratioName = QStringLiteral("CostRatio");
    for (int i = 0, n = source->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnGR(source->records(i));
        TIntf<IKTBRecord> target = OwnGR(summary->newRecord());
        if (!row->isNull(typeName))
            target->setAsInteger(typeName, row->asInteger(typeName));
        target->setAsString(QStringLiteral("CostCode"), row->asString(QStringLiteral("CostCode")));
        target->setExpression(QStringLiteral("BaseAmount"), BaseAmountText(row.get(), baseKind));
        target->setAsString(QStringLiteral("Description"), row->asString(QStringLiteral("Description")));
        // A null ratio has to stay null: copied as 0 it would turn the rate into 0.
        if (!row->isNull(ratioName))
            target->setAsFloat(ratioName, row->asFloat(ratioName));
        // Copying needs a model created with withIsAdded, since Summary has no such field
        // otherwise.
        if (copyIsAdded && !row->isNull(QStringLiteral("IsAdded")))
            target->setAsBoolean(QStringLiteral("IsAdded"), row->asBoolean(QStringLiteral("IsAdded")));
        summary->append(target.get());
    }
    TIntf<IKTBTable> vars = ScratchTable(model, QStringLiteral("VarDict"));
    // Reads the copied rows and not the source, because there each amount is already an
    // expression.
    TKCE4TableDepenceCodeParser parser(summary.get(), nullptr, QStringLiteral("BaseAmount"), QStringLiteral("CostCode"));
    parser.CollectOwnCodes();
    parser.CollectDependenceCodes();
    const QStringList codes = parser.DepCodes.Items();
    if (!codes.isEmpty()) {
        // Parsing again needs the variable types but no collecting, so the owner is null and
        // DepCodes stays as it is while qualify refers to it.
        TKCE4VarTypeEvent types(nullptr);
        TKCE4QualifyTokenEvent qualify(parser.DepCodes);
        for (int i = 0, n = summary->recordCount(); i < n; ++i) {
            TIntf<IKTBRecord> row = OwnGR(summary->records(i));
            const QString text = row->expression(QStringLiteral("BaseAmount"));
            if (text.trimmed().isEmpty())
                continue;
            parser.Parser->setExpression(text, &types, nullptr, nullptr, nullptr, nullptr);
            // If F1 is an outside code and A1 a row of the table, A1 keeps its name and F1 becomes
            // VarDict.Value[CostCode='F1'].Sum.
            row->setExpression(QStringLiteral("BaseAmount"), parser.Parser->expression(&qualify, 0));
        }
    }
    for (const QString &code : codes) {
        TIntf<IKTBRecord> var = OwnGR(vars->newRecord());
        var->setAsString(QStringLiteral("CostCode"), code);
        // Holds the place until EvaluateGrossRateVars runs; before that, the outside codes count
        // as 0.
        var->setAsFloat(QStringLiteral("Value"), 0);
        vars->append(var.get());
    }
}

// Overwrites the values and adds no rows, so one filled model can serve many records in turn.
void EvaluateGrossRateVars(IKTBModel *model, IKTBRecord *source)
{
    TIntf<IKTBTable> vars = ScratchTable(model, QStringLiteral("VarDict"));
    for (int i = 0, n = vars->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> var = OwnGR(vars->records(i));
        // The code itself is the expression, and the caller's record evaluates it, not the scratch
        // model.
        TIntf<IKXPData> value = OwnGR(source->evalExpr(var->asString(QStringLiteral("CostCode"))));
        // No result counts as 0, which also clears the value left by an earlier record.
        var->setAsFloat(QStringLiteral("Value"), value ? value->asFloat() : 0.0);
    }
}

// Each row gives type, ratio, code, base amount and description, parted by 0x1F and closed by
// 0x1E, so that AB next to C differs from A next to BC. Row order counts, and an empty table gives
// an empty text.
QString GrossRateTemplateContent(IKTBTable *source)
{
    const int baseKind = FieldKindOf(source, QStringLiteral("BaseAmount"));
    const QChar unit(0x1F), row(0x1E);
    QString text;
    for (int i = 0, n = source->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> r = OwnGR(source->records(i));
        for (const char *name : {"GrossRateTypeID", "CostRatio"}) {
            const QString field = QLatin1String(name);
            // A null is written as a lone dash, which no number produces, so that null and 0 give
            // different texts.
            if (r->isNull(field))
                text += QStringLiteral("-");
            else
                text += QString::number(r->asFloat(field), 'g', 17); // no figure rounded: a key's every digit
            text += unit;
        }
        text += r->asString(QStringLiteral("CostCode")) + unit + BaseAmountText(r.get(), baseKind) + unit +
                r->asString(QStringLiteral("Description")) + row;
    }
    return text;
}

QString FriendCodeReference(const QString &table, const QString &valueField, const QString &codeField,
                            const QString &code)
{
    // One arg call with four texts fills the markers in a single pass, so a code that happens to
    // contain %1 is not expanded itself.
    return QStringLiteral("%1.%2[%3='%4'].Sum").arg(table, valueField, codeField, code);
}

// Uses a parser of its own, so both handlers need to live only until the return. An empty
// expression goes to the parser like any other, whereas ReplaceExprVars answers it directly.
QString RewriteVariables(const QString &expr, const std::function<QString(const QString &)> &replacement)
{
    TIntf<IKXPParser> parser = OwnGR(ScratchExpressionEngine()->createParser());
    TKCE4VarTypeEvent types(nullptr);
    parser->setExpression(expr, &types, nullptr, nullptr, nullptr, nullptr);
    TKCE4RewriteTokenEvent rewrite(replacement);
    return parser->expression(&rewrite, 0);
}

void TKCE4ExprReplacer::Replace(const QStringList &names, const QStringList &values, QString &result)
{
    if (names.size() != values.size())
        VastoAssertionFailure("KCE4ModelUtils", 4616);
    if (Expr.isEmpty())
        VastoAssertionFailure("KCE4ModelUtils", 4617);
    TIntf<IKXPParser> parser = OwnGR(ScratchExpressionEngine()->createParser());
    TKCE4VarTypeEvent types(nullptr);
    parser->setExpression(Expr, &types, nullptr, nullptr, nullptr, nullptr);
    TKCE4ReplaceTokenEvent replace(names, values);
    // Assigned last, so result keeps its old text if the parser raises an error.
    result = parser->expression(&replace, 0);
}

void TKCE4ExprReplacer::ReplaceExprVars(const QString &expr, const QStringList &names, const QStringList &values,
                                        QString &result)
{
    // Replace asserts on an empty expression, so it is answered here; the counts of names and
    // values are not compared in that case.
    if (expr.isEmpty()) {
        result = expr;
        return;
    }
    TKCE4ExprReplacer replacer(expr);
    replacer.Replace(names, values, result);
}
