// The remembered password: the real keyring library (which finds no keyring here, so nothing is
// remembered) and the in-memory store behind the same interface.
#include "shelltestsupport.h"

#include "kpasswordstore.h"

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpasswordstore_test {

TEST(ShellPasswordStore, WithoutAKeyringNothingIsRemembered)
{
    shelltest::init();
    // No session bus in the tests: the keyring cannot answer.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    KKeychainPasswordStore keyring(QStringLiteral("KMXMain-test"), 3000);
    const KPasswordStore::Result stored = keyring.store(QStringLiteral("demo"), QStringLiteral("demo-pass-1"));
    QString read;
    const KPasswordStore::Result back = keyring.read(QStringLiteral("demo"), &read);
    if (stored == KPasswordStore::Result::Ok) {
        // A desktop that has a keyring after all: what went in comes out, then goes away.
        EXPECT_EQ(back, KPasswordStore::Result::Ok);
        EXPECT_EQ(read, QStringLiteral("demo-pass-1"));
        EXPECT_EQ(keyring.remove(QStringLiteral("demo")), KPasswordStore::Result::Ok);
        return;
    }
    EXPECT_EQ(stored, KPasswordStore::Result::Unavailable);
    EXPECT_NE(back, KPasswordStore::Result::Ok);
    EXPECT_TRUE(read.isEmpty());
}

} // namespace kpasswordstore_test
