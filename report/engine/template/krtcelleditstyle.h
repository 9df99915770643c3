#pragma once
// How an editable design cell is edited in the filled report, and where an edited value goes.
#include "ikrtformat.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>

class QDomElement;

class CKRTCellEditStyleInfo : public KInterfaceObject, public IKRTCellEditStyleInfo, public IXMLPersistent {
public:
    CKRTCellEditStyleInfo() = default;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    KRTCellEditStyle cellEditStyle() override { return m_style; }
    void setCellEditStyle(KRTCellEditStyle style) override { m_style = style; }
    QString savedField() override { return m_savedField; }
    QString savedTable() override { return m_savedTable; }
    void setSavedField(const QString &text) override { m_savedField = text; }
    void setSavedTable(const QString &text) override { m_savedTable = text; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    KRTCellEditStyle m_style = KRTCellEditStyle(0);
    QString m_savedTable;
    QString m_savedField;
};

class CKRTSimpleCESInfo : public CKRTCellEditStyleInfo {};

class CKRTDropDownListCESInfo : public CKRTCellEditStyleInfo, public IKRTDropDownListCESInfo {
public:
    K_FORWARD_IUNKNOWN(CKRTCellEditStyleInfo)
    QString displayExpr() override { return m_displayExpr; }
    QString valueExpr() override { return m_valueExpr; }
    void setDisplayExpr(const QString &text) override { m_displayExpr = text; }
    void setValueExpr(const QString &text) override { m_valueExpr = text; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

private:
    QString m_displayExpr;
    QString m_valueExpr;
};

// A new info for the style, or none for a style that needs no settings. Reference count 0.
CKRTCellEditStyleInfo *createCellEditStyleInfo(int style);
// The info an element describes ("CellEditStyle", then the info's own attributes), or none.
CKRTCellEditStyleInfo *loadCellEditStyleInfo(const QDomElement &element);
