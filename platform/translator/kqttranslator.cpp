/*
 * The default locale is set before the translation is loaded, so it stays changed when loading
 * fails.
 */
#include "kqttranslator.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace ktb {

QString qtTranslationsFolder()
{
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
}

QLocale programLocale() { return QLocale(QLocale::Chinese, QLocale::China); }

bool installQtTranslator(QCoreApplication &app)
{
    QLocale::setDefault(programLocale());
    auto *translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), qtTranslationsFolder())) {
        // Its parent would otherwise keep the empty translator until the application itself is
        // destroyed.
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

} // namespace ktb
