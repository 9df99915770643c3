// The pop-up's frameless base, its message box, feedback and contact copies and its page base,
// in the pricing program's start ("KCE") and in any other.
#include "ktestsupport.h"
#include "shelltestsupport.h"

#include "about/kmxiderawidget.h"
#include "about/kmxfeedbacktextbox.h"
#include "flows/popup/kmxkce5valuationbasewidget.h"
#include "flows/popup/kmxkce5widgets.h"
#include "klookcheck.h"
#include "kshellwindows.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "noticeboard.h"

#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopupbase_test {

namespace {

// Switches the start kind for one scope and puts the old one back. Declare it before the windows
// under test: their constructors read the kind, and reverse destruction then takes the windows
// down while it is still set. The hand-over record must already exist.
struct StartKind {
    explicit StartKind(const char *kind) : saved(g_pFromOtherAppArg->m_strAppType)
    {
        g_pFromOtherAppArg->m_strAppType = QLatin1String(kind);
    }
    ~StartKind() { g_pFromOtherAppArg->m_strAppType = saved; }
    QString saved;
};

// A press on the area, a move by delta with the button held, a release; the global positions
// are taken from the window's position, whatever the platform maps.
void pressAndMove(QWidget *window, QWidget *area, const QPoint &press, const QPoint &delta)
{
    const QPoint global = window->pos() + area->mapTo(window, press);
    QMouseEvent down(QEvent::MouseButtonPress, press, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // Press and release go to the area, where the window's event filter sees them; the move goes
    // to the window itself, whose mouseMoveEvent does the shifting.
    QCoreApplication::sendEvent(area, &down);
    const QPoint target = global + delta;
    // A move event has no causing button; the held left button is in the second button argument,
    // the one the move handler tests.
    QMouseEvent move(QEvent::MouseMove, target - window->pos(), target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &move);
    QMouseEvent up(QEvent::MouseButtonRelease, press, target, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(area, &up);
}

QImage rendered(QWidget &window)
{
    QImage image(window.size(), QImage::Format_ARGB32);
    // Pixels the window does not paint keep alpha 0, which is how the tests tell "no shadow" from
    // a shadow.
    image.fill(Qt::transparent);
    window.render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    return image;
}

} // namespace

// Gives each test a local web service in place of the real one and answers modal windows without a
// user. Each modal window's class name is recorded, then the optional driver acts on it while it
// exists; what a test wants from the window must be copied out there.
struct FlowsPopupBaseUi : ::testing::Test {
    std::unique_ptr<KWebServiceStandin> standin;
    QStringList modalClasses;
    std::function<void(QWidget *)> driver;

    void SetUp() override
    {
        shelltest::init();
        standin = std::make_unique<KWebServiceStandin>();
        QString error;
        ASSERT_TRUE(standin->start(&error)) << qPrintable(error);
        g_strServerUrl = g_strZbUrl = standin->productUrl();
        kshell::setModalAnswerer([this](QWidget *window) {
            modalClasses << QLatin1String(window->metaObject()->className());
            if (driver)
                driver(window);
            return 0;
        });
    }
    void TearDown() override
    {
        // The answerer captures this fixture and must not outlive it. TearDown also runs after a
        // fatal failure in SetUp, hence the test of the pointer below.
        kshell::setModalAnswerer({});
        if (standin)
            standin->stop();
    }
};

TEST_F(FlowsPopupBaseUi, LookInTheKceStartAndOtherwise)
{
    shelltest::init();
    struct Case {
        const char *kind;
        bool onTop;
        QSize maxButton;
        const char *maxImage;
        int margin;
        QRgb edge;  // the body's bottom edge, inside the shadow
    };
    // Two kinds other than "KCE" show that just that one value switches the look, not merely a
    // start from another program.
    const Case cases[] = {
        {"KCE", true, QSize(22, 26), "KCE5-MaxzEnter.png", 7, qRgb(167, 167, 167)},
        {"Whole", false, QSize(25, 25), "maxzoom.png", 6, qRgb(255, 255, 255)},
        {"KRB", false, QSize(25, 25), "maxzoom.png", 6, qRgb(255, 255, 255)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        StartKind kind(c.kind);
        KYJKCE5BaseWindow window;
        EXPECT_EQ(window.objectName(), QStringLiteral("KYJKCE5BaseWindow"));
        EXPECT_STREQ(window.metaObject()->className(), "KYJKCE5BaseWindow");
        EXPECT_EQ(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), c.onTop);
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(window.m_maxBtn->size(), c.maxButton);
        EXPECT_TRUE(window.m_maxBtn->styleSheet().contains(QLatin1String(c.maxImage)));
        EXPECT_EQ(window.m_mainLayout->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin));
        window.resize(200, 150);
        const QImage image = rendered(window);
        // The body of a 150-high window starts at row 6 and is 138 high, so row 143 is its last.
        // In the "KCE" start the margin of 7 keeps the content off it and the grey shows. The
        // alpha is forced to full so that colours alone are compared.
        EXPECT_EQ(image.pixel(100, 150 - 7) | 0xff000000u, c.edge) << std::hex << image.pixel(100, 143);
        // Maximised: the restore look, in the start's size.
        window.show();
        window.slot_Maxmized();
        EXPECT_EQ(window.m_maxBtn->toolTip(), QStringLiteral("恢复初始"));
        EXPECT_EQ(window.m_maxBtn->size(), c.maxButton);
        EXPECT_TRUE(window.m_maxBtn->styleSheet().contains(QLatin1String(c.onTop ? "KCE5-MaxRestore.png" : "MaxRestoreNormal.png")));
        // The second call has to restore, as the slot toggles on the window's own flag.
        window.slot_Maxmized();
        EXPECT_EQ(window.m_maxBtn->toolTip(), QStringLiteral("最大化"));
    }
}

TEST_F(FlowsPopupBaseUi, SmallWindowPaintsNoShadow)
{
    shelltest::init();
    StartKind kind("Whole");
    KYJKCE5BaseWindow window;
    window.hideTitleBar();
    // Title bar and minimum size would otherwise keep the window from shrinking to the limits
    // tested below, and the bar would cover the body pixel that is read.
    window.setMinimumSize(0, 0);
    window.resize(100, 100);
    // The left shadow lies outside the painted body.
    EXPECT_NE(qAlpha(rendered(window).pixel(3, 50)), 0);
    // Width and height are each put on the limit alone: 45 is not above 45, so one short side is
    // enough to drop the shadow. The last size has both below it.
    for (const QSize size : {QSize(45, 100), QSize(100, 45), QSize(40, 40)}) {
        window.setFixedSize(size);
        const QImage image = rendered(window);
        EXPECT_EQ(qAlpha(image.pixel(3, size.height() / 2)), 0) << size.width() << "x" << size.height();
        // Row and column 8 lie inside the body, which starts at 6, and clear of its 2-pixel
        // rounded corner: the body is still painted without a shadow.
        EXPECT_EQ(image.pixel(8, 8) | 0xff000000u, qRgb(255, 255, 255));
    }
}

TEST_F(FlowsPopupBaseUi, TitleBarDragsAlsoWhileMaximisedAndNeverWithoutAButton)
{
    shelltest::init();
    StartKind kind("KCE");
    KYJKCE5BaseWindow window;
    window.resize(300, 200);
    window.move(100, 100);
    window.show();
    const QPoint press(150, 5);
    pressAndMove(&window, window.m_titleBar, press, QPoint(30, 40));
    // The grip offset cancels out, so the window moves by exactly the delta: (100, 100) + (30,
    // 40).
    EXPECT_EQ(window.pos(), QPoint(130, 140));

    window.slot_Maxmized();
    ASSERT_TRUE(window.isZoomed());
    // The window system's answer to the maximising comes as an event: the move below comes after it.
    ASSERT_TRUE(ktest::afterPostedEvents());
    window.move(50, 50);
    const QPoint before = window.pos();
    const QPoint global = before + window.m_titleBar->mapTo(&window, press);
    // The events are sent one by one here, since the move without a button has to fall between the
    // held move and the release.
    QMouseEvent down(QEvent::MouseButtonPress, press, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.m_titleBar, &down);
    EXPECT_TRUE(window.isDragging());
    const QPoint target = global + QPoint(20, 25);
    QMouseEvent held(QEvent::MouseMove, target - before, target, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &held);
    EXPECT_EQ(window.pos(), before + QPoint(20, 25));
    // A move without a held button never moves, even while the drag flag is still set.
    const QPoint far = target + QPoint(50, 50);
    // The drag flag is still set at this point; the empty button state alone makes the handler
    // return.
    QMouseEvent loose(QEvent::MouseMove, far - window.pos(), far, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &loose);
    EXPECT_EQ(window.pos(), before + QPoint(20, 25));
    QMouseEvent up(QEvent::MouseButtonRelease, press, target, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.m_titleBar, &up);
    EXPECT_FALSE(window.isDragging());

    // A plain QDialog is rejected and hidden by Escape; this window has to stay open.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(FlowsPopupBaseUi, PopupBoxDragsByItsStripAlsoWhileItsBaseIsMaximised)
{
    shelltest::init();
    StartKind kind("KCE");
    KMXKCE5BrokenNetWidget box;
    EXPECT_EQ(box.size(), QSize(354, 230));
    // The base's own title bar is out of use in this box; the grey strip tested below takes over
    // the dragging.
    EXPECT_FALSE(box.m_titleBar->isVisibleTo(&box));
    EXPECT_EQ(box.m_popCloseBtn->pos(), QPoint(301, 10));
    EXPECT_TRUE(box.m_popCloseBtn->styleSheet().contains(QLatin1String("popdelete.png")));
    EXPECT_FALSE(box.testAttribute(Qt::WA_DeleteOnClose));
    box.move(200, 150);
    box.show();
    const QPoint press(100, 20);
    pressAndMove(&box, box.m_popTitleFrame, press, QPoint(-40, 30));
    EXPECT_EQ(box.pos(), QPoint(160, 180));
    // Were the flag left on, a press on any watched object would start a drag, not just one on the
    // strip.
    EXPECT_FALSE(box.isExtraDragArea());
    // The release on the strip ends the drag.
    EXPECT_FALSE(box.isDragging());

    box.slot_Maxmized();
    // The window system's answer to the maximising comes as an event: the move below comes after it.
    ASSERT_TRUE(ktest::afterPostedEvents());
    box.move(40, 60);
    ASSERT_TRUE(box.isZoomed());
    const QPoint before = box.pos();
    pressAndMove(&box, box.m_popTitleFrame, press, QPoint(15, 10));
    EXPECT_EQ(box.pos(), before + QPoint(15, 10));
    // The content is no drag area.
    pressAndMove(&box, box.m_textFrame, QPoint(5, 5), QPoint(30, 30));
    EXPECT_EQ(box.pos(), before + QPoint(15, 10));
}

TEST_F(FlowsPopupBaseUi, MessageBoxSpacingByStartAndSignalsBeforeItCloses)
{
    shelltest::init();
    for (const char *kindText : {"KCE", "Whole"}) {
        SCOPED_TRACE(kindText);
        StartKind kind(kindText);
        KMXKCE5BrokenNetWidget box;
        EXPECT_EQ(box.m_firstBtn->pos(), QPoint(112, 95));
        EXPECT_EQ(box.m_textFrame->size(), QSize(334, 200));
        box.setButtonCount(2);
        box.setButtonPos(40, 112);
        EXPECT_EQ(box.m_firstBtn->pos(), QPoint(40, 112));
        // The second button's distance depends on the start: 40 + 150 = 190 for "KCE", 40 + 132 =
        // 172 otherwise.
        EXPECT_EQ(box.m_secondBtn->pos(), QPoint(QLatin1String(kindText) == QLatin1String("KCE") ? 190 : 172, 112));
        box.setTextPos(30, 15);
        EXPECT_EQ(box.m_markLabel->pos(), QPoint(30, 15));
        // The second line sits 38 below the mark label, 15 + 38 = 53. The check box takes the same
        // place, so a box that shows it leaves the second text empty.
        EXPECT_EQ(box.m_secondLabel->pos(), QPoint(30, 53));
        EXPECT_EQ(box.m_saveCBox->pos(), QPoint(30, 53));
        box.showCheckBox();
        // Set explicitly, so that the expected "check 0" does not rest on the state in which the
        // box first appears.
        box.m_saveCBox->setChecked(false);

        box.show();
        QStringList order;
        QObject::connect(&box, &KMXKCE5BrokenNetWidget::sig_closeCheckok, [&](bool ticked) {
            order << QStringLiteral("check %1 %2").arg(ticked).arg(box.isVisible());
        });
        // The closing notice is observed on the shared board rather than on the box. With the box
        // as context, the connection ends with it and does not reach into the next round of the
        // loop.
        QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_closePopDialog, &box, [&] { order << QStringLiteral("closed %1").arg(box.isVisible()); });
        QTest::mouseClick(box.m_secondBtn, Qt::LeftButton);
        // Each entry ends with the box's visibility: both signals must arrive while it is still
        // shown, the check state first. A receiver may therefore still read the box.
        EXPECT_EQ(order, (QStringList{QStringLiteral("check 0 1"), QStringLiteral("closed 1")}));
        EXPECT_FALSE(box.isVisible());
        EXPECT_FALSE(box.isChecked());
    }
}

TEST_F(FlowsPopupBaseUi, DialogTitleBarsByStart)
{
    shelltest::init();
    for (const char *kindText : {"KCE", "KVQ"}) {
        SCOPED_TRACE(kindText);
        StartKind kind(kindText);
        const bool kce = QLatin1String(kindText) == QLatin1String("KCE");
        KMXKCE5TouchWidget contact;
        KMXKCE5IderaWidget feedback;
        for (KYJKCE5BaseWindow *window : {static_cast<KYJKCE5BaseWindow *>(&contact), static_cast<KYJKCE5BaseWindow *>(&feedback)}) {
            EXPECT_EQ(window->m_titleBar->height(), kce ? 34 : 32);
            EXPECT_EQ(window->m_titleBar->styleSheet().contains(QLatin1String("rgb(67,184,228)")), kce);
            EXPECT_EQ(window->m_closeBtn->size(), kce ? QSize(28, 18) : QSize(25, 25));
            // These windows are not shown, so isVisible() would be false for all their children;
            // isVisibleTo() tells whether a button was hidden on purpose.
            EXPECT_FALSE(window->m_maxBtn->isVisibleTo(window));
            EXPECT_FALSE(window->m_minBtn->isVisibleTo(window));
            EXPECT_FALSE(window->m_setBtn->isVisibleTo(window));
        }
        EXPECT_EQ(feedback.m_submitBtn->size(), kce ? QSize(74, 30) : QSize(72, 28));
        EXPECT_EQ(feedback.m_submitBtn->styleSheet().contains(QLatin1String("KCE5-submit.png")), kce);
        EXPECT_EQ(feedback.m_titleLabel->text(), QStringLiteral("意见反馈"));
        EXPECT_EQ(contact.m_titleLabel->text(), QStringLiteral("联系我们"));
    }
    KMXKCE5ComputingWaitFrame wait(QStringLiteral("job"));
    wait.setText(QStringLiteral("other"), QStringLiteral("x"));
    wait.setText(QStringLiteral("job"), QStringLiteral("正在分析工程文件"));
    EXPECT_EQ(wait.text(), QStringLiteral("正在分析工程文件"));
    EXPECT_STREQ(wait.metaObject()->className(), "KMXKCE5ComputingWaitFrame");
}

TEST_F(FlowsPopupBaseUi, LinksOpenTheCopiesAndFollowEveryZoom)
{
    StartKind kind("KCE");
    KMXKCE5ValuationBaseWidget page;
    EXPECT_STREQ(page.metaObject()->className(), "KMXKCE5ValuationBaseWidget");
    EXPECT_EQ(page.m_titleLabel->text(), QStringLiteral("科尔万造价罗盘—计价指标计算"));
    EXPECT_FALSE(page.m_maxBtn->isVisibleTo(&page));
    // Both links keep a fixed distance from the right edge, 83 and 142: 907 + 83 and 848 + 142
    // both give a width of 990. The resized pages further down are checked with the same
    // distances.
    EXPECT_EQ(page.m_touchmeBtn->pos(), QPoint(907, 10));
    EXPECT_EQ(page.m_viewBtn->pos(), QPoint(848, 10));
    page.setMaxButtonVisible(true);
    EXPECT_TRUE(page.m_maxBtn->isVisibleTo(&page));

    // Contact: the KCE title bar.
    QString contactTitleStyle;
    // The style is copied while the contact window is open; the click on the link returns only
    // after the answerer has dealt with the window.
    driver = [&](QWidget *window) {
        if (auto *contact = qobject_cast<KMXKCE5TouchWidget *>(window))
            contactTitleStyle = contact->m_titleBar->styleSheet();
    };
    QTest::mouseClick(page.m_touchmeBtn, Qt::LeftButton);
    EXPECT_EQ(modalClasses, QStringList{QStringLiteral("KMXKCE5TouchWidget")});
    EXPECT_TRUE(contactTitleStyle.contains(QLatin1String("rgb(67,184,228)")));

    // Feedback: the record reaches the stand-in and the form says so.
    const QString logPath = g_strLogPathFileName;
    // Starts from an empty log, so that the reply line found at the end stems from this
    // submission.
    QFile::remove(logPath);
    QString resultTitle;
    driver = [&](QWidget *window) {
        auto *feedback = qobject_cast<KMXKCE5IderaWidget *>(window);
        // With a window of another class the title stays empty and the comparison after the click
        // fails.
        if (!feedback)
            return;
        feedback->m_ideaWidget->setPlainText(QStringLiteral("弹窗的意见"));
        feedback->m_contactEdit->setText(QStringLiteral("qq 42"));
        // The spy must exist before the click, or a result shown at once would be missed and the
        // wait would time out.
        QSignalSpy shown(feedback->form(), &KMXFeedbackForm::sig_resultShown);
        QTest::mouseClick(feedback->m_submitBtn, Qt::LeftButton);
        // A failed ASSERT leaves just this lambda, not the test; the checks after the click still
        // run.
        ASSERT_TRUE(shown.wait(ktest::kEventWaitMs));
        resultTitle = feedback->m_resultTitle->text();
        // The result page changes the close button: in the "KCE" start it is 28 x 18 while the
        // form is being filled in.
        EXPECT_EQ(feedback->m_closeBtn->size(), QSize(22, 26));
    };
    QTest::mouseClick(page.m_viewBtn, Qt::LeftButton);
    EXPECT_EQ(modalClasses.last(), QStringLiteral("KMXKCE5IderaWidget"));
    EXPECT_EQ(resultTitle, QStringLiteral("提交成功"));
    const QList<KWsRecordedRequest> posts = standin->requests(QStringLiteral("api/write-table!write.do"));
    // One click must make one request; the next line takes the first record of its "Data" array.
    ASSERT_EQ(posts.size(), 1);
    const QJsonObject record = posts.last().body.json.object().value(QStringLiteral("Data")).toArray().first().toObject();
    EXPECT_EQ(record.value(QStringLiteral("content")).toString(), QStringLiteral("弹窗的意见"));
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("QByteArray sReply{")));

    // Any window base's zoom moves the links of every open page base.
    KMXKCE5ValuationBaseWidget second;
    page.resize(1200, 700);
    second.resize(1000, 600);
    KYJKCE5BaseWindow other;
    other.show();
    // The zoomed window is neither of the pages. Each page must still place its links from its own
    // width: 1200 - 83 = 1117 on the first, 1000 - 83 = 917 on the second.
    other.slot_Maxmized();
    EXPECT_EQ(page.m_touchmeBtn->pos(), QPoint(1200 - 83, 10));
    EXPECT_EQ(page.m_viewBtn->pos(), QPoint(1200 - 142, 10));
    EXPECT_EQ(second.m_touchmeBtn->pos(), QPoint(1000 - 83, 10));
    // Restoring has to move the links as well: 1000 - 142 = 858.
    other.slot_Maxmized();
    EXPECT_EQ(second.m_viewBtn->pos(), QPoint(1000 - 142, 10));
}

// The pricing program's message box filled as its saved notice is: a line longer than the box,
// the check box, a note under the buttons and two buttons; shown, all of it lies inside the box.
TEST(FlowsPopupLookFinished, TheMessageBoxKeepsItsLinesAndButtonsInside)
{
    shelltest::init();
    StartKind kind("KCE");
    KMXKCE5BrokenNetWidget box;
    box.setTitle(QStringLiteral("保存成功"));
    box.setTextList({QStringLiteral("您当前工程的的指标结果已经保存到我的指标库，可在指标网上随时查看"), QString()});
    box.setTextPos(30, 15);
    box.showCheckBox();
    // The content frame owns the note, and the note's position counts from that frame's corner.
    auto *note = new QLabel(QStringLiteral("温馨提示：工程累积帮您形成个人的经验指标区间,积累职业经验"), box.m_contentFrame);
    note->move(10, 145);
    box.setButtonCount(2);
    box.setButtonPos(40, 85);
    box.show();
    // Pending show and layout events have to be handled first, as the checks measure the finished
    // geometry.
    QCoreApplication::processEvents();
    // The findings are joined into one string, so that a failure prints which texts are cut off or
    // overlap rather than a mere count.
    EXPECT_EQ((klook::cutOff(&box) + klook::overlappingTexts(&box)).join(QLatin1Char('\n')).toStdString(), "");
}

} // namespace kpopupbase_test
