// A date handed to a record's raw variant store as a Qt date, time or text: it is stored as its
// day number, as the field's own variant path stores it, never as 0 (1899-12-30).
#include "ktbrecord.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <gtest/gtest.h>

#include "ktbtablefixture.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbstorevariantdates_test {

namespace {

// Day numbers worked out by hand: 2024-03-15 is day 45366 after 1899-12-30 (124 years of 365
// days and 30 leap days to 2023-12-30 make 45290, then 76 days); 10:30:45 is 37845 of 86400
// seconds; 18:00 three quarters of a day.
constexpr double kDay = 45366.0;
constexpr double kMorning = 45366.0 + 37845.0 / 86400.0;
} // namespace

TEST(StoreVariantDates, QtDatesAndTextsAreStoredAsTheirDayNumbers)
{
    TableFixture t({{"DT", fkNormalData, dtDateTime},
                    {"D", fkNormalData, dtDouble},
                    {"DE", fkNormalData, dtDecimal, [](CKTBFieldSchema *fs) { fs->setPrecision(6); }},
                    {"L", fkNormalData, dtLongInt},
                    {"I64", fkNormalData, dtInt64}});
    RecordRef r(t.newRecord());
    struct Case {
        const char *field;
        QVariant value;
        double stored;
    } cases[] = {
        {"DT", QDateTime(QDate(2024, 3, 15), QTime(10, 30, 45)), kMorning},
        {"DT", QDate(2024, 3, 15), kDay},
        {"DT", QTime(18, 0), 0.75},
        {"DT", QStringLiteral("2024-03-15 10:30:45"), kMorning},
        {"DT", QStringLiteral("2024-3-15"), kDay},
        {"DT", QStringLiteral("2024-03-15T10:30:45"), kMorning},
        // A day number as text stays the number it was.
        {"DT", QStringLiteral("45366.5"), 45366.5},
        {"DT", 45366.25, 45366.25},
        {"D", QDateTime(QDate(2024, 3, 15), QTime(18, 0)), 45366.75},
        {"DE", QDate(2024, 3, 15), kDay},
        // Whole types take the day, cut toward zero.
        {"L", QDateTime(QDate(2024, 3, 15), QTime(23, 59)), kDay},
        {"I64", QDateTime(QDate(2024, 3, 15), QTime(10, 30, 45)), kDay},
    };
    for (const Case &c : cases) {
        CKTBFieldSchema *fs = t.fs(c.field);
        const QString error = messageOf([&] { r->storeVariant(fs, c.value); });
        ASSERT_TRUE(error.isEmpty()) << c.field << " " << c.value.toString().toStdString() << ": " << error.toStdString();
        EXPECT_NEAR(r->fieldAsFloat(fs), c.stored, 1e-9) << c.field << " " << c.value.toString().toStdString();
        EXPECT_FALSE(r->isFieldNull(fs)) << c.field;
    }
}

// The raw store and the field's own variant path store one value for one date.
TEST(StoreVariantDates, TheRawStoreAndTheFieldAgree)
{
    TableFixture t({{"DT", fkNormalData, dtDateTime}, {"D", fkNormalData, dtDouble}});
    RecordRef raw(t.newRecord());
    RecordRef byField(t.newRecord());
    const QVariant dates[] = {QDateTime(QDate(2024, 3, 15), QTime(10, 30, 45, 250)), QDate(2001, 2, 3), QTime(6, 0)};
    for (const char *name : {"DT", "D"})
        for (const QVariant &date : dates) {
            raw->storeVariant(t.fs(name), date);
            FieldRef f(byField.r, name);
            f->setValue(date);
            EXPECT_EQ(raw->fieldAsFloat(t.fs(name)), byField->fieldAsFloat(t.fs(name))) << name << " " << date.toString().toStdString();
        }
}

// A text that is neither a date nor a number leaves the slot as it was and says so.
TEST(StoreVariantDates, ATextThatIsNoDateIsRefused)
{
    TableFixture t({{"DT", fkNormalData, dtDateTime}});
    RecordRef r(t.newRecord());
    CKTBFieldSchema *fs = t.fs("DT");
    r->storeVariant(fs, QDate(2024, 3, 15));
    for (const char *text : {"next Tuesday", "2024-13-45", "12:30 pm"}) {
        EXPECT_EQ(codeOf([&] { r->storeVariant(fs, QString::fromLatin1(text)); }), KTBCode::InvalidDateFormat) << text;
        EXPECT_TRUE(messageOf([&] { r->storeVariant(fs, QString::fromLatin1(text)); }).contains(QString::fromLatin1(text)));
        EXPECT_EQ(r->fieldAsFloat(fs), kDay) << text;
    }
}

} // namespace ktbstorevariantdates_test
