/*
 * Checks how the COM smart pointers pair AddRef with Release, using fake objects that write each
 * call into a string list the test compares in exact order. A fake starts with one reference,
 * which belongs to its creator until a smart pointer adopts it. At zero it deletes itself and sets
 * a flag, so the tests can tell destruction from a mere release. The list and flags are declared
 * before the smart pointers, because releases at the end of a scope still write to them.
 */
#include "krtcomptr.h"
#include "com/kcombase.h"
#include <QStringList>
#include <gtest/gtest.h>

namespace krtcomptr_test {

struct IFake : IUnknown {
    virtual int id() = 0;
};

// Counts references, logs every call and deletes itself at zero.
class Fake : public IFake {
public:
    Fake(QStringList *log, const QString &name, bool *destroyed = nullptr)
        : m_log(log), m_name(name), m_destroyed(destroyed)
    {
    }
    // Virtual because Release deletes through Fake, and a Parent must then also drop its child.
    virtual ~Fake()
    {
        if (m_destroyed)
            *m_destroyed = true;
    }
    HRESULT QueryInterface(REFIID, void **out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        m_log->append(m_name + QStringLiteral("+"));
        return ++count;
    }
    ULONG Release() override
    {
        m_log->append(m_name + QStringLiteral("-"));
        // The count is copied first, since the member is gone once the object has deleted itself.
        const int left = --count;
        if (left == 0)
            delete this;
        return left;
    }
    int id() override { return 1; }
    int count = 1;

private:
    QStringList *m_log;
    QString m_name;
    bool *m_destroyed;
};

// A parent holding the only reference to its child.
class Parent : public Fake {
public:
    Parent(QStringList *log, bool *destroyed, Fake *childObject) : Fake(log, QStringLiteral("parent"), destroyed)
    {
        // Attach takes over the child's initial reference without adding one, so the child's count
        // stays 1.
        child.Attach(childObject);
    }
    KComPtr<IFake> child;
};

TEST(KrtApiBaseComPtr, AssignmentsAddTheNewReferenceBeforeReleasingTheOld)
{
    QStringList log;
    auto *a = new Fake(&log, QStringLiteral("a"));
    auto *b = new Fake(&log, QStringLiteral("b"));
    KComPtr<IFake> p(a, true);
    KComPtr<IFake> q(b, true);

    // Assigning the object already held, as a raw pointer or as a smart one, makes no calls.
    p = static_cast<IFake *>(p);
    p = p;
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();

    p = static_cast<IFake *>(b);
    EXPECT_EQ(log, (QStringList{"b+", "a-"}));
    log.clear();

    p = KComPtr<IFake>();
    EXPECT_EQ(log, (QStringList{"b-"}));
    log.clear();
    p = q;
    EXPECT_EQ(log, (QStringList{"b+"}));
}

TEST(KrtApiBaseComPtr, AssigningAChildKeptAliveOnlyByTheOldObjectKeepsTheChild)
{
    QStringList log;
    bool parentGone = false, childGone = false;
    auto *child = new Fake(&log, QStringLiteral("child"), &childGone);
    KComPtr<IFake> p(new Parent(&log, &parentGone, child), true);
    // The right side lives inside the object this assignment destroys. The child goes from 1 to 2,
    // then the parent's end takes it back to 1; releasing first would have deleted it.
    p = static_cast<Parent *>(static_cast<IFake *>(p))->child;
    EXPECT_TRUE(parentGone);
    EXPECT_FALSE(childGone);
    EXPECT_EQ(child->count, 1);
    EXPECT_EQ(static_cast<IFake *>(p), child);
}

TEST(KrtApiBaseComPtr, ReleaseDetachAttachAndTheAdoptingConstructor)
{
    QStringList log;
    bool gone = false;
    auto *a = new Fake(&log, QStringLiteral("a"), &gone);
    // Two smart pointers adopt this object below, and neither adds a reference of its own,
    // whichever flag it is given.
    a->count = 2;
    {
        KComPtr<IFake> adopted(a, false);
        KComPtr<IFake> adoptedToo(a, true);
        EXPECT_TRUE(log.isEmpty());
        IFake *raw = adopted.Detach();
        EXPECT_TRUE(adopted.isNull());
        adopted.Attach(raw);
        EXPECT_EQ(a->count, 2);
        EXPECT_TRUE(log.isEmpty());
        adoptedToo.Release();
        EXPECT_TRUE(!adoptedToo);
        // The pointer is already empty, so this second release logs nothing.
        adoptedToo.Release();
        EXPECT_EQ(log, (QStringList{"a-"}));
    }
    EXPECT_TRUE(gone);

    KComPtr<IFake> none;
    none.AddRef();
    none.Release();
    EXPECT_TRUE(none.isNull());
}

TEST(KrtApiBaseComPtr, TheOutParameterReleasesWhatItHeld)
{
    QStringList log;
    bool gone = false;
    KComPtr<IFake> p(new Fake(&log, QStringLiteral("old"), &gone), true);
    // Taking the address empties the pointer first, so the object written through the slot
    // replaces nothing and is adopted as it is.
    IFake **slot = &p;
    EXPECT_TRUE(gone);
    EXPECT_EQ(*slot, nullptr);
    *slot = new Fake(&log, QStringLiteral("new"));
    EXPECT_EQ(p->id(), 1);
}

TEST(KrtApiBaseComPtr, TheNoRefPointerNeverReleases)
{
    QStringList log;
    // These live on the stack, so a release down to zero would delete memory that was never
    // allocated. The log may hold additions but no "-" entry.
    Fake a(&log, QStringLiteral("a")), b(&log, QStringLiteral("b"));
    {
        KRTNoRefComPtr<IFake> p(&a, true);
        p = &b;
        KRTNoRefComPtr<IFake> q(p);
        q = p;
        q.Attach(&a);
    }
    EXPECT_EQ(log, (QStringList{"b+", "b+"}));
}

} // namespace krtcomptr_test
