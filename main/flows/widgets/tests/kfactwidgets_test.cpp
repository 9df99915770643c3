// The fact editors, the floor-area table and the category pickers driven with focus, keys and
// clicks, offscreen.
#include "flows/widgets/kmxbuildingwidget.h"
#include "kbuildingtableuser.h"
#include "ktestsupport.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kmxclicklabel.h"
#include "kmxproframe.h"
#include "kwidgetstestapp.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kfactwidgets_test {

namespace {

// A window holding the widget under test and a second field that takes the focus away.
struct Window {
    // Held by value: its end deletes the content and the second field, which the layout made its
    // children. Tests that use it therefore create their widgets with new and never delete them.
    QWidget window;
    QLineEdit *other;
    explicit Window(QWidget *content)
    {
        kwidgettest::ensureApp();
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(content);
        other = new QLineEdit;
        layout->addWidget(other);
        EXPECT_TRUE(kwidgettest::showActive(&window));
        // The content starts without the focus, so that the first click into it is a real entry.
        other->setFocus();
    }
    // Fields commit when they lose the focus, so the check guards what follows: with the focus
    // still inside, later expectations would read an uncommitted field.
    void leave(QWidget *from)
    {
        QTest::mouseClick(other, Qt::LeftButton);
        EXPECT_FALSE(from->hasFocus());
    }
};

// Key presses with their text; QTest's own key clicks know only Latin-1 keys.
void typeKeys(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
            continue;
        }
        // Key_unknown with the character as the event's text: a line edit inserts the text of a
        // key it does not know. sendEvent delivers at once, so events on the stack are enough.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Enters the field by a click, replaces its text by typing, and leaves it.
void typeInto(Window &w, QLineEdit *editor, const QString &text)
{
    // Another window may have been shown since, and only a field in the active window takes the
    // focus. A failed ASSERT here ends this helper, not the test that called it.
    ASSERT_TRUE(kwidgettest::showActive(&w.window));
    QTest::mouseClick(editor, Qt::LeftButton);
    ASSERT_TRUE(editor->hasFocus());
    // Select all and delete, so the typed text replaces the old one; an empty text leaves the
    // field empty.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    typeKeys(editor, text);
    w.leave(editor);
}

void saveShot(QWidget *widget, const char *name)
{
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(QLatin1String(name)));
}

// Each case starts from a field holding 10.000m2, replaces the text, leaves, and compares text,
// status and the whole run of sig_noProarea. Refused input, such as 7a.5, stays on show but must
// yield no value and give a reason; a zero becomes the fill-in hint except in bottom_area, where
// it is the value 0.000m2.
TEST(FlowsFactWidgetsUi, NumericFieldsLeftWithZeroOrAValue)
{
    struct Case {
        const char *name;
        const char *field;
        QString typed;
        QString shown;
        QString status;
        QList<bool> noArea; // sig_noProarea, in order
    };
    const Case cases[] = {
        // Entering a number field reports it filled (false) until it is left.
        {"0", "建筑面积", "0", "点击填写", "信息缺失", {false, true}},
        {"0.0", "建筑面积", "0.0", "点击填写", "信息缺失", {false, true}},
        {"0.000 in the main field", "", "0.000", "点击填写", "信息缺失", {false, true, true}},
        {"an emptied area", "建筑面积", "", "点击填写", "信息缺失", {false, true}},
        {"an underground field counts 0", "bottom_area", "0", "0.000m2", "点击修改", {true}},
        {"12.5", "建筑面积", "12.5", "12.500m2", "点击修改建筑面积", {false, false}},
        // What the field does not take stays as typed, with the reason; no key is dropped.
        {"letters are refused with the reason", "建筑面积", "7a.5", "7a.5", "不是数字", {false, true}},
        {"a negative area", "建筑面积", "-1", "-1", "不能为负数", {false, true}},
        {"an exponent", "建筑面积", "1e3", "1e3", "请不用指数", {false, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto *frame = new lineEditFrame(QStringLiteral("10.000m2"), QStringLiteral("点击修改"), false,
                                        QString::fromUtf8(c.field));
        frame->setNumberMode(true);
        Window w(frame);
        // Made after the window is shown, so that only the entry and the leaving are recorded.
        QSignalSpy noArea(frame, &lineEditFrame::sig_noProarea);
        typeInto(w, frame->editor(), c.typed);
        EXPECT_EQ(frame->editor()->text(), c.shown);
        EXPECT_EQ(frame->statusLabel()->text(), c.status);
        EXPECT_TRUE(frame->statusLabel()->isVisible());
        QList<bool> reported;
        for (const QVariantList &args : noArea)
            reported << args.at(0).toBool();
        EXPECT_EQ(reported, c.noArea);
        // True only for an accepted number: 12.500m2 with 点击修改建筑面积 counts, 7a.5 with 不是数字 does
        // not. An accepted number is its own value; everything else has none.
        const bool figure = c.status.startsWith(QStringLiteral("点击修改")) && c.shown.endsWith(QStringLiteral("m2"));
        EXPECT_EQ(frame->valueText(), figure ? c.shown : QString());
        // A reason exists exactly for refused text: 7a.5 has one, while an accepted number and the
        // empty field's hint have none.
        EXPECT_EQ(frame->refusalText().isEmpty(), c.shown == QStringLiteral("点击填写") || figure);
    }

    // Entering a number again shows it without its unit, for editing.
    auto *frame = new lineEditFrame(QStringLiteral("12.500m2"), QStringLiteral("点击修改"), false, QStringLiteral("建筑面积"));
    frame->setNumberMode(true);
    Window w(frame);
    QTest::mouseClick(frame->editor(), Qt::LeftButton);
    EXPECT_EQ(frame->editor()->text(), QStringLiteral("12.500"));
    // The status makes way while the field is being edited, and the unit returns on leaving.
    EXPECT_FALSE(frame->statusLabel()->isVisible());
    w.leave(frame->editor());
    EXPECT_EQ(frame->editor()->text(), QStringLiteral("12.500m2"));
    saveShot(&w.window, "fact-editor.png");
}

TEST(FlowsFactWidgetsUi, ProjectNameFields)
{
    // The editor leaves the status its room: the hint shows whole, from its first character.
    auto besideStatus = [](lineEditFrame *f) {
        // Read at call time, as the status text and its width change during the test. Three things
        // must hold: no overlap with the editor, room for the whole text, and an end inside the
        // frame.
        const QLabel *status = f->statusLabel();
        EXPECT_LT(f->editor()->geometry().right(), status->geometry().left()) << status->text().toStdString();
        EXPECT_GE(status->width(), status->sizeHint().width()) << status->text().toStdString();
        EXPECT_LE(status->geometry().right(), f->width()) << status->text().toStdString();
    };
    // An emptied name: the blank text, then the frame's hint and the missing status.
    auto *frame = new lineEditFrame(QStringLiteral("一号楼"), QStringLiteral("点击修改工程名称"), false, QStringLiteral("工程名称"));
    Window w(frame);
    // The bare edit without a frame: its third argument is what it shows when left empty, and
    // valueText must not hand that text out as a name.
    auto *plain = new KMXProLineEdit(QStringLiteral("一号楼"), false, QStringLiteral("未填写工程名称"));
    Window plainWindow(plain);
    typeInto(plainWindow, plain, QString());
    EXPECT_EQ(plain->text(), QStringLiteral("未填写工程名称"));
    EXPECT_EQ(plain->valueText(), QString());

    QSignalSpy noArea(frame, &lineEditFrame::sig_noProarea);
    // plainWindow was shown last, so typeInto has to make this window active again first.
    typeInto(w, frame->editor(), QString());
    EXPECT_EQ(frame->editor()->text(), QStringLiteral("点击填写"));
    EXPECT_EQ(frame->statusLabel()->text(), QStringLiteral("信息缺失"));
    EXPECT_EQ(frame->valueText(), QString());
    // One report for the whole entry and leaving, where 建筑面积 in the test above gives two.
    EXPECT_EQ(noArea.count(), 1);
    // Entering the missing name clears the hint.
    ASSERT_TRUE(kwidgettest::showActive(&w.window));
    besideStatus(frame);
    QTest::mouseClick(frame->editor(), Qt::LeftButton);
    // The hint must go on entry, or the typed name would be added to it.
    EXPECT_EQ(frame->editor()->text(), QString());
    typeKeys(frame->editor(), QStringLiteral("二号楼"));
    w.leave(frame->editor());
    EXPECT_EQ(frame->valueText(), QStringLiteral("二号楼"));
    EXPECT_EQ(frame->statusLabel()->text(), QStringLiteral("点击修改工程名称"));

    // A name wider than 390 pixels is shortened while shown; the field keeps it whole. Its width
    // is that of the Chinese font: without one, every character is a fallback box.
    if (QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty())
        GTEST_SKIP() << "no font for Chinese texts (package fonts-noto-cjk): the long name cannot be measured";
    const QString longName = QStringLiteral("某市某区某街道某某小区二期工程第十三号住宅楼及地下车库与配套商业用房工程项目");
    auto *named = new lineEditFrame(longName, QStringLiteral("点击修改工程名称"), false, QStringLiteral("工程名称"));
    Window longWindow(named);
    ASSERT_TRUE(kwidgettest::showActive(&longWindow.window));
    // A precondition: a narrower text would not be shortened, and the checks below would fail for
    // a reason that is not the field's.
    ASSERT_GE(named->editor()->fontMetrics().horizontalAdvance(longName), 390);
    EXPECT_NE(named->editor()->text(), longName);
    EXPECT_TRUE(named->editor()->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(named->valueText(), longName);
    besideStatus(named);
    // Checked again because frame now shows the longer 点击修改工程名称 where it had 信息缺失 before.
    besideStatus(frame);
    QTest::mouseClick(named->editor(), Qt::LeftButton);
    EXPECT_EQ(named->editor()->text(), longName);
    EXPECT_EQ(named->editor()->width(), 550);
    longWindow.leave(named->editor());
    EXPECT_NE(named->editor()->text(), longName);
    EXPECT_EQ(named->valueText(), longName);
}

TEST(FlowsFactWidgetsUi, AddedAreasAndTheDisplayForm)
{
    kwidgettest::ensureApp();
    struct Case {
        const char *shown;
        double added;
        const char *result;
    };
    const Case cases[] = {
        {"10.000m2", 2.5, "12.5m2"},
        {"0.000m2", 1234567.89, "1234567.89m2"},
        {"点击填写", 3, "3m2"},
        {"1.0006m2", 0, "1.001m2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        lineEditFrame frame(QString::fromUtf8(c.shown), QStringLiteral("点击修改"), false, QString());
        frame.slot_setLineText(c.added);
        EXPECT_EQ(frame.editor()->text(), QString::fromUtf8(c.result));
    }
    // The constructor with the text alone makes the read-only form: 220 x 30, a disabled editor,
    // no status label.
    lineEditFrame display(QStringLiteral("88.000m2"));
    EXPECT_EQ(display.size(), QSize(220, 30));
    EXPECT_FALSE(display.editor()->isEnabled());
    EXPECT_EQ(display.statusLabel(), nullptr);
    EXPECT_EQ(display.valueText(), QStringLiteral("88.000m2"));
}

// Follows one field through hint, entry, warning and emptying. The hint is told from a value by
// state and not by its wording: left untouched it yields no input, while the same words typed by
// the user count.
TEST(FlowsFactWidgetsUi, InfoEditHintAndWarnStyle)
{
    auto *info = new KMXInfoEdit;
    info->setEditMode(true);
    info->setHintText(QStringLiteral("请输入名称"));
    Window w(info);
    ItemLineEdit *editor = info->editor();
    EXPECT_EQ(editor->text(), QStringLiteral("请输入名称"));
    EXPECT_TRUE(editor->styleSheet().contains(QLatin1String("181,181,181")));
    EXPECT_EQ(editor->inputText(), QString());
    EXPECT_TRUE(info->isEmpty());

    // Empty: the warning changes nothing.
    const QString before = editor->styleSheet();
    // An empty field has nothing to mark as wrong, so the style stays and isValid stays true.
    info->setWarnStyle();
    EXPECT_EQ(editor->styleSheet(), before);
    EXPECT_TRUE(info->isValid());

    // Entering clears the hint; typing the hint's own text is a value.
    QSignalSpy texts(info, &KMXInfoEdit::textChanged);
    QSignalSpy left(info, &KMXInfoEdit::killFocus);
    QTest::mouseClick(editor, Qt::LeftButton);
    EXPECT_EQ(editor->text(), QString());
    EXPECT_TRUE(editor->styleSheet().contains(QLatin1String("60,157,246")));
    typeKeys(editor, QStringLiteral("请输入名称"));
    w.leave(editor);
    EXPECT_EQ(editor->inputText(), QStringLiteral("请输入名称"));
    // ASSERT, because at(0) on an empty spy would be out of range.
    ASSERT_EQ(left.count(), 1);
    EXPECT_EQ(left.at(0).at(0).toString(), QStringLiteral("请输入名称"));
    EXPECT_EQ(texts.last().at(0).toString(), QStringLiteral("请输入名称"));
    EXPECT_EQ(info->showLabel()->text(), QStringLiteral("请输入名称"));

    info->setWarnStyle();
    EXPECT_FALSE(info->isValid());
    EXPECT_TRUE(info->showLabel()->styleSheet().contains(QLatin1String("255,51,51")));
    // The label stands in for the editor outside edit mode, and the red must survive the switch.
    info->setEditMode(false);
    EXPECT_TRUE(info->showLabel()->isVisible());
    EXPECT_TRUE(info->showLabel()->styleSheet().contains(QLatin1String("255,51,51")));

    // Emptied again: the hint comes back and nothing counts.
    info->setEditMode(true);
    // Emptying also has to reach listeners as an empty string, not as the hint's words.
    typeInto(w, editor, QString());
    EXPECT_EQ(editor->text(), QStringLiteral("请输入名称"));
    EXPECT_EQ(editor->inputText(), QString());
    EXPECT_EQ(texts.last().at(0).toString(), QString());
}

// ---- the floor-area table ----

KMXBuildingWidget::FloorMap threeFloors()
{
    // Each row is name, area, type, floor ID. Types 0 and 2 count as underground, as the sums
    // below show: rows 0 and 2 give 100 + 300 = 400.
    return {{0, {QStringLiteral("基础层"), QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("11")}},
            {1, {QStringLiteral("首层"), QStringLiteral("200"), QStringLiteral("1"), QStringLiteral("12")}},
            {2, {QStringLiteral("地下一层"), QStringLiteral("300"), QStringLiteral("2"), QStringLiteral("13")}}};
}

using kbuildingtable::cellCentre;
using kbuildingtable::clickCell;
using kbuildingtable::openEditor;
using kbuildingtable::typeCell;

// Copies the spy into a plain list, so one comparison covers count, order and arguments of the
// signals.
QList<QVariantList> argsOf(const QSignalSpy &spy)
{
    QList<QVariantList> out;
    for (const QVariantList &a : spy)
        out << a;
    return out;
}

TEST(FlowsFactWidgetsUi, FloorTableSumsAndAreasPerFloor)
{
    auto *table = new KMXBuildingWidget;
    table->setFloorMap(threeFloors());
    Window w(table);
    EXPECT_EQ(table->horizontalHeaderItem(2)->text(), QStringLiteral("建筑面积"));
    EXPECT_EQ(table->item(0, 0)->flags(), Qt::NoItemFlags);
    EXPECT_EQ(table->item(1, 1)->text(), QStringLiteral("首层"));
    EXPECT_EQ(table->item(2, 2)->text(), QStringLiteral("300.000"));

    QSignalSpy total(table, &KMXBuildingWidget::sig_changedFloorItemArea);
    QSignalSpy under(table, &KMXBuildingWidget::sig_changedBaseFloorItemArea);
    // A click alone makes the table report: 100 + 200 + 300 = 600 over all rows, 400 of it
    // underground.
    clickCell(table, 1);
    EXPECT_EQ(argsOf(total), (QList<QVariantList>{{0, 600.0, 400.0}}));
    // This signal carries the underground sum as its second argument, the place where the other
    // has the full sum.
    EXPECT_EQ(argsOf(under), (QList<QVariantList>{{0, 400.0, 0.0}}));

    total.clear();
    // Asking for the areas reports the totals as well, hence the clear before it. The keys are
    // floor IDs, and the areas come back as given, 100 and not the shown 100.000.
    const QHash<int, QString> areas = table->floorAreas();
    EXPECT_EQ(areas, (QHash<int, QString>{{11, "100"}, {12, "200"}, {13, "300"}}));
    EXPECT_EQ(argsOf(total), (QList<QVariantList>{{0, 600.0, 400.0}}));
    saveShot(&w.window, "floor-table.png");

    // Large areas keep their digits; the first row of a floor ID wins, both rows count.
    KMXBuildingWidget::FloorMap floors = threeFloors();
    floors[1][1] = QStringLiteral("1234567.89");
    // Row 2 now shares ID 11 with row 0. The map keeps 100 for it and drops 300, while the total
    // still counts both rows.
    floors[2][3] = QStringLiteral("11");
    table->setFloorMap(floors);
    total.clear();
    EXPECT_EQ(table->floorAreas(), (QHash<int, QString>{{11, "100"}, {12, "1234567.89"}}));
    // The doubles are compared exactly; the sum is written in row order because another order may
    // round differently.
    EXPECT_EQ(total.at(0).at(1).toDouble(), 100 + 1234567.89 + 300);
}

TEST(FlowsFactWidgetsUi, OneFloorKeepsItsTypedArea)
{
    auto *table = new KMXBuildingWidget;
    table->setFloorMap({{0, {QStringLiteral("首层"), QStringLiteral("80"), QStringLiteral("1"), QStringLiteral("21")}}});
    Window w(table);
    // typeCell leaves the editor open, with no return key and no click elsewhere, so floorAreas
    // below has to take in the pending text itself.
    typeCell(table, 0, QStringLiteral("95.5"));
    QSignalSpy total(table, &KMXBuildingWidget::sig_changedFloorItemArea);
    EXPECT_EQ(table->floorAreas(), (QHash<int, QString>{{21, "95.5"}}));
    // Type 1 is above ground, so the second sum is 0.
    EXPECT_EQ(argsOf(total), (QList<QVariantList>{{0, 95.5, 0.0}}));
    EXPECT_EQ(table->item(0, 2)->text(), QStringLiteral("95.500"));
}

// The header ends where the columns end: its sections fill the rows' width exactly, with three
// floors and with more floors than the table shows at once (the scroll bar then takes its width).
TEST(FlowsFactWidgetsUi, FloorTableHeaderEndsWithItsLastColumn)
{
    // Three floors fit without a scroll bar, twelve do not; the second case checks that the
    // columns give way to the bar's width.
    const struct {
        int floors;
        bool scrolls;
    } cases[] = {{3, false}, {12, true}};
    for (const auto &c : cases) {
        KMXBuildingWidget::FloorMap floors;
        for (int i = 0; i < c.floors; ++i)
            floors.insert(i, {QStringLiteral("第%1层").arg(i + 1), QStringLiteral("100"), QString::number(i),
                              QString::number(20 + i)});
        auto *table = new KMXBuildingWidget;
        table->setFloorMap(floors);
        Window w(table);
        // Delivers resize and layout events still queued from showing the window; geometry read
        // earlier could be out of date.
        QCoreApplication::sendPostedEvents();
        QHeaderView *header = table->horizontalHeader();
        EXPECT_EQ(table->verticalScrollBar()->isVisible(), c.scrolls) << c.floors;
        EXPECT_EQ(header->length(), table->viewport()->width()) << c.floors;
        const int last = header->count() - 1;
        EXPECT_EQ(header->sectionViewportPosition(last) + header->sectionSize(last), header->width()) << c.floors;
        // The cells of the last column end at the same place as its header.
        EXPECT_EQ(table->columnViewportPosition(2) + table->columnWidth(2), table->viewport()->width()) << c.floors;
        if (!c.scrolls)
            saveShot(&w.window, "floor-table-header.png");
    }
}

// Types into the first row and clicks the second, which makes the table judge the entry. The upper
// bound is tested on both sides: 999999999.999 is taken, 1000000000 refused. Accepted text is
// shown with three decimals, 12 as 12.000, refused text exactly as typed.
TEST(FlowsFactWidgetsUi, FloorTableEntryCheck)
{
    struct Case {
        const char *typed;
        const char *warning; // empty when the entry is taken
        const char *kept;
    };
    // The warning names the floor (the first of threeFloors, 基础层) and the reason.
    const Case cases[] = {
        {"12a", "“基础层”的建筑面积“12a”不是数字\n请只填写数字和小数点", "12a"},
        {"012", "“基础层”的建筑面积“012”以 0 开头\n请去掉数字开头多余的 0", "012"},
        {"-5", "“基础层”的建筑面积“-5”是负数\n“基础层”的建筑面积不能为负数", "-5"},
        {"1e5", "“基础层”的建筑面积“1e5”是带指数的写法\n请直接写出数字，只用数字和小数点", "1e5"},
        {"12.3456", "“基础层”的建筑面积“12.3456”的小数多于 3 位\n最多填写 3 位小数", "12.3456"},
        {"1000000000", "“基础层”的建筑面积“1000000000”过大\n可计算的最大值为 999999999.999m2", "1000000000"},
        {"12", "", "12.000"},
        {"0.5", "", "0.500"},
        {"999999999.999", "", "999999999.999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        auto *table = new KMXBuildingWidget;
        table->setFloorMap(threeFloors());
        Window w(table);
        // The list of answered message boxes outlives a case, so it is emptied before each one.
        kwidgettest::answeredModals().clear();
        typeCell(table, 0, QString::fromUtf8(c.typed));
        clickCell(table, 1);
        EXPECT_EQ(table->item(0, 2)->text(), QString::fromUtf8(c.kept));
        const QString warning = QString::fromUtf8(c.warning);
        // A refused entry reads as none: red, its reason on the cell.
        EXPECT_EQ(table->item(0, 2)->foreground().color() == QColor(255, 51, 51), !warning.isEmpty());
        EXPECT_EQ(table->item(0, 2)->toolTip(), warning);
        if (!warning.isEmpty()) {
            // A box is recorded as its title, a bar and its text.
            EXPECT_EQ(kwidgettest::answeredModals(), QStringList{QStringLiteral("温馨提示|") + warning});
            // After a refusal the editor is open again on the bad cell with the bad text, and the
            // table's last edited item stays there although row 1 was clicked.
            QLineEdit *editor = openEditor(table);
            ASSERT_NE(editor, nullptr);
            EXPECT_EQ(editor->text(), QString::fromUtf8(c.kept));
            EXPECT_EQ(table->lastEditedItem(), table->item(0, 2));
        } else {
            EXPECT_TRUE(kwidgettest::answeredModals().isEmpty());
            EXPECT_EQ(table->lastEditedItem(), table->item(1, 2));
        }
    }
}

// The first part drags one area over the rows below it; the second empties a cell, which passes
// quietly when left and is refused only by checkAreas.
TEST(FlowsFactWidgetsUi, DraggingFillsTheCellsAndAnEmptyAreaBlocks)
{
    auto *table = new KMXBuildingWidget;
    KMXBuildingWidget::FloorMap floors = threeFloors();
    floors[0][1] = QStringLiteral("35.5");
    table->setFloorMap(floors);
    Window w(table);
    QWidget *viewport = table->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(table, 0));
    for (int row = 1; row < 3; ++row) {
        // Built by hand so that the event says the left button is held during the move.
        QMouseEvent move(QEvent::MouseMove, cellCentre(table, row), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    EXPECT_TRUE(table->isDragging());
    // Made between the moves and the release, so the single report expected below is the one sent
    // on letting go: 106.5 in all, 71 underground.
    QSignalSpy total(table, &KMXBuildingWidget::sig_changedFloorItemArea);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(table, 2));
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(table->item(row, 2)->text(), QStringLiteral("35.500"));
    EXPECT_FALSE(table->isDragging());
    EXPECT_TRUE(table->selectedItems().isEmpty());
    EXPECT_EQ(argsOf(total), (QList<QVariantList>{{0, 35.5 * 3, 35.5 * 2}}));

    EXPECT_TRUE(table->checkAreas());
    kwidgettest::answeredModals().clear();
    typeCell(table, 1, QString());
    clickCell(table, 2);
    EXPECT_TRUE(kwidgettest::answeredModals().isEmpty());
    EXPECT_FALSE(table->checkAreas());
    EXPECT_EQ(kwidgettest::answeredModals(), QStringList{QStringLiteral("温馨提示|“首层”的建筑面积未填写，请输入大于0的面积")});
    QLineEdit *editor = openEditor(table);
    ASSERT_NE(editor, nullptr);
    // The editor's place tells which cell it was opened on: row 1, the empty one, and not row 2,
    // which was clicked last.
    EXPECT_EQ(table->indexAt(editor->geometry().center()).row(), 1);
}

// The floors of the civil sample: a foundation, an underground floor and two above ground.
KMXBuildingWidget::FloorMap sampleFloors()
{
    // All four rows sum to 3000 and the first two, types 0 and 2, to 1200; the expected totals
    // below start from these figures.
    return {{0, {QStringLiteral("基础层"), QStringLiteral("600"), QStringLiteral("0"), QStringLiteral("1")}},
            {1, {QStringLiteral("地下一层"), QStringLiteral("600"), QStringLiteral("2"), QStringLiteral("2")}},
            {2, {QStringLiteral("首层"), QStringLiteral("900"), QStringLiteral("1"), QStringLiteral("3")}},
            {3, {QStringLiteral("二层"), QStringLiteral("900"), QStringLiteral("1"), QStringLiteral("4")}}};
}

// Presses on one area cell, moves over the next ones and lets go there: the first cell's text
// fills them.
void dragCells(KMXBuildingWidget *table, int from, int to)
{
    // Works downwards only, with from as the upper row; with equal rows it is a plain click.
    QWidget *viewport = table->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(table, from));
    for (int row = from + 1; row <= to; ++row) {
        QMouseEvent move(QEvent::MouseMove, cellCentre(table, row), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
    }
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(table, to));
}

// Whatever the user typed, refused, committed or filled, the totals the table reports (and the
// page shows and sends) are the sums of the rows' accepted areas; a refused entry counts in none.
// The totals by hand: every floor, and the foundation and underground floor (rows 0 and 1).
TEST(FloorTableRefusedInputKeepsWhatIsHeld, TheTotalsAreTheAcceptedRowsAfterEverySequence)
{
    // The first two differ in how the entry ends: a click elsewhere brings the warning at once,
    // the return key commits without one and leaves the refusal to a later Check.
    enum Kind { TypeThenClick, TypeThenReturn, Drag, Check };
    struct Step {
        Kind kind;
        int row;
        const char *text; // typed; for a drag, unused; for a check, its warning or empty
        int other;        // the row clicked after typing, or the last row of a drag
        // A Check's warning stands in text with its title, the others' here without it; the loop
        // adds the title.
        const char *warning;
        double total;
        double under;
    };
    struct Sequence {
        const char *name;
        QVector<Step> steps;
        QHash<int, QString> areas; // floorAreas at the end, when every row is accepted
    };
    // In the first sequence -500 in row 0 leaves 600 + 900 + 900 = 2400 with 600 underground, then
    // 500 brings it to 2900 with 1100. The fractions used, 0.5 and 99.25, are exact in binary, so
    // the sums can be compared for equality.
    const Sequence sequences[] = {
        {"the sample's: -500 and 1e9 refused, the foundation set back to 600",
         {{TypeThenClick, 0, "-500", 1, "“基础层”的建筑面积“-500”是负数\n“基础层”的建筑面积不能为负数", 600 + 900 + 900, 600},
          {TypeThenClick, 0, "500", 1, "", 500 + 600 + 900 + 900, 500 + 600},
          {TypeThenClick, 1, "1e9", 2, "“地下一层”的建筑面积“1e9”是带指数的写法\n请直接写出数字，只用数字和小数点", 500 + 900 + 900, 500},
          {TypeThenClick, 1, "600", 0, "", 500 + 600 + 900 + 900, 500 + 600},
          {TypeThenClick, 0, "600", 2, "", 600 + 600 + 900 + 900, 600 + 600},
          {Check, 0, "", 0, "", 3000, 1200}},
         {{1, "600"}, {2, "600"}, {3, "900"}, {4, "900"}}},
        {"a refused entry, then fills by dragging",
         {{TypeThenClick, 2, "12a", 3, "“首层”的建筑面积“12a”不是数字\n请只填写数字和小数点", 600 + 600 + 900, 1200},
          {TypeThenClick, 2, "800", 3, "", 600 + 600 + 800 + 900, 1200},
          {Drag, 2, "", 3, "", 600 + 600 + 800 + 800, 1200},
          {Drag, 0, "", 3, "", 600 * 4, 1200},
          {Check, 0, "", 0, "", 2400, 1200}},
         {{1, "600"}, {2, "600"}, {3, "600"}, {4, "600"}}},
        {"entries committed with the return key, refused only at the next step",
         {{TypeThenReturn, 1, "-5", 0, "", 600 + 900 + 900, 600},
          {Check, 0, "温馨提示|“地下一层”的建筑面积“-5”是负数\n“地下一层”的建筑面积不能为负数", 0, "", 2400, 600},
          {TypeThenReturn, 1, "0.5", 0, "", 600 + 0.5 + 900 + 900, 600.5},
          {TypeThenReturn, 3, "1e5", 0, "", 600 + 0.5 + 900, 600.5},
          {Check, 0, "温馨提示|“二层”的建筑面积“1e5”是带指数的写法\n请直接写出数字，只用数字和小数点", 0, "", 1500.5, 600.5},
          {TypeThenReturn, 3, "99.25", 0, "", 600 + 0.5 + 900 + 99.25, 600.5},
          {Check, 0, "", 0, "", 1599.75, 600.5}},
         {{1, "600"}, {2, "0.5"}, {3, "900"}, {4, "99.25"}}},
    };
    for (const Sequence &sequence : sequences) {
        SCOPED_TRACE(sequence.name);
        auto *table = new KMXBuildingWidget;
        table->setFloorMap(sampleFloors());
        Window w(table);
        QSignalSpy total(table, &KMXBuildingWidget::sig_changedFloorItemArea);
        QSignalSpy under(table, &KMXBuildingWidget::sig_changedBaseFloorItemArea);
        int at = 0;
        for (const Step &step : sequence.steps) {
            SCOPED_TRACE(at++);
            kwidgettest::answeredModals().clear();
            switch (step.kind) {
            case TypeThenClick:
                // An ASSERT inside typeCell only leaves typeCell; this wrapper ends the test as
                // well, before a missing editor is used.
                ASSERT_NO_FATAL_FAILURE(typeCell(table, step.row, QString::fromUtf8(step.text)));
                clickCell(table, step.other);
                break;
            case TypeThenReturn:
                ASSERT_NO_FATAL_FAILURE(typeCell(table, step.row, QString::fromUtf8(step.text)));
                QTest::keyClick(openEditor(table), Qt::Key_Return);
                // The editor commits and closes by a queued call.
                ASSERT_TRUE(ktest::waitFor([&] { return openEditor(table) == nullptr; }));
                break;
            case Drag:
                dragCells(table, step.row, step.other);
                break;
            case Check: {
                const QString warning = QString::fromUtf8(step.text);
                EXPECT_EQ(table->checkAreas(), warning.isEmpty());
                EXPECT_EQ(kwidgettest::answeredModals(), warning.isEmpty() ? QStringList() : QStringList{warning});
                break;
            }
            }
            if (step.kind != Check)
                EXPECT_EQ(kwidgettest::answeredModals(),
                          QString::fromUtf8(step.warning).isEmpty() ? QStringList()
                                                                    : QStringList{QStringLiteral("温馨提示|") + QString::fromUtf8(step.warning)});
            ASSERT_FALSE(total.isEmpty());
            // Only the newest report matters, as one step may send several.
            EXPECT_EQ(total.last().at(1).toDouble(), step.total);
            EXPECT_EQ(total.last().at(2).toDouble(), step.under);
            ASSERT_FALSE(under.isEmpty());
            EXPECT_EQ(under.last().at(1).toDouble(), step.under);
            EXPECT_EQ(table->totalArea(), step.total);
            EXPECT_EQ(table->undergroundArea(), step.under);
        }
        EXPECT_EQ(table->floorAreas(), sequence.areas);
    }
}

TEST(FlowsFactWidgetsUi, FloorMapOfACheck)
{
    KFloorFromExtractor check;
    check.m_lstFloors = {{0, 11, QStringLiteral("基础层"), QStringLiteral("0.4"), 0, QStringLiteral("0")},
                         {1, 12, QStringLiteral("首层"), QStringLiteral("250.5"), 1, QStringLiteral("1")}};
    const KMXBuildingWidget::FloorMap floors = KMXBuildingWidget::floorMapOf(check);
    // The strings come out as name, area, type, floor ID, the order setFloorMap takes. 0.4 becomes
    // 0.00, while 250.5 passes unchanged.
    EXPECT_EQ(floors.value(0), (QStringList{"基础层", "0.00", "0", "11"}));
    EXPECT_EQ(floors.value(1), (QStringList{"首层", "250.5", "1", "12"}));
}

// ---- the category pickers ----

TEST(FlowsFactWidgetsUi, CategoryPickersTakeRowsByTheirNumber)
{
    kwidgettest::ensureApp();
    // A global map shared with other code: emptied before filling and again at the end.
    g_mapProjCategory.clear();
    // Eleven names, because sorting the keys as text would put 10- straight after 1- and so in row
    // 2; the pickers must follow the number. The last name holds a hyphen of its own, so only the
    // first one in its key may split number from name.
    const QStringList names = {"住宅", "办公", "商业", "教育", "医疗", "文体", "交通", "工业", "仓储", "市政", "其他-配套"};
    for (int i = 0; i < names.size(); ++i)
        g_mapProjCategory.insert(QStringLiteral("%1-%2").arg(i).arg(names.at(i)),
                                 {names.at(i) + QStringLiteral("甲"), names.at(i) + QStringLiteral("乙")});

    // Built after the map is filled, since nothing later in the test tells them to read it.
    KMXBuildClaWidget narrow(QStringLiteral("field-1"));
    tablewidget wide(QStringLiteral("field-2"));
    EXPECT_EQ(narrow.size(), QSize(443, 214));
    EXPECT_EQ(wide.size(), QSize(558, 290));
    ASSERT_EQ(narrow.rowCount(), 11);
    ASSERT_EQ(wide.rowCount(), 11);
    EXPECT_EQ(narrow.item(2, 0)->text(), QStringLiteral("商业"));
    EXPECT_EQ(wide.item(2, 0)->text(), QStringLiteral("商业   "));
    EXPECT_EQ(narrow.item(10, 0)->text(), QStringLiteral("其他-配套"));
    EXPECT_NE(qobject_cast<KMXNProFrame *>(narrow.cellWidget(2, 1)), nullptr);
    EXPECT_EQ(narrow.cellWidget(0, 1)->size(), QSize(340, 71));
    EXPECT_NE(qobject_cast<KMXProFrame *>(wide.cellWidget(2, 1)), nullptr);
    // Ruled out separately: the cast to KMXProFrame would also succeed for a class derived from
    // it.
    EXPECT_EQ(qobject_cast<KMXNProFrame *>(wide.cellWidget(2, 1)), nullptr);
    narrow.setListHeight(120);
    EXPECT_EQ(narrow.height(), 120);

    // A click on a second-level name names the field that opened the picker.
    QSignalSpy picked(g_pNoticeBoard, &NoticeBoard::sig_selectProName);
    KMXClickLabel *label = nullptr;
    for (KMXClickLabel *l : narrow.cellWidget(2, 1)->findChildren<KMXClickLabel *>())
        if (l->text() == QStringLiteral("商业乙"))
            label = l;
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    ASSERT_EQ(picked.count(), 1);
    // The field's ID, the picked second-level name, then its first-level name.
    EXPECT_EQ(picked.at(0), (QVariantList{QStringLiteral("field-1"), QStringLiteral("商业乙"), QStringLiteral("商业")}));
    g_mapProjCategory.clear();
}

} // namespace

} // namespace kfactwidgets_test
