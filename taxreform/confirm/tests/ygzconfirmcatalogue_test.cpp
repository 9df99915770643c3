// The five pages whose options are ratio-catalogue entries, as a user drives them offscreen:
// entries picked by their texts, name and area typed, the start clicked; the facts and every
// rate row the getters wrote read back from both models.
#include "confirm/confirmframe.h"
#include "confirm/viewygzconfirmgd.h"
#include "confirm/viewygzconfirmhb.h"
#include "confirm/viewygzconfirmln.h"
#include "confirm/viewygzconfirmsd.h"
#include "confirm/viewygzconfirmyn.h"
#include "confirmfixtures.h"
#include "core/ygzresources.h"
#include "kbyhand.h"
#include "ktestsupport.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

namespace ygzconfirmcatalogue_test {

using confirmfixtures::Info;
using confirmfixtures::Project;

// Runs from SetUpTestSuite, so the application object and the resources are in place before a test
// makes its first widget. The folder callback is handed over, not called here, because the
// environment variables it sets have to be in place before the application object exists.
void application()
{
    ktest::application<QApplication>("taxreform_confirm_tests", confirmfixtures::privateUserFolders);
    ygzRegisterResources();
}

// Saves a picture of the page as name.png when KMX_SHOT_DIR names a folder. The folder has to
// exist already, since saving a pixmap creates none, and a failed save goes unnoticed because the
// result is dropped.
void shot(QWidget *page, const QString &name)
{
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    // Delivered whether or not a picture is wanted, so pending layout and update events are
    // handled the same way in both kinds of run.
    QCoreApplication::sendPostedEvents();
    if (!folder.isEmpty())
        page->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Searches the whole widget tree by object name and gives null when nothing matches; a caller that
// uses the result directly relies on the name being there.
QComboBox *combo(QWidget *page, const QString &name) { return page->findChild<QComboBox *>(name); }
QPushButton *button(QWidget *page) { return page->findChild<QPushButton *>(QStringLiteral("onStart")); }

// Replaces the text of a line edit the way an input method does, committing the whole string in
// one event, so Chinese text needs no key events. With an empty text clear() does all the work and
// the commit adds nothing. The line edit must exist, as there is no null check.
void type(QWidget *page, const char *name, const QString &text)
{
    QLineEdit *line = page->findChild<QLineEdit *>(QLatin1String(name));
    line->clear();
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers before it returns, so the event may live on the stack and slots connected
    // directly to the edit have run by the time the caller checks the page.
    QApplication::sendEvent(line, &commit);
}

// A null box and a box without entries both give an empty list, so a caller that must tell them
// apart checks the pointer itself.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; box && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// Judges the look by the button's style sheet, compared as a whole string, and not by isEnabled().
// A button can look disabled here and still be sent a click by the tests.
bool looksEnabled(QWidget *page) { return button(page)->styleSheet() == QLatin1String(ygzconfirm::kEnabledSheet); }

QStringList list(std::initializer_list<const char *> texts)
{
    QStringList out;
    for (const char *t : texts)
        out << QString::fromUtf8(t);
    return out;
}

// Doubles by the shortest digits that read back as them, so a rate that is not the figure read
// (a widened float, 0.10000000149011612) shows its binary tail.
QStringList dump(const KTBModel &model, const char *table, const QStringList &fields)
{
    // A missing table gives the same empty list as a table without records, so an empty
    // expectation doesn't prove that the table exists.
    QStringList out;
    const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    for (int i = 0; !t.isNull() && i < t.recordCount(); ++i) {
        QStringList cells;
        for (const QString &f : fields) {
            const KTBField field = t.records(i).findField(f);
            // A missing field becomes an empty cell, which keeps the later cells in their places.
            // Fields of other types than double go through asString.
            cells << (field.isNull() ? QString()
                      : field.dataType() == dtDouble ? kbyhand::digitsOf(field.asFloat())
                                                     : field.asString());
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// Ids 5, 2, 9, 12, 4 in group 0; 17, 20, 22 in group 1 with 30 under 20 for trade 100; 40 in group 2.
const char *const kCatalogue = R"([5, null, null, "市区", 0], [2, null, null, "一类", 0], [9, null, null, "县城", 0],
    [12, null, null, "沈阳", 0], [4, null, null, "住宅", 0], [17, null, null, "济南", 1], [20, null, null, "石家庄", 1],
    [22, null, null, "保定", 1], [30, 20, 100, "土建", null], [40, null, null, "一类工程", 2])";
// Leaves the group 0 and group 1 lists empty; with it Guangdong still starts, while Liaoning,
// Yunnan and Shandong refuse.
const char *const kOnlyGroup2 = R"([40, null, null, "一类工程", 2])";
// Leaves the group 1 lists empty: Hebei then refuses to start, while Shandong starts without its
// csf rate.
const char *const kOnlyGroup0 = R"([4, null, null, "住宅", 0])";
// Columns are RatioID, RatioCatalogID, Description, RateCode, RateYYS, RateZZS. The second links
// to the catalogue: picking 石家庄 (20) in Liaoning leads to its child 30 for trade 100, whose 一类工程
// ratios give aqwm 1 and 2 and qygl 3 and 4. 沈阳 (12) gives sz, 县城 (9) gives glf for Yunnan, and 20
// itself gives hb for Hebei.
const char *const kRatios = R"([1, 30, "一类工程", "aqwm", 1, 2], [2, 30, "一类工程", "qygl", 3, 4],
    [3, 12, "", "sz", 5, 6], [4, 9, "", "glf", 7, 8], [5, 20, "", "hb", 0, 0.1])";

QString regional(const QString &catalogue)
{
    // One member of the description's "models" object, without outer braces, so further models can
    // be joined to it with commas. TradeRate, GCXXTrade, GCXXRate and SectionRate start without
    // rows, so whatever is read from them after the press was written during the case.
    return QStringLiteral(R"("rs": {"databases": [{"name": "DB", "tables": [
      {"name": "RatioCatalog", "fields": [{"name": "RatioCatalogID", "kind": "key"}, {"name": "PID", "type": "integer"},
        {"name": "TradeSummaryID", "type": "integer"}, {"name": "Description", "type": "string", "unicode": true},
        {"name": "Group", "type": "integer"}],
       "columns": ["RatioCatalogID", "PID", "TradeSummaryID", "Description", "Group"], "rows": [%1]},
      {"name": "Ratio", "fields": [{"name": "RatioID", "kind": "key"}, {"name": "RatioCatalogID", "type": "integer"},
        {"name": "Description", "type": "string", "unicode": true}, {"name": "RateCode", "type": "string"},
        {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}],
       "columns": ["RatioID", "RatioCatalogID", "Description", "RateCode", "RateYYS", "RateZZS"], "rows": [%2]},
      {"name": "TradeRate", "fields": [{"name": "TradeRateID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
        {"name": "TradeID", "type": "integer"}, {"name": "TradeName", "type": "string", "unicode": true},
        {"name": "RateCode", "type": "string"}, {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "GCXXTrade", "fields": [{"name": "GCXXTradeID", "kind": "key"},
        {"name": "Description", "type": "string", "unicode": true}]},
      {"name": "GCXXRate", "fields": [{"name": "GCXXRateID", "kind": "key"}, {"name": "GCXXTradeID", "type": "integer"},
        {"name": "RateCode", "type": "string"}, {"name": "Value", "type": "double"}]},
      {"name": "SectionRate", "fields": [{"name": "SectionRateID", "kind": "key"}, {"name": "RateCode", "type": "string"},
        {"name": "DBID", "type": "integer"}, {"name": "SectionMinID", "type": "integer"},
        {"name": "SectionMaxID", "type": "integer"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "TradeSummaryDict", "fields": [{"name": "TradeSummaryDictID", "kind": "key"},
        {"name": "TradeSummaryID", "type": "integer"}], "columns": ["TradeSummaryID"], "rows": [[100]]}]}]})")
        .arg(catalogue, QString::fromUtf8(kRatios));
}

// Rows are [FLBID, FLBPID, Group, ZYDM, FYDM, DBID, MinSectionID, MaxSectionID, Value, Ratio].
QString flbFile(const char *id, const char *rows)
{
    // Also a bare member of "models". Both placeholders are filled by one arg call, so a percent
    // sign inside the rows would not be taken for a placeholder.
    return QStringLiteral(R"("%1": {"databases": [{"name": "DB", "tables": [{"name": "FLB", "fields": [
      {"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "type": "integer"}, {"name": "Group", "type": "integer"},
      {"name": "ZYDM", "type": "string"}, {"name": "FYDM", "type": "string"}, {"name": "DBID", "type": "integer"},
      {"name": "MinSectionID", "type": "integer"}, {"name": "MaxSectionID", "type": "integer"},
      {"name": "Value", "type": "double"}, {"name": "Ratio", "type": "double"}],
      "columns": ["FLBID", "FLBPID", "Group", "ZYDM", "FYDM", "DBID", "MinSectionID", "MaxSectionID", "Value", "Ratio"],
      "rows": [%2]}]}]})")
        .arg(QString::fromLatin1(id), QString::fromUtf8(rows));
}

// The rate files of both rate-file provinces; each case writes the ones its folder holds.
QString rateModels()
{
    // The Guangdong rows are trees linked by FLBPID. In gdrate, row 3 has DBID 9, the catalogue id
    // of 县城, so that pick yields 0.25 for aq, and an empty catalogue yields 0. In gdcsf, DBID 50
    // and then 60 match the nodes' DBID and NormTradeID, and the leaf's Value 3 and Ratio 1.1 give
    // the rates 3 and 3.3.
    return flbFile("gdrate", R"([1, null, 0, "", "", null, null, null, 0, null], [2, 1, 1, "", "aq", 7, 1, 9, 0, null],
                               [3, 2, 2, "", "", 9, null, null, 0.25, null])") + QLatin1Char(',') +
           flbFile("gdcsf", R"([1, null, 0, "", "", 50, null, null, 0, null], [2, 1, 1, "", "", 60, null, null, 0, null],
                              [3, 2, 2, "", "csf", null, null, null, 3, 1.1])") + QLatin1Char(',') +
           flbFile("sdcsf", R"([1, null, 0, "100", "", null, null, null, 0, null], [2, 1, 1, "", "csf", null, null, null, 0, null],
                              [3, 2, null, "17", "", null, null, null, 1.25, null])") + QLatin1Char(',') +
           flbFile("sdgf", R"([1, null, 0, "100", "", null, null, null, 0, null], [2, 1, 2, "", "gf", null, null, null, 3, null])") +
           QLatin1Char(',') +
           flbFile("sdglfly", R"([1, null, 0, "100", "", null, null, null, 0, null], [2, 1, 1, "", "glf", null, null, null, 0, null],
                                [3, 2, null, "4", "", null, null, null, 7.5, null], [4, 2, null, "5", "", null, null, null, 9, null])");
}

QString outputs(const QString &folder)
{
    // The regional model goes into the province folder in every case. HB, LN and YN get nothing
    // more, so the rates expected there don't come from rate files.
    QString out = QStringLiteral(R"({"path": "%1/RegionalSpecial.KTB", "model": "rs"})").arg(folder);
    if (folder == QLatin1String("GD"))
        out += QStringLiteral(R"(, {"path": "GD/Rate.KTB", "model": "gdrate"}, {"path": "GD/Rate_CSF.KTB", "model": "gdcsf"})");
    // In the Shandong trees ZYDM "100" at the root is the nodes' trade, and lower ZYDM texts are
    // catalogue ids: "17" is 济南 with csf 1.25, "4" is 住宅 with glf 7.5. "5" is 市区, the first entry
    // of its list, with 9, so a page that ignored the pick would show 9 instead of 7.5. The gf
    // rate 3 hangs on the trade alone.
    if (folder == QLatin1String("SD"))
        out += QStringLiteral(R"(, {"path": "SD/Rate_CSF.KTB", "model": "sdcsf"}, {"path": "SD/Rate_GF.KTB", "model": "sdgf"},
                                  {"path": "SD/Rate_GLFLY.KTB", "model": "sdglfly"})");
    return out;
}

// An item project and two unit projects of trade 100 in norm database 50, norm trade 60.
void addNodes(const KTBModel &ygz)
{
    const KTBTable table = ygz.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    const struct {
        int id, type;
        const char *name;
    } nodes[] = {{1, 1, "单项"}, {10, 2, "土建甲"}, {11, 2, "土建乙"}};
    // The item project carries the same trade and norm ids as the unit projects, so NodeType is
    // what sets it apart. The expected ProjectRate rows name nodes 10 and 11 and not 1.
    for (const auto &n : nodes) {
        const KTBRecord r = table.newRecord();
        r.setAsInteger(QStringLiteral("BidNodeID"), n.id);
        r.setAsInteger(QStringLiteral("NodeType"), n.type);
        r.setAsInteger(QStringLiteral("TradeSummaryID"), 100);
        r.setAsInteger(QStringLiteral("BQTradeSummaryID"), 100);
        r.setAsInteger(QStringLiteral("DBID"), 50);
        // Differs from the trade 100, so the TradeRate rows show which id a page used: Guangdong's
        // carry 60, Shandong's carry 100.
        r.setAsInteger(QStringLiteral("NormTradeID"), 60);
        r.setAsString(QStringLiteral("NodeName"), QString::fromUtf8(n.name));
        r.setAsString(QStringLiteral("NormTradeName"), QString::fromUtf8(n.name));
        // A starting value that no expected rate equals, so 1.5 read back means the node was left
        // alone; Yunnan turns it into 8 on nodes 10 and 11.
        r.setAsFloat(QStringLiteral("GLFRate"), 1.5);
        table.append(r);
    }
}

// Hides the page class behind two functions, so one table can hold five page types although
// QWidget itself has no setProject. The caller owns the widget that make returns.
struct Page {
    std::function<QWidget *()> make;
    std::function<void(QWidget *, YGZProject *)> setProject;
};

template <class P> Page page()
{
    // The cast is unchecked, so setProject may only be given a widget made by the same Page value.
    return {[] { return new P; }, [](QWidget *w, YGZProject *p) { static_cast<P *>(w)->setProject(p); }};
}

struct Pick {
    const char *combo;
    const char *text;
};

// The message-box answerer is a member, so it is installed anew before each test body and removed
// after it; a modal box opened by a refused start is answered instead of blocking the run.
class TaxReformConfirmCatalogueUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    confirmfixtures::Boxes boxes;
};

TEST_F(TaxReformConfirmCatalogueUi, PagesListPickAndStart)
{
    const QStringList frame = list({"工程名称|新楼", "地区|省", "建筑面积|250"});
    const QString tenth = QStringLiteral("0.1");
    // RateYYS is the leaf's Value, RateZZS is Value times Ratio. The bare double product 3 * 1.1
    // has 3.3000000000000003 as its shortest digits, so the text 3.3 also pins that no such tail
    // reaches the tables.
    const QString gdCsf = QStringLiteral("|csf|3|3.3");
    // Row order is part of each expectation: Liaoning's ProjectRate rows run node by node,
    // Shandong's rate by rate. Lists follow the catalogue's record order except Yunnan's, which
    // comes sorted by id (2, 4, 5, 9, 12). An allowed start can still lack a fact, as in Shandong
    // without places, where the 工程地点 text stays empty.
    const struct {
        const char *name;
        Page page;
        const char *folder;
        const char *catalogue;
        std::vector<std::pair<const char *, QStringList>> lists; // each list's texts, first current
        std::vector<Pick> picks;
        bool allowed;
        QStringList facts;        // after the frame's three
        QStringList projectRates; // BidNodeID|RateCode|RateYYS|RateZZS
        QStringList glf;          // BidNodeID|GLFRate
        QStringList regionalRows; // TradeRate, SectionRate, GCXXTrade, GCXXRate
    } cases[] = {
        {"guangdong", page<ViewYGZConfirmGD>(), "GD", kCatalogue,
         {{"cmb_Gclb", list({"市区", "一类", "县城", "沈阳", "住宅"})}}, {{"cmb_Gclb", "县城"}}, true,
         list({"工程类别|县城"}), {"10" + gdCsf, "11" + gdCsf}, list({"1|1.5", "10|1.5", "11|1.5"}),
         list({"T|10|60|土建甲|csf|3|3.3", "T|11|60|土建乙|csf|3|3.3", "S|aq|7|1|9|0.25",
               "G|0|土建甲", "R|0|csf|3.3"})},
        {"guangdong-empty-catalogue", page<ViewYGZConfirmGD>(), "GD", kOnlyGroup2, {{"cmb_Gclb", {}}}, {}, true,
         list({"工程类别|"}), {"10" + gdCsf, "11" + gdCsf}, list({"1|1.5", "10|1.5", "11|1.5"}),
         list({"T|10|60|土建甲|csf|3|3.3", "T|11|60|土建乙|csf|3|3.3", "S|aq|7|1|9|0",
               "G|0|土建甲", "R|0|csf|3.3"})},
        {"hebei", page<ViewYGZConfirmHB>(), "HB", kCatalogue, {{"cmb_Gcdd", list({"济南", "石家庄", "保定"})}},
         {{"cmb_Gcdd", "石家庄"}}, true, list({"工程地点|石家庄"}), {"10|hb|0|" + tenth, "11|hb|0|" + tenth},
         list({"1|1.5", "10|1.5", "11|1.5"}), list({"G|0|单项", "R|0|hb|0.1"})},
        {"hebei-empty-catalogue", page<ViewYGZConfirmHB>(), "HB", kOnlyGroup0, {{"cmb_Gcdd", {}}}, {}, false, {}, {},
         list({"1|1.5", "10|1.5", "11|1.5"}), {}},
        {"liaoning", page<ViewYGZConfirmLN>(), "LN", kCatalogue,
         {{"cmb_Gcdd", list({"市区", "一类", "县城", "沈阳", "住宅"})}, {"cmb_Xmhf", list({"济南", "石家庄", "保定"})},
          {"cmb_Gclb", list({"一类工程"})}},
         {{"cmb_Gclb", "一类工程"}, {"cmb_Xmhf", "石家庄"}, {"cmb_Gcdd", "沈阳"}}, true,
         list({"工程地点|沈阳", "项目划分|石家庄", "工程类别|一类工程"}),
         list({"10|aqwm|1|2", "10|qygl|3|4", "10|ly|100|100", "10|sz|5|6", "11|aqwm|1|2", "11|qygl|3|4", "11|ly|100|100",
               "11|sz|5|6"}),
         list({"1|1.5", "10|12", "11|12"}), {}},
        {"liaoning-without-locations", page<ViewYGZConfirmLN>(), "LN", kOnlyGroup2,
         {{"cmb_Gcdd", {}}, {"cmb_Xmhf", {}}, {"cmb_Gclb", list({"一类工程"})}}, {}, false, {}, {},
         list({"1|1.5", "10|1.5", "11|1.5"}), {}},
        {"yunnan", page<ViewYGZConfirmYN>(), "YN", kCatalogue, {{"cmb_Gcdd", list({"一类", "住宅", "市区", "县城", "沈阳"})}},
         {{"cmb_Gcdd", "县城"}}, true, list({"工程地点|县城"}), list({"10|glf|7|8", "11|glf|7|8"}),
         list({"1|1.5", "10|8", "11|8"}), {}},
        {"yunnan-without-locations", page<ViewYGZConfirmYN>(), "YN", kOnlyGroup2, {{"cmb_Gcdd", {}}}, {}, false, {}, {},
         list({"1|1.5", "10|1.5", "11|1.5"}), {}},
        {"shandong", page<ViewYGZConfirmSD>(), "SD", kCatalogue,
         {{"cmb_Gclb", list({"市区", "一类", "县城", "沈阳", "住宅"})}, {"cmb_Gcdd", list({"济南", "石家庄", "保定"})}},
         {{"cmb_Gcdd", "济南"}, {"cmb_Gclb", "住宅"}}, true, list({"工程类别|住宅", "工程地点|济南"}),
         list({"10|csf|0|1.25", "11|csf|0|1.25", "10|gf|0|3", "11|gf|0|3", "10|glf|0|7.5", "11|glf|0|7.5"}),
         list({"1|1.5", "10|1.5", "11|1.5"}),
         list({"T|10|100||csf|0|1.25", "T|11|100||csf|0|1.25", "T|10|100||gf|0|3", "T|11|100||gf|0|3",
               "T|10|100||glf|0|7.5", "T|11|100||glf|0|7.5"})},
        {"shandong-without-places", page<ViewYGZConfirmSD>(), "SD", kOnlyGroup0,
         {{"cmb_Gclb", list({"住宅"})}, {"cmb_Gcdd", {}}}, {}, true, list({"工程类别|住宅", "工程地点|"}),
         list({"10|gf|0|3", "11|gf|0|3", "10|glf|0|7.5", "11|glf|0|7.5"}), list({"1|1.5", "10|1.5", "11|1.5"}),
         list({"T|10|100||gf|0|3", "T|11|100||gf|0|3", "T|10|100||glf|0|7.5", "T|11|100||glf|0|7.5"})},
        {"shandong-without-categories", page<ViewYGZConfirmSD>(), "SD", kOnlyGroup2,
         {{"cmb_Gclb", {}}, {"cmb_Gcdd", {}}}, {}, false, {}, {}, list({"1|1.5", "10|1.5", "11|1.5"}), {}},
    };
    // Name and area differ from the 新楼 and 250 typed later, so old and new values can't be
    // confused; the province is never typed and has to come back from this record.
    const Info info{QStringLiteral("旧楼"), QStringLiteral("省"), 100};
    for (const auto &c : cases) {
        const QString folder = QString::fromLatin1(c.folder);
        // All models are described in every case, but only those named by outputs become files in
        // the folder. The project is new for each case, so no rows carry over.
        Project p(regional(QString::fromUtf8(c.catalogue)) + QLatin1Char(',') + rateModels(), outputs(folder), folder, &info);
        ASSERT_TRUE(p.error.isEmpty()) << c.name << ": " << p.error.toStdString();
        addNodes(p.ygz());
        // Declared after the project, so it is destroyed first and the page does not outlive the
        // project it points to.
        std::unique_ptr<QWidget> w(c.page.make());
        // The string form of the signal is needed because the widget is held as a plain QWidget,
        // which doesn't declare sig_finished.
        QSignalSpy spy(w.get(), SIGNAL(sig_finished()));
        c.page.setProject(w.get(), &p.project);
        w->show();
        // Moves the lists off their first entries before the second link; without this, the check
        // that the first entry is current again would hold even if linking reset nothing.
        for (const Pick &pick : c.picks)
            combo(w.get(), QLatin1String(pick.combo))->setCurrentIndex(combo(w.get(), QLatin1String(pick.combo))->findText(QString::fromUtf8(pick.text)));
        // A second project link lists every entry once, with the first current again.
        c.page.setProject(w.get(), &p.project);
        for (const auto &l : c.lists) {
            QComboBox *box = combo(w.get(), QLatin1String(l.first));
            ASSERT_NE(box, nullptr) << c.name << " " << l.first;
            EXPECT_EQ(items(box), l.second) << c.name << " " << l.first;
            // An empty combo box has no current entry, which Qt reports as -1.
            EXPECT_EQ(box->currentIndex(), l.second.isEmpty() ? -1 : 0) << c.name << " " << l.first;
        }
        // The second link undid the first picks, so they are made again, in the table's order;
        // Liaoning's run against the order of its lists. Each picked list is also named in the
        // case's lists, so the null check above covers these pointers.
        for (const Pick &pick : c.picks) {
            QComboBox *box = combo(w.get(), QLatin1String(pick.combo));
            box->setCurrentIndex(box->findText(QString::fromUtf8(pick.text)));
        }
        type(w.get(), "lineEdit_GCMC", QStringLiteral("新楼"));
        type(w.get(), "lineEdit_JZMJ", QStringLiteral("250"));
        EXPECT_EQ(looksEnabled(w.get()), c.allowed) << c.name;
        shot(w.get(), QStringLiteral("catalogue-") + QString::fromLatin1(c.name));
        // Clicked in the refused cases too: there the press must emit no signal and leave facts,
        // rates and project name as they were.
        QTest::mouseClick(button(w.get()), Qt::LeftButton);
        EXPECT_EQ(spy.count(), c.allowed ? 1 : 0) << c.name;
        // An allowed start writes the frame's three facts first and the page's own after them; a
        // refused one writes none, not even the frame's.
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()), c.allowed ? frame + c.facts : QStringList()) << c.name;
        EXPECT_EQ(p.projectInfo().asString(QStringLiteral("ProjectName")), c.allowed ? QStringLiteral("新楼") : info.name)
            << c.name;
        EXPECT_EQ(dump(p.ygz(), "ProjectRate", {"BidNodeID", "RateCode", "RateYYS", "RateZZS"}), c.projectRates) << c.name;
        EXPECT_EQ(dump(p.ygz(), "BidNode", {"BidNodeID", "GLFRate"}), c.glf) << c.name;
        // Four tables are gathered into one list, each row marked with a letter for its table. The
        // order is that of reading, T, S, G, R, and says nothing about the order in which the page
        // wrote the tables.
        QStringList regionalRows;
        for (const QString &r : dump(p.regional(), "TradeRate", {"BidNodeID", "TradeID", "TradeName", "RateCode", "RateYYS", "RateZZS"}))
            regionalRows << QStringLiteral("T|") + r;
        for (const QString &r : dump(p.regional(), "SectionRate", {"RateCode", "DBID", "SectionMinID", "SectionMaxID", "RateZZS"}))
            regionalRows << QStringLiteral("S|") + r;
        for (const QString &r : dump(p.regional(), "GCXXTrade", {"GCXXTradeID", "Description"}))
            regionalRows << QStringLiteral("G|") + r;
        for (const QString &r : dump(p.regional(), "GCXXRate", {"GCXXTradeID", "RateCode", "Value"}))
            regionalRows << QStringLiteral("R|") + r;
        EXPECT_EQ(regionalRows, c.regionalRows) << c.name;
    }
}

// The name edit is not connected on the Guangdong page: clearing it keeps the look until a press,
// which turns it disabled and writes nothing.
TEST_F(TaxReformConfirmCatalogueUi, GuangdongClearedNameRefusedOnPress)
{
    const Info info{QStringLiteral("旧楼"), QStringLiteral("广东"), 100};
    Project p(regional(QString::fromUtf8(kCatalogue)) + QLatin1Char(',') + rateModels(), outputs(QStringLiteral("GD")),
              QStringLiteral("GD"), &info);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    ViewYGZConfirmGD w;
    QSignalSpy spy(&w, &ViewYGZConfirmGD::sig_finished);
    w.setProject(&p.project);
    w.show();
    // Nothing has been typed or picked yet: the project record's name and area and the first
    // catalogue entry are enough for the enabled look.
    EXPECT_TRUE(looksEnabled(&w));
    type(&w, "lineEdit_GCMC", QString());
    EXPECT_TRUE(looksEnabled(&w));
    QTest::mouseClick(button(&w), Qt::LeftButton);
    // The changed look proves that the press reached the page's check, so the empty tables below
    // come from a refusal and not from a lost click.
    EXPECT_FALSE(looksEnabled(&w));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(confirmfixtures::baseInfo(p.ygz()).isEmpty());
    EXPECT_TRUE(dump(p.ygz(), "ProjectRate", {"RateCode"}).isEmpty());
    // SectionRate lies in the regional model and gets a row in the allowed Guangdong cases, so the
    // refusal is checked in both models.
    EXPECT_TRUE(dump(p.regional(), "SectionRate", {"RateCode"}).isEmpty());
}

} // namespace ygzconfirmcatalogue_test
