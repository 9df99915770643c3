/*
 * Keeps macros findable by owner and key, and tells them when they are added, removed or dropped.
 * A container maps each owner or table to a set, created with its first macro and deleted when its
 * last is removed; the set maps keys to macros. Bulk operations empty a hash before they notify
 * its macros, so a macro that calls back does not disturb the walk. The sets belong to the
 * containers, while macros are unbound, detached or asked to release their uses, but not deleted
 * here. The evaluator variant adds a mutex and the condition variant a read-write lock.
 */
#include "ktbcontainers.h"
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>
#include <vector>

namespace {
// Takes the values of a hash out first: what a macro does when it is told must not meet a
// half-walked hash.
template <class K, class V> std::vector<V> takeValues(QHash<K, V> &hash)
{
    std::vector<V> values;
    values.reserve(static_cast<size_t>(hash.size()));
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        values.push_back(it.value());
    hash.clear();
    return values;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBMacroSet

CKTBContainedMacro *CKTBMacroSet::items(int index) const
{
    // The index follows the hash's iteration order, which is arbitrary and can change with an
    // insertion, and each call walks from the beginning. It suits a walk over an unchanged set,
    // not a lasting reference.
    if (index < 0 || index >= m_macros.size())
        return nullptr;
    auto it = m_macros.cbegin();
    std::advance(it, index);
    return it.value();
}

void CKTBMacroSet::add(CKTBContainedMacro *macro)
{
    // A macro already stored under the same key is replaced.
    m_macros.insert(macro->containerKey(), macro);
    macro->bind();
}

void CKTBMacroSet::remove(CKTBContainedMacro *macro)
{
    macro->unbind();
    auto it = m_macros.find(macro->containerKey());
    // Only this very macro is erased. If B has replaced A under one key, remove(A) unbinds A and
    // leaves B in place.
    if (it != m_macros.end() && it.value() == macro)
        m_macros.erase(it);
}

void CKTBMacroSet::clear()
{
    for (CKTBContainedMacro *macro : takeValues(m_macros)) {
        macro->unbind();
        macro->detachOwner();
    }
}

void CKTBMacroSet::releaseAll(bool releaseUses)
{
    // Two passes: every macro is detached before the first one releases its uses, so whatever a
    // release sets off meets no macro of this set that still has its owner.
    const std::vector<CKTBContainedMacro *> macros = takeValues(m_macros);
    for (CKTBContainedMacro *macro : macros)
        macro->detachOwner();
    if (releaseUses)
        for (CKTBContainedMacro *macro : macros)
            macro->releaseUses();
}

void CKTBMacroSet::detachAll()
{
    for (CKTBContainedMacro *macro : takeValues(m_macros))
        macro->detachOwner();
}

void CKTBMacroSet::refreshAll()
{
    // Walks the live hash, unlike the bulk removals, so refresh() must not add macros to this set
    // or remove them.
    for (auto it = m_macros.cbegin(); it != m_macros.cend(); ++it)
        it.value()->refresh();
}

// ---------------------------------------------------------------------------------------------
// CKTBConditionMacroSet

CKTBConditionMacroSet::~CKTBConditionMacroSet() { detachAll(); }

// A definition has either one macro without parameters or a table of macros by parameter text. A
// null paramsText asks for the first form, and a mismatch of form gives null. An empty text is not
// null: it is looked up in the table like other texts.
CKTBContainedMacro *CKTBConditionMacroSet::find(const void *definition, const QString *paramsText) const
{
    auto it = m_entries.constFind(definition);
    if (it == m_entries.cend())
        return nullptr;
    if (!it->byParams)
        return paramsText ? nullptr : it->single;
    if (!paramsText)
        return nullptr;
    return it->byParams->value(*paramsText, nullptr);
}

void CKTBConditionMacroSet::add(CKTBContainedMacro *macro)
{
    // Creates the entry if the definition is new. The last add decides its form: a macro without
    // parameters drops the whole table, and one with parameters displaces the single macro.
    Entry &entry = m_entries[macro->containerKey()];
    if (!macro->hasParams()) {
        delete entry.byParams;
        entry.byParams = nullptr;
        entry.single = macro;
        return;
    }
    if (!entry.byParams) {
        entry.byParams = new QHash<QString, CKTBContainedMacro *>();
        entry.single = nullptr;
    }
    entry.byParams->insert(macro->paramsText(), macro);
}

void CKTBConditionMacroSet::remove(CKTBContainedMacro *macro)
{
    auto it = m_entries.find(macro->containerKey());
    if (it == m_entries.end())
        return;
    // As in the plain set, a macro is removed only if the stored pointer is the same one, since a
    // later add may have taken its place.
    if (!it->byParams) {
        if (it->single == macro)
            m_entries.erase(it);
        return;
    }
    auto p = it->byParams->find(macro->paramsText());
    if (p != it->byParams->end() && p.value() == macro)
        it->byParams->erase(p);
    // An emptied table takes its entry with it, so that count() can reach 0 and the container can
    // drop the set. The table is deleted first, because its pointer goes with the entry.
    if (it->byParams->isEmpty()) {
        delete it->byParams;
        m_entries.erase(it);
    }
}

namespace {
// Flattens both forms and empties the hash before a macro is told anything: a single macro and a
// table of three give four. The parameter tables are deleted on the way.
template <class Entry> std::vector<CKTBContainedMacro *> takeMacros(QHash<const void *, Entry> &entries)
{
    std::vector<CKTBContainedMacro *> macros;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->byParams) {
            for (auto p = it->byParams->cbegin(); p != it->byParams->cend(); ++p)
                macros.push_back(p.value());
            delete it->byParams;
        } else if (it->single) {
            macros.push_back(it->single);
        }
    }
    entries.clear();
    return macros;
}
} // namespace

void CKTBConditionMacroSet::releaseAll()
{
    const std::vector<CKTBContainedMacro *> macros = takeMacros(m_entries);
    for (CKTBContainedMacro *macro : macros)
        macro->detachOwner();
    for (CKTBContainedMacro *macro : macros)
        macro->releaseUses();
}

// Also run by the destructor, so deleting a set detaches whatever it still holds. After
// releaseAll() the set is empty and nothing is detached twice.
void CKTBConditionMacroSet::detachAll()
{
    for (CKTBContainedMacro *macro : takeMacros(m_entries))
        macro->detachOwner();
}

// ---------------------------------------------------------------------------------------------
// CKTBMacroContainer

CKTBMacroContainer::CKTBMacroContainer() = default;

CKTBMacroContainer::~CKTBMacroContainer()
{
    for (CKTBMacroSet *set : takeValues(m_sets))
        delete set;
}

void CKTBMacroContainer::add(const void *owner, CKTBContainedMacro *macro)
{
    // A new owner gets a null slot here, and the reference lets the new set be stored without a
    // second lookup.
    CKTBMacroSet *&set = m_sets[owner];
    if (!set)
        set = new CKTBMacroSet();
    set->add(macro);
}

void CKTBMacroContainer::removeOwner(const void *owner)
{
    // The set leaves the hash before its macros are told, so a macro that calls back finds no set
    // for this owner.
    CKTBMacroSet *set = m_sets.take(owner);
    if (!set)
        return;
    set->clear();
    delete set;
}

void CKTBMacroContainer::remove(const void *owner, CKTBContainedMacro *macro)
{
    auto it = m_sets.find(owner);
    if (it == m_sets.end())
        return;
    CKTBMacroSet *set = it.value();
    set->remove(macro);
    if (set->count() == 0) {
        // Removed by key, not by iterator: the macro's unbind() has run since the lookup, and a
        // change to the hash would have made the iterator invalid.
        m_sets.remove(owner);
        delete set;
    }
}

void CKTBMacroContainer::clear()
{
    for (CKTBMacroSet *set : takeValues(m_sets))
        delete set;
}

// Unlike clear(), has each set detach its macros and release their uses before the set is deleted.
void CKTBMacroContainer::forceClear()
{
    for (CKTBMacroSet *set : takeValues(m_sets)) {
        set->releaseAll(true);
        delete set;
    }
}

void CKTBMacroContainer::refreshAll()
{
    for (auto it = m_sets.cbegin(); it != m_sets.cend(); ++it)
        it.value()->refreshAll();
}

void CKTBMacroContainer::detachAll()
{
    for (CKTBMacroSet *set : takeValues(m_sets)) {
        set->detachAll();
        delete set;
    }
}

CKTBContainedMacro *CKTBMacroContainer::findMacro(const void *owner, const void *key) const
{
    CKTBMacroSet *set = m_sets.value(owner, nullptr);
    return set ? set->find(key) : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CKTBEvaluatorContainer

void CKTBEvaluatorContainer::add(const void *owner, CKTBContainedMacro *evaluator)
{
    // The mutex stays held while the base runs the evaluator's bind(), so bind() must not depend
    // on taking it again. The qualified call reaches the base version instead of this override.
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::add(owner, evaluator);
}

void CKTBEvaluatorContainer::removeOwner(const void *owner)
{
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::removeOwner(owner);
}

void CKTBEvaluatorContainer::remove(const void *owner, CKTBContainedMacro *evaluator)
{
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::remove(owner, evaluator);
}

void CKTBEvaluatorContainer::clear()
{
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::clear();
}

void CKTBEvaluatorContainer::forceClear()
{
    // Evaluators are only detached; their uses are not released as in the base version.
    for (CKTBMacroSet *set : takeValues(m_sets)) {
        set->detachAll();
        delete set;
    }
}

void CKTBEvaluatorContainer::refreshAll()
{
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::refreshAll();
}

void CKTBEvaluatorContainer::detachAll()
{
    QMutexLocker lock(&m_mutex);
    CKTBMacroContainer::detachAll();
}

// ---------------------------------------------------------------------------------------------
// CKTBConditionMacroContainer

CKTBConditionMacroContainer::~CKTBConditionMacroContainer() { clear(); }

CKTBConditionMacroSet *CKTBConditionMacroContainer::find(CKTBTable *table)
{
    // The lock covers only the lookup of the set; findMacro() keeps it for the search inside the
    // set too.
    QReadLocker lock(&m_lock);
    return m_sets.value(table, nullptr);
}

CKTBContainedMacro *CKTBConditionMacroContainer::findMacro(CKTBTable *table, const void *definition,
                                                           const QString *paramsText)
{
    QReadLocker lock(&m_lock);
    CKTBConditionMacroSet *set = m_sets.value(table, nullptr);
    return set ? set->find(definition, paramsText) : nullptr;
}

void CKTBConditionMacroContainer::add(CKTBContainedMacro *macro)
{
    if (!macro || !macro->isConditionMacro())
        return;
    CKTBTable *table = macro->macroTable();
    QWriteLocker lock(&m_lock);
    CKTBConditionMacroSet *&set = m_sets[table];
    if (!set)
        set = new CKTBConditionMacroSet();
    set->add(macro);
}

void CKTBConditionMacroContainer::removeMacro(CKTBContainedMacro *macro)
{
    if (!macro)
        return;
    // The macro must still report the table, key and parameter text it was added with, or it is
    // not found and stays in the set.
    CKTBTable *table = macro->macroTable();
    QWriteLocker lock(&m_lock);
    auto it = m_sets.find(table);
    if (it == m_sets.end())
        return;
    CKTBConditionMacroSet *set = it.value();
    set->remove(macro);
    if (set->count() == 0) {
        m_sets.erase(it);
        delete set;
    }
}

void CKTBConditionMacroContainer::remove(CKTBTable *table)
{
    QWriteLocker lock(&m_lock);
    // For an unknown table take() yields null, and deleting null does nothing.
    delete m_sets.take(table);
}

void CKTBConditionMacroContainer::clearAll()
{
    QWriteLocker lock(&m_lock);
    for (CKTBConditionMacroSet *set : takeValues(m_sets)) {
        // The one removal here that also releases the macros' uses.
        set->releaseAll();
        delete set;
    }
}

// Takes no lock itself, because clearLocked() calls it with the write lock already held; the
// destructor calls it without.
void CKTBConditionMacroContainer::clear()
{
    for (CKTBConditionMacroSet *set : takeValues(m_sets))
        delete set;
}

void CKTBConditionMacroContainer::clearLocked()
{
    QWriteLocker lock(&m_lock);
    clear();
}

int CKTBConditionMacroContainer::tableCount()
{
    QReadLocker lock(&m_lock);
    return m_sets.size();
}

void CKTBConditionMacroContainer::detachAll()
{
    QWriteLocker lock(&m_lock);
    for (CKTBConditionMacroSet *set : takeValues(m_sets))
        delete set; // the set's destruction detaches each macro from its owner
}
