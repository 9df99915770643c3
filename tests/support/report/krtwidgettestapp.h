#pragma once
// The widget application the report tests run under, and their screenshots.
#include "ktestsupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <QtGlobal>

#include <initializer_list>
#include <utility>

#include <gtest/gtest.h>

namespace krtwidgettestapp {

// The program's one QApplication. One made elsewhere in the program is used as it is; otherwise
// the first call makes it under `name`, with the project's CJK font file (when the program has
// one), the offscreen platform unless the environment names another, and then `environment`
// (name and value pairs, set as given) for what a program needs more.
inline QApplication &app(const char *name,
                         std::initializer_list<std::pair<const char *, const char *>> environment = {})
{
    static QApplication *instance = nullptr;
    if (instance)
        return *instance;
    if (auto *made = qobject_cast<QApplication *>(QCoreApplication::instance()))
        return *(instance = made);
#ifdef KRT_FONTS_CONF
    qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
#endif
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (const auto &variable : environment)
        qputenv(variable.first, variable.second);
    // QApplication keeps argc and argv for its lifetime.
    static int argc = 1;
    static char arg0[64];
    static char *argv[] = {arg0, nullptr};
    qstrncpy(arg0, name, sizeof arg0);
    instance = new QApplication(argc, argv);
    ktest::deleteApplicationAfterTests();
    return *instance;
}

// Saves the image as `name` in $KMX_SHOT_DIR when that is set.
inline void saveShot(const QImage &image, const char *name)
{
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    if (folder.isEmpty())
        return;
    const QString path = QDir(folder).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// Saves a grab of the widget as `name` in $KMX_SHOT_DIR when that is set.
inline void saveShot(QWidget *widget, const char *name)
{
    if (qEnvironmentVariableIsEmpty("KMX_SHOT_DIR"))
        return;
    saveShot(widget->grab().toImage(), name);
}

} // namespace krtwidgettestapp
