#include "krtoptions.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <stdexcept>

namespace {

enum KRTOptionKind { optBoolKind, optIntKind };

struct KRTOptionDef {
    const char *key;
    KRTOptionKind kind;
    int value;
    bool applied;
};

// In KRTOptionType order. Two options keep the value a new option starts with.
const KRTOptionDef kKRTOptionDefs[CKRTMetaDataOptions::optionCount] = {
    {"FullPaper", optBoolKind, 0, true},
    {"CellAutoFit", optBoolKind, 0, false},
    {"MultiColumns", optBoolKind, 0, true},
    {"VertDivide", optBoolKind, 1, true},
    {"HorzDivide", optBoolKind, 1, true},
    {"NumericAutoWrap", optBoolKind, 1, true},
    {"EnableNullCellData", optBoolKind, 0, true},
    {"ZeroAsEmptyText", optBoolKind, 0, true},
    {"AllowRePrint", optBoolKind, 0, true},
    {"ColumnSpace", optIntKind, 0, false},
    {"BodyLeftLineWidth", optIntKind, 2, true},
    {"BodyTopLineWidth", optIntKind, 2, true},
    {"BodyRightLineWidth", optIntKind, 2, true},
    {"BodyBottomLineWidth", optIntKind, 2, true},
    {"RemainSpaceType", optIntKind, 0, true},
    {"BodyLineColor", optIntKind, int(0xFF000000u), true},
    {"FullPaperWithOutFormat", optBoolKind, 0, true},
    {"AllowNullFormat", optBoolKind, 0, true},
    {"AutoFitToPage", optIntKind, 0, true},
    {"PrintBlack", optBoolKind, 0, true},
    {"AutoCalcMasterRecord", optBoolKind, 0, true},
    {"PrintTree", optBoolKind, 1, true},
    {"AutoFitLastPage", optBoolKind, 0, true},
    {"CanTreeCollapse", optBoolKind, 0, true},
    {"CanColRowSizing", optBoolKind, 0, true},
    {"ChangeMetaData", optBoolKind, 1, true},
    {"DrawTextOptimize", optBoolKind, 1, true},
};

} // namespace

CKRTOption::~CKRTOption() = default;

HRESULT CKRTOption::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTOption) {
        *out = static_cast<IKRTOption *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

QString CKRTBoolOption::asString() { return boolToStr(m_value, true); }
void CKRTBoolOption::setAsString(const QString &value) { m_value = sameStr(value, QStringLiteral("True")); }

QString CKRTIntOption::asString() { return intToStr(m_value); }
void CKRTIntOption::setAsString(const QString &value) { m_value = strToIntDef(value, 0); }

CKRTOptions::~CKRTOptions() = default;

CKRTMetaDataOptions::CKRTMetaDataOptions() { CKRTMetaDataOptions::createOptions(); }

CKRTMetaDataOptions::~CKRTMetaDataOptions() = default;

HRESULT CKRTMetaDataOptions::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTOptions) {
        *out = static_cast<IKRTOptions *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return CKRTOptions::_QueryInterface(iid, out);
}

void CKRTMetaDataOptions::createOptions()
{
    m_options.clear();
    m_options.reserve(optionCount);
    for (const KRTOptionDef &def : kKRTOptionDefs) {
        std::unique_ptr<CKRTOption> option;
        if (def.kind == optBoolKind)
            option.reset(new CKRTBoolOption);
        else
            option.reset(new CKRTIntOption);
        if (def.applied) {
            if (def.kind == optBoolKind)
                option->setAsBoolean(def.value != 0);
            else
                option->setAsInteger(def.value);
        }
        m_options.push_back(std::move(option));
    }
}

CKRTOption *CKRTMetaDataOptions::optionObj(int index) const
{
    if (index < 0 || size_t(index) >= m_options.size())
        throw std::out_of_range("option index out of range");
    return m_options[size_t(index)].get();
}

QString CKRTMetaDataOptions::key(int index)
{
    if (index < 0 || index >= optionCount)
        throw std::out_of_range("option index out of range");
    return QString::fromLatin1(kKRTOptionDefs[index].key);
}

void CKRTMetaDataOptions::loadFromXMLNode(const QDomElement &element)
{
    for (int i = 0; i < optionCount; ++i) {
        const QString name = key(i);
        if (element.hasAttribute(name))
            m_options[size_t(i)]->setAsString(element.attribute(name));
    }
}

void CKRTMetaDataOptions::saveToXMLNode(QDomElement &element)
{
    for (int i = 0; i < optionCount; ++i)
        writeStrToXMLAttr(element, key(i), m_options[size_t(i)]->asString(), QString());
}
