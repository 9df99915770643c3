/*
 * Raises errors through the library's helpers and checks the message and code that reach the catch
 * block. The FAIL after a raising call turns a silent return into a test failure, so the catch
 * checks cannot be skipped unnoticed. No state is shared between the tests.
 */
#include "krterrors.h"
#include "krtfunctions.h"
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

namespace krterrors_test {

TEST(KrtApiBaseErrors, AReportErrorRaisedInTheLibraryIsCaughtByBothTypes)
{
    try {
        krtError(QStringLiteral("出错"), 7);
        FAIL() << "krtError returned";
    } catch (const KRTException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("出错"));
        EXPECT_EQ(e.code(), 7);
    }
    try {
        // With neither a semicolon nor an equals sign the text cannot be split, so imagePath
        // raises and the code arrives as -1, the default.
        krt::imagePath(QStringLiteral("no separators"));
        FAIL() << "imagePath accepted a bad text";
    } catch (const KVNException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("图形的存储格式非法"));
        EXPECT_EQ(e.code(), -1);
    }
    EXPECT_THROW(krtValueError(QStringLiteral("v")), KRTException);
}

TEST(KrtApiBaseErrors, FormattedErrorsFillOnlyTheFirstMarker)
{
    struct Case {
        const char *pattern;
        // Picks the overload under test: true passes the text X, false the integer 12.
        bool textArg;
        const char *expected;
        int code;
    };
    const Case cases[] = {
        {"a %s b %s", true, "a X b %s", -1},
        {"n=%d, m=%d", false, "n=12, m=%d", 3},
        {"only %1", true, "only X", 0},
    };
    for (const Case &c : cases) {
        try {
            if (c.textArg)
                krtErrorFmt(QString::fromUtf8(c.pattern), QStringLiteral("X"), c.code);
            else
                krtErrorFmt(QString::fromUtf8(c.pattern), 12, c.code);
            FAIL() << c.pattern;
        } catch (const KRTException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.expected)) << c.pattern;
            EXPECT_EQ(e.code(), c.code) << c.pattern;
        }
    }
}

TEST(KrtApiBaseErrors, ExceptionDefaultsAndCopies)
{
    const KRTException plain;
    EXPECT_EQ(plain.code(), -1);
    EXPECT_TRUE(plain.message().isEmpty());
    KRTException copy(QStringLiteral("m"), 4);
    // Assignment replaces both parts: the code 4 gives way to -1, the default of an exception
    // built from a message alone.
    copy = KRTException(QStringLiteral("n"));
    EXPECT_EQ(copy.message(), QStringLiteral("n"));
    EXPECT_EQ(copy.code(), -1);
}

} // namespace krterrors_test
