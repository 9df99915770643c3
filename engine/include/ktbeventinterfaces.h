/*
 * Lets clients watch and veto changes to a model through COM-style abstract interfaces. A client
 * asks the model for a container, takes the list of one event from it, and adds a handler whose
 * onEvent has that event's own signature. Around a change the engine calls the Before handlers,
 * which can object through accept, and the After handlers, which have no such argument. The parts
 * of one event are tied together by name alone: handler struct, macro line, list GUID and
 * container getter share one stem, so a new event needs all four. Method order fixes the vtable
 * layout, so reordering methods breaks clients already built.
 */
#pragma once
// Model events: the handler interface of each of the 26 before and after events, the event
// lists that hold registered handlers, and the containers that group the lists by level.
// A Before handler may set *accept to false to refuse the change.
#include "com/kcombase.h"
#include <QString>
#include <QVariant>
#include <cstdint>

// Only pointers to these types appear below, so forward declarations are enough. Code that calls
// into a passed object, or converts its pointer to IUnknown, must include the header that defines
// the type, because the compiler cannot see the base of an incomplete struct.
struct IKTBModel;
struct IKTBDatabase;
struct IKTBTable;
struct IKTBRecord;
struct IKTBField;
struct IKTBSubModelInfo;
struct IKTBUpdate;

// Handlers. Arguments are borrowed and valid for the call; the engine calls nothing else on a
// handler but AddRef, Release and onEvent.
struct IKTBBeforeInsertRecordEvent : IUnknown {
    // The position arrives only here: the matching After event passes just the record, so a
    // handler that needs the position later must remember it from this call. onEvent returns void,
    // so a refusal has to be written through accept before returning.
    virtual void onEvent(int32_t position, IKTBRecord *record, bool *accept) = 0;

protected:
    // Protected and non-virtual, as in the other interfaces of this header: delete through an
    // interface pointer does not compile, so a holder gives up its reference with Release, and the
    // concrete class arranges its own destruction.
    ~IKTBBeforeInsertRecordEvent() = default;
};

struct IKTBAfterInsertRecordEvent : IUnknown {
    // IKTBAfterDeleteRecordEvent has exactly this signature. A class that inherits both gets one
    // onEvent that overrides the two, and its body cannot tell an insert from a delete. Use a
    // separate handler class for each event when the difference matters.
    virtual void onEvent(IKTBRecord *record) = 0;

protected:
    ~IKTBAfterInsertRecordEvent() = default;
};

struct IKTBBeforeDeleteRecordEvent : IUnknown {
    // A check that may stop the delete belongs here; the After form gets the same kind of argument
    // but no accept pointer, so it can only react.
    virtual void onEvent(IKTBRecord *record, bool *accept) = 0;

protected:
    ~IKTBBeforeDeleteRecordEvent() = default;
};

struct IKTBAfterDeleteRecordEvent : IUnknown {
    // A handler that wants to keep the record must AddRef it during this call and Release it
    // later; the borrowed pointer promises nothing once onEvent has returned.
    virtual void onEvent(IKTBRecord *record) = 0;

protected:
    ~IKTBAfterDeleteRecordEvent() = default;
};

struct IKTBBeforeMoveRecordEvent : IUnknown {
    // The record itself is not passed, only its table and two positions. The move has not happened
    // yet, so the record concerned is still the one at fromIndex: with fromIndex 4 and toIndex 1,
    // a handler looks at position 4. Both positions are int32_t, so an implementation that swaps
    // them still compiles.
    virtual void onEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex, bool *accept) = 0;

protected:
    ~IKTBBeforeMoveRecordEvent() = default;
};

struct IKTBAfterMoveRecordEvent : IUnknown {
    // Differs from the Before form only by the absent accept pointer. A class that handles both
    // must implement the three-argument and the four-argument onEvent as two overloads; leaving
    // one out keeps the class abstract.
    virtual void onEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex) = 0;

protected:
    ~IKTBAfterMoveRecordEvent() = default;
};

struct IKTBBeforeInsertTableEvent : IUnknown {
    // The table pointer in second place separates this from the record and database insert events,
    // so one class can implement all three as overloads and still know which level it was called
    // for.
    virtual void onEvent(int32_t position, IKTBTable *table, bool *accept) = 0;

protected:
    ~IKTBBeforeInsertTableEvent() = default;
};

struct IKTBAfterInsertTableEvent : IUnknown {
    // Has the same signature as IKTBAfterDeleteTableEvent, so a class that inherits both again
    // ends up with one shared body for insert and delete.
    virtual void onEvent(IKTBTable *table) = 0;

protected:
    ~IKTBAfterInsertTableEvent() = default;
};

struct IKTBBeforeDeleteTableEvent : IUnknown {
    // The table is passed without its database or position. A handler that needs either must get
    // it from the table, and this is the call in which the table has not yet been removed.
    virtual void onEvent(IKTBTable *table, bool *accept) = 0;

protected:
    ~IKTBBeforeDeleteTableEvent() = default;
};

struct IKTBAfterDeleteTableEvent : IUnknown {
    virtual void onEvent(IKTBTable *table) = 0;

protected:
    ~IKTBAfterDeleteTableEvent() = default;
};

struct IKTBBeforeMoveTableEvent : IUnknown {
    // The first argument is the parent in which the move takes place: a table for records, a
    // database for tables, the model for databases. That type is all that keeps the three move
    // signatures apart.
    virtual void onEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex, bool *accept) = 0;

protected:
    ~IKTBBeforeMoveTableEvent() = default;
};

struct IKTBAfterMoveTableEvent : IUnknown {
    virtual void onEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex) = 0;

protected:
    ~IKTBAfterMoveTableEvent() = default;
};

struct IKTBBeforeUpdateFieldEvent : IUnknown {
    // newValue is a non-const pointer, unlike the const references that the field setters take, so
    // writing through it changes the caller's own QVariant. A handler that only inspects the value
    // should copy it before converting it in place. The value still held by the field can be read
    // from field, since the update is not yet done.
    virtual void onEvent(IKTBField *field, QVariant *newValue, int32_t reserved, bool *accept) = 0;

protected:
    ~IKTBBeforeUpdateFieldEvent() = default;
};

struct IKTBAfterUpdateFieldEvent : IUnknown {
    // Neither the old nor the new value is passed. The new one is read from field; a handler that
    // compares the two must save the old one during the Before event, keyed by field, because
    // updates of different fields can reach the same handler.
    virtual void onEvent(IKTBField *field, int32_t mark) = 0;

protected:
    ~IKTBAfterUpdateFieldEvent() = default;
};

struct IKTBBeforeModeChangeEvent : IUnknown {
    // Only the requested mode is passed. The mode about to be left has to be read from the model
    // while this call runs.
    virtual void onEvent(IKTBModel *model, int32_t newMode, bool *accept) = 0;

protected:
    ~IKTBBeforeModeChangeEvent() = default;
};

struct IKTBAfterModeChangeEvent : IUnknown {
    // The second argument has the opposite sense to the one in the Before event: here it is the
    // mode that was left, which the model can no longer tell, and the mode now in force is read
    // with model->mode(). Code moved from one handler to the other must swap the two.
    virtual void onEvent(IKTBModel *model, int32_t oldMode) = 0;

protected:
    ~IKTBAfterModeChangeEvent() = default;
};

struct IKTBBeforeGetSubModelEvent : IUnknown {
    // The sub-model is not passed at this point, so a decision to refuse can rest only on the
    // model and on what info describes.
    virtual void onEvent(IKTBModel *model, IKTBSubModelInfo *info, bool *accept) = 0;

protected:
    ~IKTBBeforeGetSubModelEvent() = default;
};

struct IKTBAfterGetSubModelEvent : IUnknown {
    // The first two arguments are both IKTBModel pointers, the source model and then the
    // sub-model, so swapping them compiles without a message. info moves from second to third
    // place compared with the Before event.
    virtual void onEvent(IKTBModel *model, IKTBModel *subModel, IKTBSubModelInfo *info) = 0;

protected:
    ~IKTBAfterGetSubModelEvent() = default;
};

struct IKTBBeforeApplyUpdateEvent : IUnknown {
    // IKTBUpdate declares a single method, apply, so a handler that wants to judge the content of
    // the update needs another interface of the object, asked for with QueryInterface.
    virtual void onEvent(IKTBModel *model, IKTBUpdate *update, bool *accept) = 0;

protected:
    ~IKTBBeforeApplyUpdateEvent() = default;
};

struct IKTBAfterApplyUpdateEvent : IUnknown {
    // The update has already been applied when this runs; calling its apply from the handler would
    // run it a second time.
    virtual void onEvent(IKTBModel *model, IKTBUpdate *update) = 0;

protected:
    ~IKTBAfterApplyUpdateEvent() = default;
};

struct IKTBBeforeInsertDatabaseEvent : IUnknown {
    virtual void onEvent(int32_t position, IKTBDatabase *database, bool *accept) = 0;

protected:
    ~IKTBBeforeInsertDatabaseEvent() = default;
};

struct IKTBAfterInsertDatabaseEvent : IUnknown {
    // Shares its signature with IKTBAfterDeleteDatabaseEvent, the third insert and delete pair
    // that a single class cannot tell apart.
    virtual void onEvent(IKTBDatabase *database) = 0;

protected:
    ~IKTBAfterInsertDatabaseEvent() = default;
};

struct IKTBBeforeDeleteDatabaseEvent : IUnknown {
    virtual void onEvent(IKTBDatabase *database, bool *accept) = 0;

protected:
    ~IKTBBeforeDeleteDatabaseEvent() = default;
};

struct IKTBAfterDeleteDatabaseEvent : IUnknown {
    virtual void onEvent(IKTBDatabase *database) = 0;

protected:
    ~IKTBAfterDeleteDatabaseEvent() = default;
};

struct IKTBBeforeMoveDatabaseEvent : IUnknown {
    // With the model as parent, the database about to move can be fetched with
    // model->databases(fromIndex). That call hands out a reference the handler must release,
    // unlike the borrowed model argument.
    virtual void onEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex, bool *accept) = 0;

protected:
    ~IKTBBeforeMoveDatabaseEvent() = default;
};

struct IKTBAfterMoveDatabaseEvent : IUnknown {
    virtual void onEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex) = 0;

protected:
    ~IKTBAfterMoveDatabaseEvent() = default;
};

// {6DB1454D-7097-BF5F-498D-8AA4F46F7241}
constexpr GUID IID_IKTBEventList = {0x6DB1454D, 0x7097, 0xBF5F, {0x49, 0x8D, 0x8A, 0xA4, 0xF4, 0x6F, 0x72, 0x41}};

// The part common to the 26 lists, enough to show the names of registered handlers without knowing
// the event type. Access to the handlers themselves is declared in each derived list, because the
// pointer type differs from event to event.
struct IKTBEventList : IUnknown {
    // Bounds the index for name and items: with a count of 3 the positions are 0 to 2.
    virtual int32_t count() = 0;
    // The name registered with the handler at index.
    virtual QString name(int32_t index) = 0;

protected:
    ~IKTBEventList() = default;
};

// Handlers are told apart by pointer only. items returns the handler with one new reference.
#define KTB_DECLARE_EVENT_LIST_INTERFACE(X)                                                        \
    struct IKTB##X##EventList : IKTBEventList {                                                    \
        virtual void add(IKTB##X##Event *handler, const QString &name, bool skipDuringUndoRedo) = 0; \
        virtual void remove(IKTB##X##Event *handler) = 0;                                          \
        virtual bool exists(IKTB##X##Event *handler) = 0;                                          \
        virtual IKTB##X##Event *items(int32_t index) = 0;                                          \
                                                                                                   \
    protected:                                                                                     \
        ~IKTB##X##EventList() = default;                                                           \
    };

// The argument is pasted into both names: BeforeInsertRecord yields struct
// IKTBBeforeInsertRecordEventList, whose methods take IKTBBeforeInsertRecordEvent. The handler
// struct must therefore be declared above with exactly that stem, or the expansion does not
// compile. The macro does not create the GUID, which is written out separately below for each
// list.
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeInsertRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterInsertRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeDeleteRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterDeleteRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeMoveRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterMoveRecord)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeInsertTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterInsertTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeDeleteTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterDeleteTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeMoveTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterMoveTable)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeUpdateField)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterUpdateField)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeModeChange)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterModeChange)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeGetSubModel)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterGetSubModel)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeApplyUpdate)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterApplyUpdate)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeInsertDatabase)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterInsertDatabase)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeDeleteDatabase)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterDeleteDatabase)
KTB_DECLARE_EVENT_LIST_INTERFACE(BeforeMoveDatabase)
KTB_DECLARE_EVENT_LIST_INTERFACE(AfterMoveDatabase)

#undef KTB_DECLARE_EVENT_LIST_INTERFACE

// {67D11A28-DE6B-B52F-7FE5-0BC1B3063308}
constexpr GUID IID_IKTBBeforeInsertRecordEventList = {0x67D11A28, 0xDE6B, 0xB52F, {0x7F, 0xE5, 0x0B, 0xC1, 0xB3, 0x06, 0x33, 0x08}};
// {1E2D83B7-1043-B149-6AEA-A1840618FD4D}
constexpr GUID IID_IKTBAfterInsertRecordEventList = {0x1E2D83B7, 0x1043, 0xB149, {0x6A, 0xEA, 0xA1, 0x84, 0x06, 0x18, 0xFD, 0x4D}};
// {D3896585-17B1-BC11-5D90-0C9A5854FC3D}
constexpr GUID IID_IKTBBeforeDeleteRecordEventList = {0xD3896585, 0x17B1, 0xBC11, {0x5D, 0x90, 0x0C, 0x9A, 0x58, 0x54, 0xFC, 0x3D}};
// {1A6204A4-D821-B252-4573-79855B4C43F1}
constexpr GUID IID_IKTBAfterDeleteRecordEventList = {0x1A6204A4, 0xD821, 0xB252, {0x45, 0x73, 0x79, 0x85, 0x5B, 0x4C, 0x43, 0xF1}};
// {7B2753F6-F5C7-BCCD-72B8-4598DD5A5035}
constexpr GUID IID_IKTBBeforeMoveRecordEventList = {0x7B2753F6, 0xF5C7, 0xBCCD, {0x72, 0xB8, 0x45, 0x98, 0xDD, 0x5A, 0x50, 0x35}};
// {F3B08F54-DCB7-B1E2-7579-2E649992C461}
constexpr GUID IID_IKTBAfterMoveRecordEventList = {0xF3B08F54, 0xDCB7, 0xB1E2, {0x75, 0x79, 0x2E, 0x64, 0x99, 0x92, 0xC4, 0x61}};
// {1F275594-AD77-B79F-5C42-D18C14FA6143}
constexpr GUID IID_IKTBBeforeInsertTableEventList = {0x1F275594, 0xAD77, 0xB79F, {0x5C, 0x42, 0xD1, 0x8C, 0x14, 0xFA, 0x61, 0x43}};
// {B0B48EDE-1132-B490-529A-365E61E5A7E1}
constexpr GUID IID_IKTBAfterInsertTableEventList = {0xB0B48EDE, 0x1132, 0xB490, {0x52, 0x9A, 0x36, 0x5E, 0x61, 0xE5, 0xA7, 0xE1}};
// {35AC7898-3B3D-BF3B-4697-51719E33BCD0}
constexpr GUID IID_IKTBBeforeDeleteTableEventList = {0x35AC7898, 0x3B3D, 0xBF3B, {0x46, 0x97, 0x51, 0x71, 0x9E, 0x33, 0xBC, 0xD0}};
// {28FC3392-7C88-B9D1-6BE8-A3A3011FABCD}
constexpr GUID IID_IKTBAfterDeleteTableEventList = {0x28FC3392, 0x7C88, 0xB9D1, {0x6B, 0xE8, 0xA3, 0xA3, 0x01, 0x1F, 0xAB, 0xCD}};
// {C4BC4F50-AB5D-B4D0-7BE5-2F4EE4A5DD14}
constexpr GUID IID_IKTBBeforeMoveTableEventList = {0xC4BC4F50, 0xAB5D, 0xB4D0, {0x7B, 0xE5, 0x2F, 0x4E, 0xE4, 0xA5, 0xDD, 0x14}};
// {459C7F77-1307-BCDD-57C8-CFB3FA33275F}
constexpr GUID IID_IKTBAfterMoveTableEventList = {0x459C7F77, 0x1307, 0xBCDD, {0x57, 0xC8, 0xCF, 0xB3, 0xFA, 0x33, 0x27, 0x5F}};
// {90892DB5-E499-B026-7DE5-89FBD04295E6}
constexpr GUID IID_IKTBBeforeUpdateFieldEventList = {0x90892DB5, 0xE499, 0xB026, {0x7D, 0xE5, 0x89, 0xFB, 0xD0, 0x42, 0x95, 0xE6}};
// {8F07D025-38F2-B023-50B0-398DD604D9DD}
constexpr GUID IID_IKTBAfterUpdateFieldEventList = {0x8F07D025, 0x38F2, 0xB023, {0x50, 0xB0, 0x39, 0x8D, 0xD6, 0x04, 0xD9, 0xDD}};
// {3C583CF9-F72A-B1CF-7559-77732C82F603}
constexpr GUID IID_IKTBBeforeModeChangeEventList = {0x3C583CF9, 0xF72A, 0xB1CF, {0x75, 0x59, 0x77, 0x73, 0x2C, 0x82, 0xF6, 0x03}};
// {83BA4F0F-D4B5-B0C1-7743-91C8BEC3D0B5}
constexpr GUID IID_IKTBAfterModeChangeEventList = {0x83BA4F0F, 0xD4B5, 0xB0C1, {0x77, 0x43, 0x91, 0xC8, 0xBE, 0xC3, 0xD0, 0xB5}};
// {EDAA2E43-EA94-B5FD-6F28-6DA62EF08AB8}
constexpr GUID IID_IKTBBeforeGetSubModelEventList = {0xEDAA2E43, 0xEA94, 0xB5FD, {0x6F, 0x28, 0x6D, 0xA6, 0x2E, 0xF0, 0x8A, 0xB8}};
// {EC623BE4-CD0D-B85C-6DBA-D4193CA14605}
constexpr GUID IID_IKTBAfterGetSubModelEventList = {0xEC623BE4, 0xCD0D, 0xB85C, {0x6D, 0xBA, 0xD4, 0x19, 0x3C, 0xA1, 0x46, 0x05}};
// {D9984CC3-1360-B141-5FBC-674AA88378F4}
constexpr GUID IID_IKTBBeforeApplyUpdateEventList = {0xD9984CC3, 0x1360, 0xB141, {0x5F, 0xBC, 0x67, 0x4A, 0xA8, 0x83, 0x78, 0xF4}};
// {A5F75680-2E29-B90C-6F72-5F85898DAEE3}
constexpr GUID IID_IKTBAfterApplyUpdateEventList = {0xA5F75680, 0x2E29, 0xB90C, {0x6F, 0x72, 0x5F, 0x85, 0x89, 0x8D, 0xAE, 0xE3}};
// {0F7DE9D8-34DC-B800-54F4-61EDE760FA35}
constexpr GUID IID_IKTBBeforeInsertDatabaseEventList = {0x0F7DE9D8, 0x34DC, 0xB800, {0x54, 0xF4, 0x61, 0xED, 0xE7, 0x60, 0xFA, 0x35}};
// {190F519E-0271-B9B4-4D83-9DBD373F5919}
constexpr GUID IID_IKTBAfterInsertDatabaseEventList = {0x190F519E, 0x0271, 0xB9B4, {0x4D, 0x83, 0x9D, 0xBD, 0x37, 0x3F, 0x59, 0x19}};
// {AED52D0C-DFED-B593-4F31-39CB87BDFE5A}
constexpr GUID IID_IKTBBeforeDeleteDatabaseEventList = {0xAED52D0C, 0xDFED, 0xB593, {0x4F, 0x31, 0x39, 0xCB, 0x87, 0xBD, 0xFE, 0x5A}};
// {805735BF-53F8-B806-5248-909E5FA402CE}
constexpr GUID IID_IKTBAfterDeleteDatabaseEventList = {0x805735BF, 0x53F8, 0xB806, {0x52, 0x48, 0x90, 0x9E, 0x5F, 0xA4, 0x02, 0xCE}};
// {4F5989E4-CB19-B4F7-47DE-B254573259D1}
constexpr GUID IID_IKTBBeforeMoveDatabaseEventList = {0x4F5989E4, 0xCB19, 0xB4F7, {0x47, 0xDE, 0xB2, 0x54, 0x57, 0x32, 0x59, 0xD1}};
// {34D358CD-26F5-B00E-7008-B0E464D070DC}
constexpr GUID IID_IKTBAfterMoveDatabaseEventList = {0x34D358CD, 0x26F5, 0xB00E, {0x70, 0x08, 0xB0, 0xE4, 0x64, 0xD0, 0x70, 0xDC}};

// {6AA99EDC-F480-B68C-6A34-23C4EC3FC33F}
constexpr GUID IID_IKTBModelEventContainer = {0x6AA99EDC, 0xF480, 0xB68C, {0x6A, 0x34, 0x23, 0xC4, 0xEC, 0x3F, 0xC3, 0x3F}};
// {64E3415A-C4BD-B99E-76AF-1195E4AB0824}
constexpr GUID IID_IKTBDatabaseEventContainer = {0x64E3415A, 0xC4BD, 0xB99E, {0x76, 0xAF, 0x11, 0x95, 0xE4, 0xAB, 0x08, 0x24}};
// {84E95163-576B-B8E2-6650-74C0445C96C4}
constexpr GUID IID_IKTBTableEventContainer = {0x84E95163, 0x576B, 0xB8E2, {0x66, 0x50, 0x74, 0xC0, 0x44, 0x5C, 0x96, 0xC4}};
// {40D35691-AC35-B9BD-7327-ED8B9095D9E8}
constexpr GUID IID_IKTBRecordEventContainer = {0x40D35691, 0xAC35, 0xB9BD, {0x73, 0x27, 0xED, 0x8B, 0x90, 0x95, 0xD9, 0xE8}};
// {35539273-CBB0-B76A-435A-E0FF87952598}
constexpr GUID IID_IKTBFieldEventContainer = {0x35539273, 0xCBB0, 0xB76A, {0x43, 0x5A, 0xE0, 0xFF, 0x87, 0x95, 0x25, 0x98}};

// Containers: each getter returns its list with one new reference, never null.
struct IKTBModelEventContainer : IUnknown {
    // Each call adds a reference, so a chained call that adds a handler in one expression loses
    // the pointer needed for Release. Keep the list in a variable, add the handler, then release
    // the list. The container itself, obtained from the model, is released in the same way.
    virtual IKTBBeforeModeChangeEventList *beforeModeChangeEvents() = 0;
    virtual IKTBAfterModeChangeEventList *afterModeChangeEvents() = 0;
    virtual IKTBBeforeGetSubModelEventList *beforeGetSubModelEvents() = 0;
    virtual IKTBAfterGetSubModelEventList *afterGetSubModelEvents() = 0;
    virtual IKTBBeforeApplyUpdateEventList *beforeApplyUpdateEvents() = 0;
    virtual IKTBAfterApplyUpdateEventList *afterApplyUpdateEvents() = 0;

protected:
    ~IKTBModelEventContainer() = default;
};

// The insert, delete and move events of whole databases; changes inside a database are reported
// through the table, record and field containers.
struct IKTBDatabaseEventContainer : IUnknown {
    virtual IKTBBeforeInsertDatabaseEventList *beforeInsertDatabaseEvents() = 0;
    virtual IKTBAfterInsertDatabaseEventList *afterInsertDatabaseEvents() = 0;
    virtual IKTBBeforeDeleteDatabaseEventList *beforeDeleteDatabaseEvents() = 0;
    virtual IKTBAfterDeleteDatabaseEventList *afterDeleteDatabaseEvents() = 0;
    virtual IKTBBeforeMoveDatabaseEventList *beforeMoveDatabaseEvents() = 0;
    virtual IKTBAfterMoveDatabaseEventList *afterMoveDatabaseEvents() = 0;

protected:
    ~IKTBDatabaseEventContainer() = default;
};

struct IKTBTableEventContainer : IUnknown {
    virtual IKTBBeforeInsertTableEventList *beforeInsertTableEvents() = 0;
    virtual IKTBAfterInsertTableEventList *afterInsertTableEvents() = 0;
    virtual IKTBBeforeDeleteTableEventList *beforeDeleteTableEvents() = 0;
    virtual IKTBAfterDeleteTableEventList *afterDeleteTableEvents() = 0;
    virtual IKTBBeforeMoveTableEventList *beforeMoveTableEvents() = 0;
    virtual IKTBAfterMoveTableEventList *afterMoveTableEvents() = 0;

protected:
    ~IKTBTableEventContainer() = default;
};

// Repeats the six-getter layout of the database and table containers with other list types. The
// interfaces are unrelated apart from IUnknown, so a container pointer must not be cast from one
// to another.
struct IKTBRecordEventContainer : IUnknown {
    virtual IKTBBeforeInsertRecordEventList *beforeInsertRecordEvents() = 0;
    virtual IKTBAfterInsertRecordEventList *afterInsertRecordEvents() = 0;
    virtual IKTBBeforeDeleteRecordEventList *beforeDeleteRecordEvents() = 0;
    virtual IKTBAfterDeleteRecordEventList *afterDeleteRecordEvents() = 0;
    virtual IKTBBeforeMoveRecordEventList *beforeMoveRecordEvents() = 0;
    virtual IKTBAfterMoveRecordEventList *afterMoveRecordEvents() = 0;

protected:
    ~IKTBRecordEventContainer() = default;
};

// A field has no insert, delete or move event, which leaves two getters where the other four
// containers have six: 4 * 6 + 2 = 26, one for each list declared above.
struct IKTBFieldEventContainer : IUnknown {
    virtual IKTBBeforeUpdateFieldEventList *beforeUpdateFieldEvents() = 0;
    virtual IKTBAfterUpdateFieldEventList *afterUpdateFieldEvents() = 0;

protected:
    ~IKTBFieldEventContainer() = default;
};
