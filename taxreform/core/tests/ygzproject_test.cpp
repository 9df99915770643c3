// The conversion project's cases: province indexes, UUIDs and work folders, configuration names
// and libraries, what clear removes, and model files the engine refuses.
#include "core/ygzproject.h"
#include "kpricingfixtures.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace ygzproject_test {

using ktaxreform::ApplicationFolder;
using ygzprojecttest::DebugLog;

// Tests built on this fixture run against one process-wide setting: the application folder is
// static state of YGZProject. A test points it at its own ApplicationFolder, and TearDown sets it
// back to an empty string so that the next test does not start with a path left by the last one.
// SetUpTestSuite runs once, before the first of these tests.
class TaxReformReaders : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ygzprojecttest::setUpProcess(); }
    void TearDown() override { YGZProject::setApplicationFolder(QString()); }
};

// A writer description with two placeholders: %1 becomes the single FileName value of the
// FeeTemplate row, and %2 the list of outputs, each of which can refer to the model as "rs".
const char *const kRegionalSpecial = R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
  {"name": "FeeTemplate", "fields": [{"name": "FeeTemplateID", "kind": "key"},
    {"name": "FileName", "type": "string", "unicode": true}], "columns": ["FileName"], "rows": [["%1"]]}]}]}},
 "outputs": [%2]})";

QString description(const QString &fileName, const QString &outputs)
{
    // The two-argument form of arg fills both placeholders in one pass, so a "%2" inside fileName
    // would stay as text and not be replaced by the outputs.
    return QString::fromUtf8(kRegionalSpecial).arg(fileName, outputs);
}

TEST_F(TaxReformReaders, ProvinceIndexComparesTheWholeText)
{
    // Index 0 stands both for 北京 and for text that matches nothing. The telling rows are therefore
    // the near misses with another index: " 湖北" gives 0 and not 12, so blanks are not trimmed, and
    // "河南省" gives 0 and not 5, so a matching prefix is not enough.
    const struct {
        const char *province;
        int index;
    } cases[] = {{"北京", 0}, {"重庆", 1},  {"云南", 2},  {"山东", 3},  {"辽宁", 4},   {"河南", 5},
                 {"黑龙江", 6}, {"甘肃", 7}, {"广东", 8}, {"新疆", 9},  {"河北", 10}, {"山西", 11},
                 {"湖北", 12}, {"北京 ", 0}, {" 湖北", 0}, {"", 0},      {"河南省", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(YGZProject::provinceIndexOf(QString::fromUtf8(c.province)), c.index) << c.province;
    // Without a conversion model there is no province.
    YGZProject project;
    EXPECT_EQ(project.province(), QString());
    // The index alone cannot tell 北京 from a missing province; code that needs the difference has
    // to look at province(), which is empty here.
    EXPECT_EQ(project.provinceIndex(), 0);
}

TEST_F(TaxReformReaders, ProjectsHaveUuidsAndWorkFoldersOfTheirOwn)
{
    ApplicationFolder app;
    ASSERT_TRUE(app.isValid()) << app.error().toStdString();
    YGZProject::setApplicationFolder(app.path());
    YGZProject first;
    YGZProject second;
    // The expected form is 32 lower-case hexadecimal digits with no braces or hyphens. The anchors
    // make a longer text fail, and the same text serves as a folder name below.
    const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{32}$"));
    EXPECT_TRUE(uuid.match(first.uuid()).hasMatch()) << first.uuid().toStdString();
    EXPECT_TRUE(uuid.match(second.uuid()).hasMatch()) << second.uuid().toStdString();
    EXPECT_NE(first.uuid(), second.uuid());
    EXPECT_EQ(first.workFolder(), app.path() + QStringLiteral("/YGZ/") + first.uuid());
    EXPECT_NE(first.workFolder(), second.workFolder());
    // The project's own model and the shared template differ in folder and in the case of the
    // extension: YGZ.KTB lies in the work folder, YGZ.ktb directly under YGZ.
    EXPECT_EQ(first.ygzModelPath(), first.workFolder() + QStringLiteral("/YGZ.KTB"));
    EXPECT_EQ(first.templatePath(), app.path() + QStringLiteral("/YGZ/YGZ.ktb"));
    first.setValue(1003, QStringLiteral("a.txt"));
    first.setValue(1003, QStringLiteral("b.txt"));
    EXPECT_EQ(first.value(1003), QStringLiteral("b.txt"));
    // A key that was never set reads as an empty string. QString's comparison treats null and
    // empty as equal, so this check accepts either.
    EXPECT_EQ(first.value(1004), QString());
}

TEST_F(TaxReformReaders, AnEmptyFileListMakesNoFolder)
{
    ApplicationFolder app;
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    // setFiles was not called, so there is nothing to prepare: no folder appears and the model
    // stays null.
    project.prepareWorkFolder();
    EXPECT_FALSE(QFileInfo::exists(project.workFolder()));
    EXPECT_TRUE(project.ygzModel().isNull());
    // Calling clear without a prepared folder is allowed, and it must leave the shared template
    // that other projects start from.
    project.clear();
    EXPECT_TRUE(QFileInfo::exists(app.path() + QStringLiteral("/YGZ/YGZ.ktb")));
}

// The configuration name comes from the model: only a plain folder name chooses a library or a
// folder; every other name gets neither, and the log says why.
TEST_F(TaxReformReaders, ConfigurationNamesArePlainFolderNames)
{
    ApplicationFolder app;
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    // The refused names go beyond path separators: "a..b" is a single path part but contains two
    // dots, "C:x" has a colon, and "x\ny" a line break. A blank inside a name, as in "Bei jing",
    // is accepted.
    const struct {
        const char *name;
        bool plain;
    } cases[] = {{"Henan", true}, {"Bei jing", true}, {"北京", true}, {"", false},  {".", false},
                 {"..", false},   {"../Henan", false}, {"a/b", false}, {"a\\b", false}, {"/etc", false},
                 {"a..b", false}, {"C:x", false},      {"x\ny", false}};
    for (const auto &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        // A log is opened for each name, so the message is looked for among what this name's calls
        // write.
        DebugLog log;
        const QString folder = project.extractConfig(name);
        if (c.plain) {
            // No library: the name itself, and its folder beside the program.
            EXPECT_EQ(folder, name);
            EXPECT_EQ(project.configFolderPath(folder), app.path() + QLatin1Char('/') + name + QLatin1Char('/'));
        } else {
            EXPECT_EQ(folder, QString()) << c.name;
            // The raw name is passed here, not the empty result of extractConfig, which shows that
            // configFolderPath refuses such a name by itself.
            EXPECT_EQ(project.configFolderPath(name), QString()) << c.name;
            EXPECT_TRUE(log.text().contains(QStringLiteral("no plain folder name"))) << c.name;
        }
    }
    EXPECT_EQ(project.extractedConfigFolder(), QString());
}

// A library whose archive names entries outside the folder unpacks only the others.
TEST_F(TaxReformReaders, ConfigurationLibraryUnpacksNothingOutsideItsFolder)
{
    ApplicationFolder app;
    // The three bad entries cover a leading "..", a ".." that first steps into a folder and then
    // climbs past it, and an absolute path. The fourth is an ordinary entry that must still
    // arrive.
    ASSERT_TRUE(app.write(description(QStringLiteral("x"), QStringLiteral(R"(
      {"path": "Evil.zip", "zip": {"entries": [
        {"name": "../escape.txt", "unsafe": true, "text": "out"},
        {"name": "sub/../../escape2.txt", "unsafe": true, "text": "out"},
        {"name": "/tmp/ktaxreform-escape.txt", "unsafe": true, "text": "out"},
        {"name": "RegionalSpecial.KTB", "model": "rs"}]}})"))))
        << app.error().toStdString();
    ASSERT_TRUE(app.addConfigLibrary(QStringLiteral("Evil")));
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    const QString folder = project.extractConfig(QStringLiteral("Evil"));
    // A length of 32 shows that the library was used, since without one the result would be the
    // name "Evil". The check is fatal because the paths below are built from this value.
    ASSERT_EQ(folder.size(), 32);
    const QString unpacked = app.path() + QLatin1Char('/') + folder;
    EXPECT_EQ(ygzprojecttest::listTree(unpacked), QStringList({"RegionalSpecial.KTB"}));
    // Seen from the unpacked folder, "../escape.txt" would land in the application folder, and so
    // would "sub/../../escape2.txt": one step down, two up.
    EXPECT_FALSE(QFileInfo::exists(app.path() + QStringLiteral("/escape.txt")));
    EXPECT_FALSE(QFileInfo::exists(app.path() + QStringLiteral("/escape2.txt")));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/ktaxreform-escape.txt")));
    project.clear();
    EXPECT_FALSE(QFileInfo::exists(unpacked));
}

// clear removes the folders the project made and nothing else: not a work folder that was there
// before, not the configuration folder beside the program.
TEST_F(TaxReformReaders, ClearRemovesOnlyWhatTheProjectMade)
{
    ApplicationFolder app;
    ASSERT_TRUE(app.write(description(QStringLiteral("beijing"),
                                      QStringLiteral(R"({"path": "Beijing/RegionalSpecial.KTB", "model": "rs"})"))));
    // No library is added for Beijing, so extractConfig returns the name itself and the
    // configuration is read from the plain folder beside the program.
    YGZProject::setApplicationFolder(app.path());
    const QString pricing = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/bid.KCE5");

    YGZProject fresh;
    // The file list has to be set before prepareWorkFolder, which makes no folder for an empty
    // list.
    fresh.setFiles({pricing});
    fresh.prepareWorkFolder();
    fresh.loadProvinceConfig(fresh.configFolderPath(fresh.extractConfig(QStringLiteral("Beijing"))));
    EXPECT_FALSE(fresh.regionalSpecialModel().isNull());
    EXPECT_EQ(fresh.provinceConfigFolder(), app.path() + QStringLiteral("/Beijing/"));
    // Loading the province configuration also places a copy of RegionalSpecial.KTB in the work
    // folder. After clear the copy is gone and the source beside the program remains.
    EXPECT_TRUE(QFileInfo::exists(fresh.workFolder() + QStringLiteral("/RegionalSpecial.KTB")));
    fresh.clear();
    EXPECT_TRUE(fresh.ygzModel().isNull());
    EXPECT_TRUE(fresh.regionalSpecialModel().isNull());
    EXPECT_FALSE(QFileInfo::exists(fresh.workFolder()));
    EXPECT_TRUE(QFileInfo::exists(app.path() + QStringLiteral("/Beijing/RegionalSpecial.KTB")));

    YGZProject existing;
    // mkdir creates one level only, so this relies on the YGZ folder that already holds the
    // template. It also fails if the folder exists, which proves the project has not made it yet.
    ASSERT_TRUE(QDir().mkdir(existing.workFolder()));
    QFile keep(existing.workFolder() + QStringLiteral("/keep.txt"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.close();
    existing.setFiles({pricing});
    existing.prepareWorkFolder();
    // Because the folder was there first, clear leaves all of it, including the YGZ.KTB that
    // prepareWorkFolder added.
    existing.clear();
    EXPECT_TRUE(QFileInfo::exists(existing.workFolder() + QStringLiteral("/keep.txt")));
    // The listing is sorted, and a UUID may sort before or after "YGZ.ktb".
    QStringList expected({existing.uuid(), existing.uuid() + QStringLiteral("/YGZ.KTB"),
                          existing.uuid() + QStringLiteral("/keep.txt"), QStringLiteral("YGZ.ktb")});
    // Sorting is by character code: a UUID starting with "1" comes before "YGZ.ktb", one starting
    // with "a" after it.
    expected.sort();
    EXPECT_EQ(ygzprojecttest::listTree(app.path() + QStringLiteral("/YGZ")), expected);
}

// Where the folder beside the program cannot take the work folder, the same layout goes under
// the user's data folder; a missing template leaves an empty model.
TEST_F(TaxReformReaders, WorkFolderFallsBackToTheUserDataFolder)
{
    ApplicationFolder app(false);
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    project.setFiles({QStringLiteral(KTR_FIXTURE_DIR "/taxreform/bid.KCE5")});
    DebugLog log;
    project.prepareWorkFolder();
    // The location depends on the application's settings, so Qt is asked for it instead of a path
    // being written out. Only the root differs; YGZ and the UUID follow as usual.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    EXPECT_EQ(project.workFolder(), own + QStringLiteral("/YGZ/") + project.uuid());
    EXPECT_TRUE(QFileInfo(project.workFolder()).isDir());
    EXPECT_EQ(project.ygzModel().databaseCount(), 0);
    EXPECT_TRUE(log.text().contains(QStringLiteral("not writable")));
    project.clear();
    // The fallback folder was made by the project, so clear removes it like one beside the
    // program.
    EXPECT_FALSE(QFileInfo::exists(project.workFolder()));
    // Nothing was written beside the program.
    for (const QString &entry : ygzprojecttest::listTree(app.path()))
        EXPECT_TRUE(entry.startsWith(QLatin1String("lib")) && entry.endsWith(QLatin1String(".so"))) << entry.toStdString();
}

// A file the engine refuses is a failed load with the engine's message in the log, never an
// empty model reported as loaded.
TEST_F(TaxReformReaders, LoadModelFileRefusesDamagedFiles)
{
    ApplicationFolder app;
    YGZProject::setApplicationFolder(app.path());
    const QString good = app.path() + QStringLiteral("/YGZ/YGZ.ktb");
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Writes one damaged file and returns its path, so that it can stand directly in the list of
    // cases. The QFile is closed when the lambda ends, before the engine opens the path.
    // EXPECT_TRUE is used because a fatal assertion returns no value and would not compile here.
    const auto write = [&](const char *name, const QByteArray &data) {
        const QString path = app.path() + QLatin1Char('/') + QLatin1String(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
        return path;
    };
    const QString fixtures = QStringLiteral(KTR_FIXTURE_DIR "/");
    // The good template's bytes give two cases: "cut" keeps the first half, "tail" drops the first
    // 16 bytes and keeps the rest.
    const QString cases[] = {app.path() + QStringLiteral("/missing.KTB"),
                             write("empty.KTB", QByteArray()),
                             write("text.KTB", "not a model"),
                             write("cut.KTB", bytes.left(bytes.size() / 2)),
                             write("tail.KTB", bytes.mid(16)),
                             fixtures + QLatin1String(kpricing::kEvil),
                             fixtures + QLatin1String(kpricing::kHuge),
                             fixtures + QLatin1String(kpricing::kCut),
                             fixtures + QLatin1String(kpricing::kTruncated),
                             fixtures + QLatin1String(kpricing::kLowerCase)};
    for (const QString &path : cases) {
        KTBModel model;
        DebugLog log;
        EXPECT_FALSE(loadModelFile(model, path, false)) << path.toStdString();
        // The model is not null even after a refused load, so isNull cannot reveal the failure;
        // only the return value does.
        EXPECT_FALSE(model.isNull()) << path.toStdString();
        EXPECT_TRUE(log.text().contains(QStringLiteral("loadModelFile:"))) << path.toStdString();
        // The log must hold more than the prefix and the path. The prefix has 15 characters, so
        // with a path of 40 the text must be longer than 59, which leaves room for the engine's
        // message.
        EXPECT_GT(log.text().size(), QStringLiteral("loadModelFile: ").size() + path.size() + 4) << path.toStdString();
    }
    // A sound file loads with either value of the flag, and finding BidNode shows that its tables
    // came along.
    for (const bool flag : {false, true}) {
        KTBModel model;
        EXPECT_TRUE(loadModelFile(model, good, flag));
        EXPECT_FALSE(model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode")).isNull());
    }
}

} // namespace ygzproject_test
