/*
 * Delivers view notifications to registered observers and keeps their update brackets balanced.
 * m_observers gives the order and m_membership the quick lookup, so add and remove must change
 * both. m_updateCount is the number of brackets open now; an observer that joins or leaves midway
 * has them replayed. The notification methods pass a small call to deliver, which runs it for one
 * observer after another.
 */
#include "ktbviewobservers.h"
#include "ki18n.h"
#include "kinterfaceobjectlist.h"
#include "ktbmessages.h"
#include <algorithm>

namespace {
constexpr const char *ObserverExists = "The observer already exists";
constexpr const char *ObserverMissing = "Observer does not exist";

void tellError(IKTBViewObserver *observer, const std::exception &error)
{
    try {
        observer->onError(error);
    } catch (...) {
        // A failing error handler changes nothing for the others.
    }
}
} // namespace

HRESULT CKTBViewObservers::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKTBViewObservers) {
        *out = static_cast<IKTBViewObservers *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKTBViewObservers::replay(IKTBViewObserver *observer, int32_t times, bool begin)
{
    for (int32_t i = 0; i < times; ++i) {
        try {
            if (begin)
                observer->beginUpdate();
            else
                observer->endUpdate();
        } catch (const std::exception &e) {
            tellError(observer, e);
        }
    }
}

// No reference is taken, so an observer has to remove itself before it is destroyed. With two
// brackets open, the newcomer gets two beginUpdate calls and 2 is returned.
int32_t CKTBViewObservers::add(IKTBViewObserver *observer)
{
    if (!observer || m_membership.contains(observer))
        ktbError(getKTBi18nStr(ObserverExists), KTBCode::Unnumbered);
    m_observers.push_back(observer);
    m_membership.insert(observer, 0);
    replay(observer, m_updateCount, true);
    return m_updateCount;
}

int32_t CKTBViewObservers::remove(IKTBViewObserver *observer)
{
    if (!m_membership.contains(observer))
        ktbError(getKTBi18nStr(ObserverMissing), KTBCode::Unnumbered);
    // Closes the brackets this observer still has open, so that its own count returns to where it
    // was before it was added.
    replay(observer, m_updateCount, false);
    m_observers.erase(std::find(m_observers.begin(), m_observers.end(), observer));
    return m_membership.remove(observer);
}

int32_t CKTBViewObservers::indexOf(IKTBViewObserver *observer)
{
    auto it = std::find(m_observers.begin(), m_observers.end(), observer);
    return it == m_observers.end() ? -1 : int32_t(it - m_observers.begin());
}

IKTBViewObserver *CKTBViewObservers::items(int32_t index)
{
    if (index < 0 || index >= count())
        ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound);
    IKTBViewObserver *observer = m_observers[size_t(index)];
    observer->AddRef();
    return observer;
}

template <class Call> void CKTBViewObservers::deliver(Call call)
{
    if (m_observers.empty())
        return;
    // The snapshot keeps every observer alive for its call, so observers may come and go.
    KInterfaceObjectList<IKTBViewObserver *> snapshot(true);
    for (IKTBViewObserver *observer : m_observers)
        snapshot.append(observer);
    for (int i = 0; i < snapshot.count(); ++i) {
        IKTBViewObserver *observer = snapshot[i];
        // The reverse case needs no test: an observer added during this round is missing from the
        // snapshot and first hears the next notification.
        if (!m_membership.contains(observer))
            continue;
        try {
            call(observer);
        } catch (const std::exception &e) {
            tellError(observer, e);
        }
    }
}

void CKTBViewObservers::insertRecord(IKTBView *source, int32_t index)
{
    deliver([&](IKTBViewObserver *o) { o->onInsertRecord(source, index); });
}

void CKTBViewObservers::deleteRecord(IKTBView *source, IKTBRecord *record)
{
    deliver([&](IKTBViewObserver *o) { o->onDeleteRecord(source, record); });
}

void CKTBViewObservers::moveRecord(IKTBView *source, int32_t fromIndex, int32_t toIndex)
{
    deliver([&](IKTBViewObserver *o) { o->onMoveRecord(source, fromIndex, toIndex); });
}

void CKTBViewObservers::fieldChanged(IKTBView *source, IKTBField *field)
{
    deliver([&](IKTBViewObserver *o) { o->onFieldChanged(source, field); });
}

void CKTBViewObservers::reset(IKTBView *source)
{
    deliver([&](IKTBViewObserver *o) { o->onReset(source); });
}

void CKTBViewObservers::beginUpdate()
{
    // Raised before delivery, so an observer added from within a beginUpdate handler has this
    // bracket replayed by add; it is not in the snapshot and would miss it otherwise.
    ++m_updateCount;
    deliver([](IKTBViewObserver *o) { o->beginUpdate(); });
}

void CKTBViewObservers::endUpdate()
{
    // Lowered before delivery for the same reason: an observer added during this round gets
    // neither the begin nor the end of the closing bracket.
    --m_updateCount;
    deliver([](IKTBViewObserver *o) { o->endUpdate(); });
}
