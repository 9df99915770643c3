// System input through the X server's test extension: chords typed and a pointer click reach
// the widgets of a window on the X server that the test runs under.
#include "katinput.h"
#include "ktestsupport.h"
#include "kinput.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace katinputxvfb_test {

namespace {

TEST(KatInputXvfb, ChordsAndClicksReachWidgetsThroughTheXServer)
{
    int argc = 1;
    char arg0[] = "kat_input_xvfb";
    char *argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(kinput::systemInputIsX11());

    QWidget window;
    window.setGeometry(40, 40, 320, 160);
    auto *edit = new QLineEdit(&window);
    edit->setGeometry(10, 10, 300, 30);
    auto *button = new QPushButton("Go", &window);
    button->setGeometry(10, 60, 120, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window, ktest::kEventWaitMs));
    edit->setFocus();

    kat::sendKeys(edit, "shift+a");
    kat::sendKeys(edit, "shift+b+c");
    EXPECT_TRUE(ktest::waitFor([&] { return edit->text() == "ABC"; })) << edit->text().toStdString();
    // Shift is up again after each chord: a key alone types lower case.
    kat::sendKeys(edit, "ctrl+e");
    kat::playKeyChord("d", kinput::systemInput(), nullptr);
    EXPECT_TRUE(ktest::waitFor([&] { return edit->text() == "ABCd"; })) << edit->text().toStdString();

    kat::systemClick(button, kat::controlCentre(button), "l");
    EXPECT_TRUE(ktest::waitFor([&] { return clicks == 1; }));
}

} // namespace

} // namespace katinputxvfb_test

