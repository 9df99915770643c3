#pragma once
// The record proxy: one stable set of field objects for code that walks many records of one
// table, re-pointed at each record in turn; and the record class of tables whose schema has
// nested-table fields.
#include "kinterfaceobject.h"
#include "ktbrecord.h"
#include <vector>

class CKTBTable;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBField;
class CKTBModel;
class QRecursiveMutex;
struct IKTBField;
struct IKTBRecord;

// {BA32E869-575B-BBD0-4FB0-2F1541FB7773}
constexpr GUID IID_IKTBRecordProxy = {0xBA32E869, 0x575B, 0xBBD0, {0x4F, 0xB0, 0x2F, 0x15, 0x41, 0xFB, 0x77, 0x73}};

struct IKTBRecordProxy : IUnknown {
    virtual int32_t fieldCount() = 0;
    // One reference added for the caller.
    virtual IKTBField *fields(int32_t index) = 0;
    virtual IKTBRecord *record() = 0;
    virtual void setRecord(IKTBRecord *record) = 0;

protected:
    ~IKTBRecordProxy() = default;
};

class CKTBRecordProxy : public KInterfaceObject, public IKTBRecordProxy {
public:
    explicit CKTBRecordProxy(CKTBTableSchema *tableSchema);
    ~CKTBRecordProxy() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t fieldCount() override;
    IKTBField *fields(int32_t index) override;
    IKTBRecord *record() override;
    void setRecord(IKTBRecord *record) override;

    // The same without references, for the model file readers and writers.
    CKTBField *fieldAt(int index);
    void setCurrentRecord(CKTBRecord *record);
    CKTBRecord *currentRecord() const { return m_record; }
    CKTBTableSchema *tableSchema() const { return m_tableSchema; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBTableSchema *m_tableSchema;
    CKTBRecord *m_record = nullptr;
    CKTBField **m_proxyFields = nullptr;
    CKTBTable *m_table = nullptr;
    CKTBModel *m_model = nullptr;
    QRecursiveMutex *m_modelLock = nullptr;
    int m_fieldCount = 0;
};

class CKTBContainNestedTableRecord : public CKTBRecord {
public:
    explicit CKTBContainNestedTableRecord(CKTBTable *table);
    ~CKTBContainNestedTableRecord() override;

    CKTBTable *nestedTable(CKTBFieldSchema *fieldSchema) override;
    void createNestedTable(CKTBFieldSchema *fieldSchema) override;
    void releaseNestedTables() override;
    // The name the evaluation layer uses for releaseNestedTables.
    void clearNestedTables() { releaseNestedTables(); }
    int nestedTableCount() const { return static_cast<int>(m_nestedTables.size()); }

private:
    std::vector<CKTBTable *> m_nestedTables; // one reference each
};
