// The shared fixture as the report engine meets it: through the data-source interfaces.
#include "krtmemorydatasource.h"
#include <gtest/gtest.h>

namespace krtmemorydatasource_test {

TEST(ReportFixture, OrdersAndLinesThroughTheInterfaces)
{
    KRTMemoryDataSource *orders = krtfixture::orders();
    KRTMemoryDataSource *lines = krtfixture::lines();
    IKRTDataSource *source = orders;
    EXPECT_EQ(source->recordCount(), 4);
    EXPECT_EQ(source->fieldSchemaCount(), 5);
    IKRTFieldSchema *id = source->primaryFieldSchema();
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->fieldName(), "ID");
    IKRTFieldSchema *pid = source->pIDFieldSchema();
    ASSERT_NE(pid, nullptr);
    EXPECT_EQ(pid->fieldName(), "PID");

    IKRTFieldSchema *date = source->fieldSchemasByName("date");
    IKRTFieldSchema *amount = source->fieldSchemasByName("Amount");
    IKRTFieldSchema *city = source->fieldSchemasByName("City");
    IKRTRecord *first = source->records(0);
    IKRTRecord *third = source->records(2);
    IKRTRecord *empty = source->records(3);
    struct Case {
        QString got, want;
    } cases[] = {
        {first->asString(date), "2024-03-05"},
        {third->asString(date), "2024-03-05 09:30:00"},
        {first->asString(amount), "120.5"},
        {third->asString(city), "Beijing"},
        {third->asString(pid), "1"},
        {empty->asString(amount), ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_DOUBLE_EQ(first->asFloat(date), 45356.0);
    EXPECT_TRUE(first->isNull(pid));
    EXPECT_TRUE(empty->isNull(city));
    EXPECT_FALSE(first->isNull(city));
    first->setAsString(city, "Tianjin");
    EXPECT_EQ(first->asString(city), "Tianjin");

    IKRTFieldSchema *orderId = static_cast<IKRTDataSource *>(lines)->fieldSchemas(0);
    EXPECT_EQ(orderId->fieldKind(), rfkForeignKey);
    EXPECT_EQ(orderId->masterDataSourceName(), "Orders");
    EXPECT_TRUE(static_cast<IKRTDataSource *>(lines)->records(3)->isNull(lines->fieldSchemasByName("Qty")));

    static_cast<IKRTDataSource *>(orders)->Release();
    static_cast<IKRTDataSource *>(lines)->Release();
}

} // namespace krtmemorydatasource_test
