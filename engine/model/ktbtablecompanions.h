#pragma once
// Small companions of the table: holders of its row-reference and key-value macro definitions,
// typed object lists, and the callbacks through which record visits and variable lookups
// reach the table.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbtableinterfaces.h"
#include "kxpparserinterfaces.h"
#include <QHash>
#include <QString>
#include <functional>

class CKTBTable;
class CKTBRecord;
class CKTBRowRefMacroDef;
class CKTBKeyValueMacroDef;
class CKTBConditionMacro;
class CKTBRecordObjectList;

// The definitions belong to the references that share them; the holders only index them by
// name (letter case ignored).
class CKTBRowRefMacroDefs {
public:
    CKTBRowRefMacroDefs() = default;
    virtual ~CKTBRowRefMacroDefs();
    CKTBRowRefMacroDef *find(const QString &name) const;
    void add(const QString &name, CKTBRowRefMacroDef *definition);
    void remove(const QString &name);
    // Under the definition's current code; the definition learns its list.
    void add(CKTBRowRefMacroDef *definition);
    void remove(CKTBRowRefMacroDef *definition);
    // Enters every definition again under its current code, after row changes altered codes.
    void renumberNameHash();
    void clear() { m_defs.clear(); }
    int count() const { return m_defs.size(); }
    QHash<QString, CKTBRowRefMacroDef *> &hash() { return m_defs; }

private:
    QHash<QString, CKTBRowRefMacroDef *> m_defs;
};

class CKTBKeyValueMacroDefs {
public:
    CKTBKeyValueMacroDefs() = default;
    virtual ~CKTBKeyValueMacroDefs();
    CKTBKeyValueMacroDef *find(const QString &name) const;
    void add(const QString &name, CKTBKeyValueMacroDef *definition);
    void remove(const QString &name);
    void clear() { m_defs.clear(); }
    int count() const { return m_defs.size(); }
    QHash<QString, CKTBKeyValueMacroDef *> &hash() { return m_defs; }

private:
    QHash<QString, CKTBKeyValueMacroDef *> m_defs;
};

// Lets a compiled expression ask the table for its variables; lives on the stack.
class CKTBTableQueryVarValueDelegate : public KNoRefInterfaceObject, public IKXPQueryVarValueEvent {
public:
    explicit CKTBTableQueryVarValueDelegate(CKTBTable *table) : m_table(table) {}
    HRESULT QueryInterface(REFIID iid, void **out) override { return KNoRefInterfaceObject::QueryInterface(iid, out); }
    ULONG AddRef() override { return KNoRefInterfaceObject::AddRef(); }
    ULONG Release() override { return KNoRefInterfaceObject::Release(); }
    void onQueryVarValue(IKXPVarNode *node, void *references) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBTable *m_table;
};

// Adds each visited record to the record list given as the visit's context.
class CKTBTableAcceptRecordDelegate : public IKTBVisitRecordEvent {
public:
    void visit(CKTBRecord *record, void *context, bool &stop) override;
};

// Fills a macro's record list with the records the macro accepts; the list (owning) is
// created on first use.
class CKTBTableAttachMatchRecordDelegate : public IKTBVisitRecordEvent {
public:
    CKTBTableAttachMatchRecordDelegate(CKTBRecordObjectList *&list, std::function<bool(CKTBRecord *)> accepts)
        : m_list(list), m_accepts(std::move(accepts))
    {
    }
    void visit(CKTBRecord *record, void *context, bool &stop) override;

private:
    CKTBRecordObjectList *&m_list;
    std::function<bool(CKTBRecord *)> m_accepts;
};

// Takes the visited records out of a macro's record list; an emptied list is dropped.
class CKTBTableDetachMatchRecordDelegate : public IKTBVisitRecordEvent {
public:
    explicit CKTBTableDetachMatchRecordDelegate(CKTBRecordObjectList *&list) : m_list(list) {}
    void visit(CKTBRecord *record, void *context, bool &stop) override;

private:
    CKTBRecordObjectList *&m_list;
};

// Applies the table's position filter before a record is tested; stop means skip here.
class CKTBTableBeforeMatchRecordDelegate : public IKTBVisitRecordEvent {
public:
    explicit CKTBTableBeforeMatchRecordDelegate(CKTBTable *table) : m_table(table) {}
    void visit(CKTBRecord *record, void *context, bool &skip) override;
    // The filter rule alone: whether a record at a position is skipped.
    static bool skips(const struct KTBPositionFilter *filter, int64_t recNo);

private:
    CKTBTable *m_table;
};
