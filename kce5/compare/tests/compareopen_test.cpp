// Unpacking a pricing file for a comparison under the suite's one rule for compressed data: a
// container that would expand without end, or whose sizes lie, cannot be read (result 1).
#include "compare/kcompareopen.h"

#include "ktestsupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareopen_test {

TEST(CompareOpenRefusesBombs, WithinTheBounds)
{
    const struct {
        const char *label;
        QList<ktest::KRawZipEntry> entries;
    } cases[] = {
        {"a model of 1.5 GB of zeros", {{"KTBFiles/KCE.KTB", ktest::deflatedZeros(1500), 1500u << 20}}},
        {"unit models each within the grace size, far beyond the archive's ratio",
         {{"KTBFiles/KCE.KTB", ktest::deflatedZeros(60), 60u << 20},
          {"KTBFiles/KCE_1.KTB", ktest::deflatedZeros(60), 60u << 20},
          {"KTBFiles/KCE_2.KTB", ktest::deflatedZeros(60), 60u << 20}}},
        {"a stored model that claims more than it holds", {{"KTBFiles/KCE.KTB", QByteArray(16, 'x'), 1u << 30, 0}}},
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
        const kcompareopen::Unpacked unpacked = kcompareopen::unpack(file, work, true, nullptr);
        EXPECT_EQ(unpacked.result, 16) << c.label;
        EXPECT_TRUE(unpacked.mainModel.isEmpty()) << c.label;
        EXPECT_LT(probe.seconds(), 2.0) << c.label;
        EXPECT_LT(probe.peakGrowthBytes(), qint64(300) << 20) << c.label;
    }
}

} // namespace compareopen_test
