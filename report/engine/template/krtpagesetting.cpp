#include "krtpagesetting.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>

namespace {

const QString kPsOrientation = QStringLiteral("Orientation");
const QString kPsLeft = QStringLiteral("PageMarginLeft");
const QString kPsTop = QStringLiteral("PageMarginTop");
const QString kPsRight = QStringLiteral("PageMarginRight");
const QString kPsBottom = QStringLiteral("PageMarginBottom");
const QString kPsPaperNum = QStringLiteral("PaperNum");
const QString kPsPaperWidth = QStringLiteral("PaperWidth");
const QString kPsPaperHeight = QStringLiteral("PaperHeight");
const QString kPsBindLineSpace = QStringLiteral("BindLineSpace");
const QString kPsBindSide = QStringLiteral("BindSide");
const QString kPsSym = QStringLiteral("SymPageMargin");
const QString kWmBackImage = QStringLiteral("BackImage");
const QString kWmBackText = QStringLiteral("BackText");
const QString kWmValue = QStringLiteral("Value");
const QString kWmImageStyle = QStringLiteral("ImageStyle");
const QString kWmImageOpacity = QStringLiteral("ImageOpacity");
const QString kWmFontName = QStringLiteral("FontName");
const QString kWmFontSize = QStringLiteral("FontSize");
const QString kWmFontColor = QStringLiteral("FontColor");
const QString kWmOrientation = QStringLiteral("m_fontOrientation");
const QString kWmTextOpacity = QStringLiteral("TextOpacity");

int psNumber(const std::function<QString(const QString &)> &value, const QString &name)
{
    return value(name).trimmed().toInt();
}

} // namespace

HRESULT CKRTPageSetting::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTPageSetting::saveToXMLNode(QDomElement &e)
{
    e.setAttribute(kPsOrientation, QString::number(int(m_orientation)));
    e.setAttribute(kPsLeft, QString::number(m_leftMargin));
    e.setAttribute(kPsTop, QString::number(m_topMargin));
    e.setAttribute(kPsRight, QString::number(m_rightMargin));
    e.setAttribute(kPsBottom, QString::number(m_bottomMargin));
    e.setAttribute(kPsPaperNum, QString::number(m_paperNum));
    e.setAttribute(kPsPaperWidth, QString::number(m_paperWidth));
    e.setAttribute(kPsPaperHeight, QString::number(m_paperHeight));
    e.setAttribute(kPsBindLineSpace, QString::number(m_bindLineSpace));
    e.setAttribute(kPsBindSide, QString::number(int(m_bindSide)));
    e.setAttribute(kPsSym, m_symPageMargin ? QStringLiteral("True") : QStringLiteral("False"));
}

void CKRTPageSetting::loadFromXMLNode(const QDomElement &e)
{
    loadFromAttributes([&](const QString &name) { return e.attribute(name); });
}

void CKRTPageSetting::loadFromAttributes(const std::function<QString(const QString &)> &e)
{
    m_orientation = KRTPrinterOrientation(psNumber(e, kPsOrientation));
    m_leftMargin = psNumber(e, kPsLeft);
    m_topMargin = psNumber(e, kPsTop);
    m_rightMargin = psNumber(e, kPsRight);
    m_bottomMargin = psNumber(e, kPsBottom);
    m_paperNum = psNumber(e, kPsPaperNum);
    m_paperWidth = psNumber(e, kPsPaperWidth);
    m_paperHeight = psNumber(e, kPsPaperHeight);
    m_bindLineSpace = psNumber(e, kPsBindLineSpace);
    m_bindSide = KRTBindSideType(psNumber(e, kPsBindSide));
    m_symPageMargin = e(kPsSym).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

HRESULT CKRTWaterMark::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTWaterMark) {
        *out = static_cast<IKRTWaterMark *>(this);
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

void CKRTWaterMark::assign(const CKRTWaterMark &other)
{
    m_backImage = other.m_backImage;
    m_backImageOpacity = other.m_backImageOpacity;
    m_backImageStyle = other.m_backImageStyle;
    m_text = other.m_text;
    m_fontSize = other.m_fontSize;
    m_fontColor = other.m_fontColor;
    m_fontName = other.m_fontName;
    m_fontOrientation = other.m_fontOrientation;
    m_textOpacity = other.m_textOpacity;
}

void CKRTWaterMark::saveToXMLNode(QDomElement &root)
{
    if (!m_backImage.isEmpty()) {
        QDomElement e = addChild(root, kWmBackImage);
        e.setAttribute(kWmValue, m_backImage);
        if (m_backImageStyle != 0)
            e.setAttribute(kWmImageStyle, QString::number(int(m_backImageStyle)));
        if (m_backImageOpacity != 50)
            e.setAttribute(kWmImageOpacity, QString::number(m_backImageOpacity));
    }
    if (!m_text.isEmpty()) {
        QDomElement e = addChild(root, kWmBackText);
        e.setAttribute(kWmValue, m_text);
        if (m_fontName != QLatin1String("Simsun"))
            e.setAttribute(kWmFontName, m_fontName);
        if (m_fontSize != 100)
            e.setAttribute(kWmFontSize, QString::number(m_fontSize));
        if (m_fontColor != defaultFontColor)
            e.setAttribute(kWmFontColor, QString::number(turnRgb(m_fontColor)));
        if (m_fontOrientation != 45)
            e.setAttribute(kWmOrientation, QString::number(m_fontOrientation));
        if (m_textOpacity != 40)
            e.setAttribute(kWmTextOpacity, QString::number(m_textOpacity));
    }
}

void CKRTWaterMark::loadFromXMLNode(const QDomElement &root)
{
    const QDomElement image = findChildNode(root, kWmBackImage);
    if (!image.isNull()) {
        m_backImage = image.attribute(kWmValue);
        m_backImageStyle = KRTPictureStyle(image.hasAttribute(kWmImageStyle) ? readIntFromXMLAttr(image, kWmImageStyle, 0) : 0);
        m_backImageOpacity = image.hasAttribute(kWmImageOpacity) ? readIntFromXMLAttr(image, kWmImageOpacity, 0) : 50;
    }
    const QDomElement text = findChildNode(root, kWmBackText);
    if (!text.isNull()) {
        m_text = text.attribute(kWmValue);
        if (text.hasAttribute(kWmFontName))
            m_fontName = text.attribute(kWmFontName);
        if (text.hasAttribute(kWmFontSize))
            m_fontSize = readIntFromXMLAttr(text, kWmFontSize, 0);
        // Written through the byte swap, so read back through it: the colour survives a round
        // trip instead of trading its red and blue. The swap drops the alpha byte; colours are
        // opaque.
        if (text.hasAttribute(kWmFontColor))
            m_fontColor = 0xFF000000u | turnRgb(text.attribute(kWmFontColor).trimmed().toUInt());
        if (text.hasAttribute(kWmOrientation))
            m_fontOrientation = readIntFromXMLAttr(text, kWmOrientation, 0);
        if (text.hasAttribute(kWmTextOpacity))
            m_textOpacity = readIntFromXMLAttr(text, kWmTextOpacity, 0);
    }
}
