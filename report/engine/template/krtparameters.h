/*
 * Holds the values a report run starts from: CKRTParameter wraps one CKRTValueObject and adds a
 * name, prompt, default text, length and types, while CKRTParameters keeps parameters in order and
 * finds them by index or name. The typed getters and setters pass straight through to the wrapped
 * value, so conversion between types is that object's work. Descriptive fields sit beside the
 * value and are changed separately from it. Both classes read and write themselves as XML, and the
 * list also offers its XML as a string.
 */
#pragma once
// Report parameters: named, typed values supplied before a report runs and read by expressions,
// kept in a list whose names are unique ignoring letter case.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtvalueobject.h"
#include <QDomElement>
#include <QString>
#include <vector>

// One object answers for three roles: the parameter itself, its XML form and a source of a data
// type. The last is why getDataType() and dataType() both exist and must keep returning the same
// member.
class CKRTParameter : public KNoRefInterfaceObject,
                      public IKRTParameter,
                      public IXMLPersistent,
                      public IKRTFunGetDataType {
public:
    CKRTParameter(const QString &name, KRTDataType type);
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool asBoolean() override { return m_value.asBoolean(); }
    double asDateTime() override { return m_value.asDateTime(); }
    double asFloat() override { return m_value.asFloat(); }
    int32_t asInteger() override { return m_value.asInteger(); }
    QString asString() override { return m_value.asString(); }
    QVariant asVariant() override { return m_value.asVariant(); }
    int32_t dataLength() override { return m_dataLength; }
    KRTDataType dataType() override { return m_dataType; }
    QString defaultValue() override { return m_defaultValue; }
    bool isAssign() override { return m_value.isAssign(); }
    QString name() override { return m_name; }
    QString prompt() override { return m_prompt; }
    void setAsBoolean(bool value) override { m_value.setAsBoolean(value); }
    void setAsDateTime(double value) override { m_value.setAsDateTime(value); }
    void setAsFloat(double value) override { m_value.setAsFloat(value); }
    void setAsInteger(int32_t value) override { m_value.setAsInteger(value); }
    void setAsString(const QString &value) override { m_value.setAsString(value); }
    void setAsVariant(const QVariant &value) override { m_value.setAsVariant(value); }
    void setDataLength(int32_t length) override { m_dataLength = length; }
    // Changes only the declared type. The value already held in m_value is not converted here, so
    // asVariant() still answers from what was stored before.
    void setDataType(KRTDataType type) override { m_dataType = type; }
    void setDefaultValue(const QString &text) override;
    void setName(const QString &name) override { m_name = name; }
    void setPrompt(const QString &prompt) override { m_prompt = prompt; }

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;
    KRTDataType getDataType() override { return m_dataType; }

    int32_t designDataType() const { return m_designDataType; }
    void setDesignDataType(int32_t type) { m_designDataType = type; }
    // Points into this parameter, so the pointer must not outlive it and must not be deleted.
    CKRTValueObject *valueObj() { return &m_value; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
    int32_t m_dataLength = 0;
    int32_t m_designDataType = 1;
    KRTDataType m_dataType;
    QString m_defaultValue;
    QString m_prompt;
    CKRTValueObject m_value;
};

class CKRTParameters : public KInterfaceObject, public IKRTParameters, public IXMLPersistent {
public:
    CKRTParameters() = default;
    ~CKRTParameters() override;
    // The list holds raw pointers, and a memberwise copy would leave two lists referring to the
    // same parameters.
    CKRTParameters(const CKRTParameters &) = delete;
    CKRTParameters &operator=(const CKRTParameters &) = delete;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTParameter *add(const QString &name, KRTDataType type) override;
    int32_t count() override { return int32_t(m_items.size()); }
    // at() checks the bound: an index past the end throws std::out_of_range, and so does -1,
    // because the cast to size_t turns it into a huge number.
    IKRTParameter *item(int32_t index) override { return m_items.at(size_t(index)); }
    IKRTParameter *itemByName(const QString &name) override;
    int32_t indexOf(const QString &name) override;
    void clear() override;
    void Delete(int32_t index) override;
    QString xML() override;
    void setXML(const QString &text) override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    CKRTParameter *itemObj(int index) const { return m_items.at(size_t(index)); }
    CKRTParameter *itemByNameObj(const QString &name);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    std::vector<CKRTParameter *> m_items;
};
