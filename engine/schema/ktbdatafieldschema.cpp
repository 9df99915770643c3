/*
 * Keeps the settings of data fields and compiles their expression texts into parsers. The setters
 * mostly store a text and report the change; consistency is checked in compile, which runs the
 * base class first, then handles the lookup by its kind, the read-only expression and the default.
 * The normal data field adds its index and constraint checks after that. uncompile and the
 * destructors free the parsers but leave the texts, so the field can be compiled again. Renames
 * pass the texts through rewriteTexts with a context that says what was renamed.
 */
#include "ktbdatafieldschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include "kxpinterfaces.h"
#include <atomic>
#include <exception>

namespace {
constexpr const char *kQueryDisabled = "Query is disabled in current data type";
constexpr const char *kQueryNameNull = "Query name cannot be null";
constexpr const char *kQueryResultNull = "Query result cannot be null";
constexpr const char *kQueryTableNameNull = "Query table name cannot be null";
constexpr const char *kQueryTableNameInvalid = "Query table name invalid";
constexpr const char *kInvalidQueryExpr = "Invalid query expression[%s]";
constexpr const char *kCannotBeSetNull = "Cannot be set as null";
constexpr const char *kDefaultReferences = "Default expression%s cannot reference variants";
constexpr const char *kQueryListNull = "Query list cannot be null";
constexpr const char *kQueryListItemInvalid = "Data item[%s] in query list invalid";
constexpr const char *kConstraintOtherFields = "Constraint conditions cannot reference other fields";
constexpr const char *kConstraintNoMessage = "Constraint error information not defined";
constexpr const char *kIndexDisabled = "Index is disabled in current data type";
constexpr const char *kConstraintFunction = "Function%s cannot be referenced in constraint condition";
constexpr const char *kLookupSQLNotSelect = "Lookup SQL of field[%s] must be a single select statement";
const QString kS = QStringLiteral("%s");

// A lookup only reads: one statement starting with SELECT (or WITH), nothing after a ';'.
bool isSelectOnly(const QString &sql)
{
    QString text = sql.trimmed();
    // Leading brackets are removed so that a bracketed query, such as (select A from T), is judged
    // by its first word.
    while (text.startsWith(QLatin1Char('(')))
        text = text.mid(1).trimmed();
    int end = 0;
    // The first word is the leading run of letters: select* gives select and passes, while
    // selection stays whole and is refused.
    while (end < text.size() && text.at(end).isLetter())
        ++end;
    const QString first = text.left(end);
    if (first.compare(QLatin1String("select"), Qt::CaseInsensitive) != 0 &&
        first.compare(QLatin1String("with"), Qt::CaseInsensitive) != 0)
        return false;
    bool quoted = false;
    QChar quote;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes only the same quote character ends the text, so a semicolon there does not
        // count. A doubled quote, as in 'it''s', closes and reopens at once, which leaves the
        // state right.
        if (quoted) {
            if (c == quote)
                quoted = false;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quoted = true;
            // A closing semicolon with only blanks after it is accepted; any text behind it makes
            // the result false. So select 1; passes and select 1; select 2 does not.
            quote = c;
        } else if (c == QLatin1Char(';') && !text.mid(i + 1).trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

// Takes the pointer by reference and nulls it, so it can be called again, and a null parser can
// stand for an expression that is not compiled.
void deleteParser(CKTBParser *&parser)
{
    delete parser;
    parser = nullptr;
}

[[noreturn]] void raise(CKTBFieldSchema *field, const char *message, int code)
{
    ktbFieldSchemaError(getKTBi18nStr(message), field, code);
}

[[noreturn]] void raiseFmt(CKTBFieldSchema *field, const char *message, const QString &text, int code)
{
    ktbFieldSchemaError(format(getKTBi18nStr(message), text, kS), field, code);
}

} // namespace

// Data field schema

CKTBDataFieldSchema::CKTBDataFieldSchema(CKTBSchemaDefs *list) : CKTBFieldSchema(list)
{
    // Constructed in the design period of its table schema, so the setter's check passes.
    storeDataType(dtDecimal);
    m_precision = 2;
}

CKTBDataFieldSchema::~CKTBDataFieldSchema()
{
    releaseParsers();
    // releaseParsers does not touch the two lists, so they outlive uncompile and are deleted here.
    delete m_lookupListTexts;
    delete m_lookupListValues;
}

void CKTBDataFieldSchema::releaseParsers()
{
    deleteParser(m_lookupDescriptionParser);
    deleteParser(m_lookupResultParser);
    deleteParser(m_lookupConditionParser);
    deleteParser(m_lookupNullStrParser);
    deleteParser(m_readonlyParser);
    deleteParser(m_defaultParser);
}

void CKTBDataFieldSchema::setRequired(bool value)
{
    checkDesignPeriod();
    m_required = value;
    changed();
}

void CKTBDataFieldSchema::setRequiredErrMsg(const QString &value)
{
    // No design period check here, in contrast to the setters around it: the text is not an
    // expression and feeds no parser.
    m_requiredErrMsg = value;
    changed();
}

void CKTBDataFieldSchema::setLookupKind(int32_t value)
{
    checkDesignPeriod();
    m_lookupKind = value;
    changed();
}

void CKTBDataFieldSchema::setLookupList(const QString &value)
{
    checkDesignPeriod();
    QString text = value;
    // The pair must be replaced before the single line feed. The other way round, A\r\nB would
    // become A\r\rB, with an extra blank line.
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    m_lookupList = text;
    changed();
}

void CKTBDataFieldSchema::setLookupSQL(const QString &value)
{
    checkDesignPeriod();
    m_lookupSQL = value;
    changed();
}

void CKTBDataFieldSchema::setLookupTableName(const QString &value)
{
    checkDesignPeriod();
    checkStringLength(value);
    m_lookupTableName = value;
    changed();
}

void CKTBDataFieldSchema::setLookupDescription(const QString &value)
{
    checkDesignPeriod();
    m_lookupDescription = value;
    changed();
}

void CKTBDataFieldSchema::setLookupResult(const QString &value)
{
    checkDesignPeriod();
    m_lookupResult = value;
    changed();
}

void CKTBDataFieldSchema::setLookupCondition(const QString &value)
{
    checkDesignPeriod();
    m_lookupCondition = value;
    changed();
}

void CKTBDataFieldSchema::setLookupNullStr(const QString &value)
{
    checkDesignPeriod();
    m_lookupNullStr = value;
    changed();
}

void CKTBDataFieldSchema::setDefaultExpr(const QString &value)
{
    checkDesignPeriod();
    m_defaultExpr = value;
    changed();
}

void CKTBDataFieldSchema::setReadonlyExpr(const QString &value)
{
    checkDesignPeriod();
    m_readonlyExpr = value;
    changed();
}

void CKTBDataFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBFieldSchema::assignFrom(other);
    // A source of another field kind gives only what the base class copied; assigning a field to
    // itself stops here too.
    auto *data = dynamic_cast<CKTBDataFieldSchema *>(other);
    if (!data || data == this)
        return;
    // The members are copied directly, without the setters' period checks and change reports.
    // Parsers are not copied, so the field has to be compiled before they match the new texts.
    m_required = data->m_required;
    m_requiredErrMsg = data->m_requiredErrMsg;
    m_lookupKind = data->m_lookupKind;
    m_lookupList = data->m_lookupList;
    m_lookupSQL = data->m_lookupSQL;
    m_lookupTableName = data->m_lookupTableName;
    m_lookupDescription = data->m_lookupDescription;
    m_lookupResult = data->m_lookupResult;
    m_lookupCondition = data->m_lookupCondition;
    m_lookupNullStr = data->m_lookupNullStr;
    m_readonlyExpr = data->m_readonlyExpr;
    m_defaultExpr = data->m_defaultExpr;
}

bool CKTBDataFieldSchema::isEditable()
{
    // An expression with references depends on values that are not at hand here, so the field
    // counts as editable. Only an expression that can be computed alone and gives true makes it
    // read-only; a missing, invalid or null result leaves it editable.
    if (!m_readonlyParser || m_readonlyParser->refInfoCount() > 0)
        return true;
    IKXPData *result = m_readonlyParser->evaluate(nullptr);
    if (!result || result->isInvalid() || result->isNull())
        return true;
    return !result->asBoolean();
}

CKTBTableSchema *CKTBDataFieldSchema::lookupTableSchema()
{
    if (m_lookupKind != lkTable)
        return nullptr;
    // For a table lookup the method either returns a schema or raises, so compileTableLookup uses
    // the result without a null test. A missing owner ends as error 8004, since no name can be
    // resolved then.
    if (m_lookupTableName.trimmed().isEmpty())
        raise(self(), kQueryTableNameNull, 8026);
    CKTBTableSchema *owner = tableSchemaObject();
    CKTBTableSchema *schema = owner ? owner->resolveTableSchema(m_lookupTableName) : nullptr;
    if (!schema)
        raise(self(), kQueryTableNameInvalid, 8004);
    return schema;
}

void CKTBDataFieldSchema::compile()
{
    CKTBFieldSchema::compile();
    const int32_t type = dataType();
    if ((type == dtBlob || type == dtTable) && m_lookupKind != lkNone)
        raise(self(), kQueryDisabled, 8029);
    // All four lookup parsers go before the switch, whatever the kind. Otherwise a field changed
    // from a table lookup to a list would keep the parsers of the old table.
    deleteParser(m_lookupDescriptionParser);
    deleteParser(m_lookupResultParser);
    deleteParser(m_lookupConditionParser);
    deleteParser(m_lookupNullStrParser);
    switch (m_lookupKind) {
    case lkTable:
        compileTableLookup();
        break;
    case lkList:
        compileListLookup();
        break;
    case lkSQL:
        // The text comes from model files; the lookup layer runs it, so only a query passes.
        if (!m_lookupSQL.trimmed().isEmpty() && !isSelectOnly(m_lookupSQL))
            raiseFmt(self(), kLookupSQLNotSelect, m_fieldName, KTBCode::Unnumbered);
        compileNullText();
        break;
    default:
        break;
    }
    compileReadonly();
    // Deleted even when the default text is empty, because the check below takes a null parser to
    // mean that there is no default.
    deleteParser(m_defaultParser);
    if (!m_defaultExpr.isEmpty())
        compileDefault();
    CKTBTableSchema *owner = tableSchemaObject();
    // In a table of kind tkPropTable a required field must come with a default, or error 8014 is
    // raised. The test has to follow compileDefault, which sets the parser.
    if (owner && owner->tableKind() == tkPropTable && m_required && !m_defaultParser)
        raise(self(), kCannotBeSetNull, 8014);
}

void CKTBDataFieldSchema::compileTableLookup()
{
    // The two texts are checked before the table is resolved, so a lookup that lacks several
    // settings reports the description first, then the result, then the table.
    if (m_lookupDescription.isEmpty())
        raise(self(), kQueryNameNull, 8002);
    if (m_lookupResult.isEmpty())
        raise(self(), kQueryResultNull, 8003);
    CKTBTableSchema *lookup = lookupTableSchema();
    lookup->compileExpression(m_lookupDescription, dtString, self(), true, m_lookupDescriptionParser, true);
    compileLookupResult(lookup);
    CKTBTableSchema *owner = tableSchemaObject();
    // Records that the owner depends on the other table. A table that looks itself up is not
    // entered.
    if (owner && lookup != owner)
        owner->referencedTables().insert(lookup);
    // Only a failing condition is turned into error 8005 with the condition's text; errors from
    // the description and the result above pass through unchanged.
    try {
        lookup->compileCondition(m_lookupCondition, m_lookupConditionParser, true, owner);
    } catch (const std::exception &) {
        raiseFmt(self(), kInvalidQueryExpr, m_lookupCondition, 8005);
    }
    compileNullText();
}

void CKTBDataFieldSchema::compileLookupResult(CKTBTableSchema *lookupSchema)
{
    // Compiled to this field's own data type, since the result becomes the field's value, while
    // the description is always compiled as a string.
    lookupSchema->compileExpression(m_lookupResult, dataType(), self(), true, m_lookupResultParser, true);
}

void CKTBDataFieldSchema::compileNullText()
{
    // Only a text that starts with an equals sign is an expression; any other is plain text and
    // needs no parser.
    if (!m_lookupNullStr.startsWith(QLatin1Char('=')))
        return;
    CKTBTableSchema *owner = tableSchemaObject();
    if (!owner)
        return;
    // The sign is cut off for compiling and put back afterwards. Working on a copy and storing it
    // again keeps any change that compileExpression makes to the text.
    QString text = m_lookupNullStr.mid(1);
    owner->compileExpression(text, dtString, self(), true, m_lookupNullStrParser, true);
    m_lookupNullStr = QLatin1Char('=') + text;
}

void CKTBDataFieldSchema::compileListLookup()
{
    // The lists are created on the first compile and emptied on later ones. This happens before
    // the check for an empty setting, so a failed compile does not leave old entries behind.
    if (!m_lookupListTexts)
        m_lookupListTexts = new QStringList;
    else
        m_lookupListTexts->clear();
    if (!m_lookupListValues)
        m_lookupListValues = new QStringList;
    else
        m_lookupListValues->clear();
    if (m_lookupList.isEmpty())
        raise(self(), kQueryListNull, 8027);
    compileNullText();
    QString working = m_lookupList;
    working.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    const QStringList lines = working.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    const int32_t type = dataType();
    for (const QString &line : lines) {
        const QString item = line.trimmed();
        if (item.isEmpty())
            continue;
        // Splits at the first equals sign: 1=Yes gives value 1 and text Yes, and A=B=C gives value
        // A and text B=C. Without a sign, or with one at the very start, the whole item serves as
        // both value and text.
        const int p = item.indexOf(QLatin1Char('='));
        QString value = item;
        QString text = item;
        if (p > 0) {
            value = item.left(p).trimmed();
            text = item.mid(p + 1).trimmed();
        }
        m_lookupListValues->append(value);
        m_lookupListTexts->append(text);
    }
    // Only the values must suit the field's data type, because they are what gets stored; the
    // texts may be anything. The first value that does not fit raises error 8028.
    for (const QString &value : *m_lookupListValues)
        if (!isValidTextForDataType(value, static_cast<KTBDataType>(type)))
            raiseFmt(self(), kQueryListItemInvalid, value, 8028);
}

void CKTBDataFieldSchema::compileReadonly()
{
    // Comes before the test for an empty text, so clearing the expression also removes the parser
    // that isEditable would go on using.
    deleteParser(m_readonlyParser);
    if (m_readonlyExpr.isEmpty())
        return;
    CKTBTableSchema *owner = tableSchemaObject();
    if (!owner)
        return;
    try {
        owner->compileExpression(m_readonlyExpr, dtBoolean, self(), true, m_readonlyParser, true);
    } catch (const KTBException &e) {
        ktbFieldSchemaError(e.message(), self(), KTBCode::Unnumbered);
    }
}

void CKTBDataFieldSchema::compileDefault()
{
    CKTBTableSchema *owner = tableSchemaObject();
    if (!owner)
        return;
    owner->compileExpression(m_defaultExpr, dataType(), self(), false, m_defaultParser, true);
    // A default has to be computable without a record: 2 * 3 passes, while an expression that
    // names a field has a reference and raises error 8024.
    if (m_defaultParser && m_defaultParser->refInfoCount() > 0)
        raiseFmt(self(), kDefaultReferences, m_defaultExpr, 8024);
}

void CKTBDataFieldSchema::uncompile()
{
    CKTBFieldSchema::uncompile();
    releaseParsers();
}

namespace {
// The rename methods each set exactly one of field, table and definition and leave the other two
// null. The pointers are borrowed and need to last only as long as the rewriteTexts call.
struct RenameContext {
    CKTBTableSchema *owner;
    const QString *newName;
    CKTBFieldSchema *field;
    CKTBTableSchema *table;
    CKTBSchemaDef *definition;
};

QString rewriteForRename(void *context, const QString &text)
{
    auto *c = static_cast<RenameContext *>(context);
    // Picks the rewriting by the first pointer that is set; with neither field nor table, the
    // context must hold a definition.
    if (c->field)
        return c->owner->fieldRenamedInText(text, *c->newName, c->field, nullptr);
    if (c->table)
        return c->owner->tableRenamedInText(text, *c->newName, c->table, nullptr);
    return c->owner->definitionRenamedInText(text, *c->newName, c->definition, nullptr);
}
} // namespace

void CKTBDataFieldSchema::rewriteTexts(TextRewrite rewrite, void *context)
{
    // These two stand outside the try block, so an exception from either ends the rewriting before
    // a lookup text is touched.
    m_defaultExpr = rewrite(context, m_defaultExpr);
    m_readonlyExpr = rewrite(context, m_readonlyExpr);
    // Each text has its own try block, so one that fails keeps its old wording and the others are
    // still rewritten.
    for (QString *text : {&m_lookupDescription, &m_lookupResult, &m_lookupCondition, &m_lookupNullStr}) {
        try {
            *text = rewrite(context, *text);
        } catch (...) {
            // A lookup text that no longer compiles is reported when the lookup is used.
        }
    }
}

void CKTBDataFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName)
{
    CKTBFieldSchema::fieldRenamed(schema, oldName, newName);
    CKTBTableSchema *owner = tableSchemaObject();
    // The field is searched for under its old name, so this must run while the schema's list still
    // knows it by that name. If it is not found, the texts stay as they are.
    CKTBFieldSchema *field = schema ? schema->fieldSchemaList()->findField(oldName) : nullptr;
    if (!owner || !field)
        return;
    RenameContext context{owner, &newName, field, nullptr, nullptr};
    rewriteTexts(rewriteForRename, &context);
}

void CKTBDataFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    CKTBFieldSchema::tableRenamed(oldName, newName);
    CKTBTableSchema *owner = tableSchemaObject();
    // The table being renamed is taken from renamingTable when there is one; only otherwise is the
    // old name resolved through the owner.
    CKTBTableSchema *table = CKTBTableSchema::renamingTable();
    if (!table && owner)
        table = owner->resolveTableSchema(oldName);
    if (!owner || !table)
        return;
    RenameContext context{owner, &newName, nullptr, table, nullptr};
    rewriteTexts(rewriteForRename, &context);
}

void CKTBDataFieldSchema::definitionRenamed(CKTBSchemaDef *definition, const QString &oldName,
                                            const QString &newName)
{
    CKTBFieldSchema::definitionRenamed(definition, oldName, newName);
    CKTBTableSchema *owner = tableSchemaObject();
    if (!owner || !definition)
        return;
    RenameContext context{owner, &newName, nullptr, nullptr, definition};
    rewriteTexts(rewriteForRename, &context);
}

// Normal data field schema

namespace {
// One hook for the whole process. While it is null, checkConstraintFunctions lets any function
// through.
std::atomic<CKTBNormalDataFieldSchema::ConstraintFunctionCheck> g_constraintCheck{nullptr};
} // namespace

CKTBNormalDataFieldSchema::CKTBNormalDataFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<IKTBNormalDataFieldSchema, CKTBDataFieldSchema>(list)
{
    // The base constructor has already set a decimal type with precision 2; both are replaced
    // here, so a new normal field starts as a string.
    storeDataType(dtString);
    m_precision = 0;
}

CKTBNormalDataFieldSchema::~CKTBNormalDataFieldSchema() { releaseConstraintParser(); }

HRESULT CKTBNormalDataFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBNormalDataFieldSchema) {
        *out = static_cast<IKTBNormalDataFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBDataFieldSchema::_QueryInterface(iid, out);
}

void CKTBNormalDataFieldSchema::releaseConstraintParser() { deleteParser(m_constraintParser); }

void CKTBNormalDataFieldSchema::setIsUnique(bool value)
{
    checkDesignPeriod();
    m_isUnique = value;
    changed();
}

void CKTBNormalDataFieldSchema::setIsUniqueErrMsg(const QString &value)
{
    m_isUniqueErrMsg = value.trimmed();
    changed();
}

void CKTBNormalDataFieldSchema::setIsIndexField(bool value)
{
    checkDesignPeriod();
    m_isIndexField = value;
    changed();
}

void CKTBNormalDataFieldSchema::setConstraint(const QString &value)
{
    checkDesignPeriod();
    m_constraint = value.trimmed();
    changed();
}

void CKTBNormalDataFieldSchema::setConstraintErrMsg(const QString &value)
{
    m_constraintErrMsg = value.trimmed();
    changed();
}

void CKTBNormalDataFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBDataFieldSchema::assignFrom(other);
    // A source that is a data field but not a normal one has already given its shared settings;
    // the index and constraint settings then keep their present values.
    auto *normal = dynamic_cast<CKTBNormalDataFieldSchema *>(other);
    if (!normal || normal == this)
        return;
    m_isUnique = normal->m_isUnique;
    m_isUniqueErrMsg = normal->m_isUniqueErrMsg;
    m_isIndexField = normal->m_isIndexField;
    m_constraint = normal->m_constraint;
    m_constraintErrMsg = normal->m_constraintErrMsg;
}

void CKTBNormalDataFieldSchema::setConstraintFunctionCheck(ConstraintFunctionCheck check)
{
    g_constraintCheck.store(check);
}

bool CKTBNormalDataFieldSchema::checkConstraintFunctions(CKTBParser *constraint, QString &functionName)
{
    functionName.clear();
    // A constraint without exactly one reference is refused with an empty function name, since no
    // function is to blame. compile has already made sure of that count when it calls this.
    if (!constraint || constraint->refInfoCount() != 1)
        return false;
    if (ConstraintFunctionCheck check = g_constraintCheck.load())
        return check(constraint, functionName);
    return true;
}

void CKTBNormalDataFieldSchema::compile()
{
    CKTBDataFieldSchema::compile();
    // A unique field is made an index field too, even if that was switched off, and the flag stays
    // set afterwards. This precedes the type check, so a unique field of a table or blob type
    // raises error 8020.
    if (m_isUnique)
        m_isIndexField = true;
    const int32_t type = dataType();
    if (m_isIndexField && (type == dtTable || type == dtBlob))
        raise(self(), kIndexDisabled, 8020);
    CKTBTableSchema *owner = tableSchemaObject();
    // Without an owner nothing can compile the condition, so a parser left from an earlier compile
    // must not stay.
    if (!owner) {
        releaseConstraintParser();
        return;
    }
    try {
        owner->compileCondition(m_constraint, m_constraintParser, false, owner);
    } catch (const KVNException &e) {
        ktbFieldSchemaError(e.message(), self(), e.code());
    } catch (const std::exception &e) {
        ktbFieldSchemaError(QString::fromLocal8Bit(e.what()), self(), KTBCode::Unnumbered);
    }
    // No parser means there is no constraint, so the checks below, including the one for an error
    // message, do not apply.
    if (!m_constraintParser)
        return;
    bool ownField = false;
    // The condition must refer to this very field, directly and without steps. On a field Qty, Qty
    // > 0 passes, Qty > Min has two references and fails, and 1 = 1 has none and fails as well.
    if (m_constraintParser->refInfoCount() == 1) {
        CKTBRefInfo *ref = m_constraintParser->refInfos(0);
        auto *fieldRef = ref ? dynamic_cast<CKTBRefFieldInfo *>(ref) : nullptr;
        ownField = fieldRef && fieldRef->fieldSchema() == self() && fieldRef->stepCount() == 0;
    }
    if (!ownField)
        raise(self(), kConstraintOtherFields, 8018);
    QString functionName;
    if (!checkConstraintFunctions(m_constraintParser, functionName))
        raiseFmt(self(), kConstraintFunction, functionName, 8037);
    // Asked last, when the constraint itself has been accepted: users who enter a refused value
    // need a message to be shown.
    if (m_constraintErrMsg.isEmpty())
        raise(self(), kConstraintNoMessage, 8019);
}

void CKTBNormalDataFieldSchema::uncompile()
{
    CKTBDataFieldSchema::uncompile();
    releaseConstraintParser();
}

void CKTBNormalDataFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName,
                                             const QString &newName)
{
    CKTBDataFieldSchema::fieldRenamed(schema, oldName, newName);
}

void CKTBNormalDataFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    CKTBDataFieldSchema::tableRenamed(oldName, newName);
}

void CKTBNormalDataFieldSchema::rewriteTexts(TextRewrite rewrite, void *context)
{
    CKTBDataFieldSchema::rewriteTexts(rewrite, context);
    // Runs after the base class has rewritten its texts and has no try block, so a failure here
    // goes on to the caller with the constraint unchanged.
    m_constraint = rewrite(context, m_constraint);
}

CKTBFieldSchema *createNormalDataFieldSchema(CKTBSchemaDefs *list) { return new CKTBNormalDataFieldSchema(list); }
