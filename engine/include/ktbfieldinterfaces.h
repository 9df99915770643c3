/*
 * Gives typed access to a single value through two separate interfaces, both built from one getter
 * for each target type. The provider interface has no setters, so an expression that holds it can
 * read but not change the value. The field interface adds setters, comparison, assignment, null
 * and illegal states, and stream storage. It also leads back to the record and the field schema.
 */
#pragma once
// Interfaces of a record's field objects: the provider side that expressions read, and the
// field side that clients read and write through.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IStream;
struct IKXPData;
struct IKTBDatabase;
struct IKTBTable;
struct IKTBRecord;
struct IKTBFieldSchema;
struct IKTBPickItemList;

// {116BE1A4-B5B4-BE58-7383-269924E6C6C8}
constexpr GUID IID_IKTBProvider = {0x116BE1A4, 0xB5B4, 0xBE58, {0x73, 0x83, 0x26, 0x99, 0x24, 0xE6, 0xC6, 0xC8}};
// {E8E8A89E-EF82-472F-ABE9-2CD544F84A9F}
constexpr GUID IID_IKTBField = {0xE8E8A89E, 0xEF82, 0x472F, {0xAB, 0xE9, 0x2C, 0xD5, 0x44, 0xF8, 0x4A, 0x9F}};

// Provider kinds answered by providerKind.
enum KTBProviderKind : uint8_t {
    // providerKind returns the raw uint8_t, not this enum. The enum is unscoped, so comparing the
    // byte with these constants works without a cast, but turning it back into the enum needs one.
    // Keep the numbers fixed, since separately built clients compare against them.
    pkPlain = 0,
    pkField = 1,
    pkCustomMacro = 2,
    pkRowRefMacro = 3,
    pkConditionMacro = 4,
    pkKeyValueMacro = 5,
};

// Objects handed out carry one reference for the caller.
struct IKTBProvider : IUnknown {
    virtual uint8_t providerKind() = 0;
    virtual QString caption() = 0; // the same text as name
    virtual IKTBDatabase *database() = 0;
    virtual IKTBTable *table() = 0;
    virtual QString providerKey() = 0;
    virtual QString name() = 0;
    virtual int32_t dataType() = 0;
    virtual QString asString() = 0;
    virtual double asFloat() = 0;
    virtual int32_t asInteger() = 0;
    virtual int64_t asInt64() = 0;
    virtual uint64_t asUInt64() = 0;
    virtual GUID asGUID() = 0;
    virtual bool asBoolean() = 0;
    virtual QVariant asVariant() = 0;
    virtual bool isNull() = 0;
    virtual bool isIllegal() = 0;
    virtual QString expression() = 0;

protected:
    ~IKTBProvider() = default;
};

// Does not derive from IKTBProvider although many getters have the same names. Moving between the
// two takes QueryInterface with the matching IID; a pointer cast would call the wrong vtable
// slots.
struct IKTBField : IUnknown {
    virtual int32_t compare(IKTBField *other) = 0;
    virtual int32_t compareData(IKXPData *value) = 0;
    virtual int32_t compareVariant(const QVariant &value) = 0;
    virtual IKTBPickItemList *pickList() = 0;
    virtual void refreshDecimals() = 0;
    virtual void assign(IKTBField *source) = 0;
    virtual void assignData(IKXPData *value) = 0;
    virtual void setValue(const QVariant &value) = 0;
    virtual IKTBRecord *masterRecord() = 0;
    virtual IKTBRecord *record() = 0;
    virtual IKTBFieldSchema *fieldSchema() = 0;
    virtual QString fieldName() = 0;
    virtual QString aliasName() = 0;
    virtual int32_t dataType() = 0;
    virtual int32_t fieldKind() = 0;
    virtual bool isReadOnly() = 0;
    virtual int32_t index() = 0;
    // The string and text accessors are interleaved here: asString, setAsText, asText,
    // setAsString. Sorting them into pairs would shift vtable slots for clients already built.
    virtual QString asString() = 0;
    virtual void setAsText(const QString &text) = 0;
    virtual QString asText() = 0;
    virtual void setAsString(const QString &text) = 0;
    // A double holds whole numbers exactly only up to 2^53, so 9007199254740993 cannot pass
    // through it unchanged; use the 64-bit accessors for large integers.
    virtual double asFloat() = 0;
    virtual void setAsFloat(double value) = 0;
    virtual int32_t asInteger() = 0;
    virtual void setAsInteger(int32_t value) = 0;
    virtual int64_t asInt64() = 0;
    virtual void setAsInt64(int64_t value) = 0;
    virtual uint64_t asUInt64() = 0;
    virtual void setAsUInt64(uint64_t value) = 0;
    virtual GUID asGUID() = 0;
    virtual void setAsGUID(const GUID &value) = 0;
    virtual bool asBoolean() = 0;
    virtual void setAsBoolean(bool value) = 0;
    virtual IKTBTable *asTable() = 0;
    virtual QVariant asVariant() = 0;
    virtual void setAsVariant(const QVariant &value) = 0;
    virtual QString expression() = 0;
    virtual void setExpression(const QString &text) = 0;
    // Separate from isNull below: each has its own getter and setter, so code must choose
    // deliberately which of the two it tests.
    virtual bool dataIsNull() = 0;
    virtual void setDataIsNull(bool value) = 0;
    virtual bool isNull() = 0;
    virtual void setIsNull(bool value) = 0;
    virtual bool isIllegal() = 0;
    virtual void setIllegal(bool value) = 0;
    virtual bool deferredCheckQueued() = 0;
    virtual bool flag5() = 0;
    virtual void setFlag5(bool value) = 0;
    virtual int32_t category() = 0;
    virtual void loadFromStream(IStream *stream) = 0;
    virtual void saveToStream(IStream *stream) = 0;

protected:
    ~IKTBField() = default;
};
