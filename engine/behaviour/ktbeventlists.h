#pragma once
// Event lists: the handlers registered for one model event, in registration order, each with
// a name and a flag that keeps it silent while the model undoes or redoes commands. Only the
// model objects raise them (doEvent), and only when count is above 0.
#include "kinterfaceobject.h"
#include "ktbeventinterfaces.h"
#include <QString>
#include <vector>

// One registration; holds one counted reference on its handler, which is never null.
template <class I> class CKTBEvent {
public:
    CKTBEvent(I *h, const QString &n, bool skip) : handler(h), name(n), skipDuringUndoRedo(skip)
    {
        handler->AddRef();
    }
    CKTBEvent(const CKTBEvent &other)
        : handler(other.handler), name(other.name), skipDuringUndoRedo(other.skipDuringUndoRedo)
    {
        handler->AddRef();
    }
    CKTBEvent &operator=(const CKTBEvent &other)
    {
        other.handler->AddRef();
        I *old = handler;
        handler = other.handler;
        name = other.name;
        skipDuringUndoRedo = other.skipDuringUndoRedo;
        old->Release();
        return *this;
    }
    virtual ~CKTBEvent() { handler->Release(); }

    I *handler;
    QString name;
    bool skipDuringUndoRedo;
};

// Shared messages of the lists.
namespace KTBEventMsg {
constexpr const char *EventExists = "The event has already existed";
constexpr const char *EventNotExist = "The event does not exist";
} // namespace KTBEventMsg
namespace KTBEventCode {
enum : int { EventExists = 35, EventNotExist = 36 };
}

[[noreturn]] void ktbRaiseEventExists();
[[noreturn]] void ktbRaiseEventNotExist();
[[noreturn]] void ktbRaiseEventIndex();
[[noreturn]] void ktbRaiseEventHandlerNull();

template <class I> class CKTBEventList : public KInterfaceObject, public IKTBEventList {
public:
    CKTBEventList() = default;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t count() override { return static_cast<int32_t>(m_entries.size()); }
    QString name(int32_t index) override { return entryAt(index).name; }

    void addHandler(I *handler, const QString &name, bool skipDuringUndoRedo)
    {
        if (!handler)
            ktbRaiseEventHandlerNull();
        if (findHandler(handler) >= 0)
            ktbRaiseEventExists();
        m_entries.emplace_back(handler, name, skipDuringUndoRedo);
    }

    void removeHandler(I *handler)
    {
        const int index = findHandler(handler);
        if (index < 0)
            ktbRaiseEventNotExist();
        // The list's reference goes last, so a handler that dies of it finds the list settled.
        handler->AddRef();
        m_entries.erase(m_entries.begin() + index);
        handler->Release();
    }

    bool existsHandler(I *handler) const { return findHandler(handler) >= 0; }

    I *handlerAt(int32_t index)
    {
        I *handler = entryAt(index).handler;
        handler->AddRef();
        return handler;
    }

    const CKTBEvent<I> &entryAt(int32_t index) const
    {
        if (index < 0 || index >= static_cast<int32_t>(m_entries.size()))
            ktbRaiseEventIndex();
        return m_entries[static_cast<size_t>(index)];
    }

protected:
    // Calls every handler in position order; undoRedo() is asked only for flagged entries. The
    // count is read again after each call, so a handler may change the list it is called from:
    // appended entries are called in this raise, and removing an entry at or before the current
    // position moves the next one onto it, where this raise passes it over.
    template <class UndoRedo, class Call> void raise(bool *accept, UndoRedo undoRedo, Call call)
    {
        for (size_t position = 0; position < m_entries.size(); ++position) {
            const CKTBEvent<I> &entry = m_entries[position];
            if (entry.skipDuringUndoRedo && undoRedo())
                continue;
            // The handler stays alive for its call even if it unregisters itself.
            HandlerHold hold(entry.handler);
            call(hold.handler);
            if (accept && !*accept)
                return;
        }
    }

private:
    struct HandlerHold {
        explicit HandlerHold(I *h) : handler(h) { handler->AddRef(); }
        ~HandlerHold() { handler->Release(); }
        HandlerHold(const HandlerHold &) = delete;
        HandlerHold &operator=(const HandlerHold &) = delete;
        I *handler;
    };

    // Newest first, as registrations are usually removed in reverse order.
    int findHandler(I *handler) const
    {
        for (int i = static_cast<int>(m_entries.size()) - 1; i >= 0; --i)
            if (m_entries[static_cast<size_t>(i)].handler == handler)
                return i;
        return -1;
    }

    std::vector<CKTBEvent<I>> m_entries;
};

// Whether the model reached from the raised object is undoing or redoing; false for objects
// outside any model.
bool ktbInUndoRedo(IKTBModel *model);
bool ktbInUndoRedo(IKTBDatabase *database);
bool ktbInUndoRedo(IKTBTable *table);
bool ktbInUndoRedo(IKTBRecord *record);
bool ktbInUndoRedo(IKTBField *field);

#define KTB_EVENT_LIST_CLASS(X)                                                                    \
    class CKTB##X##EventList : public CKTBEventList<IKTB##X##Event>, public IKTB##X##EventList {   \
    public:                                                                                        \
        K_FORWARD_IUNKNOWN(KInterfaceObject)                                                       \
        int32_t count() override { return CKTBEventList<IKTB##X##Event>::count(); }                \
        QString name(int32_t index) override { return CKTBEventList<IKTB##X##Event>::name(index); } \
        void add(IKTB##X##Event *handler, const QString &name, bool skipDuringUndoRedo) override   \
        {                                                                                          \
            addHandler(handler, name, skipDuringUndoRedo);                                         \
        }                                                                                          \
        void remove(IKTB##X##Event *handler) override { removeHandler(handler); }                  \
        bool exists(IKTB##X##Event *handler) override { return existsHandler(handler); }           \
        IKTB##X##Event *items(int32_t index) override { return handlerAt(index); }                 \
                                                                                                   \
    protected:                                                                                     \
        HRESULT _QueryInterface(REFIID iid, void **out) override;                                  \
                                                                                                   \
    public:

// Lists whose flagged handlers follow the model reached from the event's own arguments.
KTB_EVENT_LIST_CLASS(BeforeInsertRecord)
    void doEvent(int32_t position, IKTBRecord *record, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterInsertRecord)
    void doEvent(IKTBRecord *record);
};
KTB_EVENT_LIST_CLASS(BeforeDeleteRecord)
    void doEvent(IKTBRecord *record, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterDeleteRecord)
    void doEvent(IKTBRecord *record);
};
KTB_EVENT_LIST_CLASS(BeforeMoveRecord)
    void doEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterMoveRecord)
    void doEvent(IKTBTable *table, int32_t fromIndex, int32_t toIndex);
};
KTB_EVENT_LIST_CLASS(BeforeInsertTable)
    void doEvent(int32_t position, IKTBTable *table, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterInsertTable)
    void doEvent(IKTBTable *table);
};
KTB_EVENT_LIST_CLASS(BeforeDeleteTable)
    void doEvent(IKTBTable *table, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterDeleteTable)
    void doEvent(IKTBTable *table);
};
KTB_EVENT_LIST_CLASS(BeforeMoveTable)
    void doEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterMoveTable)
    void doEvent(IKTBDatabase *database, int32_t fromIndex, int32_t toIndex);
};
KTB_EVENT_LIST_CLASS(BeforeUpdateField)
    void doEvent(IKTBField *field, QVariant *newValue, int32_t reserved, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterUpdateField)
    void doEvent(IKTBField *field, int32_t mark);
};
KTB_EVENT_LIST_CLASS(BeforeMoveDatabase)
    void doEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterMoveDatabase)
    void doEvent(IKTBModel *model, int32_t fromIndex, int32_t toIndex);
};

// Lists whose raiser says whether the model is undoing or redoing.
KTB_EVENT_LIST_CLASS(BeforeModeChange)
    void doEvent(bool undoRedo, IKTBModel *model, int32_t newMode, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterModeChange)
    void doEvent(bool undoRedo, IKTBModel *model, int32_t oldMode);
};
KTB_EVENT_LIST_CLASS(BeforeGetSubModel)
    void doEvent(bool undoRedo, IKTBModel *model, IKTBSubModelInfo *info, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterGetSubModel)
    void doEvent(bool undoRedo, IKTBModel *model, IKTBModel *subModel, IKTBSubModelInfo *info);
};
KTB_EVENT_LIST_CLASS(BeforeApplyUpdate)
    void doEvent(bool undoRedo, IKTBModel *model, IKTBUpdate *update, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterApplyUpdate)
    void doEvent(bool undoRedo, IKTBModel *model, IKTBUpdate *update);
};
KTB_EVENT_LIST_CLASS(BeforeInsertDatabase)
    void doEvent(bool undoRedo, int32_t position, IKTBDatabase *database, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterInsertDatabase)
    void doEvent(bool undoRedo, IKTBDatabase *database);
};
KTB_EVENT_LIST_CLASS(BeforeDeleteDatabase)
    void doEvent(bool undoRedo, IKTBDatabase *database, bool *accept);
};
KTB_EVENT_LIST_CLASS(AfterDeleteDatabase)
    void doEvent(bool undoRedo, IKTBDatabase *database);
};

#undef KTB_EVENT_LIST_CLASS
