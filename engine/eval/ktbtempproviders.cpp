#include "ktbtempproviders.h"
#include "ktbfieldinterfaces.h"
#include <QMutexLocker>
#include <vector>

CKTBProviderObjectList::~CKTBProviderObjectList() = default;

CKTBTempProviderList::~CKTBTempProviderList()
{
    // Whatever a failed clearing left behind is released here, once.
    try {
        releaseAll();
    } catch (...) {
    }
}

void CKTBTempProviderList::add(IKTBProvider *provider)
{
    QMutexLocker lock(&m_mutex);
    append(provider);
}

namespace {
thread_local CKTBProviderObjectList *t_threadHold = nullptr;
}

void ktbSetThreadProviderHold(CKTBProviderObjectList *list) { t_threadHold = list; }
CKTBProviderObjectList *ktbThreadProviderHold() { return t_threadHold; }

void CKTBTempProviderList::beginHold()
{
    QMutexLocker lock(&m_mutex);
    ++m_holdCount;
}

void CKTBTempProviderList::endHold()
{
    QMutexLocker lock(&m_mutex);
    if (m_holdCount > 0)
        --m_holdCount;
    // A release below may evaluate again on this thread; its nested endHold only counts.
    if (m_clearing)
        return;
    if (m_holdCount != 0)
        return;
    m_clearing = true;
    try {
        releaseAll();
    } catch (...) {
        m_clearing = false;
        throw;
    }
    m_clearing = false;
}

void CKTBTempProviderList::clearNow()
{
    QMutexLocker lock(&m_mutex);
    const bool wasClearing = m_clearing;
    m_clearing = true;
    try {
        releaseAll();
    } catch (...) {
        m_clearing = wasClearing;
        throw;
    }
    m_clearing = wasClearing;
}

int CKTBTempProviderList::holdCount()
{
    QMutexLocker lock(&m_mutex);
    return m_holdCount;
}

int CKTBTempProviderList::providerCount()
{
    QMutexLocker lock(&m_mutex);
    return count();
}

bool CKTBTempProviderList::isClearing()
{
    QMutexLocker lock(&m_mutex);
    return m_clearing;
}

void CKTBTempProviderList::releaseAll()
{
    // Taken out of the list before the releases: a provider added meanwhile waits for the next
    // clearing, and one whose release raised is never released again.
    std::vector<IKTBProvider *> taken(m_items.begin(), m_items.end());
    m_items.clear();
    size_t i = 0;
    try {
        for (; i < taken.size(); ++i)
            if (taken[i] && owns())
                taken[i]->Release();
    } catch (...) {
        // The providers not reached yet go back, ahead of any added meanwhile.
        m_items.insert(m_items.begin(), taken.begin() + std::ptrdiff_t(i) + 1, taken.end());
        throw;
    }
}
