#pragma once
// The data store a report is filled from: named report tables over data sources and the
// master-detail relations between the sources. Every name is compared without regard to case.
#include "ikrtdata.h"
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "krttable.h"
#include <QString>
#include <memory>

class CKRTDataSourceRelation : public KInterfaceObject, public IKRTDataSourceRelation {
public:
    CKRTDataSourceRelation(const QString &parent, const QString &child, const QString &parentKey, const QString &childKey);
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString child() override { return m_child; }
    QString childKey() override { return m_childKey; }
    QString parent() override { return m_parent; }
    QString parentKey() override { return m_parentKey; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    const QString m_parent;
    const QString m_child;
    const QString m_parentKey;
    const QString m_childKey;
};

typedef KInterfaceObjectList<CKRTTable *> KRTTableList;

class CKRTDataStore : public KInterfaceObject, public IKRTDataStore {
public:
    CKRTDataStore();
    ~CKRTDataStore() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t count() override { return m_tables.count(); }
    IKRTTable *itemByName(const QString &name) override;
    IKRTTable *items(int32_t index) override;
    void add(IKRTDataSource *dataSource, const QString &name, const QString &displayName) override;
    IKRTDataSourceRelation *addRelation(const QString &parent, const QString &child, const QString &parentKey,
                                        const QString &childKey) override;
    void Delete(int32_t index) override;
    void autoFillRelation() override;
    int32_t relationCount() override { return m_relations.count(); }
    IKRTDataSourceRelation *relations(int32_t index) override;
    void clear() override;
    int32_t indexOf(const QString &name) override;

    CKRTTable *tableAt(int index) const;
    CKRTTable *tableByName(const QString &name) const;
    CKRTDataSourceRelation *relationAt(int index) const;
    CKRTDataSourceRelation *findRelation(const QString &parentName, const QString &childName) const;
    CKRTTable *detailTableOf(const QString &parentName, const QString &parentKey) const;
    CKRTTable *masterTableOf(const QString &childName, const QString &childKey) const;
    // A new list holding references; a relation whose child names no table gives a null entry.
    std::unique_ptr<KRTTableList> detailTables(const QString &parentName, const QString &parentKey) const;
    void resetTables();
    CKRTDataSourceRelation *findOrAddRelation(const QString &parent, const QString &child, const QString &parentKey,
                                              const QString &childKey);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Names the table after the source where the names are empty and appends it, unless its
    // name is taken. The table is freed when it is refused.
    void appendTable(CKRTTable *table, IKRTDataSource *dataSource, const QString &name, const QString &displayName);
    KRTTableList &tableList() { return m_tables; }

private:
    KRTTableList m_tables{true};
    KInterfaceObjectList<CKRTDataSourceRelation *> m_relations{true};
};
