/*
 * Implements named constants and their list, from editing through checking to error reporting. The
 * main setters ask the list whether it may be changed, then store the trimmed text and report the
 * change. Compiling a constant demands a value that parses without symbol references, and
 * afterCompile compares the codes with those of the database and the model. Errors travel as
 * reason numbers to the list's nameError, which supplies text and code for those it knows and
 * hands the rest to the base class.
 */
#include "ktbconstants.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbexception.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbparserfactory.h"
#include "ktbtableschema.h"
#include <memory>

namespace {
namespace Msg {
constexpr const char *CodeNull = "Constant code cannot be null";
constexpr const char *CodeExists = "Constant code[%s] has existed";
constexpr const char *ValueNull = "constant%s value cannot be null";
constexpr const char *ValueInvalid = "Constant%s value %s invalid";
constexpr const char *SuperiorConflict = "Constant code[%s] is of same name with superior constant";
} // namespace Msg

enum Code : int { CodeExists = 5010, CodeNull = 5012, ValueNull = 5017, ValueInvalid = 5018, SuperiorConflict = 5055 };

const QString kToken = QStringLiteral("%s");

// The identifier check's message, carried from setCode to the list's error for reason 20.
thread_local QString t_identifierMessage;
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBConstDef

CKTBTableConstDefs *CKTBConstDef::constList() const { return static_cast<CKTBTableConstDefs *>(m_list); }

void CKTBConstDef::setCode(const QString &value)
{
    // Runs before anything is assigned, so the constant keeps its old code if the list refuses the
    // change.
    m_list->checkModifiable();
    const QString code = value.trimmed();
    // An empty code skips the identifier check and is stored as it is; the message for a missing
    // code belongs to reason 10.
    if (!code.isEmpty()) {
        try {
            checkIdentifier(code, QStringLiteral("Constant code"));
        } catch (const KVNException &e) {
            // nameError takes only a reason and an item, so the text travels through the
            // thread-local variable, and errorText reads it back for reason 20. The old code is
            // still in place here.
            t_identifierMessage = e.message();
            m_list->nameError(20, this);
            return;
        }
    }
    m_code = code;
    kxpBindingsChanged();
    // name() returns the code, so an index built from the names no longer matches once the code
    // changes.
    m_list->dropNameIndex();
    m_list->changed();
}

void CKTBConstDef::setDescription(const QString &value)
{
    m_list->checkModifiable();
    // The description takes no part in binding names or in evaluation, so kxpBindingsChanged is
    // not called, unlike in setCode and setValue.
    m_description = value.trimmed();
    m_list->changed();
}

void CKTBConstDef::setValue(const QString &value)
{
    m_list->checkModifiable();
    m_value = value.trimmed();
    kxpBindingsChanged();
    m_list->changed();
}

void CKTBConstDef::compile()
{
    // An empty value is tested apart from parsing so that it gets its own error, 5017, rather than
    // 5018 for an invalid one.
    if (m_value.isEmpty())
        m_list->nameError(21, this);
    bool valid = false;
    try {
        IKXPEngine *engine = constList()->expressionEngine();
        // Without an engine the value cannot be checked, and valid stays false, which leads to
        // reason 22.
        if (engine) {
            std::unique_ptr<CKTBParser> parser(
                CKTBParserFactory::createEngineExprParser(m_value, false, false, engine));
            // The value must stand alone: 2 * 3 has no references and passes, while a text that
            // refers to a field parses but is refused.
            valid = parser && parser->refInfoCount() == 0;
        }
    } catch (...) {
        // Whatever the parser throws ends as reason 22, so the message names the constant and its
        // value.
        valid = false;
    }
    if (!valid)
        m_list->nameError(22, this);
}

HRESULT CKTBConstDef::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBConstDef) {
        *out = static_cast<IKTBConstDef *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDef::_QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------------------------
// CKTBTableConstDefs

CKTBSchemaDef *CKTBTableConstDefs::createItem()
{
    kxpBindingsChanged();
    return new CKTBConstDef(this);
}

CKTBConstDef *CKTBTableConstDefs::insertConst(int32_t index)
{
    return static_cast<CKTBConstDef *>(CKTBSchemaDefs::items(CKTBSchemaDefs::insert(index)));
}

CKTBConstDef *CKTBTableConstDefs::constAt(int32_t index) const
{
    return static_cast<CKTBConstDef *>(CKTBSchemaDefs::items(index));
}

CKTBConstDef *CKTBTableConstDefs::findConst(const QString &code)
{
    return static_cast<CKTBConstDef *>(findItem(code));
}

IKTBConstDef *CKTBTableConstDefs::insert(int32_t index)
{
    // An index out of range means append: with three constants, -1 and 7 both become 3.
    // insertConst passes its index on without this step.
    if (index < 0 || index > CKTBSchemaDefs::count())
        index = CKTBSchemaDefs::count();
    CKTBConstDef *item = insertConst(index);
    // insertConst returns a pointer without a count. The interface methods insert, find and items
    // each add one, which the caller has to release.
    item->AddRef();
    return static_cast<IKTBConstDef *>(item);
}

IKTBConstDef *CKTBTableConstDefs::find(const QString &code)
{
    CKTBConstDef *item = findConst(code);
    if (!item)
        return nullptr;
    item->AddRef();
    return static_cast<IKTBConstDef *>(item);
}

IKTBConstDef *CKTBTableConstDefs::items(int32_t index)
{
    CKTBConstDef *item = constAt(index);
    item->AddRef();
    return static_cast<IKTBConstDef *>(item);
}

// Adds copies of the source's constants without clearing this list first. A null source or the
// list itself is ignored, and the user values are not copied.
void CKTBTableConstDefs::assign(IKTBConstDefs *source)
{
    if (!source || source == static_cast<IKTBConstDefs *>(this))
        return;
    const int32_t n = source->count();
    for (int32_t i = 0; i < n; ++i) {
        IKTBConstDef *from = source->items(i);
        // items returned a counted reference, so it must be released on both paths, also when a
        // setter refuses a code or value.
        try {
            CKTBConstDef *to = insertConst(-1);
            to->setCode(from->code());
            to->setDescription(from->description());
            to->setValue(from->value());
        } catch (...) {
            from->Release();
            throw;
        }
        from->Release();
    }
}

void CKTBTableConstDefs::afterCompile()
{
    // A list without a table schema has no database or model above it to compare with, so nothing
    // is checked.
    CKTBTableSchema *schema = tableSchemaObject();
    if (!schema)
        return;
    CKTBDatabase *database = schema->database();
    CKTBModel *model = schema->modelObject();
    // Either entry may be null, for a schema without a database or a model; the loop below skips
    // it.
    CKTBSchemaDefs *superiors[2] = {database ? database->constDefList() : nullptr,
                                    model ? model->constDefsObj() : nullptr};
    for (int32_t i = 0; i < CKTBSchemaDefs::count(); ++i) {
        const QString code = constAt(i)->code();
        for (CKTBSchemaDefs *superior : superiors)
            if (superior && superior->indexOf(code) >= 0)
                ktbTableSchemaErrorFmt(getKTBi18nStr(Msg::SuperiorConflict), code,
                                       static_cast<IKTBTableSchema *>(schema), Code::SuperiorConflict);
    }
}

bool CKTBTableConstDefs::errorText(int32_t reason, CKTBSchemaDef *item, QString &message, int &code)
{
    // The item may be null, in which case the messages are built with an empty code.
    auto *constant = static_cast<CKTBConstDef *>(item);
    const QString itemCode = constant ? constant->code() : QString();
    switch (reason) {
    case 10:
        message = getKTBi18nStr(Msg::CodeNull);
        code = Code::CodeNull;
        return true;
    case 11:
    case 12:
        message = format(getKTBi18nStr(Msg::CodeExists), itemCode, kToken);
        code = Code::CodeExists;
        return true;
    case 20:
        message = t_identifierMessage;
        code = KTBCode::Unnumbered;
        return true;
    case 21:
        message = format(getKTBi18nStr(Msg::ValueNull), itemCode, kToken);
        code = Code::ValueNull;
        return true;
    case 22:
        // The text has two placeholders: the inner call puts in the code, the outer one the value.
        message = format(format(getKTBi18nStr(Msg::ValueInvalid), itemCode, kToken),
                         constant ? constant->value() : QString(), kToken);
        code = Code::ValueInvalid;
        return true;
    default:
        return false;
    }
}

void CKTBTableConstDefs::nameError(int32_t reason, CKTBSchemaDef *item)
{
    QString message;
    int code = 0;
    if (!errorText(reason, item, message, code))
        CKTBSchemaDefs::nameError(reason, item);
    else
        ktbTableSchemaError(message, static_cast<IKTBTableSchema *>(tableSchemaObject()), code);
}

IKXPEngine *CKTBTableConstDefs::expressionEngine()
{
    CKTBTableSchema *schema = tableSchemaObject();
    // Each step of the way to the engine may be missing, and compile takes the resulting null as a
    // value it cannot check.
    CKTBModel *model = schema ? schema->modelObject() : nullptr;
    return model ? model->engineObj() : nullptr;
}

HRESULT CKTBTableConstDefs::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBConstDefs) {
        *out = static_cast<IKTBConstDefs *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDefs::_QueryInterface(iid, out);
}
