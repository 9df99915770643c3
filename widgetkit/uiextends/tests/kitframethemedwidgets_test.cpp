// The frameless frame and main window, and the themed basic widgets: the Blue sheet of every
// widget inside a frame, the published selector properties and the widgets' own behaviour.
#include "uiextendstestsupport.h"
#include "ktestsupport.h"
#include "uiextends/korvanbasicwidgets.h"
#include "uiextends/korvanframe.h"
#include "styles/kvncustomwidgetstyle.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGridLayout>
#include <QImage>
#include <QListView>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

namespace kitframethemedwidgets_test {

QString blueSheet(const QString &name)
{
    QFile file(exePath() + QStringLiteral("res/Theme_Blue/Qss/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(KitFrameThemedWidgets, EveryWidgetInAFrameTakesItsBlueSheet)
{
    uiextendstestsupport::app();
    KorvanFrame frame(nullptr, QStringLiteral("Themed widgets"));
    auto *grid = new QGridLayout;
    auto *check = new KorvanCheckBox(QStringLiteral("Round to whole units"));
    check->setTristate(true);
    check->setCheckState(Qt::PartiallyChecked);
    auto *combo = new KorvanComboBox;
    combo->addItems({QStringLiteral("Metre"), QStringLiteral("Foot")});
    auto *edit = new KorvanLineEdit;
    edit->setText(QStringLiteral("12.500"));
    auto *error = new KorvanLineEdit;
    error->setText(QStringLiteral("bad value"));
    error->setIsError(true);
    auto *prompt = new KorvanLocallyPromptLabel(ErrorPromptLabel);
    prompt->setText(QStringLiteral("The value is out of range"));
    auto *warning = new KorvanLocallyPromptLabel(WarningPromptLabel);
    warning->setText(QStringLiteral("The unit is in use"));
    auto *push = new KorvanPushButton(QStringLiteral("Apply"));
    auto *other = new KorvanPushButton(QStringLiteral("Other"), nullptr, true);
    auto *command = new KorvanCommandButton;
    command->setText(QStringLiteral("Details"));
    auto *group = new KorvanGroupBox;
    group->setTitle(QStringLiteral("Precision"));
    auto *groupLayout = new QVBoxLayout(group);
    auto *radio = new KWBRadioButton(QStringLiteral("Two decimals"));
    radio->setChecked(true);
    groupLayout->addWidget(radio);
    auto *list = new KorvanListWidget;
    list->addItems({QStringLiteral("Length"), QStringLiteral("Area"), QStringLiteral("Volume")});
    auto *text = new KWBPlainTextEdit;
    text->setPlainText(QStringLiteral("Notes"));
    auto *tools = new KorvanToolBar;
    tools->addAction(QStringLiteral("Add"));
    tools->addAction(QStringLiteral("Remove"));
    auto *buttons = new KorvanDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto *calendar = new KorvanCalendarEdit;
    calendar->setDate(QDate(2024, 3, 5));
    auto *spin = new KorvanSpinBox;
    spin->setValue(3);

    const QList<QPair<QWidget *, QString>> sheeted = {
        {check, "KorvanCheckBox"},       {combo, "KorvanComboBox"},       {edit, "KorvanLineEdit"},
        {error, "KorvanLineEdit"},       {prompt, "KorvanLocallyPromptLabel"}, {warning, "KorvanLocallyPromptLabel"},
        {push, "KorvanPushButton"},      {other, "KorvanPushButton"},     {command, "KorvanCommandButton"},
        {group, "KorvanGroupBox"},       {radio, "KWBRadioButton"},       {list, "KorvanListWidget"},
        {text, "KWBPlainTextEdit"},      {tools, "KorvanToolBar"},        {buttons, "KorvanDialogButtonBox"},
    };
    int row = 0;
    const QList<QWidget *> column = {check, combo, edit, error, prompt, warning, push, other, command, tools, calendar, spin};
    for (QWidget *widget : column)
        grid->addWidget(widget, row++, 0);
    grid->addWidget(group, 0, 1, 3, 1);
    grid->addWidget(list, 3, 1, 4, 1);
    grid->addWidget(text, 7, 1, 4, 1);
    grid->addWidget(buttons, row, 0, 1, 2);
    frame.setLayout(grid);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, ktest::kEventWaitMs));

    for (const auto &entry : sheeted) {
        const QString expected = blueSheet(entry.second);
        ASSERT_FALSE(expected.isEmpty()) << entry.second.toStdString();
        EXPECT_EQ(entry.first->styleSheet(), expected) << entry.second.toStdString();
        EXPECT_FALSE(entry.first->size().isEmpty()) << entry.second.toStdString();
    }
    EXPECT_EQ(calendar->text(), QStringLiteral("2024-03-05"));
    EXPECT_FALSE(calendar->size().isEmpty());
    EXPECT_TRUE(qobject_cast<KVNCustomWidgetStyle *>(frame.style()));

    const QImage image = frame.grab().toImage();
    EXPECT_FALSE(image.isNull());
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(image.save(QDir(dir).filePath(QStringLiteral("kit-frame-themed-widgets.png"))));
}

TEST(KitThemedWidgets, CheckBoxPublishesItsStateAndEnabling)
{
    uiextendstestsupport::app();
    KorvanCheckBox check(QStringLiteral("Check"));
    check.setTristate(true);
    EXPECT_EQ(check.property("checkState").toString(), QStringLiteral("Unchecked"));
    EXPECT_EQ(check.property("IsEnabled"), QVariant(true));
    for (const char *expected : {"PartiallyChecked", "Checked", "Unchecked"}) {
        check.setStyleSheet(QString());
        check.click();
        EXPECT_EQ(check.property("checkState").toString(), QLatin1String(expected));
        EXPECT_EQ(check.styleSheet(), blueSheet(QStringLiteral("KorvanCheckBox"))) << expected;
    }
    check.setDisabled(true);
    EXPECT_EQ(check.property("IsEnabled"), QVariant(false));
    EXPECT_FALSE(check.isEnabled());
    check.setEnabled(true);
    EXPECT_EQ(check.property("IsEnabled"), QVariant(true));
    EXPECT_TRUE(check.isEnabled());
    // Through the meta-object the kit's slot runs too.
    QMetaObject::invokeMethod(&check, "setEnabled", Q_ARG(bool, false));
    EXPECT_EQ(check.property("IsEnabled"), QVariant(false));
}

TEST(KitThemedWidgets, ComboBoxPropertiesAndPopupWidth)
{
    uiextendstestsupport::app();
    KorvanComboBox plain;
    EXPECT_FALSE(plain.property("isInsertTableView").isValid());
    plain.setEditable(true);
    EXPECT_TRUE(plain.isEditable());
    EXPECT_TRUE(qobject_cast<QListView *>(plain.view()));
    plain.setLineEdit(new QLineEdit);
    EXPECT_EQ(plain.property("isCustomLineEdit"), QVariant(true));

    KorvanComboBox inTable(nullptr, true);
    EXPECT_EQ(inTable.property("isInsertTableView"), QVariant(true));
    EXPECT_FALSE(inTable.isEditable());

    // A combo whose size hint is 200 wide.
    struct Sized : KorvanComboBox {
        QSize sizeHint() const override { return QSize(200, 24); }
        using KorvanComboBox::showPopup;
    } sized;
    sized.addItem(QStringLiteral("One"));
    sized.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sized, ktest::kEventWaitMs));
    sized.showPopup();
    QWidget *popup = sized.view()->window();
    EXPECT_EQ(popup->minimumWidth(), 210);
    EXPECT_EQ(popup->maximumWidth(), 1000);
    sized.hidePopup();
}

TEST(KitThemedWidgets, LineEditSelectsAllOnTheFirstLeftPressOnly)
{
    uiextendstestsupport::app();
    QWidget window;
    auto *edit = new KorvanLineEdit(&window);
    auto *other = new QLineEdit(&window);
    other->move(0, 40);
    edit->setText(QStringLiteral("12.500"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    window.activateWindow();
    edit->setFocus();
    QTest::mouseClick(edit, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(edit->hasSelectedText());
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.500"));
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(edit->hasSelectedText());
    // Focus leaves and returns: the first press selects all again.
    other->setFocus();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit, &out);
    edit->setFocus();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12.500"));

    EXPECT_FALSE(edit->isError());
    edit->setIsError(true);
    EXPECT_TRUE(edit->isError());
}

TEST(KitThemedWidgets, PromptLabelsPushButtonsAndSpinBox)
{
    uiextendstestsupport::app();
    KorvanLocallyPromptLabel error(ErrorPromptLabel);
    EXPECT_EQ(error.property("errorLabel"), QVariant(true));
    EXPECT_FALSE(error.property("warningLabel").isValid());
    KorvanLocallyPromptLabel warning;
    EXPECT_EQ(warning.property("warningLabel"), QVariant(true));
    EXPECT_FALSE(warning.property("errorLabel").isValid());

    KorvanPushButton push(QStringLiteral("Go"));
    EXPECT_EQ(push.minimumWidth(), 80);
    EXPECT_EQ(push.property("isOtherCommandButton"), QVariant(false));

    KorvanSpinBox spin;
    EXPECT_FALSE(spin.isError());
    spin.setIsError(true);
    EXPECT_TRUE(spin.isError());
    // Another kind of style takes no error state.
    spin.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    spin.setIsError(true);
    EXPECT_FALSE(spin.isError());

    KorvanCalendarEdit calendar(nullptr, true);
    calendar.setDate(QDate(2024, 3, 5));
    EXPECT_EQ(calendar.text(), QStringLiteral("2024-03-05"));
    EXPECT_TRUE(calendar.calendarPopup());
    EXPECT_EQ(calendar.popupOffset(), QPoint(-2, 2));
    EXPECT_EQ(calendar.qssFilePath(QString()), exePath() + QStringLiteral("res/Theme_Blue/Qss/KorvanCalendarEdit"));
    KorvanDateTimeEditEx plainEdit;
    EXPECT_EQ(plainEdit.qssFilePath(QStringLiteral("ignored")),
              exePath() + QStringLiteral("res/Theme_Default/KorvanDateTimeEditEx.qss"));
}

TEST(KitFrameThemedWidgets, EscapeClosesAFrameWithoutAButton)
{
    uiextendstestsupport::app();
    KorvanFrame frame(nullptr, QStringLiteral("Frame"));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame, ktest::kEventWaitMs));
    QTest::keyClick(&frame, Qt::Key_Escape);
    EXPECT_FALSE(frame.isVisible());
}

TEST(KitFrameThemedWidgets, ForeignStyleTakesStandardWindowFlags)
{
    uiextendstestsupport::app();
    KorvanFrame frame;
    auto *own = qobject_cast<KVNCustomWidgetStyle *>(frame.style());
    ASSERT_NE(own, nullptr);
    frame.setWindowFlags(Qt::WindowCloseButtonHint);
    EXPECT_EQ(own->windowFlags(), Qt::WindowFlags(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(frame.windowFlags() & Qt::FramelessWindowHint);

    std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    frame.setStyle(fusion.get());
    frame.setMoveResizeEnabled(false);
    frame.setWindowFlags(Qt::Dialog | Qt::WindowTitleHint);
    EXPECT_TRUE(frame.windowFlags() & Qt::WindowTitleHint);
    EXPECT_FALSE(frame.windowFlags() & Qt::FramelessWindowHint);
    frame.setStyle(nullptr);
}

TEST(KitFrameThemedWidgets, MainWindowKeepsItsLayoutInTheInnerWindow)
{
    uiextendstestsupport::app();
    KorvanMainWindow window(nullptr, QStringLiteral("Main"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Main"));
    QMenuBar *bar = window.menuBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar, window.innerWindow()->menuBar());
    EXPECT_EQ(bar->parentWidget(), window.innerWindow());
    EXPECT_EQ(window.innerWindow()->parentWidget(), &window);

    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("tools"));
    auto *dock = new QDockWidget(QStringLiteral("Units"));
    dock->setObjectName(QStringLiteral("units"));
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);
    bar->addMenu(QStringLiteral("File"));
    bar->addMenu(QStringLiteral("Units"));
    tools->addAction(QStringLiteral("Add"));
    dock->setWidget(new KorvanListWidget);
    window.setCentralWidget(new KWBPlainTextEdit);
    window.resize(480, 320);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, ktest::kEventWaitMs));
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        EXPECT_TRUE(window.grab().save(QDir(dir).filePath(QStringLiteral("kit-main-window.png"))));
    const QByteArray state = window.saveState(3);

    window.addToolBar(Qt::BottomToolBarArea, tools);
    window.addDockWidget(Qt::RightDockWidgetArea, dock);
    ASSERT_EQ(window.toolBarArea(tools), Qt::BottomToolBarArea);
    EXPECT_FALSE(window.restoreState(state, 4));
    EXPECT_TRUE(window.restoreState(state, 3));
    EXPECT_EQ(window.toolBarArea(tools), Qt::TopToolBarArea);
    EXPECT_EQ(window.dockWidgetArea(dock), Qt::LeftDockWidgetArea);
}

} // namespace kitframethemedwidgets_test
