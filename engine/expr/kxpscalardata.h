/*
 * Wraps the values an expression can work with behind the common CKXPCustomData interface, so that
 * callers can read, set, copy and compare them without knowing the concrete class. The payload and
 * the null state are kept apart: the payload sits in a member here, while the null flag is reached
 * through setIsNull. A setter therefore has two jobs, storing the payload and clearing the flag,
 * as the inline setters show. Copying has two entries, assign for a source known by its IKXPData
 * interface and assignObj for a concrete data object. createNewData gives an empty object of the
 * same class as the one it is called on.
 */
#pragma once
// The scalar value types of the expression language.
#include "kxpdata.h"

// A forward declaration is enough because this header only holds a pointer to the stream. Code
// that creates, uses or deletes one needs the full type.
class KBlockMemoryStream;

// Has no payload and answers isNull with a constant true, so its null state does not depend on a
// flag. The accessors return the empty value of the requested type, such as 0, false or an empty
// QString, so a reader that skips the isNull check gets a defined result. Null is a valid state
// here, which is why isInvalid is false.
class CKXPNullData : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtNull; }
    void assign(IKXPData *source) override;
    QString asString() override { return QString(); }
    double asFloat() override { return 0.0; }
    int32_t asInteger() override { return 0; }
    int64_t asInt64() override { return 0; }
    uint64_t asUInt64() override { return 0; }
    GUID asGUID() override { return GUID{}; }
    bool asBoolean() override { return false; }
    void *asPointer() override { return nullptr; }
    IUnknown *asInterface() override { return nullptr; }
    QVariant asVariant() override { return QVariant(); }
    bool isNull() override { return true; }
    bool isInvalid() override { return false; }
    IUnknown *asInterfaceObj() override { return nullptr; }
    CKXPCustomData *createNewData() override { return new CKXPNullData; }
};

// Shares the 64-bit storage of CKXPInt64Data but reports edtInteger, so code that chooses by
// dataType can tell the two apart.
class CKXPIntegerData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtInteger; }
    void assign(IKXPData *source) override;
    // Resets the payload and does not itself touch the null flag.
    void clearData() override { m_value = 0; }
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    int32_t asInteger() override;
    void setAsInteger(int32_t value) override;
    int64_t asInt64() override;
    // Takes the full 64-bit range without narrowing. Clearing the flag matters: without it a value
    // set on a null object would still count as null.
    void setAsInt64(int64_t value) override
    {
        m_value = value;
        setIsNull(false);
    }
    uint64_t asUInt64() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPIntegerData; }
    bool doCompareEqual(CKXPCustomData *other) override;

    // The stored payload whatever the flags say, for compiled programs.
    int64_t payload() const { return m_value; }

private:
    // Wider than the int32_t of asInteger. A value such as 5000000000 set through setAsInt64 is
    // held whole, although it does not fit in 32 bits.
    int64_t m_value = 0;
};

class CKXPInt64Data final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtInt64; }
    void assign(IKXPData *source) override;
    void clearData() override { m_value = 0; }
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    int32_t asInteger() override;
    void setAsInteger(int32_t value) override;
    int64_t asInt64() override;
    void setAsInt64(int64_t value) override
    {
        m_value = value;
        setIsNull(false);
    }
    uint64_t asUInt64() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPInt64Data; }
    bool doCompareEqual(CKXPCustomData *other) override;

    // The stored payload whatever the flags say, for compiled programs.
    int64_t payload() const { return m_value; }

private:
    int64_t m_value = 0;
};

// Keeps its payload unsigned, so values above the int64_t maximum of 9223372036854775807 can be
// held. It declares no setAsInt64 of its own; a signed 64-bit value set on it goes to the
// inherited method.
class CKXPUInt64Data final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtUInt64; }
    void assign(IKXPData *source) override;
    void clearData() override { m_value = 0; }
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    int32_t asInteger() override;
    void setAsInteger(int32_t value) override;
    uint64_t asUInt64() override;
    void setAsUInt64(uint64_t value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPUInt64Data; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    uint64_t m_value = 0;
};

class CKXPFloatData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtFloat; }
    void assign(IKXPData *source) override;
    void clearData() override { m_value = 0.0; }
    QString asString() override;
    void setAsString(const QString &value) override;
    double asFloat() override;
    // The integer setters below end here, so the store and the clearing of the null flag are in
    // one place.
    void setAsFloat(double value) override
    {
        m_value = value;
        setIsNull(false);
    }
    void setAsInteger(int32_t value) override { setAsFloat(static_cast<double>(value)); }
    // A double holds integers exactly up to 2^53. Beyond that the cast rounds: 9007199254740993
    // becomes 9007199254740992.
    void setAsInt64(int64_t value) override { setAsFloat(static_cast<double>(value)); }
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPFloatData; }
    bool doCompareEqual(CKXPCustomData *other) override;

    // The stored payload whatever the flags say, for compiled programs.
    double payload() const { return m_value; }

private:
    double m_value = 0.0;
};

class CKXPDateTimeData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtDateTime; }
    void assign(IKXPData *source) override;
    void clearData() override;
    QString asString() override;
    void setAsString(const QString &value) override;
    // The stored day number, whatever the flags say.
    double asFloat() override { return m_value; }
    void setAsFloat(double value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPDateTimeData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    double m_value = 0.0;
};

class CKXPStringData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtString; }
    void assign(IKXPData *source) override;
    void clearData() override;
    QString asString() override;
    void setAsString(const QString &value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPStringData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    QString m_value;
};

// Overrides the boolean accessors and the string ones; numeric access is left to the base class.
class CKXPBooleanData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtBoolean; }
    void assign(IKXPData *source) override;
    void clearData() override { m_value = false; }
    QString asString() override;
    void setAsString(const QString &value) override;
    bool asBoolean() override;
    void setAsBoolean(bool value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPBooleanData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    bool m_value = false;
};

class CKXPGUIDData final : public CKXPCustomData {
public:
    uint8_t dataType() override { return edtGUID; }
    void assign(IKXPData *source) override;
    void clearData() override { m_value = GUID{}; }
    QString asString() override;
    void setAsString(const QString &value) override;
    GUID asGUID() override;
    void setAsGUID(const GUID &value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPGUIDData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    GUID m_value{};
};

// Holds a raw IUnknown pointer, so reference counting is not automatic. The destructor, clearData
// and the setters are defined out of line, and a change to one of them must keep the AddRef and
// Release calls in balance across all of them.
class CKXPInterfaceData final : public CKXPCustomData {
public:
    ~CKXPInterfaceData() override;
    uint8_t dataType() override { return edtInterface; }
    void assign(IKXPData *source) override;
    void clearData() override;
    IUnknown *asInterface() override;
    void setAsInterface(IUnknown *value) override;
    bool isInterface() override { return true; }
    // Hands out the stored pointer as it is, without adding a reference, and gives null when
    // nothing is stored. A caller that keeps it beyond this object's hold on it needs its own
    // AddRef.
    IUnknown *asInterfaceObj() override { return m_value; }
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPInterfaceData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    IUnknown *m_value = nullptr;
};

class CKXPBlobData final : public CKXPCustomData {
public:
    CKXPBlobData();
    ~CKXPBlobData() override;
    uint8_t dataType() override { return edtBlob; }
    void assign(IKXPData *source) override;
    // Marks the value null and leaves the stream and its contents in place, unlike the scalar
    // classes, which reset the payload. Code that reads m_stream directly must look at the null
    // flag first.
    void clearData() override { setIsNull(true); }
    QString asString() override;
    void setAsString(const QString &value) override;
    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;
    void loadFromStream(QIODevice *device) override;
    void saveToStream(QIODevice *device) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPBlobData; }
    bool doCompareEqual(CKXPCustomData *other) override;

private:
    // Has no default initializer, so the constructor must set it before anything else can read it.
    KBlockMemoryStream *m_stream;
};
