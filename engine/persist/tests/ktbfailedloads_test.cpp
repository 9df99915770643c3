// Loads that fail: the model keeps what it held, in every file form, and a container that
// expands without end is refused fast and within the memory bound.
#include "ktbbombimages.h"
#include "archive/karchivelimits.h"
#include "ktbfileforms.h"
#include "ktbmodelfixture.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" void __asan_init() __attribute__((weak));

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbfailedloads_test {

using ktbtest::dumpModel;

namespace {

QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The fixture's model with two databases and nine rows, in operating mode.
struct FailedLoads : ktbtest::ModelFixture {
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    void SetUp() override
    {
        ktbtest::ModelFixture::SetUp();
        CKTBTable *bill = model->databaseAt(0)->tableList()->tableAt(0);
        for (int i = 3; i <= 7; ++i)
            row(bill, {i, QStringLiteral("Item %1").arg(i), i * 10, i * 0.5, QString()});
        model->setMode(mOperating);
    }
    int rows() const
    {
        int n = 0;
        for (int d = 0; d < model->databaseCount(); ++d)
            for (int t = 0; t < model->databaseAt(d)->tableList()->count(); ++t)
                n += model->databaseAt(d)->tableList()->tableAt(t)->recordCount();
        return n;
    }
};

struct ModelFailedLoadKeepsTheModel : FailedLoads {};
struct ContainerBombWithinBounds : FailedLoads {};
struct ModelDocumentRootLoads : FailedLoads {};
struct ContainerBombLooksLikeAModel : FailedLoads {};

qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

// A load in a child process, which reports the error, whether the model is as before, and how
// far its resident memory grew: a child's peak starts at what it inherits, so no earlier test of
// this program can hide the load's own peak.
struct ChildLoad {
    QString failure;
    bool kept = false;
    qint64 growth = -1;
};

ChildLoad loadInChild(CKTBModel *model, const QString &path)
{
    ChildLoad result;
    int fds[2];
    if (pipe(fds) != 0)
        return result;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const QString before = dumpModel(model);
        const qint64 start = residentBytes();
        const QString failure = failureOf([&] { model->loadFromFile(path); });
        struct rusage usage {};
        getrusage(RUSAGE_SELF, &usage);
        const QByteArray report = QByteArray::number(qint64(usage.ru_maxrss) * 1024 - start) + '\n' +
                                  (dumpModel(model) == before ? "kept" : "changed") + '\n' + failure.toUtf8();
        qint64 written = 0;
        while (written < report.size()) {
            const ssize_t n = write(fds[1], report.constData() + written, size_t(report.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        _exit(0);
    }
    close(fds[1]);
    QByteArray report;
    char piece[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], piece, sizeof piece)) > 0)
        report.append(piece, int(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    const int first = report.indexOf('\n'), second = report.indexOf('\n', first + 1);
    if (child < 0 || !WIFEXITED(status) || first < 0 || second < 0)
        return result;
    result.growth = report.left(first).toLongLong();
    result.kept = report.mid(first + 1, second - first - 1) == "kept";
    result.failure = QString::fromUtf8(report.mid(second + 1));
    return result;
}

} // namespace

TEST_F(ModelFailedLoadKeepsTheModel, InEveryFormAndSaysWhenTheFileIsNoModel)
{
    ASSERT_EQ(model->databaseCount(), 2);
    ASSERT_EQ(rows(), 9);
    const QString before = dumpModel(model);
    // Valid files of each form, made from the model itself, then damaged.
    model->saveAs(path("m.bin"), KTBSaveBinary2);
    model->saveAs(path("m.xml"), KTBSavePlainXml);
    model->saveAs(path("m.ktb"), KTBSaveEnciphered);
    model->saveJsonToFile(path("m.json"), true, true);
    auto cut = [&](const char *name) { return readAll(path(name)).left(readAll(path(name)).size() * 2 / 3); };
    // A JSON model whose record block is no zlib data: it fails after the model was cleared.
    QByteArray badBlock = readAll(path("m.json"));
    const QByteArray recordsKey("\"o:Records\": \"");
    const int blockAt = badBlock.indexOf(recordsKey) + recordsKey.size();
    ASSERT_GT(blockAt, recordsKey.size());
    badBlock.replace(blockAt, badBlock.indexOf('"', blockAt) - blockAt, "AAAAAAAA");
    const QString notModel = QStringLiteral("The file is not a model file");
    const struct {
        const char *label;
        QByteArray bytes;
        bool json;
        bool raises;
        QString message; // empty: any message
    } cases[] = {
        {"a binary model cut short", cut("m.bin"), false, true, QString()},
        {"an XML model cut short", cut("m.xml"), false, true, QString()},
        {"a container cut short", cut("m.ktb"), false, true, QString()},
        {"a JSON model with a damaged record block", badBlock, true, true, QString()},
        // Text that is no JSON document is refused, as it was meant for one.
        {"a JSON model cut short", cut("m.json"), true, true, QString()},
        {"an empty JSON model", QByteArray(), true, true,
         QStringLiteral("The file is not a JSON model document: the file is empty (byte 0, line 1)")},
        // Refused at the first byte that begins neither form.
        {"an empty file", QByteArray(), false, true, notModel + " (byte 0)"},
        {"a text file", QByteArray("Bill list, second floor\r\n12 items\r\n"), false, true, notModel + " (byte 0)"},
        {"a container of text", ktbbombs::container(ktbbombs::zerosBomb(1, "just some text ")), false, true,
         notModel + " (byte 0 of the container's expanded content)"},
    };
    for (const auto &c : cases) {
        writeAll(path("damaged"), c.bytes);
        const QString failure = failureOf([&] {
            if (c.json)
                model->loadJsonFromFile(path("damaged"), false, 0);
            else
                model->loadFromFile(path("damaged"));
        });
        EXPECT_EQ(failure != QStringLiteral("no exception"), c.raises) << c.label << ": " << failure.toStdString();
        if (!c.message.isEmpty()) {
            EXPECT_EQ(failure, c.message) << c.label;
        }
        EXPECT_EQ(model->databaseCount(), 2) << c.label;
        EXPECT_EQ(rows(), 9) << c.label;
        EXPECT_EQ(dumpModel(model), before) << c.label;
        EXPECT_EQ(model->mode(), mOperating) << c.label;
    }
    // The undamaged files still load, into the same model.
    model->loadFromFile(path("m.bin"));
    EXPECT_EQ(dumpModel(model), before);
}

TEST_F(ContainerBombWithinBounds, RefusedWithinTheExpansionLimitAndTheModelKept)
{
    const QString before = dumpModel(model);
    const QByteArray marker = QByteArray(1, '\x0D') + QByteArray("KTBModel File") + QByteArray("\x02\0\0\0", 4);
    const QByteArray streamed = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel KTBModelNode=\"True\" "
                                "DataFormatVersion=\"2.5.12\" BizVersion=\"\" SimpleDataIntf=\"False\">";
    const QByteArray older = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel DataFormatVersion=\"2.0.0\">";
    // 250 MB of zeros in about 250 KB, after the head of each form.
    const struct {
        const char *label;
        QByteArray head;
    } cases[] = {
        {"zeros alone", QByteArray()},
        {"behind the binary marker", marker},
        {"behind a document for the streaming reader", streamed},
        {"behind a document for the document reader", older},
    };
    for (const auto &c : cases) {
        writeAll(path("bomb.ktb"), ktbbombs::container(ktbbombs::zerosBomb(250, c.head)));
        ASSERT_LT(QFile(path("bomb.ktb")).size(), 1 << 20) << c.label;
        // Memory earlier tests freed goes back first: reused, it would hide the load's growth.
        malloc_trim(0);
        const ktest::KCostProbe probe;
        const karchive::KInflated inflatedBefore = karchive::inflatedSoFar();
        const QString failure = failureOf([&] { model->loadFromFile(path("bomb.ktb")); });
        const karchive::KInflated inflatedAfter = karchive::inflatedSoFar();
        const qint64 growth = probe.peakGrowthBytes();
        EXPECT_NE(failure, QStringLiteral("no exception")) << c.label;
        // The work is bounded by what was inflated, never by the clock: at most the load's
        // expansion limit (the grace size of 64 MiB, as 200 times a file of some 250 KB is less)
        // and the few pieces of its head that telling the form reads, far below the 250 MB.
        const qint64 inflated = inflatedAfter.bytes - inflatedBefore.bytes;
        EXPECT_LE(inflated, (qint64(64) << 20) + (qint64(1) << 20)) << c.label << ": " << inflated << " bytes";
        // Far below the 250 MB the bomb expands to: the expansion is counted, never held. The
        // sanitizers' quarantine and shadow memory make a peak meaningless.
        if (!&__asan_init)
            EXPECT_LT(growth, qint64(32) << 20) << c.label << ": " << (growth >> 20) << " MB";
        EXPECT_EQ(dumpModel(model), before) << c.label << ": " << failure.toStdString();
    }
}

// A model document that declares entities, or whose root is another document's, is refused with
// the reason and the model is kept: neither is loaded as an empty model.
TEST_F(ModelDocumentRootLoads, ForeignRootsAndEntitiesAreRefusedAndTheModelKept)
{
    const QString before = dumpModel(model);
    model->saveAs(path("m.xml"), KTBSavePlainXml);
    QByteArray saved;
    {
        QFile f(path("m.xml"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        saved = f.readAll();
    }
    const int rootAt = saved.indexOf("<KTBModel");
    ASSERT_GT(rootAt, 0);
    const QByteArray decl = saved.left(rootAt);
    QByteArray entities = saved;
    entities.insert(rootAt, "<!DOCTYPE KTBModel [<!ENTITY n \"Bill\">]>\r\n");
    QByteArray foreign = saved;
    foreign.replace(rootAt + 1, 8, "Workbook");
    foreign.replace(foreign.lastIndexOf("</KTBModel>") + 2, 8, "Workbook");
    const QString notModel = QStringLiteral("The file is not a model file");
    // Where the reader stood, on line 2 after the declaration: behind the document type, its
    // 20 characters "<!DOCTYPE KTBModel [", 18 of the entity and "]>"; behind the root's start tag.
    const QString entitiesAt = QStringLiteral(" (line 2, column 40)");
    const QString rootAt2 = QStringLiteral(" (line 2, column %1)").arg(foreign.indexOf('>', rootAt) - rootAt + 1);
    const struct {
        const char *label;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"entity declarations", entities, notModel + QStringLiteral(": its document type declares entities") + entitiesAt},
        {"entity declarations in a container", ktbbombs::container(ktbbombs::zerosBomb(1, entities.leftJustified(1 << 20, ' '))),
         notModel + QStringLiteral(": its document type declares entities") + entitiesAt},
        {"a workbook's root", foreign, notModel + QStringLiteral(": its root element is Workbook") + rootAt2},
    };
    for (const auto &c : cases) {
        writeAll(path("doc.ktb"), c.bytes);
        EXPECT_EQ(failureOf([&] { model->loadFromFile(path("doc.ktb")); }), c.message) << c.label;
        EXPECT_EQ(dumpModel(model), before) << c.label;
    }
    // The same document with its root after a comment loads as saved.
    writeAll(path("doc.xml"), decl + "<!-- kept -->\r\n" + saved.mid(rootAt));
    model->loadFromFile(path("doc.xml"));
    EXPECT_EQ(dumpModel(model), before);
}

// A container whose text begins like a model document of either reader and then holds a
// gigabyte of blanks is refused at its first megabytes of blanks, within the memory bound, and
// the model is kept.
TEST_F(ContainerBombLooksLikeAModel, RefusedAtTheBlanksWithinTheMemoryBound)
{
    const QByteArray current = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel KTBModelNode=\"True\" "
                               "DataFormatVersion=\"2.5.12\" BizVersion=\"\" SimpleDataIntf=\"False\" "
                               "xmlns:a=\"attribute\" xmlns:c=\"collection\" xmlns:o=\"object\">";
    const QByteArray older = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel DataFormatVersion=\"2.0.0\">";
    const struct {
        const char *label;
        QByteArray head;
        char blank;
    } cases[] = {
        {"a current model's root, then spaces", current, ' '},
        {"a current model's root and databases, then line breaks", current + "\r\n<c:Databases>", '\n'},
        {"an older model's root, then spaces", older, ' '},
    };
    for (const auto &c : cases) {
        writeAll(path("bomb.ktb"), ktbbombs::container(ktbbombs::zerosBomb(1024, c.head, c.blank)));
        ASSERT_LT(QFile(path("bomb.ktb")).size(), 2 << 20) << c.label;
        const ChildLoad load = loadInChild(model, path("bomb.ktb"));
        // Refused where the run of blanks begins, behind the head.
        EXPECT_EQ(load.failure, QStringLiteral("The file is not a model file: it holds more than 4 MB of blanks in a row "
                                               "(byte %1 of the container's expanded content)")
                                    .arg(c.head.size()))
            << c.label;
        EXPECT_TRUE(load.kept) << c.label;
        EXPECT_GE(load.growth, 0) << c.label;
        EXPECT_LT(load.growth, qint64(300) << 20) << c.label;
    }
}

} // namespace ktbfailedloads_test
