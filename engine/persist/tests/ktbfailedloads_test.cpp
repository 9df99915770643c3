// Loads that fail: the model keeps what it held, in every file form, and a container that
// expands without end is refused fast and within the memory bound.
#include "ktbbombimages.h"
#include "ktbfileforms.h"
#include "ktbmodelfixture.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QFile>
#include <QTemporaryDir>
#include <functional>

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
        // Text that is no JSON document loads nothing and raises nothing.
        {"a JSON model cut short", cut("m.json"), true, false, QString()},
        {"an empty file", QByteArray(), false, true, notModel},
        {"a text file", QByteArray("Bill list, second floor\r\n12 items\r\n"), false, true, notModel},
        {"a container of text", ktbbombs::container(ktbbombs::zerosBomb(1, "just some text ")), false, true, notModel},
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

TEST_F(ContainerBombWithinBounds, RefusedFastAndTheModelKept)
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
        const ktest::KCostProbe probe;
        const QString failure = failureOf([&] { model->loadFromFile(path("bomb.ktb")); });
        const double seconds = probe.seconds(), cpu = probe.cpuSeconds();
        const qint64 growth = probe.peakGrowthBytes();
        EXPECT_NE(failure, QStringLiteral("no exception")) << c.label;
        EXPECT_LT(seconds, 2.0) << c.label;
        EXPECT_LT(cpu, 2.0) << c.label;
        EXPECT_LT(growth, qint64(300) << 20) << c.label;
        EXPECT_EQ(dumpModel(model), before) << c.label << ": " << failure.toStdString();
    }
}

} // namespace ktbfailedloads_test
