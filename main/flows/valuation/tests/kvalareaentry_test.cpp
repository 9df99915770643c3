// The pricing confirmation page's area field, typed as a user does: every text is taken as the
// figure it names or refused with the reason, the field keeps taking keys after a refusal, and
// 下一步 says what is wrong with the entry.
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxclicklabel.h"
#include "ktestsupport.h"
#include "kvaltestapp.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalareaentry_test {

namespace {

// A job of one file whose one unit has 500 m2, the housing category known.
struct AreaJob {
    explicit AreaJob(const QString &uuid)
    {
        g_mapProjCategoryLevel1.insert(QStringLiteral("101"), QStringLiteral("居住建筑"));
        g_mapProjCategoryLevel2.insert(QStringLiteral("101001"), QStringLiteral("住宅"));
        g_mapProjCategory.insert(QStringLiteral("0-居住建筑"), {QStringLiteral("住宅")});
        g_pUserInfo->m_strKCECategory = QStringLiteral("101001");
        data = new KThreadData;
        data->uuid = uuid;
        auto *file = new KKCEFileData;
        file->projectName = QStringLiteral("示例工程");
        auto *unit = new KBidNodeData;
        unit->bidNodeId = QStringLiteral("1003");
        unit->nodeType = 2;
        unit->checked = true;
        unit->floorArea = 500;
        file->bidNodes.insert(unit->bidNodeId, unit);
        data->fileDatas.insert(QStringLiteral("/data/sample.KCE5"), file);
        g_pMapThreadData->insert(uuid, data);
    }
    ~AreaJob()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
        g_mapProjCategoryLevel1.clear();
        g_mapProjCategoryLevel2.clear();
        g_mapProjCategory.clear();
        g_pUserInfo->m_strKCECategory.clear();
    }
    KThreadData *data;
};

// Keys go where the focus is, as the user's do; QTest's key clicks know only Latin-1 keys.
void typeHere(const QString &text)
{
    for (const QChar c : text) {
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        if (c.unicode() < 0x80) {
            QTest::keyClick(target, c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// 点击修改建筑面积 (or whatever the status reads), then the text typed or pasted over the
// field's, then a click on the page.
void enterArea(KMXValuaConfirmFrame &page, const QString &text, bool paste)
{
    QTest::mouseClick(page.areaField()->statusLabel(), Qt::LeftButton);
    ASSERT_TRUE(page.areaField()->editor()->hasFocus()) << "the status click hands the field the keys";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    if (paste) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    } else {
        ASSERT_NO_FATAL_FAILURE(typeHere(text));
    }
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
}

} // namespace

TEST(FieldsKeepWhatIsTyped, ThePricingAreaTakesTheFigureOrSaysWhyAndKeepsTakingKeys)
{
    const QString uuid = QStringLiteral("area-1");
    AreaJob job(uuid);
    KMXValuaConfirmFrame page(uuid);
    page.initConfirmInfo(uuid);
    page.resize(1000, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, ktest::kEventWaitMs));
    KMXProLineEdit *editor = page.areaField()->editor();
    ASSERT_EQ(editor->text(), QStringLiteral("500.00m2"));
    QSignalSpy next(&page, &KMXValuaConfirmFrame::sig_clickNextBtn);

    const QString pasted = QStringLiteral("建筑面积约为一千二百平方米，见图纸说明第三页。") + QString(300, QLatin1Char('x'));
    struct Case {
        const char *name;
        QString typed;
        bool paste;
        QString shown;  // the field after the click on the page
        QString status; // beside it
        QStringList box; // what 下一步 says; empty when it goes on
    };
    const QStringList incomplete{QStringLiteral("当前工程信息还没有完善"), QStringLiteral("请补全信息缺失项后在点击【下一步】计算")};
    const Case cases[] = {
        {"-1", "-1", false, "-1", "不能为负数", {"建筑面积“-1”是负数", "建筑面积不能为负数"}},
        {"1e3", "1e3", false, "1e3", "请不用指数", {"建筑面积“1e3”是带指数的写法", "请直接写出数字，只用数字和小数点"}},
        {"1e309", "1e309", false, "1e309", "请不用指数", {"建筑面积“1e309”是带指数的写法", "请直接写出数字，只用数字和小数点"}},
        {"1e15", "1e15", false, "1e15", "请不用指数", {"建筑面积“1e15”是带指数的写法", "请直接写出数字，只用数字和小数点"}},
        {"fifteen digits", "1000000000000000", false, "1000000000000000", "超出范围",
         {"建筑面积“1000000000000000”过大", "可计算的最大值为 999999999.999m2"}},
        {"a pasted text", pasted, true, pasted, "不是数字", {"建筑面积“建筑面积约为一千…”不是数字", "请只填写数字和小数点"}},
        {"thousands", "1,000", false, "1,000", "请不用逗号", {"建筑面积“1,000”中有逗号", "请不带千位分隔符填写，小数点用“.”"}},
        // The spec's way with zero: the field is missing again.
        {"0", "0", false, "点击填写建筑面积", "信息缺失", incomplete},
        // Full-width digits are the figure they read as: 1200 m2, three decimals.
        {"full-width digits", QStringLiteral("１２００．５"), false, "1200.500m2", "点击修改建筑面积", {}},
        {"the largest", "999999999.999", false, "999999999.999m2", "点击修改建筑面积", {}},
        {"1200", "1200", false, "1200.000m2", "点击修改建筑面积", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(enterArea(page, c.typed, c.paste));
        EXPECT_EQ(editor->text(), c.shown);
        EXPECT_EQ(page.areaField()->statusLabel()->text(), c.status);
        EXPECT_TRUE(page.areaField()->statusLabel()->isVisible());
        kvaltest::modalWindows().clear();
        next.clear();
        QTest::mouseClick(page.nextButton(), Qt::LeftButton);
        if (c.box.isEmpty()) {
            EXPECT_TRUE(kvaltest::modalWindows().isEmpty()) << kvaltest::modalWindows().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(next.count(), 1);
            QString figure = c.shown;
            figure.chop(2);
            EXPECT_EQ(job.data->matchResult->floorarea, figure.toDouble());
        } else {
            EXPECT_EQ(kvaltest::modalWindows(), QStringList{QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|") + c.box.join(QLatin1Char('|'))});
            EXPECT_EQ(next.count(), 0);
        }
    }
}

// A project name of 10,000 characters (pasted, or the file's own) would stretch the rows of the
// result and 我的指标 pages: the field says it is too long, 下一步 says by how much, and a name of
// the longest length the rows show goes on.
TEST(NothingCutOrOverlapping, AProjectNameLongerThanThePagesShowIsRefusedWithItsLength)
{
    const QString uuid = QStringLiteral("name-1");
    AreaJob job(uuid);
    KMXValuaConfirmFrame page(uuid);
    page.initConfirmInfo(uuid);
    page.resize(1000, 600);
    page.show();
    QApplication::setActiveWindow(&page);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page, ktest::kEventWaitMs));
    QSignalSpy next(&page, &KMXValuaConfirmFrame::sig_clickNextBtn);
    const struct {
        int length;
        bool refused;
    } names[] = {{10000, true}, {lineEditFrame::kLongestName + 1, true}, {lineEditFrame::kLongestName, false}};
    for (const auto &n : names) {
        SCOPED_TRACE(n.length);
        const QString name = QString(n.length, QChar(0x697C));
        QTest::mouseClick(page.nameField()->editor(), Qt::LeftButton);
        ASSERT_TRUE(page.nameField()->editor()->hasFocus());
        page.nameField()->editor()->selectAll();
        QApplication::clipboard()->setText(name);
        QTest::keyClick(page.nameField()->editor(), Qt::Key_V, Qt::ControlModifier);
        QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, QPoint(20, 580));
        EXPECT_EQ(page.nameField()->statusLabel()->text(), n.refused ? QStringLiteral("名称过长") : QStringLiteral("点击修改工程名称"));
        // The field shows the name on one line, shortened visibly: it never widens the page.
        EXPECT_LE(page.nameField()->editor()->width(), page.nameField()->width());
        kvaltest::modalWindows().clear();
        next.clear();
        QTest::mouseClick(page.nextButton(), Qt::LeftButton);
        if (n.refused) {
            EXPECT_EQ(kvaltest::modalWindows(),
                      QStringList{QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|工程名称有 %1 个字，最多 100 个字|请缩短后再点击【下一步】计算")
                                      .arg(n.length)});
            EXPECT_EQ(next.count(), 0);
        } else {
            EXPECT_TRUE(kvaltest::modalWindows().isEmpty());
            EXPECT_EQ(next.count(), 1);
            EXPECT_EQ(job.data->matchResult->name, name);
        }
    }
}

} // namespace kvalareaentry_test
