#pragma once
// Stored scripts of a database and the database's extended property definitions.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbextprops.h"

class CKTBDatabase;

class CKTBScript : public IKTBScript, public KInterfaceObject {
public:
    CKTBScript() = default;

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString name() override { return m_name; }
    void setName(const QString &name) override;
    QString text() override { return m_text; }
    void setText(const QString &text) override { m_text = text; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QString m_name;
    QString m_text;
};

class CKTBScripts : public IKTBScripts, public KInterfaceObject {
public:
    CKTBScripts();

    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKTBScript *add() override;
    IKTBScript *insert(int32_t position) override;
    void Delete(int32_t position) override;
    void move(int32_t from, int32_t to) override;
    int32_t indexOf(const QString &name) override;
    void clear() override;
    int32_t count() override { return m_items.count(); }
    IKTBScript *items(int32_t position) override;

    // Engine access without a reference of its own; the position is checked.
    CKTBScript *scriptAt(int32_t position);
    // The new script carries no reference of its own; the collection holds one.
    CKTBScript *insertScript(int32_t position);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void checkPosition(int32_t position) const;

    KInterfaceObjectList<CKTBScript *> m_items;
};

// Edits only while the owning database is in design mode.
class CKTBDatabaseExtPropDefs : public CKTBExtPropDefs {
public:
    explicit CKTBDatabaseExtPropDefs(CKTBDatabase *database) : m_database(database) {}

    void beforeChange() override;
    void afterChange() override {}

    CKTBDatabase *database() const { return m_database; }

private:
    CKTBDatabase *m_database; // not counted: the database owns this list
};
