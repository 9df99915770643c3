#pragma once
// The template's report-wide options. Every option reads and writes as a Boolean, an integer or
// a text whatever its own kind; the file keeps each as the text of one attribute of "Option".
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QString>
#include <memory>
#include <vector>

class QDomElement;

// An option without a value: it answers false, 0 and the empty text and ignores writes.
class CKRTOption : public KNoRefInterfaceObject, public IKRTOption {
public:
    CKRTOption() = default;
    ~CKRTOption() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool asBoolean() override { return false; }
    int32_t asInteger() override { return 0; }
    QString asString() override { return QString(); }
    void setAsBoolean(bool) override {}
    void setAsInteger(int32_t) override {}
    void setAsString(const QString &) override {}

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

class CKRTBoolOption : public CKRTOption {
public:
    bool asBoolean() override { return m_value; }
    int32_t asInteger() override { return m_value ? 1 : 0; }
    QString asString() override;
    void setAsBoolean(bool value) override { m_value = value; }
    void setAsInteger(int32_t value) override { m_value = value != 0; }
    void setAsString(const QString &value) override;

private:
    bool m_value = false;
};

class CKRTIntOption : public CKRTOption {
public:
    bool asBoolean() override { return m_value != 0; }
    int32_t asInteger() override { return m_value; }
    QString asString() override;
    void setAsBoolean(bool value) override { m_value = value ? 1 : 0; }
    void setAsInteger(int32_t value) override { m_value = value; }
    void setAsString(const QString &value) override;

private:
    int32_t m_value = 0;
};

class CKRTOptions : public KNoRefInterfaceObject {
public:
    CKRTOptions() = default;
    CKRTOptions(const CKRTOptions &) = delete;
    CKRTOptions &operator=(const CKRTOptions &) = delete;
    ~CKRTOptions() override;

    // Derived sets fill the list.
    virtual void createOptions() {}

protected:
    std::vector<std::unique_ptr<CKRTOption>> m_options;
};

class CKRTMetaDataOptions : public CKRTOptions, public IKRTOptions, public IXMLPersistent {
public:
    static constexpr int optionCount = 27;

    CKRTMetaDataOptions();
    ~CKRTMetaDataOptions() override;
    K_FORWARD_IUNKNOWN(CKRTOptions)

    int32_t count() override { return int32_t(m_options.size()); }
    // A type outside the list raises std::out_of_range.
    IKRTOption *items(KRTOptionType type) override { return optionObj(type); }
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    void createOptions() override;
    // The option itself; std::out_of_range outside 0..26.
    CKRTOption *optionObj(int index) const;
    // The attribute name of an option type.
    static QString key(int index);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};
