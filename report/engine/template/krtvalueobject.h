#pragma once
// The typed value holder of parameters, system macros, record values and generated cells. It has
// no type of its own: every read and write converts by the current type of its provider.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "krtenums.h"
#include <QByteArray>
#include <QString>
#include <QVariant>

class QIODevice;

// Not reference counted; the object answers its own current data type.
class IKRTFunGetDataType {
public:
    virtual KRTDataType getDataType() = 0;

protected:
    ~IKRTFunGetDataType() = default;
};

class CKRTValueObject : public KNoRefInterfaceObject, public IKRTValueObject {
public:
    CKRTValueObject() = default;
    CKRTValueObject(const CKRTValueObject &) = delete;
    CKRTValueObject &operator=(const CKRTValueObject &) = delete;
    ~CKRTValueObject() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool asBoolean() override;
    double asDateTime() override;
    double asFloat() override;
    int32_t asInteger() override;
    QString asString() override;
    QVariant asVariant() override;
    int64_t asInt64() override;
    uint64_t asUInt64() override;
    GUID asGUID() override;
    KRTDataType dataType() override;
    bool isAssign() override { return m_isAssign; }
    bool isNull() override;
    void *value() override { return m_data.ptr; }
    void freeData() override;
    void setAsBoolean(bool value) override;
    void setAsDateTime(double value) override;
    void setAsFloat(double value) override;
    void setAsInteger(int32_t value) override;
    void setAsString(const QString &value) override;
    void setAsVariant(const QVariant &value) override;
    void setAsInt64(int64_t value) override;
    void setAsUInt64(uint64_t value) override;
    void setAsGUID(GUID value) override;
    void setIsNull(bool value) override;
    void setValue(void *value) override;
    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;

    // Binds the provider (borrowed); the stored data stays as it is.
    void setSysMacro(IKRTFunGetDataType *provider) { m_sysMacro = provider; }
    IKRTFunGetDataType *sysMacro() const { return m_sysMacro; }
    void loadFromDevice(QIODevice *device);
    void saveToDevice(QIODevice *device);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // What the first word points to, whatever the current type says: rebinding the provider to
    // another type must neither leak nor free storage as the wrong kind.
    enum Owned : uint8_t { ownsNothing, ownsText, ownsBytes, ownsGUID };

    KRTDataType baseType();
    void storeBytes(const QByteArray &bytes);
    void assigned();

    bool m_isAssign = false;
    bool m_isNull = false;
    Owned m_owned = ownsNothing;
    IKRTFunGetDataType *m_sysMacro = nullptr;
    union {
        int32_t i32;
        double f;
        int64_t i64;
        uint64_t u64;
        QString *text;
        QByteArray *bytes;
        GUID *guid;
        void *ptr;
    } m_data = {0};
};
