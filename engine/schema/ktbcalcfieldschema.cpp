/*
 * Implements a field whose value comes from an expression. The text can be changed only in the
 * design period; compile turns it into a parser and builds the function nodes on top of that
 * parser, and uncompile or destruction drops both. Errors found on the way are reported with the
 * table and field name.
 */
#include "ktbcalcfieldschema.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktblazynodes.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbtableschema.h"
#include "kxpexception.h"

namespace {
constexpr const char *kCalcExprMissing = "table[%s] field[%s] error Calculation expression not defined";
const QString kS = QStringLiteral("%s");
} // namespace

CKTBCalcFieldSchema::CKTBCalcFieldSchema(CKTBSchemaDefs *list)
    : KTBFieldSchemaFacet<IKTBCalcFieldSchema, CKTBFieldSchema>(list)
{
    CKTBFieldSchema::setDataType(dtDecimal);
    m_applyUpdateEnabled = false;
}

CKTBCalcFieldSchema::~CKTBCalcFieldSchema() { releaseExprParser(); }

void CKTBCalcFieldSchema::releaseExprParser()
{
    // The nodes were built from the parser, so they go first. Resetting both pointers lets
    // uncompile be followed by the destructor without a second delete.
    delete m_optimalFuncNodes;
    m_optimalFuncNodes = nullptr;
    delete m_exprParser;
    m_exprParser = nullptr;
}

HRESULT CKTBCalcFieldSchema::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBCalcFieldSchema) {
        *out = static_cast<IKTBCalcFieldSchema *>(this);
        // The caller receives a counted reference and must release it.
        AddRef();
        return S_OK;
    }
    return CKTBFieldSchema::_QueryInterface(iid, out);
}

void CKTBCalcFieldSchema::setCalcExpr(const QString &value)
{
    checkDesignPeriod();
    QString text = value.trimmed();
    // Pairs are replaced before single line feeds; the other way round "\r\n" would become two
    // breaks. For example, "a\r\nb\nc" is stored as "a\rb\rc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\r"));
    text.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    m_calcExpr = text;
    changed();
}

void CKTBCalcFieldSchema::setCalcResultApplyUpdateEnabled(bool value)
{
    checkDesignPeriod();
    m_calcResultApplyUpdateEnabled = value;
    changed();
}

void CKTBCalcFieldSchema::compile()
{
    CKTBFieldSchema::compile();
    CKTBTableSchema *schema = tableSchemaObject();
    const QString tableName = schema ? schema->fullName() : QString();
    if (schema) {
        try {
            schema->compileExpression(m_calcExpr, dataType(), this, false, m_exprParser, true);
        } catch (const KXPException &e) {
            // Puts "table:field" on a line above the parser's message; the original code is
            // replaced by -1.
            throw KXPException(tableName + QLatin1Char(':') + m_fieldName + QLatin1String("\r\n") + e.message(), -1);
        }
    }
    // Reached with no parser also when the field has no owning table schema, in which case the
    // table name is empty.
    if (!m_exprParser) {
        // The inner call fills in the table name and puts "%s" back for the second placeholder,
        // which the outer call then fills with the field name.
        const QString message = format(format(getKTBi18nStr(kCalcExprMissing), tableName, kS), m_fieldName, kS);
        ktbFieldSchemaError(message, static_cast<CKTBFieldSchema *>(this), 8017);
    }
    CKTBOptimalFuncNodes *nodes = new CKTBOptimalFuncNodes(m_exprParser);
    delete m_optimalFuncNodes;
    m_optimalFuncNodes = nodes;
    // An expression without references needs no record, so it is evaluated once here with null.
    if (m_exprParser->refInfoCount() == 0)
        m_exprParser->evaluate(nullptr);
}

void CKTBCalcFieldSchema::uncompile()
{
    CKTBFieldSchema::uncompile();
    releaseExprParser();
}

void CKTBCalcFieldSchema::assignFrom(CKTBFieldSchema *other)
{
    CKTBFieldSchema::assignFrom(other);
    // The cast gives null for another kind of field, and then only the base part is copied. The
    // parser is not taken over, since compile makes one for each field.
    auto *source = dynamic_cast<CKTBCalcFieldSchema *>(other);
    if (source && source != this)
        m_calcExpr = source->m_calcExpr;
}

// Rewriting the calculation text for a rename joins with the schema's rename propagation.
void CKTBCalcFieldSchema::fieldRenamed(CKTBTableSchema *schema, const QString &oldName, const QString &newName)
{
    CKTBFieldSchema::fieldRenamed(schema, oldName, newName);
}

void CKTBCalcFieldSchema::tableRenamed(const QString &oldName, const QString &newName)
{
    CKTBFieldSchema::tableRenamed(oldName, newName);
}

void CKTBCalcFieldSchema::definitionRenamed(CKTBSchemaDef *definition, const QString &oldName, const QString &newName)
{
    CKTBFieldSchema::definitionRenamed(definition, oldName, newName);
}

CKTBFieldSchema *createCalcFieldSchema(CKTBSchemaDefs *list) { return new CKTBCalcFieldSchema(list); }
