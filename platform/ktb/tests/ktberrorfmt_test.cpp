// The wrapper library's own ktbErrorFmt: the model exception with one placeholder filled.
#include "ktb/ktbexceptions.h"
#include <gtest/gtest.h>

namespace ktberrorfmt_test {

// Each case gives a message, a text and a code, and expects a KTBException with the filled message
// and the same code. One %s or %1 is filled at most: "[%s] and [%s]" with x gives "[x] and [%s]",
// while %2 and %d stay as written.
TEST(KtbErrorFmt, FillsOnePlaceholderAndRaisesTheModelException)
{
    struct Case {
        const char *message, *text;
        int code;
        const char *raised;
    } cases[] = {
        {"报表引擎文件 %s 不存在", "/a/b.so", -1, "报表引擎文件 /a/b.so 不存在"},
        {"[%s] and [%s]", "x", 27, "[x] and [%s]"},
        {"Parameter [%1] does not exist", "p", -1, "Parameter [p] does not exist"},
        {"%2 before %1", "v", 3, "%2 before v"},
        {"100% sure, %d", "t", 1, "100% sure, %d"},
        {"no placeholder", "t", 0, "no placeholder"},
        {"%s", "", 5, ""},
    };
    for (const Case &c : cases) {
        try {
            ktbErrorFmt(QString::fromUtf8(c.message), QString::fromUtf8(c.text), c.code);
        } catch (const KTBException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.raised)) << c.message;
            EXPECT_EQ(e.code(), c.code) << c.message;
            // Skips the failure below, which is reached only when nothing was raised.
            continue;
        }
        ADD_FAILURE() << "nothing raised: " << c.message;
    }
}

} // namespace ktberrorfmt_test
