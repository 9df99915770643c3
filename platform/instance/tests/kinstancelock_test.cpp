#include "kinstancelock.h"
#include "kstandin.h"
#include "ktestsupport.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kinstancelock_test {

namespace {

void privateRuntime(const char *name)
{
    ktest::application<QCoreApplication>("instance_tests");
    const QString folder = ktest::tempDir() + QLatin1Char('/') + QLatin1String(name);
    QDir().mkpath(folder);
    qputenv("XDG_RUNTIME_DIR", folder.toUtf8());
}

QString lockResult(const ktest::StandIn &s)
{
    ktest::waitForRecord(s.recordFile(), [](const QJsonObject &r) { return r.value("event") == "lock"; });
    const auto locks = ktest::recordsOf(s.recordFile(), "lock");
    return locks.isEmpty() ? QString() : locks.first().value("result").toString();
}

} // namespace

TEST(InstanceLock, SecondProcessSeesTheFirstAndAThirdTakesOverAfterAKill)
{
    privateRuntime("processes");
    ktest::StandIn first, second, third;
    for (ktest::StandIn *s : {&first, &second, &third})
        s->setEnv("KTB_STANDIN_LOCK", "KMXStart");
    // The prefixed name is the same lock.
    second.setEnv("KTB_STANDIN_LOCK", "Global\\KMXStart");

    ASSERT_TRUE(first.start());
    EXPECT_EQ(lockResult(first), "acquired");
    ASSERT_TRUE(second.start());
    EXPECT_EQ(lockResult(second), "held");
    second.kill();

    // A holder killed outright leaves its lock file behind; it is taken over.
    first.kill();
    ASSERT_TRUE(third.start());
    EXPECT_EQ(lockResult(third), "acquired");

    // This process sees the third holder too.
    KInstanceLock mine("KMXStart");
    EXPECT_EQ(mine.tryLock(), KInstanceLock::HeldElsewhere);
}

TEST(InstanceLock, OneHolderPerNameWithinAProcess)
{
    privateRuntime("inprocess");
    {
        KInstanceLock a("Local\\Name");
        ASSERT_EQ(a.tryLock(), KInstanceLock::Acquired);
        KInstanceLock b("Name");
        EXPECT_EQ(b.tryLock(), KInstanceLock::HeldElsewhere);
        KInstanceLock other("Other");
        EXPECT_EQ(other.tryLock(), KInstanceLock::Acquired);
    }
    // Released with its holder.
    EXPECT_EQ(kinstance::holdForProcess("Name"), KInstanceLock::Acquired);
    EXPECT_EQ(kinstance::holdForProcess("Global\\Name"), KInstanceLock::HeldElsewhere);
    KInstanceLock c("Name");
    EXPECT_EQ(c.tryLock(), KInstanceLock::HeldElsewhere);
}

} // namespace kinstancelock_test
