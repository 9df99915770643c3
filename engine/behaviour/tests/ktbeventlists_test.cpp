/*
 * Checks how an event list registers handlers, raises its event through them and keeps them alive.
 * Most tests use the BeforeInsertRecord list with handlers that append a tag to a shared string,
 * so the string tells who ran and in what order. Through its action a handler can also throw or
 * change the list in the middle of a raise. Ref gives the test a reference of its own; the
 * lifetime test leaves it out for its handlers, so that the list's reference can be the last.
 */
#include "ktbeventlists.h"
#include "ktbmessages.h"
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbeventlists_test {

namespace {
// A handler of BeforeInsertRecord that logs its calls and may refuse or act on the list.
class InsertHandler : public KInterfaceObject, public IKTBBeforeInsertRecordEvent {
public:
    InsertHandler(QString *log, const char *tag, bool *destroyed = nullptr)
        : m_log(log), m_tag(tag), m_destroyed(destroyed)
    {
    }
    ~InsertHandler() override
    {
        // The flag belongs to the test, which can thus learn of the deletion without touching the
        // deleted handler.
        if (m_destroyed)
            *m_destroyed = true;
    }
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    void onEvent(int32_t position, IKTBRecord *, bool *accept) override
    {
        m_log->append(m_tag);
        lastPosition = position;
        // The tag is logged before the action runs, so a handler whose action throws or removes it
        // still shows in the log.
        if (action)
            action();
        if (refuse)
            *accept = false;
    }

    bool refuse = false;
    // Differs from the 7 that raise() passes, so a handler that was not called cannot pass for one
    // that was.
    int32_t lastPosition = -99;
    std::function<void()> action;

private:
    QString *m_log;
    QString m_tag;
    bool *m_destroyed;
};

class ModeHandler : public KInterfaceObject, public IKTBBeforeModeChangeEvent {
public:
    explicit ModeHandler(QString *log, const char *tag) : m_log(log), m_tag(tag) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBModel *, int32_t, bool *) override { m_log->append(m_tag); }

private:
    QString *m_log;
    QString m_tag;
};

// Holds one reference on a new object for the test's scope.
template <class T> struct Ref {
    // New objects start with a count of zero; without this AddRef the first Release of a list
    // would delete the handler under the test.
    template <class... A> explicit Ref(A &&...args) : p(new T(std::forward<A>(args)...)) { p->AddRef(); }
    ~Ref() { p->Release(); }
    T *operator->() const { return p; }
    T *p;
};

// Gives the code of a KTBException, or 0 when op returns normally. Exceptions of other types pass
// through and fail the test.
int codeOf(const std::function<void()> &op)
{
    try {
        op();
    } catch (const KTBException &e) {
        return e.code();
    }
    return 0;
}

bool raise(CKTBBeforeInsertRecordEventList *list)
{
    // Starts as accepted, since the handlers here only ever clear it. An empty list therefore
    // returns true.
    bool accept = true;
    list->doEvent(7, nullptr, &accept);
    return accept;
}
} // namespace

TEST(EventList, EmptyListCallsNothingAndStaysAccepted)
{
    Ref<CKTBBeforeInsertRecordEventList> list;
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(raise(list.p));
}

TEST(EventList, RegistrationErrorsLeaveTheListAsItWas)
{
    QString log;
    Ref<CKTBBeforeInsertRecordEventList> list;
    Ref<InsertHandler> a(&log, "A"), b(&log, "B");
    list->add(a.p, "same", false);
    // A handler can be in the list once, whatever name it comes with, while two handlers may share
    // a name, as the next add shows.
    EXPECT_EQ(codeOf([&] { list->add(a.p, "other", true); }), 35);
    list->add(b.p, "same", false);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->name(0), "same");
    EXPECT_EQ(list->name(1), "same");
    EXPECT_TRUE(raise(list.p));
    EXPECT_EQ(log, "AB");
    EXPECT_EQ(a->lastPosition, 7);

    Ref<InsertHandler> never(&log, "N");
    // Removing a handler that was never added and removing one twice give the same code.
    EXPECT_EQ(codeOf([&] { list->remove(never.p); }), 36);
    list->remove(a.p);
    EXPECT_EQ(codeOf([&] { list->remove(a.p); }), 36);
    EXPECT_FALSE(list->exists(a.p));
    EXPECT_TRUE(list->exists(b.p));
    EXPECT_NE(codeOf([&] { list->add(nullptr, "null", false); }), 0);
    EXPECT_EQ(list->count(), 1);

    // One entry is left, so -1 and 1 are the nearest indexes outside the range on either side.
    for (int index : {-1, 1})
        EXPECT_EQ(codeOf([&] { list->items(index); }), 50) << index;
    EXPECT_EQ(codeOf([&] { list->name(1); }), 50);
}

TEST(EventList, RefusalStopsTheLaterHandlers)
{
    QString log;
    Ref<CKTBBeforeInsertRecordEventList> list;
    Ref<InsertHandler> a(&log, "A"), b(&log, "B"), c(&log, "C");
    b->refuse = true;
    list->add(a.p, "a", false);
    list->add(b.p, "b", false);
    list->add(c.p, "c", false);
    EXPECT_FALSE(raise(list.p));
    EXPECT_EQ(log, "AB");
}

TEST(EventList, FlaggedHandlersAreSilentWhileUndoingOrRedoing)
{
    QString log;
    Ref<CKTBBeforeModeChangeEventList> list;
    Ref<ModeHandler> flagged(&log, "F"), plain(&log, "P");
    list->add(flagged.p, "f", true);
    list->add(plain.p, "p", false);
    bool accept = true;
    // The first argument says that an undo or redo is running; "F" was added with the flag set and
    // is skipped, "P" is not.
    list->doEvent(true, nullptr, 2, &accept);
    EXPECT_EQ(log, "P");
    log.clear();
    list->doEvent(false, nullptr, 2, &accept);
    EXPECT_EQ(log, "FP");
    // A record outside any model has no undo state: flagged handlers run.
    Ref<CKTBBeforeInsertRecordEventList> records;
    Ref<InsertHandler> h(&log, "R");
    records->add(h.p, "r", true);
    log.clear();
    EXPECT_TRUE(raise(records.p));
    EXPECT_EQ(log, "R");
}

// Removing an entry at or before the current one moves the next entry onto the current place,
// and the raise passes over it.
TEST(EventList, ChangesDuringARaiseFollowThePositions)
{
    struct Case {
        const char *label;
        int actor;      // handler that acts, 0..2
        int removed;    // handler it removes, -1 none
        bool append;    // it also appends D
        const char *calls;
    };
    // In the last case A, at place 0, removes itself and appends D. B moves to place 0, the raise
    // goes on with place 1, now C, and then D at place 2, which gives "ACD". When B removes A, C
    // moves to place 1 and the raise ends at place 2, hence "AB".
    const Case cases[] = {
        {"removes itself", 1, 1, false, "AB"},
        {"removes an earlier one", 1, 0, false, "AB"},
        {"removes a later one", 0, 2, false, "AB"},
        {"appends", 0, -1, true, "ABCD"},
        {"removes itself and appends", 2, 2, true, "ABC"},
        {"first removes itself and appends", 0, 0, true, "ACD"},
    };
    for (const Case &c : cases) {
        QString log;
        Ref<CKTBBeforeInsertRecordEventList> list;
        Ref<InsertHandler> h0(&log, "A"), h1(&log, "B"), h2(&log, "C"), d(&log, "D");
        InsertHandler *hs[] = {h0.p, h1.p, h2.p};
        for (InsertHandler *h : hs)
            list->add(h, "", false);
        bool done = false;
        hs[c.actor]->action = [&] {
            // A second run would fail, as the removed handler is gone and D is already in the
            // list.
            if (done)
                return;
            done = true;
            if (c.removed >= 0)
                list->remove(hs[c.removed]);
            if (c.append)
                list->add(d.p, "d", false);
        };
        EXPECT_TRUE(raise(list.p)) << c.label;
        EXPECT_EQ(log, c.calls) << c.label;
    }
}

TEST(EventList, HandlersStayAliveWhileCalledOrHeld)
{
    QString log;
    bool destroyed = false;
    Ref<CKTBBeforeInsertRecordEventList> list;
    auto *self = new InsertHandler(&log, "S", &destroyed);
    list->add(self, "self", false); // the list's reference is the only one
    bool aliveAfterRemove = false;
    self->action = [&] {
        list->remove(self);
        // The lambda is stored in self, so even reading its captures here depends on the raise
        // holding a reference until the call returns.
        aliveAfterRemove = !destroyed;
    };
    raise(list.p);
    EXPECT_TRUE(aliveAfterRemove);
    EXPECT_TRUE(destroyed);

    destroyed = false;
    auto *held = new InsertHandler(&log, "H", &destroyed);
    list->add(held, "held", false);
    // items() hands out a reference. It alone keeps the handler alive between the removal and the
    // Release below.
    IKTBBeforeInsertRecordEvent *item = list->items(0);
    EXPECT_EQ(item, held);
    list->remove(held);
    EXPECT_FALSE(destroyed);
    item->Release();
    EXPECT_TRUE(destroyed);

    // Destroying the list releases what is still registered.
    destroyed = false;
    auto *last = new InsertHandler(&log, "L", &destroyed);
    auto *other = new CKTBBeforeInsertRecordEventList;
    other->AddRef();
    other->add(last, "l", false);
    other->Release();
    EXPECT_TRUE(destroyed);
}

TEST(EventList, HandlerExceptionEndsTheRaiseAndKeepsTheList)
{
    QString log;
    Ref<CKTBBeforeInsertRecordEventList> list;
    Ref<InsertHandler> a(&log, "A"), b(&log, "B");
    a->action = [] { ktbError("boom", 99); };
    list->add(a.p, "a", false);
    list->add(b.p, "b", false);
    // The exception passes through the raise to the caller, and B is not called. Both
    // registrations stay.
    EXPECT_EQ(codeOf([&] { raise(list.p); }), 99);
    EXPECT_EQ(log, "A");
    EXPECT_EQ(list->count(), 2);
    // The walk of the failed raise no longer follows later removals.
    list->remove(a.p);
    log.clear();
    a->action = nullptr;
    EXPECT_TRUE(raise(list.p));
    EXPECT_EQ(log, "B");
}

TEST(EventList, AnswersItsInterfaces)
{
    Ref<CKTBAfterMoveDatabaseEventList> list;
    void *out = nullptr;
    ASSERT_EQ(list->QueryInterface(IID_IKTBAfterMoveDatabaseEventList, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKTBAfterMoveDatabaseEventList *>(list.p));
    static_cast<IUnknown *>(out)->Release();
    ASSERT_EQ(list->QueryInterface(IID_IKTBEventList, &out), S_OK);
    // The void pointer has to be cast to the very interface that was asked for, here the common
    // base of the lists.
    EXPECT_EQ(static_cast<IKTBEventList *>(out)->count(), 0);
    static_cast<IUnknown *>(out)->Release();
    ASSERT_EQ(list->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(list->QueryInterface(IID_IKTBBeforeMoveDatabaseEventList, &out), E_NOINTERFACE);
    // The three successful queries were each matched by a Release and the refused one gave no
    // reference, so only that of Ref is left.
    EXPECT_EQ(list->refCount(), 1);
}

} // namespace ktbeventlists_test
