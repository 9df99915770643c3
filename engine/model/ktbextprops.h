#pragma once
// Extended property definitions: code/value pairs that applications and the engine attach to
// models, databases, table schemas and field schemas. The shared layer (CKVN*) keeps the pairs,
// their order, a code cache, a text form and a stream form; the data-model layer (CKTB*) adds
// the public interfaces, the code length limit and the owner hooks of its subclasses.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include <QHash>
#include <QIODevice>
#include <QString>
#include <cstdint>
#include <memory>

class CKVNExtPropDefs;

class CKVNExtPropDef : public KInterfaceObject {
public:
    explicit CKVNExtPropDef(CKVNExtPropDefs *ownerList);

    virtual QString code();
    virtual void setCode(const QString &text);
    virtual QString value();
    virtual void setValue(const QString &text);
    virtual QString text();
    virtual void setText(const QString &text);
    virtual int32_t userValue();
    virtual void setUserValue(int32_t value);

    // The list that created this definition; null once that list is destroyed.
    CKVNExtPropDefs *ownerList() const { return *m_owner; }

private:
    friend class CKVNExtPropDefs;
    std::shared_ptr<CKVNExtPropDefs *> m_owner;
    QString m_code;
    QString m_value;
    int32_t m_userValue = 0;
};

class CKVNExtPropDefs : public KInterfaceObject {
public:
    CKVNExtPropDefs();
    ~CKVNExtPropDefs() override;

    virtual void removeAt(int32_t index);
    virtual void remove(const QString &code);
    virtual void move(int32_t from, int32_t to);
    virtual void clear();
    virtual int32_t indexOf(const QString &code);
    virtual int32_t count();
    virtual QString text();
    virtual void setText(const QString &text);
    virtual int32_t userValue();
    virtual void setUserValue(int32_t value);
    virtual void beforeChange();
    virtual void afterChange();
    virtual CKVNExtPropDef *createDef();

    // Results carry no reference of their own; the list holds one.
    CKVNExtPropDef *insert(int32_t index);
    CKVNExtPropDef *add() { return insert(-1); }
    CKVNExtPropDef *itemAt(int32_t index);
    CKVNExtPropDef *find(const QString &code);

    void buildCodeCache();
    void saveToStream(QIODevice *device);
    void loadFromStream(QIODevice *device);
    void assign(CKVNExtPropDefs *other);

private:
    friend class CKVNExtPropDef;
    CKVNExtPropDef *appendNewDef();

    KInterfaceObjectList<CKVNExtPropDef *> m_items;
    QHash<QString, int> m_codeCache;
    int32_t m_userValue = 0;
    std::shared_ptr<CKVNExtPropDefs *> m_self;
};

struct IKTBExtPropDef : IUnknown {
    virtual QString code() = 0;
    virtual void setCode(const QString &text) = 0;
    virtual QString value() = 0;
    virtual void setValue(const QString &text) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBExtPropDef() = default;
};

// Definitions handed out through this interface carry one reference for the caller.
struct IKTBExtPropDefs : IUnknown {
    virtual IKTBExtPropDef *add() = 0;
    virtual IKTBExtPropDef *insert(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &code) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual IKTBExtPropDef *find(const QString &code) = 0;
    virtual int32_t indexOf(const QString &code) = 0;
    virtual int32_t count() = 0;
    virtual IKTBExtPropDef *items(int32_t index) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;
    virtual IKTBExtPropDef *findByCode(const QString &code) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBExtPropDefs() = default;
};

class CKTBExtPropDef : public IKTBExtPropDef, public CKVNExtPropDef {
public:
    explicit CKTBExtPropDef(CKVNExtPropDefs *ownerList) : CKVNExtPropDef(ownerList) {}

    K_FORWARD_IUNKNOWN(CKVNExtPropDef)

    QString code() override { return CKVNExtPropDef::code(); }
    // At most 255 characters after trimming.
    void setCode(const QString &text) override;
    QString value() override { return CKVNExtPropDef::value(); }
    void setValue(const QString &text) override { CKVNExtPropDef::setValue(text); }
    QString text() override { return CKVNExtPropDef::text(); }
    void setText(const QString &text) override { CKVNExtPropDef::setText(text); }
    int32_t userValue() override { return CKVNExtPropDef::userValue(); }
    void setUserValue(int32_t value) override { CKVNExtPropDef::setUserValue(value); }
};

class CKTBExtPropDefs;

// The interface operations that hand out definitions with a reference added. They live in their
// own base so that CKTBExtPropDefs can offer the same names to engine code without references.
class CKTBExtPropDefsInterface : public IKTBExtPropDefs {
public:
    IKTBExtPropDef *add() override;
    IKTBExtPropDef *insert(int32_t index) override;
    IKTBExtPropDef *find(const QString &code) override;
    IKTBExtPropDef *items(int32_t index) override;
    IKTBExtPropDef *findByCode(const QString &code) override;

protected:
    ~CKTBExtPropDefsInterface() = default;

private:
    CKTBExtPropDefs *self();
};

// The engine's own operations: results carry no reference of their own.
class CKTBExtPropDefsEngineOps {
public:
    CKTBExtPropDef *add();
    CKTBExtPropDef *insert(int32_t index);
    CKTBExtPropDef *items(int32_t index);
    CKTBExtPropDef *find(const QString &code);

protected:
    ~CKTBExtPropDefsEngineOps() = default;

private:
    CKTBExtPropDefs *self();
};

class CKTBExtPropDefs : public CKTBExtPropDefsInterface, public CKVNExtPropDefs, public CKTBExtPropDefsEngineOps {
public:
    CKTBExtPropDefs() = default;

    K_FORWARD_IUNKNOWN(CKVNExtPropDefs)

    // Called on a CKTBExtPropDefs these are the engine's operations; through IKTBExtPropDefs the
    // interface's.
    using CKTBExtPropDefsEngineOps::add;
    using CKTBExtPropDefsEngineOps::find;
    using CKTBExtPropDefsEngineOps::insert;
    using CKTBExtPropDefsEngineOps::items;

    void removeAt(int32_t index) override { CKVNExtPropDefs::removeAt(index); }
    void remove(const QString &code) override { CKVNExtPropDefs::remove(code); }
    void move(int32_t from, int32_t to) override { CKVNExtPropDefs::move(from, to); }
    void clear() override { CKVNExtPropDefs::clear(); }
    int32_t indexOf(const QString &code) override { return CKVNExtPropDefs::indexOf(code); }
    int32_t count() override { return CKVNExtPropDefs::count(); }
    QString text() override { return CKVNExtPropDefs::text(); }
    void setText(const QString &text) override { CKVNExtPropDefs::setText(text); }
    int32_t userValue() override { return CKVNExtPropDefs::userValue(); }
    void setUserValue(int32_t value) override { CKVNExtPropDefs::setUserValue(value); }
    CKVNExtPropDef *createDef() override;
};

// Letter case ignored; used by the model-file readers.
bool equalsIgnoreCase(const QString &text, const char *latin1);
