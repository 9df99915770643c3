#pragma once
// The template's paper, margins and binding, and the watermark printed on every page.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>
#include <functional>

class CKRTPageSetting : public KNoRefInterfaceObject, public IKRTPageSetting, public IXMLPersistent {
public:
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    int32_t bindLineSpace() override { return m_bindLineSpace; }
    KRTBindSideType bindSide() override { return m_bindSide; }
    int32_t bottomMargin() override { return m_bottomMargin; }
    int32_t leftMargin() override { return m_leftMargin; }
    KRTPrinterOrientation orientation() override { return m_orientation; }
    int32_t paperHeight() override { return m_paperHeight; }
    int32_t paperNum() override { return m_paperNum; }
    int32_t paperWidth() override { return m_paperWidth; }
    int32_t rightMargin() override { return m_rightMargin; }
    bool symPageMargin() override { return m_symPageMargin; }
    int32_t topMargin() override { return m_topMargin; }
    void setBindLineSpace(int32_t v) override { m_bindLineSpace = v; }
    void setBindSide(KRTBindSideType v) override { m_bindSide = v; }
    void setBottomMargin(int32_t v) override { m_bottomMargin = v; }
    void setLeftMargin(int32_t v) override { m_leftMargin = v; }
    void setOrientation(KRTPrinterOrientation v) override { m_orientation = v; }
    void setPaperHeight(int32_t v) override { m_paperHeight = v; }
    void setPaperNum(int32_t v) override { m_paperNum = v; }
    void setPaperWidth(int32_t v) override { m_paperWidth = v; }
    void setRightMargin(int32_t v) override { m_rightMargin = v; }
    void setSymPageMargin(bool v) override { m_symPageMargin = v; }
    void setTopMargin(int32_t v) override { m_topMargin = v; }

    // Every attribute is written; a missing or non-numeric one reads as 0.
    void loadFromXMLNode(const QDomElement &element) override;
    // The same from an element's attributes as value(name) gives them (empty when missing).
    void loadFromAttributes(const std::function<QString(const QString &)> &value);
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int32_t m_bindLineSpace = 0;
    KRTBindSideType m_bindSide = KRTBindSideType(0);
    KRTPrinterOrientation m_orientation = KRTPrinterOrientation(0);
    int32_t m_leftMargin = 150;
    int32_t m_topMargin = 150;
    int32_t m_rightMargin = 150;
    int32_t m_bottomMargin = 150;
    int32_t m_paperHeight = 2968;
    int32_t m_paperNum = 9;
    int32_t m_paperWidth = 2100;
    bool m_symPageMargin = false;
};

class CKRTWaterMark : public KInterfaceObject, public IKRTWaterMark, public IXMLPersistent {
public:
    static constexpr uint32_t defaultFontColor = 0xFFC0C0C0u;

    K_FORWARD_IUNKNOWN(KInterfaceObject)
    QString backImage() override { return m_backImage; }
    int32_t backImageOpacity() override { return m_backImageOpacity; }
    KRTPictureStyle backImagePictureStyle() override { return m_backImageStyle; }
    void setBackImage(const QString &v) override { m_backImage = v; }
    void setBackImageOpacity(int32_t v) override { m_backImageOpacity = v; }
    void setBackImagePictureStyle(KRTPictureStyle v) override { m_backImageStyle = v; }
    QString text() override { return m_text; }
    void setText(const QString &v) override { m_text = v; }
    int32_t fontSize() override { return m_fontSize; }
    void setFontSize(int32_t v) override { m_fontSize = v; }
    uint32_t fontColor() override { return m_fontColor; }
    void setFontColor(uint32_t v) override { m_fontColor = v; }
    QString fontName() override { return m_fontName; }
    void setFontName(const QString &v) override { m_fontName = v; }
    int32_t fontOrientation() override { return m_fontOrientation; }
    void setFontOrientation(int32_t v) override { m_fontOrientation = v; }
    int32_t textOpacity() override { return m_textOpacity; }
    void setTextOpacity(int32_t v) override { m_textOpacity = v; }

    // Takes every setting of the other watermark; the references held on this one stay.
    void assign(const CKRTWaterMark &other);

    // Works on the template's root element: "BackImage" and "BackText" children.
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_backImage;
    int32_t m_backImageOpacity = 50;
    KRTPictureStyle m_backImageStyle = KRTPictureStyle(0);
    QString m_text;
    int32_t m_fontSize = 100;
    uint32_t m_fontColor = defaultFontColor;
    QString m_fontName = QStringLiteral("Simsun");
    int32_t m_fontOrientation = 45;
    int32_t m_textOpacity = 40;
};
