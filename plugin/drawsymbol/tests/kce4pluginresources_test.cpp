// Every ":/" resource path the plug-in's sources name resolves in the library's resources.
#include "drawsymbol/drawsymbol.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace kce4pluginresources_test {

TEST(PluginResources, EveryNamedPathResolves)
{
    DrawSymbolStartup();
    // The group leaves the quotes out, so captured(1) is the bare path. At least one character
    // must follow ":/".
    const QRegularExpression quoted(QStringLiteral("\"(:/[^\"]+)\""));
    QSet<QString> paths;
    QDirIterator it(QStringLiteral(KCE4_PLUGIN_SOURCE_DIR), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir root(QStringLiteral(KCE4_PLUGIN_SOURCE_DIR));
    while (it.hasNext()) {
        const QString file = it.next();
        // Judged below the plug-in's folder: the checkout's own path may hold "/tests/".
        const QString inPlugin = root.relativeFilePath(file);
        // Paths that appear only in tests are not collected, so they neither need to resolve nor
        // count towards the minimum below.
        if (inPlugin.startsWith(QLatin1String("tests/")) || inPlugin.contains(QLatin1String("/tests/")))
            continue;
        QFile source(file);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << file.toStdString();
        const QString text = QString::fromUtf8(source.readAll());
        for (auto m = quoted.globalMatch(text); m.hasNext();)
            paths.insert(m.next().captured(1));
    }
    // The set merges repeated names, so this asks for eight different paths. Without it, a wrong
    // source folder or a pattern that matches nothing would leave the loop below empty and the
    // test would pass.
    EXPECT_GE(paths.size(), 8);
    for (const QString &path : paths)
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
}

} // namespace kce4pluginresources_test
