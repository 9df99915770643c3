#pragma once
// The process-wide cache of null records with data and null groups, one per registered table and
// scalar data type, so that the absence of a record or a group can be handed out as an object.
#include "krtenums.h"
#include <QString>
#include <vector>

class CKRTDataStore;
class CKRTDataWithRecord;
class CKRTGroup;
class CKRTTable;

class CKRTDBHelp {
public:
    static CKRTDBHelp &instance();

    void registerTable(CKRTTable *table, const QString &tableName);
    void registerStore(CKRTDataStore *store);
    void dropTable(const QString &tableName);
    CKRTGroup *nullGroup(const QString &tableName, KRTDataType dataType) const;
    CKRTDataWithRecord *nullValue(const QString &tableName, KRTDataType dataType) const;

    CKRTDBHelp(const CKRTDBHelp &) = delete;
    CKRTDBHelp &operator=(const CKRTDBHelp &) = delete;

private:
    CKRTDBHelp() = default;
    ~CKRTDBHelp() = delete;

    // Entries keep the name they were registered under: a table destroyed before it is dropped
    // is never read through.
    template <class T> struct Entry {
        QString tableName;
        KRTDataType dataType;
        T *object;
    };
    template <class T> static void dropFrom(std::vector<Entry<T>> &entries, const QString &tableName);
    template <class T> static T *find(const std::vector<Entry<T>> &entries, const QString &tableName, KRTDataType type);

    std::vector<Entry<CKRTGroup>> m_nullGroups;
    std::vector<Entry<CKRTDataWithRecord>> m_nullValues;
};
