// The notice program: shows the update notice or the advertisement when one is due, and ends
// when it closes.
#include "kadwindow.h"
#include "kinstancelock.h"
#include "kmxinstallservice.h"
#include "knoticecounters.h"

#include "kdialoglocale.h"
#include "kqttranslator.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QIcon>

#include <memory>

// Outside any namespace, as the resource initialiser requires.
static void initNoticeResources()
{
    Q_INIT_RESOURCE(kmxnotice);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ktb::installQtTranslator(app);
    ktb::showFileDialogsInTheProgramLocale(app);
    // A window without a title of its own shows the product's.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("科尔万造价罗盘"));
    initNoticeResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxnotice-icon.png")));
    // The form's families are not installed here; the CJK fonts stand in for them.
    QFont::insertSubstitutions(QStringLiteral("微软雅黑"), {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Liberation Sans")});
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Liberation Serif")});

    // Held until the program ends.
    static KInstanceLock guard(QStringLiteral("KMXAd"));
    const knotice::Popup popup = knotice::decide(&guard, knotice::counterFilePath(), knotice::readMainProgramVersion(),
                                                 QDateTime::currentDateTime());
    std::unique_ptr<KMXInstallService> notice;
    switch (popup) {
    case knotice::Popup::None:
        return 0;
    case knotice::Popup::Notice:
        notice = std::make_unique<KMXInstallService>();
        notice->show();
        break;
    case knotice::Popup::Advertisement:
        (new KAdWindow(true))->start();
        break;
    }
    return app.exec();
}
