/*
 * Declares the contract for working with one row: its fields' values, its place among other rows,
 * and expressions given as text. Most field access comes in two forms, by name for reading and
 * writing and by position for reading. Other rows, tables and fields come back as counted
 * interface pointers, so a walk from row to row has to release each one it receives. QString and
 * QVariant cross the interface by value, so both sides must be built with a matching compiler and
 * Qt.
 */
#pragma once
// The record interface: one row of a table, reached by field name or by field position.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

// Names alone are enough for the pointers below. Code that calls a method on a returned field,
// table or evaluator, even Release(), needs the header that defines it.
struct IKTBField;
struct IKTBTable;
struct IKTBRecordList;
struct IKTBExprEvaluator;
struct IKTBVarInfo;
struct IKXPData;

// {679C066F-AD34-B1E7-703D-41DFD8A20FC9}
constexpr GUID IID_IKTBRecord = {0x679C066F, 0xAD34, 0xB1E7, {0x70, 0x3D, 0x41, 0xDF, 0xD8, 0xA2, 0x0F, 0xC9}};

// Objects handed out carry one reference for the caller.
struct IKTBRecord : IUnknown {
    virtual IKTBField *fieldByPath(const QString &path) = 0;
    virtual void Delete() = 0;
    // This and the next two answers are relative to the field named in the call, so one row can
    // get different answers for two parent fields.
    virtual int32_t level(const QString &parentFieldName) = 0;
    virtual bool isLeaf(const QString &parentFieldName) = 0;
    virtual bool isRoot(const QString &parentFieldName) = 0;
    virtual bool isDetached() = 0;
    // Hands back a data object for the text, while createExprEvaluator() hands back an evaluator
    // object for the caller to hold and release.
    virtual IKXPData *evalExpr(const QString &text) = 0;
    virtual QString transferParams(const QString &text) = 0;
    virtual IKTBExprEvaluator *createExprEvaluator(const QString &text) = 0;
    virtual IKTBVarInfo *createVarInfo(const QString &text) = 0;
    virtual void assign(IKTBRecord *record) = 0;
    virtual bool hasDetail(bool includeAll) = 0;
    virtual bool isAncestorOf(IKTBRecord *record, const QString &path) = 0;
    virtual IKTBRecord *recordByPath(const QString &path) = 0;
    virtual IKTBRecord *masterRecord(int32_t index) = 0;
    // The list and the records read from it are counted separately: walking a list of 3 with
    // records() leaves 4 references to release, 3 records and the list.
    virtual IKTBRecordList *recordsByPath(const QString &path) = 0;
    virtual IKTBRecordList *relatedRecords(const QString &tableName, const QString &path, bool includeChildren) = 0;
    virtual IKTBTable *table() = 0;
    virtual int32_t recNo() = 0;
    // The 32-bit form ends at 2147483647; an identifier such as 3000000000 needs id64() or
    // idValue().
    virtual int32_t id() = 0;
    virtual void setID(int32_t value) = 0;
    virtual QVariant idValue() = 0;
    virtual void setIDValue(const QVariant &value) = 0;
    virtual int64_t id64() = 0;
    virtual void setID64(int64_t value) = 0;
    virtual int32_t fieldCount() = 0;
    virtual IKTBField *fields(int32_t index) = 0;
    virtual IKTBField *findField(const QString &name) = 0;
    virtual QString asString(const QString &name) = 0;
    virtual void setAsString(const QString &name, const QString &text) = 0;
    virtual QString asText(const QString &name) = 0;
    virtual void setAsText(const QString &name, const QString &text) = 0;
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
    virtual double asFloat(const QString &name) = 0;
    virtual void setAsFloat(const QString &name, double value) = 0;
    virtual QVariant value(const QString &name) = 0;
    virtual void setValue(const QString &name, const QVariant &value) = 0;
    virtual QString expression(const QString &name) = 0;
    virtual void setExpression(const QString &name, const QString &text) = 0;
    virtual IKTBTable *asTable(const QString &name) = 0;
    virtual bool isNull(const QString &name) = 0;
    virtual void setIsNull(const QString &name, bool value) = 0;
    virtual bool dataIsNull(const QString &name) = 0;
    virtual void setDataIsNull(const QString &name, bool value) = 0;
    virtual bool isInvalid(const QString &name) = 0;
    virtual bool flag5(const QString &name) = 0;
    virtual void setFlag5(const QString &name, bool value) = 0;
    virtual int32_t tag() = 0;
    virtual void setTag(int32_t value) = 0;
    // From here on fields are reached by position and only read; each method matches a by-name
    // reader above, and writing through this interface takes the name.
    virtual QString asStringOf(int32_t index) = 0;
    virtual QString asTextOf(int32_t index) = 0;
    virtual int32_t asIntegerOf(int32_t index) = 0;
    virtual int64_t asInt64Of(int32_t index) = 0;
    virtual uint64_t asUInt64Of(int32_t index) = 0;
    virtual GUID asGUIDOf(int32_t index) = 0;
    virtual bool asBooleanOf(int32_t index) = 0;
    virtual double asFloatOf(int32_t index) = 0;
    virtual QVariant valueOf(int32_t index) = 0;
    virtual QString expressionOf(int32_t index) = 0;
    virtual IKTBTable *asTableOf(int32_t index) = 0;
    virtual bool isNullOf(int32_t index) = 0;
    virtual bool dataIsNullOf(int32_t index) = 0;
    virtual bool isInvalidOf(int32_t index) = 0;
    virtual bool flag5Of(int32_t index) = 0;

protected:
    ~IKTBRecord() = default;
};
