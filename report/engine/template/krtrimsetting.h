#pragma once
// Rims: borders around rectangular blocks of produced cells, each with its own line width per
// side. The template keeps an ordered list of them; report generation asks the list which side
// of which cell takes which width.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QRect>
#include <QString>
#include <vector>

class QDomElement;

class CKRTRimOption : public KInterfaceObject, public IKRTRimOption, public IXMLPersistent {
public:
    CKRTRimOption() = default;
    ~CKRTRimOption() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTRimOption *clone() override;
    uint8_t bottom() override { return m_bottom; }
    uint8_t left() override { return m_left; }
    void range(QRect &rect) override;
    uint8_t right() override { return m_right; }
    uint8_t top() override { return m_top; }
    QString caption() override { return m_caption; }
    bool enabled() override { return m_enabled; }
    void setBottom(uint8_t value) override { m_bottom = value; }
    void setLeft(uint8_t value) override { m_left = value; }
    // A left or top bound below 1 is stored as 1.
    void setRange(const QRect &rect) override;
    void setRight(uint8_t value) override { m_right = value; }
    void setTop(uint8_t value) override { m_top = value; }
    void setCaption(const QString &value) override { m_caption = value; }
    void setEnabled(bool value) override { m_enabled = value; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // Bounds as stored, inclusive.
    int rangeLeft() const { return m_rangeLeft; }
    int rangeTop() const { return m_rangeTop; }
    int rangeRight() const { return m_rangeRight; }
    int rangeBottom() const { return m_rangeBottom; }
    bool contains(int col, int row) const
    {
        return col >= m_rangeLeft && col <= m_rangeRight && row >= m_rangeTop && row <= m_rangeBottom;
    }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    int m_rangeLeft = 1;
    int m_rangeTop = 1;
    int m_rangeRight = 2147483647;
    int m_rangeBottom = 2147483647;
    uint8_t m_left = 2;
    uint8_t m_top = 2;
    uint8_t m_right = 2;
    uint8_t m_bottom = 2;
    bool m_enabled = true;
    QString m_caption;
};

class CKRTRimSetting : public KInterfaceObject, public IKRTRimSetting, public IXMLPersistent {
public:
    CKRTRimSetting() = default;
    ~CKRTRimSetting() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTRimSetting *clone() override;
    int32_t count() override { return int32_t(m_options.size()); }
    // A position outside the list raises std::out_of_range.
    IKRTRimOption *items(int32_t index) override;
    // The option must be a CKRTRimOption; anything else raises std::invalid_argument.
    int32_t addRimOption(IKRTRimOption *option) override;
    IKRTRimOption *newRimOption() override { return addNewRimOption(); }
    int32_t removeRimOption(IKRTRimOption *option) override;
    // With no cell per row the cells come back as given.
    KRTCellRims calcCellRims(const KRTCellRims &cells, int32_t cellsPerRow) override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    CKRTRimOption *addNewRimOption();
    CKRTRimOption *optionObj(int index) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void clear();

    std::vector<CKRTRimOption *> m_options;
};
