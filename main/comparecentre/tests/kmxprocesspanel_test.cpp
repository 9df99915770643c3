// The process panel: its rows' floor-area and name rules, the panel's validity, and the adapter
// over a data source.
#include "kmxcharttestsupport.h"

#include "comparecentre/kmxprocesspanel.h"
#include "flows/widgets/kmxfacteditors.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kmxprocesspanel_test {

namespace {

struct Panel {
    KMXProcessPanel panel;
    QSignalSpy valid{&panel, &KMXProcessPanel::sig_isValid};
    explicit Panel(int rows = 0)
    {
        panel.setPanelSize(990, 800);
        panel.setMeasureCaption(QStringLiteral("建筑面积"));
        panel.setUnitText(QStringLiteral("m2"));
        for (int i = 1; i <= rows; ++i)
            panel.sot_AddTaskItem(QStringLiteral("p%1").arg(i), QStringLiteral("file%1.KCE5").arg(i));
    }
    KMXProcessItem *row(int i) const { return panel.item(QStringLiteral("p%1").arg(i)); }
    bool lastValid() const { return !valid.isEmpty() && valid.last().at(0).toBool(); }
    // What a user does in the floor-area field: type, then leave it.
    static void typeArea(KMXProcessItem *row, const QString &text)
    {
        row->areaField()->editor()->setText(text);
        row->slot_areaChanged(text);
    }
};

struct App {
    App() { charttest::initApplication(); }
};

// The pattern written out by hand: "0" or up to 41 digits without a leading zero, then
// optionally a point and 1 to 15 digits; or nothing, or one tab.
bool referenceAreaText(const QString &t)
{
    if (t.isEmpty() || t == QLatin1String("\t"))
        return true;
    const int point = t.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? t : t.left(point);
    const QString fraction = point < 0 ? QString() : t.mid(point + 1);
    auto digits = [](const QString &s) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        return true;
    };
    if (whole.isEmpty() || !digits(whole) || whole.size() > 41 || (whole.size() > 1 && whole.at(0) == QLatin1Char('0')))
        return false;
    if (point < 0)
        return true;
    return !fraction.isEmpty() && fraction.size() <= 15 && digits(fraction);
}

} // namespace

TEST(CompareProcessPanel, FloorAreaEntryRules)
{
    App app;
    const struct {
        const char *typed;
        const char *shown;  // the field after focus loss
        bool valid;
        const char *message; // "" when the error label is hidden
    } cases[] = {
        {"12.5", "12.50", true, ""},
        {"0", "0.00", false, "建筑面积不能为0"},
        {"0.00", "0.00", false, "建筑面积不能为0"},
        {"012", "012", false, "建筑面积只能为数字"},
        {"1,5", "1,5", false, "建筑面积只能为数字"},
        {"1e3", "1e3", false, "建筑面积只能为数字"},
        {"1.", "1.", false, "建筑面积只能为数字"},
        {"-3", "-3", false, "建筑面积只能为数字"},
        {"1.123456789012345", "1.12", true, ""},
        {"1.1234567890123456", "1.1234567890123456", false, "建筑面积只能为数字"},
        {"", "", false, ""},
    };
    for (const auto &c : cases) {
        Panel p(1);
        KMXProcessItem *row = p.row(1);
        p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
        Panel::typeArea(row, QString::fromUtf8(c.typed));
        EXPECT_EQ(row->isAreaValid(), c.valid) << c.typed;
        EXPECT_EQ(row->areaErrorLabel()->isHidden(), *c.message == 0) << c.typed;
        if (*c.message) {
            EXPECT_EQ(row->areaErrorLabel()->text(), QString::fromUtf8(c.message)) << c.typed;
        }
        if (*c.typed) {
            EXPECT_EQ(row->areaField()->editor()->text(), QString::fromUtf8(c.shown)) << c.typed;
        }
    }
}

TEST(CompareProcessPanel, FloorAreaRoundsUpOnTheDecimalText)
{
    App app;
    Panel p(1);
    KMXProcessItem *row = p.row(1);
    p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
    EXPECT_EQ(row->areaField()->editor()->text(), QStringLiteral("100.00"));
    EXPECT_EQ(row->floorArea(), 100.0);
    Panel::typeArea(row, QStringLiteral("12.341"));
    EXPECT_EQ(row->areaField()->editor()->text(), QStringLiteral("12.34"));
    EXPECT_EQ(row->floorArea(), 12.35);
    // A binary ceil(x * 100) made 1.11 of these.
    const struct {
        const char *text;
        double area;
    } cases[] = {{"1.10", 1.10}, {"1.1", 1.10}, {"0.29", 0.29}, {"2.675", 2.68}, {"9.999", 10.0}, {"7", 7.0},
                 {"12.3400000001", 12.35},
                 // Other forms of a number go by the figure's digits too (a binary ceil gave 1.11).
                 {"1.1e0", 1.10}, {"5.1e-1", 0.51}, {"+0.29", 0.29}, {"9.999e0", 10.0},
                 {"abc", 0.0}, {"inf", 0.0}, {"", 0.0}};
    for (const auto &c : cases) {
        Panel::typeArea(row, QString::fromLatin1(c.text));
        EXPECT_EQ(row->floorArea(), c.area) << c.text;
        EXPECT_EQ(kprocess::roundedUpArea(QString::fromLatin1(c.text)), c.area) << c.text;
    }
    QString name;
    double area = -1;
    p.panel.itemInfo(QStringLiteral("p1"), name, area);
    EXPECT_EQ(name, QStringLiteral("A"));
    EXPECT_EQ(area, 0.0);
    p.panel.itemInfo(QStringLiteral("none"), name, area = -1);
    EXPECT_EQ(area, -1.0);
}

TEST(CompareProcessPanel, RandomAreaTextsFollowThePattern)
{
    App app;
    Panel p(1);
    KMXProcessItem *row = p.row(1);
    p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
    QRandomGenerator random(94);
    const QStringList pieces{"0", "1", "5", "9", ".", "00", "123456789", "\t", " ", "e", "-", ",", "x", "楼"};
    for (int i = 0; i < 600; ++i) {
        QString text;
        for (int n = random.bounded(0, 8); n > 0; --n)
            text += pieces.at(random.bounded(pieces.size()));
        EXPECT_EQ(kprocess::isAreaText(text), referenceAreaText(text)) << text.toStdString();
        Panel::typeArea(row, text);
        EXPECT_TRUE(std::isfinite(row->floorArea())) << text.toStdString();
        if (!referenceAreaText(text)) {
            EXPECT_FALSE(row->isAreaValid()) << text.toStdString();
        }
    }
}

TEST(CompareProcessPanel, PercentIsClampedAndShownByTheTimer)
{
    App app;
    Panel p(1);
    KMXProcessItem *row = p.row(1);
    for (const auto &[given, shown] : {std::pair<int, int>{-5, 0}, {150, 100}, {42, 42}}) {
        p.panel.sot_complutepercent(QStringLiteral("p1"), given);
        EXPECT_EQ(row->percent(), shown);
        charttest::initApplication();
        QSignalSpy none(&p.panel, &KMXProcessPanel::sig_delete);
        none.wait(80); // no time bound: sig_delete must not come; the 50 ms timer it would follow fires first
        EXPECT_EQ(row->percentLabel()->text(), QStringLiteral("%1%").arg(shown));
        EXPECT_EQ(row->percentBar()->value(), shown);
    }
    p.panel.sot_complutepercent(QStringLiteral("none"), 10);
}

TEST(CompareProcessPanel, RepeatedNamesTurnBothRowsRed)
{
    App app;
    Panel p(2);
    p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
    p.panel.setItemResult(QStringLiteral("p2"), QStringLiteral("B"), 100);
    p.panel.sot_ValidCheck(true);
    EXPECT_TRUE(p.lastValid());
    // The user renames the second row to the first one's name.
    p.row(2)->nameField()->editor()->setText(QStringLiteral("A"));
    EXPECT_FALSE(p.lastValid());
    EXPECT_TRUE(p.row(1)->hasSameName());
    EXPECT_TRUE(p.row(2)->hasSameName());
    EXPECT_FALSE(p.row(1)->nameField()->isValid());
    EXPECT_FALSE(p.row(2)->nameField()->isValid());
    EXPECT_EQ(p.row(2)->nameErrorLabel()->text(), QStringLiteral("已有相同工程名，请修改"));
    EXPECT_TRUE(p.row(1)->nameErrorLabel()->text().isEmpty());
    p.row(2)->nameField()->editor()->setText(QStringLiteral("C"));
    EXPECT_TRUE(p.lastValid());
    EXPECT_FALSE(p.row(1)->hasSameName());
    EXPECT_TRUE(p.row(1)->nameField()->isValid());
    EXPECT_TRUE(p.row(2)->nameErrorLabel()->text().isEmpty());
    // An emptied name is not valid.
    p.row(2)->nameField()->editor()->setText(QString());
    EXPECT_FALSE(p.lastValid());
    // Deleting the row that repeated another's name leaves two distinct, valid rows.
    p.row(2)->nameField()->editor()->setText(QStringLiteral("A"));
    p.panel.sot_AddTaskItem(QStringLiteral("p3"), QStringLiteral("c"));
    p.panel.setItemResult(QStringLiteral("p3"), QStringLiteral("D"), 5);
    EXPECT_FALSE(p.lastValid());
    p.panel.removeItem(QStringLiteral("p2"));
    EXPECT_FALSE(p.row(1)->hasSameName());
    EXPECT_TRUE(p.lastValid());
}

TEST(CompareProcessPanel, RenamingTheOtherRowClearsTheFirstRowsMessage)
{
    App app;
    Panel p(2);
    p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
    p.panel.setItemResult(QStringLiteral("p2"), QStringLiteral("B"), 100);
    p.row(1)->nameField()->editor()->setText(QStringLiteral("B"));
    EXPECT_EQ(p.row(1)->nameErrorLabel()->text(), QStringLiteral("已有相同工程名，请修改"));
    EXPECT_FALSE(p.lastValid());
    // The user mends it on the second row instead.
    p.row(2)->nameField()->editor()->setText(QStringLiteral("C"));
    EXPECT_TRUE(p.lastValid());
    EXPECT_TRUE(p.row(1)->nameErrorLabel()->text().isEmpty());
    EXPECT_TRUE(p.row(2)->nameErrorLabel()->text().isEmpty());
}

// A project name longer than the comparison's rows and charts show, from the file or typed: the
// row says its length under the name, which shows shortened on its line, and the panel is no
// start; a name of the longest length is one.
TEST(NothingCutOrOverlapping, AComparedProjectsNameLongerThanTheRowsShowIsRefusedWithItsLength)
{
    App app;
    for (const int length : {99, 100, 101, 10000}) {
        SCOPED_TRACE(length);
        const QString name(length, QChar(0x697C));
        const bool fits = length <= 100;
        const QString says = fits ? QString() : QStringLiteral("工程名称有 %1 个字，最多 100 个字").arg(length);
        for (const bool typed : {false, true}) {
            SCOPED_TRACE(typed ? "typed" : "the file's");
            Panel p(2);
            p.panel.setItemResult(QStringLiteral("p1"), typed ? QStringLiteral("A") : name, 100);
            p.panel.setItemResult(QStringLiteral("p2"), QStringLiteral("B"), 100);
            if (typed)
                p.row(1)->nameField()->editor()->setText(name);
            p.panel.sot_ValidCheck(true);
            EXPECT_EQ(p.lastValid(), fits);
            EXPECT_EQ(p.row(1)->isInfoValid(), fits);
            EXPECT_EQ(p.row(1)->nameErrorLabel()->text(), says);
            // Left, the field shows the name on its line, shortened.
            p.row(1)->slot_namefocuskill(name);
            const QFontMetrics metrics(p.row(1)->nameField()->editFont());
            EXPECT_LE(metrics.horizontalAdvance(p.row(1)->nameField()->showLabel()->text()), p.row(1)->nameField()->editWidth());
            EXPECT_EQ(p.row(1)->nameErrorLabel()->text(), says) << "the message stays once the field is left";
            // The other row's rename leaves the message as it is.
            p.row(2)->nameField()->editor()->setText(QStringLiteral("C"));
            EXPECT_EQ(p.row(1)->nameErrorLabel()->text(), says);
            EXPECT_EQ(p.lastValid(), fits);
        }
    }
}

TEST(CompareProcessPanel, ValidOnlyWithTwoGoodRows)
{
    App app;
    {
        Panel p(1);
        p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
        p.panel.sot_ValidCheck(true);
        EXPECT_FALSE(p.lastValid());
    }
    {
        Panel p(2);
        p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
        p.panel.showItemError(QStringLiteral("p2"), QStringLiteral("文件解析失败"));
        EXPECT_FALSE(p.lastValid());
        EXPECT_TRUE(p.row(2)->hasError());
        EXPECT_FALSE(p.row(2)->errorMessageFrame()->isHidden());
        EXPECT_TRUE(p.row(2)->processBarFrame()->isHidden());
        EXPECT_TRUE(p.row(2)->editButton()->isHidden());
        EXPECT_EQ(p.row(2)->errorMessageLabel()->text(), QStringLiteral("文件解析失败"));
    }
    Panel p(3);
    p.panel.setItemResult(QStringLiteral("p1"), QStringLiteral("A"), 100);
    EXPECT_FALSE(p.lastValid()); // the others still run
    p.panel.setItemResult(QStringLiteral("p2"), QStringLiteral("B"), 0);
    p.panel.showItemError(QStringLiteral("p3"), QStringLiteral("x"));
    EXPECT_FALSE(p.lastValid()); // no area on the second
    Panel::typeArea(p.row(2), QStringLiteral("80"));
    p.panel.sot_ValidCheck(true);
    EXPECT_TRUE(p.lastValid());
    EXPECT_FALSE(p.row(1)->floorAreaFrame()->isHidden());
    EXPECT_FALSE(p.row(1)->editButton()->isHidden());
    // Locked: running again without its delete button, which stays hidden.
    p.panel.showItemLocked(QStringLiteral("p1"));
    EXPECT_TRUE(p.row(1)->deleteButton()->isHidden());
    EXPECT_FALSE(p.row(1)->processBarFrame()->isHidden());
    p.panel.showItemRunning(QStringLiteral("p1"));
    EXPECT_TRUE(p.row(1)->deleteButton()->isHidden());
}

TEST(CompareProcessPanel, DeletingARowRenumbersAndShrinks)
{
    App app;
    Panel p(4);
    EXPECT_EQ(p.panel.height(), 320);
    EXPECT_EQ(p.row(4)->numberLabel()->text(), QStringLiteral("4"));
    QSignalSpy deleted(&p.panel, &KMXProcessPanel::sig_delete);
    p.row(2)->deleteButton()->click();
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toString(), QStringLiteral("p2"));
    EXPECT_EQ(p.panel.itemCount(), 4); // the panel only reports; its host removes
    p.panel.removeItem(QStringLiteral("p2"));
    EXPECT_EQ(p.panel.itemCount(), 3);
    EXPECT_EQ(p.row(2), nullptr);
    EXPECT_EQ(p.row(3)->index(), 2);
    EXPECT_EQ(p.row(4)->numberLabel()->text(), QStringLiteral("3"));
    EXPECT_EQ(p.panel.height(), 240);
    EXPECT_EQ(p.panel.mainFrame()->height(), 240);
    // The next row takes the next free number.
    p.panel.sot_AddTaskItem(QStringLiteral("p5"), QStringLiteral("e"));
    EXPECT_EQ(p.row(5)->index(), 4);
    p.panel.removeItem(QStringLiteral("none"));
    EXPECT_EQ(p.panel.itemCount(), 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

namespace {

struct Source : ICompareProcessPanelDataSource {
    QStringList ids;
    QMap<QString, int> statuses;
    int count() override { return ids.size(); }
    QString projectId(int index) override { return ids.value(index); }
    int status(const QString &id) override { return statuses.value(id, 7); }
    QString fileName(const QString &id) override { return id + QStringLiteral(".KCE5"); }
    int percent(const QString &) override { return 30; }
    QString errorText(const QString &id) override { return QStringLiteral("坏了 ") + id; }
    void projectInfo(const QString &id, QString &name, double &area) override
    {
        name = QStringLiteral("楼 ") + id;
        area = 120;
    }
    bool captions(QString &caption, QString &unit) override
    {
        caption = QStringLiteral("占地面积");
        unit = QStringLiteral("㎡");
        return true;
    }
};

} // namespace

TEST(CompareProcessPanel, AdapterAppliesTheStatusOfEachProject)
{
    App app;
    Source source;
    source.ids = QStringList{"a", "b", "c", "d"};
    source.statuses = {{"a", 2}, {"b", 3}, {"c", 5}, {"d", 7}};
    KCompareProcessPanel adapter;
    adapter.refresh(); // no source: nothing
    adapter.setDataSource(&source);
    adapter.refresh();
    KMXProcessPanel *panel = adapter.panel();
    ASSERT_EQ(panel->itemCount(), 4);
    EXPECT_EQ(panel->item("a")->projectName(), QStringLiteral("楼 a"));
    EXPECT_EQ(panel->item("a")->floorArea(), 120.0);
    EXPECT_TRUE(panel->item("b")->hasError());
    EXPECT_EQ(panel->item("b")->errorMessageLabel()->text(), QStringLiteral("坏了 b"));
    EXPECT_EQ(panel->item("c")->percent(), 30);
    // Status 7 leaves the row as it was made.
    KMXProcessItem *d = panel->item("d");
    EXPECT_EQ(d->percent(), 0);
    EXPECT_FALSE(d->processBarFrame()->isHidden());
    EXPECT_TRUE(d->floorAreaFrame()->isHidden());
    EXPECT_EQ(d->projectName(), QStringLiteral("d.KCE5"));
    EXPECT_EQ(panel->findChild<QLabel *>()->parentWidget() != nullptr, true);

    // A project the source no longer lists goes; a new one comes at the end.
    source.ids = QStringList{"a", "c", "d", "e"};
    source.statuses["e"] = 0;
    adapter.refresh();
    EXPECT_EQ(panel->itemCount(), 4);
    EXPECT_EQ(panel->item("b"), nullptr);
    EXPECT_EQ(panel->item("e")->index(), 4);
    EXPECT_EQ(panel->item("c")->index(), 2);
    source.statuses["a"] = 4;
    adapter.updateItem("a");
    EXPECT_TRUE(panel->item("a")->deleteButton()->isHidden());
    // The row's delete button removes it through the adapter.
    panel->item("e")->deleteButton()->click();
    EXPECT_EQ(panel->item("e"), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kmxprocesspanel_test
