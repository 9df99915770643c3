/*
 * Maintains filtered, sortable lists of a table's records and updates them as the table changes. A
 * static view fills its list from its source when rebuilt; a dynamic view keeps a trigger per
 * table record and lists those whose trigger accepts. Changes reported between beginUpdate and
 * endUpdate are gathered as pending; when the outermost bracket closes, the list is rebuilt or
 * trimmed, then m_positions is renewed, then the view's own observers are told. That order
 * matters, because observers may look up positions. The free functions at the end turn table
 * changes into notifications, under the context's observer lock if there is a context.
 */
#include "ktbviews.h"
#include "ki18n.h"
#include "ktbconditionparser.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktblazynodes.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbrecordlist.h"
#include "ktbrecordlookups.h"
#include "ktbrecordparser.h"
#include "ktbrecordsorter.h"
#include "ktbschemarefgraph.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "ktbviewobservers.h"
#include "kxpinterfaces.h"
#include <memory>

namespace {
namespace Msg {
constexpr const char *RecordNotInView = "Record does not exist in View";
constexpr const char *ViewsNotSorted = "Views have not been sorted";
} // namespace Msg
enum Code : int { RecordNotInView = 10004, ViewsNotSorted = 10002 };

// {8D3E51A0-6C27-4F95-B08A-2E61C7D94B13}
constexpr GUID kViewClassID = {0x8D3E51A0, 0x6C27, 0x4F95, {0xB0, 0x8A, 0x2E, 0x61, 0xC7, 0xD9, 0x4B, 0x13}};

CKTBRecord *recordOf(IKTBRecord *record) { return record ? dynamic_cast<CKTBRecord *>(record) : nullptr; }

// Whether every reference of the condition is a stored field (no recalculated value read).
bool readsStoredFieldsOnly(CKTBConditionParser *condition)
{
    // No condition counts as reading stored fields, so a view filtered by events alone is
    // refreshed without suspending the context's updates.
    if (!condition)
        return true;
    for (int32_t i = 0; i < condition->refInfoCount(); ++i) {
        CKTBRefVarInfo *ref = condition->refVarInfos(i);
        if (ref->kind() != rkField || !isStoredFieldKind(static_cast<CKTBRefFieldInfo *>(ref)->fieldSchema()))
            return false;
    }
    return true;
}

bool onlyFieldRefs(CKTBConditionParser *condition)
{
    // The condition must not be null. setFilterText ensures this, since a null condition has
    // already made m_storedFieldsOnly true and ends its test early.
    for (int32_t i = 0; i < condition->refInfoCount(); ++i)
        if (condition->refVarInfos(i)->kind() != rkField)
            return false;
    return true;
}

// A record whose condition cannot be evaluated counts as not matching.
bool matchesQuietly(CKTBTable *table, CKTBRecord *record, CKTBConditionParser *condition)
{
    try {
        return table->recordMatches(record, condition);
    } catch (...) {
        return false;
    }
}

// Ties beginUpdate to endUpdate for one scope, so the count also comes down when the enclosed code
// throws. The outermost close does the pending work, so the list must be in its new state by then.
struct UpdateBracket {
    CKTBView *view;
    explicit UpdateBracket(CKTBView *v) : view(v) { view->beginUpdate(); }
    ~UpdateBracket() { view->endUpdate(); }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// Filter-record events

HRESULT CKTBFilterRecordEventList::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBFilterRecordEventList) {
        *out = static_cast<IKTBFilterRecordEventList *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBEventList<IKTBFilterRecordEvent>::_QueryInterface(iid, out);
}

void CKTBFilterRecordEventList::add(IKTBFilterRecordEvent *handler, const QString &name, uint8_t flag)
{
    addHandler(handler, name, flag != 0);
    // The view passes its applyFilter as m_changed, so adding a handler here refilters at once.
    // addQuietly and clearQuietly are for callers that refilter themselves.
    if (m_changed)
        m_changed();
}

void CKTBFilterRecordEventList::remove(IKTBFilterRecordEvent *handler)
{
    removeHandler(handler);
    if (m_changed)
        m_changed();
}

void CKTBFilterRecordEventList::clearQuietly()
{
    // Taken from the end and without calling m_changed, so replacing several handlers costs the
    // view one rebuild, not one per handler.
    while (count() > 0) {
        IKTBFilterRecordEvent *handler = handlerAt(count() - 1);
        removeHandler(handler);
        handler->Release();
    }
}

bool CKTBFilterRecordEventList::accepts(CKTBRecord *record)
{
    // Starts as true, so a record passes when there is no handler to object.
    bool accept = true;
    raise(&accept, [] { return false; },
          [&](IKTBFilterRecordEvent *handler) { handler->onFilterRecord(static_cast<IKTBRecord *>(record), accept); });
    return accept;
}

// ---------------------------------------------------------------------------------------------
// Pending changes

void CKTBViewPendingList::add(IUnknown *object, Kind kind)
{
    // An object is noted once per kind and keeps a reference, so a record deleted from the table
    // can still be shown to observers later. The same record may be listed under two kinds, say
    // first Failed and then Deleted.
    if (!object || m_sets[kind].contains(object))
        return;
    object->AddRef();
    m_objects.push_back(object);
    m_kinds.push_back(kind);
    m_sets[kind].insert(object);
}

void CKTBViewPendingList::clear()
{
    // The list is emptied before the references go, so code that runs because of a Release finds
    // it empty and not half released.
    std::vector<IUnknown *> objects;
    std::vector<Kind> kinds;
    take(objects, kinds);
    for (IUnknown *object : objects)
        object->Release();
}

void CKTBViewPendingList::take(std::vector<IUnknown *> &objects, std::vector<Kind> &kinds)
{
    // The caller passes empty vectors and takes over the references, so it must release the
    // objects. The two vectors run in parallel: kinds[i] belongs to objects[i].
    objects.swap(m_objects);
    kinds.swap(m_kinds);
    m_objects.clear();
    m_kinds.clear();
    for (QSet<IUnknown *> &set : m_sets)
        set.clear();
}

// ---------------------------------------------------------------------------------------------
// CKTBView

CKTBView::CKTBView(IKTBView *source, IKTBFilterRecordEvent *filterEvent) : m_source(source)
{
    m_source->AddRef();
    // table() returns a counted reference, which is given back at once. m_table is therefore
    // borrowed and relies on the source, which the view does count, to keep the table alive.
    if (IKTBTable *t = m_source->table()) {
        m_table = dynamic_cast<CKTBTable *>(t);
        t->Release();
    }
    // Null when the source is the table itself; sourceCount and sourceRecord then read the table
    // and not another view's list.
    m_sourceView = dynamic_cast<CKTBView *>(source);
    m_model = m_table ? static_cast<IKTBTable *>(m_table)->model() : nullptr;
    m_events = new CKTBFilterRecordEventList([this] { applyFilter(); });
    m_events->AddRef();
    // Added quietly because applyFilter would call rebuild, and a virtual call made from this
    // constructor cannot reach the derived class.
    if (filterEvent)
        m_events->addQuietly(filterEvent);
}

CKTBView::~CKTBView()
{
    m_events->Release();
    // m_observing is set only after a successful registration, so a view whose creation failed
    // early does not try to deregister. Exceptions are swallowed because a destructor must not let
    // them out.
    if (m_observing)
        if (IKTBViewObservers *observers = m_source->viewObservers()) {
            try {
                observers->remove(static_cast<IKTBViewObserver *>(this));
            } catch (...) {
            }
            observers->Release();
        }
    m_pending.clear();
    if (m_condition)
        delete m_condition;
    if (m_observers)
        m_observers->Release();
    m_records.clear();
    // Released after the records, observers and pending changes, because the borrowed m_table
    // depends on this reference.
    m_source->Release();
    if (m_model)
        m_model->Release();
}

HRESULT CKTBView::_QueryInterface(REFIID iid, void **out)
{
    // Besides the two interfaces, kViewClassID yields the CKTBView pointer itself, which lets
    // engine code get from an interface to the implementation. The three branches share the AddRef
    // below.
    if (iid == IID_IKTBView) {
        *out = static_cast<IKTBView *>(this);
    } else if (iid == IID_IKTBViewObserver) {
        *out = static_cast<IKTBViewObserver *>(this);
    } else if (iid == kViewClassID) {
        *out = this;
    } else {
        return KInterfaceObject::_QueryInterface(iid, out);
    }
    AddRef();
    return S_OK;
}

CKTBContext *CKTBView::context() { return m_table ? m_table->context() : nullptr; }

void CKTBView::observeSource()
{
    IKTBViewObservers *observers = m_source->viewObservers();
    if (!observers)
        return;
    // The list does not count the view, so the destructor has to deregister it. If the source has
    // brackets open, add replays them on this view, which then waits for the matching ends before
    // it acts.
    try {
        observers->add(static_cast<IKTBViewObserver *>(this));
    } catch (...) {
        observers->Release();
        throw;
    }
    observers->Release();
    m_observing = true;
}

void CKTBView::raise(const char *message, int code)
{
    ktbViewError(getKTBi18nStr(message), static_cast<IKTBView *>(this), code);
}

void CKTBView::guard()
{
    CKTBModel *model = m_table ? m_table->ownerModel() : nullptr;
    if (!model)
        return;
    // Read-only applies while the table is operating, so it does not block a table in another
    // mode. A table without a model has passed already, as there is nothing to ask.
    if (m_table->mode() == CKTBTable::mdOperating && model->isReadOnly())
        raise(KTBMsg::ReadOnlyMode, KTBCode::ReadOnlyMode);
    if (m_table->ownerDatabase() && model->inTrigger() && model->undoRedoState() != 0)
        raise(KTBMsg::UndoRedoTrigger, KTBCode::UndoRedoTrigger);
}

void CKTBView::checkIndex(int32_t index, int32_t count)
{
    if (index < 0 || index >= count)
        raise(KTBMsg::IndexOutOfBound, KTBCode::IndexOutOfBound);
}

template <class F> void CKTBView::withoutUpdates(F f)
{
    CKTBContext *ctx = context();
    if (!ctx) {
        f();
        return;
    }
    // The saved value has to reach restoreUpdate on both ways out; otherwise a failure in f would
    // leave the context's update state cleared for later code.
    const int saved = ctx->clearUpdate();
    try {
        f();
    } catch (...) {
        ctx->restoreUpdate(saved);
        throw;
    }
    ctx->restoreUpdate(saved);
}

int32_t CKTBView::sourceCount() { return m_sourceView ? m_sourceView->m_records.count() : m_table->recordCount(); }

CKTBRecord *CKTBView::sourceRecord(int32_t index)
{
    return m_sourceView ? m_sourceView->m_records[index] : m_table->recordAt(index);
}

IKTBRecord *CKTBView::newRecord()
{
    guard();
    return m_table->newRecord();
}

IKTBRecord *CKTBView::newRecord(const QString &fieldNames, const QVariant &values)
{
    guard();
    return m_table->newRecord(fieldNames, values);
}

void CKTBView::removeAt(int32_t index)
{
    guard();
    checkIndex(index, m_records.count());
    CKTBRecord *record = m_records[index];
    // Deleting can take the record out of the table and of this view while the call still runs;
    // this reference keeps the object valid until it returns.
    record->AddRef();
    try {
        static_cast<IKTBRecord *>(record)->Delete();
    } catch (...) {
        record->Release();
        throw;
    }
    record->Release();
}

void CKTBView::remove(IKTBRecord *record)
{
    guard();
    CKTBRecord *r = recordOf(record);
    // A null record, a foreign implementation and a record that the filter leaves out all end in
    // the same error.
    if (!r || !m_positions.contains(r))
        raise(Msg::RecordNotInView, Code::RecordNotInView);
    record->Delete();
}

void CKTBView::move(int32_t fromIndex, int32_t toIndex)
{
    guard();
    // Tested before the range checks, so two equal indexes return quietly even when they lie
    // outside the view.
    if (fromIndex == toIndex)
        return;
    checkIndex(fromIndex, m_records.count());
    checkIndex(toIndex, m_records.count());
    // View positions are translated into table positions, since the move happens in the table. If
    // the view shows the table's records 2, 5 and 9, move(0, 2) becomes a table move from 2 to 9.
    const int32_t from = int32_t(m_records[fromIndex]->recNo64());
    const int32_t to = int32_t(m_records[toIndex]->recNo64());
    static_cast<IKTBTable *>(m_table)->move(from, to);
    if (!dynamic_cast<CKTBDynamicView *>(this))
        m_sortFields.clear();
}

void CKTBView::clear()
{
    // Guarded like every other change of the table.
    guard();
    // Comes before the model check, so clearing an empty view succeeds even when the table has no
    // model.
    if (m_records.count() == 0)
        return;
    // Copied first because the deletions are reported back to this view and may change m_records
    // while the model is still working through them.
    QVector<CKTBRecord *> records;
    for (int i = 0; i < m_records.count(); ++i)
        records << m_records[i];
    CKTBModel *model = m_table->ownerModel();
    if (!model)
        raise(KTBMsg::OperationNotAllowed, KTBCode::OperationNotAllowed);
    model->deleteRecords(records);
}

int32_t CKTBView::indexOf(IKTBRecord *record)
{
    CKTBRecord *r = recordOf(record);
    return r ? m_positions.value(r, -1) : -1;
}

IKTBRecord *CKTBView::locate(const QString &fieldName, const QVariant &value)
{
    CKTBRecord *r = locateRecordByValues(m_table, &m_records, false, fieldName, value);
    if (!r)
        return nullptr;
    r->AddRef();
    return r;
}

IKTBRecord *CKTBView::locate(const QString &fieldNames, const QVariantList &values)
{
    // The list travels as one QVariant, so single and multiple field searches share the same path.
    return locate(fieldNames, QVariant(values));
}

QVariant CKTBView::lookup(const QString &fieldName, const QVariant &value, const QString &resultFieldName)
{
    CKTBRecord *r = locateRecordByValues(m_table, &m_records, false, fieldName, value);
    return r ? r->value(resultFieldName) : QVariant();
}

QVariant CKTBView::lookup(const QString &fieldNames, const QVariantList &values, const QString &resultFieldName)
{
    return lookup(fieldNames, QVariant(values), resultFieldName);
}

IKTBRecord *CKTBView::findFirst(const QString &condition, int32_t fromIndex)
{
    // An empty view gives null before the index check, so a search from 0 does not raise there.
    if (m_records.count() == 0)
        return nullptr;
    checkIndex(fromIndex, m_records.count());
    const QString text = condition.trimmed();
    // An empty condition matches everything, so the record at fromIndex is the answer, with a
    // reference for the caller.
    if (text.isEmpty()) {
        m_records[fromIndex]->AddRef();
        return m_records[fromIndex];
    }
    std::unique_ptr<CKTBConditionParser> parser(createTableConditionParser(m_table, text, true, true));
    CKTBTempProviderHold hold(context() ? context()->tempProviders() : nullptr);
    for (int32_t i = fromIndex; i < m_records.count(); ++i)
        if (matchesQuietly(m_table, m_records[i], parser.get())) {
            m_records[i]->AddRef();
            return m_records[i];
        }
    return nullptr;
}

QVariant CKTBView::lookupFirst(const QString &condition, int32_t fromIndex, const QString &resultFieldName)
{
    IKTBRecord *r = findFirst(condition, fromIndex);
    if (!r)
        return QVariant();
    const QVariant value = recordOf(r)->value(resultFieldName);
    r->Release();
    return value;
}

bool CKTBView::findIndex(const QVariant &values, int32_t &index, int32_t mode)
{
    const int keys = m_sortFields.count();
    if (keys == 0)
        raise(Msg::ViewsNotSorted, Code::ViewsNotSorted);
    // A list needs one value per sort key, and a bare value fits a single key. With two keys, a
    // list of 2 passes, while a bare value or a list of 3 raises.
    const bool list = values.userType() == QMetaType::QVariantList;
    if ((list && values.toList().count() != keys) || (!list && keys != 1))
        raise(KTBMsg::FieldValueCountMismatch, KTBCode::FieldValueCountMismatch);
    checkSortKeyValues(m_sortFields, values);
    const int32_t count = m_records.count();
    // The values have been checked by now, so bad key values are reported on an empty view too.
    // Index 0 is the place where a first record would go.
    if (count == 0) {
        index = 0;
        return false;
    }
    return findSortedRecord(m_records, m_sortFields, values, mode, index);
}

int32_t CKTBView::indexOfKey(const QVariant &values, int32_t mode)
{
    // Whatever index findIndex wrote is dropped when nothing matches, so callers can test the
    // result for -1 alone.
    int32_t index = -1;
    return findIndex(values, index, mode) ? index : -1;
}

void CKTBView::sort(const QString &fieldNames)
{
    parseSortFields(fieldNames, m_table, m_sortFields);
    // The sort fields are already set at this point, so a view with no record or just one counts
    // as sorted and findIndex accepts it.
    if (m_records.count() < 2)
        return;
    UpdateBracket bracket(this);
    // Sorts the list's own array in place, which leaves m_positions stale. It must be renewed
    // before the reset goes out, as observers may ask for positions in response.
    sortRecordsByKeys(m_records.data(), m_records.count(), m_sortFields);
    renewPositions();
    notifyReset();
}

void CKTBView::sort(IKTBCompareRecordEvent *compareEvent)
{
    if (compareEvent && m_records.count() >= 2) {
        UpdateBracket bracket(this);
        sortRecordsByHandler(m_records.data(), m_records.count(), compareEvent);
        renewPositions();
        notifyReset();
    }
    // An order made by a handler cannot be described by sort keys, so findIndex raises until the
    // next sort by fields. This also happens for a null handler, which leaves the records as they
    // are.
    m_sortFields.clear();
}

IKTBView *CKTBView::createStaticView(const QString &filter, IKTBFilterRecordEvent *filterEvent)
{
    return CKTBStaticView::create(static_cast<IKTBView *>(this), filter, filterEvent);
}

IKTBRecordList *CKTBView::createRecordList(const QString &filter, IKTBFilterRecordEvent *filterEvent)
{
    // The records a static view with these arguments would show, in its order; the view goes.
    CKTBStaticView *view = CKTBStaticView::create(static_cast<IKTBView *>(this), filter, filterEvent);
    IKTBRecordList *list = nullptr;
    try {
        CKTBRecordObjectList &records = view->recordList();
        list = newRecordListInterface(QVector<CKTBRecord *>(records.begin(), records.end()));
    } catch (...) {
        view->Release();
        throw;
    }
    view->Release();
    return list;
}

IKTBTable *CKTBView::table()
{
    if (!m_table)
        return nullptr;
    IKTBTable *t = m_table;
    t->AddRef();
    return t;
}

IKTBRecord *CKTBView::records(int32_t index)
{
    checkIndex(index, m_records.count());
    m_records[index]->AddRef();
    return m_records[index];
}

void CKTBView::setFilterEvent(IKTBFilterRecordEvent *filterEvent)
{
    // Both handler changes are quiet, so the view is rebuilt once, with the new handler in place.
    m_events->clearQuietly();
    if (filterEvent)
        m_events->addQuietly(filterEvent);
    applyFilter();
}

IKTBFilterRecordEvent *CKTBView::filterEvent() { return m_events->count() > 0 ? m_events->items(0) : nullptr; }

IKTBViewObservers *CKTBView::viewObservers()
{
    if (!m_observers) {
        // Made on first request. Passing the current depth lets the list replay open brackets to
        // an observer that joins in the middle of an update. The view keeps one reference until
        // its destructor, and the caller gets another.
        m_observers = new CKTBViewObservers(m_updateCount);
        m_observers->AddRef();
    }
    m_observers->AddRef();
    return m_observers;
}

IKTBFilterRecordEventList *CKTBView::filterRecordEvents()
{
    m_events->AddRef();
    return m_events;
}

void CKTBView::setFiltered(bool value)
{
    if (value == m_filtered)
        return;
    m_filtered = value;
    applyFilter();
}

QString CKTBView::applyFilter()
{
    CKTBContext *ctx = context();
    auto run = [this] {
        UpdateBracket bracket(this);
        rebuild();
    };
    // A condition that goes beyond stored fields is evaluated with the running update suspended;
    // one that reads stored fields alone doesn't need that and runs directly.
    if (m_filtered && ctx && ctx->isUpdating() && !m_storedFieldsOnly)
        withoutUpdates(run);
    else
        run();
    return m_filter;
}

void CKTBView::setFilterText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Compiled before the old condition is let go, so a text that does not compile raises with
    // m_condition and m_filter unchanged.
    CKTBConditionParser *compiled = trimmed.isEmpty() ? nullptr : compileCondition(trimmed);
    // This call is virtual: a dynamic view also drops its triggers and graph entries, which refer
    // to the condition about to be deleted.
    if (m_condition)
        releaseCondition();
    m_condition = compiled;
    m_filter = trimmed;
    m_storedFieldsOnly = readsStoredFieldsOnly(m_condition);
    CKTBContext *ctx = context();
    // With recalculation off, a condition holding any reference that is not a field waits for the
    // model's parsers. One that refers to fields alone goes on without waiting, computed fields
    // included.
    if (ctx && ctx->isRecalcDisabled() && !m_storedFieldsOnly && !onlyFieldRefs(m_condition))
        if (CKTBModel *model = m_table->ownerModel())
            model->waitForBuildParser();
}

void CKTBView::releaseCondition()
{
    delete m_condition;
    m_condition = nullptr;
}

void CKTBView::acceptCandidate(CKTBRecord *record)
{
    if (m_events->accepts(record))
        m_records.append(record);
}

void CKTBView::renewPositions()
{
    // Rebuilt from the list, as one removal or sort can shift many indexes. indexOf, remove and
    // the notification handlers trust this map, so it has to be brought up to date before they are
    // used again.
    m_positions.clear();
    m_positions.reserve(m_records.count());
    for (int i = 0; i < m_records.count(); ++i)
        m_positions.insert(m_records[i], i);
}

void CKTBView::notifyReset()
{
    if (m_observers && m_observers->count() > 0)
        m_observers->reset(static_cast<IKTBView *>(this));
}

void CKTBView::insertIntoTable(int32_t index, CKTBRecord *record)
{
    IKTBTable *t = m_table;
    // If the view shows the table's records 2, 5 and 9, index 1 inserts at table position 5, just
    // before the second record shown. Index -1 or 3 appends to the table.
    if (index == -1 || index == m_records.count())
        t->append(record);
    else
        t->insert(int32_t(m_records[index]->recNo64()), record);
}

// ---- notifications from the source

void CKTBView::onInsertRecord(IKTBView *, int32_t) {}

void CKTBView::onDeleteRecord(IKTBView *, IKTBRecord *record)
{
    CKTBRecord *r = recordOf(record);
    // Noted here and not removed yet: the list keeps its positions until the outermost endUpdate
    // trims it. Records that the view does not show are ignored.
    if (r && m_positions.contains(r))
        m_pending.add(static_cast<IKTBRecord *>(r), CKTBViewPendingList::Deleted);
}

void CKTBView::onMoveRecord(IKTBView *, int32_t, int32_t) {}
void CKTBView::onReset(IKTBView *) {}

void CKTBView::onFieldChanged(IKTBView *, IKTBField *field)
{
    auto *f = dynamic_cast<CKTBField *>(field);
    CKTBRecord *r = f ? f->ownerRecord() : nullptr;
    if (!r || !m_positions.contains(r))
        return;
    // A changed key value may leave the record out of order. The view does not sort again but
    // gives up its sort fields, so findIndex raises instead of searching a list that may be
    // unsorted. With two keys, a change to either one drops both.
    if (isSorted()) {
        CKTBFieldSchema *schema = f->schema();
        for (int i = 0; i < m_sortFields.count(); ++i)
            if (m_sortFields.object(i) == schema) {
                m_sortFields.clear();
                break;
            }
    }
    if (m_observers)
        m_observers->fieldChanged(static_cast<IKTBView *>(this), field);
}

void CKTBView::beginUpdate()
{
    ++m_updateCount;
    if (m_observers)
        m_observers->beginUpdate();
}

void CKTBView::endUpdate()
{
    // At depth 2, the first call just lowers the count and passes the end on; the second does the
    // pending work.
    if (--m_updateCount == 0) {
        try {
            if (m_needsRefresh) {
                // Lowered before the rebuild, so a refresh requested while it runs is kept for the
                // next close.
                m_needsRefresh = false;
                rebuild();
                flush(true);
            } else {
                // Runs backwards, because deleting an entry shifts the later ones and a forward
                // loop would skip the next record.
                for (int i = m_records.count() - 1; i >= 0; --i) {
                    IUnknown *object = static_cast<IKTBRecord *>(m_records[i]);
                    if (m_pending.contains(object, CKTBViewPendingList::Deleted) ||
                        m_pending.contains(object, CKTBViewPendingList::Failed))
                        m_records.Delete(i);
                }
                // Must come before flush, which uses the positions to decide what to announce and
                // at which index.
                renewPositions();
                flush(false);
            }
        } catch (...) {
            // The observers have already heard beginUpdate, so they need the matching end on this
            // path too, or their counts would stay raised.
            if (m_observers)
                m_observers->endUpdate();
            throw;
        }
    }
    if (m_observers)
        m_observers->endUpdate();
}

void CKTBView::flush(bool refreshed)
{
    if (m_pending.isEmpty())
        return;
    if (!m_observers || m_observers->count() == 0) {
        m_pending.clear();
        return;
    }
    std::vector<IUnknown *> objects;
    std::vector<CKTBViewPendingList::Kind> kinds;
    // Taken out first, so changes caused by the observers' own reactions collect in a fresh list
    // and not in the one being walked. The guard below releases the objects on every way out.
    m_pending.take(objects, kinds);
    struct Release {
        std::vector<IUnknown *> &objects;
        ~Release()
        {
            for (IUnknown *o : objects)
                o->Release();
        }
    } release{objects};
    IKTBView *self = this;
    bool resetSent = false;
    for (size_t i = 0; i < objects.size(); ++i) {
        switch (kinds[i]) {
        case CKTBViewPendingList::Inserted: {
            CKTBRecord *r = recordOf(static_cast<IKTBRecord *>(objects[i]));
            // An inserted record that the filter rejected has no position and is not announced.
            if (r && m_positions.contains(r))
                m_observers->insertRecord(self, m_positions.value(r));
            break;
        }
        case CKTBViewPendingList::Deleted:
            m_observers->deleteRecord(self, static_cast<IKTBRecord *>(objects[i]));
            break;
        case CKTBViewPendingList::FieldChanged: {
            // The object was stored through its IKTBProvider base and has to be cast back the same
            // way; under multiple inheritance, a static cast through another base could give a
            // wrong address.
            auto *f = dynamic_cast<CKTBField *>(static_cast<IKTBProvider *>(objects[i]));
            if (f && m_positions.contains(f->ownerRecord()))
                m_observers->fieldChanged(self, static_cast<IKTBField *>(f));
            break;
        }
        case CKTBViewPendingList::Failed:
            // Three failed records lead to one reset, not three. After a rebuild there is none,
            // because the rebuild has already sent its own through notifyReset.
            if (!resetSent && !refreshed)
                m_observers->reset(self);
            resetSent = true;
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBStaticView

CKTBStaticView *CKTBStaticView::create(IKTBView *source, const QString &filter, IKTBFilterRecordEvent *filterEvent)
{
    auto *view = new CKTBStaticView(source, filterEvent);
    // This is the reference the caller receives. If a later step throws, releasing it destroys the
    // unfinished view.
    view->AddRef();
    try {
        const QString text = filter.trimmed();
        CKTBConditionParser *compiled = text.isEmpty() ? nullptr : view->compileCondition(text);
        view->m_condition = compiled;
        view->m_filter = text;
        view->m_storedFieldsOnly = readsStoredFieldsOnly(compiled);
        auto build = [view] {
            view->applyFilter();
            if (view->m_needsRefresh) {
                view->rebuild();
                view->m_needsRefresh = false;
            }
        };
        if (view->m_storedFieldsOnly)
            build();
        else
            view->withoutUpdates(build);
        // Registered last, so the view is complete before the source's notifications reach it.
        view->observeSource();
    } catch (...) {
        view->Release();
        throw;
    }
    return view;
}

CKTBConditionParser *CKTBStaticView::compileCondition(const QString &text)
{
    return createTableConditionParser(m_table, text, true, true);
}

void CKTBStaticView::setFilter(const QString &text)
{
    setFilterText(text);
    applyFilter();
}

void CKTBStaticView::onFieldChanged(IKTBView *source, IKTBField *field) { CKTBView::onFieldChanged(source, field); }

int32_t CKTBStaticView::insertAt(int32_t index, IKTBRecord *record)
{
    guard();
    // The valid range is -1 to the count, where both ends mean append.
    if (index != -1 && (index < 0 || index > m_records.count()))
        raise(KTBMsg::IndexOutOfBound, KTBCode::IndexOutOfBound);
    CKTBRecord *r = recordOf(record);
    // Runs before the list changes: it reads the record now at index to find the table position,
    // and a failure in the table leaves the view as it was. The filter is not consulted, so the
    // record is shown even if it does not match.
    insertIntoTable(index, r);
    const int32_t at = index == -1 ? m_records.count() : index;
    m_records.insert(at, r);
    // Only the positions from the new record on change, so appends stay cheap.
    for (int32_t i = at; i < m_records.count(); ++i)
        m_positions.insert(m_records[i], i);
    if (m_observers)
        m_observers->insertRecord(static_cast<IKTBView *>(this), at);
    return 0;
}

void CKTBStaticView::rebuild()
{
    m_records.clear();
    // With filtering off, or with neither condition nor handlers, the source is copied whole and
    // in its order, without asking the events.
    if (!m_filtered || (!m_condition && m_events->count() == 0)) {
        for (int32_t i = 0; i < sourceCount(); ++i)
            m_records.append(sourceRecord(i));
    } else if (m_condition && m_condition->optimalParser() && m_condition->optimalParser() == m_condition) {
        // The whole condition is key-usable: the index selection decides alone.
        std::unique_ptr<CKTBRecordObjectList> selected(m_table->collectMatchingRecords(m_condition, false, false));
        if (!m_sourceView) {
            for (int i = 0; i < selected->count(); ++i)
                acceptCandidate((*selected)[i]);
        } else {
            // The selection covers the whole table, so with a view as source it serves as a
            // membership test. If it holds records 1, 4 and 7 and the source shows 7, 3, 1, the
            // result is 7, 1: the source's order, and nothing the source leaves out.
            QSet<CKTBRecord *> chosen;
            for (int i = 0; i < selected->count(); ++i)
                chosen.insert((*selected)[i]);
            for (int32_t i = 0; i < sourceCount(); ++i)
                if (chosen.contains(sourceRecord(i)))
                    acceptCandidate(sourceRecord(i));
        }
    } else {
        CKTBTempProviderHold hold(context() ? context()->tempProviders() : nullptr);
        for (int32_t i = 0; i < sourceCount(); ++i) {
            CKTBRecord *r = sourceRecord(i);
            if (m_condition && !matchesQuietly(m_table, r, m_condition))
                continue;
            acceptCandidate(r);
        }
    }
    // The list is back in the order of its source, so earlier sort keys no longer describe it.
    m_sortFields.clear();
    renewPositions();
    notifyReset();
}

// ---------------------------------------------------------------------------------------------
// Filter triggers

CKTBViewFilterTrigger::CKTBViewFilterTrigger(CKTBDynamicView *view, CKTBRecord *record)
    : m_view(view), m_record(record)
{
    // The record is counted but the view is not, so the view must call detachView before it goes;
    // the methods here treat a null view as detached.
    m_record->AddRef();
}

CKTBViewFilterTrigger::~CKTBViewFilterTrigger()
{
    try {
        unbind(false);
    } catch (...) {
    }
    m_record->Release();
}

QString CKTBViewFilterTrigger::name()
{
    CKTBTable *t = m_record->ownerTable();
    // Table Orders and record id 17 give Orders.17.ViewTrigger.
    return QStringLiteral("%1.%2.ViewTrigger").arg(t ? t->name() : QString(), m_record->idValue().toString());
}

int32_t CKTBViewFilterTrigger::dataType() { return dtBoolean; }
QString CKTBViewFilterTrigger::asString() { return m_accepted ? QStringLiteral("True") : QStringLiteral("False"); }
// The view's triggers share its one compiled condition and its optimal nodes, so these must
// outlive the attached triggers. A detached trigger reports neither.
CKTBParser *CKTBViewFilterTrigger::parser() { return m_view ? m_view->condition() : nullptr; }
CKTBOptimalFuncNodes *CKTBViewFilterTrigger::optimalNodes() { return m_view ? m_view->optimalNodes() : nullptr; }

void CKTBViewFilterTrigger::attachRefs()
{
    CKTBContext *ctx = context();
    // With recalculation off, attaching is put off: m_attached stays false and refresh tries
    // again.
    if (ctx && ctx->isRecalcDisabled())
        return;
    CKTBProvider::attachRefs();
    m_attached = true;
}

void CKTBViewFilterTrigger::refresh()
{
    // A trigger without a view, or whose record is not in a table, keeps its last result.
    if (!m_view || m_record->recNo64() == -1)
        return;
    if (!m_attached)
        attachRefs();
    const bool result = matchesQuietly(m_view->tableObject(), m_record, m_view->condition());
    // Just a change of result is passed on, so re-testing a record that still matches costs the
    // view no rebuild.
    if (result == m_accepted)
        return;
    m_accepted = result;
    // While the triggers are being built, the result is merely stored; the rebuild that follows
    // reads it from the trigger.
    if (m_view->buildingTriggers())
        return;
    m_view->triggerChanged(m_record, result);
}

void CKTBViewFilterTriggers::add(CKTBViewFilterTrigger *trigger)
{
    IKTBProvider *p = trigger;
    // Taken before an old entry is released, so adding the trigger that is already stored for a
    // record cannot destroy it.
    p->AddRef();
    CKTBRecord *record = trigger->recordObject();
    if (CKTBViewFilterTrigger *old = m_triggers.value(record, nullptr))
        static_cast<IKTBProvider *>(old)->Release();
    m_triggers.insert(record, trigger);
}

void CKTBViewFilterTriggers::remove(CKTBRecord *record)
{
    CKTBViewFilterTrigger *trigger = m_triggers.take(record);
    if (trigger) {
        // Detached before the release because others may still hold the trigger; a later refresh
        // then finds no view and does nothing.
        trigger->detachView();
        static_cast<IKTBProvider *>(trigger)->Release();
    }
}

void CKTBViewFilterTriggers::clear()
{
    // The triggers are copied and the map emptied first, so code reached by a release cannot find
    // a trigger that is on its way out.
    const QList<CKTBViewFilterTrigger *> triggers = m_triggers.values();
    m_triggers.clear();
    for (CKTBViewFilterTrigger *trigger : triggers) {
        trigger->detachView();
        static_cast<IKTBProvider *>(trigger)->Release();
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBDynamicView

CKTBDynamicView *CKTBDynamicView::create(CKTBTable *table, const QString &filter, IKTBFilterRecordEvent *filterEvent)
{
    auto *view = new CKTBDynamicView(static_cast<IKTBView *>(table), filterEvent);
    view->AddRef();
    try {
        // Built with updates suspended whatever the condition reads, whereas a static view does so
        // just for conditions that go beyond stored fields.
        view->withoutUpdates([view, &filter] {
            view->setFilter(filter);
            // The view does not observe the table yet, so no bracket of the table will reach it to
            // carry out the refresh that buildTriggers asked for.
            if (view->m_needsRefresh) {
                view->m_needsRefresh = false;
                view->rebuild();
            }
        });
        view->observeSource();
    } catch (...) {
        view->Release();
        throw;
    }
    return view;
}

CKTBDynamicView::~CKTBDynamicView()
{
    try {
        // Done here and not left to the base: the triggers and graph entries use the condition,
        // which the base destructor deletes, and the optimal nodes, which go next.
        clearTriggers();
    } catch (...) {
    }
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
}

CKTBConditionParser *CKTBDynamicView::compileCondition(const QString &text)
{
    CKTBConditionParser *compiled = createTableConditionParser(m_table, text, false, false);
    // The old nodes go only once the new text has compiled. If making the new ones fails,
    // m_optimalNodes stays null and the parser is deleted here, since the caller never receives
    // it.
    delete m_optimalNodes;
    m_optimalNodes = nullptr;
    try {
        m_optimalNodes = new CKTBOptimalFuncNodes(compiled);
    } catch (...) {
        delete compiled;
        throw;
    }
    return compiled;
}

void CKTBDynamicView::clearTriggers()
{
    // Set just when buildTriggers had a context to register with. The view leaves the graphs
    // before its triggers are deleted, so the graphs do not lead to triggers that are gone.
    if (m_registered) {
        m_registered = false;
        if (CKTBContext *ctx = context())
            removeObject(ctx->mainRefGraph, ctx->conditionRefGraph, ctx->branchRefGraph, this);
    }
    delete m_triggers;
    m_triggers = nullptr;
}

void CKTBDynamicView::releaseCondition()
{
    clearTriggers();
    CKTBView::releaseCondition();
}

void CKTBDynamicView::setFilter(const QString &text)
{
    clearTriggers();
    setFilterText(text);
    buildTriggers();
    // No triggers means an empty condition or one without references, such as 1 = 1. No change of
    // a record can alter its result, so a single rebuild settles it.
    if (!m_triggers) {
        UpdateBracket bracket(this);
        rebuild();
    }
}

void CKTBDynamicView::addTrigger(CKTBRecord *record)
{
    auto *trigger = new CKTBViewFilterTrigger(this, record);
    IKTBProvider *p = trigger;
    // Held for the length of this method. add takes a reference of its own, so the release at the
    // end leaves the trigger alive, while the release on the failure path destroys it if nobody
    // else kept one.
    p->AddRef();
    try {
        trigger->bind();
        trigger->refresh();
        m_triggers->add(trigger);
    } catch (...) {
        trigger->detachView();
        p->Release();
        throw;
    }
    p->Release();
}

void CKTBDynamicView::buildTriggers()
{
    clearTriggers();
    // A condition without references gives the same result for every record, so triggers would
    // have nothing to watch.
    if (!m_condition || m_condition->refInfoCount() == 0)
        return;
    m_triggers = new CKTBViewFilterTriggers;
    CKTBContext *ctx = context();
    // The recalculation reaches the triggers through the view's vertex: conditions that read
    // other records or computed values are re-tested after those are computed.
    if (ctx) {
        registerExpression(ctx->mainRefGraph, ctx->conditionRefGraph, ctx->branchRefGraph, m_condition, this,
                           m_optimalNodes);
        m_registered = true;
    }
    m_buildingTriggers = true;
    // The lock level is closed on every path, also when a trigger cannot be made.
    if (ctx) {
        ctx->beginLockObserver();
        ctx->addLockObserverTable(m_table);
    }
    // Asks for a full rebuild when the bracket on this view closes, since the triggers only store
    // their results while being built. Without a context there is no lock, so the rebuild is done
    // directly at the end.
    m_needsRefresh = true;
    try {
        for (int32_t i = 0; i < m_table->recordCount(); ++i)
            addTrigger(m_table->recordAt(i));
    } catch (...) {
        m_buildingTriggers = false;
        if (ctx)
            ctx->endLockObserver();
        throw;
    }
    m_buildingTriggers = false;
    if (ctx)
        ctx->endLockObserver();
    else {
        m_needsRefresh = false;
        UpdateBracket bracket(this);
        rebuild();
    }
}

void CKTBDynamicView::rebuild()
{
    m_sortFields.clear();
    m_records.clear();
    // Unlike a static view, this path still asks the filter events, through acceptCandidate.
    if (!m_filtered || !m_condition) {
        for (int32_t i = 0; i < m_table->recordCount(); ++i)
            acceptCandidate(m_table->recordAt(i));
    } else if (m_triggers) {
        // Uses the results stored in the triggers and evaluates nothing. Walking the table keeps
        // the table's order, and a record that has no trigger is left out.
        for (int32_t i = 0; i < m_table->recordCount(); ++i) {
            CKTBRecord *r = m_table->recordAt(i);
            CKTBViewFilterTrigger *trigger = m_triggers->find(r);
            if (trigger && trigger->accepted())
                acceptCandidate(r);
        }
    } else {
        // The condition refers to nothing, so it is evaluated once for the whole table. A null,
        // invalid or failing result shows no records.
        bool pass = false;
        try {
            IKXPData *value = m_condition->evaluate(nullptr);
            pass = value && !value->isNull() && !value->isInvalid() && value->asBoolean();
        } catch (...) {
            pass = false;
        }
        if (pass)
            for (int32_t i = 0; i < m_table->recordCount(); ++i)
                acceptCandidate(m_table->recordAt(i));
    }
    renewPositions();
    notifyReset();
}

int32_t CKTBDynamicView::insertAt(int32_t index, IKTBRecord *record)
{
    guard();
    if (index != -1 && (index < 0 || index > m_records.count()))
        raise(KTBMsg::IndexOutOfBound, KTBCode::IndexOutOfBound);
    CKTBRecord *r = recordOf(record);
    {
        // Holds back the rebuild and the notices until the record is in the table and noted as
        // Inserted, so flush can announce it at its final position.
        UpdateBracket bracket(this);
        insertIntoTable(index, r);
        m_pending.add(static_cast<IKTBRecord *>(r), CKTBViewPendingList::Inserted);
    }
    // Read after the bracket has closed, when the position is known. The result is -1 if the
    // filter rejects the record, or if an outer bracket is still open and the rebuild has yet to
    // come.
    return m_positions.value(r, -1);
}

void CKTBDynamicView::onInsertRecord(IKTBView *, int32_t index)
{
    // Set before the early return, because a view without triggers also has to take up the new
    // record.
    m_needsRefresh = true;
    if (!m_triggers || index < 0 || index >= m_table->recordCount())
        return;
    CKTBRecord *record = m_table->recordAt(index);
    // A record that already has a trigger keeps it; a second one would just replace the first.
    if (m_triggers->find(record))
        return;
    CKTBContext *ctx = context();
    if (ctx)
        ctx->beginUpdate();
    try {
        addTrigger(record);
    } catch (...) {
        if (ctx)
            ctx->cancelUpdate();
        throw;
    }
    if (ctx)
        ctx->endUpdate();
}

void CKTBDynamicView::onDeleteRecord(IKTBView *source, IKTBRecord *record)
{
    CKTBView::onDeleteRecord(source, record);
    // The base has noted the record as deleted if it was shown. Its trigger goes now, so a later
    // recalculation does not test a record that is gone.
    if (m_triggers)
        if (CKTBRecord *r = recordOf(record))
            m_triggers->remove(r);
}

void CKTBDynamicView::onFieldChanged(IKTBView *source, IKTBField *field)
{
    // Without a recalculation pass to re-test it, the changed record's trigger is re-tested
    // here; a trigger whose condition reads other records is refreshed by that pass.
    auto *f = dynamic_cast<CKTBField *>(field);
    if (m_triggers && f)
        if (CKTBViewFilterTrigger *trigger = m_triggers->find(f->ownerRecord()))
            trigger->refresh();
    // Inside a bracket the change waits, because the record may leave the view before the bracket
    // closes; flush then drops the notice. Outside one it is passed on at once.
    if (m_updateCount > 0) {
        if (f && m_positions.contains(f->ownerRecord()))
            m_pending.add(static_cast<IKTBProvider *>(f), CKTBViewPendingList::FieldChanged);
        return;
    }
    CKTBView::onFieldChanged(source, field);
}

void CKTBDynamicView::triggerChanged(CKTBRecord *record, bool accepted)
{
    // A record that no longer matches can simply be taken out when the bracket closes. One that
    // now matches has to appear at its place in table order, which takes a rebuild.
    if (!accepted)
        m_pending.add(static_cast<IKTBRecord *>(record), CKTBViewPendingList::Failed);
    else
        m_needsRefresh = true;
}

// ---------------------------------------------------------------------------------------------
// Tables

namespace {
void lockTable(CKTBTable *table)
{
    // A table that nobody observes has no list, and none is made just to lock it.
    if (CKTBViewObservers *observers = ktbTableViewObservers(table, false))
        observers->beginUpdate();
}

void unlockTable(CKTBTable *table)
{
    if (CKTBViewObservers *observers = ktbTableViewObservers(table, false))
        observers->endUpdate();
}
} // namespace

void ktbInstallViewServices()
{
    ktbSetViewLockServices(lockTable, unlockTable);
}

void ktbRefreshDynamicViews(CKTBTable *table)
{
    CKTBViewObservers *observers = ktbTableViewObservers(table, false);
    if (!observers)
        return;
    // Copied first: a refresh may change the observer list.
    std::vector<CKTBDynamicView *> views;
    for (int32_t i = 0; i < observers->count(); ++i) {
        IKTBViewObserver *observer = observers->items(i);
        if (auto *view = dynamic_cast<CKTBDynamicView *>(observer)) {
            // Counted, so a view that another view's refresh lets go of still exists when its turn
            // comes. The guard below gives the references back, also after an exception.
            static_cast<IKTBView *>(view)->AddRef();
            views.push_back(view);
        }
        observer->Release();
    }
    struct Held {
        std::vector<CKTBDynamicView *> &views;
        ~Held()
        {
            for (CKTBDynamicView *view : views)
                static_cast<IKTBView *>(view)->Release();
        }
    } held{views};
    for (CKTBDynamicView *view : views)
        static_cast<IKTBView *>(view)->refresh();
}

CKTBViewObservers *ktbTableViewObservers(CKTBTable *table, bool create)
{
    if (!table)
        return nullptr;
    // viewObservers() makes the list and returns a counted reference, which is dropped because the
    // table keeps the list. Callers get a borrowed pointer, null if there is no list and create is
    // false.
    if (!table->viewObserverList() && create)
        table->viewObservers()->Release();
    return table->viewObserverList();
}

namespace {
template <class F> void tellTableObservers(CKTBTable *table, F f)
{
    CKTBViewObservers *observers = table ? table->viewObserverList() : nullptr;
    if (!observers || observers->count() == 0)
        return;
    CKTBContext *ctx = table->context();
    if (!ctx) {
        f(observers);
        return;
    }
    ctx->beginLockObserver();
    try {
        // Delivery runs with the table locked, so views gather the change and act when the lock
        // ends. The lock is closed after an exception too, or their brackets would stay open.
        ctx->addLockObserverTable(table);
        f(observers);
    } catch (...) {
        ctx->endLockObserver();
        throw;
    }
    ctx->endLockObserver();
}
} // namespace

void ktbViewsRecordInserted(CKTBRecord *record)
{
    CKTBTable *table = record->ownerTable();
    tellTableObservers(table, [&](CKTBViewObservers *o) {
        // The position sent is the record's current number, so this must be called once the record
        // is in the table.
        o->insertRecord(static_cast<IKTBView *>(table), int32_t(record->recNo64()));
    });
}

void ktbViewsRecordDeleted(CKTBRecord *record)
{
    // Has to run while the record still knows its table; with a null table nobody is told.
    CKTBTable *table = record->ownerTable();
    tellTableObservers(table, [&](CKTBViewObservers *o) {
        o->deleteRecord(static_cast<IKTBView *>(table), static_cast<IKTBRecord *>(record));
    });
}

void ktbViewsRecordMoved(CKTBTable *table, int32_t fromIndex, int32_t toIndex)
{
    tellTableObservers(table,
                       [&](CKTBViewObservers *o) { o->moveRecord(static_cast<IKTBView *>(table), fromIndex, toIndex); });
}

void ktbViewsFieldChanged(CKTBField *field)
{
    CKTBRecord *record = field->ownerRecord();
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    // A record outside the table, such as one still being filled in, has no position, and its
    // field changes are not reported.
    if (!record || record->recNo64() == -1)
        return;
    tellTableObservers(table, [&](CKTBViewObservers *o) {
        o->fieldChanged(static_cast<IKTBView *>(table), static_cast<IKTBField *>(field));
    });
}

void ktbViewsTableReset(CKTBTable *table)
{
    tellTableObservers(table, [&](CKTBViewObservers *o) { o->reset(static_cast<IKTBView *>(table)); });
}
