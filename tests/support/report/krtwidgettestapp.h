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
    return ktest::application<QApplication>(name, [environment] {
#ifdef KRT_FONTS_CONF
        qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF);
#endif
        for (const auto &variable : environment)
            qputenv(variable.first, variable.second);
    });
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
