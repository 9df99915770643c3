// The property dock's close button and the fixed-ranks menu row.
#include "krtdesignerdocks.h"
#include "krtdialogstest.h"

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QSpinBox>

namespace krtdesignerdocks_test {

using krtdialogstest::KrtDesignerDialogsUi;

TEST_F(KrtDesignerDialogsUi, DockCloseTellsItIsHiddenBeforeItHides)
{
    QMainWindow window;
    auto *dock = new KRTDockWidget(QStringLiteral("Properties"), &window);
    dock->setWidget(new QLabel(QStringLiteral("panel"), dock));
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    ASSERT_TRUE(krtdialogstest::showActive(&window));
    ASSERT_TRUE(dock->isVisible());
    QList<bool> seen; // the dock's visibility when each false arrives
    QObject::connect(dock, &QDockWidget::visibilityChanged, [&](bool visible) {
        // Only the false signals matter; showing the window reports true.
        if (!visible)
            seen << dock->isVisible();
    });
    EXPECT_TRUE(dock->close());
    ASSERT_FALSE(seen.isEmpty());
    // The first false must arrive while the dock is still visible. Hiding may send another one
    // afterwards, so the number of entries is not checked.
    EXPECT_TRUE(seen.first());
    EXPECT_FALSE(dock->isVisible());
}

TEST_F(KrtDesignerDialogsUi, FixedRanksItemStartsAtZeroAndTakesUpToNinetyNine)
{
    FixedRanksMenuItem item(QStringLiteral("fixed rows"));
    EXPECT_EQ(item.titleLabel()->text(), "fixed rows");
    QSpinBox *spin = item.spinBox();
    EXPECT_EQ(spin->value(), 0);
    ASSERT_TRUE(krtdialogstest::showActive(&item));
    krtdialogstest::shoot(&item, "krt-dialog-fixedranks.png");
    const struct {
        const char *typed;
        // Keys arrive one at a time: "150" passes through 1 and 15, then the 0 would make 150,
        // above 99, and is refused, which leaves 15.
        int value;
    } cases[] = {{"7", 7}, {"99", 99}, {"150", 15}};
    for (const auto &c : cases) {
        // Selecting first makes the keys replace the old value. Without it, "99" typed after 7
        // would be added to the 7.
        spin->selectAll();
        QTest::keyClicks(spin, c.typed);
        EXPECT_EQ(spin->value(), c.value) << c.typed;
    }
    FixedRanksMenuItem bare;
    EXPECT_TRUE(bare.titleLabel()->text().isEmpty());
    EXPECT_EQ(bare.parentWidget(), nullptr);
}

} // namespace krtdesignerdocks_test
