#pragma once
// Named definitions of a table schema (field schemas, custom macros, constants) in ordered,
// owning lists that find items by name or alias ignoring case, and the field-schema collection.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbschemainterfaces.h"
#include <QHash>
#include <QString>

class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBSchemaDefs;
class CKTBRefInfo;

class CKTBSchemaDef : public KInterfaceObject {
public:
    explicit CKTBSchemaDef(CKTBSchemaDefs *list) : m_list(list) {}

    virtual QString name() = 0;
    virtual QString aliasName() { return QString(); }
    virtual void compile() = 0;
    // The field schema this definition is, or null: path steps are read on every evaluation,
    // and a dynamic_cast across the interface parts cost more than the step.
    virtual CKTBFieldSchema *asFieldSchema() { return nullptr; }

    CKTBSchemaDefs *list() const { return m_list; }
    CKTBTableSchema *ownerTableSchema() const;

protected:
    CKTBSchemaDefs *m_list; // not counted
};

class CKTBSchemaDefs : public KInterfaceObject {
public:
    explicit CKTBSchemaDefs(CKTBTableSchema *tableSchema);
    ~CKTBSchemaDefs() override;

    virtual void removeAt(int32_t index);
    virtual void move(int32_t from, int32_t to);
    virtual void clear();
    virtual void compile();
    virtual void checkModifiable();
    virtual void afterCompile() {}
    virtual void changed() {}
    // Reasons: 0 index out of range, 10 empty name, 11 repeated name, 12 repeated alias.
    virtual void nameError(int32_t reason, CKTBSchemaDef *item);
    virtual CKTBSchemaDef *createItem() = 0;

    // Answers the position of the new item.
    int32_t insert(int32_t index);
    int32_t indexOf(const QString &name);
    CKTBSchemaDef *findItem(const QString &name);
    void remove(const QString &name);
    void rebuildNameIndex();
    void dropNameIndex() { m_nameIndex.clear(); }
    // No reference added; out of range raises std::out_of_range.
    CKTBSchemaDef *items(int32_t index) const;
    int32_t count() const { return m_items.count(); }
    CKTBTableSchema *tableSchemaObject() const { return m_tableSchema; }

protected:
    KInterfaceObjectList<CKTBSchemaDef *> m_items;
    CKTBTableSchema *m_tableSchema; // not counted
    QHash<QString, int32_t> m_nameIndex;
};

// Answers, for a reference path that findByPath cannot follow through "~" steps, whether the
// caller takes the reference and which table schema it stands for.
class CKTBFieldPathResolver {
public:
    virtual bool acceptReference(CKTBRefInfo *reference, CKTBTableSchema *&target) = 0;

protected:
    ~CKTBFieldPathResolver() = default;
};

class CKTBFieldSchemas : public CKTBSchemaDefs, public IKTBFieldSchemas {
public:
    explicit CKTBFieldSchemas(CKTBTableSchema *tableSchema) : CKTBSchemaDefs(tableSchema) {}

    K_FORWARD_IUNKNOWN(CKTBSchemaDefs)

    // IKTBFieldSchemas
    IKTBFieldSchema *add(int32_t fieldKind) override;
    IKTBFieldSchema *insert(int32_t index, int32_t fieldKind) override;
    void removeAt(int32_t index) override;
    void remove(const QString &name) override { CKTBSchemaDefs::remove(name); }
    void clear() override { CKTBSchemaDefs::clear(); }
    void move(int32_t from, int32_t to) override;
    int32_t indexOf(const QString &name) override { return CKTBSchemaDefs::indexOf(name); }
    IKTBFieldSchema *find(const QString &name) override;
    void changeKind(int32_t index, int32_t fieldKind) override;
    int32_t count() override { return CKTBSchemaDefs::count(); }
    IKTBFieldSchema *items(int32_t index) override;
    int32_t userValue() override { return m_userValue; }
    void setUserValue(int32_t value) override { m_userValue = value; }

    void afterCompile() override;
    void nameError(int32_t reason, CKTBSchemaDef *item) override;
    CKTBSchemaDef *createItem() override;

    // Engine access without references.
    CKTBFieldSchema *fieldAt(int32_t index) const; // out of range raises std::out_of_range
    CKTBFieldSchema *findField(const QString &name);
    CKTBFieldSchema *insertField(int32_t index, int32_t fieldKind);
    CKTBFieldSchema *findByPath(const QString &path, CKTBFieldPathResolver *resolver);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void renumber(int32_t from, int32_t to);
    int32_t m_pendingKind = 0;
    int32_t m_userValue = 0;
};
