#pragma once
// Base of every expression value: the four state flags, the defaults of IKXPData and the
// variant mapping by data type.
#include "kinterfaceobject.h"
#include "kxpinterfaces.h"
#include "ktbenums.h"

class QIODevice;

class CKXPCustomData : public KInterfaceObject, public IKXPData {
public:
    CKXPCustomData() = default;
    ~CKXPCustomData() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPData
    void assign(IKXPData *source) override;
    void clearData() override {}
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override;
    uint8_t dataType() override { return edtUnknown; }
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    void setAsFloat(double value) override;
    int32_t asInteger() override;
    void setAsInteger(int32_t value) override;
    int64_t asInt64() override;
    void setAsInt64(int64_t value) override;
    uint64_t asUInt64() override;
    void setAsUInt64(uint64_t value) override;
    GUID asGUID() override;
    void setAsGUID(const GUID &value) override;
    bool asBoolean() override;
    void setAsBoolean(bool value) override;
    void *asPointer() override;
    void setAsPointer(void *value) override;
    IUnknown *asInterface() override;
    void setAsInterface(IUnknown *value) override;
    QVariant asVariant() override;
    void setAsVariant(const QVariant &value) override;
    bool isNull() override { return m_null; }
    // Inline: set around every variable read and every result.
    void setIsNull(bool value) override
    {
        m_null = value;
        m_invalid = false;
        m_assigned = true;
    }
    bool isInvalid() override { return m_invalid; }
    void setIsInvalid(bool value) override
    {
        m_invalid = value;
        m_assigned = true;
    }
    bool isAssigned() override { return m_assigned; }
    void setIsAssigned(bool value) override { m_assigned = value; }
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override { m_ansiNulls = value; }
    bool isInterface() override { return false; }
    bool isList() override { return false; }
    void loadFromStream(IStream *) override {}
    void saveToStream(IStream *) override {}

    // Primary operations the value classes fill in.
    virtual void loadFromStream(QIODevice *) {}
    virtual void saveToStream(QIODevice *) {}
    virtual IUnknown *asInterfaceObj();
    virtual void assignObj(CKXPCustomData *source);
    virtual CKXPCustomData *clone();
    virtual CKXPCustomData *createNewData();
    virtual bool doCompareEqual(CKXPCustomData *) { return false; }
    // What another library's code is handed for this value: its own object behind a view of
    // one (kxpforeign.h), else this value.
    virtual IKXPData *foreignValue() { return this; }
    // Called after such code wrote into foreignValue.
    virtual void foreignValueChanged() {}

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void setFlags(bool invalid, bool null, bool assigned, bool ansiNulls)
    {
        m_invalid = invalid;
        m_null = null;
        m_assigned = assigned;
        m_ansiNulls = ansiNulls;
    }

private:
    bool m_invalid = false;
    bool m_null = true;
    bool m_assigned = true;
    bool m_ansiNulls = false;
};

// Raises "Fail to implement method[%s]" naming the operation.
[[noreturn]] void kxpNotImplemented(const char *operation);
