#pragma once
// Expression values that store nothing of their own: a provider value reads a field, macro,
// rule or evaluator of the model at every access, and a provider list value forwards to an
// inner list and answers scalar reads with an aggregate of its items.
#include "kxpdata.h"
#include <cstddef>
#include <cstdint>
#include <typeinfo>

struct IKTBProvider;

// How many provider classes setAsInterface has looked up in the loaded images so far; each class
// is looked up once.
uint64_t ktbProviderClassChecks();

// The pointer given to setAsPointer (and answered by asPointer) is the provider's engine object
// (KInterfaceObject *). setAsInterface takes any interface part of it. An object that is no
// provider leaves the value unbound.
class CKXPProviderData : public CKXPCustomData {
public:
    CKXPProviderData() = default;
    ~CKXPProviderData() override;

    // The bound provider, without a reference; null while unbound.
    IKTBProvider *provider() const { return m_provider; }

    // IKXPData
    void clearData() override;
    uint8_t dataType() override { return edtUnknown; }
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    GUID asGUID() override;
    bool asBoolean() override;
    void *asPointer() override;
    void setAsPointer(void *value) override;
    void setAsInterface(IUnknown *value) override;
    QVariant asVariant() override;
    bool isNull() override;
    bool isInvalid() override;

    IUnknown *asInterfaceObj() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPProviderData; }

protected:
    void bindObject(KInterfaceObject *object);
    // object and its provider part, or null.
    void bindResolved(KInterfaceObject *object, IKTBProvider *provider);
    // The flags of a value just bound.
    void finishBinding();
    // Invalid: raises 81; null: false (the caller returns its default); else true.
    bool readable();

private:
    KInterfaceObject *m_object = nullptr; // one reference while bound
    IKTBProvider *m_provider = nullptr;  // the provider part of m_object
    // The last provider class of this library given to setAsInterface and where its engine
    // object and provider parts lie from an object's start.
    const std::type_info *m_castType = nullptr;
    std::ptrdiff_t m_objectAt = 0;
    std::ptrdiff_t m_providerAt = 0;
};

#define K_DECLARE_PROVIDER_DATA(Class, Base, Code)                                                 \
    class Class : public Base {                                                                   \
    public:                                                                                       \
        uint8_t dataType() override { return Code; }                                              \
        CKXPCustomData *createNewData() override { return new Class; }                            \
    };

K_DECLARE_PROVIDER_DATA(CKXPIProviderData, CKXPProviderData, edtIntegerProvider)
K_DECLARE_PROVIDER_DATA(CKXPFProviderData, CKXPProviderData, edtFloatProvider)
K_DECLARE_PROVIDER_DATA(CKXPSProviderData, CKXPProviderData, edtStringProvider)
K_DECLARE_PROVIDER_DATA(CKXPBProviderData, CKXPProviderData, edtBooleanProvider)
K_DECLARE_PROVIDER_DATA(CKXPDProviderData, CKXPProviderData, edtDateTimeProvider)
K_DECLARE_PROVIDER_DATA(CKXPInt64ProviderData, CKXPProviderData, edtInt64Provider)
K_DECLARE_PROVIDER_DATA(CKXPBlobProviderData, CKXPProviderData, edtBlobProvider)
K_DECLARE_PROVIDER_DATA(CKXPGUIDProviderData, CKXPProviderData, edtGUIDProvider)
K_DECLARE_PROVIDER_DATA(CKXPUInt64ProviderData, CKXPProviderData, edtUInt64Provider)

// Whether a type code is one of the provider value types (30 to 38).
inline bool ktbIsProviderDataType(uint8_t code) { return code >= edtIntegerProvider && code <= edtUInt64Provider; }
inline bool ktbIsProviderListType(uint8_t code)
{
    return code >= edtIntegerProviderList && code <= edtUInt64ProviderList;
}
// The provider behind a value: a provider value's provider, else null.
IKTBProvider *ktbProviderOfData(IKXPData *value);

// The inner list is an engine object offering IKXPListData (setAsPointer takes its
// KInterfaceObject *, setAsInterface any interface part). The scalar reads use only this value's
// own invalid and null flags; list operations are forwarded whatever the flags say.
class CKXPProviderListData : public CKXPCustomData, public IKXPListData {
public:
    CKXPProviderListData() = default;
    ~CKXPProviderListData() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKXPData
    void clearData() override;
    uint8_t dataType() override { return edtUnknown; }
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    GUID asGUID() override;
    void *asPointer() override { return m_object; }
    void setAsPointer(void *value) override;
    void setAsInterface(IUnknown *value) override;
    QVariant asVariant() override;
    bool isList() override { return true; }

    IUnknown *asInterfaceObj() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPProviderListData; }

    // IKXPListData: forwarded to the inner list
    void add(const QVariant &item) override { inner()->add(item); }
    void clear() override { inner()->clear(); }
    void sort(bool ascending) override { inner()->sort(ascending); }
    void copyFrom(IKXPListData *source, int32_t start, int32_t count) override { inner()->copyFrom(source, start, count); }
    bool contains(const QVariant &item) override { return inner()->contains(item); }
    int32_t count() override { return inner()->count(); }
    bool nullValues(int32_t index) override { return inner()->nullValues(index); }
    bool invalidValues(int32_t index) override { return inner()->invalidValues(index); }
    int32_t integerValues(int32_t index) override { return inner()->integerValues(index); }
    int64_t int64Values(int32_t index) override { return inner()->int64Values(index); }
    uint64_t uint64Values(int32_t index) override { return inner()->uint64Values(index); }
    GUID guidValues(int32_t index) override { return inner()->guidValues(index); }
    double floatValues(int32_t index) override { return inner()->floatValues(index); }
    QString stringValues(int32_t index) override { return inner()->stringValues(index); }
    bool booleanValues(int32_t index) override { return inner()->booleanValues(index); }
    void *pointerValues(int32_t index) override { return inner()->pointerValues(index); }
    IUnknown *interfaceValues(int32_t index) override { return inner()->interfaceValues(index); }
    QVariant variantValues(int32_t index) override { return inner()->variantValues(index); }
    bool sorted() override { return inner()->sorted(); }
    void setSorted(bool value) override { inner()->setSorted(value); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // The inner list; raises when none is bound.
    IKXPListData *inner();
    void bindObject(KInterfaceObject *object);
    bool readable();
    // Whether an item counts in the aggregates.
    bool itemSkipped(int32_t index);

private:
    KInterfaceObject *m_object = nullptr; // one reference
    IKXPListData *m_list = nullptr;       // the list part of m_object
};

K_DECLARE_PROVIDER_DATA(CKXPIProviderListData, CKXPProviderListData, edtIntegerProviderList)
K_DECLARE_PROVIDER_DATA(CKXPFProviderListData, CKXPProviderListData, edtFloatProviderList)
K_DECLARE_PROVIDER_DATA(CKXPSProviderListData, CKXPProviderListData, edtStringProviderList)
K_DECLARE_PROVIDER_DATA(CKXPBProviderListData, CKXPProviderListData, edtBooleanProviderList)
K_DECLARE_PROVIDER_DATA(CKXPDProviderListData, CKXPProviderListData, edtDateTimeProviderList)
K_DECLARE_PROVIDER_DATA(CKXPInt64ProviderListData, CKXPProviderListData, edtInt64ProviderList)
K_DECLARE_PROVIDER_DATA(CKXPBlobProviderListData, CKXPProviderListData, edtBlobProviderList)
K_DECLARE_PROVIDER_DATA(CKXPGUIDProviderListData, CKXPProviderListData, edtGUIDProviderList)
K_DECLARE_PROVIDER_DATA(CKXPUInt64ProviderListData, CKXPProviderListData, edtUInt64ProviderList)

#undef K_DECLARE_PROVIDER_DATA
