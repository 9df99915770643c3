// The shell's windows as a person sees them when they are done: nothing cut off by its window,
// no text over another or over a picture, typed text in the text colour, the highlighted tab the
// page shown.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "kmxmain.h"
#include "kmxprojanalysisbasewidget.h"
#include "kmxuserloadwidget.h"
#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"
#include "widgets/kmxiconlineedit.h"
#include "widgets/kyjbasewindow.h"

#include "global/kglobalvars.h"
#include "klookcheck.h"

#include <QApplication>
#include <QColor>
#include <QScreen>
#include <QImage>
#include <QGuiApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QMenu>
#include <QPoint>
#include <QPushButton>
#include <QRegion>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>
#include <cstdlib>
#include <xcb/xcb.h>

namespace look_finished_test {

// The darkest grey of the field's text area (right of its icon, inside its border): the colour
// its text is drawn in, as anti-aliasing only lightens.
int darkestText(QLineEdit *field)
{
    const QImage image = field->grab().toImage();
    int darkest = 255;
    for (int y = 5; y < image.height() - 5; ++y)
        for (int x = 34; x < image.width() - 5; ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

QStringList faultsOf(QWidget *window)
{
    window->show();
    QApplication::processEvents();
    return klook::cutOff(window) + klook::overlappingTexts(window);
}

} // namespace look_finished_test

// The program's message box as its callers fill it: one short line, a line longer than the box,
// a long path under a title line, and the network-down notice with its two buttons.
TEST(ShellLookFinished, MessageBoxesKeepTheirTextsAndButtonsInside)
{
    using namespace look_finished_test;
    shelltest::init();
    const struct {
        const char *name;
        QStringList lines;
    } cases[] = {
        {"short", {QStringLiteral("未找到可用的网页浏览器"), QStringLiteral("请安装浏览器后再打开指标网")}},
        {"long first line", {QStringLiteral("本工程已经保存在【我的指标库】，可随时查看，也可在指标网上查看与对比"),
                             QStringLiteral("保存指标数据可快速形成经验区间，方便审核")}},
        {"path", {QStringLiteral("营改增转换无法开始：缺少营改增模板 YGZ.ktb"),
                  QStringLiteral("查找位置：/home/user/program/build/bin/YGZ/YGZ.ktb 与其他位置的一段很长的说明文字")}},
    };
    QStringList faults;
    kshell::setModalAnswerer([&](QWidget *w) {
        const QStringList found = faultsOf(w);
        for (const QString &f : found)
            faults << QStringLiteral("%1: %2").arg(qApp->property("lookCase").toString(), f);
        w->close();
        return 0;
    });
    for (const auto &c : cases) {
        qApp->setProperty("lookCase", QString::fromUtf8(c.name));
        kshell::showMessage(nullptr, QStringLiteral("科尔万造价罗盘"), c.lines);
    }
    kshell::showNetworkDownNotice(nullptr, QPoint(50, 92));
    kshell::setModalAnswerer({});
    QApplication::processEvents();
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
}

// Why a file was not written, as the boxes say it, and the box itself: the file's name and the
// reason shortened to the box's width (a long folder), whole as the lines' tips.
TEST(ShellLookFinished, AFileNotWrittenIsNamedWithItsReason)
{
    using namespace look_finished_test;
    shelltest::init();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    {
        QFile file(plain);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString native = QDir::toNativeSeparators(dir.path());
    const struct {
        QString path, systemError, reason;
    } cases[] = {
        {dir.filePath(QStringLiteral("none/r.xlsx")), QString(), QStringLiteral("文件夹不存在：") + native + QStringLiteral("/none")},
        {plain + QStringLiteral("/r.xlsx"), QString(), QStringLiteral("不是文件夹：") + native + QStringLiteral("/plain.txt")},
        {dir.filePath(QStringLiteral("sub")), QString(), QStringLiteral("同名的文件夹已存在")},
        {dir.filePath(QStringLiteral("r.xlsx")), QStringLiteral("No space left on device"), QStringLiteral("文件无法写入（No space left on device）")},
        {dir.filePath(QStringLiteral("r.xlsx")), QString(), QStringLiteral("文件无法写入")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kshell::fileWriteReason(c.path, c.systemError).toStdString(), c.reason.toStdString()) << c.path.toStdString();

    const QString deep = dir.filePath(QStringLiteral("一个很长的文件夹名字/又一个很长的文件夹名字/第三层文件夹/审核报告.xlsx"));
    const QString reason = kshell::fileWriteReason(deep);
    QStringList faults, lines, tips;
    kshell::setModalAnswerer([&](QWidget *w) {
        faults = faultsOf(w);
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            lines = box->textList();
            tips = QStringList{box->m_markLabel->toolTip(), box->m_secondLabel->toolTip()};
            const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
            if (!shots.isEmpty() && QDir().mkpath(shots))
                box->grab().save(shots + QStringLiteral("/file-not-written.png"));
        }
        w->close();
        return 0;
    });
    kshell::showUnsavedFile(nullptr, QStringLiteral("科尔万造价罗盘"), QStringLiteral("报告导出失败："), deep, reason);
    kshell::setModalAnswerer({});
    QApplication::processEvents();
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(tips, (QStringList{QDir::toNativeSeparators(deep), reason}));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.at(0), QStringLiteral("报告导出失败：审核报告.xlsx"));
    // Too long for the box: its middle gives way, its start and its end stay.
    EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("文件夹不存在：/")) && lines.at(1).contains(QChar(0x2026)) &&
                lines.at(1).endsWith(QStringLiteral("第三层文件夹")))
        << lines.at(1).toStdString();
}

// On X, a compositing manager is the owner of the selection _NET_WM_CM_S<screen>: while a window
// of this test owns it, the windows blend; once it is let go, they do not.
TEST(BoxWithoutCompositorScreens, TheWindowsBlendWhileACompositorOwnsItsSelection)
{
    shelltest::init();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "the compositor's selection is the X server's";
    KMXBrokenNetWidget box;
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, ktest::kEventWaitMs));
    ASSERT_FALSE(kshell::windowsBlend(&box));
    int screenNumber = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNumber);
    ASSERT_TRUE(c && !xcb_connection_has_error(c));
    const xcb_setup_t *setup = xcb_get_setup(c);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t owner = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, owner, screens.data->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screenNumber);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    ASSERT_NE(atom, nullptr);
    xcb_set_selection_owner(c, owner, atom->atom, XCB_CURRENT_TIME);
    // A round trip: the server has taken the ownership before the program asks.
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    EXPECT_TRUE(kshell::windowsBlend(&box));
    xcb_set_selection_owner(c, XCB_WINDOW_NONE, atom->atom, XCB_CURRENT_TIME);
    std::free(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr));
    EXPECT_FALSE(kshell::windowsBlend(&box));
    std::free(atom);
    xcb_destroy_window(c, owner);
    xcb_disconnect(c);
}

// For a person, on X without a compositor (the tests' display): a box's see-through shadow band
// would show black, so the box is cut to its body and a one-pixel grey line around it (five of the
// band's six pixels on every side left out), and cut anew when it grows. `KTB_SCREENS_DIR` keeps a picture of the screen with the box.
TEST(BoxWithoutCompositorScreens, ABoxShowsNoBlackShadowBand)
{
    shelltest::init();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "only X without a compositor shows the band black";
    // A white window below, so that what shows through the band can be told from black.
    QWidget ground;
    ground.setStyleSheet(QStringLiteral("background-color: white;"));
    ground.setAttribute(Qt::WA_StyledBackground);
    ground.setGeometry(100, 100, 600, 500);
    ground.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&ground, ktest::kEventWaitMs));
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("保存成功"));
    box->setTextList({QStringLiteral("本工程已经保存在【我的指标库】"), QStringLiteral("保存指标数据可快速形成经验区间")});
    box->move(200, 200);
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, ktest::kEventWaitMs));
    ASSERT_FALSE(kshell::windowsBlend(box));
    EXPECT_EQ(box->mask(), QRegion(box->rect().adjusted(5, 5, -5, -5)));
    // The band shows the white window below, the body its own title strip.
    QImage screen;
    const QPoint at = box->mapToGlobal(QPoint(0, 0));
    ASSERT_TRUE(ktest::waitFor([&] {
        screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        return screen.pixelColor(at + QPoint(8, 8)) == QColor(242, 242, 242);
    })) << "the title strip";
    for (const QPoint band : {QPoint(2, 2), QPoint(box->width() - 3, box->height() / 2), QPoint(box->width() / 2, box->height() - 3)})
        EXPECT_EQ(screen.pixelColor(at + band), QColor(Qt::white)) << band.x() << "," << band.y();
    // The line around the body: grey on every side, never black.
    for (const QPoint line : {QPoint(5, box->height() / 2), QPoint(box->width() - 6, box->height() / 2), QPoint(box->width() / 2, box->height() - 6)})
        EXPECT_EQ(screen.pixelColor(at + line), QColor(200, 200, 200)) << line.x() << "," << line.y();
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (!shots.isEmpty() && QDir().mkpath(shots))
        screen.save(shots + QStringLiteral("/box-without-band.png"));
    box->setFixedSize(354, 260);
    QApplication::processEvents();
    EXPECT_EQ(box->mask(), QRegion(QRect(5, 5, 344, 250)));
    box->close();
}

// The menu of the gear button: every item's text ends clear of the menu's right border and the
// last item lies inside the menu; the menu lies inside its drop-down.
TEST(ShellLookFinished, TheMainMenuShowsEveryItemWhole)
{
    shelltest::init();
    KMXMain window;
    window.show();
    QTest::mouseClick(window.m_setButton, Qt::LeftButton);
    QMenu *menu = window.findChild<QMenu *>(QStringLiteral("m_setMenu"));
    ASSERT_TRUE(menu);
    QWidget *dropDown = menu->window() == &window ? menu->parentWidget()->parentWidget() : menu->window();
    ASSERT_TRUE(dropDown);
    EXPECT_TRUE(dropDown->rect().contains(klook::rectIn(menu, dropDown)));
    const QImage image = menu->grab().toImage();
    const QList<QAction *> actions = menu->actions();
    ASSERT_EQ(actions.last()->text(), QStringLiteral("用户体验改善计划"));
    for (QAction *a : actions) {
        if (a->isSeparator())
            continue;
        const QRect item = menu->actionGeometry(a);
        EXPECT_TRUE(menu->rect().adjusted(1, 1, -1, -1).contains(item))
            << a->text().toStdString() << " " << item.x() << "," << item.y() << " " << item.width() << "x" << item.height() << " in "
            << menu->width() << "x" << menu->height();
        // The rightmost dark pixel of the item's row, the border column left out.
        int right = 0;
        for (int y = item.top(); y <= item.bottom(); ++y)
            for (int x = 0; x < image.width() - 2; ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    right = qMax(right, x);
        EXPECT_LE(right, image.width() - 16) << a->text().toStdString();
    }
}

// The login window: everything inside, the login button clear of the bottom edge, and what the
// user typed or the program remembered drawn in the text colour, the hint in grey.
TEST(ShellLookFinished, TheLoginWindowKeepsItsButtonClearAndTypedTextDark)
{
    using namespace look_finished_test;
    shelltest::init();
    KMXUserLoadWidget login;
    EXPECT_EQ(faultsOf(&login).join(QLatin1Char('\n')).toStdString(), "");
    const QRect page = klook::rectIn(login.findChild<QFrame *>(QStringLiteral("firstFrame")), &login);
    EXPECT_GE(page.bottom() - klook::rectIn(login.m_loadBtn, &login).bottom(), 20);

    // Typed and left, remembered, emptied: the text colour, the text colour, the grey hint.
    QApplication::setActiveWindow(&login);
    login.m_userNameEdit->setFocus();
    QTest::keyClicks(login.m_userNameEdit, QStringLiteral("demo"));
    login.m_passwordEdit->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(login.m_userNameEdit->text(), QStringLiteral("demo"));
    EXPECT_EQ(darkestText(login.m_userNameEdit), 89);
    login.m_userNameEdit->setFocus();
    login.m_passwordEdit->setUserText(QStringLiteral("secret"));
    QApplication::processEvents();
    EXPECT_EQ(darkestText(login.m_passwordEdit), 89);
    login.m_passwordEdit->setUserText(QString());
    EXPECT_TRUE(login.m_passwordEdit->isShowingHint());
    EXPECT_EQ(darkestText(login.m_passwordEdit), 181);
}

// Logged out, the login link stands beside the avatar, not over it, and inside its area.
TEST(ShellLookFinished, TheLoginLinkClearsTheAvatar)
{
    using namespace look_finished_test;
    shelltest::init();
    KMXProjAnalysisBaseWidget window(nullptr, true);
    window.resize(1002, 704);
    EXPECT_EQ(faultsOf(&window).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(window.iconLabel->text(), QStringLiteral("点击登录"));
    const QRect link = klook::textRect(window.iconLabel, &window);
    const QRect avatar = klook::rectIn(window.findChild<QFrame *>(QStringLiteral("circleframe")), &window);
    EXPECT_FALSE(link.intersects(avatar)) << link.x() << " " << avatar.right();
}

// The index site opens outside the window: after it (here without a browser, so with the
// program's message), the tab highlighted is again the one of the page shown.
TEST(ShellLookFinished, TheHighlightedTabIsThePageShown)
{
    shelltest::init();
    KMXMain window;
    window.show();
    kshell::setUrlOpener([](const QUrl &) { return false; });
    int boxes = 0;
    kshell::setModalAnswerer([&](QWidget *w) { return ++boxes, w->close(), 0; });
    QTest::mouseClick(window.m_myObjectBtn, Qt::LeftButton);
    QTest::mouseClick(window.m_skillBtn, Qt::LeftButton);
    kshell::setModalAnswerer({});
    kshell::setUrlOpener([](const QUrl &) { return true; });
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(window.navigationState(), 1);
    EXPECT_TRUE(window.m_myObjectBtn->styleSheet().startsWith(QStringLiteral("QPushButton#m_myObjectBtn{border-image: url(:/images/Resources/myobject-select.png)")));
    EXPECT_TRUE(window.m_skillBtn->styleSheet().startsWith(QStringLiteral("QPushButton#m_skillBtn{border-image: url(:/images/Resources/zhibiaonet.png)")))
        << window.m_skillBtn->styleSheet().toStdString();
}
