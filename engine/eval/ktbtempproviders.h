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

