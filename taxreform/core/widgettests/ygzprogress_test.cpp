// The progress page: the bar's width for a percentage, its place on a wide page, the delegate's
// relay, and that the constructor's text is never shown.
#include "core/ygzprogress.h"
#include "core/ygzresources.h"
#include "ktestsupport.h"
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace ygzprogress_test {

// Each test calls this first: Qt allows no widget before a QApplication exists.
QApplication *application()
{
    QApplication *app = &ktest::application<QApplication>("taxreform_widgets_tests");
    ygzRegisterResources();
    return app;
}

QLabel *bar(ViewYGZProgress &page) { return page.findChild<QLabel *>(QStringLiteral("lbltransitionCommon")); }

TEST(TaxReformProgressUi, BarWidthFollowsThePercentage)
{
    application();
    ViewYGZProgress page(nullptr, QStringLiteral("正在计算..."));
    page.resize(783, 508);
    page.show();
    ASSERT_NE(bar(page), nullptr);
    // 391 - 220 = 171: both halves are truncated before the subtraction.
    const int left = 783 / 2 - 440 / 2;
    EXPECT_EQ(bar(page)->geometry(), QRect(left, 160, 1, 130)); // nearly empty after a resize
    // The width is 440 * percent / 100 cut to a whole pixel: 1 gives 4.4, so 4, and 99 gives
    // 435.6, so 435. Values outside 0 to 100 are held at the nearer end, so -5 gives 0 and 150
    // gives 440.
    const struct {
        int percent;
        int width;
    } cases[] = {{-5, 0}, {0, 0}, {1, 4}, {50, 220}, {99, 435}, {100, 440}, {150, 440}};
    for (const auto &c : cases) {
        page.setPercent(c.percent);
        EXPECT_EQ(bar(page)->geometry(), QRect(left, 160, c.width, 130)) << c.percent;
    }
    const QLabel *frame = page.findChild<QLabel *>(QStringLiteral("lbltransition"));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->geometry(), QRect(left, 160, 440, 130));
}

TEST(TaxReformProgressUi, AWidePageCentresTheBar)
{
    application();
    ViewYGZProgress page(nullptr, QString());
    page.resize(1000, 600);
    page.show();
    page.setPercent(50);
    // 1000 / 2 - 220 = 280 for the left edge, and half of 440 for the width.
    EXPECT_EQ(bar(page)->geometry(), QRect(280, 160, 220, 130));
    // Resizing puts the bar back to one pixel although 50 percent was set before.
    page.resize(1001, 600); // halves truncate: 500 - 220
    EXPECT_EQ(bar(page)->geometry(), QRect(280, 160, 1, 130));
}

TEST(TaxReformProgressUi, TheTextIsNeverShown)
{
    application();
    const QString text = QStringLiteral("正在打开文件...");
    ViewYGZProgress page(nullptr, text);
    page.show();
    EXPECT_EQ(page.windowTitle(), QStringLiteral("ViewYGZProgress"));
    const QList<QLabel *> labels = page.findChildren<QLabel *>();
    // Fixing the number of labels makes the test notice one added to the page, even without text.
    ASSERT_EQ(labels.size(), 5);
    QStringList shown;
    for (const QLabel *label : labels)
        if (!label->text().isEmpty())
            shown << label->text();
    EXPECT_EQ(shown, QStringList({"营改增指标对比"}));
    // The screenshot of the page, when asked for.
    const QByteArray shot = qgetenv("KTR_PROGRESS_SCREENSHOT");
    if (!shot.isEmpty()) {
        page.setPercent(60);
        page.grab().save(QString::fromLocal8Bit(shot));
    }
}

TEST(TaxReformProgressUi, DelegateRelaysItsValue)
{
    application();
    YGZProgressDelegate delegate;
    ViewYGZProgress page(nullptr, QString());
    QObject::connect(&delegate, &YGZProgressDelegate::valueChanged, &page, &ViewYGZProgress::setPercent);
    // The spies are attached before the calls they count, since a spy records only what is emitted
    // after it was made.
    QSignalSpy values(&delegate, &YGZProgressDelegate::valueChanged);
    QSignalSpy finished(&page, &ViewYGZProgress::sig_finished);
    page.resize(783, 508);
    page.show();
    delegate.setValue(25);
    EXPECT_EQ(values.size(), 1);
    EXPECT_EQ(values.at(0).at(0).toInt(), 25);
    // A quarter of 440. Both objects live in one thread, so the connection is direct and the page
    // has changed when setValue() returns.
    EXPECT_EQ(bar(page)->width(), 110);
    page.next();
    EXPECT_EQ(finished.size(), 1);
}

} // namespace ygzprogress_test
