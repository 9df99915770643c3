// The table's companions: macro-definition holders, visit callbacks, and the record rules
// and row-reference adjustments around record moves.
#include "ktbtablecompanions.h"
#include "ktbmodel.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbmacrodefs.h"
#include "ktbcontainers.h"
#include "ktbcontext.h"
#include "ktbmacros.h"
#include "ktbadjustexpr.h"
#include "ktbrowrefparams.h"
#include <memory>

// The definitions can live longer than this holder, so their back pointers are cleared first;
// otherwise they would point at a destroyed list.
CKTBRowRefMacroDefs::~CKTBRowRefMacroDefs()
{
    for (CKTBRowRefMacroDef *definition : m_defs)
        definition->setOwnerList(nullptr);
    m_defs.clear();
}

void CKTBRowRefMacroDefs::add(CKTBRowRefMacroDef *definition)
{
    definition->setOwnerList(this);
    m_defs.insert(definition->code().toLower(), definition);
}

void CKTBRowRefMacroDefs::remove(CKTBRowRefMacroDef *definition)
{
    // The code may have changed since the definition was entered.
    for (auto it = m_defs.begin(); it != m_defs.end(); ++it)
        if (it.value() == definition) {
            // Erasing invalidates the position the loop stands on, so the search has to stop right
            // here.
            m_defs.erase(it);
            break;
        }
    definition->setOwnerList(nullptr);
}

// The whole index is emptied before anything is entered again. After a row move one definition may
// take the code another has just given up, and changing the entries one at a time could overwrite
// a definition that has not been entered again yet.
void CKTBRowRefMacroDefs::renumberNameHash()
{
    const QList<CKTBRowRefMacroDef *> definitions = m_defs.values();
    m_defs.clear();
    for (CKTBRowRefMacroDef *definition : definitions)
        m_defs.insert(definition->code().toLower(), definition);
}

CKTBRowRefMacroDef *CKTBRowRefMacroDefs::find(const QString &name) const
{
    return m_defs.value(name.toLower(), nullptr);
}

void CKTBRowRefMacroDefs::add(const QString &name, CKTBRowRefMacroDef *definition)
{
    m_defs.insert(name.toLower(), definition);
}

void CKTBRowRefMacroDefs::remove(const QString &name)
{
    m_defs.remove(name.toLower());
}

CKTBKeyValueMacroDefs::~CKTBKeyValueMacroDefs()
{
    m_defs.clear();
}

CKTBKeyValueMacroDef *CKTBKeyValueMacroDefs::find(const QString &name) const
{
    return m_defs.value(name.toLower(), nullptr);
}

void CKTBKeyValueMacroDefs::add(const QString &name, CKTBKeyValueMacroDef *definition)
{
    m_defs.insert(name.toLower(), definition);
}

void CKTBKeyValueMacroDefs::remove(const QString &name)
{
    m_defs.remove(name.toLower());
}

namespace {
// {01B41BC1-8343-5DC3-EDB7-B4B2ADC0090E}
constexpr GUID kQueryVarValueEventID = {0x01B41BC1, 0x8343, 0x5DC3, {0xED, 0xB7, 0xB4, 0xB2, 0xAD, 0xC0, 0x09, 0x0E}};
} // namespace

// Hands out the event interface without adding a reference, because the delegate lives on the
// stack and its lifetime does not follow a count. Other interfaces are left to the base class.
HRESULT CKTBTableQueryVarValueDelegate::_QueryInterface(REFIID iid, void **out)
{
    if (!out)
        return E_POINTER;
    if (iid == kQueryVarValueEventID) {
        *out = static_cast<IKXPQueryVarValueEvent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKTBTableQueryVarValueDelegate::onQueryVarValue(IKXPVarNode *node, void *references)
{
    m_table->queryVarValue(node, references);
}

void CKTBTableAcceptRecordDelegate::visit(CKTBRecord *record, void *context, bool &)
{
    // Without a list as context the visit collects nothing.
    if (context)
        static_cast<CKTBRecordObjectList *>(context)->append(record);
}

// An empty accept function lets every record through. The list is made only once a record is
// accepted, and since m_list refers to the caller's own pointer, a null pointer there keeps
// meaning that nothing has matched.
void CKTBTableAttachMatchRecordDelegate::visit(CKTBRecord *record, void *, bool &)
{
    if (m_accepts && !m_accepts(record))
        return;
    if (!m_list)
        m_list = new CKTBRecordObjectList(true);
    m_list->append(record);
}

void CKTBTableDetachMatchRecordDelegate::visit(CKTBRecord *record, void *, bool &)
{
    if (!m_list)
        return;
    m_list->remove(record);
    // Dropping the emptied list restores the state the attach delegate starts from, where null
    // stands for no matches.
    if (m_list->isEmpty()) {
        delete m_list;
        m_list = nullptr;
    }
}

// Kind 0 skips the positions before the limit and kind 1 those from the limit on. With a limit of
// 5, kind 0 skips record 4 and keeps 5, while kind 1 keeps 4 and skips 5. No filter, or another
// kind, skips nothing.
bool CKTBTableBeforeMatchRecordDelegate::skips(const KTBPositionFilter *filter, int64_t recNo)
{
    if (!filter)
        return false;
    if (filter->kind == 0)
        return recNo < filter->limit;
    if (filter->kind == 1)
        return recNo >= filter->limit;
    return false;
}

void CKTBTableBeforeMatchRecordDelegate::visit(CKTBRecord *record, void *, bool &skip)
{
    skip = skips(m_table->positionFilter(), record->recNo64());
}

// ---- record rules and row references around moves ----

void CKTBTable::checkMoveRules(CKTBRecord *)
{
    if (replaying())
        return;
    // Move rules are compiled rule definitions of the schema; a schema holds none until the
    // rule definitions exist, so there is nothing to evaluate here.
}

void CKTBTable::adjustRowRefMacros(int32_t fromIndex, int32_t toIndex)
{
    CKTBMacroSet *set = m_context && m_context->rowRefMacros() ? m_context->rowRefMacros()->find(this) : nullptr;
    if (!set)
        return;
    bool changed = false;
    // rowMoved stands before the || so that it runs for each macro, even after an earlier one
    // reported a change. It is given indexes raised by one: a move from 2 to 0 is passed on as 3
    // and 1.
    for (int i = 0; i < set->count(); ++i)
        if (auto *macro = dynamic_cast<CKTBRowRefMacro *>(set->items(i)))
            changed = macro->rowMoved(fromIndex + 1, toIndex + 1) || changed;
    if (changed && m_rowRefMacroDefs)
        m_rowRefMacroDefs->renumberNameHash();
}

// Returns null when row references are off or the table has no macro set; otherwise the caller
// owns the returned list, which may be empty. The parameters are moved for a while, the
// adjustments are collected from them, and the old texts are parsed back.
CKTBAdjustExprFieldInfos *CKTBTable::collectRowRefAdjustments(int32_t fromIndex, int32_t toIndex)
{
    CKTBMacroSet *set = rowRefEnabled() && m_context && m_context->rowRefMacros()
                            ? m_context->rowRefMacros()->find(this)
                            : nullptr;
    if (!set)
        return nullptr;
    // The macros' rows are moved only while the texts after are printed; the texts re-bind
    // the fields to macros of their own when the list is applied.
    struct Kept {
        CKTBRowRefParams *params;
        QString text;
    };
    std::vector<Kept> kept;
    auto restore = [&kept] {
        for (Kept &k : kept)
            k.params->parse(k.text);
    };
    std::unique_ptr<CKTBAdjustExprFieldInfos> list;
    try {
        std::vector<KInterfaceObject *> macros;
        for (int i = 0; i < set->count(); ++i) {
            auto *macro = dynamic_cast<CKTBRowRefMacro *>(set->items(i));
            CKTBRowRefParams *params = macro ? macro->definitionObject()->params() : nullptr;
            if (!params)
                continue;
            // The text has to be taken before rowMoved, which changes the parameters it is printed
            // from.
            const QString text = params->text();
            if (params->rowMoved(fromIndex + 1, toIndex + 1)) {
                kept.push_back({params, text});
                macros.push_back(macro);
            }
        }
        // This must run before restore, while the parameters still describe the rows after the
        // move.
        list.reset(ktbCollectMacroFieldAdjustments(m_context, macros));
        if (!list)
            list.reset(new CKTBAdjustExprFieldInfos);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    return list.release();
}
