#pragma once
// The table collection of a database: order, creation, lookup by full name or full alias name
// (letter case ignored), and adds, removes and moves that follow the database's status level.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbdatabaseinterfaces.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CKTBDatabase;
class CKTBTable;
class CKTBModel;
struct IKTBCommand;

class CKTBTables : public IKTBTables, public KInterfaceObject {
public:
    CKTBTables(CKTBDatabase *database, bool ownsTables);
    ~CKTBTables() override;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBTables: results carry one reference for the caller.
    IKTBTable *New(int32_t tableKind) override;
    void add(IKTBTable *table) override;
    void removeAt(int32_t index) override;
    void remove(const QString &name) override;
    void remove(IKTBTable *table) override;
    void clear() override;
    void move(int32_t fromIndex, int32_t toIndex) override;
    int32_t indexOf(const QString &name) override;
    int32_t indexOf(IKTBTable *table) override;
    IKTBTable *find(const QString &name) override;
    int32_t count() override { return m_tables.count(); }
    IKTBTable *items(int32_t index) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    // Engine operations: results carry no reference of their own (New: only its creation
    // reference, which the caller owns).
    CKTBTable *newTable(int32_t tableKind);
    CKTBTable *tableAt(int32_t index);         // checked, code 50
    CKTBTable *findTable(const QString &name); // null when absent
    int32_t indexOfTable(const CKTBTable *table) const;
    void add(CKTBTable *table);
    void remove(CKTBTable *table);
    void removeByNames(const QStringList &names);
    void addList(const QList<CKTBTable *> &tables);
    void rebuildNameCache();
    void clearNameCache() { m_nameCache.clear(); }
    bool nameCacheEmpty() const { return m_nameCache.isEmpty(); }
    // Forgets the database and unlinks every table from this collection.
    void detachAll();

    CKTBDatabase *database() const { return m_database; }
    CKTBModel *model() const;

    // Full name: name space, ":" and name, or the name alone.
    static QString fullNameOf(CKTBTable *table);
    static QString fullAliasNameOf(CKTBTable *table);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

    enum TableListChange { AddTable, RemoveTable, MoveTable };

    // Creates the table of a kind that may stand alone; null for kinds without a class.
    virtual CKTBTable *createTableOfKind(int32_t tableKind);
    // The undoable command of a change of the list, with one reference for the caller; null
    // when the table is not in a model.
    virtual IKTBCommand *createTableListCommand(TableListChange change, CKTBTable *table, int32_t fromIndex,
                                                int32_t toIndex);
    // Refuses a table whose custom macros refer to each other in a loop.
    virtual void checkCustomMacroCycles(CKTBTable *table);

private:
    void checkCanChange();
    void registerNames(CKTBTable *table);
    void unregisterNames(CKTBTable *table);
    void removeFromList(CKTBTable *table);
    void addInOperating(CKTBTable *table);
    void removeInOperating(CKTBTable *table);
    // The change's command, built before the list changes so a command that cannot be made (a
    // table image without its writer) refuses the change; null when nothing is recorded.
    IKTBCommand *prepareChange(TableListChange change, CKTBTable *table, int32_t fromIndex, int32_t toIndex);
    // Hands the prepared command to the command centre and drops its reference.
    void recordChange(IKTBCommand *command);
    [[noreturn]] void raiseNotInDatabase(const QString &name);
    [[noreturn]] void raiseKindNotCreatable(int32_t tableKind);

    CKTBDatabase *m_database; // not counted: the database owns this collection
    KInterfaceObjectList<CKTBTable *> m_tables;
    QHash<QString, CKTBTable *> m_nameCache; // lower-case full names and full alias names
    int32_t m_userValue = 0;
};
