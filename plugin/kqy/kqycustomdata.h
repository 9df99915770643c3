#pragma once
// The query library's own expression values (the table and cursor placeholders with their
// factories), the function class that lets the engine's parser resolve and type-check calls of
// query-language functions, and the library's expression engine.
#include "framework/kxpcustomfunction.h"
#include "kxpinterfaces.h"
#include "vasto/vastoclasses.h"

#include <QString>
#include <QVector>

// The library's value base over the engine's value interface. Typed access raises the engine's
// error "方法[%s]未实现" unless a class fills it in.
class TKXPCustomData : public TVastoRefCntIntfObject, public IKXPData {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }
    QString ClassName() const override { return QStringLiteral("TKXPCustomData"); }

    // The engine's value interface.
    void assign(IKXPData *source) override;
    void clearData() override {}
    bool isEqual(IKXPData *other, bool nullsNeverEqual) override;
    uint8_t dataType() override { return DataType(); }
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
    bool isNull() override { return m_isNull; }
    void setIsNull(bool value) override;
    bool isInvalid() override { return m_isInvalid; }
    void setIsInvalid(bool value) override;
    bool isAssigned() override { return m_assigned; }
    void setIsAssigned(bool value) override { m_assigned = value; }
    bool ansiNulls() override { return m_ansiNulls; }
    void setAnsiNulls(bool value) override { m_ansiNulls = value; }
    bool isInterface() override { return false; }
    bool isList() override { return false; }
    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;

    virtual uint8_t DataType() = 0;
    virtual bool SameValue(IKXPData *other);
    bool GetTag() const { return m_tag; }
    void SetTag(bool value) { m_tag = value; }

protected:
    TKXPCustomData() = default;
    HRESULT QueryOwnInterface(REFIID iid, void **out) override;

private:
    bool m_isNull = true;
    bool m_isInvalid = false;
    bool m_assigned = true;
    bool m_tag = false;
    bool m_ansiNulls = false;
};

// {4E98D841-B8A3-4415-BD00-83612FFC3510}: the library finds its own factories again by this.
constexpr GUID IID_TKXPCustomDataFactory = {0x4E98D841, 0xB8A3, 0x4415, {0xBD, 0x00, 0x83, 0x61, 0x2F, 0xFC, 0x35, 0x10}};

class TKXPCustomDataFactory : public TVastoRefCntIntfObject, public IKXPDataFactory {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override { return TVastoRefCntIntfObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return TVastoRefCntIntfObject::AddRef(); }
    ULONG Release() override { return TVastoRefCntIntfObject::Release(); }

    uint8_t supportDataType() override { return DataType(); }
    IKXPData *createData() override;
    int32_t matchType(uint8_t targetType) override { return Supports(targetType) ? dmtExact : dmtNone; }

    virtual uint8_t DataType() = 0;
    // A new value with one reference for the caller.
    virtual IKXPData *CreateData() = 0;
    virtual bool Supports(uint8_t typeCode) = 0;

protected:
    TKXPCustomDataFactory() = default;
    HRESULT QueryOwnInterface(REFIID iid, void **out) override;
};

class TKXPTableData : public TKXPCustomData {
public:
    QString ClassName() const override { return QStringLiteral("TKXPTableData"); }
    uint8_t DataType() override;
};

class TKXPCursorData : public TKXPCustomData {
public:
    QString ClassName() const override { return QStringLiteral("TKXPCursorData"); }
    uint8_t DataType() override;
};

class TKXPTableDataFactory : public TKXPCustomDataFactory {
public:
    uint8_t DataType() override;
    IKXPData *CreateData() override;
    bool Supports(uint8_t typeCode) override { return typeCode == DataType(); }
};

class TKXPCursorDataFactory : public TKXPCustomDataFactory {
public:
    uint8_t DataType() override;
    IKXPData *CreateData() override;
    bool Supports(uint8_t typeCode) override { return typeCode == DataType(); }
};

// A query-language function: a name, parameter and result types for the parser; evaluating it
// does nothing beyond the framework's argument screening.
class TKQYCustomFunction : public TKXPCustomFunction {
public:
    // Copies the first highIndex + 1 type codes (none for -1); an invalid name raises
    // EKQYException. Create with New<TKQYCustomFunction>(...).
    TKQYCustomFunction(const QString &name, bool repeatParams, uint8_t resultType, int highIndex,
                       const uint8_t *paramTypes, const QString &paramText, const QString &category);
    QString ClassName() const override { return QStringLiteral("TKQYCustomFunction"); }

    bool IsDynamic() override { return true; }
    QString GetCategory() override { return m_category; }
    QString GetName() override { return m_name; }
    uint8_t GetResultType() override { return m_resultType; }
    QString GetParamText() override { return m_paramText; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;

    const QVector<uint8_t> &ParamTypes() const { return m_paramTypes; }
    bool RepeatParams() const { return m_repeatParams; }

private:
    QString m_name;
    QString m_category;
    QString m_paramText;
    QVector<uint8_t> m_paramTypes;
    uint8_t m_resultType;
    bool m_repeatParams;
};

// The built-in functions of the query language, registered once with the library's engine.
void RegisterInternalFunctions(IKXPEngine *engine);
