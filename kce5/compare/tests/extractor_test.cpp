// The comparison open step on generated pricing files: unpacking rules, hostile archives, and
// the project facts of the main model.
#include "compare/kcomparedatasource.h"
#include "compare/kcompareextractor.h"
#include "compare/kcompareopen.h"
#include "compare/kcompareprogress.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <gtest/gtest.h>

#include <algorithm>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace extractor_test {

namespace {

QString fixture(const char *relative)
{
    return QStringLiteral(KMX_FIXTURE_DIR "/pricing/") + QString::fromUtf8(relative);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// An archive of the named entries, each with the bytes of a fixture entry.
bool writeArchive(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    for (const auto &e : entries) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(e.first)))
            return false;
        file.write(e.second);
        file.close();
    }
    zip.close();
    return zip.getZipError() == 0;
}

QByteArray entryOf(const QString &archive, const QString &name)
{
    QuaZip zip(archive);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(name))
        return QByteArray();
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

struct OpenRun {
    explicit OpenRun(const QString &path)
    {
        source.setFileName(path);
        KCompareExtractor extractor(&source);
        QObject::connect(extractor.progressDelegate(), &KCompareProgressDelegate::valueChanged,
                         [this](int v) { progress << v; });
        QSignalSpy finished(&extractor, &KCompareExtractor::sig_finished);
        extractor.openCurCompareFile();
        result = extractor.result();
        finishedCount = finished.count();
        workFolder = extractor.workFolder();
    }
    KCompareDataSource source;
    int result = -99;
    int finishedCount = 0;
    QString workFolder;
    QList<int> progress;
};

} // namespace

TEST(CompareExtractor, ArchiveCases)
{
    QTemporaryDir root;
    QTemporaryDir inputs;
    kcompareopen::setWorkRoot(root.path());
    g_mapProjCity.insert("sd", "山东");

    {
        // The sample: a bid model with its unit models, read into the file data.
        OpenRun run(fixture("sample.KCE5"));
        ASSERT_EQ(run.result, 0);
        EXPECT_EQ(run.finishedCount, 1);
        EXPECT_TRUE(run.workFolder.startsWith(root.path()));
        EXPECT_EQ(g_mapTempDir.value(run.source.getProjID()), run.workFolder);
        EXPECT_EQ(run.source.getUnzipDirectory(), run.workFolder + "sample.KCE5/");
        EXPECT_EQ(filesIn(run.source.getUnzipDirectory()), (QStringList{"Bid.KTB", "KCE_1003.KTB", "KCE_1004.KTB"}));
        EXPECT_EQ(run.source.getKTBFile(), run.source.getUnzipDirectory() + "Bid.KTB");
        KKCEFileData *file = run.source.getFileData();
        EXPECT_EQ(file->fileKind, 2);
        EXPECT_EQ(file->fileName, "sample.KCE5");
        EXPECT_EQ(file->region, "山东");
        EXPECT_EQ(file->estiType, 1);
        EXPECT_EQ(file->projectName, "示例工程");
        EXPECT_TRUE(file->bidNodes.contains("1003"));
        EXPECT_EQ(file->bidNodes.value("1003")->modelPath, run.source.getUnzipDirectory() + "KCE_1003.KTB");
        ASSERT_GE(run.progress.size(), 4);
        EXPECT_EQ(run.progress.mid(0, 3), (QList<int>{0, 10, 15}));
        EXPECT_EQ(run.progress.last(), 100);
        for (int i = 3; i + 1 < run.progress.size(); ++i)
            EXPECT_LE(run.progress.at(i), 70);
    }
    struct Case {
        const char *name;
        QString path;
        int result;
        QStringList files;
        bool folderKept;
    };
    // Copies under names that pick the other rules.
    QFile::copy(fixture("sample.KCE5"), inputs.filePath("lower.kce5"));
    QFile::copy(fixture("sample.KCE5"), inputs.filePath("upper.XML"));
    const QByteArray bid = entryOf(fixture("sample.KCE5"), "KTBFiles/Bid.KTB");
    const QByteArray unit = entryOf(fixture("sample.KCE5"), "KTBFiles/KCE_1003.KTB");
    ASSERT_TRUE(writeArchive(inputs.filePath("both.KCE5"),
                             {{"KTBFiles/KCE.KTB", unit}, {"KTBFiles/Bid.KTB", bid}, {"KTBFiles/KCE_1003.KTB", unit}}));
    const Case cases[] = {
        {"no KTBFiles entry", fixture("no-ktbfiles.KCE5"), 2, {}, false},
        {"a lower-case .kce5 takes the kind-4 rules", inputs.filePath("lower.kce5"), 0,
         {"Bid.KTB", "KCE_1003.KTB", "KCE_1004.KTB"}, true},
        {"an upper-case .XML is no XML document", inputs.filePath("upper.XML"), 0,
         {"Bid.KTB", "KCE_1003.KTB", "KCE_1004.KTB"}, true},
        {"loose kind 4: only the top-level model without CONFIG", fixture("sample.KCE4"), 0, {"A.KTB"}, true},
        {"lower-case unit names", fixture("lowercase.KCE5"), 0, {"Bid.KTB", "KCE_1004.KTB", "kce_1003.ktb"}, true},
        {"names that would leave the folder stay in it", fixture("evil.KCE5"), 0,
         {"Bid.KTB", "KCE_1003.KTB", "KCE_1004.KTB", "KCE_9001.KTB", "KCE_9002.KTB"}, true},
        {"a declared size the archive cannot hold", fixture("huge.KCE5"), 16, {}, false},
        {"a cut central directory", fixture("cut.KCE5"), 16, {}, true},
        // Its bid model lists unit 1004 too, whose model it lacks: the file does not open.
        {"both main entries: the later decides", inputs.filePath("both.KCE5"), 21, {"Bid.KTB", "KCE.KTB", "KCE_1003.KTB"},
         true},
        {"no file", inputs.filePath("missing.KCE5"), 1, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        OpenRun run(c.path);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.finishedCount, 1);
        if (!c.files.isEmpty())
            EXPECT_EQ(filesIn(run.source.getUnzipDirectory()), c.files);
        EXPECT_EQ(QDir(run.workFolder).exists(), c.folderKept);
        if (QString(c.name).startsWith("both"))
            EXPECT_EQ(run.source.getFileData()->fileKind, 2);
    }
    // Nothing was written outside the work root.
    EXPECT_FALSE(QFile::exists("/tmp/kmx-evil/evil.KTB"));
    EXPECT_FALSE(QFile::exists(QDir(root.path()).filePath("../evil.KTB")));

    KCompareExtractor lonely;
    lonely.openCurCompareFile();
    EXPECT_EQ(lonely.result(), 20);
    g_mapProjCity.clear();
}

// A bid XML document goes through the conversion tool into the work folder, whose Bid.KTB is then
// read as the main model; a conversion failure passes its code on and reads nothing, and -1 says
// that the tool is missing. The converted sample is whole: its bid model and every unit are read.
TEST(CompareXmlFileThroughTheConverter, ConvertsThenReadsTheBidModel)
{
    QTemporaryDir root;
    QTemporaryDir noTools;
    kcompareopen::setWorkRoot(root.path());
    const QString previous = g_strAppPath;
    const QString xml = QStringLiteral(KMX_SOURCE_DIR "/tests/fixtures/interchange/bid.xml");
    struct Case {
        const char *name;
        QString appPath;
        QString path;
        int result;
        bool converted;
    };
    const Case cases[] = {
        {"the sample bid document", QStringLiteral(KMX_BIN_DIR), xml, 0, true},
        {"a document that is not there", QStringLiteral(KMX_BIN_DIR), noTools.filePath("missing.xml"), 1, false},
        {"no conversion tool beside the program", noTools.path(), xml, -1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g_strAppPath = c.appPath;
        OpenRun run(c.path);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.finishedCount, 1);
        // The models are read only after a conversion that succeeded: the bid model, then each
        // unit, up to 100.
        if (c.converted) {
            ASSERT_GE(run.progress.size(), 3);
            EXPECT_EQ(run.progress.mid(0, 2), (QList<int>{0, 10}));
            EXPECT_EQ(run.progress.last(), 100);
            EXPECT_TRUE(std::is_sorted(run.progress.begin(), run.progress.end()));
        } else {
            EXPECT_EQ(run.progress, QList<int>{0});
        }
        const KKCEFileData *file = run.source.getFileData();
        EXPECT_EQ(file->fileName, QFileInfo(c.path).fileName());
        EXPECT_TRUE(file->valid);
        EXPECT_EQ(file->fileKind, 2);
        if (!c.converted)
            continue;
        EXPECT_EQ(run.source.getUnzipDirectory(), run.workFolder);
        EXPECT_EQ(run.source.getKTBFile(), run.workFolder + "Bid.KTB");
        const QStringList models = QDir(run.workFolder).entryList({"*.KTB"}, QDir::Files);
        EXPECT_TRUE(models.contains("Bid.KTB")) << models.join(' ').toStdString();
        EXPECT_GE(models.filter(QRegularExpression("^KCE_.+\\.KTB$", QRegularExpression::CaseInsensitiveOption)).size(), 1) << models.join(' ').toStdString();
    }
    g_strAppPath = previous;
}

} // namespace extractor_test
