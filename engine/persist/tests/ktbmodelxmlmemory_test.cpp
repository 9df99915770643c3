// What loadXmlFile holds while it reads a 20 MB model document of repeated records, measured in a
// child process with each of its options: at most ten times the file.
#include "ktbfileforms.h"
#include "ktbmodelfixture.h"
#include "ktestsupport.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ktbmodelxmlmemory_test {

namespace {

struct ModelXmlMemoryBound : ktbtest::ModelFixture {
    QTemporaryDir dir;
};

struct ChunkedSaveMemoryBound : ktbtest::ModelFixture {
    QTemporaryDir dir;
};

} // namespace

// With either option too: the document reader forced (model option 2) and the simple-data flag,
// which read the records a batch at a time as loadFromFile does, never as one whole tree.
TEST_F(ModelXmlMemoryBound, LoadXmlFileHoldsAtMostTenTimesTheFile)
{
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    int records = 0;
    const QByteArray text = ktbtest::repeatedBillRecords(model, path, qint64(20) << 20, QByteArray(), &records);
    ASSERT_GT(records, 100000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    const qint64 fileBytes = QFileInfo(path).size();
    const struct {
        const char *what;
        bool forced, simple;
    } options[] = {{"no option", false, false}, {"the document reader forced", true, false}, {"simple data", false, true}};
    for (const auto &o : options) {
        const ktest::KChildRun run = ktest::runInChild([&] {
            CKTBModel *copy = makeModel();
            if (o.forced)
                copy->setOption(QVariant(2), QVariant(true));
            copy->loadXmlFile(path, o.simple);
            const QByteArray answer = QByteArray::number(copy->databaseAt(0)->tableList()->tableAt(0)->recordCount());
            copy->Release();
            return answer;
        });
        ASSERT_TRUE(run.finished) << o.what;
        // Every record is read: a reader that reads less is no smaller reader.
        EXPECT_EQ(run.result, QByteArray::number(records)) << o.what;
        if (run.peakGrowthBytes >= 0)
            EXPECT_LE(run.peakGrowthBytes, 10 * fileBytes) << o.what << ": peak " << (run.peakGrowthBytes >> 20)
                                                           << " MB for a file of " << (fileBytes >> 20) << " MB";
    }
}

// A layout-1 save writes a large table in packed chunks of 4 MB of records: it holds one chunk
// and its packed bytes at a time, not the whole packed table, whose total comes before the
// chunks. 768 records of 64 KB of bytes that pack to no less (48 MB in all) save within 24 MB of
// growth, and the file reopens with every record.
TEST_F(ChunkedSaveMemoryBound, ALayoutOneSaveHoldsOneChunkAtATime)
{
    model->setMode(mDesign);
    CKTBTable *table = addTable(addDatabase(model, "Big"), tkNormalTable, "Blobs");
    field(table, fkPrimaryKey, "K", dtLongInt);
    field(table, fkNormalData, "Raw", dtBlob);
    model->setMode(mLoading);
    quint32 state = 241;
    const int records = 768;
    for (int r = 0; r < records; ++r) {
        QByteArray bytes(64 << 10, Qt::Uninitialized);
        for (char &b : bytes) {
            state = state * 1103515245u + 12345u;
            b = char(state >> 24);
        }
        row(table, {r + 1, bytes});
    }
    model->setMode(mOperating);
    const QString path = dir.filePath(QStringLiteral("big.ktb"));
    const ktest::KChildRun run = ktest::runInChild([&] {
        model->saveAs(path, 6);
        return QByteArray("saved");
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, QByteArray("saved"));
    // The packed table is no smaller than its records.
    EXPECT_GT(QFileInfo(path).size(), qint64(records) << 16);
    if (run.peakGrowthBytes >= 0)
        EXPECT_LE(run.peakGrowthBytes, qint64(24) << 20) << "peak " << (run.peakGrowthBytes >> 20) << " MB";
    CKTBModel *copy = makeModel();
    copy->loadFromFile(path);
    EXPECT_EQ(copy->databaseAt(copy->databaseCount() - 1)->tableList()->tableAt(0)->recordCount(), records);
    copy->Release();
}

} // namespace ktbmodelxmlmemory_test
