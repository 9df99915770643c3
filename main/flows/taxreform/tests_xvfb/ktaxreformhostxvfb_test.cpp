// The tax-reform host page in the real main program, started by make run's own script on this
// test's X server, with the driver library (ktaxreformdriver.cpp) playing the user: every way a
// conversion cannot start ends in the program's message box naming what is missing and where it
// was looked for; the demonstration folder of make run converts the sample file to the result
// page with its five tabs. KMX_SHOT_DIR keeps the pictures of the screen.
#include "ktaxreformbeijing.h"
#include "ktestsupport.h"
#include "ktaxreformfixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ktaxreformhostxvfb_test {

struct ProgramRun {
    QString output;
    QJsonObject report;
};

// One run of make run's script whose program is the main program with the driver loaded;
// appFolder, when given, replaces the script's demonstration folder.
ProgramRun makeRun(const QString &pricingFile, const QString &appFolder = QString(), const QString &shots = QString())
{
    QTemporaryDir dir;
    const QString build = QStringLiteral(KTR_BUILD_DIR);
    for (const char *sub : {"runtime", "config", "data", "cache", "tmp", "run"})
        QDir().mkpath(dir.filePath(QString::fromLatin1(sub)));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString report = dir.filePath(QStringLiteral("report.json"));
    const QString program = dir.filePath(QStringLiteral("kmxmain-driven"));
    {
        QFile wrapper(program);
        EXPECT_TRUE(wrapper.open(QIODevice::WriteOnly));
        QString text = QStringLiteral("#!/bin/bash\nexport LD_PRELOAD='%1'\n").arg(QStringLiteral(KTR_DRIVER_LIBRARY));
        if (!appFolder.isEmpty())
            text += QStringLiteral("export KTR_APPLICATION_FOLDER='%1'\n").arg(appFolder);
        text += QStringLiteral("exec '%1/bin/KMXMain' \"$@\"\n").arg(build);
        wrapper.write(text.toUtf8());
        wrapper.setPermissions(wrapper.permissions() | QFileDevice::ExeOwner);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KMX_RUN_PROGRAM"), program);
    env.insert(QStringLiteral("KMX_RUN_DIR"), dir.filePath(QStringLiteral("run")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("KTR_DRIVER_REPORT"), report);
    env.insert(QStringLiteral("KTR_DRIVER_FILE"), pricingFile);
    env.insert(QStringLiteral("KTR_DRIVER_ACCOUNT"), QStringLiteral("demo\ndemo-pass-1"));
    if (env.contains(QStringLiteral("KMX_SHOT_DIR"))) {
        const QString folder = env.value(QStringLiteral("KMX_SHOT_DIR")) + QLatin1Char('/') + shots;
        QDir().mkpath(folder);
        env.insert(QStringLiteral("KTR_DRIVER_SHOTS"), folder);
    }
    QProcess script;
    script.setProcessEnvironment(env);
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral("/bin/bash"), {QStringLiteral(KTR_RUN_SCRIPT), build});
    ProgramRun run;
    // The program ends itself once the driver has its answer; the script then stops the stand-in.
    if (!script.waitForFinished(ktest::kEventWaitMs)) {
        script.terminate();
        if (!script.waitForFinished(ktest::kEventWaitMs))
            script.kill();
        script.waitForFinished(ktest::kEventWaitMs);
    }
    run.output = QString::fromUtf8(script.readAll());
    QFile file(report);
    if (file.open(QIODevice::ReadOnly))
        run.report = QJsonDocument::fromJson(file.readAll()).object();
    return run;
}

QStringList texts(const QJsonObject &report)
{
    QStringList out;
    for (const QJsonValue &v : report.value(QLatin1String("texts")).toArray())
        out << v.toString();
    return out;
}

QString native(const QString &path) { return QDir::toNativeSeparators(path); }

// Each case: the application folder the program gets and the file the user picks; the message
// box must say what is missing, and where the program looked.
TEST(TaxReformHostPageFailures, EveryFailureToStartEndsInTheProgramsMessageBox)
{
    const QString sample = QStringLiteral(KTR_BUILD_DIR "/fixtures/taxreform/beijing.KCE5");
    ktaxreform::ApplicationFolder bare(false);
    ktaxreform::ApplicationFolder noLibrary;
    ASSERT_TRUE(noLibrary.write(ktaxreform::beijingTemplate())) << noLibrary.error().toStdString();
    // A configuration library whose archive is missing unpacks nothing.
    ktaxreform::ApplicationFolder emptyLibrary;
    ASSERT_TRUE(emptyLibrary.write(ktaxreform::beijingTemplate())) << emptyLibrary.error().toStdString();
    ASSERT_TRUE(emptyLibrary.addConfigLibrary(QStringLiteral("Beijing"))) << emptyLibrary.error().toStdString();
    QTemporaryDir files;
    const QString cut = files.filePath(QStringLiteral("cut.KCE5"));
    {
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("PK\x03\x04\x14\x00\x00\x00", 8);
    }
    const struct {
        const char *label;
        QString folder; // empty: make run's demonstration folder
        QString file;
        QStringList box;
    } cases[] = {
        {"no template", bare.path(), sample,
         {QStringLiteral("营改增转换无法开始：缺少营改增模板 YGZ.ktb"), QStringLiteral("查找位置：") + native(bare.path() + "/YGZ/YGZ.ktb")}},
        {"no configuration library", noLibrary.path(), sample,
         {QStringLiteral("营改增转换无法开始：缺少北京的配置库"),
          QStringLiteral("查找位置：") + native(noLibrary.path() + "/libBeijing.so") + QStringLiteral("、") +
              native(noLibrary.path() + "/Beijing")}},
        {"a library that unpacks nothing", emptyLibrary.path(), sample,
         {QStringLiteral("营改增转换无法开始：北京的配置库没有解出任何文件"),
          QStringLiteral("配置库：") + native(emptyLibrary.path() + "/libBeijing.so")}},
        {"a pricing file that does not unzip", QString(), cut,
         {QStringLiteral("计价文件不完整或已损坏"), QStringLiteral("cut.KCE5\n请确认文件完整后重新选择")}},
    };
    int index = 0;
    for (const auto &c : cases) {
        const ProgramRun run = makeRun(c.file, c.folder, QStringLiteral("taxreform-failure-%1").arg(++index));
        EXPECT_EQ(run.report.value(QLatin1String("box")).toString(), QStringLiteral("KMXYGZMessageBox"))
            << c.label << "\n" << run.output.toStdString();
        EXPECT_EQ(texts(run.report), c.box) << c.label << "\n" << run.output.toStdString();
    }
}

// make run's demonstration folder: the sample file reaches the result page with its five tabs, and
// the cost-summary tab shows the figures of the two units worked out by hand.
TEST(TaxReformMakeRunSample, TheSampleConvertsToTheResultPageWithItsFiveTabs)
{
    const ProgramRun run = makeRun(QStringLiteral(KTR_BUILD_DIR "/fixtures/taxreform/beijing.KCE5"));
    ASSERT_TRUE(run.report.contains(QLatin1String("tabs"))) << QJsonDocument(run.report).toJson().toStdString() << "\n"
                                                           << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("tax-reform demonstration folder"))) << run.output.toStdString();
    const QJsonArray tabs = run.report.value(QLatin1String("tabs")).toArray();
    QStringList names;
    for (const QJsonValue &t : tabs)
        names << t.toObject().value(QLatin1String("name")).toString();
    EXPECT_EQ(names, (QStringList{"·工程信息", "·造价汇总对比表", "·造价与费用组成增减分析表", "·造价变幅分析表", "·不可抵扣进项税分析表"}));
    // Each unit's bills: labour 1000, steel 2500, sand 1130, machines 1170, overhead 70, profit 40
    // (5910); measures 300 + 200 + 100 + 40 + 20 = 660; other items and levies 500 + 100
    // (建筑工程) and 200 + 50 (装饰工程). Business tax 7170 and 6820 before tax, with 3.41 %
    // 7414.497 and 7052.562. VAT at the rates of 城区 and 住宅 (建筑工程 8 % overhead and 2.5 %
    // safety, 装饰工程 6 % and 2 %): steel and machines without their 17 %, the non-deductible sand
    // with its tax, 管理费 the labour at the overhead rate: bills of 1000 + 2136.752 + 1130 + 1000 +
    // 80 + 40 = 5386.752 and, with 60, 5366.752; 安全文明施工费 of them at the safety rate, 134.669
    // and 107.335, in the measures; 建筑工程's measures priced item by item lose 17 % on materials
    // and machines (616.410 + 134.669 = 751.079), 装饰工程's stay 660 (+ 107.335 = 767.335); with
    // 11 % 7478.993 and 7086.337. Over 500 m2: 14.83, 14.96, 0.13, 64.496 / 7414.497 = 0.87 %;
    // 14.11, 14.17, 0.07, 33.775 / 7052.562 = 0.48 %; the single project 28.93, 29.13, 0.20,
    // 98.270 / 14467.059 = 0.68 %.
    const QJsonArray summary = tabs.at(1).toObject().value(QLatin1String("rows")).toArray();
    ASSERT_EQ(summary.size(), 5) << QJsonDocument(summary).toJson().toStdString();
    auto row = [&summary](int r) {
        QStringList out;
        for (const QJsonValue &v : summary.at(r).toArray())
            out << v.toString();
        return out.mid(0, 5);
    };
    EXPECT_EQ(row(2), (QStringList{"单项工程", "28.93", "29.13", "0.20", "0.68%"}));
    EXPECT_EQ(row(3), (QStringList{"  建筑工程", "14.83", "14.96", "0.13", "0.87%"}));
    EXPECT_EQ(row(4), (QStringList{"  装饰工程", "14.11", "14.17", "0.07", "0.48%"}));
}

} // namespace ktaxreformhostxvfb_test
