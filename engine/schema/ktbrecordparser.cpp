/*
 * Compiles a table's expression once and evaluates it against one record at a time, and evaluates
 * field constraints whose single variable is answered through engine callbacks. On the record
 * path, create compiles the text and checks its references, and evaluate then passes the
 * expression an array with one value source per reference. On the constraint path, parse must come
 * before evaluate, because evaluate only installs the value callback and runs what was parsed.
 * Rules reach the constraint functions through the table of function pointers that
 * ktbInstallFieldConstraintParser registers.
 */
#include "ktbrecordparser.h"
#include "ki18n.h"
#include "ktbexception.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbparserfactory.h"
#include "ktbrecord.h"
#include "ktbmodel.h"
#include "ktbruledefs.h"
#include "ktbtableschema.h"
#include "ktbrefchecks.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbschemainterfaces.h"
#include "kxpdata.h"
#include <memory>
#include <stdexcept>
#include <vector>

namespace {
constexpr const char *kMsgRecordNotMatched = "Record is not matched with table";
constexpr const char *kFieldNameVariable = "FieldName";
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBRecordParser

CKTBRecordParser *CKTBRecordParser::create(CKTBTable *table, const QString &text)
{
    const QString trimmed = text.trimmed();
    // Text of spaces only counts as blank because it is trimmed first. Callers must be ready for
    // null here, since no error is raised.
    if (trimmed.isEmpty() || !table)
        return nullptr;
    // Folding is allowed but not requested. The unique_ptr deletes the compiled expression if the
    // reference check below throws.
    std::unique_ptr<CKTBParser> parser(CKTBParserFactory::createTableParser(trimmed, true, false, table));
    if (!parser)
        return nullptr;
    CKTBTableSchema *schema = table->schema();
    // The table serves as both subject and parameter schema, each with a record context. Fields on
    // routes 1 to 6 pass, while a field of a nested table reached without steps has route 7 and
    // raises.
    checkSchemaReferences(parser.get(), schema, schema, true, true, true, false);
    return new CKTBRecordParser(parser.release(), table);
}

CKTBRecordParser::CKTBRecordParser(CKTBParser *parser, CKTBTable *table) : m_parser(parser), m_table(table)
{
    // This reference keeps m_table alive for as long as evaluate may compare records against it.
    m_table->AddRef();
}

CKTBRecordParser::~CKTBRecordParser()
{
    delete m_parser;
    m_table->Release();
}

HRESULT CKTBRecordParser::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBRecordParser) {
        *out = static_cast<IKTBRecordParser *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKXPData *CKTBRecordParser::evaluate(IKTBRecord *record)
{
    IKXPData *result = nullptr;
    // An expression without references, such as 1 + 2, skips the record check, so even a null
    // record is accepted for it.
    if (m_parser->refInfoCount() > 0) {
        auto *object = dynamic_cast<CKTBRecord *>(record);
        // The cast also yields null for a null record, which therefore raises the same error as a
        // record of another table.
        if (!object || object->ownerTable() != m_table)
            ktbError(getKTBi18nStr(kMsgRecordNotMatched), 4085);
        // The record's own fields are its value sources; paths and macros are answered by the
        // record layer's evaluation, which these references leave empty here.
        std::vector<IKTBProvider *> values(size_t(m_parser->refInfoCount()), nullptr);
        // Slot i always belongs to reference i. If the second of three references is a path and
        // the others are direct fields, the slots hold value, null, value.
        for (int32_t i = 0; i < m_parser->refInfoCount(); ++i) {
            CKTBRefVarInfo *ref = m_parser->refVarInfos(i);
            // Testing the kind first is what makes the static_cast below valid. The schema test
            // matters because field->index() is a position in this table's own records.
            if (ref->kind() != rkField || ref->stepCount() != 0 || ref->schema() != m_table->schema())
                continue;
            CKTBFieldSchema *field = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
            if (CKTBField *value = field ? object->fieldAt(field->index()) : nullptr)
                values[size_t(i)] = static_cast<IKTBProvider *>(value);
        }
        result = m_parser->evaluate(values.data());
    } else {
        result = m_parser->evaluate(nullptr);
    }
    // The caller gets a reference of its own and has to release it.
    if (result)
        result->AddRef();
    return result;
}

// ---------------------------------------------------------------------------------------------
// CKTBFieldConstraintParser

CKTBFieldConstraintParser::~CKTBFieldConstraintParser() = default;

HRESULT CKTBFieldConstraintParser::_QueryInterface(REFIID iid, void **out)
{
    return CKTBExprParser::_QueryInterface(iid, out);
}

CKTBFieldConstraintParser *CKTBFieldConstraintParser::newInstance() { return new CKTBFieldConstraintParser; }

void CKTBFieldConstraintParser::parse(const QString &text)
{
    // This object answers the type questions asked about variables; the value callback is
    // installed later, in evaluate.
    if (IKXPParser *p = engineParser())
        p->setExpression(text, static_cast<IKXPQueryVarDataTypeEvent *>(this), nullptr, nullptr, nullptr, nullptr);
}

void CKTBFieldConstraintParser::onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *)
{
    // Case and surrounding spaces are ignored, so " fieldname " is typed as a string, while any
    // other name gets 0.
    dataType = node->name().trimmed().compare(QLatin1String(kFieldNameVariable), Qt::CaseInsensitive) == 0 ? edtString : 0;
}

void CKTBFieldConstraintParser::onQueryVarValue(IKXPVarNode *node, void *context)
{
    IKTBFieldSchema *schema = nullptr;
    if (auto *sender = static_cast<IUnknown *>(context)) {
        void *out = nullptr;
        // A successful query hands over a reference, which is released once the name has been
        // read.
        if (sender->QueryInterface(IID_IKTBFieldSchema, &out) == S_OK)
            schema = static_cast<IKTBFieldSchema *>(out);
    }
    if (!schema) {
        // A null context, or an object that is not a field schema, makes the variable null instead
        // of raising.
        node->setIsNull(true);
        return;
    }
    node->setAsString(schema->fieldName());
    schema->Release();
}

IKXPData *CKTBFieldConstraintParser::evaluate(IUnknown *fieldSchema)
{
    IKXPParser *p = engineParser();
    if (!p)
        return nullptr;
    // Callback and context are set on each call, so one parsed constraint can be evaluated for
    // many field schemas in turn.
    p->setOnQueryVarValue(static_cast<IKXPQueryVarValueEvent *>(this));
    p->setQueryVarValueContext(fieldSchema);
    p->evaluate(nullptr, nullptr, nullptr);
    return value();
}

namespace {
CKTBFieldConstraintParser *parseFieldConstraint(CKTBTableSchema *schema, const QString &text)
{
    CKTBModel *model = schema ? schema->modelObject() : nullptr;
    IKXPEngine *engine = model ? model->engineObj() : nullptr;
    if (!engine)
        throw std::runtime_error("a field constraint needs the model's expression engine");
    // The unique_ptr frees the parser if parse throws; on success the caller owns it.
    std::unique_ptr<CKTBFieldConstraintParser> parser(new CKTBFieldConstraintParser(engine));
    parser->parse(text);
    return parser.release();
}

IKXPData *evaluateFieldConstraint(CKTBFieldConstraintParser *parser, IUnknown *fieldSchema)
{
    return parser->evaluate(fieldSchema);
}

const KTBFieldConstraintOps kFieldConstraintOps = {&parseFieldConstraint, &evaluateFieldConstraint};
} // namespace

void ktbInstallFieldConstraintParser() { setFieldConstraintOps(&kFieldConstraintOps); }

// ---------------------------------------------------------------------------------------------
// KTBViewException

KTBViewException::KTBViewException(const QString &message, IUnknown *view, int code)
    : KVNException(message, code), m_view(view)
{
}

void ktbViewError(const QString &message, IUnknown *view, int code)
{
    // The text is translated here, so callers pass the untranslated message; the exception's
    // constructor takes its message as given.
    throw KTBViewException(getKTBi18nStr(message.toUtf8().constData()), view, code);
}
