#pragma once
// Public interface of a property table (table kind 1): its one record's fields read and written
// by name on the table itself. A table answers it through QueryInterface with IID_IKTBPropTable.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

struct IKTBField;
struct IKTBTable;

// The engine's own property table declares the same interface under the same guard.
#ifndef KTB_IKTBPROPTABLE_DECLARED
#define KTB_IKTBPROPTABLE_DECLARED
// {67073988-C93D-BCD6-4085-1056B6DEFAAC}
constexpr GUID IID_IKTBPropTable = {0x67073988, 0xC93D, 0xBCD6, {0x40, 0x85, 0x10, 0x56, 0xB6, 0xDE, 0xFA, 0xAC}};

// By-name access to the property record; objects handed out carry one reference.
struct IKTBPropTable : IUnknown {
    virtual IKTBField *findFieldByPath(const QString &path) = 0;
    virtual IKTBField *findField(const QString &name) = 0;
    virtual int32_t fieldCount() = 0;
    virtual IKTBField *fields(int32_t index) = 0;
    virtual QString asString(const QString &name) = 0;
    virtual void setAsString(const QString &name, const QString &text) = 0;
    virtual QString asWideString(const QString &name) = 0;
    virtual void setAsWideString(const QString &name, const QString &text) = 0;
    virtual double asFloat(const QString &name) = 0;
    virtual void setAsFloat(const QString &name, double value) = 0;
    virtual int32_t asInteger(const QString &name) = 0;
    virtual void setAsInteger(const QString &name, int32_t value) = 0;
    virtual int64_t asInt64(const QString &name) = 0;
    virtual void setAsInt64(const QString &name, int64_t value) = 0;
    virtual uint64_t asUInt64(const QString &name) = 0;
    virtual void setAsUInt64(const QString &name, uint64_t value) = 0;
    virtual GUID asGUID(const QString &name) = 0;
    virtual void setAsGUID(const QString &name, const GUID &value) = 0;
    virtual bool asBoolean(const QString &name) = 0;
    virtual void setAsBoolean(const QString &name, bool value) = 0;
    virtual QVariant value(const QString &name) = 0;
    virtual void setValue(const QString &name, const QVariant &value) = 0;
    virtual QString expressionText(const QString &name) = 0;
    virtual void setExpressionText(const QString &name, const QString &text) = 0;
    virtual IKTBTable *asTable(const QString &path) = 0;
    virtual bool isNull(const QString &name) = 0;
    virtual void setIsNull(const QString &name, bool value) = 0;
    virtual bool nullMark(const QString &name) = 0;
    virtual void setNullMark(const QString &name, bool value) = 0;
    virtual bool isInvalid(const QString &name) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;

protected:
    ~IKTBPropTable() = default;
};
#endif
