#pragma once
// Containers of the run-time macros and expression evaluators of a model: each maps an owner (a
// table or a record) to the set of its macros, keyed by definition. The containers hold no
// reference on the macros; a macro removes itself when it is destroyed.
#include <QHash>
#include <QReadWriteLock>
#include <QRecursiveMutex>
#include <QString>

class CKTBTable;

// What the containers and their sets ask of a run-time macro or an evaluator.
class CKTBContainedMacro {
public:
    // The set key: the macro's definition, or the evaluator itself.
    virtual const void *containerKey() = 0;
    // Preparation and attachment of the references; detachment and clean-up.
    virtual void bind() = 0;
    virtual void unbind() = 0;
    // Forgets the owner (and with it the container), so a later destruction removes nothing.
    virtual void detachOwner() = 0;
    // Gives back every use still counted on the macro (the last one may delete it).
    virtual void releaseUses() = 0;
    // Marks the macro for recomputation on its next read.
    virtual void refresh() = 0;
    // Condition macros: the owner table, whether the definition has parameters and the text of
    // the parameter values.
    virtual bool isConditionMacro() { return false; }
    virtual CKTBTable *macroTable() { return nullptr; }
    virtual bool hasParams() { return false; }
    virtual QString paramsText() { return QString(); }

protected:
    ~CKTBContainedMacro() = default;
};

class CKTBMacroSet {
public:
    int count() const { return m_macros.size(); }
    // Position in the set's iteration order, 0 to count - 1.
    CKTBContainedMacro *items(int index) const;
    CKTBContainedMacro *find(const void *key) const { return m_macros.value(key, nullptr); }
    void add(CKTBContainedMacro *macro);
    void remove(CKTBContainedMacro *macro);
    // Each macro unbound and detached from its owner.
    void clear();
    // Each macro detached from its owner; with the flag its counted uses are given back.
    void releaseAll(bool releaseUses);
    // Each macro only detached from its owner.
    void detachAll();
    void refreshAll();

private:
    QHash<const void *, CKTBContainedMacro *> m_macros;
};

class CKTBConditionMacroSet {
public:
    ~CKTBConditionMacroSet();
    int count() const { return m_entries.size(); }
    // paramsText null: the definition's macro without parameters.
    CKTBContainedMacro *find(const void *definition, const QString *paramsText) const;
    void add(CKTBContainedMacro *macro);
    void remove(CKTBContainedMacro *macro);
    void releaseAll();
    // Every macro of the set, those grouped by parameter values included.
    template <class F> void forEach(F f) const
    {
        for (const Entry &entry : m_entries) {
            if (entry.single)
                f(entry.single);
            if (entry.byParams)
                for (CKTBContainedMacro *macro : *entry.byParams)
                    f(macro);
        }
    }

private:
    struct Entry {
        CKTBContainedMacro *single = nullptr;
        QHash<QString, CKTBContainedMacro *> *byParams = nullptr;
    };
    void detachAll();
    QHash<const void *, Entry> m_entries;
};

class CKTBMacroContainer {
public:
    CKTBMacroContainer();
    virtual ~CKTBMacroContainer();
    CKTBMacroContainer(const CKTBMacroContainer &) = delete;
    CKTBMacroContainer &operator=(const CKTBMacroContainer &) = delete;

    virtual void add(const void *owner, CKTBContainedMacro *macro);
    virtual void removeOwner(const void *owner);
    virtual void remove(const void *owner, CKTBContainedMacro *macro);
    virtual void clear();
    virtual void forceClear();
    virtual void refreshAll();

    CKTBMacroSet *find(const void *owner) const { return m_sets.value(owner, nullptr); }
    CKTBContainedMacro *findMacro(const void *owner, const void *key) const;
    void removeMacro(const void *owner, CKTBContainedMacro *macro) { remove(owner, macro); }
    int ownerCount() const { return m_sets.size(); }

    // Detaches every macro from its owner and forgets the sets: used when the context goes
    // while clients still hold macros.
    virtual void detachAll();

protected:
    QHash<const void *, CKTBMacroSet *> m_sets;
    QReadWriteLock m_lock{QReadWriteLock::Recursive};
};

class CKTBEvaluatorContainer : public CKTBMacroContainer {
public:
    void add(const void *owner, CKTBContainedMacro *evaluator) override;
    void removeOwner(const void *owner) override;
    void remove(const void *owner, CKTBContainedMacro *evaluator) override;
    void clear() override;
    // Detaches each evaluator from its owner and releases nothing.
    void forceClear() override;
    void refreshAll() override;
    void detachAll() override;

private:
    QRecursiveMutex m_mutex;
};

class CKTBConditionMacroContainer {
public:
    CKTBConditionMacroContainer() = default;
    virtual ~CKTBConditionMacroContainer();
    CKTBConditionMacroContainer(const CKTBConditionMacroContainer &) = delete;
    CKTBConditionMacroContainer &operator=(const CKTBConditionMacroContainer &) = delete;

    CKTBConditionMacroSet *find(CKTBTable *table);
    CKTBContainedMacro *findMacro(CKTBTable *table, const void *definition, const QString *paramsText);
    void add(CKTBContainedMacro *macro);
    void removeMacro(CKTBContainedMacro *macro);
    void remove(CKTBTable *table);
    void clearAll();
    void clear();
    // clear under the write lock.
    void clearLocked();
    int tableCount();
    void detachAll();

private:
    QHash<CKTBTable *, CKTBConditionMacroSet *> m_sets;
    QReadWriteLock m_lock{QReadWriteLock::Recursive};
};
