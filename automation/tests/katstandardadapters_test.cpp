// The standard adapters of edits, combo boxes and check boxes: each command with what it leaves
// in the widget or the message it refuses with.
#include "katexceptions.h"
#include "katinterfaces.h"
#include "katlocator.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace katstandardadapters_test {

namespace {

// Sends commands to the adapters of real Qt widgets and compares the answer, the refusal message
// or the emitted signals with what is expected. A test picks a widget, run() makes an adapter for
// it and calls the command, and success and failure both come back as one string, so a table can
// list them side by side. Application is a base, or is declared first, so that the Qt application
// exists before the first widget is constructed. Commands on one fixture share its widgets, so
// their order matters: a value left by one is the start of the next.
struct Application {
    Application() { kattest::initApplication(); }
};

// The widgets are children of window and are deleted with it, so the plain pointers are valid for
// as long as the fixture lives and must not be deleted by a test.
struct Fixture : Application {
    Fixture()
    {
        window.setGeometry(100, 50, 400, 300);
        name = new QLineEdit(&window);
        off = new QLineEdit(&window);
        off->setEnabled(false);
        count = new QSpinBox(&window);
        count->setRange(0, 99);
        // The start value 7 differs from the values the tests write, so a write that had no effect
        // would show.
        count->setValue(7);
        level = new QSlider(&window);
        level->setRange(0, 10);
        day = new QDateEdit(QDate(2016, 7, 1), &window);
        calendar = new QCalendarWidget(&window);
        calendar->setDateRange(QDate(2000, 1, 1), QDate(2020, 12, 31));
        choice = new QComboBox(&window);
        choice->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        choice->setCurrentIndex(2);
        locked = new QComboBox(&window);
        locked->addItems({QStringLiteral("One")});
        // The entry One exists, so a refusal to select it can come from the disabled state and not
        // from a missing entry.
        locked->setEnabled(false);
        agree = new QCheckBox(QStringLiteral("Agree"), &window);
        window.show();
    }
    QWidget window;
    QLineEdit *name;
    QLineEdit *off;
    QSpinBox *count;
    QSlider *level;
    QDateEdit *day;
    QCalendarWidget *calendar;
    QComboBox *choice;
    QComboBox *locked;
    QCheckBox *agree;
};

// The command's answer, or "error: " with the message it refused with.
QString run(QObject *target, const std::function<QString(IControlAdapter *)> &command)
{
    // Each command gets a new adapter, which is freed on return and also when the command throws;
    // what lasts between commands is the state of the widget.
    std::unique_ptr<IControlAdapter> adapter(kat::createControlAdapter(target));
    if (!adapter)
        return QStringLiteral("no adapter");
    // Messages left by an earlier command are dropped, so the one popped below belongs to this
    // command.
    kat::clearErrorMessages();
    try {
        return command(adapter.get());
    } catch (const EKAT_URL_ParseError &) {
        // Parse errors have a prefix of their own, so the table also checks which kind of
        // exception was thrown and not just its message.
        return QStringLiteral("parse error: ") + kat::popLastErrorMessage();
    } catch (const QException &) {
        return QStringLiteral("error: ") + kat::popLastErrorMessage();
    }
}

// Makes a command that writes the text and reads it back through the same adapter, so the answer
// is what the widget really holds. If the write is refused, the exception skips the read and run()
// gives the message. The text is captured by value because the command runs later, when the
// arguments are gone.
std::function<QString(IControlAdapter *)> setText(const QString &text, bool enter = false)
{
    return [text, enter](IControlAdapter *a) {
        auto *edit = qobject_cast<IEdit *>(a);
        edit->setText(text, enter);
        return edit->getText();
    };
}

std::function<QString(IControlAdapter *)> getText()
{
    return [](IControlAdapter *a) { return qobject_cast<IEdit *>(a)->getText(); };
}

// Makes a command that answers with the selection after the given step, so a step that returns
// nothing still has a result to compare.
std::function<QString(IControlAdapter *)> combo(const std::function<void(IComboBox *)> &command)
{
    return [command](IControlAdapter *a) {
        auto *box = qobject_cast<IComboBox *>(a);
        command(box);
        return box->selected();
    };
}

} // namespace

TEST(KatStandardAdapterTable, CommandsLeaveTheirValueOrRefuseWithTheirMessage)
{
    Fixture f;
    // Too high and too low give the same text, which names both limits of the spin box's range.
    const QString range = QStringLiteral("error: 超过的设置的最大范围，请在0,99");
    const QString sliderRange = QStringLiteral("error: 值超过了允许设置的范围！请在[0,10]之间设置");
    const QString dateFormats = QStringLiteral(
        "parse error: 【ParaTypeError】Now only support date characters format like yyyy/MM/dd andyyyy-MM-dd\n");
    struct Case {
        const char *what;
        QObject *target;
        std::function<QString(IControlAdapter *)> command;
        QString expected;
    };
    // The cases run in order on one fixture. Text that is no number, or a number too large for an
    // int, leaves 0 in the spin box, while the slider refuses anything but an integer. The date
    // edit ignores a form it does not know, so 03.02.2018 still reads 2017/02/03 from the case
    // before; the calendar refuses it with a parse error. Combo indexes start at 1, so with three
    // entries both 0 and 4 are refused, and entries match by case: Two is found, two is not.
    const Case cases[] = {
        {"line edit", f.name, setText(QStringLiteral("abc")), QStringLiteral("abc")},
        {"disabled line edit", f.off, setText(QStringLiteral("abc")), QStringLiteral("error: This edit is readonly")},
        {"spin box above", f.count, setText(QStringLiteral("150")), range},
        {"spin box below", f.count, setText(QStringLiteral("-1")), range},
        {"spin box huge", f.count, setText(QStringLiteral("99999999999999999999")), QStringLiteral("0")},
        {"spin box text", f.count, setText(QStringLiteral("abc")), QStringLiteral("0")},
        {"spin box", f.count, setText(QStringLiteral("5")), QStringLiteral("5")},
        {"slider text", f.level, setText(QStringLiteral("abc")), QStringLiteral("error: 请输入整数！")},
        {"slider fraction", f.level, setText(QStringLiteral("3.5")), QStringLiteral("error: 请输入整数！")},
        {"slider above", f.level, setText(QStringLiteral("11")), sliderRange},
        {"slider top", f.level, setText(QStringLiteral("10")), QStringLiteral("10")},
        {"date edit", f.day, getText(), QStringLiteral("2016/07/01")},
        {"date edit set", f.day, setText(QStringLiteral("2017/02/03")), QStringLiteral("2017/02/03")},
        {"date edit other form", f.day, setText(QStringLiteral("03.02.2018")), QStringLiteral("2017/02/03")},
        {"calendar slashes", f.calendar, setText(QStringLiteral("2016/07/01")), QStringLiteral("2016/07/01")},
        {"calendar dashes", f.calendar, setText(QStringLiteral("2016-07-02")), QStringLiteral("2016/07/02")},
        {"calendar other form", f.calendar, setText(QStringLiteral("07/01/2016")), dateFormats},
        {"calendar impossible date", f.calendar, setText(QStringLiteral("2016/13/45")), dateFormats},
        {"calendar out of range", f.calendar, setText(QStringLiteral("2021/01/01")),
         QStringLiteral("error: 超过了允许设置的范围，请在2000/01/01和2020/12/31之间设置")},
        {"combo by index", f.choice, combo([](IComboBox *b) { b->selectbyIndex(1); }), QStringLiteral("One")},
        {"combo index 0", f.choice, combo([](IComboBox *b) { b->selectbyIndex(0); }),
         QStringLiteral("error: Out of index, just can pick 1 to 3")},
        {"combo index 4", f.choice, combo([](IComboBox *b) { b->selectbyIndex(4); }),
         QStringLiteral("error: Out of index, just can pick 1 to 3")},
        {"combo by text", f.choice, combo([](IComboBox *b) { b->select(QStringLiteral("Two")); }), QStringLiteral("Two")},
        {"combo missing", f.choice, combo([](IComboBox *b) { b->select(QStringLiteral("two")); }),
         QStringLiteral("error: QComboBox中不存在two项！")},
        {"combo set text", f.choice, combo([](IComboBox *b) { b->setText(QStringLiteral("Three")); }),
         QStringLiteral("Three")},
        {"disabled combo", f.locked, combo([](IComboBox *b) { b->select(QStringLiteral("One")); }),
         QStringLiteral("error: This Combobox is readonly")},
        {"disabled combo by index", f.locked, combo([](IComboBox *b) { b->selectbyIndex(1); }),
         QStringLiteral("error: This Combobox is readonly")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.target, c.command), c.expected);
    }
    // What the whole table leaves behind: the disabled edit is still empty, the spin box keeps the
    // 5 of its last case, and the combo box stands at zero-based index 2, Three, because the
    // refused selections after it concerned the other combo box.
    EXPECT_EQ(f.off->text(), QString());
    EXPECT_EQ(f.count->value(), 5);
    EXPECT_EQ(f.choice->currentIndex(), 2);
}

TEST(KatStandardAdapterTable, LineEditSignalsDependOnTheEnterFlag)
{
    Fixture f;
    QSignalSpy edited(f.name, &QLineEdit::textEdited);
    QSignalSpy finished(f.name, &QLineEdit::editingFinished);
    QSignalSpy returned(f.name, &QLineEdit::returnPressed);
    run(f.name, setText(QStringLiteral("abc"), true));
    // Writing with the enter flag presses Return but does not count as typing, so textEdited stays
    // silent.
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(returned.count(), 1);
    // The same text again still tells listeners, as if the user had typed and left the field.
    run(f.name, setText(QStringLiteral("abc")));
    run(f.name, setText(QStringLiteral("abc")));
    EXPECT_EQ(edited.count(), 2);
    // QLineEdit also emits editingFinished when Return is pressed. Taking off the one Return
    // leaves the two writes made without the flag, for example 3 - 1 = 2.
    EXPECT_EQ(finished.count() - returned.count(), 2);
    EXPECT_EQ(f.name->text(), QStringLiteral("abc"));
}

TEST(KatStandardAdapterTable, SpinBoxAndComboTellListenersOfTheirValue)
{
    Fixture f;
    // QOverload picks the int version of the signal, which is needed where Qt also offers one with
    // a QString.
    QSignalSpy values(f.count, QOverload<int>::of(&QSpinBox::valueChanged));
    run(f.count, setText(QStringLiteral("5")));
    // Going from 7 to 5 is signalled twice, and writing 5 again once more, so listeners hear of a
    // write even when the value stays the same.
    EXPECT_EQ(values.count(), 2);
    run(f.count, setText(QStringLiteral("5")));
    EXPECT_EQ(values.count(), 3);

    QSignalSpy activated(f.choice, QOverload<int>::of(&QComboBox::activated));
    run(f.choice, combo([](IComboBox *b) { b->selectbyIndex(1); }));
    ASSERT_EQ(activated.count(), 1);
    // The adapter counts from 1 but the Qt signal carries a zero-based index, so selectbyIndex(1)
    // arrives as 0.
    EXPECT_EQ(activated.at(0).at(0).toInt(), 0);
}

TEST(KatStandardAdapterTable, CheckBoxClicksOnlyWhenTheStateDiffers)
{
    Fixture f;
    QSignalSpy clicks(f.agree, &QCheckBox::clicked);
    // Makes a command that asks for a state and answers with the state the box then has.
    const auto set = [](bool value) {
        return [value](IControlAdapter *a) {
            auto *box = qobject_cast<ICheckBox *>(a);
            box->setChecked(value);
            return box->checked() ? QStringLiteral("true") : QStringLiteral("false");
        };
    };
    EXPECT_EQ(run(f.agree, set(true)), QStringLiteral("true"));
    EXPECT_EQ(run(f.agree, set(true)), QStringLiteral("true"));
    // The box starts unchecked: the first request clicks it, and the second finds it checked
    // already and must not click, as that would uncheck it.
    EXPECT_EQ(clicks.count(), 1);
    // The empty string would be the answer if mouseDown() were accepted; the expected refusal
    // leaves the lambda before that.
    EXPECT_EQ(run(f.agree, [](IControlAdapter *a) {
                  qobject_cast<ICheckBox *>(a)->mouseDown();
                  return QString();
              }),
              QStringLiteral("error: 【NotImplementMethod】This method of control not implemented\n"));
}

TEST(KatStandardAdapterTable, ALocatorStepIntoAComboOrCheckBoxFindsTheWidgetFirst)
{
    Fixture f;
    // The casts give both elements the same type, which the braced list needs for its type to be
    // deduced.
    for (QObject *target : {static_cast<QObject *>(f.choice), static_cast<QObject *>(f.agree)}) {
        SCOPED_TRACE(target->metaObject()->className());
        std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(target));
        KATCommonLocator list;
        ASSERT_GE(adapter->children(&list), 1);
        // The first entry has to be the widget itself; further entries are allowed, which is why
        // the count is checked as at least 1.
        EXPECT_EQ(list.at(0)->object(), target);
        list.deleteAll();
    }
}

TEST(KatStandardAdapterTable, StatusBarCountsItsMessageAndVisibleWidgets)
{
    Application app;
    QStatusBar bar;
    // Without the size grip the bar holds nothing but its message and the widgets added below.
    bar.setSizeGripEnabled(false);
    bar.show();
    const auto text = [](int index) {
        return [index](IControlAdapter *a) { return qobject_cast<IStatusBar *>(a)->getTextByIndex(index); };
    };
    const auto count = [](IControlAdapter *a) { return QString::number(qobject_cast<IStatusBar *>(a)->getCount()); };
    // The message takes position 1 even while there is none: an empty bar counts 1, position 1
    // reads as empty text, and position 2 is out of range.
    EXPECT_EQ(run(&bar, count), QStringLiteral("1"));
    EXPECT_EQ(run(&bar, text(1)), QString());
    EXPECT_EQ(run(&bar, text(2)), QStringLiteral("error: Out of range! Please input 1 to 1"));

    bar.showMessage(QStringLiteral("Ready"));
    // Permanent: a message hides the ordinary widgets while it shows.
    bar.addPermanentWidget(new QLabel(QStringLiteral("First")));
    auto *hidden = new QLabel(QStringLiteral("Hidden"));
    bar.addPermanentWidget(hidden);
    hidden->hide();
    bar.addPermanentWidget(new QLabel(QStringLiteral("Second")));
    // The message, First and Second make 3. The hidden label is skipped both in the count and in
    // the numbering, so position 3 is Second.
    EXPECT_EQ(run(&bar, count), QStringLiteral("3"));
    EXPECT_EQ(run(&bar, text(1)), QStringLiteral("Ready"));
    EXPECT_EQ(run(&bar, text(2)), QStringLiteral("First"));
    EXPECT_EQ(run(&bar, text(3)), QStringLiteral("Second"));
    EXPECT_EQ(run(&bar, text(0)), QStringLiteral("error: Out of range! Please input 1 to 3"));
}

} // namespace katstandardadapters_test
