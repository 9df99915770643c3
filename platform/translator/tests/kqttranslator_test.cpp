#include "kqttranslator.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

#include <algorithm>

namespace kqttranslator_test {

// Qt's own texts come out in Chinese once the translator is installed, and the dates of the
// default locale.
TEST(QtTranslator, InstallsQtsChineseTexts)
{
    ASSERT_TRUE(QFileInfo::exists(ktb::qtTranslationsFolder() + QStringLiteral("/qtbase_zh_CN.qm")))
        << "Qt's translations are missing from " << ktb::qtTranslationsFolder().toStdString()
        << " (package qttranslations5-l10n)";
    int argc = 1;
    char name[] = "translator_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const struct {
        const char *context;
        const char *source;
    } texts[] = {
        {"QFileDialog", "Save As"},
        {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "Save"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(QCoreApplication::translate(t.context, t.source), QString::fromLatin1(t.source));
    const QLocale before;
    ASSERT_TRUE(ktb::installQtTranslator(app));
    // The default locale is the program's: Chinese as written in China.
    EXPECT_EQ(QLocale().language(), QLocale::Chinese);
    EXPECT_EQ(QLocale().country(), QLocale::China);
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 31), QLocale::ShortFormat), QStringLiteral("2026/12/31"));
    // What files and peers read stays as it was: the C locale's numbers.
    EXPECT_EQ(QString::number(1234567.5, 'f', 1), QStringLiteral("1234567.5"));
    EXPECT_EQ(QStringLiteral("1234.5").toDouble(), 1234.5);
    QLocale::setDefault(before);
    for (const auto &t : texts) {
        const QString text = QCoreApplication::translate(t.context, t.source);
        EXPECT_NE(text, QString::fromLatin1(t.source)) << t.context << " " << t.source;
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            << text.toStdString();
    }
}

} // namespace kqttranslator_test
