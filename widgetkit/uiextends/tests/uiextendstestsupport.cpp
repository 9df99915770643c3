#include "uiextendstestsupport.h"
#include "../../tests/kitfixturethemes.h"

#include "styles/kvnbasestyle.h"
#include "themeengine/kvnthemeengine.h"
#include "kvncommon/kvncommonfuncs.h"
#include "ktestsupport.h"

#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWidget>

namespace uiextendstestsupport {

QApplication &app()
{
    static QApplication *instance = [] {
        QApplication *made = &ktest::application<QApplication>("uiextends_tests");
        initRegistStyleFactory();
        setCurrentTheme(QStringLiteral("Blue"));
        return made;
    }();
    return *instance;
}

struct ScratchTheme::Data {
    QTemporaryDir folder;
    QString previous;
};

ScratchTheme::ScratchTheme(const QList<QPair<QString, QString>> &files)
    : d(new Data)
{
    app();
    static int serial = 0;
    const QString name = QStringLiteral("Scratch%1").arg(++serial);
    const QString theme = d->folder.path() + QStringLiteral("/res/Theme_") + name;
    QDir().mkpath(theme + QStringLiteral("/Ini"));
    QDir().mkpath(theme + QStringLiteral("/Qss"));
    QString index = QStringLiteral("[General]\n");
    for (const auto &file : files) {
        index += file.first + QLatin1Char('=') + file.first + QLatin1Char('\n');
        QFile out(theme + QStringLiteral("/Ini/") + file.first);
        out.open(QIODevice::WriteOnly);
        out.write(file.second.toUtf8());
        // The same text serves as the class's sheet.
        QFile sheet(theme + QStringLiteral("/Qss/") + file.first);
        sheet.open(QIODevice::WriteOnly);
        sheet.write(file.second.toUtf8());
    }
    QFile ini(theme + QLatin1Char('/') + name + QStringLiteral(".ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write(index.toUtf8());
    ini.close();
    d->previous = static_cast<CKVNThemeEngine *>(KVNThemeEngine())->currentTheme();
    setExePathOverride(d->folder.path());
    setCurrentTheme(name);
}

ScratchTheme::~ScratchTheme()
{
    kitfixturethemes::use();
    setCurrentTheme(d->previous);
}

void sendMouse(QWidget *widget, int type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::Type(type), pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace uiextendstestsupport
