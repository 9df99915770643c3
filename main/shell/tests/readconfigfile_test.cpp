// The configuration reader: defaults, derived values, the setters and the line rewrite.
#include "shelltestsupport.h"

#include "readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QFile>
#include <QSettings>
#include <QWebSettings>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace readconfigfile_test {

namespace {

// Writes the text as the configuration file first and only then builds the reader, since the tests
// look at the reader and at the globals straight afterwards, with no separate load call. Each call
// replaces the file of the call before. The caller has to keep the returned pointer for as long as
// it uses the reader.
std::unique_ptr<ReadConfigFile> readConfig(const QByteArray &text)
{
    shelltest::writeConfig(text);
    return std::make_unique<ReadConfigFile>();
}

// Gives the raw bytes, so that line ends, spacing and key order count in a comparison. A file that
// can't be opened gives an empty array, which fails against the expected texts here, as none of
// them is empty.
QByteArray fileText()
{
    QFile file(g_strConfigFileName);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

TEST(ShellConfigReader, AddressesExitStyleAndAutomaticLogin)
{
    shelltest::init();
    const QString userCipher = aesEncrypt(QStringLiteral("demo"), true);
    // One configuration text and the values expected after reading it; the text is also printed
    // when a check fails, to tell the rows apart.
    struct Case {
        QByteArray text;
        QString zbUrl, serverUrl, exitStyle;
        bool minToTray;
        QString autoLoad, remember, user;
    };
    const QString defaultUrl = kglobal::defaultServerUrl();
    // An address without a final slash gains one (".../a" becomes ".../a/"), and one that has it
    // keeps just one. Automatic login and the remembered password both come out as "0" when no
    // user name is given, even with both set to 1 in the file; a name that can't be deciphered
    // counts as empty and switches automatic login off too. ExitStyle=x reads as "0" but leaves
    // m_bMinToTray false, unlike a real 0, so the flag can't be worked out from g_strExitStyle
    // alone.
    const Case cases[] = {
        {"", defaultUrl, defaultUrl, "1", false, "0", "0", ""},
        {"[Url]\nKQRSUrl=http://127.0.0.1:1/a\nKMXUrl=http://127.0.0.1:1/b/\n[System]\nExitStyle=0\n",
         "http://127.0.0.1:1/a/", "http://127.0.0.1:1/b/", "0", true, "0", "0", ""},
        {"[System]\nExitStyle=1\n[UserInfo]\nAotoLogin=1\nRememberPassword=1\n", defaultUrl, defaultUrl, "1", false, "0", "0", ""},
        {"[UserInfo]\nAotoLogin=1\nRememberPassword=1\nUserName=" + userCipher.toLatin1() + "\n", defaultUrl, defaultUrl, "1",
         false, "1", "1", "demo"},
        {"[UserInfo]\nAotoLogin=1\nUserName=not-a-cipher\n", defaultUrl, defaultUrl, "1", false, "0", "0", ""},
        {"[System]\nExitStyle=x\n", defaultUrl, defaultUrl, "0", false, "0", "0", ""},
    };
    ASSERT_TRUE(defaultUrl.endsWith(QLatin1Char('/')));
    for (const Case &c : cases) {
        // The globals outlive each reader, so the order of the rows matters: the third expects the
        // default addresses after the second set its own, and the fifth an empty user name after
        // the fourth left "demo".
        auto config = readConfig(c.text);
        EXPECT_EQ(g_strZbUrl, c.zbUrl) << c.text.constData();
        EXPECT_EQ(g_strServerUrl, c.serverUrl) << c.text.constData();
        EXPECT_EQ(g_strExitStyle, c.exitStyle) << c.text.constData();
        EXPECT_EQ(g_pSetting->m_bMinToTray, c.minToTray) << c.text.constData();
        EXPECT_EQ(g_strAutoLoad, c.autoLoad) << c.text.constData();
        EXPECT_EQ(g_strRememberPass, c.remember) << c.text.constData();
        EXPECT_EQ(g_pUserInfo->m_strUserName, c.user) << c.text.constData();
    }
    // No row sets NetCheckUrl, so the default must still stand after the last one.
    EXPECT_EQ(g_strCheckNetUrl, kglobal::defaultCheckNetUrl());
}

TEST(ShellConfigReader, PasswordIsNotReadFromTheFile)
{
    shelltest::init();
    // The user record is shared by the whole process; a password left in it earlier would make the
    // final check fail for the wrong reason.
    g_pUserInfo->m_strPassword.clear();
    auto config = readConfig("[UserInfo]\nUserName=" + aesEncrypt(QStringLiteral("demo"), true).toLatin1() + "\nUserPassword="
                             + aesEncrypt(QStringLiteral("secret"), true).toLatin1() + "\n");
    EXPECT_EQ(g_pUserInfo->m_strUserName, QStringLiteral("demo"));
    EXPECT_TRUE(g_pUserInfo->m_strPassword.isEmpty());
}

TEST(ShellConfigReader, FoldersOptionsAndProxyReadAndWriteBack)
{
    shelltest::init();
    auto config = readConfig("[SelectFile]\nKCEPath=/k\nKVQPath=/v\nKRBPath=/r\nYGZPath=/y\n[Option]\nused=3\nWebDebug=true\n"
                             "[Proxy]\nType=HTTP\nPosition=127.0.0.1\nPort=3128\n[Url]\nNetCheckUrl=127.0.0.1:9\n");
    EXPECT_EQ(config->kcePath(), QStringLiteral("/k"));
    EXPECT_EQ(config->kvqPath(), QStringLiteral("/v"));
    EXPECT_EQ(config->krbPath(), QStringLiteral("/r"));
    EXPECT_EQ(config->ygzPath(), QStringLiteral("/y"));
    EXPECT_EQ(config->isUsed(), 3u);
    EXPECT_TRUE(config->isWebDebug());
    EXPECT_EQ(g_strCheckNetUrl, QStringLiteral("127.0.0.1:9"));
    // The list's order is type, address, port, the same order in which saveProxy takes it below.
    EXPECT_EQ(config->readProxy(), (QStringList{"HTTP", "127.0.0.1", "3128"}));
    EXPECT_EQ(g_strProxyPort, QStringLiteral("3128"));

    config->setKVQPath(QStringLiteral("/v2"));
    // Sets the value to 1 rather than counting up: the 3 from the file becomes 1.
    config->markUsed();
    config->saveProxy({QStringLiteral("SOCKS5"), QStringLiteral("127.0.0.2"), QStringLiteral("1080")});
    config->setValue(QStringLiteral("UserInfo"), QStringLiteral("AotoLogin"), QStringLiteral("0"));
    // Looked up by key through QSettings, so the checks don't depend on how the lines are ordered
    // or quoted.
    QSettings ini(g_strConfigFileName, QSettings::IniFormat);
    EXPECT_EQ(ini.value("SelectFile/KVQPath").toString(), QStringLiteral("/v2"));
    EXPECT_EQ(ini.value("Option/used").toInt(), 1);
    EXPECT_EQ(ini.value("Proxy/Type").toString(), QStringLiteral("SOCKS5"));
    EXPECT_EQ(ini.value("Proxy/Port").toString(), QStringLiteral("1080"));
    EXPECT_EQ(ini.value("UserInfo/AotoLogin").toString(), QStringLiteral("0"));
    EXPECT_EQ(config->isUsed(), 1u);
}

TEST(ShellConfigReader, AFileWithASerialisedObjectGivesTheDefaultsAndIsNotWritten)
{
    shelltest::init();
    // A serialised list whose count is all of memory: reading it used to end the process.
    const QByteArray text = "[SelectFile]\nKCEPath=/k\n[Option]\nWebDebug=@Variant(\\0\\0\\0\\812\\0\\0\\5)\n";
    auto config = readConfig(text);
    // KCEPath itself is a plain text, yet it comes back empty: one serialised value makes the
    // reader refuse the whole file, not just that key.
    EXPECT_TRUE(config->kcePath().isEmpty());
    EXPECT_FALSE(config->isWebDebug());
    EXPECT_EQ(g_strServerUrl, kglobal::defaultServerUrl());
    EXPECT_FALSE(config->setValue(QStringLiteral("UserInfo"), QStringLiteral("AotoLogin"), QStringLiteral("0")));
    config->setKCEPath(QStringLiteral("/k2"));
    // Compared byte for byte, because setKCEPath gives no result to check here; both setters must
    // have left the file alone.
    EXPECT_EQ(fileText(), text);
    // The program's own texts that merely start like one are read as texts.
    config = readConfig("[SelectFile]\nKCEPath=@@Variant(x)\n");
    // In the INI format a leading "@@" stands for a text that begins with "@", so one of the two
    // is dropped on reading.
    EXPECT_EQ(config->kcePath(), QStringLiteral("@Variant(x)"));
}

TEST(ShellConfigReader, ReplaceLineRewritesTheLineAfterTheFirstMatch)
{
    shelltest::init();
    auto config = readConfig("");
    struct Case {
        QByteArray before;
        bool replaced;
        QByteArray after;
    };
    // The line after the header is replaced by position, whatever it holds: in the third row A=1
    // is lost and the second [System] stays untouched. A last line without a line end gains one.
    // With the header as the last line, missing, or in other letter case, the result is false and
    // the file keeps its bytes.
    const Case cases[] = {
        {"[Url]\nKMXUrl=x\n[System]\nExitStyle=1\n", true, "[Url]\nKMXUrl=x\n[System]\nExitStyle =0\n"},
        {"[System]\nwhatever", true, "[System]\nExitStyle =0\n"},
        {"[System]\nA=1\n[System]\nB=2\n", true, "[System]\nExitStyle =0\n[System]\nB=2\n"},
        {"[Url]\nKMXUrl=x\n[System]", false, "[Url]\nKMXUrl=x\n[System]"},
        {"[Url]\nKMXUrl=x\n", false, "[Url]\nKMXUrl=x\n"},
        {"[system]\nExitStyle=1\n", false, "[system]\nExitStyle=1\n"},
    };
    for (const Case &c : cases) {
        // The file changes beneath a reader built once on an empty text, so replaceLine has to
        // work on the file as it is at the call.
        shelltest::writeConfig(c.before);
        EXPECT_EQ(config->replaceLine({QStringLiteral("[System]"), QStringLiteral("ExitStyle =0")}), c.replaced) << c.before.constData();
        EXPECT_EQ(fileText(), c.after) << c.before.constData();
    }
}

TEST(ShellConfigReader, WebDebugSwitchesTheWebFeaturesOnlyWhenAsked)
{
    shelltest::init();
    QWebSettings *web = QWebSettings::globalSettings();
    // These settings are global to the process and may already be switched on, so the first half
    // checks for no change rather than for false.
    const bool developerBefore = web->testAttribute(QWebSettings::DeveloperExtrasEnabled);
    auto off = readConfig("[Option]\nWebDebug=false\n");
    off->applyWebSettings();
    EXPECT_EQ(web->testAttribute(QWebSettings::DeveloperExtrasEnabled), developerBefore);
    auto on = readConfig("[Option]\nWebDebug=true\n");
    on->applyWebSettings();
    for (auto attribute : {QWebSettings::DeveloperExtrasEnabled, QWebSettings::JavascriptCanOpenWindows,
                           QWebSettings::SpatialNavigationEnabled, QWebSettings::AutoLoadImages})
        EXPECT_TRUE(web->testAttribute(attribute)) << int(attribute);
}

} // namespace readconfigfile_test
