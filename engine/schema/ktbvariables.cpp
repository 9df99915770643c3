/*
 * Keeps named, typed variables in a register and describes the single symbol that a compiled
 * expression consists of. declare() has the engine's data type centre make a value, sets it to
 * null and files a variable holding it under a cleaned name; find() cleans names the same way.
 * Register and variables do not own each other: a dying variable unfiles itself, and a dying
 * register first cuts the back pointer of each variable still filed. describe() decides whether an
 * expression qualifies before a CKTBVarInfo is built from the parser's first reference.
 */
#include "ktbvariables.h"
#include "ki18n.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelparser.h"
#include "ktbnames.h"
#include "ktbschemainterfaces.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"
#include "kxpengineinterfaces.h"
#include "kxpinterfaces.h"

namespace {
constexpr const char *kMsgNotDefined = "Variable [%s] is not defined";
}

// ---------------------------------------------------------------------------------------------
// CKTBVariable

CKTBVariable::CKTBVariable(CKTBVariableRegister *owner, const QString &name, IKXPData *value)
    : m_register(owner), m_name(name), m_value(value)
{
}

CKTBVariable::~CKTBVariable()
{
    // unregister() raises when the name is not filed, and an exception must not leave a
    // destructor, so it is swallowed here.
    if (m_register) {
        try {
            m_register->unregister(this);
        } catch (...) {
        }
    }
    kSafeRelease(m_value);
}

IKXPData *CKTBVariable::value()
{
    if (m_value)
        m_value->AddRef();
    return m_value;
}

uint8_t CKTBVariable::dataType() { return m_value ? m_value->dataType() : 0; }

HRESULT CKTBVariable::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBVariable) {
        *out = static_cast<IKTBVariable *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// ---------------------------------------------------------------------------------------------
// CKTBVariableRegister

CKTBVariableRegister::~CKTBVariableRegister()
{
    // Variables outliving the register must not reach back into it.
    for (CKTBVariable *variable : qAsConst(m_entries))
        variable->detachRegister();
    m_entries.clear();
}

QString CKTBVariableRegister::variableKey(const QString &name)
{
    // Trims, drops one leading @ and trims again: " @ Rate " and "Rate" both give "Rate", while
    // "@@Rate" keeps its second @. Case is kept.
    QString key = name.trimmed();
    if (key.startsWith(QLatin1Char('@')))
        key = key.mid(1).trimmed();
    return key;
}

CKTBVariable *CKTBVariableRegister::declare(const QString &name, uint8_t dataType)
{
    const QString key = variableKey(name);
    checkName(key, QStringLiteral("Variant"));
    IKXPDataTypeCenter *centre = m_engine->dataTypeCenter();
    IKXPData *value = nullptr;
    try {
        value = centre->createData(dataType);
    } catch (...) {
        centre->Release();
        throw;
    }
    centre->Release();
    if (!value)
        ktbErrorFmtInt(QStringLiteral("Data type [%d] has not been registered"), dataType, KTBCode::Unnumbered);
    // A new variable reads as null, whatever state its type starts in.
    if (!value->isNull())
        value->setIsNull(true);
    auto *variable = new CKTBVariable(this, key, value);
    m_entries.insert(key, variable);
    return variable;
}

CKTBVariable *CKTBVariableRegister::find(const QString &name) const
{
    // QMultiHash lists the values of one key newest first, so last() is the earliest declaration;
    // a later one of the same name is found only once the earlier ones are gone.
    const QList<CKTBVariable *> filed = m_entries.values(variableKey(name));
    return filed.isEmpty() ? nullptr : filed.last();
}

void CKTBVariableRegister::unregister(CKTBVariable *variable)
{
    const QString key = variable->name();
    if (!m_entries.contains(key))
        ktbErrorFmt(getKTBi18nStr(kMsgNotDefined), key, KTBCode::Unnumbered);
    // Removes this pair, not the whole key, so other variables declared under the same name stay
    // filed.
    m_entries.remove(key, variable);
}

// ---------------------------------------------------------------------------------------------
// CKTBVarInfo

CKTBVarInfo::CKTBVarInfo(CKTBParser *parser)
{
    m_dataType = parser->dataType();
    if (parser->refInfoCount() == 0)
        return;
    CKTBRefVarInfo *ref = parser->refVarInfos(0);
    m_tableSchema = ref->schema();
    m_name = ref->name();
    // The cast holds only for rkField; for other kinds m_fieldSchema stays null and fieldIndex()
    // gives -1.
    if (ref->kind() == rkField)
        m_fieldSchema = static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema();
    for (int32_t i = 0; i < ref->stepCount(); ++i)
        m_path.push_back(ref->pathField(i));
}

CKTBVarInfo *CKTBVarInfo::describe(CKTBParser *parser)
{
    if (!parser)
        return nullptr;
    // A reference alone is not enough: "Qty * 2" has one too, but its root is an operation, so the
    // answer is null.
    IKXPNode *root = parser->rootNode();
    if (!root || root->nodeType() != ntVariable || parser->refInfoCount() == 0)
        return nullptr;
    return new CKTBVarInfo(parser);
}

IKTBTableSchema *CKTBVarInfo::tableSchema()
{
    if (!m_tableSchema)
        return nullptr;
    m_tableSchema->AddRef();
    return static_cast<IKTBTableSchema *>(m_tableSchema);
}

int32_t CKTBVarInfo::fieldIndex() { return m_fieldSchema ? m_fieldSchema->index() : -1; }

IKTBForeignKeyFieldSchema *CKTBVarInfo::pathItem(int32_t index)
{
    if (index < 0 || index >= pathCount() || !m_path[size_t(index)])
        return nullptr;
    void *out = nullptr;
    // The reference that QueryInterface adds passes to the caller; a step that is no foreign key
    // field gives null.
    if (m_path[size_t(index)]->QueryInterface(IID_IKTBForeignKeyFieldSchema, &out) != S_OK)
        return nullptr;
    return static_cast<IKTBForeignKeyFieldSchema *>(out);
}

HRESULT CKTBVarInfo::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBVarInfo) {
        *out = static_cast<IKTBVarInfo *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}
