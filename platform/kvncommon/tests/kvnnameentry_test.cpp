// The one rule of how long a project name the pages show on their rows: the lengths either side
// of the longest, counted as a reader counts characters.
#include "kvncommon/kvnnameentry.h"

#include <gtest/gtest.h>

namespace kvnnameentry_test {

TEST(NothingCutOrOverlapping, ANameUpToAHundredCharactersIsTakenALongerOneRefusedWithItsLength)
{
    // U+20000, a character outside the basic plane: two UTF-16 units, one character.
    const QString beyondThePlane = QString::fromUcs4(U"\U00020000");
    const struct {
        const char *what;
        QString name;
        QString says; // empty: taken
    } cases[] = {
        {"99", QString(99, QChar(0x697C)), QString()},
        {"100", QString(100, QChar(0x697C)), QString()},
        {"101", QString(101, QChar(0x697C)), QStringLiteral("工程名称有 101 个字，最多 100 个字")},
        {"10,000", QString(10000, QChar(0x697C)), QStringLiteral("工程名称有 10000 个字，最多 100 个字")},
        {"100 beyond the plane", beyondThePlane.repeated(100), QString()},
        {"101 beyond the plane", beyondThePlane.repeated(101), QStringLiteral("工程名称有 101 个字，最多 100 个字")},
        {"empty", QString(), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(knameentry::tooLong(c.name), !c.says.isEmpty());
        EXPECT_EQ(knameentry::tooLongText(c.name, QStringLiteral("工程名称")).toStdString(), c.says.toStdString());
    }
}

} // namespace kvnnameentry_test
