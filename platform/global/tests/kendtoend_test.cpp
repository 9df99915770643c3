// The library as the main program uses it: its configuration read, jobs registered from two
// threads, a model file loaded, a name enciphered and restored, the network checked.
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kglobaltest.h"

#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <thread>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kendtoend_test {

namespace {

// Database "BusinessDB" with table "BidNode" (BidNodeID key, NodeName, NodeType), three rows.
void writeModel(const QString &path)
{
    KTBModel model = ktbEngine().createModel(false);
    IKTBModel *m = model.intf();
    m->setMode(mDesign);
    IKTBDatabase *db = m->New(QStringLiteral("BusinessDB"), QString());
    m->add(db);
    IKTBTables *tables = db->tables();
    IKTBTable *table = tables->New(tkNormalTable);
    table->setName(QStringLiteral("BidNode"));
    IKTBTableSchema *schema = table->tableSchema();
    IKTBFieldSchemas *fields = schema->fieldSchemas();
    schema->Release();
    const struct {
        const char *name;
        int kind;
        int type;
    } defs[] = {{"BidNodeID", fkPrimaryKey, dtLongInt}, {"NodeName", fkNormalData, dtString}, {"NodeType", fkNormalData, dtLongInt}};
    for (const auto &d : defs) {
        IKTBFieldSchema *f = fields->add(d.kind);
        f->setFieldName(QString::fromLatin1(d.name));
        f->setDataType(d.type);
        f->Release();
    }
    fields->Release();
    tables->add(table);
    table->Release();
    tables->Release();
    db->Release();
    m->setMode(mOperating);
    const KTBTable bid = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    for (const char *name : {"工程", "单项A", "单项B"}) {
        KTBRecord rec = bid.newRecord();
        rec.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(name));
        rec.setAsInteger(QStringLiteral("NodeType"), 2);
        bid.append(rec);
    }
    KTBModelPersistent(model).saveAs(path, ffBinary2);
}

} // namespace

TEST(GlobalEndToEnd, SettingsJobsModelCipherAndNetwork)
{
    const QString config = kgt::freshConfig("endtoend");
    kglobal::forgetCipherKey();

    // The configuration file the environment names, with our account group.
    const QString file = config + QStringLiteral("/run/config.ini");
    QDir().mkpath(config + QStringLiteral("/run"));
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("Account/ServiceUrl"), QStringLiteral("http://127.0.0.1:7001/acct/"));
        ini.setValue(QStringLiteral("Account/ClientSecret"), QStringLiteral("s3cret"));
    }
    qputenv("KMX_CONFIG_FILE", file.toUtf8());
    getPathOrFileName();
    qunsetenv("KMX_CONFIG_FILE");
    EXPECT_EQ(g_strConfigFileName, file);
    EXPECT_EQ(g_strAppPath, QCoreApplication::applicationDirPath());
    EXPECT_EQ(g_strAccountServiceUrl, QStringLiteral("http://127.0.0.1:7001/acct"));
    EXPECT_EQ(g_strSSOBaseUrl, QStringLiteral("http://127.0.0.1:7001/acct/oauth/token"));
    EXPECT_EQ(g_strClientSecret, QStringLiteral("s3cret"));
    EXPECT_EQ(g_strClientKey, QStringLiteral("kmx-client"));
    g_strLogPathFileName = config + QStringLiteral("/log.txt");

    // Two job threads register their jobs and work folders while the GUI thread reads.
    auto job = [](const QString &uuid) {
        g_mapTempDir.insert(uuid, kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculate/") + uuid + QLatin1Char('/')));
        g_mapCurKCE5FileNames.insert(uuid, QStringLiteral("/data/") + uuid + QStringLiteral(".KCE5"));
    };
    const QString u1 = setCommonUuid();
    const QString u2 = setCommonUuid();
    std::thread t1(job, u1);
    std::thread t2(job, u2);
    t1.join();
    t2.join();
    EXPECT_EQ(g_mapTempDir.count(), 2);
    EXPECT_TRUE(g_mapTempDir.value(u1).startsWith(kglobal::kmxCalculateDir()));
    EXPECT_EQ(g_mapCurKCE5FileNames.keys().size(), 2);

    // A model file the engine wrote opens into a new model with its tables.
    const QString modelFile = kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculate/") + u1 + QStringLiteral("/KCE_1.KTB"));
    QDir().mkpath(QFileInfo(modelFile).path());
    writeModel(modelFile);
    KTBModel model;
    ASSERT_TRUE(getKTBModel(model, modelFile));
    const KTBTable bid = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    ASSERT_FALSE(bid.isNull());
    EXPECT_EQ(bid.recordCount(), 3);
    EXPECT_EQ(bid.records(1).asString(QStringLiteral("NodeName")), QStringLiteral("单项A"));
    KTBModel again;
    EXPECT_TRUE(getKTBModel1(again, modelFile, true));
    EXPECT_FALSE(again == model);

    // A missing and a truncated file: false, a null model, and the reason in the log.
    QFile whole(modelFile);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    const QString cut = modelFile + QStringLiteral(".cut");
    QFile truncated(cut);
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    truncated.write(bytes.left(bytes.size() / 2));
    truncated.close();
    KTBModel failed = model;
    EXPECT_FALSE(getKTBModel(failed, cut));
    EXPECT_TRUE(failed.isNull());
    EXPECT_FALSE(getKTBModel(failed, modelFile + QStringLiteral(".none")));
    const QStringList log = readTxtFile(g_strLogPathFileName);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].contains(cut + QStringLiteral(": "))) << log[0].toStdString();
    EXPECT_GT(log[0].size(), log[0].indexOf(cut) + cut.size() + 2);
    EXPECT_TRUE(log[1].contains(QStringLiteral("no such file")));

    // The configuration reader's round trip of a remembered name.
    const QString stored = aesEncrypt(QStringLiteral("张三"), true);
    {
        QSettings ini(file, QSettings::IniFormat);
        ini.setValue(QStringLiteral("UserInfo/UserName"), stored);
    }
    QSettings ini(file, QSettings::IniFormat);
    EXPECT_EQ(aesEncrypt(ini.value(QStringLiteral("UserInfo/UserName")).toString(), false), QStringLiteral("张三"));
    EXPECT_FALSE(readAllTxtFile(file).contains(QStringLiteral("张三")));

    // The network check against a loopback listener, then after it closed.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    g_strCheckNetUrl = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    EXPECT_TRUE(kglobal::checkNetNow());
    EXPECT_TRUE(isNetOK());
    server.close();
    EXPECT_FALSE(kglobal::checkNetNow());
    EXPECT_FALSE(isNetOK());
    kglobal::stopNetCheck();

    EXPECT_TRUE(DeleteTempDir(QStringLiteral("C:/KMXCalculate/")));
    EXPECT_FALSE(QFile::exists(modelFile));
    g_mapTempDir.clear();
    g_mapCurKCE5FileNames.clear();
    g_strLogPathFileName.clear();
}

} // namespace kendtoend_test
