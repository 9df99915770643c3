// The table-macro tool as a user's tool runs it with the real plug-in: the program copied into a
// program folder of its own, whose work folder links the engine, one build of the plug-in and an
// extension list naming it; it opens the generated pricing model, whose fields call the plug-in,
// writes the model's sum macros to its ini file and runs the scripts of the script-command model.
#include "kce4testengine.h"
#include "ktestsupport.h"
#include "ktbmodelinterfaces.h"
#include "text/kgbkcodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

inline void PrintTo(const QStringList &s, std::ostream *os) { *os << '"' << s.join(QLatin1Char('|')).toStdString() << '"'; }

namespace kce4ledgertallyendtoend_test {

using namespace kce4test;

const QString kFixtures = QStringLiteral(KMX_BUILD_DIR "/fixtures/plugin/");

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The program folder: LedgerTally itself, "work" with the engine, the plug-in and the list, and a
// data folder with copies of the two models (the run saves the script-command model back).
struct ProgramFolder {
    QTemporaryDir root;
    QString program, work, data;

    explicit ProgramFolder(const char *pluginFolder)
    {
        program = root.path() + QStringLiteral("/");
        work = program + QStringLiteral("work/");
        data = program + QStringLiteral("数据 文件/");
        QDir().mkpath(work);
        QDir().mkpath(data);
        QFile::copy(QStringLiteral(LEDGERTALLY_PROGRAM), program + QStringLiteral("LedgerTally"));
        QFile::link(QStringLiteral(KTB_ENGINE_LIBRARY), work + QStringLiteral("libKTBEngine.so"));
        QFile::link(QStringLiteral(KCE4_BIN_DIR "%1/libKCE4.CustomFunctions.so").arg(QLatin1String(pluginFolder)),
                    work + QStringLiteral("libKCE4.CustomFunctions.so"));
        writeAll(work + QStringLiteral("KXPExtension.xml"),
                 "<?xml version=\"1.0\" encoding=\"GBK\"?>\r\n<Extensions>\r\n"
                 "  <Extension FileName=\"libKCE4.CustomFunctions.so\"/>\r\n</Extensions>\r\n");
        QFile::copy(kFixtures + QStringLiteral("tally.KTB"), model());
        QFile::copy(kFixtures + QStringLiteral("tallyscripts.ktb"), scripts());
    }
    QString model() const { return data + QStringLiteral("tally.KTB"); }
    QString scripts() const { return data + QStringLiteral("tallyscripts.ktb"); }
    QString ini() const { return data + QStringLiteral("tally.txt"); }

    // The exit code, or a negative figure when the program did not end by itself.
    int run() const
    {
        QProcess process;
        process.setProgram(program + QStringLiteral("LedgerTally"));
        process.setArguments({QStringLiteral("work"), model(), scripts()});
        process.setWorkingDirectory(data);
        process.start();
        if (!process.waitForFinished(ktest::kEventWaitMs))
            return -1000;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2000;
    }

    QStringList logLines() const
    {
        return kgbk::decode(readAll(program + QStringLiteral("Temp/executeInfo.txt")))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
};

// The "value" of each script, in record order, as the run saved them.
QStringList savedValues(const QString &file)
{
    TIntf<IKTBModel> model = TIntf<IKTBModel>::Adopt(dataEngine()->createModel(false, nullptr));
    void *p = nullptr;
    model->QueryInterface(IID_IKTBModelPersistent, &p);
    TIntf<IKTBModelPersistent>::Adopt(static_cast<IKTBModelPersistent *>(p))->loadFromFile(file);
    TIntf<IKTBTable> table =
        TIntf<IKTBTable>::Adopt(model->findTable(QStringLiteral("DB"), QStringLiteral("ScriptCommand")));
    QStringList out;
    for (int i = 0; table && i < table->recordCount(); ++i)
        out << TIntf<IKTBRecord>::Adopt(table->records(i))->asString(QStringLiteral("value"));
    return out;
}

// The ini file through python3's own reader, as GBK, one "key=value" a line in key order.
QStringList iniThroughConfigParser(const QString &file, QString *error)
{
    const char *script = "import configparser, sys\n"
                         "c = configparser.ConfigParser(interpolation=None)\n"
                         "c.optionxform = str\n"
                         "c.read(sys.argv[1], encoding='gbk')\n"
                         "for k in sorted(c['Summary']): print(k + '=' + c['Summary'][k])\n";
    QProcess python;
    python.start(QStringLiteral(KTB_PYTHON3), {QStringLiteral("-c"), QString::fromLatin1(script), file});
    if (!python.waitForFinished(ktest::kEventWaitMs) || python.exitCode() != 0) {
        *error = QString::fromUtf8(python.readAllStandardError());
        return {};
    }
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(PluginLedgerTallyEndToEnd, EachBuildRunsThePricingScriptsAndWritesTheMacroSums)
{
    // Code 100 of the material line (2 x 3.3333 to three decimals); codes 101 and 901 of the
    // labour item's unit price (0.5 x 80, and the labour usage); cost 2 of the bid leaf (10 x 3);
    // the labour of the two additional costs (10% of 1000, then of 1100); EXW 100 priced CIF; the
    // French words of 12.5 euros, matched; the cycle 100 x 0.1 / 0.9; the safety fee on 30000
    // between 1 and 5 ten-thousands at 2%.
    const QStringList common = {"6.667", "40", "0.5", "30", "100", "110", "133.32", "1", "11.111", "400"};
    const struct {
        const char *build;
        const char *folder;
        // Code 100 of the material line priced by the Shanxi variant, "0" where that name is not
        // registered. The query language hands a function outside the engine plain values, so
        // the script has the line's own record evaluate the call, which passes the field itself.
        const char *shanXi;
    } builds[] = {
        {"multi-region", "", "6.667"},
        {"early", "/plugin-early", "0"},
        {"Gansu VAT", "/plugin-gansuvat", "6.667"},
    };
    for (const auto &b : builds) {
        SCOPED_TRACE(b.build);
        ProgramFolder folder(b.folder);
        ASSERT_TRUE(folder.root.isValid());
        EXPECT_EQ(folder.run(), 0);
        EXPECT_EQ(folder.logLines(), QStringList({QStringLiteral("收到消息a:") + folder.model()}));
        EXPECT_EQ(savedValues(folder.scripts()), common + QStringList({QString::fromLatin1(b.shanXi)}));
        // The quotes' stored figures summed: 100 and 50 priced CIF; their cycles, which stop at the
        // first step below 0.001 (11.111 and 5.555); the safety fees on 30000 and 60000. A count
        // is no sum and is left out.
        QString error;
        EXPECT_EQ(iniThroughConfigParser(folder.ini(), &error),
                  QStringList({"Cycle=16.666", "HSE=1200", QStringLiteral("外贸价=199.98")}))
            << error.toStdString();
    }
}

} // namespace kce4ledgertallyendtoend_test
