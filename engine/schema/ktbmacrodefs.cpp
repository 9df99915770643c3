/*
 * Implements the macros of a table schema: custom macros with a code and an expression, key value
 * macros, condition macros and row references. The first functions split macro codes into parts
 * and put them together again. Custom macros live in an owning list that guards edits and looks
 * them up by name; their setters only store text, and compile later builds the parser and finds
 * out whether the result depends on a record. That compile can stop early when a macro it reads is
 * not compiled yet, so callers must test isCompiled. Name clashes with fields and constants are
 * checked separately, in afterCompile.
 */
#include "ktbmacrodefs.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktblazynodes.h"
#include "ktbmacroconditionparser.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrefchecks.h"
#include "ktbrowrefparams.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtablecompanions.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <algorithm>
#include <stdexcept>

namespace {
namespace Msg {
constexpr const char *ConditionInvalid = "Macro[%s] condition invalid";
constexpr const char *CodeInvalid = "Macro code[%s] invalid";
constexpr const char *CodeExists = "Custom macro code [%s] has existed";
constexpr const char *ExpressionNull = "Expression cannot be null";
constexpr const char *CodeNull = "Custom macro code cannot be null";
constexpr const char *CodeRepeated = "Custom macro code[%s] is of same name with other custom macro code or alias";
constexpr const char *AliasRepeated = "Custom macro alias[%s] is of same name with other custom macro code or alias";
constexpr const char *CodeClash = "Custom macro code[%s] is of same name with field or field alias";
constexpr const char *AliasClash = "Custom macro alias[%s] is of same name with field or field alias";
constexpr const char *IndexOutOfBound = "Index access out of bound";
constexpr const char *VectorSubscript = "invalid vector<T> subscript";
constexpr const char *DescriptionFieldInvalid = "Description field name of the key macro invalid";
constexpr const char *DescriptionNotText = "Data type of the key macro code field must be string or text";
constexpr const char *ValueFieldInvalid = "Key macro field index invalid";
constexpr const char *ValueTypeInvalid = "Data type of the key macro field invalid";
constexpr const char *CodeFieldInvalid = "Field name of the key macro code invalid";
constexpr const char *CodeFieldNotNormal = "The key macro code field must be common data field";
constexpr const char *CodeFieldNotString = "Data type of the key macro code field must be string";
} // namespace Msg

// An aggregate number is an index into both arrays, so they must keep the same order and length.
// Parsing matches the lower-case names, formatting writes the display names, and index 0 means no
// aggregate.
const char *const kAggregateNames[] = {"", "sum", "average", "max", "min", "count", "exist", "unique"};
const char *const kAggregateDisplay[] = {"", "Sum", "Average", "Max", "Min", "Count", "Exist", "Unique"};
constexpr int kAggregateCount = 8;

IKTBTableSchema *iface(CKTBTableSchema *schema) { return static_cast<IKTBTableSchema *>(schema); }

// An empty name matches index 0, so -1 is left to mean an unknown aggregate.
int aggregateOfName(const QString &name)
{
    for (int i = 0; i < kAggregateCount; ++i)
        if (name == QLatin1String(kAggregateNames[i]))
            return i;
    return -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Macro code texts

QString aggregateDisplayName(int32_t aggregate)
{
    if (aggregate <= 0 || aggregate >= kAggregateCount)
        return QString();
    return QLatin1String(kAggregateDisplay[aggregate]);
}

// Returns false only when there is no opening bracket; a malformed code raises an error instead.
// "Orders[ Qty > 1 ].Sum" gives the table part "Orders", the condition "Qty > 1" and the aggregate
// 1.
bool splitConditionMacroCode(const QString &text, QString &tablePart, QString &condition, int32_t &aggregate)
{
    const int open = text.indexOf(QLatin1Char('['));
    if (open < 0)
        return false;
    // Taking the last closing bracket lets the condition contain brackets itself: in "A[B[x]]" the
    // condition is "B[x]".
    const int close = text.lastIndexOf(QLatin1Char(']'));
    if (close < 0 || close < open)
        ktbErrorFmt(getKTBi18nStr(Msg::ConditionInvalid), text, 9);
    const QString cond = text.mid(open + 1, close - open - 1).trimmed();
    int32_t agg = 0;
    if (close != text.size() - 1) {
        if (text.at(close + 1) != QLatin1Char('.'))
            ktbErrorFmt(getKTBi18nStr(Msg::CodeInvalid), text, 10);
        agg = aggregateOfName(text.mid(close + 2).trimmed().toLower());
        if (agg < 0)
            ktbErrorFmt(getKTBi18nStr(Msg::CodeInvalid), text, 10);
    }
    // The outputs are written only after every check has passed, so an error leaves the caller's
    // variables as they were.
    condition = cond;
    aggregate = agg;
    tablePart = text.left(open).trimmed();
    return true;
}

// Counterpart of splitConditionMacroCode: "Orders", "Qty > 1" and 1 give "Orders[Qty > 1].Sum".
// Aggregate 0 adds no suffix.
QString formatConditionMacroCode(const QString &name, const QString &condition, int32_t aggregate)
{
    QString code = name + QLatin1Char('[') + condition + QLatin1Char(']');
    if (aggregate != 0)
        code += QLatin1Char('.') + aggregateDisplayName(aggregate);
    return code;
}

// A row of -1 means not given. Rows 2 and 5 of Qty give "Qty2:Qty5", rows 2 and -1 give "Qty2",
// and a first row of -1 gives "Qty?" whatever the last row is. A qualifier is written once, before
// the whole code, as in "T.Qty2:Qty5".
QString rowRefCode(const QString &fieldName, const QString &qualifier, int32_t firstRow, int32_t lastRow)
{
    const QString name = fieldName.trimmed();
    const QString prefix = qualifier.trimmed();
    QString code;
    if (firstRow != -1) {
        code = name + QString::number(firstRow);
        if (lastRow != -1)
            code += QLatin1Char(':') + name + QString::number(lastRow);
    } else {
        code = name + QLatin1Char('?');
    }
    return prefix.isEmpty() ? code : prefix + QLatin1Char('.') + code;
}

bool splitNameRow(const QString &text, QString &name, int32_t &row)
{
    int start = text.size();
    // Takes the longest run of ASCII digits at the end, so "Qty12" is split into "Qty" and 12. A
    // text with no digits at the end, or with nothing but digits, is not a row code and returns
    // false.
    while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9'))
        --start;
    if (start == text.size() || start == 0)
        return false;
    bool ok = false;
    const int value = text.mid(start).toInt(&ok);
    // A digit run beyond 32 bits is a malformed code, not a row.
    if (!ok)
        ktbErrorFmt(getKTBi18nStr(Msg::CodeInvalid), text, 10);
    name = text.left(start);
    row = value;
    return true;
}

// Reads the three forms rowRefCode writes, without the qualifier: "Qty?" gives -1 and -1, "Qty3"
// gives 3 and -1, "Qty2:Qty5" gives 2 and 5. A prefix must be removed first, because in
// "T.Qty2:Qty5" the two names would differ and the code would be refused.
bool splitRowRefCode(const QString &text, QString &fieldName, int32_t &firstRow, int32_t &lastRow)
{
    const int colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        if (text.endsWith(QLatin1Char('?'))) {
            fieldName = text.left(text.size() - 1);
            firstRow = -1;
            lastRow = -1;
            return true;
        }
        QString name;
        int32_t row = 0;
        if (!splitNameRow(text, name, row))
            return false;
        fieldName = name;
        firstRow = row;
        lastRow = -1;
        return true;
    }
    // Both halves are read into locals, so a false return leaves the outputs unchanged. The rows
    // come back in the order written, and no check is made that the first is the smaller.
    QString first, last;
    int32_t firstValue = 0, lastValue = 0;
    if (!splitNameRow(text.left(colon), first, firstValue) || !splitNameRow(text.mid(colon + 1), last, lastValue))
        return false;
    if (first.compare(last, Qt::CaseInsensitive) != 0)
        return false;
    fieldName = first;
    firstRow = firstValue;
    lastRow = lastValue;
    return true;
}

// ---------------------------------------------------------------------------------------------
// CKTBCustomMacroDef

CKTBCustomMacroDef::CKTBCustomMacroDef(CKTBCustomMacroDefs *list) : CKTBSchemaDef(list)
{
    m_symbol = new CKTBCustomMacroDefSymbol(this);
    m_symbol->AddRef();
}

CKTBCustomMacroDef::~CKTBCustomMacroDef()
{
    // The list of optimal nodes holds plain pointers to references found through the parser, so it
    // is deleted before the parser. dropParser keeps the same order.
    kSafeRelease(m_symbol);
    delete m_optimalNodes;
    delete m_parser;
}

HRESULT CKTBCustomMacroDef::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCustomMacroDef) {
        *out = static_cast<IKTBCustomMacroDef *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDef::_QueryInterface(iid, out);
}

CKTBCustomMacroDefs *CKTBCustomMacroDef::macroList() const { return static_cast<CKTBCustomMacroDefs *>(m_list); }

// An empty text passes, which is how an alias is cleared; an empty code has its own message in
// nameError. An identifier error is raised again as a table schema error, so that it names the
// schema concerned.
QString CKTBCustomMacroDef::checkedName(const QString &value, const char *label)
{
    const QString text = value.trimmed();
    if (!text.isEmpty()) {
        try {
            checkIdentifier(text, getKTBi18nStr(label));
        } catch (const KTBException &e) {
            ktbTableSchemaError(e.message(), iface(m_list->tableSchemaObject()), KTBCode::Unnumbered);
        }
    }
    return text;
}

void CKTBCustomMacroDef::setCode(const QString &value)
{
    m_list->checkModifiable();
    // A rejected name throws before the assignment, so the old code stays. After a change the name
    // index has to be dropped, because lookups through it would still go by the old code.
    m_code = checkedName(value, KTBMsg::CustomMacroCode);
    m_list->dropNameIndex();
    m_list->changed();
}

void CKTBCustomMacroDef::setAlias(const QString &value)
{
    m_list->checkModifiable();
    m_alias = checkedName(value, KTBMsg::CustomMacroAlias);
    m_list->dropNameIndex();
    m_list->changed();
}

void CKTBCustomMacroDef::setDescription(const QString &value)
{
    m_list->checkModifiable();
    m_description = value.trimmed();
    m_list->changed();
}

void CKTBCustomMacroDef::setExpression(const QString &value)
{
    m_list->checkModifiable();
    QString text = value.trimmed();
    // The pair must be replaced first: the other way round, the line feed in CR LF would turn into
    // a second CR. As it is, "a", CR LF, "b" is stored with a single CR between the letters.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    m_expression = text;
    m_list->changed();
}

void CKTBCustomMacroDef::setExtData(const QString &value)
{
    m_list->checkModifiable();
    m_extData = value;
    m_list->changed();
}

void CKTBCustomMacroDef::setRemark(const QString &value)
{
    m_list->checkModifiable();
    m_remark = value;
    m_list->changed();
}

// Unlike setCode, which just stores a new name, this also has the schemas that may mention the
// macro told of the change. An empty name, or one that differs from the code in case alone,
// changes nothing.
void CKTBCustomMacroDef::rename(const QString &value)
{
    m_list->checkModifiable();
    const QString text = value.trimmed();
    if (text.isEmpty() || text.compare(m_code, Qt::CaseInsensitive) == 0)
        return;
    try {
        checkIdentifier(text, getKTBi18nStr(KTBMsg::CustomMacroCode));
    } catch (const KTBException &e) {
        ktbError(e.message(), KTBCode::Unnumbered);
    }
    // Without an old code there is no name to replace elsewhere, so the new one is simply stored.
    if (!m_code.isEmpty()) {
        CKTBCustomMacroDefs *list = macroList();
        for (int32_t i = 0; i < list->CKTBSchemaDefs::count(); ++i) {
            CKTBCustomMacroDef *other = list->macroAt(i);
            // The macro's own alias is compared as well, so a code cannot become equal to it. Its
            // own code needs no test, since an equal name has returned already.
            if (other->m_alias.compare(text, Qt::CaseInsensitive) == 0
                || (other != this && other->m_code.compare(text, Qt::CaseInsensitive) == 0))
                ktbErrorFmt(getKTBi18nStr(Msg::CodeExists), text, KTBCode::Unnumbered);
        }
        CKTBTableSchema *schema = list->tableSchemaObject();
        CKTBDatabase *database = schema ? schema->database() : nullptr;
        CKTBModel *model = database ? schema->modelObject() : nullptr;
        const QString oldName = m_code;
        if (model) {
            // Every schema of the model reads the renamed macro's references.
            for (int d = 0; d < model->databaseList().count(); ++d) {
                CKTBTables *tables = model->databaseAt(d)->tableList();
                for (int32_t t = 0; tables && t < tables->count(); ++t)
                    if (CKTBTableSchema *s = tables->tableAt(t)->schema())
                        s->compileLists(false);
            }
            // A separate pass, so that every schema has compiled its lists before the first one is
            // told of the rename. Merging the loops would let a schema compile after others had
            // already switched to the new name.
            for (int d = 0; d < model->databaseList().count(); ++d) {
                CKTBTables *tables = model->databaseAt(d)->tableList();
                for (int32_t t = 0; tables && t < tables->count(); ++t)
                    if (CKTBTableSchema *s = tables->tableAt(t)->schema())
                        s->definitionRenamed(this, oldName, text);
            }
        } else if (schema) {
            schema->compileLists(false);
            schema->definitionRenamed(this, oldName, text);
        }
    }
    // Assigned last, so the schemas compile and handle the rename while the macro still carries
    // its old code.
    m_code = text;
    m_list->dropNameIndex();
}

// Clears only the results of compile and keeps the parser; dropParser also frees the parser and
// the nodes found in it.
void CKTBCustomMacroDef::resetCompiled()
{
    m_recordLevel = 0;
    m_compiled = false;
}

void CKTBCustomMacroDef::dropParser()
{
    resetCompiled();
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    delete m_parser;
    m_parser = nullptr;
}

// Routes 5 and 6 count for no table kind, and route 3 counts for normal and property tables but
// not for nested ones. Any other table kind returns false, whatever the route.
bool CKTBCustomMacroDef::routeMakesRecordLevel(int32_t route) const
{
    CKTBTableSchema *schema = m_list->tableSchemaObject();
    switch (schema->tableKind()) {
    case tkNormalTable:
    case tkPropTable: return route != 5 && route != 6;
    case tkNestedTable: return route != 3 && route != 5 && route != 6;
    default: return false;
    }
}

void CKTBCustomMacroDef::compile()
{
    CKTBTableSchema *schema = m_list->tableSchemaObject();
    // Freed before the expression is compiled again, because it points at references of the parser
    // that is passed in for rebuilding.
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    schema->compileExpression(m_expression, dtDouble, nullptr, false, m_parser, true);
    if (!m_parser)
        ktbTableSchemaError(getKTBi18nStr(Msg::ExpressionNull) + QStringLiteral(", 表名:") + schema->fullName()
                                + QStringLiteral(", 宏名称:") + m_code,
                            iface(schema), 5028);
    m_optimalNodes = new CKTBOptimalFuncNodes(m_parser);
    // Only the level is reset here. m_compiled keeps its value until the end, so resetCompiled has
    // to run first if an early return is to leave the macro uncompiled.
    m_recordLevel = 0;
    // With no references the value is the same for every record, so it is evaluated once, without
    // a context, and the level stays 0.
    if (m_parser->refInfoCount() == 0) {
        m_parser->evaluate(nullptr);
        m_compiled = true;
        return;
    }
    // Stops at the first reference that makes the macro depend on a record. References after it
    // are not looked at, so an uncompiled macro among them does not hold this one back.
    for (int32_t i = 0; i < m_parser->refInfoCount() && m_recordLevel == 0; ++i) {
        CKTBRefVarInfo *ref = m_parser->refVarInfos(i);
        const int32_t route = refTableKind(schema, ref);
        switch (ref->kind()) {
        case rkField:
        case rkRecordCustomMacro:
            if (routeMakesRecordLevel(route))
                m_recordLevel = 1;
            break;
        case rkConditionMacro: {
            if (route >= 7 && route <= 10) {
                m_recordLevel = 1;
                break;
            }
            auto *def = dynamic_cast<CKTBConditionMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
            CKTBMacroConditionParser *condition = def ? def->condition() : nullptr;
            for (int32_t p = 0; condition && p < condition->refInfoCount() && m_recordLevel == 0; ++p) {
                CKTBRefVarInfo *inner = condition->refVarInfos(p);
                // Only the parameters of the condition count, since they name fields of the outer
                // record. Its other references are passed over.
                if (inner->kind() == rkParam && routeMakesRecordLevel(refTableKind(schema, inner)))
                    m_recordLevel = 1;
            }
            break;
        }
        case rkTableCustomMacro: {
            auto *def = dynamic_cast<CKTBCustomMacroDef *>(static_cast<CKTBRefMacroInfo *>(ref)->definition());
            // The parser and the optimal nodes are already in place at this point, so their
            // presence does not show that the macro is compiled.
            if (def && !def->isCompiled())
                return; // stays uncompiled until the macro it reads is
            if (route >= 7 && route <= 10)
                m_recordLevel = 1;
            break;
        }
        default: break;
        }
    }
    m_compiled = true;
}

// ---------------------------------------------------------------------------------------------
// CKTBCustomMacroDefs

HRESULT CKTBCustomMacroDefs::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCustomMacroDefs) {
        *out = static_cast<IKTBCustomMacroDefs *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDefs::_QueryInterface(iid, out);
}

CKTBSchemaDef *CKTBCustomMacroDefs::createItem() { return new CKTBCustomMacroDef(this); }

// Lends the pointer without a reference, as findMacro does; the interface methods insert, find and
// items add one for their caller.
CKTBCustomMacroDef *CKTBCustomMacroDefs::macroAt(int32_t index) const
{
    return static_cast<CKTBCustomMacroDef *>(CKTBSchemaDefs::items(index));
}

CKTBCustomMacroDef *CKTBCustomMacroDefs::findMacro(const QString &name)
{
    return static_cast<CKTBCustomMacroDef *>(findItem(name));
}

// Keeps the index stored in each macro equal to its place in the list. Starting at the first place
// that changed is enough, and a negative start is raised to 0.
void CKTBCustomMacroDefs::renumber(int32_t from)
{
    for (int32_t i = std::max(0, from); i < CKTBSchemaDefs::count(); ++i)
        macroAt(i)->setIndex(i);
}

IKTBCustomMacroDef *CKTBCustomMacroDefs::insert(int32_t index)
{
    // Numbering starts from the position the base list returns, not from the one requested; the
    // macros before it have not moved.
    const int32_t at = CKTBSchemaDefs::insert(index);
    renumber(at);
    IKTBCustomMacroDef *item = macroAt(at);
    item->AddRef();
    return item;
}

void CKTBCustomMacroDefs::removeAt(int32_t index)
{
    CKTBSchemaDefs::removeAt(index);
    renumber(index);
}

void CKTBCustomMacroDefs::move(int32_t from, int32_t to)
{
    CKTBSchemaDefs::move(from, to);
    // A move shifts everything between the two places, in either direction, so the whole list is
    // numbered again.
    renumber(0);
}

void CKTBCustomMacroDefs::remove(const QString &name)
{
    CKTBSchemaDefs::remove(name);
    renumber(0);
}

IKTBCustomMacroDef *CKTBCustomMacroDefs::find(const QString &name)
{
    CKTBCustomMacroDef *item = findMacro(name);
    if (item)
        item->AddRef();
    return item;
}

IKTBCustomMacroDef *CKTBCustomMacroDefs::items(int32_t index)
{
    // The range is checked here because macroAt does no check of its own.
    if (index < 0 || index >= CKTBSchemaDefs::count())
        throw std::out_of_range(Msg::VectorSubscript);
    IKTBCustomMacroDef *item = macroAt(index);
    item->AddRef();
    return item;
}

// Works the opposite way to renumber: the stored indexes decide the order of the list. The sort is
// stable, so a, b, c with indexes 2, 1, 1 become b, c, a. The indexes themselves are left alone,
// so gaps and duplicates remain.
void CKTBCustomMacroDefs::sortByIndex()
{
    // The pointers are copied out first, because m_items is overwritten in place below.
    std::vector<CKTBSchemaDef *> items;
    for (int32_t i = 0; i < CKTBSchemaDefs::count(); ++i)
        items.push_back(CKTBSchemaDefs::items(i));
    std::stable_sort(items.begin(), items.end(), [](CKTBSchemaDef *a, CKTBSchemaDef *b) {
        return static_cast<CKTBCustomMacroDef *>(a)->index() < static_cast<CKTBCustomMacroDef *>(b)->index();
    });
    // Same items, new order: no count changes.
    for (size_t i = 0; i < items.size(); ++i)
        m_items[int(i)] = items[i];
    dropNameIndex();
}

// Refuses a code or alias that is also the name of a field, then tests it against the constants.
// Each of the four clashes has its own error number, and an empty alias is skipped because an
// alias is optional.
void CKTBCustomMacroDefs::afterCompile()
{
    CKTBFieldSchemas *fields = m_tableSchema->fieldSchemaList();
    IKTBTableSchema *schema = iface(m_tableSchema);
    for (int32_t i = 0; i < CKTBSchemaDefs::count(); ++i) {
        CKTBCustomMacroDef *def = macroAt(i);
        if (fields->findField(def->code()))
            ktbTableSchemaErrorFmt(getKTBi18nStr(Msg::CodeClash), def->code(), schema, 5060);
        checkNameAgainstConstants(m_tableSchema, def->code(), Msg::CodeClash, 5058, true);
        if (!def->alias().isEmpty()) {
            if (fields->findField(def->alias()))
                ktbTableSchemaErrorFmt(getKTBi18nStr(Msg::AliasClash), def->alias(), schema, 5061);
            checkNameAgainstConstants(m_tableSchema, def->alias(), Msg::AliasClash, 5059, true);
        }
    }
}

void CKTBCustomMacroDefs::nameError(int32_t reason, CKTBSchemaDef *item)
{
    IKTBTableSchema *schema = iface(m_tableSchema);
    auto *def = static_cast<CKTBCustomMacroDef *>(item);
    // The cases need no break, since the error functions throw. Reasons other than 10, 11 and 12
    // go to the base class, and a null item is reported with an empty name.
    switch (reason) {
    case 10: ktbTableSchemaError(getKTBi18nStr(Msg::CodeNull), schema, 5020);
    case 11: ktbTableSchemaErrorFmt(getKTBi18nStr(Msg::CodeRepeated), def ? def->code() : QString(), schema, 5021);
    case 12: ktbTableSchemaErrorFmt(getKTBi18nStr(Msg::AliasRepeated), def ? def->alias() : QString(), schema, 5022);
    default: CKTBSchemaDefs::nameError(reason, item);
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBKeyValueMacroSchema

HRESULT CKTBKeyValueMacroSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBKeyValueMacroDef) {
        *out = static_cast<IKTBKeyValueMacroDef *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Shared by the three name setters. The length is checked before the assignment, so a name that is
// refused leaves the member unchanged.
void CKTBKeyValueMacroSchema::setName(QString &member, const QString &value)
{
    m_tableSchema->checkDesignPeriod();
    const QString text = value.trimmed();
    checkStringLength(text);
    member = text;
    m_tableSchema->changed();
}

void CKTBKeyValueMacroSchema::setCodeFieldName(const QString &value) { setName(m_codeFieldName, value); }
void CKTBKeyValueMacroSchema::setDescriptionFieldName(const QString &value) { setName(m_descriptionFieldName, value); }
void CKTBKeyValueMacroSchema::setValueFieldName(const QString &value) { setName(m_valueFieldName, value); }

void CKTBKeyValueMacroSchema::clearResolved()
{
    m_codeField = nullptr;
    m_valueField = nullptr;
}

void CKTBKeyValueMacroSchema::compile()
{
    // The code field name acts as the switch: while it is empty, the other two names are not
    // looked up or checked.
    if (m_codeFieldName.isEmpty())
        return;
    IKTBTableSchema *schema = iface(m_tableSchema);
    CKTBFieldSchemas *fields = m_tableSchema->fieldSchemaList();
    // The description field is optional, whereas the value field and the code field must both be
    // found.
    if (!m_descriptionFieldName.isEmpty()) {
        m_descriptionField = fields->findField(m_descriptionFieldName);
        if (!m_descriptionField)
            ktbTableSchemaError(getKTBi18nStr(Msg::DescriptionFieldInvalid), schema, 5004);
        // Any type in the text category will do for the description; the code field below must be
        // exactly dtString.
        if (dataTypeCategory(KTBDataType(m_descriptionField->dataType())) != dcText)
            ktbTableSchemaError(getKTBi18nStr(Msg::DescriptionNotText), schema, 5005);
    }
    m_valueField = fields->findField(m_valueFieldName);
    if (!m_valueField)
        ktbTableSchemaError(getKTBi18nStr(Msg::ValueFieldInvalid), schema, 5006);
    if (m_valueField->dataType() == dtBlob || m_valueField->dataType() == dtTable)
        ktbTableSchemaError(getKTBi18nStr(Msg::ValueTypeInvalid), schema, 5007);
    m_codeField = fields->findField(m_codeFieldName);
    if (!m_codeField)
        ktbTableSchemaError(getKTBi18nStr(Msg::CodeFieldInvalid), schema, 5001);
    if (m_codeField->fieldKind() != fkNormalData)
        ktbTableSchemaError(getKTBi18nStr(Msg::CodeFieldNotNormal), schema, 5002);
    if (m_codeField->dataType() != dtString)
        ktbTableSchemaError(getKTBi18nStr(Msg::CodeFieldNotString), schema, 5003);
    // Runs only after every check has passed, and overrides what the field was set to before.
    // Being unique and not case sensitive, the field treats "ab" and "AB" as the same code.
    m_codeField->setMarkFlag(true);
    m_codeField->setCaseSensitive(false);
    m_codeField->setIsUnique(true);
    m_codeField->setIsIndexField(true);
}

// ---------------------------------------------------------------------------------------------
// CKTBKeyValueMacroDef

CKTBKeyValueMacroDef::CKTBKeyValueMacroDef(CKTBKeyValueMacroSchema *schema, const QString &code)
    : m_schema(schema), m_code(code.trimmed())
{
}

// Passing null takes the macro out of its list, so that the list keeps no pointer to a deleted
// object.
CKTBKeyValueMacroDef::~CKTBKeyValueMacroDef() { setOwnerList(nullptr); }

void CKTBKeyValueMacroDef::setOwnerList(CKTBKeyValueMacroDefs *list)
{
    if (m_ownerList == list)
        return;
    // The entry is removed only if it is still this macro. Another one may have been added under
    // the same code, and removing by code alone would take that one out.
    if (m_ownerList && m_ownerList->find(m_code) == this)
        m_ownerList->remove(m_code);
    m_ownerList = list;
    if (list)
        list->add(m_code, this);
}

// ---------------------------------------------------------------------------------------------
// CKTBConditionMacroDef

CKTBConditionMacroDef::CKTBConditionMacroDef(CKTBFieldSchema *field, CKTBMacroConditionParser *condition,
                                             int32_t aggregate)
    : m_field(field), m_condition(condition), m_aggregate(aggregate)
{
}

// The definition owns the condition parser given to the constructor, but not the field.
CKTBConditionMacroDef::~CKTBConditionMacroDef() { delete m_condition; }

bool CKTBConditionMacroDef::hasParams() const { return m_condition && m_condition->paramCount() > 0; }

// An empty result means that there is no rewritten condition, so the caller has no new code to
// use. Otherwise only the condition part differs from codeText; the field name and the aggregate
// are the same.
QString CKTBConditionMacroDef::rewrittenCode()
{
    const QString rewritten = m_condition ? m_condition->rewriteNullKeys() : QString();
    if (rewritten.isEmpty())
        return QString();
    return formatConditionMacroCode(m_field ? m_field->fieldName().toUpper() : QString(), rewritten, m_aggregate);
}

// Builds the code from the parsed parts. For a field Qty, a condition text "A > 1" and aggregate 1
// the result is "QTY[A > 1].Sum".
QString CKTBConditionMacroDef::codeText()
{
    return formatConditionMacroCode(m_field ? m_field->fieldName().toUpper() : QString(),
                                    m_condition ? m_condition->expressionText() : QString(), m_aggregate);
}

// ---------------------------------------------------------------------------------------------
// CKTBRowRefMacroDef

CKTBRowRefMacroDef::CKTBRowRefMacroDef(const QString &qualifier, const QString &fieldName, int32_t firstRow,
                                       int32_t lastRow, CKTBFieldSchema *field)
    : m_qualifier(qualifier.trimmed().isEmpty() ? QString() : qualifier.trimmed() + QLatin1Char('.')),
      m_fieldName(fieldName), m_firstRow(firstRow), m_lastRow(lastRow), m_field(field),
      m_params(new CKTBRowRefParams(this, firstRow, lastRow))
{
}

CKTBRowRefMacroDef::~CKTBRowRefMacroDef()
{
    // The list is told before m_params is deleted, because code() reads m_params and must still
    // work while the list removes the macro.
    if (m_ownerList)
        m_ownerList->remove(this);
    delete m_params;
}

// The qualifier already ends in a dot, added by the constructor, so the parts are simply joined.
// Without items the plain field name is used, as in "T.Qty".
QString CKTBRowRefMacroDef::code() const
{
    const auto &items = m_params->items();
    return m_qualifier + (items.empty() ? m_fieldName : items.front()->codeText());
}
