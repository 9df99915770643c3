// The pricing-file handler: the node trees of bid and single-unit files, the project record, the
// progress values, and the hostile containers (refused names, bombs, cut and truncated archives).
#include "core/yfilehandler.h"
#include "core/ygzprogress.h"
#include "core/ygzproject.h"
#include "global/kglobalvars.h"
#include "kpricingfixtures.h"
#include "ktaxreformfixtures.h"
#include "ygzprojecttestsupport.h"
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <algorithm>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace yfilehandler_test {

using ktaxreform::ApplicationFolder;

// The fixture folder is a string literal set by the build, joined to the prefix at compile time;
// the name is UTF-8.
QString fixture(const char *name) { return QStringLiteral(KTR_FIXTURE_DIR "/") + QString::fromUtf8(name); }

// Makes unzipFile() callable from the tests, which check its returned path and bid flag apart from
// the rest of handleFiles().
class OpenHandler : public YFileHandler {
public:
    using YFileHandler::YFileHandler;
    using YFileHandler::unzipFile;
};

// One handled project: its nodes as "type name ^parent source file" (file relative to the work
// folder), its ProjectInfo record and the progress values.
struct Handled {
    QStringList nodes;
    QStringList units; // trade fields of the unit nodes
    int infoCount = 0;
    QString name;
    // Starts at -1 so that a missing project record differs from a recorded area of 0, which some
    // cases expect.
    double area = -1;
    QString province;
    QString configFolder;
    QList<int> progress;
    QList<YFileHandler::UnreadableFile> unreadable;
    // Lists the whole application folder, not just the work folder, so that files written beside
    // it show up too.
    QStringList workTree;
};

// Runs one full pass in the given application folder and copies all results out before the project
// is cleared, so the cases of a test can share one folder.
Handled handle(ApplicationFolder &app, const QStringList &names)
{
    Handled out;
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(app.isValid()) << app.error().toStdString();
    YGZProject::setApplicationFolder(app.path());
    QStringList files;
    for (const QString &name : names)
        files << fixture(name.toUtf8().constData());
    YGZProject project;
    // An empty list still needs a conversion model to write its project record into.
    project.setFiles(files.isEmpty() ? QStringList{QStringLiteral("none")} : files);
    project.prepareWorkFolder();
    {
        // The inner block ends the handler's life before the model is read.
        OpenHandler handler(&project);
        // Connected before handleFiles(), otherwise the first values would be missed.
        QObject::connect(handler.progressDelegate(), &YGZProgressDelegate::valueChanged,
                         [&out](int value) { out.progress << value; });
        // Gets the real list, which may be empty, and not the placeholder name given to the
        // project.
        handler.handleFiles(files);
        out.unreadable = handler.unreadableFiles();
    }
    const KTBModel model = project.ygzModel();
    const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const QString work = project.workFolder() + QLatin1Char('/');
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord node = nodes.records(i);
        QString parent = QStringLiteral("-");
        // A node without a parent shows "-", and one whose parent id finds no record shows "?", so
        // a dangling parent fails the comparison instead of passing for a root.
        if (!node.isNull(QStringLiteral("PID"))) {
            const KTBRecord p = nodes.locate(QStringLiteral("BidNodeID"), node.asInteger(QStringLiteral("PID")));
            parent = p.isNull() ? QStringLiteral("?") : QStringLiteral("^") + p.asString(QStringLiteral("NodeName"));
        }
        QString line = QStringLiteral("%1 %2 %3 %4")
                           .arg(node.asInteger(QStringLiteral("NodeType")))
                           .arg(node.asString(QStringLiteral("NodeName")), parent)
                           .arg(node.asInteger(QStringLiteral("source")));
        // Only lines of type 2 carry a file, so item nodes of type 1 have four parts and unit
        // nodes five.
        if (node.asInteger(QStringLiteral("NodeType")) == 2) {
            // The work folder's path is cut off to leave a text that is the same on every run,
            // such as "bid.KCE5/KTBFiles/KCE_11.KTB".
            line += QLatin1Char(' ') + QString(node.asString(QStringLiteral("NodeFileName"))).remove(work);
            out.units << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                             .arg(node.asString(QStringLiteral("TradeSummaryID")),
                                  node.asString(QStringLiteral("BQTradeSummaryID")),
                                  node.asString(QStringLiteral("TradeSummaryDesc")),
                                  node.asString(QStringLiteral("BQTradeName")),
                                  node.asString(QStringLiteral("NormTradeName")), node.asString(QStringLiteral("DBID")),
                                  node.asString(QStringLiteral("NormTradeID")));
        }
        out.nodes << line;
    }
    const KTBTable info = model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    out.infoCount = info.recordCount();
    // Without a record the defaults stay, and the checks on infoCount and area report it.
    if (out.infoCount > 0) {
        const KTBRecord record = info.records(0);
        out.name = record.asString(QStringLiteral("ProjectName"));
        out.area = record.asFloat(QStringLiteral("FloorArea"));
        out.province = record.asString(QStringLiteral("Province"));
        out.configFolder = record.asString(QStringLiteral("ProvinceConfigFolder"));
    }
    // Listed before clear(), while the project's work folder is still in use.
    out.workTree = ygzprojecttest::listTree(app.path());
    project.clear();
    return out;
}


TEST_F(TaxReformPricingReaders, HandlerCopiesTheNodeTreesOfBidAndUnitFiles)
{
    ApplicationFolder app;
    // The key is in lower case; the Beijing case needs this entry for its province name. The map
    // is global, so the entry outlasts this test.
    g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
    const struct {
        QStringList files;
        QStringList nodes;
        const char *name;
        double area;
        const char *province;
        const char *configFolder;
    } cases[] = {
        {{"taxreform/bid.KCE5"},
         {"1 1号楼 - 0", "2 建筑工程 ^1号楼 0 bid.KCE5/KTBFiles/KCE_11.KTB", "2 装饰工程 ^1号楼 0 bid.KCE5/KTBFiles/KCE_12.KTB"},
         "营改增示例工程", 1200, "ha", ""},
        // Units under the construction project share one item node named after it.
        {{"taxreform/direct.KCE5"},
         {"1 直属工程 - 0", "2 土建 ^直属工程 0 direct.KCE5/KTBFiles/KCE_21.KTB",
          "2 安装 ^直属工程 0 direct.KCE5/KTBFiles/KCE_22.KTB"},
         "直属工程", 1100, "xx", ""},
        {{"taxreform/single.KCE5", "taxreform/root.KCE5"},
         {"1 单项工程 - 1", "2 建筑工程 ^单项工程 1 single.KCE5/KTBFiles/KCE.KTB", "2 装饰工程 ^单项工程 1 root.KCE5/装饰工程.KTB"},
         "建筑工程", 1200, "ha", ""},
        // A root model beside the bid folder: a bid whatever the order; unit 22 has no file.
        {{"taxreform/rootfirst.KCE5"},
         {"1 直属工程 - 0", "2 土建 ^直属工程 0 rootfirst.KCE5/KTBFiles/KCE_21.KTB",
          "2 安装 ^直属工程 0 rootfirst.KCE5/KTBFiles/KCE_22.KTB"},
         "直属工程", 1100, "xx", ""},
        {{"taxreform/bidfirst.KCE5"},
         {"1 直属工程 - 0", "2 土建 ^直属工程 0 bidfirst.KCE5/KTBFiles/KCE_21.KTB",
          "2 安装 ^直属工程 0 bidfirst.KCE5/KTBFiles/KCE_22.KTB"},
         "直属工程", 1100, "xx", ""},
        // Parents in a cycle: every node once, units under units without a parent.
        {{"taxreform/cycle.KCE5"},
         {"1 甲 - 0", "1 乙 - 0", "2 丙 - 0 cycle.KCE5/KTBFiles/KCE_7.KTB", "2 丁 - 0 cycle.KCE5/KTBFiles/KCE_8.KTB",
          "2 戊 - 0 cycle.KCE5/KTBFiles/KCE_9.KTB"},
         "循环工程", 0, "xx", ""},
        // Two units of one building (500 m² each) count the area once; "BJ" maps as "bj".
        {{"taxreform/beijing.KCE5"},
         {"1 1号楼 - 0", "2 建筑工程 ^1号楼 0 beijing.KCE5/KTBFiles/KCE_31.KTB",
          "2 装饰工程 ^1号楼 0 beijing.KCE5/KTBFiles/KCE_32.KTB"},
         "北京示例工程", 500, "北京", "Beijing"},
        {{"taxreform/emptybid.KCE5"}, {}, "", 0, "", ""},
        {{}, {}, "", 0, "", ""},
    };
    // The node lists are compared whole, so the order of the nodes counts as well as their
    // content.
    for (const auto &c : cases) {
        const Handled h = handle(app, c.files);
        const std::string label = c.files.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(h.nodes, c.nodes) << label << ": " << h.nodes.join(QStringLiteral("; ")).toStdString();
        // One project record is expected even when no file is given or the bid has no nodes.
        EXPECT_EQ(h.infoCount, 1) << label;
        EXPECT_EQ(h.name, QString::fromUtf8(c.name)) << label;
        // Compared exactly: the expected areas are whole numbers, which a double holds without
        // rounding.
        EXPECT_EQ(h.area, c.area) << label;
        EXPECT_EQ(h.province, QString::fromUtf8(c.province)) << label;
        EXPECT_EQ(h.configFolder, QString::fromUtf8(c.configFolder)) << label;
        // value(0) gives an empty element for an empty list, so the message can be built in any
        // case.
        EXPECT_TRUE(h.unreadable.isEmpty()) << label << ": " << h.unreadable.value(0).reason.toStdString();
        // An empty list gives 0 here and fails the check, where last() would not be allowed.
        EXPECT_EQ(h.progress.value(h.progress.size() - 1), 100) << label;
    }
}

TEST_F(TaxReformPricingReaders, HandlerTakesTheTradeSettingsOfEachUnitModel)
{
    ApplicationFolder app;
    const Handled h = handle(app, {QStringLiteral("taxreform/bid.KCE5")});
    // The fields follow the order in handle(): the first unit has TradeSummaryID 10,
    // BQTradeSummaryID 11, three names, DBID 1 and NormTradeID 1. The second differs in its
    // NormTradeID, 2, while the DBID is the same.
    EXPECT_EQ(h.units, (QStringList{"10|11|建筑工程|房屋建筑|建筑工程|1|1", "20|21|装饰工程|房屋建筑|装饰工程|1|2"}));
}

TEST_F(TaxReformPricingReaders, HandlerReportsEachPhaseEndAndStartsEveryFileAtOne)
{
    ApplicationFolder app;
    const Handled one = handle(app, {QStringLiteral("taxreform/bid.KCE5")});
    ASSERT_FALSE(one.progress.isEmpty());
    EXPECT_EQ(one.progress.first(), 1);
    // Three entries rise to 45 while unzipping (local 142 in the segment from 1 to 32).
    EXPECT_TRUE(one.progress.contains(45));
    // The + 1 takes the 45 itself into the range; no value before its first appearance may be
    // higher.
    EXPECT_LE(*std::max_element(one.progress.begin(), one.progress.begin() + one.progress.indexOf(45) + 1), 45);
    // The phases end at 32, 63 and 94, each 31 further on; local 142 in the first gives 1 + 142 *
    // 31 / 100 = 45, above the phase's own end, so the value falls back to 32 afterwards. Each
    // search starts at the previous find, and a value that is missing gives -1 and fails the
    // comparisons below.
    const int unzipped = one.progress.indexOf(32);
    const int items = one.progress.indexOf(63, unzipped);
    const int units = one.progress.indexOf(94, items);
    EXPECT_GT(unzipped, 0);
    EXPECT_GT(items, unzipped);
    EXPECT_GT(units, items);
    EXPECT_EQ(one.progress.last(), 100);

    // With two files every file starts at 1 again.
    const Handled two = handle(app, {QStringLiteral("taxreform/single.KCE5"), QStringLiteral("taxreform/root.KCE5")});
    EXPECT_EQ(two.progress.first(), 1);
    // Skips the leading run of ones; a 1 found after that can only come from a fresh start.
    const auto later = std::find_if(two.progress.begin(), two.progress.end(), [](int v) { return v > 1; });
    EXPECT_NE(std::find(later, two.progress.end(), 1), two.progress.end());
    EXPECT_EQ(two.progress.last(), 100);
}

TEST_F(TaxReformPricingReaders, HostileContainersAreNarrowedOrListedAndStayInsideTheWorkFolder)
{
    ApplicationFolder app;
    const struct {
        const char *file;
        bool listed; // in the handler's list of unreadable files
        // Independent of the listing: a file can be listed and still deliver units, as the case
        // with two units and a listed entry shows.
        int units;   // unit nodes written
        // Stays null where the case leaves the wording open; then the reason only has to be
        // non-empty.
        const char *reason = nullptr;
    } cases[] = {
        {"taxreform/empty.KCE5", true, 0, "计价文件中没有找到工程数据"}, // an archive without entries
        {kpricing::kCut, true, 0, "计价文件不完整或已损坏"},
        {kpricing::kTruncated, true, 0, "计价文件不完整或已损坏"},
        {kpricing::kHuge, true, 2}, // the bid is read; the unit declaring 2 GB is not written
        {kpricing::kEvil, false, 2},
        {kpricing::kLowerCase, false, 2},
        // A rebar and a civil file: containers whose one top-level model is a quantity project.
        {"extractor/project.KRB", true, 0, "这是算量工程文件，不是计价文件"},
        {"extractor/civil.KVQ9", true, 0, "这是算量工程文件，不是计价文件"},
    };
    for (const auto &c : cases) {
        const Handled h = handle(app, {QString::fromUtf8(c.file)});
        // Checked in both directions, so a file that is merely narrowed must not appear in the
        // list.
        EXPECT_EQ(!h.unreadable.isEmpty(), c.listed) << c.file;
        if (c.listed) {
            // The list names the file by the path that was passed in, not by a path in the work
            // folder.
            EXPECT_EQ(h.unreadable.first().file, fixture(c.file)) << c.file;
            EXPECT_FALSE(h.unreadable.first().reason.isEmpty()) << c.file;
            if (c.reason)
                EXPECT_EQ(h.unreadable.first().reason, QString::fromUtf8(c.reason)) << c.file;
        }
        // Each node line begins with its type, so this pattern counts the unit nodes.
        EXPECT_EQ(h.nodes.filter(QRegularExpression(QStringLiteral("^2 "))).size(), c.units)
            << c.file << ": " << h.nodes.join(QStringLiteral("; ")).toStdString();
        // A refused file must still bring the progress to its end.
        EXPECT_EQ(h.progress.last(), 100) << c.file;
        // Nothing lands beside the work folders, and no hostile entry anywhere.
        for (const QString &path : h.workTree) {
            // A path in a subfolder must lie below a folder whose name starts with "YGZ"; files
            // directly in the application folder are accepted.
            EXPECT_TRUE(path.startsWith(QLatin1String("YGZ")) || !path.contains(QLatin1Char('/')))
                << c.file << ": " << path.toStdString();
            const QString name = QFileInfo(path).fileName();
            EXPECT_FALSE(name == QLatin1String("evil.KTB") || name.startsWith(QLatin1String("KCE_900")))
                << c.file << ": " << path.toStdString();
        }
    }
    // The tree covers only the application folder, so this absolute path is looked at separately.
    // A file left there by an earlier run would fail the check too.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/kmx-evil/evil.KTB")));
}

TEST_F(TaxReformPricingReaders, UnzipKeepsOneFolderLevelAndNamesTheModelToRead)
{
    ApplicationFolder app;
    YGZProject::setApplicationFolder(app.path());
    YGZProject project;
    // One file is enough to set up the project: unzipFile() is given each path directly, and the
    // other archives unpack into the same work folder.
    project.setFiles({fixture("taxreform/bid.KCE5")});
    project.prepareWorkFolder();
    OpenHandler handler(&project);
    const struct {
        const char *file;
        const char *model; // relative to the work folder
        bool isBid;
    } cases[] = {
        {"taxreform/bid.KCE5", "bid.KCE5/KTBFiles/Bid.KTB", true},
        {"taxreform/single.KCE5", "single.KCE5/KTBFiles/KCE.KTB", false},
        {"taxreform/root.KCE5", "root.KCE5/装饰工程.KTB", false},
        {"taxreform/rootfirst.KCE5", "rootfirst.KCE5/KTBFiles/Bid.KTB", true},
        {"taxreform/bidfirst.KCE5", "bidfirst.KCE5/KTBFiles/Bid.KTB", true},
        {"taxreform/empty.KCE5", "", false},
        {"taxreform/no-such.KCE5", "", false},
    };
    for (const auto &c : cases) {
        // Preset to the opposite of what is expected, so the check passes only if unzipFile() sets
        // the flag itself, also for an empty archive or a file that does not exist.
        bool isBid = !c.isBid;
        const QString model = handler.unzipFile(fixture(c.file), isBid);
        // For an archive without a model the result is empty, removing the prefix changes nothing,
        // and it equals the empty text of the case.
        EXPECT_EQ(QString(model).remove(project.workFolder() + QLatin1Char('/')), QString::fromUtf8(c.model)) << c.file;
        EXPECT_EQ(isBid, c.isBid) << c.file;
        // A path that is returned must name a file already written to disk, since the handler goes
        // on to read it.
        if (!model.isEmpty())
            EXPECT_TRUE(QFileInfo(model).isFile()) << c.file;
    }
    project.clear();
}

} // namespace yfilehandler_test
