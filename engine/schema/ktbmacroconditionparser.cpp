/*
 * Lets a macro condition read its parameters from an array supplied by the caller, both when it is
 * evaluated and when its text is rebuilt. parse numbers the parameter references, and that number
 * is the slot in the array. queryVarValue loads a slot into its node; translateToken does the same
 * and then writes the node's value as a literal. Only the array pointer is kept, so the array must
 * stay valid, with a slot for each parameter, for as long as it is set.
 */
#include "ktbmacroconditionparser.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ktextfuncs.h"
#include "ktbmodelenums.h"
#include "ktbsymbolrefs.h"
#include "ktbvariables.h"
#include "kxpnodeinterfaces.h"

namespace {
// Relies on the order of the enumerators: a type inserted between the ends of either range becomes
// an object type here.
bool isObjectType(uint8_t type)
{
    return type == edtInterface || (type >= edtModel && type <= edtView)
        || (type >= edtDatabaseDynArray && type <= edtRecordDynArray);
}
} // namespace

QString macroLiteralText(IKXPData *value, uint8_t type)
{
    if (!value)
        return QString();
    switch (type) {
    case edtInteger: return intToStr(value->asInteger());
    case edtFloat: return floatToStr(value->asFloat());
    case edtString: return quotedStr(value->asString(), '\'');
    case edtBoolean: return value->asBoolean() ? QStringLiteral("True") : QStringLiteral("False");
    // A date is carried as a floating-point number, hence asFloat. Its text goes in double quotes,
    // whereas strings get single ones.
    case edtDateTime: return QLatin1Char('"') + dateTimeToStr(value->asFloat()) + QLatin1Char('"');
    case edtInt64: return QString::number(qlonglong(value->asInt64()));
    case edtUInt64: return QString::number(qulonglong(value->asUInt64()));
    case edtGUID: return GUIDToStr(value->asGUID());
    default:
        if (isObjectType(type)) {
            // The object's address names it; the reference asInterface adds goes back at once.
            IUnknown *object = value->asInterface();
            if (object)
                object->Release();
            // The address is only printed, not followed, so it may be used after the release. A
            // null object gives 0.
            return QString::number(quintptr(object));
        }
        return QString();
    }
}

CKTBMacroConditionParser::~CKTBMacroConditionParser() = default;

void CKTBMacroConditionParser::parse(const QString &text, IKXPQueryVarDataTypeEvent *varTypeContext,
                                     IKXPQueryConstValueEvent *constContext)
{
    // Cleared before the base parse, so that a parse that throws leaves no pointers to earlier
    // references behind.
    m_params.clear();
    CKTBParser::parse(text, varTypeContext, constContext);
    numberParams();
}

void CKTBMacroConditionParser::numberParams()
{
    m_params.clear();
    for (int32_t i = 0; i < refInfoCount(); ++i) {
        CKTBRefVarInfo *ref = refVarInfos(i);
        if (ref->kind() != rkParam)
            continue;
        auto *param = static_cast<CKTBRefParamInfo *>(ref);
        // The index is the number of parameters found so far: for field, parameter, field,
        // parameter the two parameters get 0 and 1.
        param->setParamIndex(int32_t(m_params.size()));
        m_params.push_back(param);
    }
}

CKTBParser *CKTBMacroConditionParser::clone()
{
    // The cast requires the base clone to return an object of this class. The copy must number its
    // own references, while the value array and the variable register are shared with the
    // original.
    auto *copy = static_cast<CKTBMacroConditionParser *>(CKTBConditionParser::clone());
    copy->numberParams();
    copy->m_variableRegister = m_variableRegister;
    copy->setParamValues(m_paramValues);
    return copy;
}

void CKTBMacroConditionParser::setParamValues(void *const *values)
{
    // Each normalised parser reads its own m_paramValues, so the pointer is set on all of them. A
    // link of another class is stepped over without ending the walk.
    for (CKTBConditionParser *p = this; p; p = p->normalisedParser())
        if (auto *macro = dynamic_cast<CKTBMacroConditionParser *>(p))
            macro->m_paramValues = values;
}

// A slot points at the value, except for Boolean, where the pointer itself is the value: null is
// Null, 2 is True and any other number is False. Callers must have checked that m_paramValues is
// set.
bool CKTBMacroConditionParser::takeParamValue(IKXPVarNode *node, CKTBRefParamInfo *param)
{
    const int32_t index = param->paramIndex();
    if (index < 0 || index >= paramCount())
        return false;
    void *entry = m_paramValues[index];
    const uint8_t type = node->dataType();
    // The type is checked before the null entry, so an unsupported type returns false even when
    // its slot is empty.
    switch (type) {
    case edtInteger: case edtFloat: case edtDateTime: case edtString: case edtBoolean:
    case edtInt64: case edtUInt64: case edtGUID: break;
    default: return false;
    }
    if (!entry) {
        node->setIsNull(true);
        return true;
    }
    switch (type) {
    case edtInteger: node->setAsInteger(*static_cast<const int32_t *>(entry)); break;
    case edtFloat:
    case edtDateTime: node->setAsFloat(*static_cast<const double *>(entry)); break;
    case edtString: node->setAsString(*static_cast<const QString *>(entry)); break;
    case edtBoolean: node->setAsBoolean(quintptr(entry) == 2); break;
    case edtInt64: node->setAsInt64(*static_cast<const int64_t *>(entry)); break;
    case edtUInt64: node->setAsUInt64(*static_cast<const uint64_t *>(entry)); break;
    default: node->setAsGUID(*static_cast<const GUID *>(entry)); break;
    }
    return true;
}

void CKTBMacroConditionParser::queryVarValue(IKXPVarNode *node, void *context)
{
    CKTBRefVarInfo *ref = nodeRef(node);
    if (ref && ref->kind() == rkParam && m_paramValues) {
        takeParamValue(node, static_cast<CKTBRefParamInfo *>(ref));
        return;
    }
    CKTBParser::queryVarValue(node, context);
}

void CKTBMacroConditionParser::translateToken(IKXPNode *node, QString &token, int32_t argument)
{
    CKTBRefVarInfo *ref = nodeRef(node);
    if (!ref)
        return;
    if (ref->kind() == rkVariable) {
        auto *variableRef = static_cast<CKTBRefVarInfo *>(ref);
        // A variable that is not in the register, or a missing register, leaves the token as it
        // came in.
        CKTBVariable *variable = m_variableRegister ? m_variableRegister->find(variableRef->name()) : nullptr;
        // A field part of a record variable is written by the record layer; it keeps its token here.
        if (variable && static_cast<CKTBRefVariableInfo *>(ref)->fieldPart().isEmpty()) {
            IKXPData *value = variable->valueObj();
            token = (value && value->isNull()) ? QStringLiteral("Null") : macroLiteralText(value, variable->dataType());
        }
        return;
    }
    if (ref->kind() == rkParam && m_paramValues) {
        auto *var = dynamic_cast<IKXPVarNode *>(node);
        if (!var || !takeParamValue(var, static_cast<CKTBRefParamInfo *>(ref)))
            return;
        if (var->isNull()) {
            token = QStringLiteral("Null");
            return;
        }
        IKXPData *value = var->data();
        token = macroLiteralText(value, var->dataType());
        // Gives back the reference obtained from data(), once the text has been built from it.
        if (value)
            value->Release();
        return;
    }
    CKTBParser::translateToken(node, token, argument);
    // Only tokens written by the base class are put in upper case. Literals returned earlier, so a
    // string value keeps its case.
    token = token.toUpper();
}
