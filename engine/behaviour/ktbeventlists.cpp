/*
 * Raises the model's events to registered handlers and answers interface queries for the typed
 * event lists. Each doEvent hands the shared raise template two lambdas: one tells whether the
 * model is undoing or redoing, the other calls a handler with the event's arguments. Events on
 * records, tables, fields and moves work out the undo state from the object they pass, climbing to
 * its owning model, while the others get it from the raiser as a bool. Before events pass an
 * accept pointer through which a handler can stop the raise; After events pass null, so no handler
 * can.
 */
#include "ktbeventlists.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbfield.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbrecord.h"
#include "ktbtable.h"

// The list templates count on this not returning: addHandler goes straight on to append the entry
// after its duplicate check, so ktbError has to throw.
void ktbRaiseEventExists()
{
    ktbError(getKTBi18nStr(KTBEventMsg::EventExists), KTBEventCode::EventExists);
}

// Raised by removeHandler when the search gives -1, before that index could reach the erase.
void ktbRaiseEventNotExist()
{
    ktbError(getKTBi18nStr(KTBEventMsg::EventNotExist), KTBEventCode::EventNotExist);
}

// Stops entryAt before it indexes the vector; with three entries, -1 and 3 both end here.
void ktbRaiseEventIndex()
{
    ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
}

// A null handler is refused before an entry is made, because the entry's constructor calls AddRef
// on it at once.
void ktbRaiseEventHandlerNull()
{
    ktbError(getKTBi18nStr(KTBMsg::ObjectIsNil), KTBCode::ObjectIsNil);
}

// Raised objects are the engine's own, so the owning model is read without taking references:
// a raise during a model's own teardown must not revive it through a reference count of zero.
namespace {
// A null model counts as not undoing, so for an object outside any model even flagged handlers are
// called.
bool modelUndoing(CKTBModel *model) { return model && model->undoRedoState() != 0; }
} // namespace

// The model overload asks through the interface, so unlike the overloads below it needs no cast to
// an engine class.
bool ktbInUndoRedo(IKTBModel *model)
{
    return model && model->inUndoRedo();
}

// The static_cast is unchecked: the database must be the engine's own CKTBDatabase, not another
// implementation of the interface.
bool ktbInUndoRedo(IKTBDatabase *database)
{
    return database && modelUndoing(static_cast<CKTBDatabase *>(database)->ownerModel());
}

// A table outside any database has no model, so nothing is being undone there.
bool ktbInUndoRedo(IKTBTable *table)
{
    return table && modelUndoing(static_cast<CKTBTable *>(table)->ownerModel());
}

// The state is read at the moment of the question, so a record that has already lost its model
// answers false.
bool ktbInUndoRedo(IKTBRecord *record)
{
    return record && modelUndoing(static_cast<CKTBRecord *>(record)->ownerModel());
}

// A field has no direct way to the model here, so the path goes field, record, model, and a gap at
// any step gives false.
bool ktbInUndoRedo(IKTBField *field)
{
    if (!field)
        return false;
    // Held as a plain pointer, with no reference taken, for the reason given above modelUndoing.
    CKTBRecord *record = static_cast<CKTBField *>(field)->ownerRecord();
    return record && modelUndoing(record->ownerModel());
}

// Each list class inherits IKTBEventList twice, through the template and through its typed
// interface, so a direct cast would be ambiguous. Going by way of the typed interface names one of
// the two, and callers get the same pointer every time. Both matches take a reference that the
// caller must release; other ids go to the base class.
#define KTB_EVENT_LIST_QUERY(X)                                                                    \
    HRESULT CKTB##X##EventList::_QueryInterface(REFIID iid, void **out)                            \
    {                                                                                              \
        if (iid == IID_IKTB##X##EventList) {                                                       \
            *out = static_cast<IKTB##X##EventList *>(this);                                        \
            AddRef();                                                                              \
            return S_OK;                                                                           \
        }                                                                                          \
        if (iid == IID_IKTBEventList) {                                                            \
            *out = static_cast<IKTBEventList *>(static_cast<IKTB##X##EventList *>(this));          \
            AddRef();                                                                              \
            return S_OK;                                                                           \
        }                                                                                          \
        return KInterfaceObject::_QueryInterface(iid, out);                                        \
    }

// A list class declared in the header needs its line here, or its _QueryInterface has no
// definition and the program does not link.
KTB_EVENT_LIST_QUERY(BeforeInsertRecord)
KTB_EVENT_LIST_QUERY(AfterInsertRecord)
KTB_EVENT_LIST_QUERY(BeforeDeleteRecord)
KTB_EVENT_LIST_QUERY(AfterDeleteRecord)
KTB_EVENT_LIST_QUERY(BeforeMoveRecord)
KTB_EVENT_LIST_QUERY(AfterMoveRecord)
KTB_EVENT_LIST_QUERY(BeforeInsertTable)
KTB_EVENT_LIST_QUERY(AfterInsertTable)
KTB_EVENT_LIST_QUERY(BeforeDeleteTable)
KTB_EVENT_LIST_QUERY(AfterDeleteTable)
KTB_EVENT_LIST_QUERY(BeforeMoveTable)
KTB_EVENT_LIST_QUERY(AfterMoveTable)
KTB_EVENT_LIST_QUERY(BeforeUpdateField)
KTB_EVENT_LIST_QUERY(AfterUpdateField)
KTB_EVENT_LIST_QUERY(BeforeMoveDatabase)
KTB_EVENT_LIST_QUERY(AfterMoveDatabase)
KTB_EVENT_LIST_QUERY(BeforeModeChange)
KTB_EVENT_LIST_QUERY(AfterModeChange)
KTB_EVENT_LIST_QUERY(BeforeGetSubModel)
KTB_EVENT_LIST_QUERY(AfterGetSubModel)
KTB_EVENT_LIST_QUERY(BeforeApplyUpdate)
KTB_EVENT_LIST_QUERY(AfterApplyUpdate)
KTB_EVENT_LIST_QUERY(BeforeInsertDatabase)
KTB_EVENT_LIST_QUERY(AfterInsertDatabase)
KTB_EVENT_LIST_QUERY(BeforeDeleteDatabase)
KTB_EVENT_LIST_QUERY(AfterDeleteDatabase)

void CKTBBeforeInsertRecordEventList::doEvent(int32_t position, IKTBRecord *record, bool *accept)
{
    // The lambda copies the accept pointer, not the bool, so handlers write to the raiser's own
    // variable. raise tests it after each call: if the second of three handlers sets it to false,
    // the third is not called. The raiser should enter with true, since a false left untouched
    // stops the raise after the first call.
    raise(accept, [record] { return ktbInUndoRedo(record); },
          [=](IKTBBeforeInsertRecordEvent *handler) { handler->onEvent(position, record, accept); });
}

void CKTBAfterInsertRecordEventList::doEvent(IKTBRecord *record)
{
    // With null in place of accept there is nothing to test, so the raise goes through the whole
    // list.
    raise(nullptr, [record] { return ktbInUndoRedo(record); },
          [=](IKTBAfterInsertRecordEvent *handler) { handler->onEvent(record); });
}

void CKTBBeforeDeleteRecordEventList::doEvent(IKTBRecord *record, bool *accept)
{
    raise(accept, [record] { return ktbInUndoRedo(record); },
          [=](IKTBBeforeDeleteRecordEvent *handler) { handler->onEvent(record, accept); });
}

void CKTBAfterDeleteRecordEventList::doEvent(IKTBRecord *record)
{
    // The deleted record must still reach its model for the undo flag to work; once it has none,
    // flagged handlers are called even during an undo.
    raise(nullptr, [record] { return ktbInUndoRedo(record); },
          [=](IKTBAfterDeleteRecordEvent *handler) { handler->onEvent(record); });
}

void CKTBBeforeMoveRecordEventList::doEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex, bool *accept)
{
    // The event names a table and two positions but no record, so the table leads to the undo
    // state.
    raise(accept, [table] { return ktbInUndoRedo(table); },
          [=](IKTBBeforeMoveRecordEvent *handler) { handler->onEvent(table, fromIndex, toIndex, accept); });
}

void CKTBAfterMoveRecordEventList::doEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex)
{
    raise(nullptr, [table] { return ktbInUndoRedo(table); },
          [=](IKTBAfterMoveRecordEvent *handler) { handler->onEvent(table, fromIndex, toIndex); });
}

void CKTBBeforeInsertTableEventList::doEvent(int32_t position, IKTBTable *table, bool *accept)
{
    raise(accept, [table] { return ktbInUndoRedo(table); },
          [=](IKTBBeforeInsertTableEvent *handler) { handler->onEvent(position, table, accept); });
}

void CKTBAfterInsertTableEventList::doEvent(IKTBTable *table)
{
    raise(nullptr, [table] { return ktbInUndoRedo(table); },
          [=](IKTBAfterInsertTableEvent *handler) { handler->onEvent(table); });
}

void CKTBBeforeDeleteTableEventList::doEvent(IKTBTable *table, bool *accept)
{
    // During an undo, a handler registered with the skip flag is passed over and so has no chance
    // to refuse the deletion.
    raise(accept, [table] { return ktbInUndoRedo(table); },
          [=](IKTBBeforeDeleteTableEvent *handler) { handler->onEvent(table, accept); });
}

void CKTBAfterDeleteTableEventList::doEvent(IKTBTable *table)
{
    raise(nullptr, [table] { return ktbInUndoRedo(table); },
          [=](IKTBAfterDeleteTableEvent *handler) { handler->onEvent(table); });
}

void CKTBBeforeMoveTableEventList::doEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex, bool *accept)
{
    // Moving a table is an event of its database, which therefore supplies the undo state.
    raise(accept, [database] { return ktbInUndoRedo(database); },
          [=](IKTBBeforeMoveTableEvent *handler) { handler->onEvent(database, fromIndex, toIndex, accept); });
}

void CKTBAfterMoveTableEventList::doEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex)
{
    raise(nullptr, [database] { return ktbInUndoRedo(database); },
          [=](IKTBAfterMoveTableEvent *handler) { handler->onEvent(database, fromIndex, toIndex); });
}

void CKTBBeforeUpdateFieldEventList::doEvent(IKTBField *field, QVariant *newValue, int32_t reserved, bool *accept)
{
    // All handlers get the same newValue pointer, so a value changed by one handler is what the
    // next one sees.
    raise(accept, [field] { return ktbInUndoRedo(field); },
          [=](IKTBBeforeUpdateFieldEvent *handler) { handler->onEvent(field, newValue, reserved, accept); });
}

void CKTBAfterUpdateFieldEventList::doEvent(IKTBField *field, int32_t mark)
{
    raise(nullptr, [field] { return ktbInUndoRedo(field); },
          [=](IKTBAfterUpdateFieldEvent *handler) { handler->onEvent(field, mark); });
}

void CKTBBeforeMoveDatabaseEventList::doEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex, bool *accept)
{
    // Here the model itself is the raised object, so the overload that asks the interface is
    // chosen.
    raise(accept, [model] { return ktbInUndoRedo(model); },
          [=](IKTBBeforeMoveDatabaseEvent *handler) { handler->onEvent(model, fromIndex, toIndex, accept); });
}

void CKTBAfterMoveDatabaseEventList::doEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex)
{
    raise(nullptr, [model] { return ktbInUndoRedo(model); },
          [=](IKTBAfterMoveDatabaseEvent *handler) { handler->onEvent(model, fromIndex, toIndex); });
}

void CKTBBeforeModeChangeEventList::doEvent(bool undoRedo, IKTBModel *model, int32_t newMode, bool *accept)
{
    // The bool is copied when the raise starts and holds for all of it. The lambdas above that
    // hold an object ask again for each flagged entry, so they notice a state that changes in
    // between.
    raise(accept, [undoRedo] { return undoRedo; },
          [=](IKTBBeforeModeChangeEvent *handler) { handler->onEvent(model, newMode, accept); });
}

void CKTBAfterModeChangeEventList::doEvent(bool undoRedo, IKTBModel *model, int32_t oldMode)
{
    raise(nullptr, [undoRedo] { return undoRedo; },
          [=](IKTBAfterModeChangeEvent *handler) { handler->onEvent(model, oldMode); });
}

void CKTBBeforeGetSubModelEventList::doEvent(bool undoRedo, IKTBModel *model, IKTBSubModelInfo *info, bool *accept)
{
    raise(accept, [undoRedo] { return undoRedo; },
          [=](IKTBBeforeGetSubModelEvent *handler) { handler->onEvent(model, info, accept); });
}

void CKTBAfterGetSubModelEventList::doEvent(bool undoRedo, IKTBModel *model, IKTBModel *subModel, IKTBSubModelInfo *info)
{
    // Both models are passed on to the handlers, but the undo flag comes from the raiser and is
    // read from neither.
    raise(nullptr, [undoRedo] { return undoRedo; },
          [=](IKTBAfterGetSubModelEvent *handler) { handler->onEvent(model, subModel, info); });
}

void CKTBBeforeApplyUpdateEventList::doEvent(bool undoRedo, IKTBModel *model, IKTBUpdate *update, bool *accept)
{
    raise(accept, [undoRedo] { return undoRedo; },
          [=](IKTBBeforeApplyUpdateEvent *handler) { handler->onEvent(model, update, accept); });
}

void CKTBAfterApplyUpdateEventList::doEvent(bool undoRedo, IKTBModel *model, IKTBUpdate *update)
{
    raise(nullptr, [undoRedo] { return undoRedo; },
          [=](IKTBAfterApplyUpdateEvent *handler) { handler->onEvent(model, update); });
}

void CKTBBeforeInsertDatabaseEventList::doEvent(bool undoRedo, int32_t position, IKTBDatabase *database, bool *accept)
{
    // The handler gets no model, only the position and the database; the raiser's bool spares a
    // climb from a database that may not belong to a model yet.
    raise(accept, [undoRedo] { return undoRedo; },
          [=](IKTBBeforeInsertDatabaseEvent *handler) { handler->onEvent(position, database, accept); });
}

void CKTBAfterInsertDatabaseEventList::doEvent(bool undoRedo, IKTBDatabase *database)
{
    raise(nullptr, [undoRedo] { return undoRedo; },
          [=](IKTBAfterInsertDatabaseEvent *handler) { handler->onEvent(database); });
}

void CKTBBeforeDeleteDatabaseEventList::doEvent(bool undoRedo, IKTBDatabase *database, bool *accept)
{
    raise(accept, [undoRedo] { return undoRedo; },
          [=](IKTBBeforeDeleteDatabaseEvent *handler) { handler->onEvent(database, accept); });
}

void CKTBAfterDeleteDatabaseEventList::doEvent(bool undoRedo, IKTBDatabase *database)
{
    raise(nullptr, [undoRedo] { return undoRedo; },
          [=](IKTBAfterDeleteDatabaseEvent *handler) { handler->onEvent(database); });
}
