#pragma once
// The holder of one evaluation result, read through the report's reader and list faces and
// through the expression engine's own value faces. It holds no reference on the result: the
// owning parser sets and clears it.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "kxpinterfaces.h"

class CKRTDataReader : public KNoRefInterfaceObject,
                       public IKRTDataReader2,
                       public IKRTListData,
                       public IKXPData,
                       public IKXPListData {
public:
    explicit CKRTDataReader(IKXPData *data = nullptr) : m_data(data) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    // Reads shared by the report reader and the value face; without data they raise.
    bool asBoolean() override;
    double asDateTime() override;
    double asFloat() override;
    int32_t asInteger() override;
    QString asString() override;
    QVariant asVariant() override;
    KRTDataType krtDataType() override;
    bool isAssigned() override;
    bool isInvalid() override { return !m_data || m_data->isInvalid(); }
    bool isNull() override;
    void saveToStream(IStream *stream) override;
    IKXPData *data() override;

    // The list face: 0 items when the data is no list; item reads need a list.
    int32_t count() override;
    int32_t integerValues(int32_t index) override { return list()->integerValues(index); }
    double floatValues(int32_t index) override { return list()->floatValues(index); }
    QString stringValues(int32_t index) override { return list()->stringValues(index); }
    bool booleanValues(int32_t index) override { return list()->booleanValues(index); }

    // The rest of the value face forwards to the data.
    void assign(IKXPData *source) override { need()->assign(source); }
    void clearData() override { need()->clearData(); }
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override { return need()->isEqual(other, nullsNeverEqual); }
    uint8_t dataType() override { return need()->dataType(); }
    void setAsString(const QString &value) override { need()->setAsString(value); }
    void setAsFloat(double value) override { need()->setAsFloat(value); }
    void setAsInteger(int32_t value) override { need()->setAsInteger(value); }
    int64_t asInt64() override { return need()->asInt64(); }
    void setAsInt64(int64_t value) override { need()->setAsInt64(value); }
    uint64_t asUInt64() override { return need()->asUInt64(); }
    void setAsUInt64(uint64_t value) override { need()->setAsUInt64(value); }
    GUID asGUID() override { return need()->asGUID(); }
    void setAsGUID(const GUID &value) override { need()->setAsGUID(value); }
    void setAsBoolean(bool value) override { need()->setAsBoolean(value); }
    void *asPointer() override { return need()->asPointer(); }
    void setAsPointer(void *value) override { need()->setAsPointer(value); }
    IUnknown *asInterface() override { return need()->asInterface(); }
    void setAsInterface(IUnknown *value) override { need()->setAsInterface(value); }
    void setAsVariant(const QVariant &value) override { need()->setAsVariant(value); }
    void setIsNull(bool value) override { need()->setIsNull(value); }
    void setIsInvalid(bool value) override { need()->setIsInvalid(value); }
    void setIsAssigned(bool value) override { need()->setIsAssigned(value); }
    bool ansiNulls() override { return need()->ansiNulls(); }
    void setAnsiNulls(bool value) override { need()->setAnsiNulls(value); }
    bool isInterface() override { return need()->isInterface(); }
    bool isList() override { return need()->isList(); }
    void loadFromStream(IStream *stream) override { need()->loadFromStream(stream); }

    // The rest of the engine's list face forwards to the data seen as a list.
    void add(const QVariant &item) override { list()->add(item); }
    void clear() override { list()->clear(); }
    void sort(bool ascending) override { list()->sort(ascending); }
    void copyFrom(IKXPListData *source, int32_t start, int32_t n) override { list()->copyFrom(source, start, n); }
    bool contains(const QVariant &item) override { return list()->contains(item); }
    bool nullValues(int32_t index) override { return list()->nullValues(index); }
    bool invalidValues(int32_t index) override { return list()->invalidValues(index); }
    int64_t int64Values(int32_t index) override { return list()->int64Values(index); }
    uint64_t uint64Values(int32_t index) override { return list()->uint64Values(index); }
    GUID guidValues(int32_t index) override { return list()->guidValues(index); }
    void *pointerValues(int32_t index) override { return list()->pointerValues(index); }
    IUnknown *interfaceValues(int32_t index) override { return list()->interfaceValues(index); }
    QVariant variantValues(int32_t index) override { return list()->variantValues(index); }
    bool sorted() override { return list()->sorted(); }
    void setSorted(bool value) override { list()->setSorted(value); }

    void setData(IKXPData *data) { m_data = data; }
    IKXPData *dataObj() const { return m_data; }
    // The data seen as a list value (borrowed), or null.
    IKXPListData *dataAsList() const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    IKXPData *need() const;
    IKXPListData *list() const;

    IKXPData *m_data;
};
