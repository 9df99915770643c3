// The result container: navigation between the pages, the bill-item stack, and the export's
// closing message.
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxdetailview.h"
#include "kdiffresultfbfxview.h"
#include "kdiffresultkvqview.h"
#include "kdiffresultview.h"
#include "resulttestsupport.h"

#include "kdiffdialoganswer.h"

#include "compare/kexportcompareresult.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffresultview_test {

namespace {

void press(QWidget *target, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent event(QEvent::MouseButtonPress, QPointF(3, 3), button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &event);
}

// The texts of the labels of the dialogs the container shows.
struct Answers {
    QStringList texts;
    Answers()
    {
        kdiff::setAnswerHook([this](QDialog *dialog) {
            QStringList labels;
            for (QLabel *label : dialog->findChildren<QLabel *>())
                if (!label->text().isEmpty())
                    labels << label->text();
            texts << labels.join(QLatin1Char('|'));
            return 1;
        });
    }
    ~Answers() { kdiff::setAnswerHook({}); }
};

} // namespace

TEST(DiffResultView, NavigationAndTheBillItemStack)
{
    kresulttest::Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲"));
    fx.add(a, QStringLiteral("010"), QStringLiteral("土建"), 1, 0, 1, 1);
    fx.add(a, QStringLiteral("010001"), QStringLiteral("土方"), 2);
    kresulttest::UsageEvents usage;
    KDiffResultView view;
    view.resize(1100, 760);
    view.show();
    view.setDataSource(&fx.source);
    view.refresh();
    EXPECT_EQ(usage.count("diff_dxgc"), 1);
    EXPECT_EQ(view.pageStack()->currentWidget(), view.dxgcView());
    const QString selected = view.item(0)->styleSheet(), unselected = view.item(1)->styleSheet();
    EXPECT_NE(selected, unselected);

    // The detail page was the last one shown in the bill-item stack.
    view.slot_onFBFXChange(1);
    EXPECT_EQ(view.fbfxStack()->currentWidget(), view.fbfxDetailView());
    EXPECT_EQ(view.fbfxDetailView()->tradeCode(), QStringLiteral("010"));
    view.slot_onFBFXChange(2);
    EXPECT_EQ(view.fbfxStack()->currentWidget(), view.fbfxDetailView());

    press(view.itemText(1));
    EXPECT_EQ(view.pageStack()->currentWidget(), view.fbfxContainer());
    EXPECT_EQ(view.fbfxStack()->currentWidget(), view.fbfxDetailView());
    EXPECT_EQ(view.item(1)->styleSheet(), selected);
    EXPECT_EQ(view.item(0)->styleSheet(), unselected);
    EXPECT_EQ(view.currentItem(), view.item(1));
    EXPECT_EQ(usage.count("diff_fbfx"), 1);
    press(view.itemText(1));
    EXPECT_EQ(usage.count("diff_fbfx"), 2);
    press(view.itemText(2), Qt::RightButton);
    EXPECT_EQ(view.pageStack()->currentWidget(), view.fbfxContainer());
    press(view.itemText(2));
    EXPECT_EQ(view.pageStack()->currentWidget(), view.kvqView());
    EXPECT_EQ(usage.count("diff_kvq"), 1);
    // Back from the detail.
    view.slot_onFBFXChange(0);
    EXPECT_EQ(view.fbfxStack()->currentWidget(), view.fbfxView());
}

TEST(DiffResultView, ExportEndsWithItsMessage)
{
    kresulttest::Fixture fx;
    kresulttest::UsageEvents usage;
    Answers answers;
    QTemporaryDir dir;
    QString proposed;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &name, const QString &) {
        proposed = name;
        return dir.path() + QStringLiteral("/out.xlsx");
    });
    KDiffResultView view;
    view.setDataSource(&fx.source);
    view.exportButton()->click();
    EXPECT_EQ(usage.count("diff_export"), 1);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/out.xlsx")));
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("对比结果"))) << proposed.toStdString();
    ASSERT_EQ(answers.texts.size(), 1);
    // Done, and where the workbook went.
    EXPECT_TRUE(answers.texts.first().endsWith(QStringLiteral("|导出完成!\n文件：out.xlsx\n位置：") + QDir::toNativeSeparators(dir.path())))
        << answers.texts.first().toStdString();

    // No file chosen: nothing exported, nothing said.
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) { return QString(); });
    view.slot_exportCompareResult();
    ASSERT_EQ(answers.texts.size(), 1);

    // A workbook that cannot be written is not reported as exported.
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        return dir.path() + QStringLiteral("/missing/folder/out.xlsx");
    });
    view.slot_exportCompareResult();
    ASSERT_EQ(answers.texts.size(), 2);
    // It names the workbook and why: the folder chosen does not exist.
    EXPECT_TRUE(answers.texts.last().endsWith(QStringLiteral("|导出失败!\n文件：out.xlsx\n原因：文件夹不存在：") +
                                              QDir::toNativeSeparators(dir.path() + QStringLiteral("/missing/folder"))))
        << answers.texts.last().toStdString();
    KExportCompareResult::setSaveFileHook({});
}

} // namespace kdiffresultview_test
