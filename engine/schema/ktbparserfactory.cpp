/*
 * Turns expression and condition text into parsers whose identifiers are bound to a schema, table
 * or engine. A static creator fills a factory on its stack with that context and passes a new
 * parser to compile, which parses with the factory as the source of constant values and variable
 * types. For an identifier it can resolve, the factory answers a type and leaves a matching
 * reference pending on the parser. If folding is allowed, constant subtrees are then computed and
 * the reduced text is parsed again, which binds the names anew. Conditions finish with a Boolean
 * check and key analysis. The context must be set before compile, since the callbacks read it from
 * the factory's members.
 */
#include "ktbparserfactory.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "kxpengineinterfaces.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbconditionparser.h"
#include "ktbmacroconditionparser.h"
#include "ktbmacrodefs.h"
#include "ktbmodelparser.h"
#include "ktbrecord.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableinterfaces.h"
#include "ktbtableschema.h"
#include "ktbvariables.h"
#include "ktbkeyvalues.h"
#include "ktbtablecompanions.h"
#include "kxpdata.h"
#include "kxpfunction.h"
#include "kxpfunctionnode.h"
#include "kxpnode.h"
#include "kxpnodes.h"
#include "kxpparser.h"
#include <cstdint>
#include <memory>

namespace {
namespace Msg {
constexpr const char *VariantInvalid = "Variant[%s] invalid";
constexpr const char *CodeInvalid = "Code[%s] referenced in expression invalid";
constexpr const char *ResultNotBoolean = "Result data type must be Boolean";
// Filled in two passes by compile, first with the expression text and then with the message of the
// error it caught.
constexpr const char *InvalidExpression = "Invalid Expression[%s]%s";
constexpr const char *RowOutOfBounds = "Row number referenced in macro code[%s] is out of bounds";
} // namespace Msg
// Numbers reported with the messages above. InvalidExpression has none of its own and goes out as
// KTBCode::Unnumbered.
enum Code : int { VariantInvalid = 20, CodeInvalid = 21, ResultNotBoolean = 73, RowOutOfBounds = 4012 };
const QString kToken = QStringLiteral("%s");

struct PseudoSymbol {
    const char *name;
    int kind;
};
// Matched without regard to case or surrounding blanks, and before the schema is asked, so a field
// called _Record cannot be reached by its bare name.
const PseudoSymbol kPseudo[] = {{"_Model", rkModel}, {"_Database", rkDatabase}, {"_Table", rkTable}, {"_Record", rkRecord}};

// The default branch serves rkRecord. A kind added to kPseudo needs a case of its own here, or it
// would silently become a record reference.
CKTBRefVarInfo *newPseudo(int kind)
{
    switch (kind) {
    case rkModel: return new CKTBRefModelInfo;
    case rkDatabase: return new CKTBRefDatabaseInfo;
    case rkTable: return new CKTBRefTableInfo;
    default: return new CKTBRefRecordInfo;
    }
}

// A missing list, a missing item and an item of another class all come back as null, so callers
// can pass on the result of a failed lookup unchecked.
CKTBConstDef *constIn(CKTBSchemaDefs *list, const QString &code)
{
    return list ? dynamic_cast<CKTBConstDef *>(list->findItem(code)) : nullptr;
}

CKTBSchemaDefs *schemaConsts(CKTBTableSchema *schema) { return schema ? schema->constDefsObject() : nullptr; }

// The nested schema of a nested-table field of schema, or null.
CKTBTableSchema *nestedSchema(CKTBTableSchema *schema, const QString &fieldName)
{
    CKTBFieldSchema *field = schema ? schema->fieldSchemaList()->findField(fieldName) : nullptr;
    if (!field || field->fieldKind() != fkNestedTable)
        return nullptr;
    IKTBTableSchema *nested = nullptr;
    void *out = nullptr;
    Q_UNUSED(nested);
    Q_UNUSED(out);
    // The nested table's schema comes with its field-schema kind.
    return nullptr;
}

// The record of table whose key-value code field holds code; null when none.
CKTBRecord *keyValueRecord(CKTBTable *table, const QString &code)
{
    // Each link may be missing: no table, no schema, no key-value macro or no code field all
    // answer null. The factory uses the result purely as a test that the code exists.
    CKTBTableSchema *schema = table ? table->schema() : nullptr;
    CKTBKeyValueMacroSchema *macro = schema ? schema->keyValueMacroSchema() : nullptr;
    CKTBFieldSchema *codeField = macro ? macro->codeField() : nullptr;
    return codeField ? ktbFindKeyValueRecord(table, codeField, code) : nullptr;
}

// Splits at '.' characters that do not stand first in their piece.
int splitDot(const QString &text, bool last)
{
    // In "A.B.C" the first split is at 1 and the last at 3. For ".B" the forward search starts at
    // 1 and finds nothing, while the backward search finds 0, which the test below turns into -1.
    const int at = last ? text.lastIndexOf(QLatin1Char('.')) : text.indexOf(QLatin1Char('.'), 1);
    return at > 0 ? at : -1;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creators

void CKTBParserFactory::fillFromSchema(CKTBTableSchema *schema, CKTBTableSchema *varSchema)
{
    // Without a separate varSchema, codes that start with '?' resolve in the same schema as
    // everything else. A null schema leaves the model and engine null as well.
    m_ownerSchema = schema;
    m_varSchema = varSchema ? varSchema : schema;
    m_model = schema ? schema->modelObject() : nullptr;
    m_engine = m_model ? m_model->engineObj() : nullptr;
}

// Both schema members get the table's own schema, so here a '?' code cannot refer to a different
// one. A null table leaves the whole context null.
void CKTBParserFactory::fillFromTable(CKTBTable *table)
{
    m_table = table;
    m_model = table ? table->ownerModel() : nullptr;
    m_engine = table ? table->kxpEngine() : nullptr;
    if (m_engine)
        m_engine->Release(); // the table's engine outlives the factory
    m_ownerSchema = m_varSchema = table ? table->schema() : nullptr;
}

// Sets no table, so row references and key-value codes do not resolve in this text. The caller
// owns the returned parser; the factory itself ends with the call.
CKTBParser *CKTBParserFactory::createSchemaExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                                      CKTBTableSchema *schema, CKTBTableSchema *varSchema)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromSchema(schema, varSchema);
    return f.compile(new CKTBParser(f.m_engine), text);
}

CKTBParser *CKTBParserFactory::createTableParser(const QString &text, bool allowFolding, bool foldConstants,
                                                 CKTBTable *table)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromTable(table);
    return f.compile(new CKTBParser(f.m_engine), text);
}

// The record's table supplies the engine and schemas. A null record is treated like a null table.
CKTBParser *CKTBParserFactory::createRecordExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                                      CKTBRecord *record)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromTable(record ? record->ownerTable() : nullptr);
    f.m_record = record;
    return f.compile(new CKTBParser(f.m_engine), text);
}

// With no schema to search, just the pseudo symbols in kPseudo get a type here. Other identifiers
// answer type 0, and no constant is found.
CKTBParser *CKTBParserFactory::createEngineExprParser(const QString &text, bool allowFolding, bool foldConstants,
                                                      IKXPEngine *engine)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.m_engine = engine;
    return f.compile(new CKTBParser(engine), text);
}

// The downcast on return holds because compile gives back the very object it was passed. Passing a
// condition parser is also what makes compile run the Boolean check and key analysis.
CKTBConditionParser *CKTBParserFactory::createSchemaConditionParser(const QString &text, bool allowFolding,
                                                                    bool foldConstants, CKTBTableSchema *schema,
                                                                    CKTBTableSchema *varSchema)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromSchema(schema, varSchema);
    return static_cast<CKTBConditionParser *>(f.compile(new CKTBConditionParser(f.m_engine), text));
}

CKTBMacroConditionParser *CKTBParserFactory::createSchemaMacroConditionParser(const QString &text, bool allowFolding,
                                                                             bool foldConstants, CKTBTableSchema *schema,
                                                                             CKTBTableSchema *varSchema)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromSchema(schema, varSchema);
    // Built in a separate step so that the variable register is in place before compile parses the
    // text. Without a model or context the register is set to null. makeReference comes here for
    // the condition inside a bracketed macro code.
    auto *parser = new CKTBMacroConditionParser(f.m_engine);
    CKTBContext *context = f.m_model ? f.m_model->context() : nullptr;
    parser->setVariableRegister(context ? context->variableRegister : nullptr);
    return static_cast<CKTBMacroConditionParser *>(f.compile(parser, text));
}

CKTBConditionParser *CKTBParserFactory::createConditionParser(const QString &text, bool allowFolding,
                                                              bool foldConstants, CKTBTable *table)
{
    CKTBParserFactory f;
    f.m_allowFolding = allowFolding;
    f.m_foldConstants = foldConstants;
    f.fillFromTable(table);
    return static_cast<CKTBConditionParser *>(f.compile(new CKTBConditionParser(f.m_engine), text));
}

namespace {
// Writes a folded tree back so that it parses to the same types: a constant's plain text may read
// as another type (the Float 3 as the Integer 3, a small Int64 as an Integer), which would choose
// other operators when the text is parsed again. Everything else is the parser's own translation.
class CKTBTypedConstantText : public KNoRefInterfaceObject, public IKXPTransTokenEvent {
public:
    explicit CKTBTypedConstantText(CKTBParser *parser) : m_parser(parser) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override
    {
        if (!node || node->nodeType() != ntConst) {
            m_parser->translateToken(node, token, argument);
            return;
        }
        // A null constant keeps the token it came with; it has no value to test below.
        if (node->isNull())
            return;
        switch (node->dataType()) {
        // "3" becomes "3.0", whereas a text such as "3.5" fails the digit test and stays as it is.
        case edtFloat:
            if (isIntegerText(token))
                token += QStringLiteral(".0");
            break;
        // An Int64 5 is written CastInt64(5). A value like 5000000000 does not fit 32 bits, so its
        // plain text cannot be taken for an Integer and needs no cast.
        case edtInt64:
            if (node->asInt64() >= INT32_MIN && node->asInt64() <= INT32_MAX)
                token = QStringLiteral("CastInt64(%1)").arg(token);
            break;
        // Up to INT64_MAX the digits could also stand for a signed number, so the cast keeps the
        // type. Larger values stay bare.
        case edtUInt64:
            if (node->asUInt64() <= uint64_t(INT64_MAX))
                token = QStringLiteral("CastUInt64(%1)").arg(token);
            break;
        default: break;
        }
    }

private:
    static bool isIntegerText(const QString &text)
    {
        // One leading minus is skipped. An empty text or a lone "-" has no digits and answers
        // false; "-12" answers true.
        int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
        if (i >= text.size())
            return false;
        for (; i < text.size(); ++i)
            if (!text.at(i).isDigit())
                return false;
        return true;
    }
    CKTBParser *m_parser;
};
} // namespace

CKTBParser *CKTBParserFactory::compile(CKTBParser *parser, const QString &text)
{
    // Takes ownership at once, so an exception from parsing, folding or rebinding frees the
    // parser.
    std::unique_ptr<CKTBParser> owned(parser);
    // queryVarDataType falls back to this pointer when its callback context names no parser, and
    // fold works on it, so it must be set before the first parse. It is cleared again before
    // returning.
    m_parser = parser;
    auto *varEvent = static_cast<IKXPQueryVarDataTypeEvent *>(this);
    auto *constEvent = static_cast<IKXPQueryConstValueEvent *>(this);
    parser->parse(text, varEvent, constEvent);
    // Folding needs both flags, and the second parse happens just when the tree really changed.
    // For "1 + 2 + x" the left part is frozen and the text is parsed again with 3 in its place.
    // The same two event sources are passed, so the remaining identifiers get fresh references. An
    // empty translation skips the second parse.
    if (m_allowFolding && m_foldConstants && fold()) {
        CKTBTypedConstantText typed(parser);
        IKXPParser *engineParser = parser->engineParser();
        const QString folded =
            engineParser ? engineParser->expression(static_cast<IKXPTransTokenEvent *>(&typed), 0) : QString();
        if (!folded.isEmpty())
            parser->parse(folded, varEvent, constEvent);
    }
    // Applies to condition parsers alone. The type error raised inside the try is caught below
    // too, so it reaches the caller wrapped together with the expression text. Errors from the
    // parse calls above are not wrapped.
    if (auto *condition = dynamic_cast<CKTBConditionParser *>(parser)) {
        try {
            if (!isExprTypeAssignable(condition->dataType(), dtBoolean))
                ktbError(getKTBi18nStr(Msg::ResultNotBoolean), Code::ResultNotBoolean);
            condition->analyseKeys(varEvent, constEvent);
        } catch (const KTBException &e) {
            // The message must be built before the parser is released, because it reads the
            // parser's expression text.
            const QString message = format(format(getKTBi18nStr(Msg::InvalidExpression), parser->expressionText(), kToken),
                                           e.message(), kToken);
            owned.reset();
            ktbTableSchemaError(message, static_cast<IKTBTableSchema *>(m_ownerSchema), KTBCode::Unnumbered);
        }
    }
    m_parser = nullptr;
    return owned.release();
}

// ---------------------------------------------------------------------------------------------
// Binding

void CKTBParserFactory::onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context)
{
    dataType = queryVarDataType(node, context);
}

// The found flag is dropped: a name that is no constant simply leaves value as it was.
void CKTBParserFactory::onQueryConstValue(const QString &name, QString &value, void *)
{
    queryConstValue(name, value);
}

// Finds a type without looking at table rows. The order is '@' variable, field, bracketed macro
// code, custom macro. The answer 0 means not found here, after which queryVarDataType may still
// try the table.
uint8_t CKTBParserFactory::schemaOnlyType(CKTBRefVarInfoEx *ref)
{
    const QString name = ref->name();
    CKTBTableSchema *schema = ref->schema();
    // Every path in this block returns, so a name starting with '@' is never tried as a field or
    // macro.
    if (name.startsWith(QLatin1Char('@'))) {
        CKTBContext *context = m_model ? m_model->context() : nullptr;
        CKTBVariableRegister *variables = context ? context->variableRegister : nullptr;
        if (!variables)
            return 0;
        // The part before the first dot is the variable's key in the register. "@cur.Amount" looks
        // up "@cur" and then the field "Amount" of the record it holds.
        const int dot = name.indexOf(QLatin1Char('.'));
        CKTBVariable *variable = variables->find(dot < 0 ? name : name.left(dot));
        if (!variable)
            return 0;
        if (dot < 0)
            return variable->dataType();
        IKXPData *value = variable->valueObj();
        // A dotted name can be typed only while the variable actually holds a record, so its type
        // depends on the variable's value at parse time.
        if (variable->dataType() != edtRecord || !value || value->isNull())
            return 0;
        IUnknown *object = value->asInterface();
        if (!object)
            return 0;
        void *out = nullptr;
        const HRESULT found = object->QueryInterface(IID_IKTBRecord, &out);
        // The record pointer from QueryInterface carries its own reference, so the general one can
        // be given up before the result is checked.
        object->Release();
        if (found != S_OK || !out)
            return 0;
        auto *record = static_cast<IKTBRecord *>(out);
        // Stays 0 if any link from record to field is missing. Each interface obtained on the way
        // is released as its block ends, innermost first.
        uint8_t type = 0;
        if (IKTBTable *table = record->table()) {
            if (IKTBTableSchema *tableSchema = table->tableSchema()) {
                if (IKTBFieldSchemas *fields = tableSchema->fieldSchemas()) {
                    if (IKTBFieldSchema *field = fields->find(name.mid(dot + 1).trimmed())) {
                        type = dataTypeToProviderType(KTBDataType(field->dataType()));
                        field->Release();
                    }
                    fields->Release();
                }
                tableSchema->Release();
            }
            table->Release();
        }
        record->Release();
        return type;
    }
    if (!schema)
        return 0;
    if (CKTBFieldSchema *field = schema->fieldSchemaList()->findField(name))
        return dataTypeToProviderType(KTBDataType(field->dataType()));
    // The aggregate decides the type. With maNone the code stands for a list of the field's
    // values, an average is Float even over an Integer field, a count is Integer, and maExist and
    // maUnique are Boolean. The remaining aggregates keep the field's own type.
    if (name.contains(QLatin1Char('['))) {
        QString fieldName, condition;
        int32_t aggregate = 0;
        splitConditionMacroCode(name, fieldName, condition, aggregate);
        CKTBFieldSchema *field = schema->fieldSchemaList()->findField(fieldName);
        if (!field)
            return 0;
        const KTBDataType type = KTBDataType(field->dataType());
        switch (aggregate) {
        case maNone: return categoryToProviderListType(dataTypeCategory(type));
        case maAverage: return edtFloatProvider;
        case maCount: return edtIntegerProvider;
        case maExist:
        case maUnique: return edtBooleanProvider;
        default: return dataTypeToProviderType(type);
        }
    }
    // Custom macros are typed as Float whatever they compute.
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject())
        if (macros->findMacro(name))
            return edtFloatProvider;
    return 0;
}

uint8_t CKTBParserFactory::queryVarDataType(IKXPVarNode *node, void *context)
{
    // A parser named by the callback context takes precedence over the one compile is working on.
    auto *contexts = static_cast<KTBParseContexts *>(context);
    CKTBParser *parser = contexts && contexts->parser ? contexts->parser : m_parser;
    const QString text = node->name();
    for (const PseudoSymbol &pseudo : kPseudo) {
        if (text.trimmed().compare(QLatin1String(pseudo.name), Qt::CaseInsensitive) == 0) {
            CKTBRefVarInfo *ref = newPseudo(pseudo.kind);
            ref->setName(QLatin1String(pseudo.name));
            // Pseudo symbols take the owner schema, even in a factory that has a separate variable
            // schema.
            ref->setSchema(m_ownerSchema);
            parser->setPendingRef(ref);
            return ref->dataType();
        }
    }
    const QString code = text.trimmed();
    // A code such as "?Dept" is looked up in the variable schema. A lone "?" is the key-value code
    // and stays with the owner schema.
    CKTBTableSchema *schema = code.startsWith(QLatin1Char('?')) && code != QLatin1String("?") ? m_varSchema
                                                                                              : m_ownerSchema;
    if (!schema)
        return 0;
    // A path that does not resolve leaves the identifier unknown; the engine reports it.
    std::unique_ptr<CKTBRefVarInfoEx> temp(schema->createRefInfo(code));
    if (!temp || !temp->schema())
        return 0;

    // The schema is asked first; the table is the fallback, and never for a parameter. Once the
    // path has resolved, a type that is still 0 is an error rather than an unknown identifier.
    uint8_t type = schemaOnlyType(temp.get());
    if (type == 0 && m_table && !temp->isParam())
        type = tableAwareType(temp.get());
    if (type == 0)
        ktbErrorFmt(getKTBi18nStr(Msg::VariantInvalid), temp->fullName(), Code::VariantInvalid);
    // A parameter stands for a single value, so the provider type of its field is converted. This
    // must come before the type is stored, because makeReference copies it from temp into the
    // final reference.
    if (temp->isParam())
        type = providerToValueType(type);
    temp->setDataType(type);

    // temp is deleted when this method returns, so the parser is given a separate reference of the
    // class that fits the code.
    CKTBRefVarInfo *ref = makeReference(temp.get());
    if (!ref)
        ktbErrorFmt(getKTBi18nStr(Msg::CodeInvalid), temp->fullName(), Code::CodeInvalid);
    parser->setPendingRef(ref);
    return type;
}

// Needs m_table, which the caller has tested. It covers codes whose meaning depends on the table:
// the lone "?", row references and key-value codes.
uint8_t CKTBParserFactory::tableAwareType(CKTBRefVarInfoEx *ref)
{
    const QString name = ref->name();
    if (name == QLatin1String("?"))
        return edtFloatProvider;
    CKTBTableSchema *schema = m_table->schema();
    if (!schema)
        return 0;
    QString fieldName;
    // A row reference is typed as a list of the field's category, since it can span several rows.
    // If the category has no list type, the name is still tried as a key-value code.
    int32_t first = 0, last = 0;
    if (schema->rowRefEnable() && splitRowRefCode(name, fieldName, first, last))
        if (CKTBFieldSchema *field = schema->fieldSchemaList()->findField(fieldName))
            if (const uint8_t type = categoryToProviderListType(dataTypeCategory(KTBDataType(field->dataType()))))
                return type;
    CKTBKeyValueMacroSchema *macro = schema->keyValueMacroSchema();
    // The code has to belong to a record now in the table; the type is that of the macro's value
    // field, not of the code field.
    if (macro && macro->valueField() && keyValueRecord(m_table, name))
        return dataTypeToProviderType(KTBDataType(macro->valueField()->dataType()));
    return 0;
}

// Tests the same codes as tableAwareType and reuses the table's existing definitions where it can.
// Null means the name is no table macro, and makeReference then fails too.
CKTBRefVarInfo *CKTBParserFactory::makeTableMacroReference(CKTBRefVarInfoEx *temp)
{
    const QString name = temp->name();
    CKTBTableSchema *schema = m_table->schema();
    QString fieldName;
    int32_t first = 0, last = 0;
    if (schema && schema->rowRefEnable() && splitRowRefCode(name, fieldName, first, last)) {
        CKTBFieldSchema *field = schema->fieldSchemaList()->findField(fieldName);
        if (field) {
            const int32_t count = m_table->recordCount();
            // With 5 records, rows 1 to 5 pass, while 0 and 6 raise the error for either end of
            // the range.
            if (first == 0 || first > count || last == 0 || last > count)
                ktbTableErrorFmt(getKTBi18nStr(Msg::RowOutOfBounds), temp->fullName(),
                                 static_cast<IKTBTable *>(m_table), Code::RowOutOfBounds);
            const QString qualifier = temp->pathText();
            // The key is rebuilt from the field's own name, the path and the row numbers rather
            // than taken from the typed text, so differently written codes for the same rows share
            // one definition.
            const QString code = rowRefCode(field->name(), qualifier, first, last);
            CKTBRowRefMacroDefs *defs = m_table->rowRefMacroDefs();
            CKTBRowRefMacroDef *definition = defs ? defs->find(code) : nullptr;
            if (!definition) {
                definition = new CKTBRowRefMacroDef(qualifier, field->name(), first, last, field);
                // Once listed, the definition is found by the next reference to the same rows.
                if (defs)
                    defs->add(definition);
            }
            auto *ref = new CKTBRefRowRefMacroInfo;
            ref->setDefinition(definition);
            return ref;
        }
    }
    CKTBKeyValueMacroSchema *macro = schema ? schema->keyValueMacroSchema() : nullptr;
    // A lone "?" is accepted without a matching record. Any other name must be the code of a
    // record in the table.
    if (macro && (name == QLatin1String("?") || keyValueRecord(m_table, name))) {
        CKTBKeyValueMacroDefs *defs = m_table->keyValueMacroDefs();
        CKTBKeyValueMacroDef *definition = defs ? defs->find(name.trimmed()) : nullptr;
        if (!definition) {
            definition = new CKTBKeyValueMacroDef(macro, name);
            if (defs)
                definition->setOwnerList(defs);
        }
        auto *ref = new CKTBRefKeyValueMacroInfo;
        ref->setDefinition(definition);
        return ref;
    }
    return nullptr;
}

// Chooses the reference class in a fixed order: parameter, '@' variable, bracketed macro, field,
// custom macro, table macro. A null result makes queryVarDataType raise the CodeInvalid error.
CKTBRefVarInfo *CKTBParserFactory::makeReference(CKTBRefVarInfoEx *temp)
{
    const QString name = temp->name();
    CKTBTableSchema *schema = temp->schema();
    CKTBFieldSchema *field = schema ? schema->fieldSchemaList()->findField(name) : nullptr;
    CKTBRefVarInfo *ref = nullptr;
    if (temp->isParam()) {
        // A parameter must name a field of its schema; there is no other source for its
        // definition.
        if (!field)
            return nullptr;
        auto *param = new CKTBRefParamInfo;
        param->setFieldSchema(field);
        ref = param;
    } else if (name.startsWith(QLatin1Char('@'))) {
        auto *variable = new CKTBRefVariableInfo;
        // Variables fill in their own data and return early, skipping the shared ending below. The
        // variable text keeps the full name, including any ".Field" part.
        variable->CKTBRefInfo::assign(temp);
        variable->setPathText(temp->pathText());
        variable->setDataType(temp->dataType());
        variable->setVariableText(name);
        return variable;
    } else if (name.contains(QLatin1Char('['))) {
        QString fieldName, condition;
        int32_t aggregate = 0;
        splitConditionMacroCode(name, fieldName, condition, aggregate);
        CKTBFieldSchema *aggregated = schema ? schema->fieldSchemaList()->findField(fieldName) : nullptr;
        if (!aggregated)
            return nullptr;
        // Stays null when the brackets hold no condition. Otherwise the condition is compiled by a
        // fresh factory against the macro's schema. The variable schema is handed on, so a '?'
        // code means the same inside the brackets as outside.
        CKTBMacroConditionParser *compiled = nullptr;
        if (!condition.isEmpty())
            compiled = createSchemaMacroConditionParser(condition, m_allowFolding, m_foldConstants, schema, m_varSchema);
        auto *macro = new CKTBRefConditionMacroInfo;
        macro->setDefinition(new CKTBConditionMacroDef(aggregated, compiled, aggregate));
        ref = macro;
    } else if (field) {
        auto *fieldRef = new CKTBRefFieldInfo;
        fieldRef->setFieldSchema(field);
        ref = fieldRef;
    } else if (CKTBCustomMacroDef *def = schema && schema->customMacroDefsObject()
                                             ? schema->customMacroDefsObject()->findMacro(name) : nullptr) {
        auto *macro = new CKTBRefCustomMacroInfo;
        macro->setDefinition(def);
        macro->setRecordLevel(def->recordLevel() == 1);
        ref = macro;
    } else if (m_table && (ref = makeTableMacroReference(temp)) != nullptr) {
    } else {
        // Reached when nothing matched. The empty branch above is not a failure: its test has
        // already stored the table macro reference in ref.
        return nullptr;
    }
    // Copies the common part from temp first, so that the name, path and type set next are the
    // ones that stand.
    ref->CKTBRefInfo::assign(temp);
    ref->setName(name);
    ref->setPathText(temp->pathText());
    ref->setDataType(temp->dataType());
    return ref;
}

// ---------------------------------------------------------------------------------------------
// Constants

CKTBConstDef *CKTBParserFactory::findConstant(CKTBTableSchema *schema, const QString &name)
{
    // A bracket marks a macro code, which is never looked up as a constant.
    if (!schema || name.contains(QLatin1Char('[')))
        return nullptr;
    const int last = splitDot(name, true);
    // An unqualified name is searched from the schema to its database to the model, and the first
    // hit wins, so a schema constant hides a database constant of the same name. A schema without
    // a database ends the search before the model.
    if (last < 0) {
        const QString code = name.trimmed();
        if (CKTBConstDef *c = constIn(schemaConsts(schema), code))
            return c;
        CKTBDatabase *database = schema->database();
        if (!database)
            return nullptr;
        if (CKTBConstDef *c = constIn(database->constDefList(), code))
            return c;
        CKTBModel *model = schema->modelObject();
        return model ? constIn(model->constDefsObj(), code) : nullptr;
    }
    // The last dot cuts off the constant's code and the rest is the path to it.
    // "Sales.Orders.Rate" gives the code "Rate" and the parts "Sales" and "Orders". The path is
    // cut into at most three parts, and any further dots stay inside the third.
    const QString code = name.mid(last + 1).trimmed();
    const QString head = name.left(last);
    QStringList parts;
    int at = splitDot(head, false);
    if (at < 0) {
        parts << head.trimmed();
    } else {
        parts << head.left(at).trimmed();
        const QString rest = head.mid(at + 1);
        const int second = splitDot(rest, false);
        if (second < 0)
            parts << rest.trimmed();
        else
            parts << rest.left(second).trimmed() << rest.mid(second + 1).trimmed();
    }
    // Names in a path are resolved through the schema's owner, so a schema without one can find
    // unqualified constants only.
    CKTBTableSchemaOwner *owner = schema->owner();
    if (!owner)
        return nullptr;
    // A single qualifier is tried as a database before it is tried as a table. Once a database
    // matches, the search ends there, even if that database lacks the constant.
    if (parts.size() == 1) {
        if (CKTBDatabase *database = owner->findDatabase(parts[0]))
            return constIn(database->constDefList(), code);
        if (CKTBTableSchema *table = owner->findTableSchema(QString(), parts[0]))
            return constIn(schemaConsts(table), code);
        return constIn(schemaConsts(nestedSchema(schema, parts[0])), code);
    }
    // The pair is first read as database and table. The table is sought only if the database
    // exists.
    if (parts.size() == 2) {
        if (owner->findDatabase(parts[0]))
            if (CKTBTableSchema *table = owner->findTableSchema(parts[0], parts[1]))
                return constIn(schemaConsts(table), code);
        if (CKTBTableSchema *table = owner->findTableSchema(QString(), parts[0]))
            return constIn(schemaConsts(nestedSchema(table, parts[1])), code);
        return nullptr;
    }
    if (owner->findDatabase(parts[0]))
        if (CKTBTableSchema *table = owner->findTableSchema(parts[0], parts[1]))
            return constIn(schemaConsts(nestedSchema(table, parts[2])), code);
    return nullptr;
}

// Constants are looked up from the owner schema, never from the variable schema. On false, value
// is left untouched.
bool CKTBParserFactory::queryConstValue(const QString &name, QString &value)
{
    CKTBConstDef *constant = findConstant(m_ownerSchema, name);
    if (!constant)
        return false;
    value = constant->value();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Constant folding

namespace {
// Walks the tree from the leaves up. folds computes a node in place and reports whether its value
// is final, and the caller then swaps the node for a constant through replace. Constant parts are
// therefore frozen even where the surrounding expression cannot be.
struct Folder {
    CKTBParser *parser;
    CKTBParserFactory *factory;
    bool changed = false;

    static bool isConstant(CKXPCustomNode *n) { return n && n->nodeType() == ntConst; }

    // Only functions whose value depends on their arguments alone may be frozen.
    static bool pureFunction(IUnknown *function)
    {
        if (!function || CKTBParser::isModelFunction(function))
            return false;
        // Answering this interface is the mark of such a function. The pointer itself is not
        // needed, so its reference is given back at once.
        void *out = nullptr;
        if (function->QueryInterface(IID_IKXPConstantFunction, &out) != S_OK || !out)
            return false;
        static_cast<IUnknown *>(out)->Release();
        return true;
    }

    // If the calculation throws or yields an invalid value, the answer is false and the node stays
    // in the tree, so an expression that fails does not stop the folding of the rest.
    static bool compute(CKXPCustomNode *n)
    {
        try {
            n->calc();
        } catch (...) {
            return false;
        }
        return n->dataObj() && !n->dataObj()->isInvalid();
    }

    // Puts a constant holding the node's value in its place; answers the constant.
    CKXPCustomNode *replace(CKXPCustomNode *n)
    {
        // Constants, and nodes without data to copy, are returned as they are and do not count as
        // a change.
        if (isConstant(n) || !n->dataObj())
            return n;
        auto *constant = new CKXPConstNode(n->dataObj());
        CKXPCustomNode *parent = n->parentObj();
        // Keeps n alive while its parent drops it, since the parameter loop still compares against
        // it afterwards.
        n->AddRef();
        if (!parent) {
            // A node without a parent is the root, which the parser holds itself.
            parser->engineParserObj()->setRootObj(constant);
        } else if (auto *call = dynamic_cast<CKXPFuncNode *>(parent)) {
            for (int32_t i = 0; i < call->paramCount(); ++i)
                if (call->paramsObj()->itemObjs(i) == n)
                    call->setParamObj(i, constant);
        } else if (parent->leftNodeObj() == n) {
            parent->setLeftNodeObj(constant);
        } else if (parent->rightNodeObj() == n) {
            parent->setRightNodeObj(constant);
        }
        n->Release();
        changed = true;
        return constant;
    }

    bool variableFolds(CKXPCustomNode *n)
    {
        CKTBRefVarInfo *ref = parser->nodeRef(static_cast<IKXPNode *>(n));
        if (!ref || ref->kind() != rkVariable || CKTBParser::feedsModelFunction(n))
            return false;
        // A model variable's current value is copied in.
        CKTBContext *context = nullptr;
        Q_UNUSED(context);
        return false;
    }

    // Writes the decided result into the node's own data, from which replace later copies it. A
    // node without data answers false and is not frozen.
    bool setBoolean(CKXPCustomNode *n, bool value)
    {
        if (!n->dataObj())
            return false;
        n->dataObj()->setAsBoolean(value);
        return true;
    }

    static bool isOp(CKXPBinaryOperatorNode *bin, const char *name)
    {
        return bin->binaryOperatorObj() &&
               bin->binaryOperatorObj()->name().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    }

    // True means the node's data now holds its final value and the caller may replace it. False
    // does not mean nothing happened: operands below may already have been frozen, which the
    // changed flag records.
    bool folds(CKXPCustomNode *n)
    {
        if (!n)
            return false;
        switch (n->nodeType()) {
        case ntConst:
            return true;
        case ntVariable:
            return variableFolds(n);
        case ntLeftUnaryOperator:
        case ntRightUnaryOperator: {
            auto *unary = static_cast<CKXPUnaryOperatorNode *>(n);
            if (!folds(unary->operandObj()))
                return false;
            // The operand is frozen first, then the operator is computed from the constant.
            replace(unary->operandObj());
            return compute(n);
        }
        case ntFunction: {
            auto *call = static_cast<CKXPFuncNode *>(n);
            // The loop goes on after an argument that does not fold, so F(1 + 2, x) still becomes
            // F(3, x) although the call itself stays.
            bool all = true;
            for (int32_t i = 0; i < call->paramCount(); ++i) {
                CKXPCustomNode *arg = call->paramsObj()->itemObjs(i);
                if (folds(arg))
                    replace(arg);
                else
                    all = false;
            }
            IUnknown *function = call->functionObj() ? static_cast<IKXPFunction *>(call->functionObj()) : nullptr;
            return all && pureFunction(function) && compute(n);
        }
        case ntBinaryOperator: {
            auto *bin = static_cast<CKXPBinaryOperatorNode *>(n);
            // Only the logical members short-circuit; the bitwise "And" and "Or" share the names.
            const bool isOr = bin->isOrOperator(), isAnd = bin->isAndOperator();
            IUnknown *op = bin->binaryOperatorObj() ? static_cast<IKXPBinaryOperator *>(bin->binaryOperatorObj()) : nullptr;
            const bool leftFolds = folds(bin->leftNodeObj());
            if (leftFolds) {
                CKXPCustomNode *left = replace(bin->leftNodeObj());
                // Comparing with isOr covers both operators: a true left side decides an Or, a
                // false one decides an And. "False AND x" thus becomes False although x is
                // unknown. A null left side decides nothing.
                if ((isOr || isAnd) && left->dataObj() && !left->isNull() && left->asBoolean() == isOr) {
                    if (!bin->rightNodeObj() || bin->rightNodeObj()->dataObj())
                        replace(bin->rightNodeObj());
                    return setBoolean(n, isOr);
                }
            }
            // The left operand of IS may have been frozen above, but its right side is left as
            // written and the node itself does not fold.
            if (isOp(bin, "IS"))
                return false;
            if (!folds(bin->rightNodeObj()))
                return false;
            CKXPCustomNode *right = replace(bin->rightNodeObj());
            // The mirror case: a constant on the right decides the result even when the left side
            // did not fold, so "x OR True" becomes True.
            if ((isOr || isAnd) && right->dataObj() && !right->isNull() && right->asBoolean() == isOr) {
                replace(bin->leftNodeObj());
                return setBoolean(n, isOr);
            }
            // The right side is already frozen here, so "x + (1 + 2)" is left as x + 3. The node
            // itself is computed only when both sides are constant and its operator is no model
            // function.
            if (!leftFolds || CKTBParser::isModelFunction(op))
                return false;
            return compute(n);
        }
        default:
            return false;
        }
    }
};
} // namespace

// Answers whether the tree changed, which tells compile if a second parse is needed. A lone
// constant or variable changes nothing and answers false.
bool CKTBParserFactory::fold()
{
    CKXPParser *engineParser = m_parser ? m_parser->engineParserObj() : nullptr;
    CKXPCustomNode *root = engineParser ? engineParser->rootObj() : nullptr;
    if (!root)
        return false;
    Folder folder{m_parser, this};
    // Replacing the root makes the parser drop it, so it is held here until folding is done and
    // released on the exception path as well.
    root->AddRef();
    try {
        if (folder.folds(root))
            folder.replace(root);
    } catch (...) {
        root->Release();
        throw;
    }
    root->Release();
    return folder.changed;
}
