/*
 * Compiles and checks the expressions of the null-expression kind and of the expression kind
 * derived from it. compile() runs the data field's compile, lets the virtual checkNullExpr() apply
 * the rule of the kind, drops the old parser and has the table schema build a new one, from which
 * the function nodes are made. The field owns parser and nodes, and uncompile() or the destructor
 * frees them. The file also registers the creators through which the field-schema factory builds
 * these kinds, the calculation kind and the nested-table kind.
 */
#include "ktbexprfieldschema.h"
#include "ktbcalcfieldschema.h"
#include "ktbnestedtableschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktblazynodes.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbtableschema.h"
#include <mutex>

namespace {
constexpr const char *kRequiredWithNullExpr = "Current field has been set as Cannot Be Null; Null expression is valid";
constexpr const char *kCannotBeSetNull = "Cannot be set as null";
constexpr const char *kNullExprMissing = "Null expression cannot be null";
constexpr const char *kDefaultReferences = "Default expression%s cannot reference variants";
const QString kS = QStringLiteral("%s");

// Evaluates a parser without references once, so a constant expression fails at compile time.
void evaluateConstant(CKTBParser *parser)
{
    if (parser && parser->refInfoCount() == 0)
        parser->evaluate(nullptr);
}

void replaceNodes(CKTBOptimalFuncNodes *&nodes, CKTBParser *parser)
{
    // The new nodes are built before the old ones go, so if the constructor throws, the pointer
    // still refers to a live object.
    CKTBOptimalFuncNodes *fresh = new CKTBOptimalFuncNodes(parser);
    delete nodes;
    nodes = fresh;
}
} // namespace

// Null-expression data field schema

CKTBNullExprDataFieldSchema::CKTBNullExprDataFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<IKTBNullExprDataFieldSchema, CKTBDataFieldSchema>(list)
{
}

CKTBNullExprDataFieldSchema::~CKTBNullExprDataFieldSchema() { releaseExprParser(); }

// The nodes were built from the parser, so they are deleted first. Both pointers are cleared
// because the method runs again on each compile, on uncompile and in the destructor.
void CKTBNullExprDataFieldSchema::releaseExprParser()
{
    delete m_optimalFuncNodes;
    m_optimalFuncNodes = nullptr;
    delete m_exprParser;
    m_exprParser = nullptr;
}

HRESULT CKTBNullExprDataFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBNullExprDataFieldSchema) {
        *out = static_cast<IKTBNullExprDataFieldSchema *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBDataFieldSchema::_QueryInterface(iid, out);
}

void CKTBNullExprDataFieldSchema::setRequired(bool)
{
    // The kind is never required; only the operating period refuses the attempt.
    CKTBTableSchema *schema = tableSchemaObject();
    if (schema && schema->mode() == 2)
        refuse();
}

void CKTBNullExprDataFieldSchema::setConstraintErrMsg(const QString &value) { m_constraintErrMsg = value.trimmed(); }

void CKTBNullExprDataFieldSchema::setNullExpr(const QString &value)
{
    checkDesignPeriod();
    m_nullExpr = value.trimmed();
    changed();
}

void CKTBNullExprDataFieldSchema::setCalcResultApplyUpdateEnabled(bool value)
{
    checkDesignPeriod();
    m_calcResultApplyUpdateEnabled = value;
    changed();
}

// Reads the stored flag rather than required(), which always answers false for this kind. The
// expression kind overrides the check with a looser rule.
void CKTBNullExprDataFieldSchema::checkNullExpr()
{
    if (m_required)
        ktbFieldSchemaError(getKTBi18nStr(kCannotBeSetNull), static_cast<CKTBFieldSchema *>(this), 8014);
    if (m_nullExpr.isEmpty())
        ktbFieldSchemaError(getKTBi18nStr(kNullExprMissing), static_cast<CKTBFieldSchema *>(this), 8015);
}

void CKTBNullExprDataFieldSchema::compile()
{
    CKTBDataFieldSchema::compile();
    checkNullExpr();
    // Released before the new compile, so a failure below leaves no parser that belongs to an
    // earlier text.
    releaseExprParser();
    // An empty text gets this far for the expression kind, whose check allows it; the field then
    // simply has no parser.
    if (m_nullExpr.isEmpty())
        return;
    CKTBTableSchema *schema = tableSchemaObject();
    if (!schema)
        return;
    schema->compileExpression(m_nullExpr, dataType(), this, false, m_exprParser, true);
    if (!m_exprParser)
        return;
    replaceNodes(m_optimalFuncNodes, m_exprParser);
    evaluateConstant(m_exprParser);
}

void CKTBNullExprDataFieldSchema::uncompile()
{
    CKTBDataFieldSchema::uncompile();
    releaseExprParser();
}

// The cast also succeeds for the derived expression kind, so the expression text travels between
// the two kinds in both directions. The parser is not copied; the target gets its own at its next
// compile.
void CKTBNullExprDataFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBDataFieldSchema::assignFrom(other);
    auto *source = dynamic_cast<CKTBNullExprDataFieldSchema *>(other);
    if (!source || source == this)
        return;
    m_nullExpr = source->m_nullExpr;
    m_constraintErrMsg = source->m_constraintErrMsg;
}

void CKTBNullExprDataFieldSchema::rewriteTexts(TextRewrite rewrite, void *context)
{
    CKTBDataFieldSchema::rewriteTexts(rewrite, context);
    // Writes the member directly, so this step makes no design-period check and sends no change
    // notice, unlike setNullExpr().
    m_nullExpr = rewrite(context, m_nullExpr);
}

// Rewriting the expression texts for a rename joins with the schema's rename propagation; the
// stored value's own texts follow the data field schema.
void CKTBNullExprDataFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName)
{
    CKTBDataFieldSchema::fieldRenamed(schema, oldName, newName);
}

void CKTBNullExprDataFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    CKTBDataFieldSchema::tableRenamed(oldName, newName);
}

void CKTBNullExprDataFieldSchema::definitionRenamed(CKTBSchemaDef *definition, const QString &oldName,
                                                    const QString &newName)
{
    CKTBDataFieldSchema::definitionRenamed(definition, oldName, newName);
}

// Expression field schema

void CKTBExprFieldSchema::setRequired(bool value) { CKTBDataFieldSchema::setRequired(value); }

// Shifts the code of the plain type into a second range of the storage size table. A long integer
// goes from 6 to 15, and its size from 5 bytes to 9; a string goes from 0 to 9, and also from 5
// bytes to 9.
int32_t CKTBExprFieldSchema::typeCode() { return CKTBFieldSchema::typeCode() + 9; }

// A required field may not have a null expression, but either one alone is fine, and so is
// neither.
void CKTBExprFieldSchema::checkNullExpr()
{
    if (m_required && !m_nullExpr.isEmpty())
        ktbFieldSchemaError(getKTBi18nStr(kRequiredWithNullExpr), static_cast<CKTBFieldSchema *>(this), 8013);
}

void CKTBExprFieldSchema::compileLookupResult(CKTBTableSchema *lookupSchema)
{
    lookupSchema->compileExpression(m_lookupResult, dtString, this, true, m_lookupResultParser, true);
}

// The default is compiled as a text expression, whatever the field's own data type. It is
// evaluated without a reference source, so one that refers to anything is reported as error 8024
// first. The evaluation at the end discards its result and serves to bring out a failing default
// at compile time.
void CKTBExprFieldSchema::compileDefault()
{
    CKTBTableSchema *schema = tableSchemaObject();
    if (!schema)
        return;
    schema->compileExpression(m_defaultExpr, dtString, this, false, m_defaultParser, true);
    if (!m_defaultParser)
        return;
    if (m_defaultParser->refInfoCount() > 0)
        ktbFieldSchemaError(format(getKTBi18nStr(kDefaultReferences), m_defaultExpr, kS), static_cast<CKTBFieldSchema *>(this), 8024);
    m_defaultParser->evaluate(nullptr);
}

CKTBFieldSchema *createExprFieldSchema(CKTBSchemaDefs *list) { return new CKTBExprFieldSchema(list); }

CKTBFieldSchema *createNullExprDataFieldSchema(CKTBSchemaDefs *list) { return new CKTBNullExprDataFieldSchema(list); }

// Until this has run, createFieldSchemaOfKind() builds the general CKTBKindFieldSchema for these
// four kinds. The once flag lets several threads call it, and later calls do nothing.
void installExprFieldSchemaKinds()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setFieldSchemaCreator(fkExpr, createExprFieldSchema);
        setFieldSchemaCreator(fkCalc, createCalcFieldSchema);
        setFieldSchemaCreator(fkNullExprData, createNullExprDataFieldSchema);
        setFieldSchemaCreator(fkNestedTable, createNestedTableFieldSchema);
    });
}
