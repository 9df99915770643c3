#include "archive/kprojectfile.h"

#include "ktestsupport.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kprojectfile_test {

using karchive::KFileState;
using karchive::KProjectKind;

// A zip's bytes as the roads meet them: whole, cut before its end record, with a header block
// before its first entry, or no zip at all.
TEST(ProjectFiles, AFileIsAZipEmptyCutOrSomethingElseByItsBytes)
{
    const QByteArray zip = ktest::rawZip({{"KTBFiles/Bid.KTB", QByteArray(300, 'b'), 300u, 0},
                                          {"KTBFiles/KCE_1.KTB", QByteArray(200, 'u'), 200u, 0}});
    ASSERT_TRUE(zip.contains(QByteArrayLiteral("PK\x05\x06")));
    const struct {
        const char *name;
        QByteArray bytes;
        KFileState state;
    } cases[] = {
        {"empty.KCE5", QByteArray(), KFileState::Empty},
        {"text.KCE5", QByteArray("这是一个文本文件，不是工程文件。\n"), KFileState::NotZip},
        {"whole.KCE5", zip, KFileState::Zip},
        {"half.KCE5", zip.left(zip.size() / 2), KFileState::Cut},
        {"noend.KCE5", zip.left(zip.lastIndexOf(QByteArrayLiteral("PK\x05\x06"))), KFileState::Cut},
        {"prefixed.KCE5", QByteArray("KVN HEADER") + zip, KFileState::Zip},
        // A zip's end record behind more than the 64 KiB a comment may take is no end record.
        {"noise.KCE5", QByteArray(200000, '\x01'), KFileState::NotZip},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        QFile file(dir.filePath(QLatin1String(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        file.close();
        EXPECT_EQ(karchive::fileState(file.fileName()), c.state) << c.name;
    }
    EXPECT_EQ(karchive::fileState(dir.filePath(QStringLiteral("missing.KCE5"))), KFileState::Missing);
}

// The products' containers by their entries: a quantity project by its project model and parts,
// before a pricing file by its model files (both hold ".KTB" entries).
TEST(ProjectFiles, AContainersKindIsToldByItsEntries)
{
    const struct {
        QStringList names;
        KProjectKind kind;
    } cases[] = {
        {{"KTBFiles/Bid.KTB", "KTBFiles/KCE_1003.KTB"}, KProjectKind::Pricing},
        {{"KTBFiles/KCE.KTB"}, KProjectKind::Pricing},
        {{"A.KTB", "CONFIG.KTB", "s/B.KTB"}, KProjectKind::Pricing},
        {{"PROJDATA.KTB", "COLLECTRESULT.QTY", "MANCHINEANCHOR.QTY"}, KProjectKind::Rebar},
        {{"projdata.ktb", "COLLECTRESULT.QTY"}, KProjectKind::Rebar},
        {{"ProjData.KTB", "ProjData_ 0.Qty", "ProjData_ 5.Qty"}, KProjectKind::Civil},
        // A project model alone is no pricing file, and not told apart: left to the road's reader.
        {{"ProjData.KTB"}, KProjectKind::Unknown},
        // Parts in a folder are not the package's own.
        {{"ProjData.KTB", "x/ProjData_ 0.Qty"}, KProjectKind::Unknown},
        {{"notes.txt"}, KProjectKind::Unknown},
        {{}, KProjectKind::Unknown},
    };
    for (const auto &c : cases)
        EXPECT_EQ(karchive::projectKind(c.names), c.kind) << c.names.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(karchive::projectKindName(KProjectKind::Rebar), QStringLiteral("钢筋算量工程文件"));
    EXPECT_EQ(karchive::projectKindName(KProjectKind::Civil), QStringLiteral("土建算量工程文件"));
    EXPECT_EQ(karchive::projectKindName(KProjectKind::Pricing), QStringLiteral("计价文件"));
    EXPECT_TRUE(karchive::projectKindName(KProjectKind::Unknown).isEmpty());
}

} // namespace kprojectfile_test
