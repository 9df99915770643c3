#include "shell/kshellwindows.h"
#include "ktestsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// Resource initialisers are declared at file scope. The companions register their images in
// their windows' constructors; the notice program shows the advertisement window too.
static void registerAdImages(bool on)
{
    if (on)
        Q_INIT_RESOURCE(kadwindow);
    else
        Q_CLEANUP_RESOURCE(kadwindow);
}

static void registerNoticeImages(bool on)
{
    registerAdImages(on);
    if (on)
        Q_INIT_RESOURCE(kmxnotice);
    else
        Q_CLEANUP_RESOURCE(kmxnotice);
}

namespace resources_test {

struct NamedImage {
    QString area;
    QString path;
    QString source;
};

QVector<NamedImage> readNames(const QString &file)
{
    QVector<NamedImage> names;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
        return names;
    QTextStream text(&in);
    while (!text.atEnd()) {
        const QStringList parts = text.readLine().split(QLatin1Char('\t'));
        if (parts.size() == 3)
            names.push_back({parts[0], parts[1], parts[2]});
    }
    return names;
}

QCoreApplication &app() { return ktest::application<QCoreApplication>("resources_tests"); }

// The list the build collects names the images of the programs' sources, and each is a picture
// in the resources, registered as the programs register them: the companions' by their windows,
// the main program's by its start. (The main program's library registers its images when it is
// loaded, so a companion's name is not told apart from the main program's here.)
TEST(ResourcesEveryNamedImageExists, InTheProgramsResources)
{
    app();
    const QVector<NamedImage> names = readNames(QStringLiteral(KTB_NAMED_IMAGES));
    ASSERT_GT(names.size(), 200) << KTB_NAMED_IMAGES;
    const struct {
        const char *area;
        void (*registerImages)(bool on);
    } areas[] = {
        {"companions/KAdWindow", registerAdImages},
        {"companions/KMXNotice", registerNoticeImages},
        {"main", [](bool on) {
             if (on)
                 kshell::initResources();
         }},
    };
    int checked = 0;
    for (const auto &a : areas) {
        a.registerImages(true);
        for (const NamedImage &n : names) {
            if (n.area != QLatin1String(a.area))
                continue;
            ++checked;
            QImageReader reader(QLatin1Char(':') + n.path);
            const QImage image = reader.read();
            EXPECT_FALSE(image.isNull()) << n.path.toStdString() << " named in " << n.source.toStdString() << ": "
                                         << reader.errorString().toStdString();
            if (!image.isNull())
                EXPECT_GT(image.width() * image.height(), 1) << n.path.toStdString();
        }
        a.registerImages(false);
    }
    // A program the table does not know yet needs its resources listed here.
    EXPECT_EQ(checked, names.size());
}

// The collecting script finds names in every form the code writes them and leaves test folders out.
TEST(ResourcesEveryNamedImageExists, TheListFindsEveryFormOfName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char *file;
        const char *text;
    } sources[] = {
        {"main/a/one.cpp", "s(\"QPushButton{border-image: url(:/images/Resources/next.png);}\");"},
        {"main/a/two.cpp", "{\"save\", \"save.png\", \"save-hover.png\", nullptr}, dir + \"-hove.png\""},
        {"main/a/three.ui", "<normaloff>:/images/Resources/logo.ico</normaloff>"},
        {"main/b/four.cpp", "QPixmap(QStringLiteral(\":/images/Resources/+.png\")); url(:/images/Resources/%1%2.png)"},
        {"main/a/tests/x_test.cpp", "url(:/images/Resources/onlyintests.png)"},
        {"companions/KFoo/foo.cpp", "QPixmap(\":/img/ad.jpg\")"},
        {"platform/p/p.h", "\"Resources/not-a-bare-name.png\""},
    };
    for (const auto &s : sources) {
        const QString path = dir.filePath(QString::fromLatin1(s.file));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(s.text);
    }
    const QString out = dir.filePath(QStringLiteral("names.tsv"));
    const int rc = QProcess::execute(QStringLiteral(KTB_CMAKE), {"-DSOURCE_DIR=" + dir.path(), "-DOUTPUT=" + out, "-P",
                                                                  QStringLiteral(KTB_RESOURCE_SCRIPT)});
    ASSERT_EQ(rc, 0);
    QStringList got;
    for (const NamedImage &n : readNames(out))
        got << n.area + QLatin1Char(' ') + n.path + QLatin1Char(' ') + n.source;
    got.sort();
    const QStringList expected = {
        "companions/KFoo /img/ad.jpg companions/KFoo/foo.cpp",
        "main /images/Resources/+.png main/b/four.cpp",
        "main /images/Resources/logo.ico main/a/three.ui",
        "main /images/Resources/next.png main/a/one.cpp",
        "main /images/Resources/save-hover.png main/a/two.cpp",
        "main /images/Resources/save.png main/a/two.cpp",
    };
    EXPECT_EQ(got, expected) << got.join(QLatin1Char('\n')).toStdString();
}

} // namespace resources_test

namespace resources_test {

// The white picture of an image above its name: a task tile's or a tab's drawing.
QVector<bool> pictureMask(const QImage &image, int height)
{
    QVector<bool> mask;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            mask << (c.alpha() > 128 && c.red() > 200 && c.green() > 200 && c.blue() > 200);
        }
    return mask;
}

double shareDiffering(const QVector<bool> &a, const QVector<bool> &b)
{
    int differ = 0;
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        differ += a[i] != b[i];
    return a.isEmpty() ? 0 : double(differ) / a.size();
}

// Pixels whose colour moved by more than a glance notices.
double shareChanged(const QImage &a, const QImage &b)
{
    int changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
            changed += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green()) + std::abs(p.blue() - q.blue()) > 60;
        }
    return double(changed) / (a.width() * a.height());
}

} // namespace resources_test

// The main window's task tiles and tabs each draw a picture of their own, and their hover or
// chosen forms stand out from their plain ones.
TEST(ResourcesTileAndTabImages, EachDrawsItsOwnPictureAndItsHoverDiffers)
{
    using namespace resources_test;
    app();
    kshell::initResources();
    const struct {
        const char *folder;
        QSize size;
        int pictureHeight;
        QVector<QPair<const char *, const char *>> images;
    } groups[] = {
        {"main/shell/pages/Resources", {130, 160}, 110,
         {{"valuation", "valuation-select"}, {"calculate", "calculate-select"}, {"steel", "stell-select"},
          {"hxdb-dlg", "hxdb-dlg-hover"}, {"ygz", "ygz-select"}}},
        {"main/shell/Resources", {128, 97}, 60,
         {{"object", "object-select"}, {"myobject", "myobject-select"}, {"zhibiaonet", "zhibiaonet-hover"}}},
    };
    for (const auto &g : groups) {
        // What the program shows under the name is the drawn file: another library's image of the
        // same resource path would stand in its place.
        auto load = [&g](const char *name) {
            const QString file = QStringLiteral("/%1.png").arg(QLatin1String(name));
            const QImage shown = QImage(QStringLiteral(":/images/Resources") + file).convertToFormat(QImage::Format_ARGB32);
            const QImage drawn = QImage(QStringLiteral(KTB_SOURCE_DIR "/") + QLatin1String(g.folder) + file)
                                     .convertToFormat(QImage::Format_ARGB32);
            EXPECT_FALSE(drawn.isNull()) << name;
            EXPECT_TRUE(shown == drawn) << name << " in the resources is not the drawn file";
            return shown;
        };
        QVector<QVector<bool>> masks;
        for (const auto &pair : g.images) {
            SCOPED_TRACE(pair.first);
            const QImage plain = load(pair.first), hover = load(pair.second);
            ASSERT_EQ(plain.size(), g.size);
            ASSERT_EQ(hover.size(), g.size);
            EXPECT_GT(shareChanged(plain, hover), 0.3);
            masks << pictureMask(plain, g.pictureHeight);
            const double white = std::count(masks.last().begin(), masks.last().end(), true) / double(masks.last().size());
            EXPECT_GT(white, 0.05) << "a picture is drawn";
        }
        for (int i = 0; i < masks.size(); ++i)
            for (int j = i + 1; j < masks.size(); ++j)
                EXPECT_GT(shareDiffering(masks[i], masks[j]), 0.05) << g.images[i].first << " and " << g.images[j].first;
    }
}

namespace resources_test {

// Every image file the programs ship, by its path under the source tree.
QStringList shippedImages()
{
    QStringList files;
    const QDir root(QStringLiteral(KTB_SOURCE_DIR));
    for (const char *area : {"main", "companions", "platform", "taxreform", "report", "widgetkit"}) {
        QDirIterator it(root.filePath(QLatin1String(area)), {"*.png", "*.jpg", "*.gif", "*.ico", "*.bmp"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = root.relativeFilePath(it.next());
            if (!path.contains(QLatin1String("/tests")))
                files << path;
        }
    }
    files.sort();
    return files;
}

} // namespace resources_test

// Each image shows something, and two files of the same picture stand for one thing: the same name
// (one resource path registered by several libraries) or one of the pairs below. Pictures are
// compared by their pixels, not their bytes: the drawing scripts stamp a time into every file.
// The hover and pressed forms of a button are two roles: a press must show on a hovered button.
TEST(ResourcesImagesOfTheirOwn, NoneIsBlankAndNoTwoRolesShareOnePicture)
{
    using namespace resources_test;
    app();
    // Pairs that share a role: the done mark of two progress steps, the one 指标网 tab under two
    // names, the one grey cross and down arrow.
    const QSet<QString> sameRole = {"cal-11.png|val-ok.png", "val-2.png|val-21.png", "skill.png|zhibiaonet.png",
                                    "skill-select.png|zhibiaonet-hover.png", "mini_close.png|tab_close.png",
                                    "KorvanSpinBoxArrowsDown.png|toolButtonArrow.png"};
    const QStringList files = shippedImages();
    ASSERT_GT(files.size(), 300);
    QHash<QByteArray, QString> byPicture;
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        QFile f(QStringLiteral(KTB_SOURCE_DIR "/") + path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QImage image = QImage::fromData(f.readAll()).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        int visible = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                visible += qAlpha(image.pixel(x, y)) > 64;
        EXPECT_GT(visible, 0) << "a fully transparent picture";
        // Fully transparent pixels count alike whatever colour they carry.
        QByteArray picture = QByteArray::number(image.width()) + 'x' + QByteArray::number(image.height()) + ':';
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                const quint32 v = qAlpha(p) == 0 ? 0u : quint32(p);
                picture.append(reinterpret_cast<const char *>(&v), sizeof v);
            }
        const QString name = QFileInfo(path).fileName();
        const QString seen = byPicture.value(picture);
        if (seen.isEmpty()) {
            byPicture.insert(picture, path);
            continue;
        }
        QStringList pair = {QFileInfo(seen).fileName(), name};
        pair.sort();
        EXPECT_TRUE(pair[0] == pair[1] || sameRole.contains(pair.join(QLatin1Char('|'))))
            << seen.toStdString() << " shows the same picture";
    }
}
