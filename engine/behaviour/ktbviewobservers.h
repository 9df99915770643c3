#pragma once
// The observer list that every table and view owns, and its delivery of change notifications:
// in registration order, to a snapshot of the observers, skipping those removed meanwhile; a
// failing observer hears of it through onError and the others are still told.
#include "kinterfaceobject.h"
#include "ktbviewinterfaces.h"
#include <QHash>
#include <vector>

class CKTBViewObservers : public KInterfaceObject, public IKTBViewObservers {
public:
    K_FORWARD_IUNKNOWN(KInterfaceObject)
    // updateCount: the owner's current bracket depth.
    explicit CKTBViewObservers(int32_t updateCount = 0) : m_updateCount(updateCount) {}

    // IKTBViewObservers
    int32_t add(IKTBViewObserver *observer) override;
    int32_t remove(IKTBViewObserver *observer) override;
    int32_t indexOf(IKTBViewObserver *observer) override;
    bool contains(IKTBViewObserver *observer) override { return m_membership.contains(observer); }
    int32_t count() override { return int32_t(m_observers.size()); }
    IKTBViewObserver *items(int32_t index) override;

    // Deliveries.
    void insertRecord(IKTBView *source, int32_t index);
    void deleteRecord(IKTBView *source, IKTBRecord *record);
    void moveRecord(IKTBView *source, int32_t fromIndex, int32_t toIndex);
    void fieldChanged(IKTBView *source, IKTBField *field);
    void reset(IKTBView *source);
    void beginUpdate();
    void endUpdate();
    int32_t updateCount() const { return m_updateCount; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    template <class Call> void deliver(Call call);
    // Replays brackets on one observer, handing failures to it.
    static void replay(IKTBViewObserver *observer, int32_t times, bool begin);

    std::vector<IKTBViewObserver *> m_observers;
    QHash<IKTBViewObserver *, int32_t> m_membership;
    int32_t m_updateCount;
};
