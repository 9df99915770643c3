#include "kqttranslator.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>

namespace kqttranslator_test {

// Qt's own texts come out in Chinese once the translator is installed.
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
    ASSERT_TRUE(ktb::installQtTranslator(app));
    for (const auto &t : texts) {
        const QString text = QCoreApplication::translate(t.context, t.source);
        EXPECT_NE(text, QString::fromLatin1(t.source)) << t.context << " " << t.source;
        EXPECT_TRUE(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; }))
            << text.toStdString();
    }
}

} // namespace kqttranslator_test
