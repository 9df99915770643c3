// Feeds the fuzzer's bytes as a theme: the part before a line "==LOOK==" is the theme ini, the
// rest is both the look-values file and the style sheet it names. The engine's lookups answer
// paths inside the theme's own folders (or nothing), and the spin-box, slider and scroll styles
// read the look values and draw without harm; so do the frameless window style and the kit's
// message box. The progress bar's sheet scanners read the same text, and a tab widget and progress
// bar take it as their sheet; so do a tree view and a table view, which put their own images and
// colours into it.
#include "kvncommon/kvncommonfuncs.h"
#include "styles/kvncustomwidgetstyle.h"
#include "styles/korvansliderstyle.h"
#include "styles/korvanspinboxstyle.h"
#include "styles/kwbscrollstyle.h"
#include "themeengine/kvnthemeengine.h"
#include "uiextends/korvanframe.h"
#include "uiextends/korvanmessagebox.h"
#include "uiextends/korvancustomtrees.h"
#include "uiextends/korvanprogresstabslider.h"
#include "uiextends/kvncustomtableview.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionSlider>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_theme_ini";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        abort();
    file.write(bytes);
}

// A path the engine gives is empty or lies in the theme's folder for its kind.
void checkPath(const QString &path, const QString &folder)
{
    if (path.isEmpty())
        return;
    if (!path.startsWith(folder) || path.contains(QStringLiteral("/../")) || path.endsWith(QStringLiteral("/..")))
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    application();
    static QTemporaryDir dir;
    static int round = 0;
    setExePathOverride(dir.path());
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    const int split = input.indexOf("\n==LOOK==\n");
    const QByteArray themeIni = split < 0 ? input : input.left(split);
    const QByteArray look = split < 0 ? QByteArray() : input.mid(split + 10);
    // Two names in turn, so that every input opens its theme afresh.
    const QString name = (++round % 2) ? QStringLiteral("FuzzA") : QStringLiteral("FuzzB");
    const QString folder = dir.path() + QStringLiteral("/res/Theme_") + name;
    writeFile(folder + QLatin1Char('/') + name + QStringLiteral(".ini"), themeIni);
    writeFile(folder + QStringLiteral("/Ini/Look"), look);
    writeFile(folder + QStringLiteral("/Qss/Look"), look);
    setCurrentTheme(name);

    {
        QLineEdit edit;
        QObject plain;
        for (QObject *object : {static_cast<QObject *>(&edit), &plain}) {
            checkPath(getQssFileName(object), folder + QStringLiteral("/Qss/"));
            checkPath(getIniFilePath(object), folder + QStringLiteral("/Ini/"));
            const QString sheet = getQssString(object);
            if (sheet.size() > 4 * 1024 * 1024)
                abort();
        }
    }

    QImage image(60, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    {
        KorvanSpinBoxStyle spin;
        QStyleOptionSpinBox option;
        option.rect = QRect(0, 0, 60, 24);
        option.frame = true;
        option.subControls = QStyle::SC_All;
        option.state = QStyle::State_Enabled | QStyle::State_MouseOver;
        option.activeSubControls = QStyle::SC_SpinBoxUp;
        option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
        spin.drawComplexControl(QStyle::CC_SpinBox, &option, &painter);
    }
    {
        KorvanSliderStyle slider;
        QStyleOptionSlider option;
        option.rect = QRect(0, 0, 60, 40);
        option.orientation = (round % 4 < 2) ? Qt::Horizontal : Qt::Vertical;
        option.tickPosition = QSlider::TicksBothSides;
        option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
        option.maximum = 100;
        option.sliderPosition = 40;
        slider.drawComplexControl(QStyle::CC_Slider, &option, &painter);
    }
    {
        KWBScrollStyle scroll;
        if (scroll.barWidth() < 4 || scroll.barWidth() > 64)
            abort();
    }
    {
        KVNCustomWidgetStyle frameless;
        QStyleOptionTitleBar option;
        option.rect = QRect(0, 0, 60, 30);
        option.subControls = QStyle::SubControls(frameless.titleParts());
        option.titleBarFlags = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
            | Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
        option.text = QStringLiteral("Title");
        frameless.drawComplexControl(QStyle::CC_TitleBar, &option, &painter);
        if (frameless.pixelMetric(QStyle::PM_TitleBarHeight) > 1000 || frameless.shadowWidth() > 1000)
            abort();
    }
    painter.end();
    {
        const QString text = QString::fromUtf8(look);
        const QString colour = kvnkit::progressBarChunkColour(text, QStringLiteral("#000000"));
        if (colour.size() > text.size() + 7)
            abort();
        kvnkit::progressBarTopMargin(text, 20);
        KorvanProgressBar bar;
        bar.resize(60, 24);
        bar.setValue(100);
        bar.grab();
        KorvanTabWidget tabs;
        tabs.setTabPosition(QTabWidget::West);
        KorvanCustomTreeView tree;
        tree.setIcon(QStringLiteral(":/Icons/branch-open.png"), QStringLiteral(":/Icons/branch-closed.png"));
        tree.setDashLine(true);
        KVNCustomTableView table;
        table.setHeaderSelectedBackColor(QColor(1, 2, 3, 4));
        table.setIsAlternateBackColor(true);
    }
    {
        KWBCustomWidget window;
        window.resize(80, 60);
        const QImage shot = window.grab().toImage();
        if (shot.isNull())
            abort();
        KorvanMessageBox box(QStringLiteral("Title"), QStringLiteral("Text <b>\nmore"), KorvanMessageBox::Warning,
                             nullptr, Yes | No | Cancel, Yes, QStringLiteral("Assist"));
        if (box.width() < 0 || box.width() > 4000)
            abort();
        box.grab();
    }
    setCurrentTheme(QStringLiteral("Default"));
    setExePathOverride(QString());
    return 0;
}
