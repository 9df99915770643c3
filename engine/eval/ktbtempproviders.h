#pragma once
// Provider lists of the evaluation context, and the temporary provider list: providers that an
// evaluation creates and nobody else keeps stay alive until the outermost hold on the list ends.
#include "kinterfaceobjectlist.h"
#include "ktbfieldinterfaces.h"
#include <QRecursiveMutex>



class CKTBProviderObjectList : public KInterfaceObjectList<IKTBProvider *> {
public:
    explicit CKTBProviderObjectList(bool owns) : KInterfaceObjectList<IKTBProvider *>(owns) {}
    ~CKTBProviderObjectList() override;
};

// Holds nest and may come from several threads; every operation runs under the list's mutex.
class CKTBTempProviderList : public CKTBProviderObjectList {
public:
    CKTBTempProviderList() : CKTBProviderObjectList(true) {}
    ~CKTBTempProviderList() override;

    void add(IKTBProvider *provider);
    void beginHold();
    void endHold();
    // Releases the providers regardless of holds.
    void clearNow();

    int holdCount();
    int providerCount();
    bool isClearing();

private:
    void releaseAll();

    int m_holdCount = 0;
    QRecursiveMutex m_mutex;
    bool m_clearing = false;
};

// A thread that evaluates inside a hold its caller keeps for it (the two threads of a refresh)
// skips the list's own hold and keeps the providers its evaluations make in a list of its own,
// which the caller hands to the temporary provider list when the threads are done.
void ktbSetThreadProviderHold(CKTBProviderObjectList *list);
CKTBProviderObjectList *ktbThreadProviderHold();

// Pairs beginHold and endHold around a scope, also when an exception leaves it.
class CKTBTempProviderHold {
public:
    explicit CKTBTempProviderHold(CKTBTempProviderList *list) : m_list(list)
    {
        if (m_list)
            m_list->beginHold();
    }
    ~CKTBTempProviderHold() noexcept(false)
    {
        if (m_list)
            m_list->endHold();
    }
    CKTBTempProviderHold(const CKTBTempProviderHold &) = delete;
    CKTBTempProviderHold &operator=(const CKTBTempProviderHold &) = delete;

private:
    CKTBTempProviderList *m_list;
};

