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

} // namespace ktbmodelxmlmemory_test
