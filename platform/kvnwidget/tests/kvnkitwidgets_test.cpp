// The scroll style's look values, the date-time edit's style sheet and popup, and the custom
// combo box's popup sizing hook.
#include "kvnwidget/kvnkitwidgets.h"
#include "ktestsupport.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFile>
#include <QStyleOptionSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Records when the sizing hook runs and makes its effect measurable by asking for 20 pixels more
// than the base does.
class KSizedComboBox : public KVNCustomComboBoxEx {
public:
    using KVNCustomComboBoxEx::KVNCustomComboBoxEx;
    int sized = 0;
    // Starts as true, so the test's expectation of false can only be met if the hook really ran.
    bool shownWhenSized = true;

protected:
    void resizeContent() override
    {
        ++sized;
        shownWhenSized = view()->window()->isVisible();
        KVNCustomComboBoxEx::resizeContent();
        // Must follow the base call, which sets the minimum to the plain box width and would undo
        // this one.
        view()->window()->setMinimumWidth(width() + 20);
    }
};

// Has no Q_OBJECT, so metaObject() still reports the base class; that is why the test expects
// "KVNDateTimeEditEx" as the name asked for.
class KSheetDateTimeEdit : public KVNDateTimeEditEx {
public:
    explicit KSheetDateTimeEdit(const QString &path)
        : m_path(path)
    {
    }
    QString asked;

protected:
    QString qssFilePath(const QString &name) override
    {
        asked = name;
        return m_path;
    }

private:
    QString m_path;
};

namespace kvnkitwidgets_test {

QApplication &app() { return ktest::application<QApplication>("kvnwidget_tests"); }

// A failed assertion leaves only this function, not the test that called it. The file is closed
// when it goes out of scope, so the text is on disk before the caller reads it.
void write(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

TEST(KVNKitWidgets, ScrollStyleReadsItsLookValuesWithinBounds)
{
    app();
    QTemporaryDir dir;
    const struct {
        const char *ini;
        int width;
        QColor handle;
    } cases[] = {
        {"[KVNScrollStyle]\nwidth=14\nhandleColor=#102030\n", 14, QColor("#102030")},
        {"[KVNScrollStyle]\nwidth=-5\nhandleColor=nonsense\n", 4, QColor(0xc8, 0xc8, 0xc8)},
        {"[KVNScrollStyle]\nwidth=100000\n", 64, QColor(0xc8, 0xc8, 0xc8)},
        {"[Other]\nwidth=20\n", 10, QColor(0xc8, 0xc8, 0xc8)},
    };
    for (const auto &c : cases) {
        const QString path = dir.filePath(QStringLiteral("scroll.ini"));
        write(path, c.ini);
        // A fresh style for each case, since loading keeps the current value of a key it does not
        // find and one case would leak into the next.
        KVNScrollStyle style(nullptr, true);
        style.loadStyleIniFile(path);
        // The four widths cover a plain value, both bounds (-5 becomes 4, 100000 becomes 64) and a
        // foreign section that leaves the built-in 10.
        EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent), c.width) << c.ini;
        EXPECT_EQ(style.handleColor(), c.handle) << c.ini;
    }
    KVNScrollStyle missing(nullptr, true);
    missing.loadStyleIniFile(dir.filePath(QStringLiteral("none.ini")));
    EXPECT_EQ(missing.barWidth(), 10);

    // Flat bars have no arrow buttons; the handle follows the value.
    QStyleOptionSlider bar;
    bar.rect = QRect(0, 0, 10, 100);
    bar.orientation = Qt::Vertical;
    bar.minimum = 0;
    bar.maximum = 100;
    // The page equals the range, so the handle takes 100 * 100 / (100 + 100) = 50 of the 100
    // pixels. At the maximum it starts at 50, and its last pixel is 99.
    bar.pageStep = 100;
    bar.sliderPosition = 100;
    const QRect handle = missing.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarSlider, nullptr);
    EXPECT_EQ(handle.bottom(), 99);
    EXPECT_TRUE(missing.subControlRect(QStyle::CC_ScrollBar, &bar, QStyle::SC_ScrollBarAddLine, nullptr).isEmpty());
}

TEST(KVNKitWidgets, DateTimeEditTakesTheSheetItsSubclassNames)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edit.qss"));
    write(path, "QDateTimeEdit { color: #123456; }");
    KSheetDateTimeEdit edit(path);
    EXPECT_TRUE(edit.calendarPopup());
    edit.setPopupOffset(QPoint(3, 4));
    EXPECT_EQ(edit.popupOffset(), QPoint(3, 4));
    // Sends the polish event without showing the edit, and that event is what triggers reading the
    // sheet.
    edit.ensurePolished();
    EXPECT_EQ(edit.styleSheet(), QStringLiteral("QDateTimeEdit { color: #123456; }"));
    EXPECT_EQ(edit.asked, QStringLiteral("KVNDateTimeEditEx"));
    KSheetDateTimeEdit none(dir.filePath(QStringLiteral("missing.qss")));
    none.ensurePolished();
    EXPECT_TRUE(none.styleSheet().isEmpty());
}

TEST(KVNKitWidgets, ComboBoxSizesItsPopupBeforeItShows)
{
    app();
    QWidget window;
    auto *box = new KSizedComboBox(&window);
    box->addItems({QStringLiteral("one"), QStringLiteral("two")});
    // Resizing with the popup closed must not call the hook, or the count of 1 below would fail.
    box->resize(150, 26);
    box->setHasBorder(true);
    EXPECT_TRUE(box->property("hasBorder").toBool());
    window.show();
    int shown = 0, hidden = 0;
    QObject::connect(box, &KVNCustomComboBoxEx::popupShown, [&] { ++shown; });
    QObject::connect(box, &KVNCustomComboBoxEx::popupHidden, [&] { ++hidden; });
    box->showPopup();
    EXPECT_EQ(box->sized, 1);
    EXPECT_FALSE(box->shownWhenSized);
    EXPECT_TRUE(box->isPopupShown());
    // 150 for the box plus the 20 added by the subclass; more is allowed, since only a minimum is
    // set.
    EXPECT_GE(box->view()->window()->width(), 170);
    box->hidePopup();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    EXPECT_FALSE(box->isPopupShown());
}

} // namespace kvnkitwidgets_test
