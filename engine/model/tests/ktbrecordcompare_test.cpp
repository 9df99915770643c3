#include "ktbrecord.h"
#include "ktbrecordcompare.h"
#include "kconvert.h"
#include "ktbdefinitionlists.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <vector>

#include "ktbtablefixture.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbrecordcompare_test {

TEST(KTBRecordCompare, MixedNumericTypesAgreeInBothOrders)
{
    TableFixture t({{"L", fkNormalData, dtLongInt}, {"D", fkNormalData, dtDouble}, {"I64", fkNormalData, dtInt64},
                    {"U64", fkNormalData, dtUInt64}});
    RecordRef a(t.newRecord()), b(t.newRecord());
    struct Case { const char *x; QVariant xv; const char *y; QVariant yv; int expected; } cases[] = {
        {"L", 3, "D", 3.5, -1},
        {"L", 4, "D", 4.0, 0},
        {"L", -2, "D", -2.5, 1},
        {"I64", qint64(-1), "U64", quint64(5), -1},
        {"L", -1, "U64", quint64(0), -1},
        {"U64", quint64(7), "I64", qint64(7), 0},
    };
    for (const Case &c : cases) {
        a->storeVariant(t.fs(c.x), c.xv);
        b->storeVariant(t.fs(c.y), c.yv);
        EXPECT_EQ(KTBRecordCompare::compareFields(a.r, t.fs(c.x), b.r, t.fs(c.y)), c.expected) << c.x << " " << c.y;
        EXPECT_EQ(KTBRecordCompare::compareFields(b.r, t.fs(c.y), a.r, t.fs(c.x)), -c.expected) << c.y << " " << c.x;
    }
    a->setNull(t.fs("L"), true);
    b->storeVariant(t.fs("D"), 0.0);
    EXPECT_EQ(KTBRecordCompare::compareFields(a.r, t.fs("L"), b.r, t.fs("D")), -1);
    EXPECT_EQ(KTBRecordCompare::compareFields(b.r, t.fs("D"), a.r, t.fs("L")), 1);
}

} // namespace ktbrecordcompare_test
