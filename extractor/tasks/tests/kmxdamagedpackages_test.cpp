// Civil-works packages that are damaged, cut short or built to expand without end: the check
// says the package cannot be read (error id 1), quickly and without filling the memory, and the
// log names the package and the part.
#include "kmxtasktestsupport.h"

#include "ktestsupport.h"
#include "archive/karchivelimits.h"
#include "zip/vastozipfile.h"

#include <QBuffer>
#include <QFile>
#include <QMutex>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxdamagedpackages_test {

using namespace kmxtest;

namespace {

class DamagedPackages : public ::testing::Test {
protected:
    void SetUp() override { setUp(); }
    void TearDown() override { tearDown(); }
};

struct Outcome {
    int code = -1;
    int errorId = -1;
    QString message; // the words for the user beside the error id
};

// One check of the package, to its final report.
Outcome runCheck(const QString &path)
{
    static int n = 0;
    const QByteArray id = "damaged" + QByteArray::number(++n);
    auto window = receiver();
    Outcome out;
    if (!check(*window, id.constData(), "KVQ", path))
        return out;
    if (!waitIdle() || !KMXReportReceiver::spinUntil([&] { return !window->finals().isEmpty(); }))
        return out;
    const KMXReport &last = window->reports().last();
    out.code = last.code;
    out.errorId = last.json.value(QStringLiteral("errorid")).toInt(0);
    out.message = last.json.value(QStringLiteral("errormsg")).toString();
    return out;
}

// The warnings of the process while the log lives; the check threads write them.
class WarningLog {
public:
    WarningLog()
    {
        QMutexLocker lock(&mutex());
        lines().clear();
        m_previous = qInstallMessageHandler(handler);
    }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QString text()
    {
        QMutexLocker lock(&mutex());
        return lines().join(QLatin1Char('\n'));
    }

private:
    static QMutex &mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList &lines()
    {
        static QStringList all;
        return all;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type != QtWarningMsg)
            return;
        QMutexLocker lock(&mutex());
        lines() << message;
    }
    QtMessageHandler m_previous;
};

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

// The offsets of the local headers of a plain archive (no bytes in front, no descriptors).
QList<int> localHeaders(const QByteArray &zip)
{
    QList<int> offsets;
    int at = 0;
    while (at + 30 <= zip.size() && zip.mid(at, 4) == QByteArray("PK\x03\x04", 4)) {
        offsets << at;
        const auto *p = reinterpret_cast<const uchar *>(zip.constData() + at);
        at += 30 + qFromLittleEndian<quint16>(p + 26) + qFromLittleEndian<quint16>(p + 28) +
              int(qFromLittleEndian<quint32>(p + 18));
    }
    return offsets;
}

// The package rebuilt with one entry changed by the edit (name and data).
QByteArray rebuilt(const QByteArray &package, const std::function<void(QByteArray &, QByteArray &)> &edit)
{
    QBuffer in;
    in.setData(package);
    in.open(QIODevice::ReadOnly);
    TIntf<IZipFile> source = OpenZipStream(&in);
    TIntf<IZipFile> out = CreateZipFile();
    for (int i = 0; i < source->Count(); ++i) {
        TIntf<IZipFileEntry> entry = source->Entries(i);
        QByteArray name = entry->Name();
        QByteArray data = entry->Data();
        edit(name, data);
        out->AddBuffer(name, data.constData(), data.size());
    }
    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    out->SaveToStream(&bytes);
    return bytes.data();
}

QByteArray part(int k)
{
    return QByteArray("ProjData_") + QByteArray::number(k).rightJustified(2, ' ') + ".Qty";
}

// The suites carry the names of what they show.
class ExtractorZipRefusesBombs : public DamagedPackages {};
class ExtractorZipRefusesCutArchives : public DamagedPackages {};
class AdaptersDamageIsNotEmpty : public DamagedPackages {};

} // namespace

// What a refusal costs is what was inflated before it, never the time it took: the directory's
// sizes refuse the bombs before any part is inflated, and the part that lies about its size
// inflates no more than the 1 MiB it declares.
TEST_F(ExtractorZipRefusesBombs, BeforeInflatingAndWithinTheMemoryBound)
{
    QList<ktest::KRawZipEntry> many;
    for (int k = 0; k < 40; ++k)
        many << ktest::KRawZipEntry{"Qty" + QByteArray::number(k), ktest::deflatedZeros(60), 60u << 20, 8, ktest::zerosCrc(60)};
    // Check sums that fit: only the sizes can tell these from real parts.
    const quint32 crc1500 = ktest::zerosCrc(1500), crc200 = ktest::zerosCrc(200);
    // Refused as damaged where the directory's sizes give them away; the one whose sizes pass is
    // no civil-works project (it has no project model).
    const struct {
        const char *label;
        QList<ktest::KRawZipEntry> entries;
        int errorId;
        qint64 mostInflated;
    } cases[] = {
        {"two parts of 1.5 GB of zeros in 3 MB, sizes declared",
         {{part(0), ktest::deflatedZeros(1500), 1500u << 20, 8, crc1500},
          {part(1), ktest::deflatedZeros(1500), 1500u << 20, 8, crc1500}},
         5, 0},
        {"200 MiB of zeros at a ratio of a thousand", {{part(0), ktest::deflatedZeros(200), 200u << 20, 8, crc200}}, 5, 0},
        {"1.5 GB of zeros that declare 1 MiB", {{part(0), ktest::deflatedZeros(1500), 1u << 20}}, 6, qint64(1) << 20},
        {"forty parts of 60 MiB, each within the grace size", many, 5, 0},
        {"a stored part that claims more than it holds", {{part(0), QByteArray(16, 'x'), 1u << 30, 0}}, 5, 0},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = writeFile(dir, QStringLiteral("bomb.KVQ9"), ktest::rawZip(c.entries));
        const ktest::KCostProbe probe;
        const karchive::KInflated before = karchive::inflatedSoFar();
        const Outcome outcome = runCheck(path);
        const karchive::KInflated after = karchive::inflatedSoFar();
        EXPECT_EQ(outcome.code, TaskMsgError) << c.label;
        EXPECT_EQ(outcome.errorId, c.errorId) << c.label;
        EXPECT_EQ(outcome.message, c.errorId == 5 ? QStringLiteral("压缩包的目录已损坏") : QStringLiteral("压缩包中没有工程数据 ProjData.KTB"))
            << c.label << " " << outcome.message.toStdString();
        EXPECT_LE(after.bytes - before.bytes, c.mostInflated) << c.label;
        if (c.mostInflated == 0)
            EXPECT_EQ(after.entries - before.entries, 0) << c.label;
        EXPECT_LT(probe.peakGrowthBytes(), qint64(300) << 20) << c.label;
    }
}

TEST_F(ExtractorZipRefusesCutArchives, AsPackagesThatCannotBeRead)
{
    const QByteArray whole = readAll(fixture("project.KVQ9"));
    const QList<int> headers = localHeaders(whole);
    ASSERT_GE(headers.size(), 3);
    const int endRecord = whole.lastIndexOf(QByteArray("PK\x05\x06", 4));
    const int central = whole.indexOf(QByteArray("PK\x01\x02", 4), headers.last());
    ASSERT_GT(endRecord, central);
    ASSERT_GT(central, 0);
    const struct {
        const char *label;
        int length;
        int errorId;
    } cases[] = {
        {"the whole package", int(whole.size()), 0},
        {"cut before the third part's local header", headers.at(2), 5},
        {"cut inside the second entry's data", (headers.at(1) + headers.at(2)) / 2, 5},
        {"cut inside a local header", headers.at(2) + 10, 5},
        {"cut at the central directory", central, 5},
        {"cut inside the central directory", (central + endRecord) / 2, 5},
        {"cut before the end record", endRecord, 5},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = writeFile(dir, QStringLiteral("cut.KVQ9"), whole.left(c.length));
        const Outcome outcome = runCheck(path);
        EXPECT_EQ(outcome.code, c.errorId ? TaskMsgError : TaskMsgCheckData) << c.label;
        EXPECT_EQ(outcome.errorId, c.errorId) << c.label;
        // Damaged by being cut short, and said so.
        if (c.errorId)
            EXPECT_EQ(outcome.message, QStringLiteral("文件在结尾之前就断了，可能只复制或下载了一部分")) << c.label;
    }
}

TEST_F(AdaptersDamageIsNotEmpty, ItIsAPackageThatCannotBeReadWithFileAndPartLogged)
{
    const QByteArray whole = readAll(fixture("project.KVQ9"));
    const QByteArray first = part(0);
    const struct {
        const char *label;
        std::function<void(QByteArray &, QByteArray &)> edit;
        int errorId;
        QString logged; // besides the package's path
    } cases[] = {
        {"the package as it is", [](QByteArray &, QByteArray &) {}, 0, QString()},
        {"a part with a wrong magic",
         [&](QByteArray &name, QByteArray &data) {
             if (name == first)
                 data[0] = 'X';
         },
         5, QStringLiteral("part stream 0 is \"ProjData_ 0.Qty\"")},
        {"a part that climbs out of the package",
         [&](QByteArray &name, QByteArray &) {
             if (name == first)
                 name = "../../" + first;
         },
         5, QStringLiteral("entry \"../../ProjData_ 0.Qty\"")},
        {"a part of 0 bytes",
         [&](QByteArray &name, QByteArray &data) {
             if (name == first)
                 data.clear();
         },
         5, QStringLiteral("part stream 0: the part holds no bytes")},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        const QString path = writeFile(dir, QStringLiteral("damaged.KVQ9"), rebuilt(whole, c.edit));
        WarningLog log;
        const Outcome outcome = runCheck(path);
        EXPECT_EQ(outcome.errorId, c.errorId) << c.label;
        if (!c.errorId)
            continue;
        // The user reads what is damaged; the log keeps the adapters' own words.
        EXPECT_EQ(outcome.message, QStringLiteral("工程量数据（ProjData_ N.Qty）已损坏，无法读取")) << c.label;
        const QString text = WarningLog::text();
        EXPECT_TRUE(text.contains(path)) << c.label << "\n" << text.toStdString();
        EXPECT_TRUE(text.contains(c.logged)) << c.label << "\n" << text.toStdString();
    }
}

} // namespace kmxdamagedpackages_test
