/*
 * Checks the table of statement error texts and the functions that fill in a text and throw it as
 * a KTBException. A raising call goes through raised(), which turns the exception into a plain
 * value, so message and code can be compared side by side. The last test installs a translator for
 * one call to show that a translated text gets its placeholders filled in the same way.
 */
#include "ktbexception.h"
#include "ktbqlerrors.h"
#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqlerrors_test {

namespace {
// The default code 0 stands for "nothing was thrown", since the errors raised here carry -1.
struct Raised {
    QString message;
    int code = 0;
};

Raised raised(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KTBException &e) {
        return {e.message(), e.code()};
    }
    return {};
}

TEST(SQLErrors, TableHoldsTheTextsAtTheirPositions)
{
    // An entry put into the table without its enumerator would shift the texts behind it, and
    // these checks would then meet the wrong text.
    EXPECT_STREQ(kSQLErrorTexts[SQLError::IntoNotAvailable], "Into sub-statement cannot be available");
    EXPECT_STREQ(kSQLErrorTexts[SQLError::IdentifierExists], "Identifier %s at %d character already exists");
    EXPECT_STREQ(kSQLErrorTexts[SQLError::AttributeBrackets], "Field attribute must be enclosed in []");
    EXPECT_STREQ(kSQLErrorTexts[SQLError::IllegalGet], "Illegal Get statement:%s");
    // EXPECT_EQ compares the pointers here, so the key has to be the table entry itself and not an
    // equal copy.
    for (int i = 0; i < SQLError::Count; ++i)
        EXPECT_EQ(sqlErrorKey(i), kSQLErrorTexts[i]);
    EXPECT_EQ(sqlErrorKey(-1), nullptr);
    EXPECT_EQ(sqlErrorKey(SQLError::Count), nullptr);
    EXPECT_TRUE(sqlErrorText(SQLError::Count).isEmpty());
}

TEST(SQLErrors, RaisedTextsAreCompleted)
{
    // The name a%db holds a placeholder of its own. Filling %s first and then looking for %d from
    // the start would give "a3b at %d" instead of "a%db at 3".
    const struct {
        std::function<void()> raise;
        const char *message;
    } cases[] = {
        {[] { sqlErrorAt(SQLError::IdentifierExists, QStringLiteral("Where"), 24); },
         "Identifier Where at 24 character already exists"},
        {[] { sqlErrorAt(SQLError::IdentifierInvalid, QStringLiteral("a%db"), 3); },
         "Identifier a%db at 3 character is invalid"},
        {[] { sqlErrorFmt(SQLError::ParensMissing, sqlLabel(SQLError::LabelFieldValueList)); },
         "Left and right parenthesis are missing in List of Field Value"},
        {[] { sqlErrorFmt(SQLError::InvalidSelect, QStringLiteral("selec %s x")); },
         "Invalid Select statement: selec %s x"},
        {[] { sqlError(SQLError::FieldMissing); }, "Field is missing"},
    };
    for (const auto &c : cases) {
        const Raised r = raised(c.raise);
        EXPECT_EQ(r.message, QString::fromUtf8(c.message));
        EXPECT_EQ(r.code, -1);
    }
}

// Knows one source text in the context KTB. A null QString tells Qt that there is no translation,
// and Qt then falls back to the source text.
class KTBTranslator : public QTranslator {
public:
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        if (qstrcmp(context, "KTB") != 0)
            return QString();
        if (qstrcmp(source, "Identifier %s at %d character already exists") == 0)
            return QStringLiteral("标识符%s在第%d个字符处已存在");
        return QString();
    }
    // The base class reports empty while no translation file is loaded, and installTranslator()
    // returns false for an empty translator.
    bool isEmpty() const override { return false; }
};

TEST(SQLErrors, TranslatedTextIsCompletedTheSameWay)
{
    // QCoreApplication keeps references to argc and argv, so both have to outlive app.
    int argc = 1;
    char name[] = "ktbqlerrors_test";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    KTBTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    const Raised r = raised([] { sqlErrorAt(SQLError::IdentifierExists, QStringLiteral("Where"), 24); });
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(r.message, QStringLiteral("标识符Where在第24个字符处已存在"));
    // Labels stay untranslated.
    EXPECT_EQ(sqlLabel(SQLError::LabelTableName), QStringLiteral("Table Name"));
}
} // namespace

} // namespace ktbqlerrors_test
