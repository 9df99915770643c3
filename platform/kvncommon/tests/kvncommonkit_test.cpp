// The common-library calls the widget kit and the unit settings rely on.
#include "kvncommon/kvncommonfuncs.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kvncommonkit_test {

TEST(KvnCommonKitCalls, PathsNumbersAndStreams)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString deep = dir.path() + "/one/two/three";
    EXPECT_TRUE(forceDirectories(deep));
    // A single call must have made the missing parents too, so each level is checked.
    for (const QString &level : {"/one", "/one/two", "/one/two/three"})
        EXPECT_TRUE(QFileInfo(dir.path() + level).isDir()) << level.toStdString();
    EXPECT_FALSE(fileExists(deep)); // a folder is not a file

    // A delimiter is added only where none stands at the end, and the backslash variant also adds
    // "/". extractFileName cuts at either kind of slash.
    struct {
        QString got, want;
    } texts[] = {
        {includeTrailingPathDelimiter("a"), "a/"},
        {includeTrailingPathDelimiter("a/"), "a/"},
        {includeTrailingBackslash("a"), "a/"},
        {includeTrailingBackslash("a/"), "a/"},
        {extractFileName("x/y/z.ini"), "z.ini"},
        {extractFileName("x\\y\\z.ini"), "z.ini"},
        {leftStr("abcdef", 2), "ab"},
        {reverseString("abc"), "cba"},
    };
    for (const auto &t : texts)
        EXPECT_EQ(t.got, t.want);
    EXPECT_TRUE(getCommonDocumentsPath().endsWith('/'));

    // The rows stand on the edges of the types: 2147483647 is the largest 32-bit value and one
    // more fits only 64 bits; 9223372036854775808 is one past the 64-bit maximum, so it is numeric
    // but no integer of either size.
    struct {
        const char *text;
        bool isInt32, isInt64Text, numeric;
    } numbers[] = {
        {"2147483647", true, true, true},
        {"2147483648", false, true, true},
        {"-2147483648", true, true, true},
        {"9223372036854775808", false, false, true},
        {"+12", true, true, true},
        {"1.5", false, false, true},
        {"1 2", false, false, false},
        {"1/2", false, false, false},
        {"", false, false, false},
    };
    for (const auto &n : numbers) {
        EXPECT_EQ(isInt(n.text), n.isInt32) << n.text;
        EXPECT_EQ(isInt64(n.text), n.isInt64Text) << n.text;
        EXPECT_EQ(isNumeric(n.text), n.numeric) << n.text;
    }
    // The double nearest to 2.675 lies just below it, so rounding the stored value strictly would
    // give 2.67; 2.68 is the rounding of the figure as written.
    EXPECT_DOUBLE_EQ(fRound(2.675, 2, 1e-9), 2.68);
    // The fraction is cut towards zero; rounding down would give -3.
    EXPECT_EQ(itrunc(-2.7), -2);
    EXPECT_EQ(itrunc(2.7), 2);
    EXPECT_TRUE(variantTypeIsFloat(QMetaType::Double));
    EXPECT_FALSE(variantTypeIsFloat(QMetaType::Int));

    // Bytes across several blocks, including every byte value, survive load and save.
    QByteArray bytes;
    // 7 shares no factor with 256, so any 256 bytes in a row hold every value once, and a lost or
    // swapped stretch is likely to show.
    for (int i = 0; i < 9000; ++i)
        bytes.append(char(i * 7 % 256));
    const QString in = dir.filePath("in.bin"), out = dir.filePath("out.bin");
    QFile f(in);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closing flushes the bytes to disk before the stream loads the file by its path.
    f.close();
    KBlockMemoryStream stream;
    stream.loadFromFile(in);
    stream.saveToFile(out);
    QFile back(out);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), bytes);
    stream.clearData();
    EXPECT_EQ(stream.size(), 0);
    // Clearing must release the blocks as well as reset the size.
    EXPECT_EQ(stream.blockCount(), 0);
}

TEST(KvnCommonKitCalls, ShowPromptReachesTheAnswererWithItsText)
{
    // Qt picks its platform plugin when QApplication is constructed, so the variable has to be set
    // before that. A platform already chosen in the environment is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "kvncommon_tests";
    static char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    QString seen;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The answerer stands in for the user: it notes the text and icon of a message box and answers
    // Ok, so nothing waits for a click.
    kmodal::setModalAnswerer([&](QWidget *window) {
        if (auto *box = qobject_cast<QMessageBox *>(window)) {
            seen = box->text();
            icon = box->icon();
        }
        return int(QMessageBox::Ok);
    });
    showPrompt(QString::fromUtf8("输入无效"), true, nullptr);
    // The lambda holds references to seen and icon, so it is removed before they go out of scope.
    kmodal::setModalAnswerer({});
    EXPECT_EQ(seen, QString::fromUtf8("输入无效"));
    EXPECT_EQ(icon, QMessageBox::Information);
}

} // namespace kvncommonkit_test
