// The report example program refuses a data file or a template it cannot show: the box names the
// file and the true reason in Chinese, and the window keeps the template, the data, the pages and
// the designer it had, so that 保存并退出 still hands the report back over the same data.
#include "krtdesignerexample.h"
#include "krtdesignermainwindowex.h"
#include "krtwidgettestkit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace krtdesignerrefusals_test {

using namespace krtwidgettestkit;

// What the line under the pages names, the template and the data: its tip, which holds the
// whole paths (the line itself shortens them to its width).
QString filesLine(KRTDesignerExample &window)
{
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Template:")))
            return label->toolTip();
    return QString();
}

QImage pagesPicture(KRTDesignerExample &window)
{
    QApplication::processEvents();
    return window.report()->grab().toImage();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
}

QByteArray demoFile(const char *name)
{
    QFile file(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A Chinese reason may carry names (files, sources, cells), never an English sentence.
bool hasEnglishSentence(const QString &text)
{
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{3,}[ ,.]+[A-Za-z]{3,}[ ,.]+[A-Za-z]{3,}"));
    return words.match(text).hasMatch();
}

TEST(ReportDesignerRefusedInputKeepsWhatIsHeld, EveryRefusedDataFileOrTemplateLeavesTheWindowAsItWas)
{
    app();
    const OwnHome home;
    Answers answers;
    KRTDesignerExample window;
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(window.openTemplate(QString()));
    ASSERT_NE(window.design(), nullptr);
    QPointer<KRTDesignerMainWindowEx> designer = window.designer();
    window.activateWindow();
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();

    const QByteArray demo = demoFile("JsonDemo.Json");
    const QByteArray sample = demoFile("JsonDemo.xml");
    ASSERT_FALSE(demo.isEmpty());
    ASSERT_FALSE(sample.isEmpty());
    const struct {
        bool data; // a data file, else a template
        const char *name;
        QByteArray bytes;
        const char *reason; // what the box says of it
    } cases[] = {
        {true, "broken.json", demo.left(demo.size() / 2), "JSON 数据格式不正确"},
        {true, "empty.json", QByteArray(), "是空的"},
        {true, "text.json", "these are not report data", "JSON 数据格式不正确"},
        {true, "model.json", QByteArray("\x1f\x8b\x08\x00 binary model bytes", 25), "JSON 数据格式不正确"},
        {true, "nothing.json", "{\"Things\": []}", "没有报表数据表"},
        {true, "other.json", QByteArray(demo).replace("Materials", "Things"), "数据源[Materials]不存在"},
        {false, "text.xml", "these are not a template", "不是报表模板文件（不是 XML 文本）"},
        {false, "model.xml", QByteArray("\x1f\x8b\x08\x00 binary model bytes", 25), "不是报表模板文件（不是 XML 文本）"},
        {false, "page.xml", "<?xml version=\"1.0\"?><html><body/></html>", "不是报表模板文件：根元素为 html"},
        {false, "cut.xml", sample.left(sample.size() / 3), "：文件不完整"},
        {false, "empty.xml", QByteArray(), "是空的"},
        {false, "other.xml", QByteArray(sample).replace("Materials", "Things"), "数据源[Things]不存在"},
    };

    const KRTMetaData heldTemplate = window.report()->metaData();
    const KRTDataStore heldData = window.report()->dataStore();
    const QString line = filesLine(window);
    const QImage picture = pagesPicture(window);
    ASSERT_EQ(window.report()->pageContainer().pageCount(), 1);
    for (const auto &c : cases) {
        const QString path = home.file(QString::fromLatin1(c.name));
        ASSERT_NO_FATAL_FAILURE(writeFile(path, c.bytes));
        answers.messages.clear();
        EXPECT_FALSE(c.data ? window.openData(path) : window.openTemplate(path)) << c.name;
        ASSERT_EQ(answers.messages.size(), 1) << c.name;
        const QString box = answers.messages.first();
        EXPECT_TRUE(box.contains(QString::fromLatin1(c.name))) << c.name << ": " << box.toStdString();
        EXPECT_TRUE(box.contains(QString::fromUtf8(c.reason))) << c.name << ": " << box.toStdString();
        EXPECT_TRUE(box.contains(QStringLiteral("窗口仍显示原来的报表：模板 JsonDemo.xml，数据 JsonDemo.Json")))
            << c.name << ": " << box.toStdString();
        EXPECT_FALSE(hasEnglishSentence(box)) << c.name << ": " << box.toStdString();
        // What the window held, as it was: the same template and data, the same page, the line.
        EXPECT_EQ(static_cast<IKRTMetaData *>(window.report()->metaData()), static_cast<IKRTMetaData *>(heldTemplate)) << c.name;
        EXPECT_EQ(static_cast<IKRTDataStore *>(window.report()->dataStore()), static_cast<IKRTDataStore *>(heldData)) << c.name;
        EXPECT_EQ(filesLine(window), line) << c.name;
        EXPECT_EQ(window.report()->pageContainer().pageCount(), 1) << c.name;
        EXPECT_TRUE(pagesPicture(window) == picture) << c.name;
        saveShot(&window, (QByteArray("designer-refused-") + c.name + ".png").constData());
    }

    // The designer still hands the report back over the data the window kept.
    ASSERT_FALSE(designer.isNull());
    answers.messages.clear();
    designer->saveAndExit();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(designer.isNull());
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(static_cast<IKRTDataStore *>(window.report()->dataStore()), static_cast<IKRTDataStore *>(heldData));
    EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
    EXPECT_TRUE(pagesPicture(window) == picture);
    // The line names the data it kept; the template it shows is now the one the designer wrote.
    const QString beside = QDir::toNativeSeparators(QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.xml")).absoluteFilePath());
    ASSERT_TRUE(line.contains(QStringLiteral("Template: ") + beside)) << line.toStdString();
    EXPECT_TRUE(QFileInfo(window.templateFile()).isFile());
    EXPECT_EQ(filesLine(window), QString(line).replace(QStringLiteral("Template: ") + beside,
                                                       QStringLiteral("Template: ") + QDir::toNativeSeparators(window.templateFile())));
}

// The program started with a file it cannot show: the box says so, and the window leads on. A
// refused data file leaves the demo data under the template; a refused template leaves the window
// empty, ready for another.
TEST(ReportDesignerRefusedInputKeepsWhatIsHeld, AFileRefusedAtTheStartLeavesTheWindowForAnother)
{
    app();
    const OwnHome home;
    Answers answers;
    const QString broken = home.file(QStringLiteral("broken.json"));
    ASSERT_NO_FATAL_FAILURE(writeFile(broken, demoFile("JsonDemo.Json").left(100)));
    {
        KRTDesignerExample window;
        window.show();
        EXPECT_TRUE(window.start(QString(), broken, false));
        ASSERT_EQ(answers.messages.size(), 1);
        EXPECT_TRUE(answers.messages.first().startsWith(QStringLiteral("数据文件 %1 未能打开：JSON 数据格式不正确").arg(QDir::toNativeSeparators(broken))))
            << answers.messages.first().toStdString();
        EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
        EXPECT_TRUE(filesLine(window).contains(QStringLiteral("JsonDemo.Json"))) << filesLine(window).toStdString();
        ASSERT_NE(window.designer(), nullptr);
        window.designer()->exitWithoutSave();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    answers.messages.clear();
    const QString text = home.file(QStringLiteral("text.xml"));
    ASSERT_NO_FATAL_FAILURE(writeFile(text, "not a template"));
    KRTDesignerExample window;
    window.show();
    EXPECT_FALSE(window.start(text, QString(), false));
    ASSERT_EQ(answers.messages.size(), 1);
    EXPECT_EQ(answers.messages.first(), QStringLiteral("模板文件 %1 不是报表模板文件（不是 XML 文本）。").arg(QDir::toNativeSeparators(text)));
    EXPECT_EQ(window.designer(), nullptr);
    EXPECT_TRUE(window.report()->metaData().isNull());
    // Another template then opens as ever.
    answers.messages.clear();
    EXPECT_TRUE(window.openTemplate(QString()));
    EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window.report()->pageContainer().pageCount(), 1);
}

// The line under the pages with long paths: it fits the window, each file name whole and its
// folders shortened in the middle (in a narrow window each path, its end kept), the whole paths
// in its tip; a window wide enough shows the whole line. `KTB_SCREENS_DIR` keeps a picture of it.
TEST(ReportDesignerFilesLine, LongPathsAreShortenedInTheirMiddleNeverCut)
{
    app();
    const OwnHome home;
    Answers answers;
    const QString deep = home.file(QStringLiteral("工程资料/二〇二六年/第一标段/报表模板/材料汇总/最终版/经审核/存档"));
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString templateFile = deep + QStringLiteral("/材料价格汇总表.xml");
    const QString dataFile = deep + QStringLiteral("/材料价格汇总数据.json");
    ASSERT_NO_FATAL_FAILURE(writeFile(templateFile, demoFile("JsonDemo.xml")));
    ASSERT_NO_FATAL_FAILURE(writeFile(dataFile, demoFile("JsonDemo.Json")));
    KRTDesignerExample window;
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(window.openData(dataFile));
    ASSERT_TRUE(window.openTemplate(templateFile));
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    QLabel *line = nullptr;
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Template:")))
            line = label;
    ASSERT_NE(line, nullptr);
    const QString whole = QStringLiteral("Template: %1    Data: %2    The designer saves to %1")
                              .arg(QDir::toNativeSeparators(templateFile), QDir::toNativeSeparators(dataFile));
    EXPECT_EQ(line->toolTip(), QStringLiteral("Template: %1\nData: %2\nThe designer saves to %1")
                                   .arg(QDir::toNativeSeparators(templateFile), QDir::toNativeSeparators(dataFile)));
    const QFontMetrics metrics(line->font());
    ASSERT_GT(metrics.horizontalAdvance(whole), window.width()) << "the paths must be longer than the window";
    for (const int width : {1100, 1600, 700}) {
        window.resize(width, 760);
        QApplication::processEvents();
        const QString shown = line->text();
        SCOPED_TRACE(width);
        EXPECT_LE(metrics.horizontalAdvance(shown), line->contentsRect().width()) << shown.toStdString();
        EXPECT_LE(line->mapTo(&window, QPoint(line->width(), 0)).x(), window.width());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Template: "))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("    Data: ")) && shown.contains(QStringLiteral("    The designer saves to ")))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString(); // shortened in the middle
        if (width >= 1100) {
            // Room for the names: each whole, only folders shortened.
            EXPECT_EQ(shown.count(QStringLiteral("/材料价格汇总表.xml")), 2) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral("/材料价格汇总数据.json"))) << shown.toStdString();
        } else {
            // Too little: each path keeps its end.
            EXPECT_EQ(shown.count(QStringLiteral(".xml    ")) + shown.endsWith(QLatin1String(".xml")), 2) << shown.toStdString();
            EXPECT_TRUE(shown.contains(QStringLiteral(".json    "))) << shown.toStdString();
        }
    }
    // Wide enough, the whole line.
    window.resize(metrics.horizontalAdvance(whole) + 100, 760);
    QApplication::processEvents();
    EXPECT_EQ(line->text(), whole);
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (!shots.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(shots));
        window.resize(1100, 760);
        QApplication::processEvents();
        window.grab().save(shots + QStringLiteral("/files-line-1100.png"));
        window.resize(700, 760);
        QApplication::processEvents();
        window.grab().save(shots + QStringLiteral("/files-line-700.png"));
    }
}

} // namespace krtdesignerrefusals_test
