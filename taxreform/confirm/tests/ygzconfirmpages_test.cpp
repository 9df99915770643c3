// The confirmation pages as a user drives them, offscreen: found by object names, typed into,
// combo items picked, the start button clicked; what they wrote read back from both models.
#include "confirm/confirmframe.h"
#include "confirm/viewygzconfirm.h"
#include "confirm/viewygzconfirm_hlj.h"
#include "confirm/viewygzconfirmcommon.h"
#include "confirm/viewygzconfirmcq.h"
#include "confirm/viewygzconfirmgs.h"
#include "confirm/viewygzconfirmhub.h"
#include "confirm/viewygzconfirmsx.h"
#include "confirm/viewygzconfirmxj.h"
#include "confirmfixtures.h"
#include "core/ygzresources.h"
#include "global/kglobalfuncs.h"
#include "kbyhand.h"
#include "ktestsupport.h"
#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <memory>

namespace ygzconfirmpages_test {

using confirmfixtures::Info;
using confirmfixtures::Project;

// Each suite runs this from SetUpTestSuite, so one process calls it several times and both calls
// here have to bear being repeated. A QApplication must exist before a test builds a widget, which
// is why it is not left to the tests themselves.
void application()
{
    // The folders helper is handed over together with the application, so the tests work on user
    // folders of their own instead of those of the person who runs them.
    ktest::application<QApplication>("taxreform_confirm_tests", confirmfixtures::privateUserFolders);
    ygzRegisterResources();
}

// Callers may use this also to settle the layouts, since the posted events are sent whether or not
// pictures are wanted. The picture is an extra: the result of save is not looked at, so a folder
// that cannot be written does not fail a test.
void shot(QWidget *page, const QString &name)
{
    // With the variable unset the text is empty and no picture is taken. The folder is used as
    // given and is not created here, so it has to exist already.
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    // The layouts settle on their posted requests first.
    QCoreApplication::sendPostedEvents();
    if (!folder.isEmpty())
        page->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// findChild searches the whole tree below the page and returns null when no line edit has that
// object name. Most callers use the result at once, so a renamed field ends the run in a crash
// rather than in a failed expectation.
QLineEdit *edit(QWidget *page, const char *name) { return page->findChild<QLineEdit *>(QLatin1String(name)); }
QComboBox *combo(QWidget *page, const char *name) { return page->findChild<QComboBox *>(QLatin1String(name)); }
// The start button is found by the object name onStart, the same on each page tested here.
// Renaming it on one page breaks the clicks as well as looksEnabled for that page.
QPushButton *button(QWidget *page) { return page->findChild<QPushButton *>(QStringLiteral("onStart")); }

// Replaces the field's text the way a user would, so that the page's edit handlers run. An empty
// text leaves the field cleared: the loop below finds no character, latin stays true and keyClicks
// sends nothing. Tests use that to empty the project name.
void type(QWidget *page, const char *name, const QString &text)
{
    QLineEdit *line = edit(page, name);
    // Without the clear the typed text would be added to what the project loaded: "100" typed into
    // a field holding 1 would read 1100.
    line->clear();
    // Latin text by keys; other text arrives as an input method commits it.
    bool latin = true;
    for (QChar ch : text)
        latin = latin && ch.unicode() < 0x80;
    // QTest::keyClicks sends one key event per character, which suits digits and Latin letters. A
    // single character from 0x80 upwards, as in "楼", sends the whole text down the other path.
    if (latin) {
        QTest::keyClicks(line, text);
        return;
    }
    // The committed string arrives in one event whatever its length, so a name of 10,000
    // characters is one edit of the field, not 10,000 key presses.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // sendEvent delivers before it returns, which is what allows the event to live on the stack
    // and the caller to read the field at once.
    QApplication::sendEvent(line, &commit);
}

// Chooses by the shown text, so the tests do not depend on the order of the items. setCurrentIndex
// emits currentIndexChanged when the index moves, but not activated, which Qt keeps for a choice
// made by the user.
void pick(QWidget *page, const char *name, const QString &text)
{
    QComboBox *box = combo(page, name);
    // findText gives -1 for a text that is not listed, and index -1 clears the choice. A misspelt
    // item therefore does not fail here but in the later checks of the facts or the button.
    box->setCurrentIndex(box->findText(text));
}

// A null box gives an empty list, thanks to the test of box in the loop condition, so a missing
// combo shows up as a readable difference between lists instead of a crash.
QStringList items(QComboBox *box)
{
    QStringList out;
    for (int i = 0; box && i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The start button's look: enabled sheet with the pointing hand, or the disabled one with the arrow.
bool looksEnabled(QWidget *page)
{
    // The whole style sheet text is compared with the page's own constants, so a page that adds to
    // the sheet or formats it differently counts as neither enabled nor disabled.
    const bool enabled = button(page)->styleSheet() == QLatin1String(ygzconfirm::kEnabledSheet);
    const bool disabled = button(page)->styleSheet() == QLatin1String(ygzconfirm::kDisabledSheet);
    // Exactly one of the two sheets must be set. If neither or both match, this fails and the
    // returned value says little about the button.
    EXPECT_NE(enabled, disabled);
    // The cursor has to change together with the sheet. Each call of looksEnabled repeats this
    // check, so a page that updates one of the two without the other is caught wherever the look
    // is read.
    EXPECT_EQ(button(page)->cursor().shape(), enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    return enabled;
}

// Turns UTF-8 literals into the list form that the fixtures return, with the parts of a row joined
// by "|". An expected table can then be written on one line and compared with EXPECT_EQ, order and
// duplicates included.
QStringList facts(std::initializer_list<const char *> pairs)
{
    QStringList out;
    for (const char *pair : pairs)
        out << QString::fromUtf8(pair);
    return out;
}

// GoogleTest builds a new fixture object for each test, so boxes starts afresh and the box texts
// of one test do not mix with those of the next. Within a test the texts pile up until the test
// clears them.
class TaxReformConfirmPlainUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    confirmfixtures::Boxes boxes;
};

// The nationwide and Shanxi pages on the projects they are shown for.
TEST_F(TaxReformConfirmPlainUi, PagesLoadTheProjectAndWriteItBack)
{
    // The three values are the name, the province and the floor area. The second project has an
    // empty province and a fractional area, to show that an empty region does not stop the start
    // and that 320.5 is shown without padding.
    const Info henan{QStringLiteral("住宅楼"), QStringLiteral("河南"), 1500};
    const Info blank{QStringLiteral("厂房"), QString(), 320.5};
    const Info shanxi{QStringLiteral("太原站"), QStringLiteral("山西"), 2400};
    // A null info stands for a project without a project row. Such a page has to show its default
    // region, 全国 or 山西, with the name and the area empty; the facts listed for it come from the
    // texts typed in the loop, 新工程 and 88.
    const struct {
        const char *name;
        bool shanxiPage;
        const Info *info;
        const char *region;
        const char *area;
        QStringList facts;
    } cases[] = {
        {"common-henan", false, &henan, "河南", "1500", facts({"工程名称|住宅楼", "地区|河南", "建筑面积|1500"})},
        {"common-empty-province", false, &blank, "", "320.5", facts({"工程名称|厂房", "地区|", "建筑面积|320.5"})},
        {"common-no-info", false, nullptr, "全国", "", facts({"工程名称|新工程", "地区|全国", "建筑面积|88"})},
        {"shanxi", true, &shanxi, "山西", "2400", facts({"工程名称|太原站", "地区|山西", "建筑面积|2400"})},
        {"shanxi-no-info", true, nullptr, "山西", "", facts({"工程名称|新工程", "地区|山西", "建筑面积|88"})},
    };
    for (const auto &c : cases) {
        // The project is declared before the page, so it is destroyed after it. The page is given
        // a pointer to p.project and must not outlive it.
        Project p(QString(), QString(), QString(), c.info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        std::unique_ptr<QWidget> page;
        // The two page classes have a signal of their own each, so the spy is made inside the
        // branch where the type is known. It is connected before setProject, so a finish reported
        // while loading would spoil the count of 1 checked after the click.
        QSignalSpy *spy = nullptr;
        if (c.shanxiPage) {
            auto *sx = new ViewYGZConfirmSX();
            spy = new QSignalSpy(sx, &ViewYGZConfirmSX::sig_finished);
            sx->setProject(&p.project);
            page.reset(sx);
        } else {
            auto *common = new ViewYGZConfirmCommon();
            spy = new QSignalSpy(common, &ViewYGZConfirmCommon::sig_finished);
            common->setProject(&p.project);
            page.reset(common);
        }
        // Owning the spy from here, after the page, makes it go first when the case ends, while
        // the page it listens to still exists.
        std::unique_ptr<QSignalSpy> owned(spy);
        page->show();
        EXPECT_EQ(edit(page.get(), "lineEdit_DQ")->text(), QString::fromUtf8(c.region)) << c.name;
        EXPECT_EQ(edit(page.get(), "lineEdit_JZMJ")->text(), QString::fromLatin1(c.area)) << c.name;
        EXPECT_EQ(edit(page.get(), "lineEdit_JZMJ")->placeholderText(), QStringLiteral("点击填写建筑面积"));
        EXPECT_EQ(page->findChild<QLabel *>(QStringLiteral("lbldanwei"))->text(), QStringLiteral("m2"));
        EXPECT_EQ(button(page.get())->text(), QStringLiteral("开始对比"));
        // With a project row the name and the area are filled in and the start is ready at once.
        // Without one both are empty and the button has to look disabled until the user types
        // them.
        EXPECT_EQ(looksEnabled(page.get()), c.info != nullptr) << c.name;
        if (!c.info) {
            type(page.get(), "lineEdit_GCMC", QStringLiteral("新工程"));
            type(page.get(), "lineEdit_JZMJ", QStringLiteral("88"));
        }
        EXPECT_TRUE(looksEnabled(page.get())) << c.name;
        shot(page.get(), QString::fromLatin1(c.name));
        QTest::mouseClick(button(page.get()), Qt::LeftButton);
        EXPECT_EQ(spy->count(), 1) << c.name;
        // The facts are compared as a complete list in the order name, region, area, so an extra,
        // missing or reordered row fails as well as a wrong text.
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()), c.facts) << c.name;
        if (c.info) {
            // A start writes the inputs back to the project row too. Here nothing was typed, so
            // the row must read exactly as it did before, including the empty province of the
            // second case.
            EXPECT_EQ(p.projectInfo().asString(QStringLiteral("ProjectName")), c.info->name) << c.name;
            EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), c.info->area) << c.name;
            EXPECT_EQ(p.projectInfo().asString(QStringLiteral("Province")), c.info->province) << c.name;
        } else {
            // Starting without a project row still records the facts, but it must not create the
            // row: the typed name and area are found in BaseInfo alone.
            EXPECT_TRUE(p.projectInfo().isNull());
        }
    }
}

// The frame's check and write-back, typed into the nationwide page.
TEST_F(TaxReformConfirmPlainUi, TypedNamesAndFloorAreas)
{
    // starts says both whether the button looks enabled and whether the click goes through. The
    // name is tested for emptiness, not for content, so a single space passes. The area has to be
    // a finite number above zero: "12,5", "nan", "inf" and "1e400" are refused, while 1e39 and
    // 1e-46 are taken.
    const struct {
        const char *name;
        const char *area;
        bool starts;
        double stored;
    } cases[] = {{" ", "100", true, 100},
                 {"", "100", false, 0},
                 {"楼", "0", false, 0},
                 {"楼", "-5", false, 0},
                 {"楼", "abc", false, 0},
                 {"楼", "12,5", false, 0},
                 {"楼", "", false, 0},
                 {"楼", "nan", false, 0},
                 {"楼", "inf", false, 0},
                 {"楼", "1e400", false, 0},
                 // Every positive figure the page computes with, where single precision read 0
                 // and infinity.
                 {"楼", "1e39", true, 1e39},
                 {"楼", "1e-46", true, 1e-46},
                 {"楼", "1e3", true, 1000},
                 // The figure typed, not 123.44999694824219, the float nearest to it.
                 {"楼", "123.45", true, 123.45}};
    for (const auto &c : cases) {
        // The old name 原名 and the old area 1 differ from the typed values, so the checks below can
        // tell an untouched row from a rewritten one.
        const Info info{QStringLiteral("原名"), QStringLiteral("河南"), 1};
        Project p(QString(), QString(), QString(), &info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ViewYGZConfirmCommon page;
        QSignalSpy spy(&page, &ViewYGZConfirmCommon::sig_finished);
        page.setProject(&p.project);
        type(&page, "lineEdit_GCMC", QString::fromUtf8(c.name));
        type(&page, "lineEdit_JZMJ", QString::fromLatin1(c.area));
        // The look is read before the click. Together with the count of sig_finished it ties the
        // two decisions to each other: a button that looks ready starts, and a greyed one refuses.
        EXPECT_EQ(looksEnabled(&page), c.starts) << c.name << "/" << c.area;
        // The usage event comes before the first fact.
        QStringList events;
        // The recorder reads the table through this handle at the moment an event arrives, which
        // shows what had been written by then.
        const KTBModel model = p.ygz();
        // Each event becomes its name, its detail and the number of BaseInfo rows, joined by "|".
        // The expected "startYGZCompare||0" thus means an empty detail and no fact written yet; an
        // event sent after the first fact would end in 1.
        kglobal::setUsageRecorder([&events, model](const kglobal::KUsageEvent &e) {
            events << e.event + QLatin1Char('|') + e.detail + QLatin1Char('|') +
                          QString::number(model.findTable(QStringLiteral("DB"), QStringLiteral("BaseInfo")).recordCount());
        });
        QTest::mouseClick(button(&page), Qt::LeftButton);
        // The recorder holds a reference to the local list events, so it has to be taken off
        // before the list goes out of scope at the end of the case.
        kglobal::setUsageRecorder(nullptr);
        // A refused click leaves no usage event on the nationwide page. The Beijing page differs
        // in this: there an event is expected for each click, refused or not.
        EXPECT_EQ(events, c.starts ? QStringList({QStringLiteral("startYGZCompare||0")}) : QStringList()) << c.area;
        EXPECT_EQ(spy.count(), c.starts ? 1 : 0) << c.area;
        if (!c.starts) {
            // The refused start says which input it needs, and that input has the focus; the
            // disabled look writes nothing.
            const bool noName = QString::fromUtf8(c.name).isEmpty();
            // The case with the empty name has a good area, and those with a bad area have a name,
            // so the box text shows which input was found wanting. The whole text is compared,
            // line break included.
            EXPECT_EQ(boxes.texts, QStringList{noName ? QStringLiteral("请先填写工程名称\n填写后再点击“开始对比”")
                                                      : QStringLiteral("请先填写建筑面积\n建筑面积须为大于 0 的数：填写后再点击“开始对比”")})
                << c.name << "/" << c.area;
            // focusWidget returns the child that was last given the focus inside the page even
            // when the page is not the active window. The check therefore works here, where the
            // page is not shown at all.
            EXPECT_EQ(page.focusWidget(), edit(&page, noName ? "lineEdit_GCMC" : "lineEdit_JZMJ")) << c.area;
            // The next case compares the complete list again, so the text of this box must not
            // remain in it.
            boxes.texts.clear();
            EXPECT_TRUE(confirmfixtures::baseInfo(p.ygz()).isEmpty()) << c.area;
            EXPECT_EQ(p.projectInfo().asString(QStringLiteral("ProjectName")), QStringLiteral("原名"));
            continue;
        }
        // The model trims the texts it stores, so a blank name reads back empty.
        const QString stored = QString::fromUtf8(c.name).trimmed();
        // The area goes into the facts as it was typed, while the project row gets the number. For
        // "1e3" the fact reads 建筑面积|1e3 and FloorArea reads 1000.
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()),
                  QStringList({QStringLiteral("工程名称|") + stored, QStringLiteral("地区|河南"),
                               QStringLiteral("建筑面积|") + QString::fromLatin1(c.area)}));
        EXPECT_EQ(p.projectInfo().asString(QStringLiteral("ProjectName")), stored);
        // The comparison is exact, with no tolerance. A value that had passed through single
        // precision on its way would differ in its last digits and fail.
        EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), c.stored) << c.area;
    }
}

// A large stored area shows in full, and an untouched start leaves it as it was; starting twice
// appends the facts twice.
TEST_F(TaxReformConfirmPlainUi, UntouchedStartKeepsTheStoredArea)
{
    // Seven digits are one more than the six significant digits QString::number gives by default,
    // which would turn 1234567 into 1.23457e+06 in the field and lose the last digit on writing
    // back.
    const Info info{QStringLiteral("大楼"), QStringLiteral("河南"), 1234567};
    Project p(QString(), QString(), QString(), &info);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    ViewYGZConfirmSX page;
    QSignalSpy spy(&page, &ViewYGZConfirmSX::sig_finished);
    page.setProject(&p.project);
    EXPECT_EQ(edit(&page, "lineEdit_JZMJ")->text(), QStringLiteral("1234567"));
    QTest::mouseClick(button(&page), Qt::LeftButton);
    // The page stays usable after a start. The second click runs the same steps again and emits
    // the signal again, since nothing in the page locks it after the first.
    QTest::mouseClick(button(&page), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), 1234567.0);
    // Two starts of three facts each give six rows. The last one, at index 5, is the area of the
    // second start, so that start wrote the full figure too.
    EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()).size(), 6);
    EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()).at(5), QStringLiteral("建筑面积|1234567"));
    // Clearing the name shows the disabled look at once; a name gives the enabled one back.
    type(&page, "lineEdit_GCMC", QString());
    EXPECT_FALSE(looksEnabled(&page));
    type(&page, "lineEdit_GCMC", QStringLiteral("x"));
    EXPECT_TRUE(looksEnabled(&page));
    // The bands keep their places on a larger page.
    page.resize(1400, 1000);
    // The geometry is read after show, when the resize has reached the layouts.
    page.show();
    // The first band ends at y = 120 + 420 = 540 and the second begins at 541, which leaves one
    // row of pixels between them. Both keep the width 911 although the page is 1400 wide.
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("widget_3"))->geometry(), QRect(0, 120, 911, 420));
    EXPECT_EQ(page.findChild<QWidget *>(QStringLiteral("widget_4"))->geometry(), QRect(0, 541, 911, 111));
}

// The suite for the pages that read regional rate files. Their tests give the project models, a
// list of output files and a folder name, where the plain pages above pass three empty strings.
class TaxReformConfirmRateFileUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    confirmfixtures::Boxes boxes;
};

// Builds the inside of a JSON object, models joined by commas without the outer braces. Whoever
// adds a model has to keep one comma between neighbours and none at the end.
QString gansuModels()
{
    // The second number of a row is the row it hangs under. Row 4 (GLF 0.2) sits under row 3, 二类工程
    // for trade 5002, and row 6 (GLF 0.3) under row 5, the same category for 1065. Choosing 二类工程
    // must therefore give 0.2 and 0.3 and leave out the 0.1 of 一类工程.
    return confirmfixtures::rateFile(QStringLiteral("qyglf"), QStringLiteral(R"(
               [1, null, "", 0, "一类工程", "1065"], [2, 1, "GLF", 0.1, "管理费", ""],
               [3, null, "", 0, "二类工程", "5002"], [4, 3, "GLF", 0.2, "管理费", ""],
               [5, null, "", 0, "二类工程", "1065"], [6, 5, "GLF", 0.3, "管理费", ""])")) +
           QLatin1Char(',') +
           confirmfixtures::rateFile(QStringLiteral("csxmf"), QStringLiteral(R"(
               [1, null, "", 0, "建筑", "5002"], [2, 1, "AQ", 0.01, "安全", ""])")) +
           QLatin1Char(',') +
           confirmfixtures::rateFile(QStringLiteral("tsdq"), QStringLiteral(R"(
               [1, null, "", 0, "建筑", "5003"], [2, 1, "", 0, "高原3001~4000m", ""], [3, 2, "TS", 0.04, "增加", ""],
               [4, 1, "", 0, "沙漠及边缘地区", ""], [5, 4, "TS", 0.01, "增加", ""])")) +
           QLatin1Char(',') + confirmfixtures::regionalModel();
}

// Follows the two choices of the Gansu page, category and site, into the trade rates they select
// from three rate files, and checks that the facts land in both models.
TEST_F(TaxReformConfirmRateFileUi, GansuCategoriesSitesAndThreeRateFiles)
{
    const Info info{QStringLiteral("兰州楼"), QStringLiteral("甘肃"), 900};
    // The text ends in a comma so that it can stand in front of the other outputs. Leaving it out
    // drops one rate file and still leaves a valid list.
    const QString withCsxmf = QStringLiteral(R"({"path": "Gansu/Rate_csxmf.KTB", "model": "csxmf"},)");
    const QString others = QStringLiteral(R"({"path": "Gansu/Rate_QYGLF.KTB", "model": "qyglf"},
        {"path": "Gansu/Rate_tsdqzjf.KTB", "model": "tsdq"}, {"path": "Gansu/RegionalSpecial.KTB", "model": "rs"})");
    // The picked category and site follow the three common facts, in this order. The list does not
    // depend on the rate files present, so the three cases share it.
    const QStringList five = facts({"工程名称|兰州楼", "地区|甘肃", "建筑面积|900", "工程类别|二类工程",
                                    "工程所在地|高原3001~4000m"});
    const struct {
        const char *name;
        bool csxmf;
        std::vector<std::pair<int, int>> nodes;
        QStringList categories;
        QStringList rates;
    } cases[] = {
        {"gansu", true, {{1, 5002}, {2, 5003}}, facts({"一类工程", "二类工程"}),
         facts({"1065|GLF|0.3", "5002|GLF|0.2", "5002|AQ|0.01", "5003|TS|0.04"})},
        {"gansu-third-category", true, {{1, 5002}, {2, 6001}}, facts({"一类工程", "二类工程", "三类工程"}),
         facts({"1065|GLF|0.3", "5002|GLF|0.2", "5002|AQ|0.01", "5003|TS|0.04"})},
        {"gansu-without-csxmf", false, {{1, 5002}}, facts({"一类工程", "二类工程"}),
         facts({"1065|GLF|0.3", "5002|GLF|0.2", "5003|TS|0.04"})},
    };
    for (const auto &c : cases) {
        Project p(gansuModels(), (c.csxmf ? withCsxmf : QString()) + others, QStringLiteral("Gansu"), &info, c.nodes);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ViewYGZConfirmGS page;
        QSignalSpy spy(&page, &ViewYGZConfirmGS::sig_finished);
        page.setProject(&p.project);
        page.show();
        EXPECT_EQ(items(combo(&page, "comboBox_gclb")), c.categories) << c.name;
        // The page's own list and the items of the combo have to agree, or a choice by index would
        // mean different categories in the two.
        EXPECT_EQ(page.projectCategories(), c.categories) << c.name;
        // 高原2000~3000m has no row in the rate data of this test and is listed all the same, so the
        // sites offered do not depend on the rows the file holds.
        EXPECT_EQ(items(combo(&page, "comboBox_gcszd")), facts({"沙漠及边缘地区", "高原2000~3000m", "高原3001~4000m"}));
        EXPECT_EQ(combo(&page, "comboBox_gcszd")->currentIndex(), 0);
        pick(&page, "comboBox_gclb", QStringLiteral("二类工程"));
        pick(&page, "comboBox_gcszd", QStringLiteral("高原3001~4000m"));
        EXPECT_TRUE(looksEnabled(&page));
        shot(&page, QString::fromLatin1(c.name));
        QTest::mouseClick(button(&page), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1) << c.name;
        // The rates come file by file: first those of qyglf, then csxmf, then tsdq. Within the
        // first file 1065 stands before 5002 although its row comes later in the data. The site
        // 高原3001~4000m brings 0.04, not the 0.01 of the desert site.
        EXPECT_EQ(confirmfixtures::tradeRates(p.regional()), c.rates) << c.name;
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()), five) << c.name;
        // The regional model receives the same five facts as the conversion model. The
        // Heilongjiang page, by contrast, is expected to leave the regional BaseInfo empty.
        EXPECT_EQ(confirmfixtures::baseInfo(p.regional()), five) << c.name;
        EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), 900.0);
    }
}

TEST_F(TaxReformConfirmRateFileUi, GansuWithoutTradesRefusesAndCombosLeaveTheLook)
{
    const Info info{QStringLiteral("兰州楼"), QStringLiteral("甘肃"), 900};
    // The models are all defined, but the regional one alone is put out as a file, and no nodes
    // are given. The category list then has nothing to offer while name and area are filled in, so
    // the missing category is the reason for the refusal.
    Project p(gansuModels(), QStringLiteral(R"({"path": "Gansu/RegionalSpecial.KTB", "model": "rs"})"),
              QStringLiteral("Gansu"), &info);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    ViewYGZConfirmGS page;
    QSignalSpy spy(&page, &ViewYGZConfirmGS::sig_finished);
    page.setProject(&p.project);
    EXPECT_EQ(combo(&page, "comboBox_gclb")->count(), 0);
    EXPECT_FALSE(looksEnabled(&page));
    page.show();
    shot(&page, QStringLiteral("gansu-disabled"));
    QTest::mouseClick(button(&page), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    // The box names the category, though the empty combo cannot be filled by the user here.
    // Nothing may have been written before the refusal, which the next check confirms.
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("请先选择工程类别\n选择后再点击“开始对比”")});
    EXPECT_TRUE(confirmfixtures::baseInfo(p.ygz()).isEmpty());
    // The look follows the edits only.
    type(&page, "lineEdit_GCMC", QString());
    pick(&page, "comboBox_gcszd", QStringLiteral("高原2000~3000m"));
    EXPECT_FALSE(looksEnabled(&page));
}

// One trade, 5002, with three rates A, B and C. The Heilongjiang and Hubei tests share it, so a
// changed row here changes the expected rates of both.
QString rateKtb()
{
    return confirmfixtures::rateFile(QStringLiteral("rate"), QStringLiteral(R"(
               [1, null, "", 0, "建筑", "5002"], [2, 1, "A", 1, "", ""], [3, 1, "B", 2, "", ""], [4, 1, "C", 3, "", ""])")) +
           QLatin1Char(',') + confirmfixtures::regionalModel();
}

// The Heilongjiang page offers no choice that filters the rates, so a start copies the full set of
// the rate file, and a second start copies it again.
TEST_F(TaxReformConfirmRateFileUi, HeilongjiangAppendsEveryRateBeforeTheFacts)
{
    const Info info{QStringLiteral("哈尔滨楼"), QStringLiteral("黑龙江"), 700};
    // Two clicks give the three rates twice, in file order, which makes six lines. Without the
    // rate file there is nothing to copy, but the start must go through and record its facts all
    // the same.
    const struct {
        const char *name;
        const char *outputs;
        QStringList rates;
    } cases[] = {
        {"heilongjiang", R"({"path": "Hlj/Rate.KTB", "model": "rate"}, {"path": "Hlj/RegionalSpecial.KTB", "model": "rs"})",
         facts({"5002|A|1", "5002|B|2", "5002|C|3", "5002|A|1", "5002|B|2", "5002|C|3"})},
        {"heilongjiang-no-rate-file", R"({"path": "Hlj/RegionalSpecial.KTB", "model": "rs"})", {}},
    };
    for (const auto &c : cases) {
        Project p(rateKtb(), QString::fromLatin1(c.outputs), QStringLiteral("Hlj"), &info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ViewYGZConfirm_HLJ page;
        QSignalSpy spy(&page, &ViewYGZConfirm_HLJ::sig_finished);
        page.setProject(&p.project);
        page.show();
        shot(&page, QString::fromLatin1(c.name));
        EXPECT_EQ(edit(&page, "lineEdit_DQ")->text(), QStringLiteral("黑龙江"));
        QTest::mouseClick(button(&page), Qt::LeftButton);
        QTest::mouseClick(button(&page), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 2) << c.name;
        EXPECT_EQ(confirmfixtures::tradeRates(p.regional()), c.rates) << c.name;
        // The first three of the six facts are those of the first start. The size check on the
        // next line covers the second start, which repeats them.
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()).mid(0, 3), facts({"工程名称|哈尔滨楼", "地区|黑龙江", "建筑面积|700"}));
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()).size(), 6);
        // For this region the facts belong in the conversion model alone; the regional model gets
        // rates and nothing else.
        EXPECT_TRUE(confirmfixtures::baseInfo(p.regional()).isEmpty());
    }
}

TEST_F(TaxReformConfirmRateFileUi, HubeiPlacesTypesMethodAndRates)
{
    const Info info{QStringLiteral("武汉楼"), QStringLiteral("湖北"), 500};
    // jsfs is the number expected in the JSFS field: 1 for 宜昌地区 and 襄阳地区, 0 for 武汉地区 and 其他地区. The
    // -1 of the last case is a filler, as that case leaves the loop before the value is compared.
    const struct {
        const char *name;
        const char *place;
        const char *kind;
        bool regional;
        int jsfs;
    } cases[] = {{"hubei", "宜昌地区", "工业厂房", true, 1},
                 {"hubei-xiangyang", "襄阳地区", "无", true, 1},
                 {"hubei-wuhan", "武汉地区", "12层以下檐高≤40m", true, 0},
                 {"hubei-others", "其他地区", "12层以上檐高>40m", true, 0},
                 {"hubei-no-regional-model", "宜昌地区", "无", false, -1}};
    for (const auto &c : cases) {
        // The last case leaves out the regional output file while keeping the rate file, to show
        // that the page can start with nowhere to write the regional records.
        Project p(rateKtb(),
                  c.regional ? QStringLiteral(R"({"path": "Hubei/Rate.KTB", "model": "rate"},
                                                 {"path": "Hubei/RegionalSpecial.KTB", "model": "rs"})")
                             : QStringLiteral(R"({"path": "Hubei/Rate.KTB", "model": "rate"})"),
                  QStringLiteral("Hubei"), &info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ViewYGZConfirmHUB page;
        QSignalSpy spy(&page, &ViewYGZConfirmHUB::sig_finished);
        page.setProject(&p.project);
        page.show();
        EXPECT_EQ(items(combo(&page, "comboBox_gcdd")),
                  facts({"武汉地区", "宜昌地区", "鄂州地区", "襄阳地区", "黄石地区", "其他地区"}));
        EXPECT_EQ(items(combo(&page, "comboBox_gclx")), facts({"12层以下檐高≤40m", "12层以上檐高>40m", "工业厂房", "无"}));
        EXPECT_EQ(combo(&page, "comboBox_gcdd")->currentText(), QStringLiteral("武汉地区"));
        pick(&page, "comboBox_gcdd", QString::fromUtf8(c.place));
        pick(&page, "comboBox_gclx", QString::fromUtf8(c.kind));
        // Pictures are taken for the two places with the value 1 alone; the other cases look the
        // same apart from the chosen items.
        if (c.regional && c.jsfs == 1)
            shot(&page, QString::fromLatin1(c.name));
        QTest::mouseClick(button(&page), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1) << c.name;
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()),
                  QStringList({QStringLiteral("工程名称|武汉楼"), QStringLiteral("地区|湖北"), QStringLiteral("建筑面积|500"),
                               QStringLiteral("工程地点|") + QString::fromUtf8(c.place),
                               QStringLiteral("工程类型|") + QString::fromUtf8(c.kind)}))
            << c.name;
        // The five facts have been checked by now, so a missing regional model has not stopped
        // them. What follows reads that model and would have nothing to read.
        if (!c.regional) {
            EXPECT_TRUE(p.regional().isNull());
            continue;
        }
        // The calculation method is read from the first record of ZHDJJSFS. It depends on the
        // place: the kind of building changes between the cases as well, but 无 appears with 襄阳地区
        // and 工业厂房 with 宜昌地区, both giving 1.
        EXPECT_EQ(p.regional().findTable("DB", "ZHDJJSFS").records(0).asInteger("JSFS"), c.jsfs) << c.name;
        EXPECT_EQ(confirmfixtures::tradeRates(p.regional()), facts({"5002|A|1", "5002|B|2", "5002|C|3"})) << c.name;
    }
}

// The rows that the rate file and the regional model share. Trade 1000 has a category row between
// itself and its rates, 5002 and 1065 carry their rates directly.
QString xinjiangTree()
{
    // The trade "01000" equals 1000 as a number but not as text. Its rate Z is in none of the
    // expected lists, so a lookup that compared trades as numbers would add Z and fail the first
    // case.
    return QStringLiteral(R"([1, null, "1000", "", "", 0], [2, 1, null, "二类工程", "", 0], [3, 2, null, "", "GLF", 0.2],
       [4, 2, null, "", "LR", 0.07], [5, null, "5002", "", "", 0], [6, 5, null, "", "AQ", 0.03],
       [7, null, "1065", "", "", 0], [8, 7, null, "", "WM", 0.04], [9, null, "01000", "", "", 0], [10, 9, null, "", "Z", 1])");
}

QString xinjiangModels()
{
    // The column list gives the order of the tree's values: key, parent, trade, description, rate
    // code, value. FLBPID refers back to the same table, so a parent row has to stand in the data
    // for its children to hang on.
    return QStringLiteral(R"("xjrate": {"databases": [{"name": "DB", "tables": [{"name": "FLB",
        "fields": [{"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "kind": "foreign", "master": "FLB"},
        {"name": "ZYDM", "type": "string"}, {"name": "Description", "type": "string", "unicode": true},
        {"name": "FYDM", "type": "string"}, {"name": "Value", "type": "double"}],
        "columns": ["FLBID", "FLBPID", "ZYDM", "Description", "FYDM", "Value"], "rows": [%1]}]}]},)")
               .arg(xinjiangTree()) +
           confirmfixtures::regionalModel(xinjiangTree());
}

// The Xinjiang page fills two tables from two sources, rates per node from the rate file and rates
// per trade from the regional model's own tree. The cases take away one source at a time.
TEST_F(TaxReformConfirmRateFileUi, XinjiangCategoriesProjectAndTradeRates)
{
    const Info info{QStringLiteral("乌鲁木齐楼"), QStringLiteral("新疆"), 600};
    const QString both = QStringLiteral(R"({"path": "Xj/Rate.ktb", "model": "xjrate"}, {"path": "Xj/RegionalSpecial.KTB", "model": "rs"})");
    // projectRates counts the rows of ProjectRate. In the first case two nodes of trade 1000 times
    // two rates make 4. With trades 5002 and 6001 it is 1, since the tree has no row for 6001.
    // Without the rate file it is 0, yet the trade rates stay, as they come from the regional
    // model.
    const struct {
        const char *name;
        QString outputs;
        std::vector<std::pair<int, int>> nodes;
        QStringList categories;
        const char *chosen;
        int projectRates;
        QStringList tradeRates;
    } cases[] = {
        {"xinjiang", both, {{1, 1000}, {2, 1000}}, facts({"一类工程", "二类工程", "三类工程", "四类工程"}), "二类工程", 4,
         facts({"1000|GLF|0.2", "1000|LR|0.07"})},
        {"xinjiang-two-categories", both, {{1, 4031}}, facts({"一类工程", "二类工程"}), "二类工程", 0,
         facts({"1000|GLF|0.2", "1000|LR|0.07"})},
        {"xinjiang-no-category", both, {{1, 5002}, {2, 6001}}, {}, "", 1, facts({"1065|WM|0.04", "5002|AQ|0.03"})},
        {"xinjiang-no-rate-file", QStringLiteral(R"({"path": "Xj/RegionalSpecial.KTB", "model": "rs"})"),
         {{1, 5002}}, {}, "", 0, facts({"1065|WM|0.04", "5002|AQ|0.03"})},
        {"xinjiang-no-regional-model", QStringLiteral(R"({"path": "Xj/Rate.ktb", "model": "xjrate"})"),
         {{1, 1000}}, facts({"一类工程", "二类工程", "三类工程", "四类工程"}), "二类工程", 0, {}},
    };
    for (const auto &c : cases) {
        Project p(xinjiangModels(), c.outputs, QStringLiteral("Xj"), &info, c.nodes);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        ViewYGZConfirmXJ page;
        QSignalSpy spy(&page, &ViewYGZConfirmXJ::sig_finished);
        page.setProject(&p.project);
        page.show();
        const bool shown = !c.categories.isEmpty();
        // isVisible is true only for a widget whose page is shown, so show has to come before this
        // check; otherwise the cases with a category would fail.
        EXPECT_EQ(combo(&page, "comboBox_gclb")->isVisible(), shown) << c.name;
        // The caption has to go together with the list it belongs to, so that no label is left
        // without a field.
        EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("label_2"))->isVisible(), shown) << c.name;
        EXPECT_EQ(items(combo(&page, "comboBox_gclb")), c.categories) << c.name;
        EXPECT_EQ(items(combo(&page, "comboBox_mblb")), facts({"市场价组价及取费"}));
        if (shown)
            pick(&page, "comboBox_gclb", QString::fromUtf8(c.chosen));
        // A hidden category list asks for nothing: the page without categories must be ready to
        // start although its combo is empty.
        EXPECT_TRUE(looksEnabled(&page)) << c.name;
        shot(&page, QString::fromLatin1(c.name));
        QTest::mouseClick(button(&page), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1) << c.name;
        // The category fact is added only when the page offered one, and it stands before the
        // template fact, which is written in each case.
        QStringList expected = facts({"工程名称|乌鲁木齐楼", "地区|新疆", "建筑面积|600"});
        if (shown)
            expected << QStringLiteral("工程类别|") + QString::fromUtf8(c.chosen);
        expected << QStringLiteral("模板类别|市场价组价及取费");
        EXPECT_EQ(confirmfixtures::baseInfo(p.ygz()), expected) << c.name;
        EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), 600.0);
        // Without a regional model the facts in the conversion model are the whole result. The
        // checks below need the other model.
        if (p.regional().isNull())
            continue;
        EXPECT_EQ(confirmfixtures::baseInfo(p.regional()), expected) << c.name;
        EXPECT_EQ(confirmfixtures::tradeRates(p.regional()), c.tradeRates) << c.name;
        const KTBTable projectRate = p.regional().findTable("DB", "ProjectRate");
        EXPECT_EQ(projectRate.recordCount(), c.projectRates) << c.name;
        if (c.projectRates == 4) {
            // Each node of the trade gets its own copy.
            const QStringList ids = confirmfixtures::rows(p.ygz().executeSQL("select * from BidNode where NodeType=2"),
                                                          {QStringLiteral("BidNodeID")});
            // The copies are grouped by node: both rates for the first node, then both for the
            // second. A page that wrote the rates once per trade would give two rows instead of
            // four.
            EXPECT_EQ(confirmfixtures::rows(projectRate, {"BidNodeID", "RateCode", "RateZZS"}),
                      QStringList({ids[0] + "|GLF|0.2", ids[0] + "|LR|0.07", ids[1] + "|GLF|0.2", ids[1] + "|LR|0.07"}));
        }
    }
}

// One record with the given fields; the key the table gave it.
int addRow(const KTBModel &model, const char *table, const QVariantMap &fields)
{
    const KTBTable target = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    const KTBRecord record = target.newRecord();
    // QVariantMap hands out its entries sorted by key, so the order in which a caller lists the
    // fields has no effect on the record.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        // The type of the C++ literal picks the setter: 4 goes through setAsInteger and 4.0
        // through setAsFloat. That is why the callers write 300.0 for an area. A value of another
        // type is stored by its text.
        if (it.value().type() == QVariant::Int)
            record.setAsInteger(it.key(), it.value().toInt());
        else if (it.value().type() == QVariant::Double)
            record.setAsFloat(it.key(), it.value().toDouble());
        else
            record.setAsString(it.key(), it.value().toString());
    }
    target.append(record);
    // The key is read after the append and returned so that the next row can refer to it, as the
    // ratio catalogue does with PID and RatioCatalogID.
    return record.id();
}

// Also the base of the later Beijing fixtures. Those classes are empty and exist to give their
// tests a suite name of their own while they inherit the application setup and the boxes.
class TaxReformConfirmBeijingChongqingUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    confirmfixtures::Boxes boxes;
};

// The Chongqing page: a catalogue "渝建" with the sub-catalogue "二类" (ratios 5.5 and 6.667),
// mapped from trade (3, 12); a trade without a mapper row falls back to its node's description.
TEST_F(TaxReformConfirmBeijingChongqingUi, ChongqingOverheadRatesPerBidNode)
{
    // For the ratio 6.667 the same figure is stored in three forms: 0.06667 as OverheadRate,
    // "6.67" as text with two decimals, and 6.667 in the node's GLFRate. Two nodes of one trade
    // give two rows, so the page works per node. A category without a ratio writes 0 rather than
    // nothing.
    const struct {
        const char *name;
        const char *category;
        const char *location;
        std::vector<std::vector<int>> nodes; // NodeType, DBID, NormTradeID
        QStringList tempRates;                // DBID|NormTradeID|OverheadRate|QYGLFFL
        QStringList glfRates;
    } cases[] = {
        {"chongqing", "二类", "县城、镇", {{2, 3, 12}}, facts({"3|12|0.055|5.50"}), facts({"5.5"})},
        {"chongqing-two-decimals", "二类", "不在市区、县城镇", {{2, 3, 12}, {2, 3, 12}},
         facts({"3|12|0.06667|6.67", "3|12|0.06667|6.67"}), facts({"6.667", "6.667"})},
        {"chongqing-fallback", "一类", "市、区", {{2, 5, 7}}, facts({"5|7|0.04|4.00"}), facts({"4"})},
        {"chongqing-unit-nodes", "二类", "县城、镇", {{1, 3, 12}}, {}, QStringList{QString()}}, // left as it was
        {"chongqing-no-match", "三类", "县城、镇", {{2, 3, 12}}, facts({"3|12|0|0.00"}), facts({"0"})},
    };
    for (const auto &c : cases) {
        const Info info{QStringLiteral("渝中楼"), QStringLiteral("重庆"), 1234.5};
        Project p(QString(), QString(), QString(), &info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        const KTBModel m = p.ygz();
        // The tree has one catalogue with two children. The category chosen on the page picks the
        // child and the location picks the ratio in it: 二类 with 县城、镇 gives 5.5.
        const int top = addRow(m, "RatioCatalog", {{"Description", QStringLiteral("渝建")}});
        const int second = addRow(m, "RatioCatalog", {{"PID", top}, {"Description", QStringLiteral("二类")}});
        const int first = addRow(m, "RatioCatalog", {{"PID", top}, {"Description", QStringLiteral("一类")}});
        addRow(m, "Ratio", {{"RatioCatalogID", second}, {"Description", QStringLiteral("县城、镇")}, {"Value", 5.5}});
        addRow(m, "Ratio", {{"RatioCatalogID", second}, {"Description", QStringLiteral("不在市区、县城镇")}, {"Value", 6.667}});
        addRow(m, "Ratio", {{"RatioCatalogID", first}, {"Description", QStringLiteral("市、区")}, {"Value", 4.0}});
        addRow(m, "RateMapper", {{"DBID", 3}, {"NormTradeID", 12}, {"MapperName", QStringLiteral("渝建")}});
        // A second mapper row for the same trade points to a name that is in no catalogue. The
        // expected rates show that the row before it is the one used.
        addRow(m, "RateMapper", {{"DBID", 3}, {"NormTradeID", 12}, {"MapperName", QStringLiteral("别的")}});
        // The nodes all carry the description 渝建. It matters for trade (5, 7), which has no mapper
        // row and reaches the catalogue by this text.
        for (const auto &node : c.nodes)
            addRow(m, "BidNode", {{"NodeType", node[0]}, {"DBID", node[1]}, {"NormTradeID", node[2]},
                                  {"TradeSummaryDesc", QStringLiteral("渝建")}});

        ViewYGZConfirmCQ page;
        QSignalSpy spy(&page, &ViewYGZConfirmCQ::sig_finished);
        // Before a project is set nothing is chosen and the button looks disabled; setProject is
        // what fills the choices in.
        EXPECT_EQ(combo(&page, "cmb_Gcdd")->currentIndex(), -1);
        EXPECT_FALSE(looksEnabled(&page));
        // The call goes through the base class, as a caller would make it that knows the page as a
        // YGZProjectManagerBase only.
        static_cast<YGZProjectManagerBase &>(page).setProject(&p.project);
        page.show();
        // Both lists start at their first item, so the page can start at once.
        EXPECT_EQ(combo(&page, "comboBox")->currentText(), QStringLiteral("一类"));
        EXPECT_EQ(combo(&page, "cmb_Gcdd")->currentText(), QStringLiteral("市、区"));
        // This page shows the area with two decimals, so 1234.5 reads 1234.50, and the fact below
        // repeats that text. The number in the project row stays 1234.5.
        EXPECT_EQ(edit(&page, "lineEdit_JZMJ")->text(), QStringLiteral("1234.50"));
        EXPECT_TRUE(looksEnabled(&page));
        pick(&page, "comboBox", QString::fromUtf8(c.category));
        pick(&page, "cmb_Gcdd", QString::fromUtf8(c.location));
        if (std::string(c.name) == "chongqing")
            shot(&page, QString::fromLatin1(c.name));
        QTest::mouseClick(button(&page), Qt::LeftButton);
        EXPECT_EQ(spy.count(), 1) << c.name;
        EXPECT_EQ(confirmfixtures::rows(m.findTable("DB", "TempRate"), {"DBID", "NormTradeID", "OverheadRate", "QYGLFFL"}),
                  c.tempRates)
            << c.name;
        // The node of type 1 must keep its empty GLFRate, and the other nodes get the ratio
        // itself, not divided by 100.
        EXPECT_EQ(confirmfixtures::rows(m.findTable("DB", "BidNode"), {"GLFRate"}), c.glfRates) << c.name;
        EXPECT_EQ(confirmfixtures::baseInfo(m),
                  QStringList({QStringLiteral("工程名称|渝中楼"), QStringLiteral("地区|重庆"), QStringLiteral("建筑面积|1234.50"),
                               QStringLiteral("工程类别|") + QString::fromUtf8(c.category),
                               QStringLiteral("工程地点|") + QString::fromUtf8(c.location)}))
            << c.name;
        EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), 1234.5);
    }
}

} // namespace ygzconfirmpages_test

namespace ygzconfirmpages_test {

// A Beijing conversion model: places, two trade groups (one of them special), and rates that
// need the span for category 10.
const char *const kBeijingTemplate = R"({"models": {"bjygz": {"databases": [{"name": "DB", "tables": [
  {"name": "ProjectInfo", "fields": [{"name": "ProjectInfoID", "kind": "key"}, {"name": "ProjectName", "type": "string", "unicode": true},
    {"name": "FloorArea", "type": "double"}, {"name": "Province", "type": "string", "unicode": true},
    {"name": "Yg", "type": "double"}, {"name": "Kd", "type": "double"}]},
  {"name": "BaseInfo", "fields": [{"name": "BaseInfoID", "kind": "key"}, {"name": "title", "type": "string", "unicode": true},
    {"name": "Content", "type": "string", "unicode": true}]},
  {"name": "BidNode", "fields": [{"name": "BidNodeID", "kind": "key"}, {"name": "NodeType", "type": "integer"},
    {"name": "NormTradeID", "type": "integer"}],
   "columns": ["NodeType", "NormTradeID"], "rows": [[1, 0], [2, 1], [2, 1], [2, 2], [2, 3], [2, 9]]},
  {"name": "Place", "fields": [{"name": "PlaceKey", "kind": "key"}, {"name": "PlaceID", "type": "integer"},
    {"name": "PlaceName", "type": "string", "unicode": true}], "columns": ["PlaceID", "PlaceName"],
   "rows": [[7, "城区"], [8, "郊区"]]},
  {"name": "CategoryGroup", "fields": [{"name": "CategoryGroupID", "kind": "key"},
    {"name": "CategoryList", "type": "string"}, {"name": "Description", "type": "string", "unicode": true}],
   "columns": ["CategoryGroupID", "CategoryList", "Description"],
   "rows": [[1, "10,13", "建筑工程"], [2, "20, 21, 22", "装饰工程"], [3, "1) or (1=1", "坏列表"]]},
  {"name": "NormTradeGroup", "fields": [{"name": "NormTradeGroupID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "CategoryGroupID", "kind": "foreign", "master": "CategoryGroup"}],
   "columns": ["NormTradeID", "CategoryGroupID"], "rows": [[1, 1], [2, 2], [3, 2], [9, 3]]},
  {"name": "SpecialCategory", "fields": [{"name": "SpecialCategoryID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "CategoryList", "type": "string"}, {"name": "DefaultCategoryID", "type": "integer"},
    {"name": "TotalName", "type": "string", "unicode": true}],
   "columns": ["NormTradeID", "CategoryList", "DefaultCategoryID", "TotalName"],
   "rows": [[2, "21,22", 21, "精装合计"], [3, "21,22", 22, "精装合计"]]},
  {"name": "UserCategory", "fields": [{"name": "UserCategoryID", "kind": "key"}, {"name": "CategoryName", "type": "string", "unicode": true}],
   "columns": ["UserCategoryID", "CategoryName"], "rows": [[10, "单层厂房"], [13, "住宅"], [20, "普通装修"], [21, "精装一"], [22, "精装二"]]},
  {"name": "RateCondition", "fields": [{"name": "RateConditionID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "needArea_GLF", "type": "boolean"}, {"name": "needProjType_Safe", "type": "boolean"},
    {"name": "needPlace_Safe", "type": "boolean"}],
   "columns": ["NormTradeID", "needArea_GLF", "needProjType_Safe", "needPlace_Safe"],
   "rows": [[1, true, false, true], [2, false, false, false], [3, false, false, false]]},
  {"name": "CategoryGLFMap", "fields": [{"name": "CategoryGLFMapID", "kind": "key"}, {"name": "UserCategoryID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}], "columns": ["UserCategoryID", "GLFContentID"], "rows": [[10, 100], [13, 103]]},
  {"name": "GLFContent", "fields": [{"name": "GLFContentKey", "kind": "key"}, {"name": "GLFContentID", "type": "integer"},
    {"name": "needEaves", "type": "boolean"}, {"name": "needSpan", "type": "boolean"}],
   "columns": ["GLFContentID", "needEaves", "needSpan"], "rows": [[100, false, true], [103, false, false]]},
  {"name": "GLFCostRate", "fields": [{"name": "GLFCostRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "GLFContentID", "type": "integer"}, {"name": "minCFkd", "type": "double"}, {"name": "maxCFkd", "type": "double"},
    {"name": "minYG", "type": "double"}, {"name": "maxYG", "type": "double"}, {"name": "Rate", "type": "double"},
    {"name": "PercentRate", "type": "string"}],
   "columns": ["NormTradeID", "GLFContentID", "minCFkd", "maxCFkd", "minYG", "maxYG", "Rate", "PercentRate"],
   "rows": [[1, 100, 0, 12, 0, 0, 0.1, "10%"], [1, 100, 12, 24, 0, 0, 0.2, "20%"], [1, 103, 0, 0, 0, 0, 0.3, "30%"],
            [2, 0, 0, 0, 0, 0, 0.4, "40%"], [3, 0, 0, 0, 0, 0, 0.5, "50%"]]},
  {"name": "CategorySaftMap", "fields": [{"name": "CategorySaftMapID", "kind": "key"}, {"name": "UserCategoryID", "type": "integer"},
    {"name": "SaftSGFContentID", "type": "integer"}]},
  {"name": "SaftSGFContent", "fields": [{"name": "SaftSGFContentID", "kind": "key"}, {"name": "needArea", "type": "boolean"},
    {"name": "needPlace", "type": "boolean"}]},
  {"name": "SafeCostRate", "fields": [{"name": "SafeCostRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "SaftSGFContentID", "type": "integer"}, {"name": "PlaceID", "type": "integer"}, {"name": "minArea", "type": "double"},
    {"name": "maxArea", "type": "double"}, {"name": "Rate", "type": "double"}, {"name": "PercentRate", "type": "string"}],
   "columns": ["NormTradeID", "SaftSGFContentID", "PlaceID", "minArea", "maxArea", "Rate", "PercentRate"],
   "rows": [[1, 0, 7, 0, 0, 0.01, "1%"], [1, 0, 8, 0, 0, 0.02, "2%"], [2, 0, 0, 0, 0, 0.03, "3%"], [3, 0, 0, 0, 0, 0.04, "4%"]]},
  {"name": "TempRate", "fields": [{"name": "TempRateID", "kind": "key"}, {"name": "NormTradeID", "type": "integer"},
    {"name": "SafeRate", "type": "double"}, {"name": "AQWMSGFFL", "type": "string"},
    {"name": "OverheadRate", "type": "double"}, {"name": "QYGLFFL", "type": "string"}]}]}]}},
 "outputs": [{"path": "YGZ/YGZ.ktb", "model": "bjygz"}]})";

// The Beijing page on a project of its own template: rows by trade group, the span row while a
// category needs it, the rates per trade, and the facts of the shown rows.
TEST_F(TaxReformConfirmBeijingChongqingUi, BeijingRowsRatesAndFacts)
{
    // Trade 1 is traced through the data: 单层厂房 is category 10, its content 100 needs a span, and
    // 12.5 lies between 12 and 24, which gives 0.2 and 20%. The place 郊区 has the number 8 and
    // gives the safety rate 0.02. For 住宅 content 103 needs no span and gives 0.3.
    const struct {
        const char *name;
        const char *projectName;
        const char *place;
        const char *building;  // category of the 建筑工程 group
        const char *span;      // typed when the span row shows
        const char *area;
        bool starts;
        QStringList tempRates; // NormTradeID|SafeRate|OverheadRate|QYGLFFL
        QStringList facts;
    } cases[] = {
        {"beijing", "京楼", "郊区", "单层厂房", "12.5", "0.5", true,
         facts({"1|0.02|0.2|20%", "2|0.03|0.4|40%", "3|0.04|0.5|50%"}),
         facts({"工程名称|京楼", "地    区|北京", "建筑面积|0.5 m2", "工程地点|郊区", "坏列表|", "建筑工程|单层厂房",
                "装饰工程|普通装修", "跨    度|12.5 m"})},
        {"beijing-no-span", "京楼", "城区", "住宅", "", "300", true,
         facts({"1|0.01|0.3|30%", "2|0.03|0.4|40%", "3|0.04|0.5|50%"}),
         facts({"工程名称|京楼", "地    区|北京", "建筑面积|300 m2", "工程地点|城区", "坏列表|", "建筑工程|住宅",
                "装饰工程|普通装修"})},
        {"beijing-empty-span", "京楼", "城区", "单层厂房", "", "300", false, {}, {}},
        {"beijing-area-zero", "京楼", "城区", "住宅", "", "0", false, {}, {}},
        {"beijing-demo", "河北某办公楼", "郊区", "住宅", "", "300", true,
         facts({"1|0.02|0.3|30%", "2|0.03|0.4|40%", "3|0.04|0.5|50%"}),
         facts({"工程名称|河北某办公楼", "地    区|河北", "建筑面积|300 m2", "坏列表|", "建筑工程|住宅", "装饰工程|普通装修"})},
    };
    for (const auto &c : cases) {
        // The values are not passed to the project, which is built without a row. They are written
        // by hand further down, into the model that replaces the one the fixture made.
        const Info info{QString::fromUtf8(c.projectName), QStringLiteral("北京"), 1};
        Project p(QString(), QString(), QString(), nullptr);
        ASSERT_TRUE(p.app.write(QString::fromUtf8(kBeijingTemplate))) << p.app.error().toStdString();
        // The work folder copy was made from the kit's template; take this one instead.
        p.project.clear();
        p.project.prepareWorkFolder();
        // The model has to be fetched after the work folder was prepared again, so that it is the
        // one made from this test's template and not the earlier one.
        const KTBModel m = p.ygz();
        ASSERT_FALSE(m.isNull());
        addRow(m, "ProjectInfo", {{"ProjectName", info.name}, {"Province", info.province}, {"FloorArea", 1.0}});

        ViewYGZConfirm page;
        QSignalSpy spy(&page, &ViewYGZConfirm::sig_finished);
        static_cast<YGZProjectManagerBase &>(page).setProject(&p.project);
        page.show();
        QComboBox *building = nullptr;
        QComboBox *decoration = nullptr;
        // The combos of the trade groups are recognised by an item they contain. Their number
        // depends on the project's groups, while the place list has the fixed name cmb_Gcdd.
        for (QComboBox *box : page.findChildren<QComboBox *>()) {
            if (box->findText(QStringLiteral("单层厂房")) >= 0)
                building = box;
            if (box->findText(QStringLiteral("普通装修")) >= 0)
                decoration = box;
        }
        ASSERT_TRUE(building && decoration) << c.name;
        // The special categories of the decoration group fold into one item; the group whose
        // list is no list of numbers keeps its row without categories.
        EXPECT_EQ(items(decoration), facts({"普通装修", "精装合计"}));
        EXPECT_EQ(items(building), facts({"单层厂房", "住宅"}));
        EXPECT_EQ(items(combo(&page, "cmb_Gcdd")), facts({"城区", "郊区"}));
        const bool demo = std::string(c.name) == "beijing-demo";
        // The project named 河北某办公楼 is treated specially: its name cannot be edited, the place is
        // hidden, and the facts name the region 河北 without a place, although the project row says
        // 北京.
        EXPECT_EQ(edit(&page, "lineEdit_GCMC")->isReadOnly(), demo);
        EXPECT_EQ(combo(&page, "cmb_Gcdd")->isVisible(), !demo);
        building->setCurrentIndex(building->findText(QString::fromUtf8(c.building)));
        // In the special project the list is hidden but still takes the choice: the expected
        // safety rate of trade 1 is 0.02, that of 郊区.
        pick(&page, "cmb_Gcdd", QString::fromUtf8(c.place));
        const bool spanNeeded = std::string(c.building) == "单层厂房";
        EXPECT_EQ(edit(&page, "edtKd")->isVisible(), spanNeeded) << c.name;
        // Neither content 100 nor content 103 asks for the eaves height in this template, so its
        // field stays hidden for both kinds of building.
        EXPECT_FALSE(edit(&page, "edtYg")->isVisible());
        if (spanNeeded)
            type(&page, "edtKd", QString::fromLatin1(c.span));
        type(&page, "lineEdit_JZMJ", QString::fromLatin1(c.area));
        EXPECT_EQ(looksEnabled(&page), c.starts) << c.name;
        if (std::string(c.name) == "beijing")
            shot(&page, QString::fromLatin1(c.name));
        QStringList events;
        kglobal::setUsageRecorder([&events](const kglobal::KUsageEvent &e) { events << e.event; });
        QTest::mouseClick(button(&page), Qt::LeftButton);
        kglobal::setUsageRecorder(nullptr);
        EXPECT_EQ(events, facts({"startYGZCompare"})) << c.name; // recorded on every click
        EXPECT_EQ(spy.count(), c.starts ? 1 : 0) << c.name;
        QStringList rates;
        const KTBTable tempRate = m.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
        for (int i = 0; i < tempRate.recordCount(); ++i) {
            const KTBRecord r = tempRate.records(i);
            // The two rates are turned into their digits before the comparison, so a value such as
            // 0.02 is compared by the figure it shows. The last column is a stored text and is
            // taken as it is.
            rates << QStringList({r.asString(QStringLiteral("NormTradeID")),
                                  kbyhand::digitsOf(r.asFloat(QStringLiteral("SafeRate"))),
                                  kbyhand::digitsOf(r.asFloat(QStringLiteral("OverheadRate"))),
                                  r.asString(QStringLiteral("QYGLFFL"))})
                         .join(QLatin1Char('|'));
        }
        // The nodes name trade 1 twice, but one row is expected for it: this page writes per
        // trade, unlike the Chongqing page. Trade 9 belongs to the group without usable categories
        // and gets no row.
        EXPECT_EQ(rates, c.tempRates) << c.name;
        EXPECT_EQ(confirmfixtures::baseInfo(m), c.facts) << c.name;
        if (c.starts) {
            EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), QString::fromLatin1(c.area).toDouble());
            // The span text is empty in the cases that need no span, and an empty text converts to
            // 0, so a start without the span row stores 0 in Kd.
            EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("Kd")), QString::fromLatin1(c.span).toDouble());
        }
    }
}

// kBeijingTemplate with each text replaced by its replacement; each must stand in it.
void changedBeijingBands(QString *bands, std::initializer_list<std::pair<const char *, const char *>> changes)
{
    *bands = QString::fromUtf8(kBeijingTemplate);
    // The changes are applied one after another, so a later text is looked for in the result of
    // the earlier ones, and each replacement covers every place where its text stands.
    for (const auto &change : changes) {
        // A replacement that finds nothing would leave the template as it was and the test would
        // check the wrong bands. The assertion needs a function without a return value, hence the
        // result through a pointer.
        ASSERT_TRUE(bands->contains(QString::fromUtf8(change.first))) << change.first;
        bands->replace(QString::fromUtf8(change.first), QString::fromUtf8(change.second));
    }
}

// The project's conversion model written from bands, in place of the kit's, with one project row:
// 京楼 in 北京, 300 m2.
void writeBeijingProject(Project &p, const QString &bands)
{
    // The model has to be written before the work folder is cleared and prepared again, because
    // the new working copy is made from what is written at that moment.
    ASSERT_TRUE(p.app.write(bands)) << p.app.error().toStdString();
    p.project.clear();
    p.project.prepareWorkFolder();
    const KTBModel m = p.ygz();
    ASSERT_FALSE(m.isNull());
    // The page loads this row, so name, region and area are filled in when it opens and a test has
    // to type only what it is about.
    addRow(m, "ProjectInfo", {{"ProjectName", QStringLiteral("京楼")}, {"Province", QStringLiteral("北京")}, {"FloorArea", 300.0}});
}

// The page over the project, shown, with 城区 picked; building: its list of building kinds.
void showBeijingPage(ViewYGZConfirm &page, Project &p, QComboBox **building)
{
    // The page must see the project before it looks for the list of building kinds, since the
    // groups' lists are built from the project's data.
    static_cast<YGZProjectManagerBase &>(page).setProject(&p.project);
    page.show();
    *building = nullptr;
    for (QComboBox *box : page.findChildren<QComboBox *>())
        if (box->findText(QStringLiteral("单层厂房")) >= 0)
            *building = box;
    // A fatal assertion leaves this function only, not the test that called it. The callers
    // therefore wrap the call in ASSERT_NO_FATAL_FAILURE before they use building.
    ASSERT_NE(*building, nullptr);
    // 城区 has the place number 7, which gives trade 1 the safety rate 0.01 wherever the place
    // decides.
    pick(&page, "cmb_Gcdd", QStringLiteral("城区"));
}

// The Beijing page's figures typed with an exponent: taken, and shown in digits wherever the
// page shows them (the field once left, the confirmed facts and the project's BaseInfo), never as
// "1.5e3 m2" or "1.25e1 m".
class FieldsKeepWhatIsTyped : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(FieldsKeepWhatIsTyped, TheBeijingPageShowsAFigureTypedWithAnExponentInDigits)
{
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, QString::fromUtf8(kBeijingTemplate)));
    ViewYGZConfirm page;
    QSignalSpy finished(&page, &ViewYGZConfirm::sig_finished);
    QComboBox *building = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBeijingPage(page, p, &building));
    building->setCurrentIndex(building->findText(QStringLiteral("单层厂房")));
    page.activateWindow();
    // The fields are reformatted when they lose the focus, and Qt sends focus events to widgets of
    // the active window. Without this wait the rest of the test could run with no focus change
    // happening.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, ktest::kEventWaitMs));
    // The fields are handled one after the other, each left before the next is typed into, so both
    // go through the reformatting on their own.
    for (const auto &typed : {std::make_pair("edtKd", "1.25e1"), std::make_pair("lineEdit_JZMJ", "1.5e3")}) {
        QLineEdit *field = edit(&page, typed.first);
        field->setFocus();
        // The text is typed with the exponent; 1.25e1 is 12.5, which lies in the band from 12 to
        // 24, so the start below is not refused for the span.
        type(&page, typed.first, QString::fromLatin1(typed.second));
        // Leaving the field shows the figure in digits.
        edit(&page, "lineEdit_GCMC")->setFocus();
        // The change of focus may arrive a little later, so the test waits for it instead of
        // reading the field at once.
        ASSERT_TRUE(ktest::waitFor([&] { return !field->hasFocus(); }));
    }
    EXPECT_EQ(edit(&page, "edtKd")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(edit(&page, "lineEdit_JZMJ")->text(), QStringLiteral("1500"));
    QTest::mouseClick(button(&page), Qt::LeftButton);
    // The box texts are added to the message, so that a refused start tells its reason in the
    // test's output.
    ASSERT_EQ(finished.count(), 1) << boxes.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(page.findChild<QLabel *>(QStringLiteral("lblRow3"))->text(), QStringLiteral("1500 m2"));
    const QStringList facts = confirmfixtures::baseInfo(p.ygz());
    EXPECT_TRUE(facts.contains(QStringLiteral("建筑面积|1500 m2"))) << facts.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(facts.contains(QStringLiteral("跨    度|12.5 m"))) << facts.join(QLatin1Char(',')).toStdString();
    // The figures computed with are the ones shown.
    EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("FloorArea")), 1500.0);
    EXPECT_EQ(p.projectInfo().asFloat(QStringLiteral("Kd")), 12.5);
}

// Every typed figure of the Beijing page with bands in its rate table: the span (单层厂房: 0 < 跨度
// <= 12 or 12 < 跨度 <= 24, which read as one range), the eaves height (住宅 here: 0 < 檐高 <= 30 or
// 45 < 檐高 <= 60) and the floor area (both categories' safety rate: 100 < 面积 < 10000, by its
// integer part). A figure no band covers is refused with the range named and the focus in its
// field, nothing written; once all are inside, the start writes the rates of their bands.
class SpanOutsideItsTableUi : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(SpanOutsideItsTableUi, EveryBandedFigureNoBandCoversIsRefusedWithItsRange)
{
    QString bands;
    // The changes make the template ask for more. Trade 1's safety rate now depends on the
    // category, and 住宅 needs an eaves height with two separate bands. Both categories map to
    // content 500, which needs the area and has the band from 100 to 10000.
    ASSERT_NO_FATAL_FAILURE(changedBeijingBands(
        &bands,
        {{"\"rows\": [[1, true, false, true], [2, false, false, false]", "\"rows\": [[1, true, true, true], [2, false, false, false]"},
         {"\"rows\": [[100, false, true], [103, false, false]]", "\"rows\": [[100, false, true], [103, true, false]]"},
         {"[1, 103, 0, 0, 0, 0, 0.3, \"30%\"]", "[1, 103, 0, 0, 0, 30, 0.3, \"30%\"], [1, 103, 0, 0, 45, 60, 0.35, \"35%\"]"},
         {"{\"name\": \"SaftSGFContentID\", \"type\": \"integer\"}]},\n  {\"name\": \"SaftSGFContent\"",
          "{\"name\": \"SaftSGFContentID\", \"type\": \"integer\"}], \"columns\": [\"UserCategoryID\", \"SaftSGFContentID\"],"
          " \"rows\": [[10, 500], [13, 500]]},\n  {\"name\": \"SaftSGFContent\""},
         {"{\"name\": \"needPlace\", \"type\": \"boolean\"}]},\n  {\"name\": \"SafeCostRate\"",
          "{\"name\": \"needPlace\", \"type\": \"boolean\"}], \"columns\": [\"SaftSGFContentID\", \"needArea\", \"needPlace\"],"
          " \"rows\": [[500, true, false]]},\n  {\"name\": \"SafeCostRate\""},
         {"[[1, 0, 7, 0, 0, 0.01, \"1%\"],", "[[1, 500, 0, 100, 10000, 0.05, \"5%\"], [1, 0, 7, 0, 0, 0.01, \"1%\"],"}}));
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, bands));
    const KTBModel m = p.ygz();
    ViewYGZConfirm page;
    QSignalSpy spy(&page, &ViewYGZConfirm::sig_finished);
    QComboBox *building = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBeijingPage(page, p, &building));
    // The closing line is common to the refusals; the cases put the figure and its range in front
    // of it.
    const QString after = QStringLiteral("修改后再点击“开始对比”");
    // The bands 0 to 12 and 12 to 24 touch and are named as one range, while 0 to 30 and 45 to 60
    // leave a gap and are named as two. The area 100.5 is refused because its integer part 100 is
    // not above 100. The figure is quoted as typed, so 1e9 stays 1e9.
    const struct {
        const char *name;
        const char *category;
        const char *span, *eaves, *area;
        const char *field; // refused in this field; none: the start goes on
        QString box;
    } cases[] = {
        {"a span above the bands", "单层厂房", "24.5", "", "300", "edtKd",
         QStringLiteral("跨度 24.5 m 不在管理费费率表的范围内\n“单层厂房”的跨度须大于 0 m、不超过 24 m：") + after},
        {"a span of 0", "单层厂房", "0", "", "300", "edtKd",
         QStringLiteral("跨度 0 m 不在管理费费率表的范围内\n“单层厂房”的跨度须大于 0 m、不超过 24 m：") + after},
        {"an eaves height between the bands", "住宅", "", "40", "300", "edtYg",
         QStringLiteral("檐高 40 m 不在管理费费率表的范围内\n“住宅”的檐高须大于 0 m、不超过 30 m；或大于 45 m、不超过 60 m：") + after},
        {"a floor area below its band", "住宅", "", "30", "100.5", "lineEdit_JZMJ",
         QStringLiteral("建筑面积 100.5 m2 不在安全文明施工费费率表的范围内\n“住宅”的建筑面积须大于 100 m2、小于 10000 m2（按整数部分比较）：") +
             after},
        {"a floor area of 1e9", "单层厂房", "12", "", "1e9", "lineEdit_JZMJ",
         QStringLiteral("建筑面积 1e9 m2 不在安全文明施工费费率表的范围内\n“单层厂房”的建筑面积须大于 100 m2、小于 10000 m2（按整数部分比较）：") +
             after},
        {"every figure inside", "住宅", "", "60", "9999", nullptr, QString()},
    };
    // One page serves the whole table, so a text typed earlier stays in its field. The hidden span
    // field still holds 0 when the eaves height is tested, and the box must speak of the eaves
    // height alone.
    for (const auto &c : cases) {
        building->setCurrentIndex(building->findText(QString::fromUtf8(c.category)));
        // A figure is typed only when the case gives one, since the field is hidden for the other
        // kind of building.
        if (*c.span)
            type(&page, "edtKd", QString::fromLatin1(c.span));
        if (*c.eaves)
            type(&page, "edtYg", QString::fromLatin1(c.eaves));
        type(&page, "lineEdit_JZMJ", QString::fromLatin1(c.area));
        boxes.texts.clear();
        QTest::mouseClick(button(&page), Qt::LeftButton);
        if (c.field) {
            EXPECT_EQ(boxes.texts, QStringList{c.box}) << c.name;
            EXPECT_EQ(page.focusWidget(), edit(&page, c.field)) << c.name;
            // The counts can be compared with fixed numbers because the one case that starts is
            // the last in the table. A new case that starts would have to come after the refused
            // ones, or the counts would have to be taken relatively.
            EXPECT_EQ(spy.count(), 0) << c.name;
            EXPECT_EQ(m.findTable(QStringLiteral("DB"), QStringLiteral("TempRate")).recordCount(), 0) << c.name;
            continue;
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << c.name << boxes.texts.join(QLatin1Char(';')).toStdString();
        EXPECT_EQ(spy.count(), 1) << c.name;
        // 60 m is the top of the second eaves band (closed alone), 9999 m2 inside the area's.
        EXPECT_EQ(confirmfixtures::rows(m.findTable("DB", "TempRate"), {"NormTradeID", "AQWMSGFFL", "QYGLFFL"}).value(0),
                  QStringLiteral("1|5%|35%"));
    }
}

// Every typed figure of the Beijing page is the figure it computes with, checks the bands with and
// shows: 单层厂房's span (0 < 跨度 <= 100: 9 %), 住宅's eaves height (0 < 檐高 <= 45: 8.5 %, 45 <
// 檐高 <= 60: 9.2 %) and the floor area, each a millionth past a band's edge or with four
// decimals. Read in single precision 45.000001 was 45 (8.5 %), 100.000001 was 100 (passed) and
// 4000.0001 was 4000. A figure of more digits than the page can keep is refused, naming them.
class FiguresShownOneWayOnTheBeijingPage : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(FiguresShownOneWayOnTheBeijingPage, TypedFiguresAreComputedAndCheckedAsTheyShow)
{
    QString bands;
    // 住宅 gets the two bands for the eaves height and 单层厂房 a single band for the span. The safety
    // rates are left alone, so the floor area has no band here and is checked for its digits only.
    ASSERT_NO_FATAL_FAILURE(changedBeijingBands(
        &bands,
        {{"\"rows\": [[100, false, true], [103, false, false]]", "\"rows\": [[100, false, true], [103, true, false]]"},
         {"[1, 100, 0, 12, 0, 0, 0.1, \"10%\"], [1, 100, 12, 24, 0, 0, 0.2, \"20%\"], [1, 103, 0, 0, 0, 0, 0.3, \"30%\"]",
          "[1, 100, 0, 100, 0, 0, 0.09, \"9%\"], [1, 103, 0, 0, 0, 45, 0.085, \"8.5%\"], [1, 103, 0, 0, 45, 60, 0.092, \"9.2%\"]"}}));
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, bands));
    const KTBModel m = p.ygz();
    ViewYGZConfirm page;
    QSignalSpy spy(&page, &ViewYGZConfirm::sig_finished);
    QComboBox *building = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBeijingPage(page, p, &building));
    const QString after = QStringLiteral("修改后再点击“开始对比”");
    const QString fewer = QStringLiteral("请减少位数，") + after;
    // The figures lie as close to an edge as the test needs: 45 is the closed top of the first
    // band and gives 8.5%, 45.000001 is already in the second and gives 9.2%. 45.0000000000000001
    // has 18 digits and is refused for their number, as a double keeps 15 decimal digits for
    // certain.
    const struct {
        const char *name;
        const char *category;
        const char *span, *eaves, *area;
        const char *field; // refused in this field; none: the start goes on
        QString box;       // or the overhead rate's percent text of trade 1
    } cases[] = {
        {"an eaves height a millionth past its band", "住宅", "", "45.000001", "4000.0001", nullptr, QStringLiteral("9.2%")},
        {"an eaves height at its band's top", "住宅", "", "45", "4000", nullptr, QStringLiteral("8.5%")},
        {"a span a millionth past its band", "单层厂房", "100.000001", "", "4000", "edtKd",
         QStringLiteral("跨度 100.000001 m 不在管理费费率表的范围内\n“单层厂房”的跨度须大于 0 m、不超过 100 m：") + after},
        {"a span at its band's top", "单层厂房", "100", "", "4000.0001", nullptr, QStringLiteral("9%")},
        {"an eaves height of eighteen digits", "住宅", "", "45.0000000000000001", "4000", "edtYg",
         QStringLiteral("檐高 45.0000000000000001 m 的有效数字多于 15 位，无法按所填的数计算\n") + fewer},
        {"a floor area of sixteen digits", "单层厂房", "12", "", "4000.000000000001", "lineEdit_JZMJ",
         QStringLiteral("建筑面积 4000.000000000001 m2 的有效数字多于 15 位，无法按所填的数计算\n") + fewer},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases of this table start, and the page and the model are shared. Starts and
        // rows are therefore counted from the state before the click.
        const int starts = spy.count();
        const KTBTable tempRate = m.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
        const int rates = tempRate.recordCount();
        building->setCurrentIndex(building->findText(QString::fromUtf8(c.category)));
        // Both fields are set in each case, the hidden one to an empty text, so no figure of the
        // case before is left over.
        type(&page, "edtKd", QString::fromLatin1(c.span));
        type(&page, "edtYg", QString::fromLatin1(c.eaves));
        type(&page, "lineEdit_JZMJ", QString::fromLatin1(c.area));
        boxes.texts.clear();
        QTest::mouseClick(button(&page), Qt::LeftButton);
        if (c.field) {
            EXPECT_EQ(boxes.texts, QStringList{c.box});
            EXPECT_EQ(page.focusWidget(), edit(&page, c.field));
            EXPECT_EQ(spy.count(), starts);
            // A refusal must come before the first record is written, so the table has to keep its
            // length.
            EXPECT_EQ(tempRate.recordCount(), rates);
            continue;
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char(';')).toStdString();
        ASSERT_EQ(spy.count(), starts + 1);
        // The row at index rates is read next, so the test stops here if the start added none.
        ASSERT_GT(tempRate.recordCount(), rates);
        // A start appends its rows after those of earlier starts. The index that was the old
        // length is therefore the first new row, the one of trade 1.
        EXPECT_EQ(tempRate.records(rates).asString(QStringLiteral("QYGLFFL")), c.box);
        // What is stored is what was typed and is shown: the double nearest the typed digits.
        const KTBRecord info = p.projectInfo();
        // The stored double is written out in digits and compared with the typed text, so
        // 4000.0001 has to come back as 4000.0001 and not as 4000 or with extra digits behind it.
        EXPECT_EQ(kbyhand::digitsOf(info.asFloat(QStringLiteral("FloorArea"))), QString::fromLatin1(c.area));
        if (*c.eaves) {
            EXPECT_EQ(kbyhand::digitsOf(info.asFloat(QStringLiteral("Yg"))), QString::fromLatin1(c.eaves));
        }
        // Only a span that was typed has something to be compared with; for 住宅 the field is empty.
        if (*c.span) {
            EXPECT_EQ(kbyhand::digitsOf(info.asFloat(QStringLiteral("Kd"))), QString::fromLatin1(c.span));
        }
        const QStringList facts = confirmfixtures::baseInfo(m);
        EXPECT_TRUE(facts.contains(QStringLiteral("建筑面积|%1 m2").arg(QString::fromLatin1(c.area)))) << facts.join(';').toStdString();
    }
}

// Every band edge of the Beijing page is compared by the figures' digits: 单层厂房's span (0 < 跨度
// <= 100: 9 %), 住宅's eaves height (0 < 檐高 <= 45: 8.5 %, 45 < 檐高 <= 60: 9.2 %) and the floor
// area of both (99.9999999999999 < 面积 < 10000.0000000001 by its integer part: 5 %), each a unit
// of its 15th digit either side of an edge and 1e-13 above 0. Compared within 1e-12, 45.0000000000001
// took 8.5 %, 100.000000000001 passed, 1e-13 lay on no band and the areas 100 and 10000 on none.
class BandEdgesByDigitsOnTheBeijingPage : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(BandEdgesByDigitsOnTheBeijingPage, EachEdgeIsTheFigureItsDigitsSay)
{
    QString bands;
    // The template is changed so that the three figures have bands at the same time. The edges of
    // the area are not whole numbers, which shows whether the integer part of the input is
    // compared with the edge as it stands or with a rounded edge.
    ASSERT_NO_FATAL_FAILURE(changedBeijingBands(
        &bands,
        {{"\"rows\": [[1, true, false, true], [2, false, false, false]", "\"rows\": [[1, true, true, true], [2, false, false, false]"},
         {"\"rows\": [[100, false, true], [103, false, false]]", "\"rows\": [[100, false, true], [103, true, false]]"},
         {"[1, 100, 0, 12, 0, 0, 0.1, \"10%\"], [1, 100, 12, 24, 0, 0, 0.2, \"20%\"], [1, 103, 0, 0, 0, 0, 0.3, \"30%\"]",
          "[1, 100, 0, 100, 0, 0, 0.09, \"9%\"], [1, 103, 0, 0, 0, 45, 0.085, \"8.5%\"], [1, 103, 0, 0, 45, 60, 0.092, \"9.2%\"]"},
         {"{\"name\": \"SaftSGFContentID\", \"type\": \"integer\"}]},\n  {\"name\": \"SaftSGFContent\"",
          "{\"name\": \"SaftSGFContentID\", \"type\": \"integer\"}], \"columns\": [\"UserCategoryID\", \"SaftSGFContentID\"],"
          " \"rows\": [[10, 500], [13, 500]]},\n  {\"name\": \"SaftSGFContent\""},
         {"{\"name\": \"needPlace\", \"type\": \"boolean\"}]},\n  {\"name\": \"SafeCostRate\"",
          "{\"name\": \"needPlace\", \"type\": \"boolean\"}], \"columns\": [\"SaftSGFContentID\", \"needArea\", \"needPlace\"],"
          " \"rows\": [[500, true, false]]},\n  {\"name\": \"SafeCostRate\""},
         {"[[1, 0, 7, 0, 0, 0.01, \"1%\"],",
          "[[1, 500, 0, 99.9999999999999, 10000.0000000001, 0.05, \"5%\"], [1, 0, 7, 0, 0, 0.01, \"1%\"],"}}));
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, bands));
    const KTBModel m = p.ygz();
    ViewYGZConfirm page;
    QSignalSpy spy(&page, &ViewYGZConfirm::sig_finished);
    QComboBox *building = nullptr;
    ASSERT_NO_FATAL_FAILURE(showBeijingPage(page, p, &building));
    // An area of 10000.9 counts as 10000, which is below 10000.0000000001, and passes; 10001 does
    // not. 99.9999999999999 counts as 99 and is refused, and so is 1e-13, which counts as 0. As a
    // span 1e-13 is above 0 and gives 9%, while a span of 0 is outside.
    const struct {
        const char *category;
        const char *span, *eaves, *area;
        const char *field;    // refused in this field, the box's first line below; none: the start goes on
        const char *expected; // or the overhead rate's percent text of trade 1
    } cases[] = {
        {"住宅", "", "45.0000000000001", "4000", nullptr, "9.2%"},
        {"住宅", "", "44.9999999999999", "4000", nullptr, "8.5%"},
        {"住宅", "", "45", "4000", nullptr, "8.5%"},
        {"住宅", "", "1e-13", "4000", nullptr, "8.5%"},
        {"住宅", "", "59.9999999999999", "4000", nullptr, "9.2%"},
        {"住宅", "", "60.0000000000001", "4000", "edtYg", "檐高 60.0000000000001 m 不在管理费费率表的范围内"},
        {"单层厂房", "100.000000000001", "", "4000", "edtKd", "跨度 100.000000000001 m 不在管理费费率表的范围内"},
        {"单层厂房", "99.9999999999999", "", "4000", nullptr, "9%"},
        {"单层厂房", "1e-13", "", "4000", nullptr, "9%"},
        {"单层厂房", "0", "", "4000", "edtKd", "跨度 0 m 不在管理费费率表的范围内"},
        // The area by its integer part against edges a unit of their 15th digit off 100 and 10000.
        {"住宅", "", "30", "100", nullptr, "8.5%"},
        {"住宅", "", "30", "10000.9", nullptr, "8.5%"},
        {"单层厂房", "12", "", "99.9999999999999", "lineEdit_JZMJ", "建筑面积 99.9999999999999 m2 不在安全文明施工费费率表的范围内"},
        {"单层厂房", "12", "", "10001", "lineEdit_JZMJ", "建筑面积 10001 m2 不在安全文明施工费费率表的范围内"},
        {"住宅", "", "30", "1e-13", "lineEdit_JZMJ", "建筑面积 1e-13 m2 不在安全文明施工费费率表的范围内"},
    };
    for (const auto &c : cases) {
        // The cases have no names, so a failure is labelled with the category, the span or the
        // eaves height, and the area.
        SCOPED_TRACE(std::string(c.category) + " " + c.span + c.eaves + " " + c.area);
        const int starts = spy.count();
        const KTBTable tempRate = m.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
        const int rates = tempRate.recordCount();
        building->setCurrentIndex(building->findText(QString::fromUtf8(c.category)));
        type(&page, "edtKd", QString::fromLatin1(c.span));
        type(&page, "edtYg", QString::fromLatin1(c.eaves));
        type(&page, "lineEdit_JZMJ", QString::fromLatin1(c.area));
        boxes.texts.clear();
        QTest::mouseClick(button(&page), Qt::LeftButton);
        if (c.field) {
            // The first text is taken on the next line, which needs a list that is not empty.
            ASSERT_EQ(boxes.texts.size(), 1);
            // Only the first line of the box is compared here; the range in the second line is
            // covered by the tests with plainer bands.
            EXPECT_EQ(boxes.texts.first().section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.expected));
            EXPECT_EQ(page.focusWidget(), edit(&page, c.field));
            EXPECT_EQ(spy.count(), starts);
            EXPECT_EQ(tempRate.recordCount(), rates);
            continue;
        }
        EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char(';')).toStdString();
        ASSERT_EQ(spy.count(), starts + 1);
        ASSERT_GT(tempRate.recordCount(), rates);
        EXPECT_EQ(tempRate.records(rates).asString(QStringLiteral("QYGLFFL")), QString::fromUtf8(c.expected));
        // Each start in the table has an area inside its band, so the safety rate is 5% throughout
        // and the overhead text alone varies.
        EXPECT_EQ(tempRate.records(rates).asString(QStringLiteral("AQWMSGFFL")), QStringLiteral("5%"));
    }
}

// A second project replaces the first one's rows, places, region and name lock; the typed span
// stays.
TEST_F(TaxReformConfirmBeijingChongqingUi, BeijingSecondProjectStartsAfresh)
{
    // The projects are held by pointer so that their addresses stay the same while the list grows.
    // The list is declared before the page and outlives it.
    std::vector<std::unique_ptr<Project>> projects;
    // The project with the locked name and the hidden place comes first, so the second one has to
    // undo both.
    for (const char *name : {"河北某办公楼", "京楼"}) {
        projects.emplace_back(new Project(QString(), QString(), QString(), nullptr));
        Project &p = *projects.back();
        ASSERT_TRUE(p.app.write(QString::fromUtf8(kBeijingTemplate))) << p.app.error().toStdString();
        p.project.clear();
        p.project.prepareWorkFolder();
        addRow(p.ygz(), "ProjectInfo", {{"ProjectName", QString::fromUtf8(name)}, {"Province", QStringLiteral("北京")},
                                        {"FloorArea", 100.0}});
    }
    ViewYGZConfirm page;
    ViewYGZConfirmCQ chongqing;
    // The page has more than one base class, so its YGZProjectManagerBase part may lie at another
    // address than the page itself. qt_metacast has to return the address of that part, or a cast
    // by the interface's name would give a wrong pointer.
    EXPECT_EQ(page.qt_metacast("YGZProjectManagerBase"), static_cast<YGZProjectManagerBase *>(&page));
    EXPECT_EQ(chongqing.qt_metacast("YGZProjectManagerBase"), static_cast<YGZProjectManagerBase *>(&chongqing));
    QSignalSpy spy(&page, &ViewYGZConfirm::sig_finished);
    page.setProject(&projects[0]->project);
    page.show();
    for (QComboBox *box : page.findChildren<QComboBox *>())
        if (box->findText(QStringLiteral("单层厂房")) >= 0)
            box->setCurrentIndex(0);
    // The span field is in use because the first item, 单层厂房, needs it. The text 6 lies in the band
    // from 0 to 12.
    type(&page, "edtKd", QStringLiteral("6"));
    page.setProject(&projects[1]->project);
    // A widget passed to deleteLater stays a child of the page until this event is handled. Rows
    // of the first project released that way would otherwise be found again and counted below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(edit(&page, "lineEdit_GCMC")->isReadOnly());
    EXPECT_TRUE(combo(&page, "cmb_Gcdd")->isVisible());
    // The first project showed 河北 as its region. The second one has to show the province of its
    // own row.
    EXPECT_EQ(edit(&page, "lineEdit_DQ")->text(), QStringLiteral("北京"));
    EXPECT_EQ(edit(&page, "edtKd")->text(), QStringLiteral("6"));
    int tradeCombos = 0;
    for (QComboBox *box : page.findChildren<QComboBox *>())
        tradeCombos += box != combo(&page, "cmb_Gcdd") ? 1 : 0;
    // The template has three category groups, and the one whose list cannot be read keeps its row
    // too. Six lists would mean that the rows of the first project are still there.
    EXPECT_EQ(tradeCombos, 3);
    QTest::mouseClick(button(&page), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    // The last fact carries the span typed while the first project was open, and the building is
    // back at the first item of its list.
    EXPECT_EQ(confirmfixtures::baseInfo(projects[1]->ygz()),
              facts({"工程名称|京楼", "地    区|北京", "建筑面积|100 m2", "工程地点|城区", "坏列表|", "建筑工程|单层厂房",
                     "装饰工程|普通装修", "跨    度|6 m"}));
    // The start belongs to the project set last; the first one must not receive a fact.
    EXPECT_TRUE(confirmfixtures::baseInfo(projects[0]->ygz()).isEmpty());
}

// A later start reads the rate tables again once they changed, and not before: an edited rate
// and a rate row put in front of a trade's rows reach the next start's records.
TEST_F(TaxReformConfirmBeijingChongqingUi, BeijingStartsAgainAfterTheRatesChanged)
{
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_TRUE(p.app.write(QString::fromUtf8(kBeijingTemplate))) << p.app.error().toStdString();
    p.project.clear();
    p.project.prepareWorkFolder();
    const KTBModel m = p.ygz();
    addRow(m, "ProjectInfo", {{"ProjectName", QStringLiteral("京楼")}, {"Province", QStringLiteral("北京")}, {"FloorArea", 300.0}});
    ViewYGZConfirm page;
    static_cast<YGZProjectManagerBase &>(page).setProject(&p.project);
    page.show();
    for (QComboBox *box : page.findChildren<QComboBox *>())
        if (box->findText(QStringLiteral("住宅")) >= 0)
            box->setCurrentIndex(box->findText(QStringLiteral("住宅")));
    pick(&page, "cmb_Gcdd", QStringLiteral("城区"));
    const KTBTable tempRate = m.findTable(QStringLiteral("DB"), QStringLiteral("TempRate"));
    // Clicks start and returns the rows which that click added, as trade, safety rate and overhead
    // text. Earlier rows stay in the table, so the loop begins at the length it had before.
    const auto start = [&] {
        const int before = tempRate.recordCount();
        QTest::mouseClick(button(&page), Qt::LeftButton);
        QStringList rates;
        for (int i = before; i < tempRate.recordCount(); ++i) {
            const KTBRecord r = tempRate.records(i);
            rates << QStringList({r.asString(QStringLiteral("NormTradeID")),
                                  kbyhand::digitsOf(r.asFloat(QStringLiteral("SafeRate"))),
                                  r.asString(QStringLiteral("QYGLFFL"))})
                         .join(QLatin1Char('|'));
        }
        return rates;
    };
    const QStringList first = facts({"1|0.01|30%", "2|0.03|40%", "3|0.04|50%"});
    EXPECT_EQ(start(), first);
    // The second start without a change has to give the same rows, whether the tables were read
    // again or not.
    EXPECT_EQ(start(), first);
    const KTBTable overhead = m.findTable(QStringLiteral("DB"), QStringLiteral("GLFCostRate"));
    // Content 103 is the one 住宅 leads to, so the edit reaches the 30% text of trade 1. The number
    // in Rate stays 0.3 and is not part of the rows compared here.
    overhead.locate(QStringLiteral("GLFContentID"), 103).setAsString(QStringLiteral("PercentRate"), QStringLiteral("35%"));
    const KTBTable safety = m.findTable(QStringLiteral("DB"), QStringLiteral("SafeCostRate"));
    KTBRecord front = safety.newRecord();
    front.setAsInteger(QStringLiteral("NormTradeID"), 2);
    front.setAsFloat(QStringLiteral("Rate"), 0.05);
    // The new row goes in front of the one with 0.03. The expected 0.05 shows that the first row
    // fitting the trade decides; appended at the end it would not be seen.
    safety.insert(0, front);
    const QStringList changed = facts({"1|0.01|35%", "2|0.05|40%", "3|0.04|50%"});
    // Only trade 1's text and trade 2's safety rate change. The other figures must stay, so a
    // reload that loses or shifts rows fails here.
    EXPECT_EQ(start(), changed);
    EXPECT_EQ(start(), changed);
}

// The Beijing page at the sizes it is shown at: in the tax-reform window at its least size
// (1002 x 704 less its title bar of 28 and its bottom bar of 30) and as the view of its own
// (1037 x 683). With the eaves height and the span both needed every row is in sight without
// scrolling, and a greyed start says on the page what it waits for, in the order the check asks.
class BeijingPageShowsEveryRow : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(BeijingPageShowsEveryRow, EveryControlInSightAndTheGreyedStartSaysWhy)
{
    QString bands;
    // 单层厂房's overhead content needs the eaves height as well as the span.
    ASSERT_NO_FATAL_FAILURE(changedBeijingBands(&bands, {{"[100, false, true]", "[100, true, true]"}}));
    // The first size is 1002 by 646, what is left of 704 after the two bars. It is the lower of
    // the two and so the harder case for the rows.
    const QSize sizes[] = {QSize(1002, 704 - 28 - 30), QSize(1037, 683)};
    for (const QSize &size : sizes) {
        SCOPED_TRACE(size.height());
        Project p(QString(), QString(), QString(), nullptr);
        ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, bands));
        ViewYGZConfirm page;
        // The size is set before the page is shown, so the rows are laid out for it from the
        // beginning.
        page.resize(size);
        QComboBox *building = nullptr;
        ASSERT_NO_FATAL_FAILURE(showBeijingPage(page, p, &building));
        building->setCurrentIndex(building->findText(QStringLiteral("单层厂房")));
        QCoreApplication::sendPostedEvents();
        QScrollArea *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(edit(&page, "edtYg")->isVisible());
        ASSERT_TRUE(edit(&page, "edtKd")->isVisible());
        // A maximum of 0 means that the contents are no higher than the visible part and there is
        // nothing to scroll to.
        EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
        int shown = 0;
        for (QWidget *w : area->widget()->findChildren<QWidget *>()) {
            // Only visible children of the contents widget itself are measured. The inner parts of
            // a control, such as those of a combo box, are covered by the control they sit in.
            if (!w->isVisible() || w->parentWidget() != area->widget())
                continue;
            ++shown;
            // The position is translated into the coordinates of the viewport, so a widget that
            // reaches over its edge by one pixel is reported, with its place in the message.
            const QRect at(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
            EXPECT_TRUE(area->viewport()->rect().contains(at))
                << w->objectName().toStdString() << " at " << at.y() << " to " << at.bottom() << " of "
                << area->viewport()->height();
        }
        // Nine rows of a title and its field: name, region, area and its unit, place, three
        // groups, eaves height and span with their units.
        EXPECT_GE(shown, 9 * 2);
        QLabel *why = page.findChild<QLabel *>(QStringLiteral("lblMissing"));
        ASSERT_NE(why, nullptr);
        // The steps build on each other in one page. Name and area come from the project row, so
        // at first the two figures are missing and the eaves height is named; once it is typed the
        // span is named, and after that the label has to disappear.
        const struct {
            const char *field; // typed before the look is read; null for none
            const char *says;  // beside the button; null when the start is ready
        } steps[] = {{nullptr, "请先填写檐高"}, {"edtYg", "请先填写跨度"}, {"edtKd", nullptr}};
        for (const auto &step : steps) {
            if (step.field)
                type(&page, step.field, QStringLiteral("12"));
            EXPECT_EQ(looksEnabled(&page), step.says == nullptr) << (step.field ? step.field : "");
            EXPECT_EQ(why->isVisible(), step.says != nullptr);
            if (step.says)
                EXPECT_EQ(why->text(), QString::fromUtf8(step.says));
            // The picture is taken at the first step, with both fields empty and the message
            // beside the greyed button.
            if (step.field == nullptr)
                shot(&page, QStringLiteral("beijing-every-row-%1").arg(size.height()));
        }
    }
}

// A project name longer than the result and 我的指标 rows show, on the nationwide and the Beijing
// page: the greyed 开始对比 says its length beside it, whole; the start says it in a box, puts the
// focus in the name and writes nothing. A name of the longest length starts and is written whole.
class NothingCutOrOverlappingOnTheConfirmPages : public TaxReformConfirmBeijingChongqingUi {};

// The nationwide or the Beijing page over its project at the window's least size, shown, with
// every input but the name filled in.
void showPageForTheName(bool beijing, Project &p, std::unique_ptr<QWidget> &page)
{
    if (beijing) {
        ASSERT_NO_FATAL_FAILURE(writeBeijingProject(p, QString::fromUtf8(kBeijingTemplate)));
        auto *view = new ViewYGZConfirm;
        // The page is owned right after it is made, so it is deleted even when the assertion below
        // ends this function early.
        page.reset(view);
        view->resize(1002, 704 - 28 - 30);
        QComboBox *building = nullptr;
        ASSERT_NO_FATAL_FAILURE(showBeijingPage(*view, p, &building));
        building->setCurrentIndex(building->findText(QStringLiteral("单层厂房")));
        // 单层厂房 needs a span, and 12 is the closed top of its first band. The name is then the one
        // input that can stop the start.
        type(view, "edtKd", QStringLiteral("12"));
    } else {
        auto *view = new ViewYGZConfirmCommon;
        page.reset(view);
        view->resize(1002, 704 - 28 - 30);
        view->setProject(&p.project);
        view->show();
    }
    // The area is typed for both pages, so it is valid whatever the project row says.
    type(page.get(), "lineEdit_JZMJ", QStringLiteral("100"));
}

// Checks three things that have to agree on the limit of 100 characters: the look of the button,
// the label beside it and the box after the click.
TEST_F(NothingCutOrOverlappingOnTheConfirmPages, ANameLongerThanTheRowsShowIsRefusedWithItsLength)
{
    // 99, 100 and 101 lie on both sides of the limit. 10000 is there for the width, as its message
    // has the longest number to show.
    for (const int length : {99, 100, 101, 10000}) {
        SCOPED_TRACE(length);
        const QString name(length, QChar(0x697C));
        const bool fits = length <= 100;
        const QString says = QStringLiteral("工程名称有 %1 个字，最多 100 个字").arg(length);
        for (const bool beijing : {false, true}) {
            SCOPED_TRACE(beijing ? "Beijing" : "nationwide");
            const Info info{QStringLiteral("原名"), QStringLiteral("河南"), 1};
            // The Beijing project gets its row from writeBeijingProject, so the fixture is told to
            // make none. The nationwide one gets a short valid name that a refusal must leave in
            // place.
            Project p(QString(), QString(), QString(), beijing ? nullptr : &info);
            ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
            std::unique_ptr<QWidget> page;
            ASSERT_NO_FATAL_FAILURE(showPageForTheName(beijing, p, page));
            // The page is known here only as a QWidget, so the signal is named by its text, which
            // Qt looks up at run time. A renamed signal would not be noticed by the compiler.
            QSignalSpy finished(page.get(), SIGNAL(sig_finished()));
            type(page.get(), "lineEdit_GCMC", name);
            QCoreApplication::sendPostedEvents();
            EXPECT_EQ(looksEnabled(page.get()), fits);
            QLabel *why = page->findChild<QLabel *>(QStringLiteral("lblMissing"));
            ASSERT_NE(why, nullptr);
            EXPECT_EQ(why->isVisible(), !fits);
            if (!fits) {
                EXPECT_EQ(why->text(), says);
                // The text is measured in the label's own font. A message wider than the label
                // would be cut off on the screen although its text reads correctly.
                EXPECT_LE(why->fontMetrics().horizontalAdvance(why->text()), why->width()) << "cut beside the start";
                if (length == 10000)
                    shot(page.get(), QStringLiteral("name-10000-%1").arg(beijing ? QStringLiteral("beijing") : QStringLiteral("nationwide")));
            }
            // The page keeps its width: the name scrolls inside its field.
            EXPECT_LE(page->width(), 1002);
            boxes.texts.clear();
            QTest::mouseClick(button(page.get()), Qt::LeftButton);
            EXPECT_EQ(finished.count(), fits ? 1 : 0);
            if (fits) {
                EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(p.projectInfo().asString(QStringLiteral("ProjectName")), name);
                continue;
            }
            // The box begins with the same words as the label and adds what to do, so the two
            // cannot give different lengths.
            EXPECT_EQ(boxes.texts, QStringList{says + QStringLiteral("\n缩短后再点击“开始对比”")});
            EXPECT_EQ(page->focusWidget(), edit(page.get(), "lineEdit_GCMC"));
            EXPECT_TRUE(confirmfixtures::baseInfo(p.ygz()).isEmpty());
            EXPECT_NE(p.projectInfo().asString(QStringLiteral("ProjectName")), name);
        }
    }
}

// For a person, on a display of its own: both pages with a project name of 10,000 characters, the
// greyed 开始对比 saying its length beside it, whole.
class NothingCutOrOverlappingTaxReformScreens : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(NothingCutOrOverlappingTaxReformScreens, ANameOfTenThousandCharactersIsRefusedWithItsLengthOnBothPages)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    // The test is skipped before the folder is touched. Offscreen there is no real screen to
    // photograph, and without the variable there is no place for the pictures.
    if (shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    // The folder is deleted with everything in it and made anew, so the pictures found afterwards
    // come from this run. The variable must name a folder kept for this purpose.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    for (const bool beijing : {false, true}) {
        SCOPED_TRACE(beijing ? "Beijing" : "nationwide");
        const Info info{QStringLiteral("原名"), QStringLiteral("河南"), 1};
        Project p(QString(), QString(), QString(), beijing ? nullptr : &info);
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        std::unique_ptr<QWidget> page;
        ASSERT_NO_FATAL_FAILURE(showPageForTheName(beijing, p, page));
        // The picture below is of the whole screen, so the page is moved to the corner where it is
        // in full view.
        page->move(0, 0);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page.get(), ktest::kEventWaitMs));
        type(page.get(), "lineEdit_GCMC", QString(10000, QChar(0x697C)));
        QCoreApplication::sendPostedEvents();
        EXPECT_FALSE(looksEnabled(page.get()));
        QLabel *why = page->findChild<QLabel *>(QStringLiteral("lblMissing"));
        ASSERT_NE(why, nullptr);
        EXPECT_EQ(why->text(), QStringLiteral("工程名称有 10000 个字，最多 100 个字"));
        EXPECT_LE(why->fontMetrics().horizontalAdvance(why->text()), why->width());
        page->repaint();
        // The repaint draws the page at once, and handling the waiting events lets the result
        // reach the screen before it is photographed.
        QCoreApplication::processEvents();
        const QString picture = QDir(shots).filePath(beijing ? QStringLiteral("02-beijing-name-too-long.png")
                                                             : QStringLiteral("01-nationwide-name-too-long.png"));
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(picture)) << picture.toStdString();
    }
}

// The mouse wheel over a list of the Beijing page: the page scrolls and the choice stays until the
// user has put the focus on the list; then the wheel moves the choice, as it does anywhere.
class TaxReformWheelKeepsChoice : public TaxReformConfirmBeijingChongqingUi {};

TEST_F(TaxReformWheelKeepsChoice, ListsTakeTheWheelOnlyWithFocus)
{
    Project p(QString(), QString(), QString(), nullptr);
    ASSERT_TRUE(p.app.write(QString::fromUtf8(kBeijingTemplate))) << p.app.error().toStdString();
    p.project.clear();
    p.project.prepareWorkFolder();
    addRow(p.ygz(), "ProjectInfo", {{"ProjectName", QStringLiteral("京楼")}, {"Province", QStringLiteral("北京")}, {"FloorArea", 300.0}});
    ViewYGZConfirm page;
    static_cast<YGZProjectManagerBase &>(page).setProject(&p.project);
    // A low window makes the page taller than its visible part. The exact height is worked out
    // further down, once the positions of the lists are known.
    page.resize(1000, 300);
    page.show();
    page.activateWindow();
    // A widget has the focus only in an active window, and the test turns on which widget has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, ktest::kEventWaitMs));
    QScrollArea *area = page.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QList<QComboBox *> lists;
    int lastBottom = 0;
    // The place and the trade groups with a choice to make (a group without categories has none).
    for (QComboBox *box : page.findChildren<QComboBox *>())
        if (box->isVisible() && box->count() >= 2) {
            lists << box;
            // The lower edge is measured inside the scrolled contents, so it does not depend on
            // how far the page is scrolled.
            lastBottom = std::max(lastBottom, box->mapTo(area->widget(), QPoint(0, box->height())).y());
        }
    // The place, the building and the decoration are the three lists with at least two items in
    // this template.
    ASSERT_GE(lists.size(), 3);
    // Tall enough to show every list at once, lower than the page's contents, so that the page
    // still scrolls.
    page.resize(1000, page.height() - area->viewport()->height() + lastBottom + 8);
    // The new height is what the page needs around the viewport, plus the lower edge of the lowest
    // list and 8 pixels to spare. The layouts have to settle before the scroll range is read.
    QCoreApplication::sendPostedEvents();
    QScrollBar *bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    // A turn of the wheel over the middle of the list, delivered as Qt delivers one from the
    // window system, which no public call can hand it: the first widget from the one under the
    // pointer up that takes focus by the wheel gets it (unless one on the way already has it),
    // then the widget under the pointer gets the turn, and while it leaves the turn, its parents.
    const auto turn = [&page](QComboBox *box, int angle) {
        // The turn is aimed at the middle of the list in page coordinates, and childAt then finds
        // the innermost widget there, which may be a part of the list rather than the list.
        const QPoint at = box->mapTo(&page, box->rect().center());
        QWidget *under = page.childAt(at);
        ASSERT_NE(under, nullptr);
        for (QWidget *w = under; w; w = w->parentWidget()) {
            // Qt::WheelFocus is made of several bits that it shares with the tab and click
            // policies. A test for some common bit would also accept a list with StrongFocus, so
            // all its bits are compared.
            if ((w->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus && w->isEnabled()) {
                w->setFocus(Qt::MouseFocusReason);
                break;
            }
            if (w->isWindow() || w->hasFocus())
                break;
        }
        const QPoint global = page.mapToGlobal(at);
        for (QWidget *w = under; w; w = w->parentWidget()) {
            // Each receiver gets an event with the position in its own coordinates, while the
            // position on the screen stays the same.
            QWheelEvent wheel(QPointF(w->mapFromGlobal(global)), QPointF(global), QPoint(), QPoint(0, angle),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            // A new event counts as accepted. It is set to ignored first, so that it ends up
            // accepted only when the widget, or one handling it for the widget, takes the turn.
            wheel.ignore();
            if (QCoreApplication::sendEvent(w, &wheel) && wheel.isAccepted())
                break;
            // A window ends the way up, as does a widget that keeps mouse events to itself, so the
            // turn does not reach parents it would not reach in use.
            if (w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation))
                break;
        }
    };
    // One of the two has to happen and not both: without the focus the page scrolls and the choice
    // stays at 0, with it the choice moves to 1 and the page stands still.
    const struct {
        bool focus;
        int index;     // the choice after a turn towards the user, from the first item
        bool scrolled; // the page moved instead
    } cases[] = {{false, 0, true}, {true, 1, false}};
    for (QComboBox *box : lists) {
        const std::string name = box->itemText(0).toStdString();
        for (const auto &c : cases) {
            // Every list at its first choice: 单层厂房 keeps the span row below the lists, so the page
            // is still taller than its body when an earlier case chose 住宅 for the building.
            for (QComboBox *other : lists)
                other->setCurrentIndex(0);
            // The page is put back to its top, so a value above 0 after the turn can come from
            // that turn alone.
            bar->setValue(0);
            // The focus is taken from the list that had it in the case before; otherwise the case
            // without focus would start with the wrong state.
            page.setFocus();
            if (c.focus)
                box->setFocus(Qt::TabFocusReason);
            // Confirms the starting state, as a list that could not take the focus would make the
            // expectations below meaningless.
            ASSERT_EQ(box->hasFocus(), c.focus) << name;
            // The angle -120 is one notch of an ordinary wheel towards the user, which moves a
            // list with the focus on by one item.
            ASSERT_NO_FATAL_FAILURE(turn(box, -120));
            EXPECT_EQ(box->currentIndex(), c.index) << name << " focus " << c.focus;
            EXPECT_EQ(bar->value() > 0, c.scrolled) << name << " focus " << c.focus;
        }
    }
    shot(&page, QStringLiteral("beijing-wheel"));
}

} // namespace ygzconfirmpages_test
