#include "krtparameters.h"
#include "krtcomptr.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtfunctions.h"
#include "krttransfer.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <memory>

namespace {

const char *const kParamDuplicateName = "不允许添加已经存在的参数名称: %s";
const char *const kParamDeleteSystem = "不允许删除系统参数";
const char *const kParamBadXML = "参数列表不是完整的XML: %s";

} // namespace

CKRTParameter::CKRTParameter(const QString &name, KRTDataType type) : m_name(name), m_dataType(type)
{
    m_value.setSysMacro(this);
}

HRESULT CKRTParameter::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTParameter) {
        *out = static_cast<IKRTParameter *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTParameter::setDefaultValue(const QString &text)
{
    m_defaultValue = text;
    if (text.isEmpty())
        return;
    KComPtr<CKRTExprParser> parser(new CKRTExprParser);
    parser->setExpression(text);
    if (krt::dataTypeIsList(m_dataType))
        return;
    CKRTDataReader *reader = parser->evaluateText(QString());
    copyReaderToValueObject(reader, &m_value);
}

void CKRTParameter::saveToXMLNode(QDomElement &element)
{
    element.setAttribute(QStringLiteral("Name"), m_name);
    element.setAttribute(QStringLiteral("DesignDataType"), QString::number(m_designDataType));
    element.setAttribute(QStringLiteral("DataType"), QString::number(int(m_dataType)));
    element.setAttribute(QStringLiteral("Prompt"), m_prompt);
    element.setAttribute(QStringLiteral("DataLength"), QString::number(m_dataLength));
    element.setAttribute(QStringLiteral("DefaultValue"), m_defaultValue);
    if (!krt::dataTypeIsList(m_dataType) && m_value.isAssign())
        element.setAttribute(QStringLiteral("Value"), m_value.asString());
}

void CKRTParameter::loadFromXMLNode(const QDomElement &element)
{
    m_name = element.attribute(QStringLiteral("Name"));
    m_designDataType = element.attribute(QStringLiteral("DesignDataType")).toInt();
    m_dataType = KRTDataType(element.attribute(QStringLiteral("DataType")).toInt());
    m_prompt = element.attribute(QStringLiteral("Prompt"));
    m_dataLength = element.attribute(QStringLiteral("DataLength")).toInt();
    m_defaultValue = element.attribute(QStringLiteral("DefaultValue"));
    if (element.hasAttribute(QStringLiteral("Value")))
        m_value.setAsString(element.attribute(QStringLiteral("Value")));
}

CKRTParameters::~CKRTParameters() { clear(); }

HRESULT CKRTParameters::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTParameters) {
        *out = static_cast<IKRTParameters *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKRTParameter *CKRTParameters::add(const QString &name, KRTDataType type)
{
    if (indexOf(name) >= 0)
        krtErrorFmt(QString::fromUtf8(kParamDuplicateName), name);
    auto *parameter = new CKRTParameter(name, type);
    m_items.push_back(parameter);
    return parameter;
}

int32_t CKRTParameters::indexOf(const QString &name)
{
    for (int i = int(m_items.size()) - 1; i >= 0; --i)
        if (m_items[size_t(i)]->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

CKRTParameter *CKRTParameters::itemByNameObj(const QString &name)
{
    const int index = indexOf(name);
    return index < 0 ? nullptr : m_items[size_t(index)];
}

IKRTParameter *CKRTParameters::itemByName(const QString &name) { return itemByNameObj(name); }

void CKRTParameters::clear()
{
    while (!m_items.empty()) {
        delete m_items.back();
        m_items.pop_back();
    }
}

void CKRTParameters::Delete(int32_t index)
{
    if (index < 0 || index >= count())
        krtError(QString::fromUtf8(kParamDeleteSystem));
    delete m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
}

void CKRTParameters::saveToXMLNode(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    for (CKRTParameter *parameter : m_items) {
        QDomElement child = document.createElement(QStringLiteral("Parameter"));
        element.appendChild(child);
        parameter->saveToXMLNode(child);
    }
}

void CKRTParameters::loadFromXMLNode(const QDomElement &element)
{
    clear();
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement())
            continue;
        std::unique_ptr<CKRTParameter> parameter(new CKRTParameter(QString(), rdtDefault));
        parameter->loadFromXMLNode(node.toElement());
        m_items.push_back(parameter.release());
    }
}

QString CKRTParameters::xML()
{
    QDomDocument document;
    QDomElement root = document.createElement(QStringLiteral("Parameter"));
    document.appendChild(root);
    saveToXMLNode(root);
    return document.toString(1);
}

void CKRTParameters::setXML(const QString &text)
{
    if (text.isEmpty())
        return;
    // A text that does not parse leaves the list as it was.
    QDomDocument document;
    QString error;
    // The document parser recurses per level: nesting is checked before it builds anything.
    if (!checkXMLNesting(text, &error) || !document.setContent(withWideCharReferencesResolved(text), &error) || document.documentElement().isNull())
        krtErrorFmt(QString::fromUtf8(kParamBadXML), error);
    loadFromXMLNode(document.documentElement());
}
