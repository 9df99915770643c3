// The pricing-file processor over the generated pricing files: what each container gives the
// job data, the error types, the safe unpacking and the slots that belong to other jobs.
#include "kpricingtest.h"

#include "process/kdokce5file.h"
#include "process/kworkfolders.h"

#include "archive/karchivelimits.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktestsupport.h"
#include "kwebservicestandin.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kprocessor_test {

namespace {

using namespace kpricing;

struct Opened {
    std::unique_ptr<KDoKCE5File> worker;
    KThreadData *data = nullptr;
    QList<int> errors;
    QStringList errorFiles;
    int quits = 0, fileDataOk = 0;
    QList<int> percents;
    ~Opened()
    {
        const QString uuid = worker ? worker->uuid() : QString();
        worker.reset();
        QCoreApplication::processEvents();
        // The upload-flag checker goes with the worker through deleteLater.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!uuid.isEmpty()) {
            g_pMapThreadData->remove(uuid);
            g_mapTempDir.remove(uuid);
            delete data;
        }
    }
};

class PricingProcessor : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        kpt::app();
        standin = new KWebServiceStandin;
        ASSERT_TRUE(standin->start());
        g_strServerUrl = standin->productUrl();
        g_mapProjCity.insert(QStringLiteral("sd"), QString::fromUtf8(kProvince));
    }
    static void TearDownTestSuite()
    {
        delete standin;
        standin = nullptr;
        g_mapProjCity.clear();
    }
    void open(Opened &o, const QStringList &files)
    {
        o.worker = std::make_unique<KDoKCE5File>(files);
        o.data = g_pMapThreadData->value(o.worker->uuid());
        QObject::connect(o.worker.get(), &KDoKCE5File::sig_error, [&o](const QString &, const QString &file, int type) {
            o.errors.append(type);
            o.errorFiles.append(file);
        });
        QObject::connect(o.worker.get(), &KDoKCE5File::sig_quit, [&o](const QString &) { ++o.quits; });
        QObject::connect(o.worker.get(), &KDoKCE5File::sig_getFileDataOK, [&o](const QString &) { ++o.fileDataOk; });
        QObject::connect(o.worker.get(), &KDoKCE5File::sig_sendCalStepNum,
                         [&o](const QString &, int step, int p) { if (step == 0) o.percents.append(p); });
        o.worker->slot_openKCE5File();
    }
    static KWebServiceStandin *standin;
};
KWebServiceStandin *PricingProcessor::standin = nullptr;

const KKCEFileData *onlyFile(const Opened &o)
{
    EXPECT_EQ(o.data->fileDatas.size(), 1);
    return o.data->fileDatas.isEmpty() ? nullptr : o.data->fileDatas.cbegin().value();
}

TEST_F(PricingProcessor, TheCasesOfTheGeneratedFiles)
{
    {
        SCOPED_TRACE("no files");
        Opened o;
        open(o, {});
        EXPECT_TRUE(o.errors.isEmpty());
        EXPECT_EQ(o.fileDataOk, 1);
        EXPECT_EQ(o.percents, QList<int>{0});
        EXPECT_TRUE(o.data->matchResult->filetype.isEmpty());
    }
    {
        SCOPED_TRACE("sample.KCE5");
        Opened o;
        open(o, {kpt::fixture(kSample)});
        EXPECT_TRUE(o.errors.isEmpty());
        EXPECT_EQ(o.fileDataOk, 1);
        const KKCEFileData *f = onlyFile(o);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fileKind, 2);
        EXPECT_EQ(f->bidNodes.size(), 4);
        for (const char *id : {kProjectNodeId, kBuildingNodeId, kUnitANodeId, kUnitBNodeId})
            EXPECT_TRUE(f->bidNodes.contains(QString::fromUtf8(id))) << id;
        EXPECT_EQ(f->bidNodes.value(QString::fromUtf8(kUnitANodeId))->recordId, kUnitARecordId);
        EXPECT_EQ(f->bidNodes.value(QString::fromUtf8(kProjectNodeId))->parentId, -1);
        EXPECT_EQ(f->buildArea, kBuildArea);
        EXPECT_EQ(f->valuationType, 0);
        EXPECT_EQ(f->region, QString::fromUtf8(kProvince));
        EXPECT_EQ(f->projectName, QString::fromUtf8(kProjectName));
        EXPECT_EQ(f->fileName, QStringLiteral("sample.KCE5"));
        EXPECT_EQ(o.data->matchResult->filetype, QStringLiteral("KCE5"));
        ASSERT_EQ(o.worker->modelPaths().size(), 1);
        EXPECT_TRUE(o.worker->modelPaths().first().endsWith(QStringLiteral("/0/Bid.KTB")));
        EXPECT_TRUE(o.worker->modelPaths().first().startsWith(kglobal::kmxCalculateDir()));
        EXPECT_TRUE(QFileInfo::exists(kce5::fileWorkFolder(o.worker->tempDir(), 0) + QStringLiteral("KCE_1004.KTB")));
        EXPECT_EQ(o.percents.first(), 0);
        EXPECT_TRUE(std::is_sorted(o.percents.begin(), o.percents.end()));
    }
    {
        SCOPED_TRACE("sample-single.KCE5");
        Opened o;
        open(o, {kpt::fixture(kSampleSingle)});
        const KKCEFileData *f = onlyFile(o);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fileKind, 1);
        EXPECT_EQ(f->buildArea, kSingleBuildArea);
        ASSERT_EQ(f->bidNodes.size(), 1);
        EXPECT_EQ(f->bidNodes.cbegin().value()->nodeName, QString::fromUtf8(kSingleName));
        EXPECT_EQ(f->bidNodes.cbegin().value()->nodeType, 2);
    }
    {
        SCOPED_TRACE("sample.KCE4");
        Opened o;
        open(o, {kpt::fixture(kKind4)});
        EXPECT_TRUE(o.errors.isEmpty());
        const KKCEFileData *f = onlyFile(o);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fileKind, 1);
        EXPECT_TRUE(o.worker->modelPaths().value(0).endsWith(QStringLiteral("/A.KTB")));
        const QString folder = kce5::fileWorkFolder(o.worker->tempDir(), 0);
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("CONFIG.KTB")));
        EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("B.KTB")));
    }
    struct Failure {
        QStringList files;
        int type;
        int fileIndex; // the file named in the error
    } failures[] = {
        {{kpt::fixture(kNoKtbFiles)}, 2, 0},
        {{kpt::fixture(kCorruptBid)}, 20, 0},
        {{kpt::fixture(kCut)}, 16, 0},
        {{kpt::fixture(kHuge)}, 16, 0},
        {{kpt::fixture(kSample), kpt::fixture(kSampleNorm)}, 4, 1},
    };
    for (const Failure &f : failures) {
        SCOPED_TRACE(qPrintable(f.files.last()));
        Opened o;
        open(o, f.files);
        EXPECT_EQ(o.errors, QList<int>{f.type}) << "reported once";
        EXPECT_EQ(o.quits, 1);
        EXPECT_EQ(o.fileDataOk, 0);
        EXPECT_EQ(o.errorFiles.value(0), f.files.at(f.fileIndex));
        if (f.type == 2)
            EXPECT_FALSE(QFileInfo::exists(o.worker->tempDir()));
        if (f.type == 4)
            EXPECT_EQ(o.data->fileDatas.value(f.files.at(1))->valuationType, 1) << "the second file was read";
    }
}

// Every kind of file the road cannot take, as the job reports it: its own code (a text, an empty
// file, one cut short, a quantity project of either product, a unit damaged, a unit or a whole file
// without data the road reads), the file it names and the detail naming the unit and the data.
// The tax-reform sample is whole: it lacks data, it is not damaged.
TEST_F(PricingProcessor, EveryFaultIsReportedWithItsFileUnitAndReason)
{
    const QString rebar = kpt::freshDir(QStringLiteral("processor-kinds")) + QStringLiteral("project.KRB");
    const QString civil = QFileInfo(rebar).absolutePath() + QStringLiteral("/civil.KCE5");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_FIXTURE_DIR "/extractor/project.KRB"), rebar));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KMX_FIXTURE_DIR "/extractor/civil.KVQ9"), civil));
    const QString unitA = QStringLiteral("单位工程 %1 ").arg(QString::fromUtf8(kUnitAName));
    const struct {
        QString file;
        int code;
        bool atQuery; // found when the units are read, after the tree (a unit's fault is said at open)
        QString detail;
    } cases[] = {
        {kpt::fixture(kTextFile), 14, false, QStringLiteral("文件内容不是计价软件保存的工程")},
        {kpt::fixture(kEmptyFile), 15, false, QStringLiteral("文件里一个字节也没有")},
        {kpt::fixture(kTruncated), 16, false, QStringLiteral("文件在结尾之前就断了，可能只复制或下载了一部分")},
        {rebar, 18, false, QStringLiteral("文件中是钢筋算量工程的数据和钢筋汇总结果")},
        {civil, 19, false, QStringLiteral("文件中是土建算量工程的数据和工程量")},
        {kpt::fixture(kNoiseUnit), 20, false, unitA + QStringLiteral("的数据已损坏，无法读取")},
        {kpt::fixture(kThirdUnit), 20, false, unitA + QStringLiteral("的数据已损坏，无法读取")},
        {kpt::fixture(kNoSummary), 21, false, unitA + QStringLiteral("缺少费用汇总表")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(qPrintable(c.file));
        Opened o;
        open(o, {c.file});
        // No tree is offered for a file that cannot be priced.
        EXPECT_EQ(o.fileDataOk, c.atQuery ? 1 : 0);
        if (c.atQuery) {
            ASSERT_TRUE(o.errors.isEmpty()) << o.errors.value(0);
            for (KBidNodeData *node : onlyFile(o)->bidNodes)
                node->checked = true;
            o.worker->slot_nextGetQueryData(o.worker->uuid());
        }
        EXPECT_EQ(o.errors, QList<int>{c.code});
        EXPECT_EQ(o.errorFiles.value(0), c.file);
        EXPECT_EQ(o.quits, 1);
        EXPECT_EQ(o.data->faultDetail, c.detail) << qPrintable(o.data->faultDetail);
    }
    {
        SCOPED_TRACE("beijing.KCE5");
        Opened o;
        open(o, {QStringLiteral(KMX_FIXTURE_DIR "/taxreform/beijing.KCE5")});
        ASSERT_TRUE(o.errors.isEmpty()) << o.errors.value(0);
        for (KBidNodeData *node : onlyFile(o)->bidNodes)
            node->checked = true;
        o.worker->slot_nextGetQueryData(o.worker->uuid());
        ASSERT_EQ(o.errors.size(), 1);
        EXPECT_EQ(o.errors.first(), 21) << qPrintable(o.data->faultDetail);
        // Its tree has no unit amounts: the tax road reads them elsewhere, the pricing road needs them.
        EXPECT_EQ(o.data->faultDetail, QStringLiteral("工程的工程结构表中没有造价"))
            << qPrintable(o.data->faultDetail);
    }
}

TEST_F(PricingProcessor, HostileEntriesStayInsideTheWorkFolder)
{
    QDir(QStringLiteral("/tmp/kmx-evil")).removeRecursively();
    Opened o;
    open(o, {kpt::fixture(kEvil)});
    EXPECT_TRUE(o.errors.isEmpty());
    EXPECT_EQ(o.fileDataOk, 1);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kmx-evil")));
    const QString base = QDir(kglobal::kmxCalculateDir()).absolutePath();
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(base).absolutePath() + QStringLiteral("/evil.KTB")));
    EXPECT_FALSE(QFileInfo::exists(base + QStringLiteral("/evil.KTB")));
    QDirIterator it(o.worker->tempDir(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        EXPECT_FALSE(it.next().contains(QStringLiteral("evil"))) << qPrintable(it.filePath());
    EXPECT_EQ(onlyFile(o)->bidNodes.size(), 4);
}

// The suite's one rule for compressed data holds for pricing files too: a container whose models
// would expand without end cannot be read, and says so before it inflates anything (its declared
// sizes give it away) and without filling the disk.
TEST_F(PricingProcessor, ABombCannotBeRead)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bomb.KCE5"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(ktest::rawZip({{"KTBFiles/KCE.KTB", ktest::deflatedZeros(1500), 1500u << 20},
                                 {"KTBFiles/KCE_1.KTB", ktest::deflatedZeros(200), 200u << 20}}));
    }
    const ktest::KCostProbe probe;
    const karchive::KInflated before = karchive::inflatedSoFar();
    Opened o;
    open(o, {file});
    const karchive::KInflated after = karchive::inflatedSoFar();
    EXPECT_EQ(after.bytes - before.bytes, 0);
    EXPECT_EQ(after.entries - before.entries, 0);
    EXPECT_LT(probe.peakGrowthBytes(), qint64(300) << 20);
    EXPECT_EQ(o.errors, QList<int>{16});
    EXPECT_EQ(o.fileDataOk, 0);
}

TEST_F(PricingProcessor, FilesOfOneNameAndOddPathsKeepTheirOwnFolders)
{
    const QString dir = kpt::freshDir(QStringLiteral("processor-names"));
    QDir().mkpath(dir + QStringLiteral("a"));
    QDir().mkpath(dir + QStringLiteral("b"));
    const QString a = dir + QStringLiteral("a/x.KCE5"), b = dir + QStringLiteral("b/x.KCE5");
    const QString slash = dir + QStringLiteral("back\\slash.KCE5");
    ASSERT_TRUE(QFile::copy(kpt::fixture(kSample), a));
    ASSERT_TRUE(QFile::copy(kpt::fixture(kLowerCase), b));
    ASSERT_TRUE(QFile::copy(kpt::fixture(kSample), slash));
    {
        // On this platform a back-slash is part of the name: the list and the keys keep it.
        Opened o;
        open(o, {slash});
        EXPECT_TRUE(o.errors.isEmpty());
        EXPECT_EQ(o.worker->files(), QStringList{slash});
        EXPECT_TRUE(o.data->fileDatas.contains(slash));
    }
    Opened o;
    open(o, {a, b});
    EXPECT_TRUE(o.errors.isEmpty());
    ASSERT_EQ(o.worker->modelPaths().size(), 2);
    EXPECT_EQ(o.data->matchResult->filetype, QStringLiteral("KCE5||KCE5"));
    // Both units of each file are found (the second file's unit A is "kce_1003.ktb").
    for (KBidNodeData *node : o.data->fileDatas.value(a)->bidNodes)
        node->checked = true;
    for (KBidNodeData *node : o.data->fileDatas.value(b)->bidNodes)
        node->checked = true;
    int queried = 0;
    QObject::connect(o.worker.get(), &KDoKCE5File::sig_getQueryDataOK, [&](const QString &) { ++queried; });
    o.worker->slot_nextGetQueryData(QStringLiteral("another job"));
    EXPECT_EQ(queried, 0);
    o.worker->slot_nextGetQueryData(o.worker->uuid());
    EXPECT_EQ(queried, 1);
    EXPECT_TRUE(o.errors.isEmpty());
    EXPECT_EQ(o.data->queryData->bidNodeRecords.size(), 4);
}

TEST_F(PricingProcessor, TheBidXmlDocument)
{
    const QString previous = g_strAppPath;
    const QString xml = QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid.xml");
    {
        SCOPED_TRACE("without the conversion library");
        g_strAppPath = kpt::freshDir(QStringLiteral("no-tools"));
        Opened o;
        open(o, {xml});
        // The missing tool is the reason, not a damaged model.
        EXPECT_EQ(o.errors, QList<int>{1});
        EXPECT_EQ(o.data->faultDetail, QStringLiteral("程序目录中没有招标文件的转换工具（XMLParser），无法读取 .xml 文件"));
    }
    {
        SCOPED_TRACE("with it");
        g_strAppPath = QStringLiteral(KMX_BIN_DIR);
        Opened o;
        open(o, {xml});
        EXPECT_TRUE(o.errors.isEmpty());
        const KKCEFileData *f = onlyFile(o);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->fileKind, 2);
        int units = 0;
        for (const KBidNodeData *node : f->bidNodes)
            units += node->nodeType == 2;
        EXPECT_GT(units, 0) << f->bidNodes.size() << " nodes";
    }
    g_strAppPath = previous;
}

// Whole bid documents through the real conversion tool, the tree and the query, as the pricing
// flow reads them: the sample tender (sections, bills with prices, no unit options, no cost
// summaries) and a priced bid whose units lie right under it, with options and cost summaries. Nothing of them is refused. By hand for the priced
// bid: 1000 x 3.25 = 3250, 420.5 x 24.6 = 10344.3, 36.8 x 455 = 16744 (unit 2001, 30338.3 in all);
// 310 x 24.6 = 7626, 28.4 x 455 = 12922 (unit 2002, 20548); floor areas 1000 + 800.
TEST_F(PricingProcessor, AWholeBidDocumentIsReadThroughItsQuery)
{
    const QString previous = g_strAppPath;
    g_strAppPath = QStringLiteral(KMX_BIN_DIR);
    struct Case {
        const char *fixture;
        QString project;
        QStringList units;          // the unit nodes' names, in record order
        double buildArea;
        QMap<QString, double> bills; // "unit name|code" -> amount
        QMap<QString, double> costs; // unit name -> its summary's type-1 amount
        bool unitsUnderBid;          // no sections between the bid and its units
    };
    const Case cases[] = {
        {"bid.xml", QStringLiteral("某市综合楼工程"),
         {QStringLiteral("土建工程"), QStringLiteral("安装工程"), QStringLiteral("室外工程")}, 0,
         {{QStringLiteral("土建工程|010101001001"), 1250 * 4.37}, {QStringLiteral("室外工程|050102001001"), 36 * 650}}, {}, false},
        {"bid-priced.xml", QStringLiteral("滨河小区投标报价"), {QStringLiteral("1号楼土建"), QStringLiteral("2号楼土建")}, 1800,
         {{QStringLiteral("1号楼土建|010101001001"), 3250},
          {QStringLiteral("1号楼土建|010101002001"), 10344.3},
          {QStringLiteral("1号楼土建|010501001001"), 16744},
          {QStringLiteral("2号楼土建|010101002001"), 7626},
          {QStringLiteral("2号楼土建|010501001001"), 12922}},
         {{QStringLiteral("1号楼土建"), 30338.3}, {QStringLiteral("2号楼土建"), 20548}}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        Opened o;
        open(o, {QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/") + QLatin1String(c.fixture)});
        ASSERT_TRUE(o.errors.isEmpty()) << o.data->faultDetail.toStdString();
        KKCEFileData *f = o.data->fileDatas.cbegin().value();
        ASSERT_TRUE(f);
        EXPECT_EQ(f->projectName, c.project);
        EXPECT_EQ(f->valuationType, 0); // priced by bills
        EXPECT_DOUBLE_EQ(f->buildArea, c.buildArea);
        QStringList units;
        int root = -2;
        for (const KBidNodeData *node : f->nodesInFileOrder()) {
            if (node->nodeType == 0)
                root = node->recordId;
            if (node->nodeType == 2)
                units << node->nodeName;
        }
        EXPECT_EQ(units, c.units);
        // Every node but the bid's own hangs under another one of the tree.
        for (const KBidNodeData *node : f->nodesInFileOrder()) {
            SCOPED_TRACE(node->nodeName.toStdString());
            if (node->nodeType == 0) {
                EXPECT_EQ(node->parentId, -1);
                continue;
            }
            bool found = false;
            for (const KBidNodeData *other : f->nodesInFileOrder())
                found = found || other->recordId == node->parentId;
            EXPECT_TRUE(found);
            if (node->nodeType == 2 && c.unitsUnderBid)
                EXPECT_EQ(node->parentId, root);
        }
        for (KBidNodeData *node : f->bidNodes)
            node->checked = true;
        int queried = 0;
        QObject::connect(o.worker.get(), &KDoKCE5File::sig_getQueryDataOK, [&](const QString &) { ++queried; });
        o.worker->slot_nextGetQueryData(o.worker->uuid());
        ASSERT_EQ(queried, 1) << o.data->faultDetail.toStdString();
        EXPECT_TRUE(o.errors.isEmpty());
        const KQueryKCEData *q = o.data->queryData;
        ASSERT_EQ(q->bidNodeRecords.size(), c.units.size());
        QMap<QString, QString> unitOf;
        for (const KBidnodeRecord *r : q->bidNodeRecords) {
            unitOf.insert(r->uuid, r->nodeName);
            EXPECT_EQ(r->estiType, 1);
            EXPECT_DOUBLE_EQ(r->amount, c.costs.value(r->nodeName));
        }
        for (auto it = c.bills.cbegin(); it != c.bills.cend(); ++it) {
            SCOPED_TRACE(it.key().toStdString());
            int seen = 0;
            for (const KBQItemRecord *b : q->billItems)
                if (unitOf.value(b->bidNodeUuid) + QLatin1Char('|') + b->code == it.key()) {
                    ++seen;
                    EXPECT_NEAR(b->amount, it.value(), 1e-9);
                }
            EXPECT_EQ(seen, 1);
        }
        QMap<QString, double> costs;
        for (const KSummaryRecord *s : q->summaries)
            if (s->grossRateTypeId == QLatin1String("1"))
                costs.insert(unitOf.value(s->bidNodeUuid), s->amount);
        EXPECT_EQ(costs, c.costs);
    }
    g_strAppPath = previous;
}

// Bid documents the conversion tool cannot convert are refused with the document's own reason,
// never as a damaged pricing file; a whole one is kept (the test above).
TEST_F(PricingProcessor, ABidDocumentTheToolCannotConvertIsNamedWithItsReason)
{
    const QString previous = g_strAppPath;
    g_strAppPath = QStringLiteral(KMX_BIN_DIR);
    QFile whole(QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid-priced.xml"));
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bid = whole.readAll();
    const int cut = bid.indexOf("<Bill Code=\"010501001001\"");
    ASSERT_GT(cut, 0);
    const int cutLine = bid.left(cut).count('\n') + 1;
    struct Case {
        const char *name;
        QByteArray bytes;
        int code;
        QString detail;
    };
    const Case cases[] = {
        {"cut.xml", bid.left(cut + 10), 1, QStringLiteral("招标文件在第 %1 行之后就断了，可能只复制或下载了一部分").arg(cutLine)},
        {"empty.xml", QByteArray(), 15, QStringLiteral("文件里一个字节也没有")},
        {"text.xml", "工程量清单\r\n平整场地 1000 m2\r\n", 14, QStringLiteral("文件内容不是招标文件的 XML 文档")},
        {"nobid.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Report><Row Name=\"x\"/></Report>\n", 21,
         QStringLiteral("招标文件中没有能转换为计价工程的招标项目及其单位工程")},
    };
    const QString folder = kpt::freshDir(QStringLiteral("bid-documents"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder + QLatin1Char('/') + QLatin1String(c.name);
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        Opened o;
        open(o, {path});
        EXPECT_EQ(o.errors, QList<int>{c.code});
        EXPECT_EQ(o.errorFiles, QStringList{path});
        EXPECT_EQ(o.data->faultDetail, c.detail);
        EXPECT_EQ(o.fileDataOk, 0);
    }
    g_strAppPath = previous;
}

TEST_F(PricingProcessor, TheUploadFlagAndOtherJobs)
{
    Opened o;
    open(o, {kpt::fixture(kSample)});
    QList<QStringList> asked;
    QObject::connect(o.worker.get(), &KDoKCE5File::sig_getBidNodeModel,
                     [&](const QString &, const QStringList &files) { asked.append(files); });
    o.worker->slot_NeedUploadData(false);
    EXPECT_TRUE(asked.isEmpty());
    o.worker->slot_NeedUploadData(true);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first(), QStringList{kpt::fixture(kSample)});
    int calculated = 0;
    QObject::connect(o.worker.get(), &KDoKCE5File::sig_CalculateOK, [&](const QString &) { ++calculated; });
    o.worker->slot_startCalculate(QStringLiteral("another job"));
    o.worker->slot_startGetTemplate(QStringLiteral("another job"));
    EXPECT_EQ(calculated, 0);
    EXPECT_TRUE(o.errors.isEmpty());
}

} // namespace

} // namespace kprocessor_test
