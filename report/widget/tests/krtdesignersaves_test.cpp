// The report example program says what it wrote. After the designer's 保存并退出 the line under the
// pages names the template file the designer wrote, also when 另存为 chose another file first (the
// line named the file it had before, which nothing wrote) or when 另存为 was refused a name (the
// save goes where the last went, and the refused name is written nothing). Every template and data
// file the line names is on disk. A PDF of the pages
// carries their texts, Chinese ones too, for a reader to search and copy: poppler's pdftotext
// reads them back. DesignerSavesWhatItSaysScreens walks the same for a person, with pictures in
// $KTB_SCREENS_DIR.
#include "krtdesignerexample.h"
#include "krtdesignermainwindowex.h"
#include "krtwidgettestkit.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <gtest/gtest.h>

namespace krtdesignersaves_test {

using namespace krtwidgettestkit;

// The line's tip: one "what: path" a line, the whole paths.
QString filesTip(KRTDesignerExample &window)
{
    for (QLabel *label : window.statusBar()->findChildren<QLabel *>())
        if (label->text().startsWith(QStringLiteral("Template:")))
            return label->toolTip();
    return QString();
}

// The path the tip names after the label.
QString named(const QString &tip, const QString &label)
{
    for (const QString &line : tip.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(label))
            return QDir::fromNativeSeparators(line.trimmed().mid(label.size()).trimmed());
    return QString();
}

QString g_shots;

void shot(const QString &name)
{
    if (g_shots.isEmpty())
        return;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QApplication::processEvents();
    QGuiApplication::primaryScreen()->grabWindow(0).save(g_shots + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The page's text as poppler reads it; empty when it cannot.
QString pdfText(const QString &path)
{
    QProcess read;
    read.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!read.waitForFinished(ktest::kEventWaitMs) || read.exitCode() != 0)
        return QString();
    return QString::fromUtf8(read.readAllStandardOutput());
}

void saves()
{
    struct Case {
        const char *name;
        const char *saveAs; // the name 另存为 is given; none: not used
        bool refused;       // the name is no template's: the box says so
    };
    const Case cases[] = {
        {"save-as-then-save-and-exit", "other.xml", false},
        {"refused-save-as-then-save-and-exit", "other.txt", true},
        {"save-and-exit", nullptr, false},
    };
    app();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const OwnHome home;
        Answers answers;
        KRTDesignerExample window;
        window.move(0, 0);
        window.resize(1100, 760);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
        ASSERT_TRUE(window.openTemplate(QString()));
        const QString first = window.templateFile();
        ASSERT_TRUE(first.startsWith(home.path())) << first.toStdString();
        ASSERT_FALSE(QFileInfo::exists(first));
        QPointer<KRTDesignerMainWindowEx> designer = window.design();
        ASSERT_TRUE(designer);
        ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();

        QString written = first;
        const QString other = c.saveAs ? home.file(QString::fromLatin1(c.saveAs)) : QString();
        if (c.saveAs) {
            answers.paths << other;
            EXPECT_EQ(designer->fileSaveAs(), !c.refused);
            if (c.refused) {
                ASSERT_EQ(answers.messages.size(), 1);
                EXPECT_TRUE(answers.messages.first().contains(QString::fromLatin1(c.saveAs))) << answers.messages.first().toStdString();
                answers.messages.clear();
            } else {
                written = other;
            }
        }
        designer->saveAndExit();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(designer.isNull());
        EXPECT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
        window.activateWindow();
        shot(QString::fromLatin1(c.name));

        const QString tip = filesTip(window);
        // Every file the line names as the template and the data is there.
        for (const QString &label : {QStringLiteral("Template:"), QStringLiteral("Data:")})
            EXPECT_TRUE(QFileInfo(named(tip, label)).isFile()) << label.toStdString() << " in " << tip.toStdString();
        // A name refused is written nothing.
        if (c.refused)
            EXPECT_FALSE(QFileInfo::exists(other));
        // The file the designer wrote holds the report, and the line names it as the template
        // and as where the designer saves next.
        QFile file(written);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
        EXPECT_TRUE(file.readAll().contains("Materials.Name"));
        EXPECT_EQ(window.templateFile(), written);
        EXPECT_EQ(named(tip, QStringLiteral("Template:")), written) << tip.toStdString();
        EXPECT_EQ(named(tip, QStringLiteral("The designer saves to")), written) << tip.toStdString();
        // The file it named before, had nothing written it, is not: 另存为 went elsewhere.
        if (written != first)
            EXPECT_FALSE(QFileInfo::exists(first));
    }
}

void pdf()
{
    app();
    const OwnHome home;
    Answers answers;
    // The demo data, its materials named in Chinese: 工 and 页 are glyphs CJK fonts share with the
    // radicals ⼯ and ⻚, which a document's map of characters must not name instead.
    QFile demo(QCoreApplication::applicationDirPath() + QStringLiteral("/JsonDemo.Json"));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    QByteArray data = demo.readAll();
    const QStringList names = {QStringLiteral("工程用混凝土C30"), QStringLiteral("钢筋HRB400"), QStringLiteral("页岩砖MU10"),
                               QStringLiteral("水泥砂浆M7.5"), QStringLiteral("长管PVC110")};
    const char *const english[] = {"Concrete C30", "Rebar HRB400", "Brick MU10", "Mortar M7.5", "PVC pipe 110"};
    // Data files are GBK text.
    for (int i = 0; i < names.size(); ++i)
        data.replace(english[i], kgbk::encode(names.at(i)));
    const QString dataFile = home.file(QStringLiteral("materials.json"));
    QFile out(dataFile);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(data) == data.size());
    out.close();

    KRTDesignerExample window;
    window.move(0, 0);
    window.resize(1100, 760);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    ASSERT_TRUE(window.openData(dataFile));
    ASSERT_TRUE(window.openTemplate(QString()));
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    const QString path = home.file(QStringLiteral("materials.pdf"));
    ASSERT_TRUE(window.exportTo(path));
    ASSERT_TRUE(answers.messages.isEmpty()) << answers.messages.join(QLatin1Char('|')).toStdString();
    shot(QStringLiteral("pdf-exported"));
    if (!g_shots.isEmpty())
        EXPECT_TRUE(pdfFirstPagePng(path, g_shots + QStringLiteral("/pdf-page")));

    // Its one page, the paper's picture, with the texts of the template and the data over it.
    EXPECT_EQ(pdfPages(path), 1);
    EXPECT_EQ(pdfPictureCount(path, 1), 1);
    const QString text = pdfText(path);
    for (const QString &shown : QStringList{QStringLiteral("Code"), QStringLiteral("Material"), QStringLiteral("Unit"),
                                            QStringLiteral("Qty"), QStringLiteral("Price"), QStringLiteral("C30"),
                                            QStringLiteral("HRB400"), QStringLiteral("4150")} + names)
        EXPECT_TRUE(text.contains(shown)) << shown.toStdString() << " not in:\n" << text.toStdString();
    // The materials in the order of the data.
    int at = -1;
    for (const QString &name : names) {
        const int found = text.indexOf(name);
        EXPECT_GT(found, at) << name.toStdString();
        at = found;
    }
}

TEST(DesignerSavesWhatItSays, TheLineNamesTheTemplateFileTheDesignerWrote)
{
    saves();
}

TEST(DesignerSavesWhatItSays, TheExportedPdfCarriesTheTextsOfItsPages)
{
    pdf();
}

TEST(DesignerSavesWhatItSaysScreens, TheLineAfterEachSaveAndThePdfsTextForAPerson)
{
    g_shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (g_shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(g_shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(g_shots));
    saves();
    pdf();
    g_shots.clear();
}

} // namespace krtdesignersaves_test
