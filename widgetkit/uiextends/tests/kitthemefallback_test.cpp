// The kit out of the box: the Default theme the build puts beside the programs is whole, and a
// frame paints all of its interior with it, with no theme at all and with a theme that lacks
// its colours; the missing theme is said once.
#include "uiextendstestsupport.h"
#include "../../tests/kitfixturethemes.h"

#include "kvncommon/kvncommonfuncs.h"
#include "styles/kvncustomwidgetstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "uiextends/korvanbasicwidgets.h"
#include "uiextends/korvanframe.h"
#include "uiextends/korvanmessagebox.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kitthemefallback_test {

namespace {

CKVNThemeEngine *engine()
{
    return static_cast<CKVNThemeEngine *>(KVNThemeEngine());
}

// Makes the engine read `name` anew from `folder`, and goes back to the fixture themes after.
class ThemeFrom {
public:
    ThemeFrom(const QString &folder, const QString &name) : m_previous(engine()->currentTheme())
    {
        // A theme of the same name is open already from the fixture folder: step off it first.
        if (m_previous == name)
            setCurrentTheme(QStringLiteral("Blue"));
        setExePathOverride(folder);
        setCurrentTheme(name);
    }
    ~ThemeFrom()
    {
        kitfixturethemes::use();
        const QString current = engine()->currentTheme();
        if (current == m_previous)
            setCurrentTheme(current == QLatin1String("Blue") ? QStringLiteral("Default") : QStringLiteral("Blue"));
        setCurrentTheme(m_previous);
    }

private:
    QString m_previous;
};

QString programFolder()
{
    uiextendstestsupport::app();
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

// A frame of the kit with the texts a user reads first.
struct Frame {
    Frame()
    {
        frame.setWindowTitle(QStringLiteral("Units"));
        auto *layout = new QVBoxLayout(&frame);
        check = new KorvanCheckBox(QStringLiteral("Suppress trailing zeros"), &frame);
        radio = new KWBRadioButton(QStringLiteral("Metric"), &frame);
        label = new QLabel(QStringLiteral("Elevation 1,234.5 m"), &frame);
        layout->addWidget(check);
        layout->addWidget(radio);
        layout->addWidget(label);
        frame.resize(320, 200);
        frame.show();
    }
    KorvanFrame frame{nullptr, QString()};
    KorvanCheckBox *check = nullptr;
    KWBRadioButton *radio = nullptr;
    QLabel *label = nullptr;
};

const QColor kClear(255, 0, 255, 0);

// The frame drawn over the clear colour, as the window system would show it.
QImage shot(QWidget &widget, const char *name)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(kClear);
    widget.render(&image);
    const QString dir = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!dir.isEmpty())
        image.save(QDir(dir).filePath(QLatin1String(name)));
    return image;
}

// Inside the shadow, the border and below the title bar.
QRect interiorOf(QWidget &widget)
{
    auto *style = qobject_cast<KVNCustomWidgetStyle *>(widget.style());
    if (!style)
        return widget.rect();
    const int S = style->shadowWidth(), B = style->borderWidth();
    const int T = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &widget);
    return QRect(S + B, S + T, widget.width() - 2 * (S + B), widget.height() - 2 * S - T - B);
}

int pixelsOf(const QImage &image, const QRect &rect, const std::function<bool(QRgb)> &counted)
{
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += counted(image.pixel(x, y)) ? 1 : 0;
    return count;
}

// No pixel of the interior keeps the clear colour, and every text shows against its ground.
void expectPainted(Frame &f, const char *name)
{
    const QImage image = shot(f.frame, name);
    const QRect interior = interiorOf(f.frame);
    ASSERT_FALSE(interior.isEmpty());
    EXPECT_EQ(pixelsOf(image, interior, [](QRgb p) { return p == kClear.rgba(); }), 0) << name;
    for (QWidget *text : {static_cast<QWidget *>(f.check), static_cast<QWidget *>(f.radio), static_cast<QWidget *>(f.label)}) {
        const QRect area(text->mapTo(&f.frame, QPoint(0, 0)), text->size());
        const QRgb ground = image.pixel(area.right(), area.top());
        const int ink = pixelsOf(image, area, [ground](QRgb p) {
            return qAbs(qGray(p) - qGray(ground)) > 80;
        });
        EXPECT_GT(ink, 30) << name << " " << text->metaObject()->className();
    }
}

// The warnings logged while it lives.
class WarningLog {
public:
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::handle)) { lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    static QStringList &lines()
    {
        static QStringList logged;
        return logged;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler m_previous;
};

} // namespace

TEST(KitDefaultThemeShipped, TheThemeBesideTheProgramIsWhole)
{
    uiextendstestsupport::app();
    const QString folder = programFolder() + QStringLiteral("res/Theme_Default/");
    QSettings index(folder + QStringLiteral("Default.ini"), QSettings::IniFormat);
    const QStringList classes = index.childKeys();
    ASSERT_GE(classes.size(), 20) << qPrintable(folder);
    // Every class names a sheet or a look-values file, and every file it names is there.
    const QRegularExpression icon(QStringLiteral(":/Icons/[^\"'() \\t\\r\\n;,%]+\\.png"));
    const QRegularExpression image(QStringLiteral("^res/Theme_Default/[^ ]+\\.png$"));
    int images = 0;
    for (const QString &cls : classes) {
        const QString file = index.value(cls).toString();
        const QString sheet = folder + QStringLiteral("Qss/") + file, values = folder + QStringLiteral("Ini/") + file;
        EXPECT_TRUE(QFile::exists(sheet) || QFile::exists(values)) << qPrintable(cls);
        for (const QString &path : {sheet, values}) {
            QFile text(path);
            if (!text.open(QIODevice::ReadOnly))
                continue;
            const QString content = QString::fromUtf8(text.readAll());
            auto it = icon.globalMatch(content);
            while (it.hasNext()) {
                const QString name = it.next().captured();
                EXPECT_TRUE(QFile::exists(name)) << qPrintable(cls) << " " << qPrintable(name);
            }
            for (const QString &line : content.split(QLatin1Char('\n'))) {
                const QString value = line.section(QLatin1Char('='), 1).trimmed();
                if (image.match(value).hasMatch()) {
                    EXPECT_FALSE(QImage(programFolder() + value).isNull()) << qPrintable(value);
                    ++images;
                }
            }
        }
    }
    // The title-bar buttons and the message box's separator.
    EXPECT_EQ(images, 5);
    // Two files the kit names by path.
    EXPECT_FALSE(QImage(folder + QStringLiteral("Icons/widgetShadow.png")).isNull());
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("KorvanDateTimeEditEx.qss")));
}

TEST(KitDefaultThemeShipped, AFramePaintsItsWholeInteriorAndTitle)
{
    uiextendstestsupport::app();
    WarningLog log;
    ThemeFrom theme(programFolder(), QStringLiteral("Default"));
    EXPECT_EQ(engine()->themeIniPath(), programFolder() + QStringLiteral("res/Theme_Default/Default.ini"));
    EXPECT_EQ(WarningLog::lines(), QStringList());
    Frame f;
    auto *style = qobject_cast<KVNCustomWidgetStyle *>(f.frame.style());
    ASSERT_NE(style, nullptr);
    EXPECT_GT(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &f.frame), 0) << "a title bar to move it by";
    expectPainted(f, "kit-theme-default-frame.png");
}

TEST(KitMissingThemeFallback, FramesTakeThePalettesColoursAndTheThemeIsSaidOnce)
{
    uiextendstestsupport::app();
    WarningLog log;
    QTemporaryDir empty;
    const QString missing = QStringLiteral("Missing%1").arg(QCoreApplication::applicationPid());
    {
        ThemeFrom theme(empty.path(), missing);
        EXPECT_EQ(engine()->themeIniPath(), QString());
        Frame f;
        expectPainted(f, "kit-theme-missing-frame.png");
        const QImage image = shot(f.frame, "kit-theme-missing-frame.png");
        const QColor window = QApplication::palette().color(QPalette::Window);
        EXPECT_EQ(image.pixelColor(interiorOf(f.frame).bottomRight()), window);
        // Going back and forth says nothing new.
        setCurrentTheme(QStringLiteral("Other%1").arg(missing));
        setCurrentTheme(missing);
    }
    EXPECT_EQ(WarningLog::lines().filter(QStringLiteral("\"%1\"").arg(missing)).size(), 1)
        << qPrintable(WarningLog::lines().join(QLatin1Char('\n')));

    // A theme whose frame values lack the colours.
    uiextendstestsupport::ScratchTheme partial({{QStringLiteral("KVNCustomWidgetStyle"),
                                                 QStringLiteral("[KVNCustomWidgetStyle]\nTitleHeight=30\nShadowWidth=5\n"
                                                                "BordWidth=1\nHasTitle=true\nHasCloseButton=true\n"
                                                                "SystemButtonWidth=20\nSystemButtonHeight=20\n")}});
    Frame f;
    expectPainted(f, "kit-theme-uncoloured-frame.png");
}

TEST(KitMissingThemeFallback, ANamedThemeThatCannotBeReadGivesTheShippedOne)
{
    uiextendstestsupport::app();
    WarningLog log;
    const QString missing = QStringLiteral("Absent%1").arg(QCoreApplication::applicationPid());
    {
        ThemeFrom theme(programFolder(), missing);
        EXPECT_EQ(engine()->currentTheme(), missing);
        EXPECT_EQ(engine()->themeIniPath(), programFolder() + QStringLiteral("res/Theme_Default/Default.ini"));
        // A frame and a message box can still be moved by their title and closed.
        Frame f;
        KorvanMessageBox box(KorvanMessageBox::Warning, nullptr);
        box.setText(QStringLiteral("The file cannot be read."));
        box.show();
        for (QWidget *window : {static_cast<QWidget *>(&f.frame), static_cast<QWidget *>(&box)}) {
            auto *style = qobject_cast<KVNCustomWidgetStyle *>(window->style());
            ASSERT_NE(style, nullptr) << window->metaObject()->className();
            EXPECT_GT(style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window), 0) << window->metaObject()->className();
            EXPECT_TRUE(style->titleParts() & QStyle::SC_TitleBarCloseButton) << window->metaObject()->className();
        }
        expectPainted(f, "kit-theme-absent-frame.png");
        shot(box, "kit-theme-absent-box.png");
        setCurrentTheme(QStringLiteral("Default"));
        setCurrentTheme(missing);
    }
    const QStringList said = WarningLog::lines().filter(QStringLiteral("\"%1\"").arg(missing));
    ASSERT_EQ(said.size(), 1) << qPrintable(WarningLog::lines().join(QLatin1Char('\n')));
    EXPECT_TRUE(said.first().contains(QLatin1String("take the theme \"Default\""))) << qPrintable(said.first());
}

} // namespace kitthemefallback_test
