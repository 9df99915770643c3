#pragma once
// A report table: a named view on one data source with the evaluation state expressions move
// through (current record, current group, root group, intersection groups) and the names of the
// fields that get group index files.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "krtgroup.h"
#include <QString>
#include <QStringList>

class CKRTDataSource;
class CKRTDataWithRecord;

// Asked by the field condition parser: how a field is indexed, -1 when it is not.
class IKRTQueryIndexLevelEvent {
public:
    virtual int queryIndexLevel(const QString &fieldName) = 0;

protected:
    ~IKRTQueryIndexLevelEvent() = default;
};

class CKRTTable : public KInterfaceObject, public IKRTTable, public IKRTQueryIndexLevelEvent {
public:
    // A data source that is no CKRTDataSource gives a table without one.
    explicit CKRTTable(IKRTDataSource *dataSource);
    ~CKRTTable() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTGroup *curGroup() override;
    IKRTGroup *curNotNullGroup() override;
    IKRTDataWithRecord *curRecord() override;
    IKRTDataSource *dataSource() override;
    QString name() override { return m_name; }
    int32_t recordCount() override;
    IKRTRecord *records(int32_t index) override;
    IKRTGroup *rootGroup() override;
    void setCurGroup(IKRTGroup *group) override;
    void setCurRecord(IKRTDataWithRecord *record) override;
    void setDataSource(IKRTDataSource *dataSource) override;
    void setName(const QString &name) override { m_name = name; }
    void setRootGroup(IKRTGroup *group) override;
    QString displayName() override { return m_displayName; }
    void setDisplayName(const QString &name) override { m_displayName = name; }

    int queryIndexLevel(const QString &fieldName) override;

    void setCurGroupObj(CKRTGroup *group);
    void setCurRecordObj(CKRTDataWithRecord *record);
    CKRTGroup *curGroupObj() const { return m_currentGroup; }
    CKRTDataWithRecord *curRecordObj() const { return m_currentRecord; }
    CKRTGroup *rootGroupObj();
    CKRTGroup *curNotNullGroupObj();
    void addIndexedFieldName(const QString &name) { m_indexedFieldNames.append(name); }
    const QStringList &indexedFieldNames() const { return m_indexedFieldNames; }
    KInterfaceObjectList<CKRTGroup *> &groups() { return m_groups; }

    // The data source or null.
    CKRTDataSource *dataSourceObj() const { return m_dataSource; }
    // The data source; a table without one raises a report error that names it.
    CKRTDataSource *requireDataSource() const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
    QString m_displayName;
    CKRTDataWithRecord *m_currentRecord = nullptr;
    CKRTGroup *m_currentGroup = nullptr;
    CKRTGroup *m_rootGroup = nullptr;
    KInterfaceObjectList<CKRTGroup *> m_groups{true};
    CKRTDataSource *m_dataSource = nullptr;
    QStringList m_indexedFieldNames;
};
