// One click is one step on the pricing road, with the real pricing job and the stand-in: the
// user double-clicks the tree page's 下一步, and the confirmation page, whose 下一步 lies where the
// tree page's did, comes up under the pointer before the second press (the sample's area is read
// from the file, so that page is complete). The double-click takes the road to the confirmation
// page and no further: nothing is computed, nothing saved, until the user clicks there; then a
// double-click on its 下一步 computes once.
#include "ktestsupport.h"
#include "kuserinput.h"
#include "kvaltestapp.h"
#include "kvalwebsupport.h"
#include "konestepperclick.h"

#include "kmxclicklabel.h"
#include "flows/valuation/kmxvaluaconfirmframe.h"
#include "flows/valuation/kmxvaluatreeframe.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "kwebservicestandin.h"

#include "noticeboard/noticeboard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvaloneclick_test {

TEST(OneClickOneStep, ADoubleClickOnThePricingRoadsNextButtonsMovesItOneStepEach)
{
    kvaltest::ensureApp();
    // As the program's start installs it, for this test only.
    const std::unique_ptr<QObject> oneClick(kshell::takeDoubleClicksAsOneClick(QCoreApplication::instance()));
    ASSERT_TRUE(oneClick);
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    const kvalweb::SampleAccount account(standin);
    ASSERT_NO_FATAL_FAILURE(kvalweb::serveSampleRegion(standin));
    KOpenProjFile opener;
    QList<int> errors;
    QObject errorsListener;
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_popOpenKCE5FileError, &errorsListener,
                     [&](const QString &, const QString &, int code) { errors << code; });
    std::unique_ptr<KMXValuaWidget> window;
    const QMetaObject::Connection opened = kvalweb::openSample(opener, window);
    ASSERT_TRUE(window);
    const QString uuid = window->uuid();
    const QString examine = QStringLiteral("mci/mci-examine!startExamine.do");
    const auto steps = [] { return kvaltest::usageEvents().filter(QStringLiteral("kcenextstep")).join(QLatin1Char(',')).toStdString(); };

    ASSERT_TRUE(ktest::waitFor([&] { return window->currentPage() == window->treePage() || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    KMXTreeFrame *frame = window->treePage()->tree()->trees().value(0);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(kpricing::tickBothUnits(frame->treeWidget()));
    kvaltest::usageEvents().clear();

    // The double-click on the tree page: its second press comes once the confirmation page shows.
    ASSERT_TRUE(ktest::doubleClickAcross(window->treePage()->nextButton(), [&] {
        return window->currentPage() == window->confirmPage() || !errors.isEmpty();
    }));
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_EQ(window->currentPage(), window->confirmPage());
    EXPECT_EQ(steps(), "kcenextstep1");
    EXPECT_FALSE(window->resultsShown());
    EXPECT_TRUE(standin.requests(examine).isEmpty());
    EXPECT_TRUE(standin.indexLibrary().isEmpty());

    // The double-click on the confirmation page's 下一步: one calculation.
    ASSERT_TRUE(ktest::doubleClickAcross(window->confirmPage()->nextButton(),
                                         [&] { return window->currentPage() != window->confirmPage(); }));
    ASSERT_TRUE(ktest::waitFor([&] { return window->resultsShown() || !errors.isEmpty(); }));
    ASSERT_TRUE(errors.isEmpty()) << errors.value(0);
    ASSERT_TRUE(ktest::afterPostedEvents());
    EXPECT_EQ(steps(), "kcenextstep1,kcenextstep2");
    EXPECT_EQ(standin.requests(examine).size(), 1);

    QObject::disconnect(opened);
    ASSERT_NO_FATAL_FAILURE(kvalweb::closeWithoutSaving(opener, window, uuid));
}

// What the double-click does on each kind of widget of the program: on a button, a check box and a
// click label the first click alone; a field keeps its own double-click (a word chosen).
TEST(OneClickOneStep, ButtonsAndClickLabelsTakeADoubleClickAsTheirFirstClickAFieldKeepsItsOwn)
{
    kvaltest::ensureApp();
    std::unique_ptr<QObject> oneClick(kshell::takeDoubleClicksAsOneClick(QCoreApplication::instance()));
    ASSERT_TRUE(oneClick);
    // Installed once: a second call changes nothing.
    EXPECT_EQ(kshell::takeDoubleClicksAsOneClick(QCoreApplication::instance()), nullptr);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new QPushButton(QStringLiteral("下一步"));
    auto *check = new QCheckBox(QStringLiteral("自动保存"));
    auto *label = new KMXClickLabel;
    label->setText(QStringLiteral("查看结果"));
    auto *field = new QLineEdit(QStringLiteral("一号楼 二号楼"));
    for (QWidget *w : {static_cast<QWidget *>(button), static_cast<QWidget *>(check), static_cast<QWidget *>(label),
                       static_cast<QWidget *>(field)})
        layout->addWidget(w);
    int clicks = 0, labelClicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QObject::connect(label, qOverload<>(&KMXClickLabel::sig_clicked), [&] { ++labelClicks; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    const auto now = [] { return true; };

    ASSERT_TRUE(ktest::doubleClickAcross(button, now));
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(ktest::doubleClickAcross(check, now));
    EXPECT_TRUE(check->isChecked());
    ASSERT_TRUE(ktest::doubleClickAcross(label, now));
    EXPECT_EQ(labelClicks, 1);
    field->setCursorPosition(1);
    ASSERT_TRUE(ktest::doubleClickAcross(field, now));
    EXPECT_FALSE(field->selectedText().isEmpty());

    // Without it, as before: the button's second press clicks again.
    oneClick.reset();
    ASSERT_TRUE(ktest::doubleClickAcross(button, now));
    EXPECT_EQ(clicks, 3);
}

} // namespace kvaloneclick_test
