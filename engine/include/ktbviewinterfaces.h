#pragma once
// Views and their observers: the interfaces through which tables and views tell interested
// objects about changes of the records they show, and through which a client takes part in
// choosing a view's records.
#include "ktbeventinterfaces.h"
#include "ktbtableinterfaces.h"
#include <exception>

struct IKTBField;

// {6F0C2B3E-91D4-4C7A-8E25-3A7B9D10C4E1}
constexpr GUID IID_IKTBViewObserver = {0x6F0C2B3E, 0x91D4, 0x4C7A, {0x8E, 0x25, 0x3A, 0x7B, 0x9D, 0x10, 0xC4, 0xE1}};
// {0B8E7A51-2C6F-4D93-A1B4-5E7C2F9803D6}
constexpr GUID IID_IKTBViewObservers = {0x0B8E7A51, 0x2C6F, 0x4D93, {0xA1, 0xB4, 0x5E, 0x7C, 0x2F, 0x98, 0x03, 0xD6}};
// {C41D9E27-7A35-4F08-B6C2-91E4D0A5B37F}
constexpr GUID IID_IKTBFilterRecordEvent = {0xC41D9E27, 0x7A35, 0x4F08, {0xB6, 0xC2, 0x91, 0xE4, 0xD0, 0xA5, 0xB3, 0x7F}};
// {5A92F0C8-3E61-4B7D-9C04-D8B1E6273A95}
constexpr GUID IID_IKTBFilterRecordEventList = {0x5A92F0C8, 0x3E61, 0x4B7D, {0x9C, 0x04, 0xD8, 0xB1, 0xE6, 0x27, 0x3A, 0x95}};

// Notifications arrive inside beginUpdate/endUpdate brackets; source is the notifier's view.
struct IKTBViewObserver : IUnknown {
    virtual void onInsertRecord(IKTBView *source, int32_t index) = 0;
    virtual void onDeleteRecord(IKTBView *source, IKTBRecord *record) = 0;
    virtual void onMoveRecord(IKTBView *source, int32_t fromIndex, int32_t toIndex) = 0;
    virtual void onFieldChanged(IKTBView *source, IKTBField *field) = 0;
    virtual void onReset(IKTBView *source) = 0;
    // A notification to this observer failed.
    virtual void onError(const std::exception &error) = 0;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;

protected:
    ~IKTBViewObserver() = default;
};

// Observers are held without references; an observer removes itself before it dies.
struct IKTBViewObservers : IUnknown {
    virtual int32_t add(IKTBViewObserver *observer) = 0;
    virtual int32_t remove(IKTBViewObserver *observer) = 0;
    virtual int32_t indexOf(IKTBViewObserver *observer) = 0;
    virtual bool contains(IKTBViewObserver *observer) = 0;
    virtual int32_t count() = 0;
    // One reference for the caller.
    virtual IKTBViewObserver *items(int32_t index) = 0;

protected:
    ~IKTBViewObservers() = default;
};

// accept enters true; leaving it false rejects the record.
struct IKTBFilterRecordEvent : IUnknown {
    virtual void onFilterRecord(IKTBRecord *record, bool &accept) = 0;

protected:
    ~IKTBFilterRecordEvent() = default;
};

struct IKTBFilterRecordEventList : IKTBEventList {
    virtual void add(IKTBFilterRecordEvent *handler, const QString &name, uint8_t flag) = 0;
    virtual void remove(IKTBFilterRecordEvent *handler) = 0;
    virtual bool contains(IKTBFilterRecordEvent *handler) = 0;
    // One reference for the caller.
    virtual IKTBFilterRecordEvent *items(int32_t index) = 0;

protected:
    ~IKTBFilterRecordEventList() = default;
};
