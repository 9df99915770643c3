// Button adapters: which one a button gets, where each clicks, and the arrow of a tool button.
#include "katbuttonadapters.h"
#include "katexceptions.h"
#include "katfailure_test.h"
#include "katformadapters.h"
#include "katlocator.h"
#include "katnamedwidgets_test.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>


namespace katbuttonadapters_test {

namespace {

using kattest::failure;

const QString kNotImplemented = QStringLiteral("【NotImplementMethod】This method of control not implemented\n");

} // namespace

TEST(KatButtonAdapters, ButtonsGetTheNearestAdapter)
{
    kattest::initApplication();
    QPushButton plain;
    KorvanPushButton korvan;
    std::unique_ptr<IControlAdapter> a(kat::createControlAdapter(&plain));
    std::unique_ptr<IControlAdapter> b(kat::createControlAdapter(&korvan));
    EXPECT_STREQ(a->metaObject()->className(), "KATQAbstractButtonAdapter");
    EXPECT_STREQ(b->metaObject()->className(), "KATKorvanPushButtonAdapter");
    EXPECT_EQ(kat::metaObjectDistance(plain.metaObject(), &QAbstractButton::staticMetaObject), 1);
    EXPECT_EQ(kat::metaObjectDistance(korvan.metaObject(), &QAbstractButton::staticMetaObject), 2);
}

TEST(KatButtonAdapters, ANonButtonNeitherClicksNorReadsChecked)
{
    kattest::initApplication();
    KATVirtualControl part;
    KATQAbstractButtonAdapter adapter(&part);
    EXPECT_EQ(failure([&] { adapter.click(); }), QString());
    EXPECT_FALSE(adapter.checked());

    QPushButton button;
    QSignalSpy clicks(&button, &QPushButton::clicked);
    KATQAbstractButtonAdapter onButton(&button);
    onButton.click();
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_FALSE(onButton.checked());
    button.setCheckable(true);
    button.setChecked(true);
    EXPECT_TRUE(onButton.checked());
}

TEST(KatButtonAdapters, ClicksWithoutAnAreaAreRefusedNotSentToTheOrigin)
{
    kattest::initApplication();
    KorvanPushButton korvan;
    korvan.resize(0, 0);
    KATKorvanPushButtonAdapter adapter(&korvan);
    EXPECT_EQ(failure([&] { adapter.click(); }), kNotImplemented);
    KATVirtualControl part;
    KATQAbstractButtonAdapter onPart(&part);
    EXPECT_EQ(failure([&] { onPart.rightClick(); }), kNotImplemented);
    EXPECT_EQ(failure([&] { onPart.dbClick(); }), kNotImplemented);
}

TEST(KatButtonAdapters, ImageControlClicksLeftOfAndAboveItsCentre)
{
    EXPECT_EQ(KATCImageCtrlButtonAdapter::clickPoint(QRect(0, 0, 100, 40)), QPoint(19, 9));
}

TEST(KatButtonAdapters, OnlyAMenuButtonHasAnArrowChild)
{
    kattest::initApplication();
    QWidget window;
    window.setGeometry(100, 50, 200, 100);
    auto *tool = new QToolButton(&window);
    tool->setText(QStringLiteral("Tools"));
    tool->setGeometry(10, 10, 60, 24);
    QMenu menu;
    menu.addAction(QStringLiteral("One"));
    tool->setMenu(&menu);
    window.show();

    struct Case {
        QToolButton::ToolButtonPopupMode mode;
        int children;
        int widthCut;
    };
    for (const Case c : {Case{QToolButton::InstantPopup, 0, 0}, Case{QToolButton::DelayedPopup, 0, 0},
                         Case{QToolButton::MenuButtonPopup, 1, 11}}) {
        SCOPED_TRACE(int(c.mode));
        tool->setPopupMode(c.mode);
        std::unique_ptr<IFindAdapter> finder(kat::createFindAdapter(tool));
        EXPECT_STREQ(finder->metaObject()->className(), "KATQToolButtonFindAdapter");
        EXPECT_EQ(finder->rect().width(), 60 - c.widthCut);
        KATCommonLocator list;
        ASSERT_EQ(finder->children(&list), c.children);
        if (c.children) {
            IFindAdapter *arrow = list.at(0);
            EXPECT_EQ(arrow->caption(), QStringLiteral("Tools"));
            EXPECT_TRUE(arrow->isVirtual());
            EXPECT_EQ(arrow->rect().width(), 11);
            std::unique_ptr<IControlAdapter> control(kat::createControlAdapter(arrow->control()));
            EXPECT_STREQ(control->metaObject()->className(), "KATDropdownButtonAdapter");
            auto *button = qobject_cast<IButton *>(control.get());
            EXPECT_EQ(failure([&] { button->checked(); }),
                      QStringLiteral("This method is not supported by the current control"));
            // The adapter owns the arrow now.
            arrow->setOwnsObject(false);
        }
        list.deleteAll();
    }
}

TEST(KatButtonAdapters, WindowStatesFollowTheUpperCasedWord)
{
    kattest::initApplication();
    QWidget window;
    window.show();
    KATQFormAdapter form(&window);
    EXPECT_EQ(failure([&] { form.winState(QStringLiteral("hidden")); }), QString());
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);
    form.winState(QStringLiteral("max"));
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    form.winState(QStringLiteral("Normal"));
    EXPECT_FALSE(window.windowState() & Qt::WindowMaximized);

    auto *panel = new QWidget(&window);
    KATQFormAdapter onPanel(panel);
    EXPECT_EQ(failure([&] { onPanel.winState(QStringLiteral("max")); }), kNotImplemented);
}

} // namespace katbuttonadapters_test

