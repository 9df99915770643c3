// The compiler: its passes over the design grid, the plan of list cells and its errors.
#include "krtcompilefixture.h"
#include "krtextendmatrix.h"
#include <gtest/gtest.h>

namespace krttranslator_test {

using krtcompilefixture::Compile;

TEST(ReportCompiler, SmokeOrdersList)
{
    Compile run(3, 2);
    run.set("A1", "Orders.ID[]");
    run.set("B1", "Orders.City");
    EXPECT_EQ(run.translate(), QString());
    ASSERT_TRUE(run.grid);
    EXPECT_EQ(run.rowsOf(1, 2), QStringList()) << qPrintable(run.rowsOf(1, 2).join("\n"));
}

} // namespace krttranslator_test
