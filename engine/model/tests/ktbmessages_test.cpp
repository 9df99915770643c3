/*
 * Calls the raising helpers through closures, catches what they throw and compares the exception's
 * class, carried object, text and code with a table row. capture() flattens the exception into a
 * Raised record, so the assertions run after the catch block has ended. The objects are addresses
 * inside one static array, and their identity is compared, not their content. Later tests reuse
 * capture() for placeholder filling and for catalogue texts; the last one copies an exception
 * directly, without throwing it.
 */
#include "kconvert.h"
#include "ki18n.h"
#include "ktbmessages.h"
#include <gtest/gtest.h>
#include <functional>
#include <typeinfo>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmessages_test {

namespace {
// Distinct addresses standing in for the objects; the exceptions only carry them.
char gObjects[9];
template <class I> I *fake(int n) { return reinterpret_cast<I *>(&gObjects[n]); }

// What is kept of an exception once it is gone. The defaults describe a closure that threw
// nothing: caughtAsBase stays false and type stays null.
struct Raised {
    QString message;
    int code = 0;
    // A type_info lives until the program ends, so this pointer stays valid after the exception is
    // destroyed.
    const std::type_info *type = nullptr;
    const void *object = nullptr;
    bool caughtAsBase = false;
};

// Tries one concrete exception class. True means that the dynamic type is E or derives from it and
// that r.object has been set, which ends the || chain in capture().
template <class E> bool takeObject(const KTBException &e, Raised &r)
{
    // The pointer form of dynamic_cast gives null on a mismatch instead of throwing, so the next
    // class can be tried.
    if (const E *typed = dynamic_cast<const E *>(&e)) {
        r.object = typed->object();
        return true;
    }
    return false;
}

// Runs the closure and reports on what it threw. Exceptions outside the KVNException family are
// not caught here and reach the test framework.
Raised capture(const std::function<void()> &raise)
{
    Raised r;
    try {
        raise();
    } catch (const KVNException &base) {
        // Set before the narrower cast, so an exception that is a KVNException but not a
        // KTBException returns with this flag true and type null.
        r.caughtAsBase = true;
        r.message = base.message();
        r.code = base.code();
        const auto *e = dynamic_cast<const KTBException *>(&base);
        if (!e)
            return r;
        // typeid on a dereferenced polymorphic pointer gives the dynamic type, so a
        // KTBTableException caught by its base is still reported as itself.
        r.type = &typeid(*e);
        // A plain KTBException matches none of the nine classes and leaves the object null, as the
        // three "error" rows expect.
        takeObject<KTBModelException>(*e, r) || takeObject<KTBDatabaseException>(*e, r)
            || takeObject<KTBTablesException>(*e, r) || takeObject<KTBTableException>(*e, r)
            || takeObject<KTBRecordException>(*e, r) || takeObject<KTBFieldException>(*e, r)
            || takeObject<KTBTableSchemaException>(*e, r) || takeObject<KTBFieldSchemaException>(*e, r)
            || takeObject<KTBRuleException>(*e, r);
    }
    return r;
}
} // namespace

TEST(ModelRaise, EachFunctionThrowsItsKindWithObjectMessageAndCode)
{
    const QString s = QStringLiteral("A[%s]B");
    const QString d = QStringLiteral("A[%d]B");
    // The closures that use s or d hold them by reference, so both strings must outlive the loop.
    // The rule row passes a record at gObjects[8] and yet expects a null object.
    const struct {
        const char *label;
        std::function<void()> raise;
        // A type_info cannot be copied, so the row refers to it.
        const std::type_info &type;
        const void *object;
        const char *message;
        int code;
    } cases[] = {
        {"error", [] { ktbError("plain", 3); }, typeid(KTBException), nullptr, "plain", 3},
        {"errorFmt", [&] { ktbErrorFmt(s, "x", -1); }, typeid(KTBException), nullptr, "A[x]B", -1},
        {"errorFmtInt", [&] { ktbErrorFmtInt(d, -7, 4); }, typeid(KTBException), nullptr, "A[-7]B", 4},
        {"model", [] { ktbModelError("m", fake<IKTBModel>(0), 45); }, typeid(KTBModelException), &gObjects[0], "m", 45},
        {"modelFmt", [&] { ktbModelErrorFmt(s, "q", fake<IKTBModel>(0), 1); }, typeid(KTBModelException), &gObjects[0], "A[q]B", 1},
        {"modelFmtInt", [&] { ktbModelErrorFmtInt(d, 12, fake<IKTBModel>(0), 2); }, typeid(KTBModelException), &gObjects[0], "A[12]B", 2},
        {"database", [] { ktbDatabaseError("db", fake<IKTBDatabase>(1), 2004); }, typeid(KTBDatabaseException), &gObjects[1], "db", 2004},
        {"databaseFmt", [&] { ktbDatabaseErrorFmt(s, "D", fake<IKTBDatabase>(1), -1); }, typeid(KTBDatabaseException), &gObjects[1], "A[D]B", -1},
        {"tables", [] { ktbTablesError("ts", fake<IKTBTables>(2), 52); }, typeid(KTBTablesException), &gObjects[2], "ts", 52},
        {"tablesFmt", [&] { ktbTablesErrorFmt(s, "T", fake<IKTBTables>(2), 4016); }, typeid(KTBTablesException), &gObjects[2], "A[T]B", 4016},
        {"table", [] { ktbTableError("t", fake<IKTBTable>(3), 56); }, typeid(KTBTableException), &gObjects[3], "t", 56},
        {"tableFmt", [&] { ktbTableErrorFmt(s, "7", fake<IKTBTable>(3), 4001); }, typeid(KTBTableException), &gObjects[3], "A[7]B", 4001},
        {"tableFmtInt", [&] { ktbTableErrorFmtInt(d, 9, fake<IKTBTable>(3), 4013); }, typeid(KTBTableException), &gObjects[3], "A[9]B", 4013},
        {"record", [] { ktbRecordError("r", fake<IKTBRecord>(4), 6007); }, typeid(KTBRecordException), &gObjects[4], "r", 6007},
        {"field", [] { ktbFieldError("f", fake<IKTBField>(5), 7011); }, typeid(KTBFieldException), &gObjects[5], "f", 7011},
        {"fieldFmt", [&] { ktbFieldErrorFmt(s, "F", fake<IKTBField>(5), 7008); }, typeid(KTBFieldException), &gObjects[5], "A[F]B", 7008},
        {"tableSchema", [] { ktbTableSchemaError("ts", fake<IKTBTableSchema>(6), 45); }, typeid(KTBTableSchemaException), &gObjects[6], "ts", 45},
        {"tableSchemaFmt", [&] { ktbTableSchemaErrorFmt(s, "M", fake<IKTBTableSchema>(6), 5025); }, typeid(KTBTableSchemaException), &gObjects[6], "A[M]B", 5025},
        {"tableSchemaFmtInt", [&] { ktbTableSchemaErrorFmtInt(d, 0, fake<IKTBTableSchema>(6), 5); }, typeid(KTBTableSchemaException), &gObjects[6], "A[0]B", 5},
        {"fieldSchema", [] { ktbFieldSchemaError("fs", fake<IKTBFieldSchema>(7), 8036); }, typeid(KTBFieldSchemaException), &gObjects[7], "fs", 8036},
        {"rule", [] { ktbRuleError(fake<IKTBRecord>(8), "rule text", -1); }, typeid(KTBRuleException), nullptr, "rule text", -1},
    };
    for (const auto &c : cases) {
        const Raised r = capture(c.raise);
        ASSERT_TRUE(r.caughtAsBase) << c.label;
        // ASSERT and not EXPECT, because the next line dereferences r.type.
        ASSERT_NE(r.type, nullptr) << c.label;
        // Compared with == and not by address, since a type may have several type_info objects.
        // Equality demands the exact class; a derived one would fail.
        EXPECT_TRUE(*r.type == c.type) << c.label << " threw " << r.type->name();
        EXPECT_EQ(r.object, c.object) << c.label;
        EXPECT_EQ(r.message, QString::fromUtf8(c.message)) << c.label;
        EXPECT_EQ(r.code, c.code) << c.label;
    }
}

// The value goes into the first "%s", or without one into the lowest numbered placeholder. A text
// with neither comes back unchanged and the value is dropped.
TEST(ModelRaise, FillsOnePlaceholderWithFallbackToNumbered)
{
    const struct {
        const char *message;
        const char *value;
        const char *expected;
    } cases[] = {
        {"Parameter [%1] does not exist", "p", "Parameter [p] does not exist"},
        {"no placeholder", "p", "no placeholder"},
        {"%s then %s", "a", "a then %s"},              // only the first
        {"[%2] and [%1]", "low", "[%2] and [low]"},    // the lowest number
        {"表[%s]流读取错误", "清单", "表[清单]流读取错误"},
    };
    for (const auto &c : cases) {
        const Raised r = capture([&] { ktbErrorFmt(QString::fromUtf8(c.message), QString::fromUtf8(c.value), -1); });
        EXPECT_EQ(r.message, QString::fromUtf8(c.expected)) << c.message;
    }
}

TEST(ModelRaise, CatalogueTextsAreFilledAtTheSite)
{
    // The helper puts 8 into the upper bound of the range, and the expected 14 comes from
    // KTBCode::DecimalDigitsRange.
    Raised r = capture([] { ktbErrorFmtInt(getKTBi18nStr(KTBMsg::DecimalDigitsRange), 8, KTBCode::DecimalDigitsRange); });
    EXPECT_EQ(r.message, "Decimal digits value is in the range of [0, 8]");
    EXPECT_EQ(r.code, 14);

    // Two placeholders: the site fills "%1" then "%2".
    r = capture([] {
        // Each format() call names its token, so Qty lands in the field's slot and Bill in the
        // table's, and ktbTableError() receives a finished text.
        QString m = getKVNi18nStr(KVNMsg::InvalidEditFieldName);
        m = format(m, QStringLiteral("Qty"), QStringLiteral("%1"));
        m = format(m, QStringLiteral("Bill"), QStringLiteral("%2"));
        // A null table is accepted and still raises a KTBTableException.
        ktbTableError(m, nullptr, KTBCode::InvalidEditFieldName);
    });
    EXPECT_EQ(r.message, "Invalid Edit Field Name[Qty] of Table[Bill]");
    EXPECT_EQ(r.code, 22);
    EXPECT_TRUE(*r.type == typeid(KTBTableException));
}

TEST(ModelException, CopyKeepsEverythingAndWhatIsTheStandardText)
{
    const KTBFieldException original(QStringLiteral("boom"), fake<IKTBField>(5), 7005);
    const KTBFieldException copy(original);
    EXPECT_EQ(copy.message(), "boom");
    EXPECT_EQ(copy.code(), 7005);
    EXPECT_EQ(copy.object(), fake<IKTBField>(5));
    // what() gives the text of std::exception and not "boom", so code that reports an error has to
    // read message().
    EXPECT_STREQ(copy.what(), std::exception().what());
    // The code may be left out and is then -1.
    EXPECT_EQ(KTBException(QStringLiteral("x")).code(), -1);
}

} // namespace ktbmessages_test
