/*
 * Copies, counts and spells the references that a compiled expression keeps for its identifiers.
 * Copying runs through a chain of virtual assign methods: each class calls its base first and then
 * copies its own part if a dynamic_cast shows that the source has it. The path steps are an array
 * owned by the reference, but the schema definitions they point to are not. Parameter and macro
 * references do hold a count on the field or definition they name.
 */
#include "ktbsymbolrefs.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include <cstring>
#include <typeinfo>

// ---------------------------------------------------------------------------------------------
// CKTBRefInfo

CKTBRefInfo::~CKTBRefInfo() { delete[] m_steps; }

// newInstance and assign are both virtual, so the copy gets the class and fields of this object.
// The reference count is not copied; the caller has to add the first reference.
CKTBRefInfo *CKTBRefInfo::clone()
{
    CKTBRefInfo *copy = newInstance();
    copy->assign(this);
    return copy;
}

CKTBRefInfo *CKTBRefInfo::newInstance() { return new CKTBRefInfo; }

void CKTBRefInfo::assign(CKTBRefInfo *other)
{
    // Assigning an object to itself has to stop here, since clearSteps would delete the very array
    // that is copied next.
    if (!other || other == this)
        return;
    m_schema = other->m_schema;
    clearSteps();
    if (other->m_stepCount > 0) {
        m_steps = new CKTBSchemaDef *[other->m_stepCount];
        std::memcpy(m_steps, other->m_steps, sizeof(CKTBSchemaDef *) * size_t(other->m_stepCount));
        m_stepCount = other->m_stepCount;
    }
}

void CKTBRefInfo::addStep(CKTBSchemaDef *step)
{
    // Grows by exactly one slot, and the old steps are copied before their array is deleted.
    auto **grown = new CKTBSchemaDef *[m_stepCount + 1];
    if (m_stepCount)
        std::memcpy(grown, m_steps, sizeof(CKTBSchemaDef *) * size_t(m_stepCount));
    grown[m_stepCount] = step;
    delete[] m_steps;
    m_steps = grown;
    ++m_stepCount;
}

void CKTBRefInfo::clearSteps()
{
    delete[] m_steps;
    m_steps = nullptr;
    m_stepCount = 0;
}

// ---------------------------------------------------------------------------------------------
// CKTBRefVarInfo

void CKTBRefVarInfo::assign(CKTBRefInfo *other)
{
    CKTBRefInfo::assign(other);
    // A source that is a bare CKTBRefInfo gives its schema and steps and leaves name, path and
    // type untouched.
    if (auto *v = dynamic_cast<CKTBRefVarInfo *>(other)) {
        if (v == this)
            return;
        m_name = v->m_name;
        m_pathText = v->m_pathText;
        m_dataType = v->m_dataType;
    }
}

QString CKTBRefVarInfo::plainFullName() const
{
    return m_pathText.isEmpty() ? m_name : m_pathText + QLatin1Char('.') + m_name;
}

QString CKTBRefVarInfo::fullName() { return plainFullName(); }

int32_t CKTBRefVarInfo::release()
{
    // The count is kept in a local because the object may be gone when it is returned.
    // Acquire-release ordering makes the other threads' last writes visible before the delete.
    const int32_t left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

// ---------------------------------------------------------------------------------------------
// CKTBRefVarInfoEx

CKTBRefVarInfoEx::CKTBRefVarInfoEx(const QString &text)
{
    // A lone "?" and texts starting with "@" are kept whole as the name, with no parameter flag
    // and no path.
    if (text == QLatin1String("?") || text.startsWith(QLatin1Char('@'))) {
        m_name = text;
        return;
    }
    QString rest = text;
    if (rest.startsWith(QLatin1Char('?'))) {
        m_isParam = true;
        rest.remove(0, 1);
    }
    const int bracket = rest.indexOf(QLatin1Char('['));
    // Dots behind a bracket belong to its content. In "~Ref.Qty[1.5]" the search runs back from
    // the bracket, giving path "~Ref" and name "Qty[1.5]"; a search from the end would split
    // inside 1.5.
    const int dot = bracket >= 0 ? rest.lastIndexOf(QLatin1Char('.'), bracket) : rest.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        m_pathText = rest.left(dot).trimmed();
        m_name = rest.mid(dot + 1).trimmed();
    } else {
        m_name = rest.trimmed();
    }
}

void CKTBRefVarInfoEx::assign(CKTBRefInfo *other)
{
    CKTBRefVarInfo::assign(other);
    if (auto *v = dynamic_cast<CKTBRefVarInfoEx *>(other))
        m_isParam = v->m_isParam;
}

QString CKTBRefVarInfoEx::fullName()
{
    return m_isParam ? QLatin1Char('?') + plainFullName() : plainFullName();
}

// ---------------------------------------------------------------------------------------------
// Field and parameter references

void CKTBRefFieldInfo::assign(CKTBRefInfo *other)
{
    CKTBRefVarInfo::assign(other);
    if (auto *v = dynamic_cast<CKTBRefFieldInfo *>(other))
        m_fieldSchema = v->m_fieldSchema;
}

CKTBRefParamInfo::~CKTBRefParamInfo() { setFieldSchema(nullptr); }

void CKTBRefParamInfo::setFieldSchema(CKTBFieldSchema *field)
{
    if (field == m_fieldSchema)
        return;
    // The new field is counted before the old one is released, and the member is already switched
    // when Release runs.
    if (field)
        field->AddRef();
    CKTBFieldSchema *old = m_fieldSchema;
    m_fieldSchema = field;
    if (old)
        old->Release();
}

void CKTBRefParamInfo::assign(CKTBRefInfo *other)
{
    CKTBRefVarInfo::assign(other);
    if (auto *v = dynamic_cast<CKTBRefParamInfo *>(other)) {
        setFieldSchema(v->m_fieldSchema);
        m_paramIndex = v->m_paramIndex;
    }
}

QString CKTBRefParamInfo::fullName() { return QLatin1Char('?') + plainFullName(); }

// ---------------------------------------------------------------------------------------------
// Macro references

CKTBRefMacroInfo::~CKTBRefMacroInfo() { setDefinition(nullptr); }

void CKTBRefMacroInfo::setDefinition(KInterfaceObject *definition)
{
    if (definition == m_definition)
        return;
    if (definition)
        definition->AddRef();
    KInterfaceObject *old = m_definition;
    m_definition = definition;
    if (old)
        old->Release();
}

void CKTBRefMacroInfo::assign(CKTBRefInfo *other)
{
    CKTBRefVarInfo::assign(other);
    auto *v = dynamic_cast<CKTBRefMacroInfo *>(other);
    // The definition is taken over from a source of exactly the same class; a different kind of
    // macro reference passes on its name, path and type but not its definition.
    if (v && typeid(*v) == typeid(*this))
        setDefinition(v->m_definition);
}

void CKTBRefCustomMacroInfo::assign(CKTBRefInfo *other)
{
    CKTBRefMacroInfo::assign(other);
    if (auto *v = dynamic_cast<CKTBRefCustomMacroInfo *>(other))
        m_recordLevel = v->m_recordLevel;
}

// ---------------------------------------------------------------------------------------------
// CKTBRefVariableInfo

void CKTBRefVariableInfo::assign(CKTBRefInfo *other)
{
    CKTBRefVarInfo::assign(other);
    if (auto *v = dynamic_cast<CKTBRefVariableInfo *>(other))
        m_fieldPart = v->m_fieldPart;
}

QString CKTBRefVariableInfo::fullName()
{
    const QString base = plainFullName();
    return m_fieldPart.isEmpty() ? base : base + QLatin1Char('.') + m_fieldPart;
}

void CKTBRefVariableInfo::setVariableText(const QString &text)
{
    // Splits at the first dot, so "v.a.b" gives name "v" and field part "a.b". Without a dot an
    // earlier field part is cleared.
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        m_name = text.trimmed();
        m_fieldPart.clear();
    } else {
        m_name = text.left(dot).trimmed();
        m_fieldPart = text.mid(dot + 1).trimmed();
    }
}
