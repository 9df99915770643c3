/*
 * Stores the edit settings of a cell as XML attributes and recreates the right class from them.
 * The style number picks the class in createCellEditStyleInfo, and loadCellEditStyleInfo then lets
 * the new object read its own attributes.
 */
#include "krtcelleditstyle.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>

namespace {

const QString kCesStyle = QStringLiteral("CellEditStyle");
const QString kCesSavedTable = QStringLiteral("SavedTable");
const QString kCesSavedField = QStringLiteral("SavedField");
const QString kCesDisplayExpr = QStringLiteral("DisplayExpr");
const QString kCesValueExpr = QStringLiteral("ValueExpr");

} // namespace

HRESULT CKRTCellEditStyleInfo::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTCellEditStyleInfo) {
        *out = static_cast<IKRTCellEditStyleInfo *>(this);
        // The caller receives a reference of its own and has to release it.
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

void CKRTCellEditStyleInfo::loadFromXMLNode(const QDomElement &element)
{
    m_style = KRTCellEditStyle(readIntFromXMLAttr(element, kCesStyle, 0));
    m_savedTable = readStrFromXMLAttr(element, kCesSavedTable, QString());
    m_savedField = readStrFromXMLAttr(element, kCesSavedField, QString());
}

void CKRTCellEditStyleInfo::saveToXMLNode(QDomElement &element)
{
    writeIntToXMLAttr(element, kCesStyle, m_style, 0);
    writeStrToXMLAttr(element, kCesSavedTable, m_savedTable, QString());
    writeStrToXMLAttr(element, kCesSavedField, m_savedField, QString());
}

void CKRTDropDownListCESInfo::loadFromXMLNode(const QDomElement &element)
{
    // The base reads the style and the save target that all infos share; this class adds its two
    // expressions.
    CKRTCellEditStyleInfo::loadFromXMLNode(element);
    m_displayExpr = readStrFromXMLAttr(element, kCesDisplayExpr, QString());
    m_valueExpr = readStrFromXMLAttr(element, kCesValueExpr, QString());
}

void CKRTDropDownListCESInfo::saveToXMLNode(QDomElement &element)
{
    CKRTCellEditStyleInfo::saveToXMLNode(element);
    writeStrToXMLAttr(element, kCesDisplayExpr, m_displayExpr, QString());
    writeStrToXMLAttr(element, kCesValueExpr, m_valueExpr, QString());
}

CKRTCellEditStyleInfo *createCellEditStyleInfo(int style)
{
    CKRTCellEditStyleInfo *info = nullptr;
    // The drop-down style is tested before the range, since it needs its own class. Any other
    // value outside 2 to 6 gives null.
    if (style == cesDropDownList)
        info = new CKRTDropDownListCESInfo;
    else if (style >= 2 && style <= 6)
        info = new CKRTSimpleCESInfo;
    if (info)
        info->setCellEditStyle(KRTCellEditStyle(style));
    return info;
}

CKRTCellEditStyleInfo *loadCellEditStyleInfo(const QDomElement &element)
{
    // A missing attribute counts as style 0. The style is read here to choose the class and again
    // by the object's own load.
    CKRTCellEditStyleInfo *info = createCellEditStyleInfo(readIntFromXMLAttr(element, kCesStyle, 0));
    if (info) {
        try {
            info->loadFromXMLNode(element);
        } catch (...) {
            // The count is still 0 and nobody else holds the object, so it is deleted directly.
            delete info;
            throw;
        }
    }
    return info;
}
