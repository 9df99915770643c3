// Every resource path the library's sources name resolves in its compiled-in resources, and
// every image it ships is a picture.
#include "core/ygzresources.h"
#include "ygzprojecttestsupport.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace ygzresources_test {

// The ":/..." paths in the library's sources (tests left out), with the file naming each.
QMap<QString, QString> namedPaths()
{
    // Keyed by path, so a path named in several files is checked once and reported with the file
    // visited last.
    QMap<QString, QString> out;
    // A path ends at a quote, bracket, blank, comma or semicolon, so url(:/a.png) in a style sheet
    // gives :/a.png. Excluding the percent sign leaves out patterns such as :/x/%1.png, which name
    // no file until they are filled in.
    const QRegularExpression path(QStringLiteral(R"(:/[^"'() \t\r\n;,%]+\.(png|jpg|jpeg|gif|ico|svg|bmp))"));
    QDirIterator it(QStringLiteral(KTR_SOURCE_DIR), {"*.cpp", "*.h", "*.ui", "*.qss"}, QDir::Files,
                    QDirIterator::Subdirectories);
    const QDir root(QStringLiteral(KTR_SOURCE_DIR));
    while (it.hasNext()) {
        const QString file = it.next();
        // Judged below the library's folder: the checkout's own path may hold "tests/".
        const QString inLibrary = root.relativeFilePath(file);
        // Both tests are needed: a relative path such as tests/a.cpp has no slash before "tests",
        // while core/tests/a.cpp does.
        if (inLibrary.startsWith(QLatin1String("tests/")) || inLibrary.contains(QLatin1String("/tests/")))
            continue;
        QFile source(file);
        if (!source.open(QIODevice::ReadOnly))
            continue;
        auto matches = path.globalMatch(QString::fromUtf8(source.readAll()));
        while (matches.hasNext())
            out.insert(matches.next().captured(0), file);
    }
    return out;
}

TEST(TaxReformResources, EveryNamedPathResolves)
{
    ygzprojecttest::setUpProcess();
    ygzRegisterResources();
    const QMap<QString, QString> named = namedPaths();
    // One path known to be in the sources must be found. Without this, a wrong source folder or a
    // broken pattern would give an empty map and the loop below would pass without checking
    // anything.
    EXPECT_TRUE(named.contains(QStringLiteral(":/images/Resources/transition_ygz_normal.png")));
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        EXPECT_TRUE(QFile::exists(it.key())) << it.key().toStdString() << " named in " << it.value().toStdString();
}

TEST(TaxReformResources, TheTwentyImagesArePictures)
{
    ygzprojecttest::setUpProcess();
    ygzRegisterResources();
    const char *const images[] = {"left-select.png", "startYGZ.png", "startYGZ_Disable.png", "startYGZ_Over.png",
                                  "combobox-hover.png", "combobox-xia.png", "s-top.png", "s-bottom.png",
                                  "s-left.png", "s-right.png", "ygz-select.png", "ygz_back.png",
                                  "ygz-result.jpg", "ygz-info.png", "title_ygz.png", "transition_ygz_normal.png",
                                  "transition_ygz_common.png", "progressbg.png", "result.png", "result-select.png"};
    QSet<QString> shipped;
    // Without the Subdirectories flag this lists the direct entries only, each with its full
    // ":/images/Resources/" prefix, as the lookups below expect.
    QDirIterator it(QStringLiteral(":/images/Resources"));
    while (it.hasNext())
        shipped << it.next();
    // The count and the lookups work together: a missing name fails its lookup, and an extra
    // image, which no lookup would notice, makes the count 21.
    EXPECT_EQ(shipped.size(), 20);
    for (const char *name : images) {
        const QString path = QStringLiteral(":/images/Resources/") + QLatin1String(name);
        EXPECT_TRUE(shipped.contains(path)) << name;
        const QImage image(path);
        // QImage is null when the data cannot be decoded, so this catches a file that is present
        // but damaged.
        EXPECT_FALSE(image.isNull()) << name;
    }
    // Sizes the pages rely on.
    EXPECT_EQ(QImage(QStringLiteral(":/images/Resources/left-select.png")).size(), QSize(180, 30));
    EXPECT_EQ(QImage(QStringLiteral(":/images/Resources/ygz-result.jpg")).size(), QSize(78, 78));
    EXPECT_EQ(QImage(QStringLiteral(":/images/Resources/transition_ygz_common.png")).size(), QSize(440, 130));
    EXPECT_EQ(QImage(QStringLiteral(":/images/Resources/s-top.png")).size(), QSize(15, 15));
}

} // namespace ygzresources_test
