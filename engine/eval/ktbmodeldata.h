#pragma once
// Expression values that carry objects of the model: a model, database, table, view, record,
// field or another expression value, and arrays of databases, tables or records.
#include "kinterfaceobjectlist.h"
#include "kxpdata.h"
#include <memory>
#include <vector>

class CKTBDatabase;
class CKTBTable;
class CKTBRecord;
class CKTBField;

// Holds one interface pointer with one reference; the null flag is set exactly when none is
// held. setAsInterface stores the pointer as given.
class CKXPCustomIntfData : public CKXPCustomData {
public:
    ~CKXPCustomIntfData() override;

    IUnknown *object() const { return m_object; }

    void clearData() override { setIsNull(true); }
    void setAsInterface(IUnknown *value) override;
    void setIsNull(bool value) override;
    IUnknown *asInterfaceObj() override { return m_object; }
    void assignObj(CKXPCustomData *source) override;

protected:
    // Raises the kind's rejection for an object it does not take; the base takes anything.
    virtual void checkObject(IUnknown *) {}

private:
    IUnknown *m_object = nullptr;
};

#define K_DECLARE_INTF_DATA(Class, Code)                                                           \
    class Class : public CKXPCustomIntfData {                                                     \
    public:                                                                                       \
        uint8_t dataType() override { return Code; }                                              \
        CKXPCustomData *createNewData() override { return new Class; }                            \
                                                                                                  \
    protected:                                                                                    \
        void checkObject(IUnknown *value) override;                                               \
    };

K_DECLARE_INTF_DATA(CKXPModelData, edtModel)
K_DECLARE_INTF_DATA(CKXPDatabaseData, edtDatabase)
K_DECLARE_INTF_DATA(CKXPRecordData, edtRecord)
K_DECLARE_INTF_DATA(CKXPViewData, edtView)

// The text of a table value is the XML form of its table; the text it is set from is the
// Base64 form of the compressed XML of a temporary table.
class CKXPTableData : public CKXPCustomIntfData {
public:
    uint8_t dataType() override { return edtTable; }
    CKXPCustomData *createNewData() override { return new CKXPTableData; }
    QString asString() override;
    void setAsString(const QString &value) override;

protected:
    void checkObject(IUnknown *value) override;
};

// Reads a held object's value at each access.
class CKXPObjectReadData : public CKXPCustomData {
public:
    void clearData() override { setIsNull(true); }
    QString asString() override;
    double asFloat() override;
    int32_t asInteger() override;
    bool asBoolean() override;
    QVariant asVariant() override;
    bool isNull() override;
    bool isInvalid() override;

protected:
    // Whether an object is held, and its state and reads.
    virtual bool holds() = 0;
    virtual bool objectInvalid() = 0;
    virtual bool objectNull() = 0;
    virtual QString objectString() = 0;
    virtual double objectFloat() = 0;
    virtual int32_t objectInteger() = 0;
    virtual bool objectBoolean() = 0;
    virtual QVariant objectVariant() = 0;
    bool readable();
};

class CKXPFieldData : public CKXPObjectReadData {
public:
    ~CKXPFieldData() override;
    CKTBField *field() const { return m_field; }

    uint8_t dataType() override { return edtField; }
    void setAsInterface(IUnknown *value) override;
    void setIsNull(bool value) override;
    IUnknown *asInterfaceObj() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPFieldData; }

protected:
    bool holds() override { return m_field; }
    bool objectInvalid() override;
    bool objectNull() override;
    QString objectString() override;
    double objectFloat() override;
    int32_t objectInteger() override;
    bool objectBoolean() override;
    QVariant objectVariant() override;

private:
    void release();
    CKTBField *m_field = nullptr; // one reference
};

class CKXPDataIntfData : public CKXPObjectReadData {
public:
    ~CKXPDataIntfData() override;
    CKXPCustomData *value() const { return m_value; }

    uint8_t dataType() override { return edtData; }
    void setAsInterface(IUnknown *value) override;
    void setIsNull(bool value) override;
    IUnknown *asInterfaceObj() override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPDataIntfData; }

protected:
    bool holds() override { return m_value; }
    bool objectInvalid() override;
    bool objectNull() override;
    QString objectString() override;
    double objectFloat() override;
    int32_t objectInteger() override;
    bool objectBoolean() override;
    QVariant objectVariant() override;

private:
    void release();
    CKXPCustomData *m_value = nullptr; // one reference
};

typedef KInterfaceObjectList<CKTBDatabase *> CKTBDatabaseArray;
// Give back the reference an array entry holds; null does nothing.
void ktbReleaseArrayEntry(CKTBTable *table);
void ktbReleaseArrayEntry(CKTBRecord *record);
typedef std::vector<CKTBTable *> CKTBTableArray;
typedef std::vector<CKTBRecord *> CKTBRecordArray;

// asPointer hands out the list, which the value keeps; setAsPointer with any non-null pointer
// starts a new empty list that owns its databases. An assigned value holds the same databases.
class CKXPDatabaseDynArrayData : public CKXPCustomData {
public:
    ~CKXPDatabaseDynArrayData() override;
    uint8_t dataType() override { return edtDatabaseDynArray; }
    void clearData() override { setIsNull(true); }
    void *asPointer() override { return m_list; }
    void setAsPointer(void *value) override;
    void setIsNull(bool value) override;
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPDatabaseDynArrayData; }

private:
    void dropList();
    CKTBDatabaseArray *m_list = nullptr;
};

// setAsPointer takes ownership of an array allocated with new whose entries each carry one
// reference; values assigned from one another share it, and the last one releases the entries
// and frees it.
template <class Array, uint8_t Code> class CKXPPointerArrayData : public CKXPCustomData {
public:
    uint8_t dataType() override { return Code; }
    void clearData() override { setIsNull(true); }
    void *asPointer() override { return m_array.get(); }
    void setAsPointer(void *value) override
    {
        auto *array = static_cast<Array *>(value);
        if (array != m_array.get())
            m_array.reset(array, [](Array *entries) {
                for (auto *entry : *entries)
                    ktbReleaseArrayEntry(entry);
                delete entries;
            });
        CKXPCustomData::setIsNull(!array);
    }
    void setIsNull(bool value) override
    {
        CKXPCustomData::setIsNull(value);
        if (value)
            m_array.reset();
    }
    void assignObj(CKXPCustomData *source) override;
    CKXPCustomData *createNewData() override { return new CKXPPointerArrayData; }

private:
    std::shared_ptr<Array> m_array;
};

typedef CKXPPointerArrayData<CKTBTableArray, edtTableDynArray> CKXPTableDynArrayData;
typedef CKXPPointerArrayData<CKTBRecordArray, edtRecordDynArray> CKXPRecordDynArrayData;

// Raises "Data type of expression result invalid" (13).
[[noreturn]] void ktbRaiseResultTypeInvalid();

template <class Array, uint8_t Code> void CKXPPointerArrayData<Array, Code>::assignObj(CKXPCustomData *source)
{
    CKXPCustomData::assignObj(source);
    auto *other = source ? dynamic_cast<CKXPPointerArrayData *>(source) : nullptr;
    if (!other || source->dataType() != Code)
        ktbRaiseResultTypeInvalid();
    m_array = other->m_array;
    CKXPCustomData::setIsNull(!m_array);
}

#undef K_DECLARE_INTF_DATA
