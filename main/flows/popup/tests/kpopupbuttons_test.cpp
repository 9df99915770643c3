// The pop-up's image buttons give feedback: each face, as the button paints it with the look the
// windows give it, differs between normal, hover and pressed. `ctest -R PopupButtonStatesScreens`
// leaves a sheet of the three faces of every button in build/screens/PopupButtonStatesScreens.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "flows/popup/kmxkce5valuawidget.h"
#include "flows/popup/kyjkce5basewindow.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kpopupbuttons_test {

namespace {

struct Look {
    const char *name;
    QString styleSheet;
    QSize size;
};

QList<Look> looks()
{
    const QSize title(22, 26), box(107, 35);
    return {{"KCE5-min", kpopup::titleButtonLook("KCE5-min.png", "KCE5-min-hover.png", "KCE5-min-click.png"), title},
            {"KCE5-close", kpopup::titleButtonLook("KCE5-close.png", "KCE5-close-hover.png", "KCE5-close-click.png"), title},
            {"KCE5-MaxEnter", kpopup::titleButtonLook("KCE5-MaxzEnter.png", "KCE5-MaxEnter-hover.png", "KCE5-MaxzEnter-click.png"), title},
            {"KCE5-MaxRestore", kpopup::titleButtonLook("KCE5-MaxRestore.png", "KCE5-MaxRestore-hover.png", "KCE5-MaxRestore-clickl.png"), title},
            {"KCE5-savepro", kpopup::boxButtonLook("KCE5-savepro"), box},
            {"KCE5-no-save", kpopup::boxButtonLook("KCE5-no-save"), box},
            {"KCE5-oksub", kpopup::boxButtonLook("KCE5-oksub"), box},
            {"KCE-Cal", kpopup::boxButtonLook("KCE-Cal"), box},
            {"KCE-Calcel", kpopup::boxButtonLook("KCE-Calcel"), box}};
}

// The face in one state: 0 normal, 1 under the mouse, 2 pressed under the mouse. The button sits
// in a shown window and the mouse moves as a user's does, so the style sees what it sees then.
QImage face(const Look &look, int state)
{
    QWidget host;
    host.resize(look.size.width() + 40, look.size.height() + 40);
    auto *button = new QPushButton(&host);
    button->setStyleSheet(look.styleSheet);
    button->setGeometry(QRect(QPoint(20, 20), look.size));
    host.show();
    if (!QTest::qWaitForWindowExposed(&host, ktest::kEventWaitMs))
        return QImage();
    const QPoint inside = button->rect().center();
    // On a display the pointer moves through the server: the enter and leave come as events.
    QTest::mouseMove(&host, QPoint(2, 2));
    if (!ktest::waitFor([&] { return !button->underMouse(); }))
        return QImage();
    if (state > 0) {
        QTest::mouseMove(button, inside);
        if (!ktest::waitFor([&] { return button->underMouse(); }))
            return QImage();
    }
    if (state == 2)
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, inside);
    QApplication::processEvents();
    const QImage shown = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    if (state == 2)
        QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, inside);
    return shown;
}

void buttonStates(const QString &pictures)
{
    shelltest::init();
    kpopup::initPopupResources();
    const QList<Look> all = looks();
    const char *const states[] = {"normal", "hover", "pressed"};
    QList<QList<QImage>> faces;
    for (const Look &look : all) {
        SCOPED_TRACE(look.name);
        ASSERT_FALSE(look.styleSheet.isEmpty());
        QList<QImage> three;
        for (int s = 0; s < 3; ++s)
            three << face(look, s);
        ASSERT_FALSE(three.contains(QImage()));
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b)
                EXPECT_NE(three[a], three[b]) << states[a] << " and " << states[b] << " look the same";
        faces << three;
    }
    if (pictures.isEmpty())
        return;
    // One row a button: its name, then its three faces at twice their size.
    const int rowHeight = 90, nameWidth = 150, cell = 240;
    QImage sheet(nameWidth + 3 * cell, 40 + rowHeight * all.size(), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 11));
    for (int s = 0; s < 3; ++s)
        painter.drawText(QRect(nameWidth + s * cell, 8, cell, 24), Qt::AlignCenter, QLatin1String(states[s]));
    for (int i = 0; i < all.size(); ++i) {
        const int top = 40 + i * rowHeight;
        painter.drawText(QRect(8, top, nameWidth - 8, rowHeight), Qt::AlignVCenter, QLatin1String(all[i].name));
        for (int s = 0; s < 3; ++s) {
            const QImage big = faces[i][s].scaled(faces[i][s].size() * 2);
            painter.drawImage(nameWidth + s * cell + (cell - big.width()) / 2, top + (rowHeight - big.height()) / 2, big);
        }
    }
    painter.end();
    EXPECT_TRUE(sheet.save(pictures + QStringLiteral("/button-states.png")));
}

} // namespace

TEST(PopupButtonStates, NormalHoverAndPressedFacesDifferForEveryImageButton)
{
    buttonStates(QString());
}

TEST(PopupButtonStatesScreens, TheFacesOfEveryImageButtonOnOneSheet)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    buttonStates(shots);
}

} // namespace kpopupbuttons_test
