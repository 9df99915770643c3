// The kit's styles drawn into images: look values and their defaults, the spin-box frame and
// buttons, the slider's groove and ticks, the hand-over on a theme change, and the shadow.
#include "styles/korvancustomwidgetshadow.h"
#include "../../tests/kitfixturethemes.h"
#include "styles/korvansliderstyle.h"
#include "styles/korvanspinboxstyle.h"
#include "styles/kwbscrollstyle.h"
#include "styles/kvncustomwidgetstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "kvncommon/kvncommonfuncs.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QCommonStyle>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QSpinBox>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>

#include <gtest/gtest.h>

#include <set>

namespace kitstyles_test {

// Draws the kit's styles and its shadow effect into small images and compares single pixels with
// colours worked out by hand. Helpers build the style options and the images, and a base style
// with fixed rectangles keeps the slider's geometry independent of the platform. The current
// theme, the program folder and the style factories are shared by the whole process, so the
// fixture sets the theme before a test and resets theme and factories after it. A test with its
// own theme folder must override the folder before it changes the theme, since the engine looks
// for the ini file during that change.
QApplication &app() { return ktest::application<QApplication>("styles_tests"); }

// A base whose slider groove and handle are where the test puts them.
class FixedSliderBase : public QCommonStyle {
public:
    // Both rectangles are returned as given, whatever the option's size or slider position, so the
    // expected pixels follow from the constructor's arguments.
    FixedSliderBase(QRect groove, QRect handle)
        : m_groove(groove)
        , m_handle(handle)
    {
    }
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override
    {
        if (control == CC_Slider && sub == SC_SliderGroove)
            return m_groove;
        if (control == CC_Slider && sub == SC_SliderHandle)
            return m_handle;
        return QCommonStyle::subControlRect(control, option, sub, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        // A fixed thickness keeps the tick offsets computable: the metrics in SliderTicks rest on
        // 18.
        return metric == PM_SliderControlThickness ? 18 : QCommonStyle::pixelMetric(metric, option, widget);
    }

private:
    QRect m_groove, m_handle;
};

QImage blank(int w, int h)
{
    // A new QImage has undefined contents, so it is filled before use; white then marks the pixels
    // that a style left alone.
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

QImage drawSlider(KorvanSliderStyle &style, Qt::Orientation orientation, QSlider::TickPosition ticks, QSize size)
{
    QStyleOptionSlider option;
    option.rect = QRect(QPoint(0, 0), size);
    option.orientation = orientation;
    option.tickPosition = ticks;
    // The tick-mark subcontrol is not requested: in these tests the ticks follow from tickPosition
    // alone.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    QImage image = blank(size.width(), size.height());
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_Slider, &option, &painter);
    return image;
}

QStyleOptionSpinBox spinOption(QStyle::State state, QAbstractSpinBox::StepEnabled steps)
{
    QStyleOptionSpinBox option;
    option.rect = QRect(0, 0, 80, 24);
    option.frame = true;
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown;
    option.state = state;
    option.stepEnabled = steps;
    // Both base colours are fixed to white, so the application's palette cannot produce a colour
    // that a test takes for a button's fill or a border.
    option.palette.setColor(QPalette::Base, Qt::white);
    option.palette.setColor(QPalette::AlternateBase, Qt::white);
    return option;
}

QImage drawSpin(const KorvanSpinBoxStyle &style, const QStyleOptionSpinBox &option)
{
    QImage image = blank(option.rect.width(), option.rect.height());
    QPainter painter(&image);
    style.drawComplexControl(QStyle::CC_SpinBox, &option, &painter);
    return image;
}

// Looks for an exact match, alpha included. QRect's right and bottom are the last pixels inside,
// hence the <= in both loops; points outside the image are skipped, and an empty area gives false.
bool hasColour(const QImage &image, const QRect &area, const QColor &colour)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.valid(x, y) && image.pixelColor(x, y) == colour)
                return true;
    return false;
}

class KitStylesRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        // The engine returns at once when the name is already the current one, so this costs a
        // reload only after a test that ended on another theme.
        setCurrentTheme(QStringLiteral("Default"));
    }
    void TearDown() override
    {
        setCurrentTheme(QStringLiteral("Default"));
        // With no factory registered getStyle returns null, so a later test cannot receive a style
        // through a factory that this one set up.
        for (StyleType t : {FramelessWindowStyle, SpinBoxStyle, SliderStyle, ScrollStyle})
            registStyleFactory(t, nullptr);
        // The engine deletes replaced styles from a queued call; running the events here lets that
        // happen before the next test starts.
        QCoreApplication::processEvents();
    }
};

TEST_F(KitStylesRender, WithoutLookValuesTheBuiltInValuesHold)
{
    // No theme files at all, not even the shipped theme a missing one falls back to.
    QTemporaryDir bare;
    // The folder is overridden before the theme changes, because both the theme's ini and the
    // "Default" one it falls back to are looked up below it during the change.
    setExePathOverride(bare.path());
    setCurrentTheme(QStringLiteral("NoSuchTheme"));
    // The normal folder can return at once: the engine has opened its settings by now and derives
    // later paths from them, not from the program folder.
    kitfixturethemes::use();
    KorvanSpinBoxStyle spin;
    QSpinBox box;
    spin.polish(&box);
    EXPECT_EQ(box.font().pixelSize(), 12);
    EXPECT_FALSE(spin.isError());

    // The handle is 10 x 18 from the base's handle corner (5, 0): the add page ends at
    // x = 5 + 10 / 2 and the rows sit at y = 18 / 2 - 2 .. 18 / 2.
    KorvanSliderStyle slider;
    // Only the corner of the handle's rectangle counts here: its size of 4 x 4 gives way to the
    // look values' 10 x 18. A QProxyStyle owns the base it is given, so nothing deletes it here.
    slider.setBaseStyle(new FixedSliderBase(QRect(0, 0, 40, 30), QRect(5, 0, 4, 4)));
    const QImage image = drawSlider(slider, Qt::Horizontal, QSlider::NoTicks, QSize(40, 30));
    EXPECT_EQ(image.pixelColor(10, 7), QColor("#4F8DD6"));
    EXPECT_EQ(image.pixelColor(11, 7), QColor("#CACACA"));
    EXPECT_EQ(image.pixelColor(10, 8), QColor("#62A2ED"));
    EXPECT_EQ(image.pixelColor(11, 9), QColor("#FCFCFC"));
    // Row 6 lies just above the groove's first row, 7, and must stay white.
    EXPECT_EQ(image.pixelColor(10, 6), QColor(Qt::white));
    // The base's groove covers columns 0 to 39, but the drawn one ends at 38.
    EXPECT_EQ(image.pixelColor(38, 7), QColor("#CACACA"));
    EXPECT_EQ(image.pixelColor(39, 7), QColor(Qt::white));
}

// Sizes out of range are clamped, wrong types and climbing icon paths fall back.
TEST_F(KitStylesRender, HandEditedLookValuesStayInBounds)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder has the layout the engine builds from a theme's name: res/Theme_Odd/Odd.ini, with
    // the look files under Ini.
    const QString folder = dir.path() + QStringLiteral("/res/Theme_Odd");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ini")));
    // ASSERT_TRUE returns from the lambda only, not from the test. The file is closed when the
    // lambda ends, so its bytes are on disk before the engine reads them.
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    // QSettings shows keys of [General] without a group prefix, which is the form the engine
    // matches with class names; each value names a file in the Ini folder.
    write(folder + QStringLiteral("/Odd.ini"), "[General]\nKorvanSpinBoxStyle=Spin\nKorvanSliderStyle=Slider\n");
    write(folder + QStringLiteral("/Ini/Spin"), "[KorvanSpinBox]\nfontSize=-5\nspinBoxUpIcon=../../up.png\n");
    write(folder + QStringLiteral("/Ini/Slider"), "[KorvanSliderStyle]\nHandleiconWidth=100000\nHandleiconHeight=abc\n");
    setExePathOverride(dir.path());
    setCurrentTheme(QStringLiteral("Odd"));
    KorvanSpinBoxStyle spin;
    QSpinBox box;
    spin.polish(&box);
    // The negative font size ends at the lower bound of 1.
    EXPECT_EQ(box.font().pixelSize(), 1);
    // A handle 512 wide from x = 0: the add page reaches x = 256; the height stays 18.
    KorvanSliderStyle slider;
    slider.setBaseStyle(new FixedSliderBase(QRect(0, 0, 600, 30), QRect(0, 0, 4, 4)));
    const QImage image = drawSlider(slider, Qt::Horizontal, QSlider::NoTicks, QSize(600, 30));
    // The width is cut from 100000 to 512, and 0 + 512 / 2 = 256. Row 7 is 18 / 2 - 2, so these
    // pixels also show that the unreadable height "abc" fell back to 18.
    EXPECT_EQ(image.pixelColor(256, 7), QColor("#4F8DD6"));
    EXPECT_EQ(image.pixelColor(257, 7), QColor("#CACACA"));
    // This must come before TearDown, which returns to "Default" and has to find that theme in the
    // fixture folder.
    kitfixturethemes::use();
}

// The frameless style: the fixture's values, nothing without a file, clamps for hostile values,
// and the hand-over of its settings on a theme change.
TEST_F(KitStylesRender, FramelessLookValues)
{
    KVNCustomWidgetStyle fixture;
    EXPECT_EQ(fixture.pixelMetric(QStyle::PM_TitleBarHeight), 30);
    EXPECT_EQ(fixture.shadowWidth(), 5);
    EXPECT_EQ(fixture.borderWidth(), 1);
    EXPECT_EQ(fixture.titleParts(), QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarMinButton | QStyle::SC_TitleBarMaxButton
                                        | QStyle::SC_TitleBarCloseButton | QStyle::SC_TitleBarNormalButton);
    EXPECT_FALSE(fixture.standardIcon(QStyle::SP_TitleBarCloseButton).pixmap(20, 20).isNull());

    fixture.setMoveResizeEnabled(false);
    fixture.setWindowFlags(nullptr, Qt::WindowCloseButtonHint);
    KVNCustomWidgetStyle fresh;
    // The same call that the engine makes through the meta-object on a theme change: the fresh
    // style takes over what the owner had set on the replaced one.
    fresh.propertyCopy(&fixture);
    EXPECT_FALSE(fresh.moveResizeEnabled());
    EXPECT_EQ(fresh.windowFlags(), Qt::WindowFlags(Qt::WindowCloseButtonHint));
    // The copied window flags name only the close button, so the minimize, maximize and normal
    // buttons drop out although the theme offers them.
    EXPECT_EQ(fresh.titleParts(), QStyle::SC_TitleBarLabel | QStyle::SC_TitleBarCloseButton);

    QTemporaryDir noFiles;
    setExePathOverride(noFiles.path());
    setCurrentTheme(QStringLiteral("NoSuchTheme"));
    kitfixturethemes::use();
    // Without an ini file this style has no built-in sizes to show: the title height and the parts
    // are 0 and the icons are null, unlike the spin box and slider above.
    KVNCustomWidgetStyle bare;
    EXPECT_EQ(bare.pixelMetric(QStyle::PM_TitleBarHeight), 0);
    EXPECT_EQ(bare.titleParts(), 0);
    EXPECT_TRUE(bare.standardIcon(QStyle::SP_TitleBarMinButton).isNull());

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + QStringLiteral("/res/Theme_Hostile");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Ini")));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(folder + QStringLiteral("/Hostile.ini"), "[General]\nKVNCustomWidgetStyle=Frame\n");
    write(folder + QStringLiteral("/Ini/Frame"),
          "[KVNCustomWidgetStyle]\nTitleHeight=99999999999\nShadowWidth=abc\nBordWidth=-4\nSystemButtonWidth=-20\n"
          "HasTitle=true\nHasCloseButton=true\nCloseIcon=../../etc/passwd\nTitleBarButtonToButtonDistance=-7\n");
    setExePathOverride(dir.path());
    setCurrentTheme(QStringLiteral("Hostile"));
    KVNCustomWidgetStyle hostile;
    kitfixturethemes::use();
    // The value in the file does not fit an int and ends at the upper limit of 200.
    EXPECT_EQ(hostile.pixelMetric(QStyle::PM_TitleBarHeight), 200);
    // Text that is no number gives 0 here, and the negative border width below is raised to 0 as
    // well.
    EXPECT_EQ(hostile.shadowWidth(), 0);
    EXPECT_EQ(hostile.borderWidth(), 0);
    // The icon path climbs out of its folder, so it yields no icon.
    EXPECT_TRUE(hostile.standardIcon(QStyle::SP_TitleBarCloseButton).isNull());
    QStyleOptionTitleBar option;
    option.rect = QRect(0, 0, 100, 30);
    option.subControls = QStyle::SubControls(hostile.titleParts());
    option.titleBarFlags = Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
    // The file's button width of -20 must come out as an empty rectangle, not as one with a
    // negative width.
    EXPECT_EQ(hostile.subControlRect(QStyle::CC_TitleBar, &option, QStyle::SC_TitleBarCloseButton).width(), 0);
    QImage image = blank(100, 30);
    // Declared after the image, so it is destroyed first: a painter must end before its paint
    // device goes.
    QPainter painter(&image);
    // No pixel is compared; the call has to get through a null icon and an empty button.
    hostile.drawComplexControl(QStyle::CC_TitleBar, &option, &painter);
}

TEST_F(KitStylesRender, SpinBoxFrameAndButtons)
{
    KorvanSpinBoxStyle style; // the fixture theme's look values and icons
    const QStyle::State on = QStyle::State_Enabled;
    // The error colour must win over the focus colour, and it must show without focus too.
    const struct {
        const char *name;
        bool error;
        QStyle::State state;
        QColor border;
    } frames[] = {
        {"error with focus", true, on | QStyle::State_HasFocus, QColor("#dc3030")},
        {"focus", false, on | QStyle::State_HasFocus, QColor("#668dda")},
        {"plain", false, on, QColor("#d6d5da")},
        {"error without focus", true, on, QColor("#dc3030")},
    };
    for (const auto &f : frames) {
        style.setIsError(f.error);
        const QImage image = drawSpin(style, spinOption(f.state, QAbstractSpinBox::StepUpEnabled));
        // Points halfway down the left edge and halfway along the top edge of the 80 x 24 box,
        // away from the corners.
        EXPECT_EQ(image.pixelColor(0, 12), f.border) << f.name;
        EXPECT_EQ(image.pixelColor(40, 0), f.border) << f.name;
    }
    style.setIsError(false);

    QStyleOptionSpinBox hover = spinOption(on | QStyle::State_MouseOver,
                                           QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled);
    // Only the up button counts as under the mouse, though stepping is enabled both ways.
    hover.activeSubControls = QStyle::SC_SpinBoxUp;
    QStyleOptionSpinBox probe(hover);
    // The state is cleared on a copy, so the button's rectangle is asked for without hover or
    // focus while the option to be drawn keeps its own.
    probe.state = QStyle::State_None;
    const QRect up = style.subControlRect(QStyle::CC_SpinBox, &probe, QStyle::SC_SpinBoxUp, nullptr);
    // An assertion that ends the test, because the pixel checks below sample inside this
    // rectangle.
    ASSERT_GE(up.width(), 9);
    // One pixel in from the corner, where the button's fill shows and not its icon.
    const QPoint inside = up.topLeft() + QPoint(1, 1);
    const QColor hoverFill("#cde5fd"), iconInk("#434343");
    EXPECT_EQ(drawSpin(style, hover).pixelColor(inside), hoverFill);
    // The mouse-over state stays set, so the pressed fill has to take precedence over the hover
    // fill.
    hover.state |= QStyle::State_Sunken;
    EXPECT_EQ(drawSpin(style, hover).pixelColor(inside), QColor("#99C3eb"));
    // Stepping up disabled: no fill, but the icon still drawn.
    hover.state &= ~QStyle::State_Sunken;
    hover.stepEnabled = QAbstractSpinBox::StepDownEnabled;
    const QImage disabledUp = drawSpin(style, hover);
    EXPECT_NE(disabledUp.pixelColor(inside), hoverFill);
    // The single pixel above could differ by chance of position, so the whole button is searched
    // for the hover fill.
    EXPECT_FALSE(hasColour(disabledUp, up, hoverFill));
    EXPECT_TRUE(hasColour(disabledUp, up, iconInk));
    // Options of another kind draw nothing.
    QStyleOptionComplex other;
    other.rect = QRect(0, 0, 80, 24);
    QImage untouched = blank(80, 24);
    {
        // The inner block ends the painter before the image is compared.
        QPainter painter(&untouched);
        style.drawComplexControl(QStyle::CC_SpinBox, &other, &painter);
    }
    EXPECT_EQ(untouched, blank(80, 24));
}

TEST_F(KitStylesRender, SliderTicks)
{
    KorvanSliderStyle style;
    const QColor scale("#BEBEBE");
    // Horizontal, ticks below: rows from the handle's bottom + 4 to bottom + 6 + 6.
    for (int grooveWidth : {5, 6, 20, 21}) {
        // The handle spans rows 0 to 17, which puts the tick rows at 21 to 29; the loop below
        // samples row 22. Each pass replaces the base style and with it the groove's width.
        style.setBaseStyle(new FixedSliderBase(QRect(0, 0, grooveWidth, 4), QRect(0, 0, 10, 18)));
        const QImage image = drawSlider(style, Qt::Horizontal, QSlider::TicksBelow, QSize(40, 40));
        std::set<int> columns;
        for (int x = 0; x < 40; ++x)
            if (image.pixelColor(x, 17 + 5) == scale)
                columns.insert(x);
        // Ticks start at x = 6 and repeat every 14 pixels up to and including the groove's width:
        // 5 gives none, 6 gives {6}, and 20 and 21 give {6, 20}, since the next would be 34.
        const std::set<int> want = grooveWidth < 6 ? std::set<int>{} : grooveWidth < 20 ? std::set<int>{6}
                                                                                         : std::set<int>{6, 20};
        EXPECT_EQ(columns, want) << "groove width " << grooveWidth;
    }
    // Vertical, ticks left: from the groove's height down in steps of 14.
    style.setBaseStyle(new FixedSliderBase(QRect(20, 0, 4, 30), QRect(10, 0, 18, 10)));
    // The handle begins at x = 10, so column 5 crosses the ticks on its left.
    const QImage image = drawSlider(style, Qt::Vertical, QSlider::TicksLeft, QSize(40, 40));
    std::set<int> rows;
    for (int y = 0; y < 40; ++y)
        if (image.pixelColor(5, y) == scale)
            rows.insert(y);
    // Counted up from the groove's height of 30: 30, 16, 2; the next would be -12, outside the
    // image.
    EXPECT_EQ(rows, (std::set<int>{2, 16, 30}));
    // The tick offset metric.
    QStyleOptionSlider option;
    option.rect = QRect(0, 0, 100, 40);
    option.orientation = Qt::Horizontal;
    const struct {
        QSlider::TickPosition ticks;
        int offset;
    } metrics[] = {{QSlider::TicksBothSides, 11}, {QSlider::TicksAbove, 22}, {QSlider::TicksBelow, 6}};
    // A thickness of 18 in a height of 40 leaves 22 for ticks above, and half of that, 11, with
    // ticks on both sides.
    for (const auto &m : metrics) {
        option.tickPosition = m.ticks;
        EXPECT_EQ(style.pixelMetric(QStyle::PM_SliderTickmarkOffset, &option), m.offset);
    }
    // An option that is no slider option gives 0.
    QStyleOption plain;
    EXPECT_EQ(style.pixelMetric(QStyle::PM_SliderTickmarkOffset, &plain), 0);
}

TEST_F(KitStylesRender, ThemeChangeHandsOverTheErrorFlag)
{
    initRegistStyleFactory();
    initRegistStyleFactory(); // the second set replaces the first
    QSpinBox spin;
    QSlider slider;
    QWidget list;
    // Asking with a widget also records it in the engine, which then replaces the style on a theme
    // change and releases the old one; the test must not delete it.
    auto *spinStyle = qobject_cast<KorvanSpinBoxStyle *>(getStyle(SpinBoxStyle, &spin));
    ASSERT_NE(spinStyle, nullptr);
    spinStyle->setIsError(true);
    // The engine only hands the style out at first; installing it is the caller's part.
    spin.setStyle(spinStyle);
    slider.setStyle(getStyle(SliderStyle, &slider));
    QStyle *scroll = getStyle(ScrollStyle, &list);
    ASSERT_NE(scroll, nullptr);
    EXPECT_STREQ(scroll->metaObject()->className(), "KWBScrollStyle");
    // The class is compiled with KVNScrollStyle as its base, but its header shows QProxyStyle to
    // moc; this pins the name that the meta-object reports.
    EXPECT_STREQ(scroll->metaObject()->superClass()->className(), "QProxyStyle");
    EXPECT_EQ(static_cast<KWBScrollStyle *>(scroll)->handleColor(), QColor("#668dda"));
    list.setStyle(scroll);

    // Restyling happens inside this call, so the widgets carry their new styles as soon as it
    // returns.
    setCurrentTheme(QStringLiteral("Blue"));
    auto *blueSpin = qobject_cast<KorvanSpinBoxStyle *>(spin.style());
    ASSERT_NE(blueSpin, nullptr);
    // The old style is deleted only from the event loop and still exists here, so the new one
    // cannot have been given the same address.
    EXPECT_NE(blueSpin, spinStyle);
    // The flag was set on the old style and reaches the new one through propertyCopy.
    EXPECT_TRUE(blueSpin->isError());
    EXPECT_NE(qobject_cast<KorvanSliderStyle *>(slider.style()), nullptr);
    auto *blueScroll = qobject_cast<KWBScrollStyle *>(list.style());
    ASSERT_NE(blueScroll, nullptr);
    EXPECT_EQ(blueScroll->handleColor(), QColor("#1f4e9c"));
    // The Blue look values reach the new spin-box style: its focus border.
    const QImage image = drawSpin(*blueSpin, spinOption(QStyle::State_Enabled | QStyle::State_HasFocus, {}));
    EXPECT_EQ(image.pixelColor(0, 12), QColor("#dc3030")); // the error flag still wins
    blueSpin->setIsError(false);
    EXPECT_EQ(drawSpin(*blueSpin, spinOption(QStyle::State_Enabled | QStyle::State_HasFocus, {})).pixelColor(0, 12),
              QColor("#1f4e9c"));
}

// A shadow image with 10-pixel red bands around a green centre.
QPixmap bandedShadow()
{
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The temporary painter ends with this statement, so the image is free for the conversion
    // below. The green square covers pixels 10 to 29 in both directions.
    QPainter(&image).fillRect(10, 10, 20, 20, Qt::green);
    return QPixmap::fromImage(image);
}

QImage grabWith(QWidget &widget, KorvanCustomWidgetShadow *effect)
{
    // The widget takes ownership of the effect and deletes the one it had; null just removes it.
    widget.setGraphicsEffect(effect);
    // One common format, so that whole images can be compared with ==.
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST_F(KitStylesRender, ShadowNinePatch)
{
    QWidget widget;
    widget.resize(200, 100);
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::blue);
    widget.setPalette(palette);
    const QImage plain = grabWith(widget, nullptr);

    auto *none = new KorvanCustomWidgetShadow;
    QPixmap shadow = bandedShadow();
    none->setPixmap(shadow);
    // A pixmap without an offset must leave the widget's picture unchanged.
    EXPECT_EQ(grabWith(widget, none), plain);

    auto *cleared = new KorvanCustomWidgetShadow;
    // One negative side clears all four, not only itself.
    cleared->setOffset(10, 10, -1, 10);
    EXPECT_EQ(cleared->offset(), QMargins());
    // This effect was never given to a widget, so the test still owns it.
    delete cleared;

    auto *effect = new KorvanCustomWidgetShadow;
    effect->setPixmap(shadow);
    effect->setOffset(10, 10, 10, 10);
    QMargins margins(10, 10, 10, 10);
    effect->setShadowPixmapMargins(margins);
    const QImage banded = grabWith(widget, effect);
    // In the 200 x 100 widget the bands take columns 0 to 9 and 190 to 199 and rows 0 to 9 and 90
    // to 99. The points (11, 11) and (188, 88) lie just inside them and must stay blue: the
    // image's green centre is not painted.
    const struct {
        QPoint at;
        QColor colour;
    } pixels[] = {
        {{100, 50}, Qt::blue}, {{11, 11}, Qt::blue}, {{188, 88}, Qt::blue}, // centre untouched
        {{5, 50}, Qt::red},    {{195, 50}, Qt::red}, {{100, 5}, Qt::red},   {{100, 95}, Qt::red},
        {{2, 2}, Qt::red},     {{197, 97}, Qt::red},
    };
    for (const auto &p : pixels)
        EXPECT_EQ(banded.pixelColor(p.at), p.colour) << p.at.x() << "," << p.at.y();

    // As wide as the image: the top and bottom bands only.
    widget.resize(40, 100);
    const QImage narrow = widget.grab().toImage();
    // Columns 5 and 34 would lie in the side bands, which are left out at this width.
    EXPECT_EQ(narrow.pixelColor(5, 50), QColor(Qt::blue));
    EXPECT_EQ(narrow.pixelColor(34, 50), QColor(Qt::blue));
    EXPECT_EQ(narrow.pixelColor(20, 5), QColor(Qt::red));
    EXPECT_EQ(narrow.pixelColor(20, 95), QColor(Qt::red));

    // Margins all 0: the whole image over the whole widget.
    QMargins zero;
    // Only the pixmap's margins become 0; the offset of 10 stays, so the effect still draws.
    effect->setShadowPixmapMargins(zero);
    widget.resize(200, 100);
    const QImage stretched = widget.grab().toImage();
    // The image is stretched 5 times across and 2.5 times down, so the red bands become 50 wide
    // and 25 high: (100, 50) falls in the green and (5, 50) in the red.
    EXPECT_EQ(stretched.pixelColor(100, 50), QColor(Qt::green));
    EXPECT_EQ(stretched.pixelColor(5, 50), QColor(Qt::red));
}

// A child widget's shadow lands on the child, wherever it sits in its window.
TEST_F(KitStylesRender, ShadowOfAChildWidget)
{
    QWidget window;
    window.resize(300, 200);
    auto *child = new QWidget(&window);
    // The child starts at (50, 40), away from the window's origin, so a shadow placed in the wrong
    // coordinates would show.
    child->setGeometry(50, 40, 200, 100);
    child->setAutoFillBackground(true);
    QPalette palette = child->palette();
    palette.setColor(QPalette::Window, Qt::blue);
    child->setPalette(palette);
    auto *effect = new KorvanCustomWidgetShadow;
    QPixmap shadow = bandedShadow();
    effect->setPixmap(shadow);
    effect->setOffset(10, 10, 10, 10);
    QMargins margins(10, 10, 10, 10);
    effect->setShadowPixmapMargins(margins);
    child->setGraphicsEffect(effect);
    const QImage image = window.grab().toImage();
    // In the child's own coordinates the three points are (5, 50), (100, 50) and (195, 50): left
    // band, centre and right band.
    EXPECT_EQ(image.pixelColor(55, 90), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(150, 90), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(245, 90), QColor(Qt::red));
    // A shadow drawn from the window's origin would turn this point red.
    EXPECT_NE(image.pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(KitStylesRender, RoundedPaths)
{
    const QRect rect(0, 0, 100, 40);
    const QPainterPath top = getTopRoundedRect(rect, 10);
    const QPainterPath bottom = getBottomRoundedRect(rect, 10);
    // Corners cut on one side only; the path closes one pixel beyond the right and bottom.
    EXPECT_FALSE(top.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(top.contains(QPointF(0.5, 39.5)));
    EXPECT_TRUE(top.contains(QPointF(99.5, 39.5)));
    EXPECT_FALSE(top.contains(QPointF(99.5, 0.5)));
    EXPECT_TRUE(bottom.contains(QPointF(0.5, 0.5)));
    EXPECT_FALSE(bottom.contains(QPointF(0.5, 39.5)));
    EXPECT_FALSE(bottom.contains(QPointF(99.5, 39.5)));
    // The path spans the full 100 x 40, although QRect's right() and bottom() are 99 and 39.
    EXPECT_EQ(top.boundingRect(), QRectF(0, 0, 100, 40));
}

} // namespace kitstyles_test
