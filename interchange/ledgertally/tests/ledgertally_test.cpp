// The table-macro tool: the run on one generated pricing model and script-command model, its
// failures, the plug-ins of the extension list, the repair proxy, and the program run as a real
// process.
#include "kprofileini.h"
#include "kqsrepairproxy.h"
#include "ktbengineutils.h"
#include "ktestsupport.h"
#include "ledgertallyrun.h"
#include "tablemacrotoini.h"
#include "tallyextensions.h"
#include "tallyglobal.h"
#include "text/kgbkcodec.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <clocale>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo through argument-dependent lookup, so both overloads stand in the
// global namespace beside the Qt types; within the test namespace they would not be found for a
// failing comparison.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &s, std::ostream *os) { *os << '"' << s.join(QLatin1Char('|')).toStdString() << '"'; }

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ledgertally_test {

namespace {

const QString kModels = QStringLiteral(LEDGERTALLY_MODELS);
const QString kTestLibs = QStringLiteral(LEDGERTALLY_TESTLIBS);

// The counter makes each call's folder distinct, even for a repeated name: a first call with "run"
// ends in "/run-1/". The closing slash is part of the result, so callers append file names
// directly.
QString freshFolder(const QString &name)
{
    static int n = 0;
    const QString path = ktest::tempDir() + QStringLiteral("/%1-%2/").arg(name).arg(++n);
    QDir().mkpath(path);
    return path;
}

// A file that is missing or cannot be opened reads as empty, so a test that expects content fails
// on the comparison.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function that returns void, and it leaves only this helper: the calling test
// goes on with the failure recorded.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

// Splitting "a\r\nb\r\n" gives "a", "b" and an empty tail, which is dropped. A missing file gives
// an empty list in the same way.
QStringList lines(const QString &path)
{
    QStringList out = kgbk::decode(readBytes(path)).split(QStringLiteral("\r\n"));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A program folder holding the engine; the work folder is a sub-folder "work" with a link to it.
struct Folders {
    // Each path ends with a slash; work and data both lie below program.
    QString program, work, data;
};

Folders makeFolders(const char *name)
{
    Folders f;
    f.program = freshFolder(QLatin1String(name));
    f.work = f.program + QStringLiteral("work/");
    // The blank and the Chinese characters are there on purpose: the model, script and ini paths
    // of the tests all pass through this folder.
    f.data = f.program + QStringLiteral("价格 文件/");
    QDir().mkpath(f.work);
    QDir().mkpath(f.data);
    QFile::link(QStringLiteral(KTB_ENGINE_LIBRARY), f.work + QStringLiteral("libKTBEngine.so"));
    // The tests work on copies, since a run saves the script model back and the repair test
    // overwrites the pricing model; the files in kModels have to stay as they are for the other
    // tests.
    QFile::copy(kModels + QStringLiteral("/pricing.a.KTB"), f.data + QStringLiteral("pricing.a.KTB"));
    QFile::copy(kModels + QStringLiteral("/scripts.ktb"), f.data + QStringLiteral("scripts.ktb"));
    return f;
}

// The in-process runs use the folders as the program's own.
struct InProcess {
    explicit InProcess(const Folders &f)
    {
        // This comes before SetWorkFolder, which reads the program folder when it is called and
        // keeps the joined path.
        TGlobalInfo::SetProgramFolder(f.program);
        TGlobalInfo::Instance()->SetWorkFolder(QStringLiteral("work"));
    }
    ~InProcess()
    {
        // The plug-ins go first, because their "UnRegister" is called while the engine they share
        // is still loaded. The program folder is cleared last, so that the next test starts from
        // the default.
        UnloadExtensions();
        UnloadAllEngines();
        TGlobalInfo::SetProgramFolder(QString());
    }
};

// The script-command model's values, in record order.
QStringList scriptValues(const QString &file)
{
    // Loads the file anew, so the values are those the run saved to disk and not those of a model
    // it still holds in memory.
    KTBEnginePtr engine = adoptIntf(LoadKTBEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
    KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
    queryIntf<IKTBModelPersistent>(model.get(), IID_IKTBModelPersistent)->loadFromFile(file, false, 0);
    KTBTablePtr table = ktbf::tableByName(model.get(), QStringLiteral("DB"), QStringLiteral("ScriptCommand"));
    QStringList out;
    // Without a "ScriptCommand" table the loop does not start and the list stays empty.
    for (int i = 0; table && i < table->recordCount(); ++i)
        out << ktbf::recordAt(table.get(), i)->asString(QStringLiteral("value"));
    return out;
}

// The variant picks the probe's behaviour: "noregister" gives libtallyprobe_noregister.so in the
// test library folder.
QString probePlugin(const char *variant) { return kTestLibs + QStringLiteral("/libtallyprobe_%1.so").arg(QLatin1String(variant)); }

void writeExtensionList(const QString &workFolder, const QStringList &fileNames)
{
    // The names are encoded in GBK to agree with this declaration; otherwise a Chinese file name
    // in the list would be misread.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Extensions>\r\n";
    for (const QString &name : fileNames)
        xml += "  <Extension FileName=\"" + kgbk::encode(name) + "\"/>\r\n";
    writeBytes(workFolder + QStringLiteral("KXPExtension.xml"), xml + "</Extensions>\r\n");
}

} // namespace

TEST(LedgerTallyRun, MacrosRowsAndScripts)
{
    const Folders f = makeFolders("run");
    InProcess scope(f);
    const QString model = f.data + QStringLiteral("pricing.a.KTB");
    const QString scripts = f.data + QStringLiteral("scripts.ktb");
    // A line the run does not write stays.
    writeBytes(f.data + QStringLiteral("pricing.a.txt"), "[Other]\r\nkeep=1\r\n");
    // Collects and also rewrites the file at each line; the checks below read the lines from
    // memory.
    TRecordManager log(f.program + QStringLiteral("log.txt"), true, true);
    TTableMacroToIni run(&log);
    ASSERT_TRUE(run.Run(model, scripts)) << log.Lines().join(QLatin1Char('\n')).toStdString();

    // Only the last extension is replaced: "pricing.a.KTB" becomes "pricing.a.txt", not
    // "pricing.txt".
    EXPECT_EQ(TTableMacroToIni::IniFileName(model), f.data + QStringLiteral("pricing.a.txt"));
    const kprofile::ProfileIni ini(f.data + QStringLiteral("pricing.a.txt"));
    // The cases about the key field depend on each other: once a table without that field has
    // switched to its field 1, the tables after it are read by field 1 too.
    struct Case {
        const char *what;
        const char *key;
        const char *value; // null: not written
    } cases[] = {
        {"a sum macro, Chinese name", "总价", "938.2835"},
        {"a sum in capitals", "TotalQty", "5.5"},
        {"a macro without a sum is skipped", "BillCount", nullptr},
        {"a failing macro is logged and skipped", "Broken", nullptr},
        {"15 significant digits", "Fraction", "33.3333333333333"},
        {"a related row", "人工费", "1500.25"},
        {"a null value gives 0", "机械费", "0"},
        {"a table without the key field takes its field 1", "规费", "12.5"},
        {"and keeps it for the tables after; a text value that cannot be read as a number gives 0", "税金", "0"},
        {"so the old key field is not read any more", "TaxByCode", nullptr},
    };
    for (const Case &c : cases) {
        const QString key = QString::fromUtf8(c.key);
        // Presence is checked apart from the value, because a skipped macro must leave no key at
        // all, not an empty one.
        EXPECT_EQ(ini.hasKey(QStringLiteral("Summary"), key), c.value != nullptr) << c.what;
        if (c.value)
            EXPECT_EQ(ini.readString(QStringLiteral("Summary"), key), QString::fromUtf8(c.value)) << c.what;
    }
    // The seven cases with a value make up the whole section, so a row written by mistake would
    // show as an eighth key.
    EXPECT_EQ(ini.keys(QStringLiteral("Summary")).size(), 7) << "a row with an empty key is not written";
    EXPECT_EQ(ini.readString(QStringLiteral("Other"), QStringLiteral("keep")), QStringLiteral("1"));
    // Only the failing macro leaves a line; the macro skipped for having no sum leaves none.
    EXPECT_EQ(log.Lines(), QStringList({QStringLiteral("计算错误：Summary:CodeBrokenError")}));

    // The scripts: a value, a failing statement, an empty result, a record not valid, and a call
    // of a function no plug-in registered here. The model was saved back.
    EXPECT_EQ(scriptValues(scripts), QStringList({"300", "0", "0", "kept", "0"}));
}

TEST(LedgerTallyRun, NumbersIgnoreTheLocale)
{
    const QLocale saved;
    // Two settings could bring in a decimal comma, Qt's default locale and the C library's
    // LC_NUMERIC, so both are switched to German.
    QLocale::setDefault(QLocale(QLocale::German));
    // setlocale returns the name now in force, or null when this locale is not installed. The
    // result serves only as a sign that there is something to undo, and in the null case the test
    // covers Qt's locale alone.
    const char *old = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    EXPECT_EQ(TTableMacroToIni::FormatNumber(2.5), QStringLiteral("2.5"));
    // No grouping marks either: the seven digits before the point stay together.
    EXPECT_EQ(TTableMacroToIni::FormatNumber(1234567.125), QStringLiteral("1234567.125"));
    EXPECT_EQ(TTableMacroToIni::FormatNumber(1e21), QStringLiteral("1e+21"));
    if (old)
        std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(saved);
}

// A model without the "Summary" table is no failure: the run logs it and returns true. A model
// that does not load returns false.
TEST(LedgerTallyRun, FailuresOfTheRun)
{
    const Folders f = makeFolders("failures");
    InProcess scope(f);
    struct Case {
        const char *what;
        QByteArray model; // empty: the script-command model, which has no "Summary"
        bool ok;
        QStringList log;
    } cases[] = {
        {"a model without the table", QByteArray(), true, {QStringLiteral("表不存在：Summary")}},
        {"a model that cannot be loaded", QByteArray("no model at all"), false,
         {QStringLiteral("无法打开文件，请提供打开此文件的插件!")}},
    };
    for (const Case &c : cases) {
        const QString model = f.data + QStringLiteral("m.ktb");
        if (c.model.isEmpty())
            QFile::copy(kModels + QStringLiteral("/scripts.ktb"), model);
        else
            writeBytes(model, c.model);
        // Nothing is written until the destructor saves, so the test looks at the collected lines.
        TRecordManager log(f.program + QStringLiteral("log.txt"), true, false);
        TTableMacroToIni run(&log);
        EXPECT_EQ(run.Run(model, QString()), c.ok) << c.what;
        EXPECT_EQ(log.Lines(), c.log) << c.what;
        // QFile::copy does not overwrite an existing file, so the name has to be free again for
        // each round.
        QFile::remove(model);
    }
}

TEST(LedgerTallyExtensions, TheListAndItsPlugins)
{
    const Folders f = makeFolders("extensions");
    InProcess scope(f);
    QFile::copy(probePlugin("full"), f.work + QStringLiteral("probe.so"));
    QDir().mkpath(f.program + QStringLiteral("elsewhere"));
    QFile::copy(probePlugin("noregister"), f.program + QStringLiteral("elsewhere/kept.so"));
    // Each probe writes its calls beside its own library, so the two folders keep the two call
    // lists apart.
    const QString calls = f.work + QStringLiteral("probe-calls.txt");
    const QString keptCalls = f.program + QStringLiteral("elsewhere/probe-calls.txt");

    // A missing entry is passed over, an absolute path is taken as it is, other children and
    // entries without a file name are no plug-ins.
    writeBytes(f.work + QStringLiteral("KXPExtension.xml"),
               "<Extensions><Extension FileName=\"missing.so\"/><extension FileName=\"probe.so\"/><Other FileName=\"x\"/>"
               "<Extension/><Extension FileName=\"" + QFile::encodeName(f.program) + "elsewhere/kept.so\"/></Extensions>");
    QString error;
    ASSERT_TRUE(LoadExtensions(QStringLiteral("KXPExtension.xml"), &error)) << error.toStdString();
    // Two of the five children count: probe.so, though its element is spelled "extension" in lower
    // case, and the absolute kept.so.
    EXPECT_EQ(LoadedExtensionCount(), 2);
    EXPECT_EQ(readBytes(calls), QByteArray("Register\n"));
    EXPECT_EQ(readBytes(keptCalls), QByteArray("Loaded\n")) << "a plug-in without Register stays loaded";
    UnloadExtensions();
    EXPECT_EQ(readBytes(calls), QByteArray("Register\nUnRegister\n"));
    EXPECT_EQ(readBytes(keptCalls), QByteArray("Loaded\nFreed\n")) << "and is freed at the end";
    EXPECT_EQ(LoadedExtensionCount(), 0);

    struct Case {
        const char *what;
        QByteArray list;
        // A part of the message is enough, since the rest can hold the parser's or the plug-in's
        // own words.
        const char *error;
    } cases[] = {
        {"an unreadable list", "<Extensions><Extension FileName=\"a.so\"", "XML"},
        {"a relative entry that leaves the work folder", "<E><Extension FileName=\"../elsewhere/kept.so\"/></E>", "不在工作文件夹内"},
        {"a Register that raises", "<E><Extension FileName=\"raise.so\"/></E>", "注册失败"},
    };
    QFile::copy(probePlugin("raise"), f.work + QStringLiteral("raise.so"));
    for (const Case &c : cases) {
        // UnloadExtensions frees the singleton at the end of each round and the work folder goes
        // with it, so it has to be set again before the next load.
        TGlobalInfo::Instance()->SetWorkFolder(QStringLiteral("work"));
        writeBytes(f.work + QStringLiteral("KXPExtension.xml"), c.list);
        error.clear();
        EXPECT_FALSE(LoadExtensions(QStringLiteral("KXPExtension.xml"), &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.error))) << c.what << ": " << error.toStdString();
        // Needed after a failed load as well, because libraries loaded before the failure stay
        // listed.
        UnloadExtensions();
    }
    TGlobalInfo::Instance()->SetWorkFolder(QStringLiteral("work"));
    QFile::remove(f.work + QStringLiteral("KXPExtension.xml"));
    // A missing list counts as an empty one, unlike a list that is there but cannot be parsed. The
    // call also leaves out the error argument, so it runs with the null default.
    EXPECT_TRUE(LoadExtensions(QStringLiteral("KXPExtension.xml"))) << "no list, no plug-ins";
    EXPECT_EQ(LoadedExtensionCount(), 0);
}

TEST(LedgerTallyExtensions, TheWorkFolderStaysInsideTheProgramFolder)
{
    // Given without a slash to show that one is added. The folder need not exist, since
    // SetWorkFolder works on the text of the path alone.
    TGlobalInfo::SetProgramFolder(QStringLiteral("/opt/tally"));
    struct Case {
        const char *argument;
        const char *folder; // null: refused
    } cases[] = {
        {"", "/opt/tally/"},           {"work", "/opt/tally/work/"},   {"a\\b", "/opt/tally/a/b/"},
        {"工作 目录/", "/opt/tally/工作 目录/"}, {"/etc", nullptr},          {"..", nullptr},
        {"a/../../b", nullptr},        {"a\\..\\..", nullptr},
    };
    for (const Case &c : cases) {
        // A local object, so the singleton and its work folder are not touched.
        TGlobalInfo info;
        const QString argument = QString::fromUtf8(c.argument);
        if (c.folder) {
            info.SetWorkFolder(argument);
            EXPECT_EQ(info.WorkFolder(), QString::fromUtf8(c.folder)) << c.argument;
        } else {
            // "a/../../b" is refused for holding a ".." step at all; the path is not resolved
            // first, so "a/.." would be refused too.
            EXPECT_THROW(info.SetWorkFolder(argument), ELedgerTally) << c.argument;
        }
    }
    // The cached folder is static and would otherwise be seen by the tests that follow in this
    // process.
    TGlobalInfo::SetProgramFolder(QString());
}

TEST(LedgerTallyRepair, TheLibraryAndItsService)
{
    // The cases follow the steps of loading: the file exists, it loads as a library, it has the
    // entry point, it hands out a service object. Each one passes the steps before its own and
    // fails at its own.
    struct Case {
        const char *what;
        QString library;
        const char *message;
    } cases[] = {
        {"no file", kTestLibs + QStringLiteral("/none.so"), "没有找到程序库文件！"},
        {"no library", QStringLiteral(LEDGERTALLY_MODELS "/scripts.ktb"), "加载程序库异常，请重装相关产品然后再试，异常信息："},
        {"no entry point", kTestLibs + QStringLiteral("/libkqsprovider_noentry.so"), "加载程序库异常：没有找到入口点，请重装相关产品然后再试！"},
        {"no service object", kTestLibs + QStringLiteral("/libkqsprovider_noservice.so"), "加载程序库异常：没有找到服务对象，请重装相关产品然后再试！"},
    };
    for (const Case &c : cases) {
        try {
            TKQSFileRepair repair(c.library);
            // Reached only when the constructor did not throw.
            ADD_FAILURE() << c.what;
        } catch (const EKQSFileRepair &e) {
            // Only the start is compared, because the message for a file that is no library goes
            // on with the loader's own text.
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << c.what << ": " << e.message().toStdString();
        }
    }

    const QString folder = freshFolder("repair");
    // The provider writes repair-calls.txt beside itself, so it runs from a copy in a fresh
    // folder.
    QFile::copy(kTestLibs + QStringLiteral("/libkqsprovider_full.so"), folder + QStringLiteral("provider.so"));
    {
        // The inner block ends the proxy before the call list is read; "Released" and
        // "DllUninitialize" are written only as it is destroyed.
        TKQSFileRepair repair(folder + QStringLiteral("provider.so"));
        EXPECT_TRUE(repair.Connect(QStringLiteral("127.0.0.1:1"), QString()));
        QByteArray bytes("DAMAGED:model bytes");
        TBytesStreamAdapter *stream = new TBytesStreamAdapter(&bytes);
        // True means damaged. The probe goes by the prefix "DAMAGED:", and after the repair has
        // cut those eight characters the same call gives false.
        EXPECT_TRUE(repair.CheckFile(QStringLiteral("/p/m.KTB"), stream));
        EXPECT_TRUE(repair.Repair(QStringLiteral("/p/m.KTB"), stream));
        EXPECT_FALSE(repair.CheckFile(QStringLiteral("/p/m.KTB"), stream));
        // The adapter is given back through Release, not delete, and only after the last call that
        // uses it.
        stream->Release();
        EXPECT_EQ(bytes, QByteArray("model bytes")) << "the repair writes into the caller's bytes";
    }
    // The list holds the bare file name, "m.KTB" for "/p/m.KTB", and says only whether an endpoint
    // and a client were given, not their values.
    EXPECT_EQ(readBytes(folder + QStringLiteral("repair-calls.txt")),
              QByteArray("DllInitialize\nConnect with endpoint without client\nCheckFile m.KTB damaged\nRepair m.KTB\n"
                         "CheckFile m.KTB sound\nReleased\nDllUninitialize\n"));
}

// ---- the program as a process ----

namespace {

struct Program {
    Folders f;
    QString exe;
};

// The program is copied into the fresh folder so that this becomes its own folder, where it finds
// "work" and writes "Temp/executeInfo.txt".
Program installProgram(const char *name)
{
    Program p{makeFolders(name), QString()};
    p.exe = p.f.program + QStringLiteral("LedgerTally");
    QFile::copy(QStringLiteral(LEDGERTALLY_PROGRAM), p.exe);
    return p;
}

int runProgram(const Program &p, const QStringList &arguments)
{
    QProcess process;
    process.setProgram(p.exe);
    process.setArguments(arguments);
    // Lets a case name its model by a relative path such as "pricing.a.KTB".
    process.setWorkingDirectory(p.f.data);
    process.start();
    // The negative results lie outside the exit codes 0 to 255, so no expected code can match
    // them: -1000 for a program that did not start or finish in time, -2000 for one that crashed.
    if (!process.waitForFinished(ktest::kEventWaitMs))
        return -1000;
    if (process.exitStatus() != QProcess::NormalExit)
        return -2000;
    return process.exitCode();
}

QStringList logLines(const Program &p) { return lines(p.f.program + QStringLiteral("Temp/executeInfo.txt")); }

} // namespace

TEST(LedgerTallyEndToEnd, PricingModelScriptsAndPlugin)
{
    const Program p = installProgram("e2e");
    QFile::copy(probePlugin("full"), p.f.work + QStringLiteral("libtallyprobe.so"));
    // The second entry names a file that does not exist; the run must pass over it and still end
    // with 0.
    writeExtensionList(p.f.work, {QStringLiteral("libtallyprobe.so"), QStringLiteral("没有的插件.so")});
    const QString model = p.f.data + QStringLiteral("pricing.a.KTB");
    const QString scripts = p.f.data + QStringLiteral("scripts.ktb");

    EXPECT_EQ(runProgram(p, {QStringLiteral("work"), model, scripts}), 0);
    // Exactly two lines: the missing plug-in is not mentioned in the log.
    EXPECT_EQ(logLines(p), QStringList({QStringLiteral("收到消息a:") + model, QStringLiteral("计算错误：Summary:CodeBrokenError")}));

    // An independent reader of the ini file.
    const char *script =
        "import configparser, sys\n"
        "c = configparser.ConfigParser(interpolation=None)\n"
        "c.optionxform = str\n"
        "c.read(sys.argv[1], encoding='gbk')\n"
        "for k in sorted(c['Summary']): print(k + '=' + c['Summary'][k])\n";
    QProcess python;
    python.start(QStringLiteral(KTB_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(script), p.f.data + QStringLiteral("pricing.a.txt")});
    ASSERT_TRUE(python.waitForFinished(ktest::kEventWaitMs));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QStringList read = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Python sorts by code point, so the Latin keys come first and the Chinese ones follow in the
    // order of their Unicode values.
    EXPECT_EQ(read, QStringList({"Fraction=33.3333333333333", "TotalQty=5.5", "人工费=1500.25", "总价=938.2835", "机械费=0", "税金=0",
                                 "规费=12.5"}));

    // The script calling the plug-in's function ran (its value is the first bill's quantity).
    EXPECT_EQ(scriptValues(scripts), QStringList({"300", "0", "0", "kept", "2"}));
    // One pair of calls over the whole life of the process shows that the program unloads its
    // plug-ins before it ends.
    EXPECT_EQ(readBytes(p.f.work + QStringLiteral("probe-calls.txt")), QByteArray("Register\nUnRegister\n"));
}

TEST(LedgerTallyEndToEnd, ArgumentsAndExitCodes)
{
    const Program p = installProgram("args");
    const QString model = p.f.data + QStringLiteral("pricing.a.KTB");
    // Three exit codes are told apart: 0 for a finished run, 1 for a missing or unloadable model,
    // 255 for a refused work folder.
    struct Case {
        const char *what;
        QStringList arguments;
        int exitCode;
        QStringList log; // lines the log starts with
    } cases[] = {
        {"no arguments", {}, 1, {QStringLiteral("收到消息a:"), QStringLiteral("文件不存在：")}},
        {"a model file that is missing", {QStringLiteral("work"), p.f.data + QStringLiteral("无.KTB")}, 1,
         {QStringLiteral("收到消息a:") + p.f.data + QStringLiteral("无.KTB"), QStringLiteral("文件不存在：") + p.f.data + QStringLiteral("无.KTB")}},
        {"an absolute work folder", {QStringLiteral("/tmp"), model}, 255, {QStringLiteral("解析失败:")}},
        {"a work folder above the program", {QStringLiteral("work/../.."), model}, 255, {QStringLiteral("解析失败:")}},
        {"a model that cannot be loaded", {QStringLiteral("work"), p.f.data + QStringLiteral("scripts.txt")}, 1,
         {QStringLiteral("收到消息a:") + p.f.data + QStringLiteral("scripts.txt"), QStringLiteral("无法打开文件，请提供打开此文件的插件!")}},
        {"a relative model file and no script file", {QStringLiteral("work"), QStringLiteral("pricing.a.KTB"), QString()}, 0,
         {QStringLiteral("收到消息a:pricing.a.KTB")}},
    };
    // The file exists but holds no model, so its case gets past the check for a missing file and
    // fails at loading.
    writeBytes(p.f.data + QStringLiteral("scripts.txt"), "not a model");
    for (const Case &c : cases) {
        // Without this, a run that wrote no log would be judged by the log of the run before it.
        QFile::remove(p.f.program + QStringLiteral("Temp/executeInfo.txt"));
        EXPECT_EQ(runProgram(p, c.arguments), c.exitCode) << c.what;
        const QStringList log = logLines(p);
        // Stops the test when the log is too short, since the loop below indexes it by the
        // expected lines.
        ASSERT_GE(log.size(), c.log.size()) << c.what;
        for (int i = 0; i < c.log.size(); ++i)
            EXPECT_TRUE(log[i].startsWith(c.log[i])) << c.what << ": " << log[i].toStdString();
        // The prefix alone would already satisfy the comparison above, so this asks for some text
        // after it.
        if (c.exitCode == 255)
            EXPECT_GT(log.first().size(), QStringLiteral("解析失败:").size()) << c.what << ": the reason is given";
    }

    // An extension list that cannot be read, and a plug-in whose Register raises.
    QFile::copy(probePlugin("raise"), p.f.work + QStringLiteral("raise.so"));
    // The first list breaks off in the middle of an element and cannot be parsed; the second is
    // well formed, and it is its plug-in that fails.
    for (const QByteArray &list : {QByteArray("<Extensions><Extension"), QByteArray("<E><Extension FileName=\"raise.so\"/></E>")}) {
        writeBytes(p.f.work + QStringLiteral("KXPExtension.xml"), list);
        QFile::remove(p.f.program + QStringLiteral("Temp/executeInfo.txt"));
        EXPECT_EQ(runProgram(p, {QStringLiteral("work"), model}), 1) << list.constData();
        const QStringList log = logLines(p);
        // A single line means that the program stopped before the "收到消息a:" line, so the extensions
        // are loaded ahead of any work on the model.
        ASSERT_EQ(log.size(), 1) << list.constData();
        EXPECT_TRUE(log[0].startsWith(QStringLiteral("扩展加载失败："))) << log[0].toStdString();
    }
}

TEST(LedgerTallyEndToEnd, RepairProxy)
{
    const Program p = installProgram("repair");
    const QString model = p.f.data + QStringLiteral("pricing.a.KTB");
    // The argument is built before writeBytes opens the file, so the old content is read in full
    // before it is cut to nothing.
    writeBytes(model, "DAMAGED:" + readBytes(model));
    // The other end-to-end tests succeed without this library, so the repair step is used only
    // where the library lies beside the program.
    QFile::copy(kTestLibs + QStringLiteral("/libkqsprovider_full.so"), p.f.program + QStringLiteral("libKQSRepairProxy.so"));
    writeBytes(p.f.program + QStringLiteral("LedgerTally.ini"), "[RepairService]\r\nEndpoint=127.0.0.1:9\r\nClientID={00000000-0000-0000-0000-000000000001}\r\n");

    EXPECT_EQ(runProgram(p, {QStringLiteral("work"), model}), 0);
    EXPECT_EQ(logLines(p), QStringList({QStringLiteral("收到消息a:") + model, QStringLiteral("计算错误：Summary:CodeBrokenError")}));
    EXPECT_TRUE(kprofile::ProfileIni(p.f.data + QStringLiteral("pricing.a.txt")).hasKey(QStringLiteral("Summary"), QStringLiteral("总价")));
    // One CheckFile and one Repair: unlike the direct test above, the program does not check the
    // file a second time.
    EXPECT_EQ(readBytes(p.f.program + QStringLiteral("repair-calls.txt")),
              QByteArray("DllInitialize\nConnect with endpoint with client\nCheckFile pricing.a.KTB damaged\nRepair pricing.a.KTB\n"
                         "Released\nDllUninitialize\n"));
    EXPECT_FALSE(readBytes(p.f.program + QStringLiteral("Temp/executeInfo.txt")).contains("127.0.0.1")) << "settings are never logged";

    // A library without its entry point ends the program before the work.
    QFile::remove(p.f.program + QStringLiteral("libKQSRepairProxy.so"));
    // The earlier library had to be removed first, as the copy would not replace it.
    QFile::copy(kTestLibs + QStringLiteral("/libkqsprovider_noentry.so"), p.f.program + QStringLiteral("libKQSRepairProxy.so"));
    EXPECT_EQ(runProgram(p, {QStringLiteral("work"), model}), 255);
    // The log has no "收到消息a:" line, so the library is loaded before the model is looked at.
    EXPECT_EQ(logLines(p), QStringList({QStringLiteral("解析失败:加载程序库异常：没有找到入口点，请重装相关产品然后再试！")}));
}

} // namespace ledgertally_test
