#pragma once
// Attribute sets: ordered lists of named boolean, integer or text settings that convert freely
// between the three kinds, persist as the attributes of one XML element and can be filled from
// a text of name=value pairs.
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>
#include <memory>
#include <vector>

// The bare attribute: the answer to a name a set does not hold. It stores no value.
class CKRTAttrib : public KNoRefInterfaceObject, public IKRTAttrib {
public:
    CKRTAttrib() = default;
    ~CKRTAttrib() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool asBoolean() override { return false; }
    double asFloat() override { return 0.0; }
    int32_t asInteger() override { return 0; }
    QString asString() override { return QStringLiteral(" "); }
    QString name() override { return m_name; }
    void setAsBoolean(bool) override {}
    void setAsFloat(double) override {}
    void setAsInteger(int32_t) override {}
    void setAsString(const QString &) override {}
    void setName(const QString &name) override { m_name = name; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
};

class CKRTBoolAttrib : public CKRTAttrib {
public:
    bool asBoolean() override { return m_value; }
    double asFloat() override { return m_value ? 1.0 : 0.0; }
    int32_t asInteger() override { return m_value ? 1 : 0; }
    QString asString() override;
    void setAsBoolean(bool value) override { m_value = value; }
    void setAsFloat(double value) override;
    void setAsInteger(int32_t value) override { m_value = value != 0; }
    void setAsString(const QString &value) override;

private:
    bool m_value = false;
};

class CKRTIntAttrib : public CKRTAttrib {
public:
    bool asBoolean() override { return m_value != 0; }
    double asFloat() override { return m_value; }
    int32_t asInteger() override { return m_value; }
    QString asString() override;
    void setAsBoolean(bool value) override { m_value = value ? 1 : 0; }
    void setAsFloat(double value) override;
    void setAsInteger(int32_t value) override { m_value = value; }
    void setAsString(const QString &value) override;

private:
    int32_t m_value = 0;
};

class CKRTStrAttrib : public CKRTAttrib {
public:
    bool asBoolean() override;
    double asFloat() override;
    int32_t asInteger() override;
    QString asString() override { return m_value; }
    void setAsBoolean(bool value) override;
    void setAsFloat(double value) override;
    void setAsInteger(int32_t value) override;
    void setAsString(const QString &value) override { m_value = value; }

private:
    QString m_value;
};

// Makes a new attribute of its class with an empty name.
class IKRTAttribClass {
public:
    virtual ~IKRTAttribClass() = default;
    virtual CKRTAttrib *create() const = 0;
};
class CKRTBoolAttribClass : public IKRTAttribClass {
public:
    CKRTAttrib *create() const override { return new CKRTBoolAttrib; }
};
class CKRTIntAttribClass : public IKRTAttribClass {
public:
    CKRTAttrib *create() const override { return new CKRTIntAttrib; }
};
class CKRTStrAttribClass : public IKRTAttribClass {
public:
    CKRTAttrib *create() const override { return new CKRTStrAttrib; }
};

class CKRTAttribs : public KNoRefInterfaceObject, public IKRTAttribs, public IXMLPersistent {
public:
    CKRTAttribs();
    CKRTAttribs(const CKRTAttribs &) = delete;
    CKRTAttribs &operator=(const CKRTAttribs &) = delete;
    ~CKRTAttribs() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    int32_t count() override { return int32_t(m_attribs.size()); }
    // An index outside the list raises std::out_of_range.
    IKRTAttrib *items(int32_t index) override;
    IKRTAttrib *itemsByName(const QString &name) override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // Destroys every attribute; a predefined set then recreates its own with their defaults.
    virtual void clear();

    // A bad index raises the report error of an access out of bounds.
    CKRTAttrib *attribObj(int index) const;
    bool boolValue(int index) const { return attribObj(index)->asBoolean(); }
    int intValue(int index) const { return attribObj(index)->asInteger(); }
    void setBoolValue(int index, bool value) { items(index)->setAsBoolean(value); }
    void setIntValue(int index, int value) { items(index)->setAsInteger(value); }
    int indexOf(const QString &name) const;
    CKRTAttrib *addBool(const QString &name, bool value);
    CKRTAttrib *addInt(const QString &name, int value);
    CKRTAttrib *addStr(const QString &name, const QString &text);
    void fromText(const QString &text);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    CKRTAttrib *ensure(const QString &name, const IKRTAttribClass &attribClass);

private:
    std::vector<std::unique_ptr<CKRTAttrib>> m_attribs;
    CKRTAttrib m_nullAttrib;
};

class CKRTPageAttribs : public CKRTAttribs {
public:
    CKRTPageAttribs();
    void clear() override;

private:
    void makeDefaults();
};

class CKRTPageContainerAttribs : public CKRTAttribs {
public:
    CKRTPageContainerAttribs();
    void clear() override;

private:
    void makeDefaults();
};

class CKRTPageBuilderAttribs : public CKRTAttribs {
public:
    CKRTPageBuilderAttribs();
    void clear() override;

private:
    void makeDefaults();
};

// The preview's options; what they hold comes with the preview.
class CKRTPreviewOptions : public CKRTAttribs {
};
