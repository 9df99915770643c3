#include "ktbeventcontainers.h"
#include <gtest/gtest.h>

namespace {
class FieldHandler : public KInterfaceObject, public IKTBAfterUpdateFieldEvent {
public:
    explicit FieldHandler(int *calls) : m_calls(calls) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    void onEvent(IKTBField *, int32_t) override { ++*m_calls; }

private:
    int *m_calls;
};
} // namespace

TEST(EventContainers, GettersHandOutTheSameListsWithAReference)
{
    auto *c = new CKTBRecordEventContainer;
    c->AddRef();
    IKTBBeforeInsertRecordEventList *a = c->beforeInsertRecordEvents();
    IKTBBeforeInsertRecordEventList *b = c->beforeInsertRecordEvents();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, static_cast<IKTBBeforeInsertRecordEventList *>(c->beforeInsertRecordList()));
    EXPECT_EQ(c->beforeInsertRecordList()->refCount(), 3);
    a->Release();
    b->Release();
    // Lists of one container are distinct objects.
    EXPECT_NE(static_cast<void *>(c->afterInsertRecordList()), static_cast<void *>(c->beforeInsertRecordList()));
    EXPECT_NE(static_cast<void *>(c->beforeMoveRecordList()), static_cast<void *>(c->afterMoveRecordList()));

    void *out = nullptr;
    ASSERT_EQ(c->QueryInterface(IID_IKTBRecordEventContainer, &out), S_OK);
    EXPECT_EQ(out, static_cast<IKTBRecordEventContainer *>(c));
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(c->QueryInterface(IID_IKTBFieldEventContainer, &out), E_NOINTERFACE);
    EXPECT_EQ(c->refCount(), 1);
    c->Release();
}

TEST(EventContainers, AListHeldByACallerOutlivesItsContainer)
{
    int calls = 0;
    auto *c = new CKTBFieldEventContainer;
    c->AddRef();
    auto *h = new FieldHandler(&calls);
    IKTBAfterUpdateFieldEventList *list = c->afterUpdateFieldEvents();
    list->add(h, "h", false);
    c->Release();
    EXPECT_EQ(list->count(), 1);
    static_cast<CKTBAfterUpdateFieldEventList *>(list)->doEvent(nullptr, 0);
    EXPECT_EQ(calls, 1);
    list->Release();
}

TEST(EventContainers, EveryLevelHasItsListsInGetterOrder)
{
    auto check = [](auto *c, std::initializer_list<IKTBEventList *> lists) {
        c->AddRef();
        for (IKTBEventList *l : lists) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->count(), 0);
            l->Release();
        }
        c->Release();
    };
    auto *m = new CKTBModelEventContainer;
    check(m, {m->beforeModeChangeEvents(), m->afterModeChangeEvents(), m->beforeGetSubModelEvents(),
              m->afterGetSubModelEvents(), m->beforeApplyUpdateEvents(), m->afterApplyUpdateEvents()});
    auto *d = new CKTBDatabaseEventContainer;
    check(d, {d->beforeInsertDatabaseEvents(), d->afterInsertDatabaseEvents(), d->beforeDeleteDatabaseEvents(),
              d->afterDeleteDatabaseEvents(), d->beforeMoveDatabaseEvents(), d->afterMoveDatabaseEvents()});
    auto *t = new CKTBTableEventContainer;
    check(t, {t->beforeInsertTableEvents(), t->afterInsertTableEvents(), t->beforeDeleteTableEvents(),
              t->afterDeleteTableEvents(), t->beforeMoveTableEvents(), t->afterMoveTableEvents()});
}
