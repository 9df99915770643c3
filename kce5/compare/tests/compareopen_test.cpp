// Unpacking a pricing file for a comparison under the suite's one rule for compressed data: a
// container that would expand without end, or whose sizes lie, cannot be read (result 1).
#include "compare/kcompareopen.h"

#include "ktestsupport.h"

#include "archive/karchivelimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareopen_test {

// What a refusal costs is counted in what the unpacking inflated before it, never in time: the
// declared sizes refuse the 1.5 GB model and the stored liar before a byte comes out; of the
// three models of 60 MiB (each within the grace size, together beyond what an archive of some
// 180 KB may hold: the grace size of 64 MiB) the first is written whole and the second refused
// before its expansion begins.
TEST(CompareOpenRefusesBombs, WithinTheBounds)
{
    const qint64 mib = qint64(1) << 20;
    const struct {
        const char *label;
        QList<ktest::KRawZipEntry> entries;
        qint64 inflatedBytes;
        qint64 inflatedEntries;
    } cases[] = {
        {"a model of 1.5 GB of zeros", {{"KTBFiles/KCE.KTB", ktest::deflatedZeros(1500), 1500u << 20}}, 0, 0},
        {"unit models each within the grace size, far beyond the archive's ratio",
         {{"KTBFiles/KCE.KTB", ktest::deflatedZeros(60), 60u << 20},
          {"KTBFiles/KCE_1.KTB", ktest::deflatedZeros(60), 60u << 20},
          {"KTBFiles/KCE_2.KTB", ktest::deflatedZeros(60), 60u << 20}},
         60 * mib, 1},
        {"a stored model that claims more than it holds", {{"KTBFiles/KCE.KTB", QByteArray(16, 'x'), 1u << 30, 0}}, 0, 0},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bomb.KCE5"));
        {
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(ktest::rawZip(c.entries));
        }
        const QString work = dir.filePath(QStringLiteral("work")) + QLatin1Char('/');
        const ktest::KCostProbe probe;
        const karchive::KInflated before = karchive::inflatedSoFar();
        const kcompareopen::Unpacked unpacked = kcompareopen::unpack(file, work, true, nullptr);
        const karchive::KInflated after = karchive::inflatedSoFar();
        EXPECT_EQ(unpacked.result, 16) << c.label;
        EXPECT_TRUE(unpacked.mainModel.isEmpty()) << c.label;
        EXPECT_EQ(after.bytes - before.bytes, c.inflatedBytes) << c.label;
        EXPECT_EQ(after.entries - before.entries, c.inflatedEntries) << c.label;
        EXPECT_LT(probe.peakGrowthBytes(), qint64(300) << 20) << c.label;
    }
}

} // namespace compareopen_test
