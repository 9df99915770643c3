// What loadXmlFile holds while it reads a 20 MB model document of repeated records, measured in a
// child process: at most ten times the file.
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

// The fixture's model as plain XML, its table Bill holding *records lines written again up to
// the size, each with a key of its own.
QByteArray repeatedRecords(CKTBModel *model, const QString &path, qint64 size, int *records)
{
    model->saveAs(path, KTBSavePlainXml);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray one = f.readAll();
    const int first = one.indexOf("<o:Record>1,");
    const int lineStart = one.lastIndexOf('\n', first) + 1;
    const int end = one.indexOf("</c:Records>", first);
    const QByteArray pad = one.mid(lineStart, first - lineStart);
    QByteArray body;
    body.reserve(int(size) + 4096);
    int n = 0;
    while (body.size() < size) {
        ++n;
        body += pad + "<o:Record>" + QByteArray::number(n) + ",&apos;Item " + QByteArray::number(n) + "&apos;," +
                QByteArray::number(n % 97) + ",0.5,&apos;\xE9\x92\xA2&apos;</o:Record>\r\n";
    }
    *records = n;
    return one.left(lineStart) + body + one.mid(one.lastIndexOf('\n', end) + 1);
}

} // namespace

TEST_F(ModelXmlMemoryBound, LoadXmlFileHoldsAtMostTenTimesTheFile)
{
    const QString path = dir.filePath(QStringLiteral("big.xml"));
    int records = 0;
    const QByteArray text = repeatedRecords(model, path, qint64(20) << 20, &records);
    ASSERT_GT(records, 100000);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    const qint64 fileBytes = QFileInfo(path).size();
    const ktest::KChildRun run = ktest::runInChild([&] {
        CKTBModel *copy = makeModel();
        copy->loadXmlFile(path, false);
        const QByteArray answer = QByteArray::number(copy->databaseAt(0)->tableList()->tableAt(0)->recordCount());
        copy->Release();
        return answer;
    });
    ASSERT_TRUE(run.finished);
    // Every record is read: a reader that reads less is no smaller reader.
    EXPECT_EQ(run.result, QByteArray::number(records));
    if (run.peakGrowthBytes >= 0)
        EXPECT_LE(run.peakGrowthBytes, 10 * fileBytes) << "peak " << (run.peakGrowthBytes >> 20) << " MB for a file of "
                                                       << (fileBytes >> 20) << " MB";
}

} // namespace ktbmodelxmlmemory_test
