// Every resource path the report code names resolves to a picture in the report libraries'
// resources, found by the same collection the programs' images are checked with.
#include "krtpreviewtestkit.h"
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

// Resource initialisers are declared at file scope.
static void registerReportImages()
{
    Q_INIT_RESOURCE(krtpreview);
}

namespace krtresources_test {

TEST(KrtResourcesResolve, EveryNamedReportImageIsInTheResources)
{
    krtpreviewtestkit::app();
    registerReportImages();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString list = dir.filePath(QStringLiteral("report-images.tsv"));
    const int rc = QProcess::execute(QStringLiteral(KTB_CMAKE),
                                     {QStringLiteral("-DSOURCE_DIR=" KRT_SOURCE_DIR), "-DOUTPUT=" + list,
                                      QStringLiteral("-DTOPS=report"), "-P", QStringLiteral(KTB_RESOURCE_SCRIPT)});
    ASSERT_EQ(rc, 0);
    QFile in(list);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    QTextStream text(&in);
    QStringList paths;
    while (!text.atEnd()) {
        const QStringList parts = text.readLine().split(QLatin1Char('\t'));
        ASSERT_EQ(parts.size(), 3);
        paths << parts[1];
        QImageReader reader(QLatin1Char(':') + parts[1]);
        const QImage image = reader.read();
        EXPECT_FALSE(image.isNull()) << parts[1].toStdString() << " named in " << parts[2].toStdString() << ": "
                                     << reader.errorString().toStdString();
        if (!image.isNull()) {
            EXPECT_GT(image.width() * image.height(), 1) << parts[1].toStdString();
        }
    }
    // The preview's cursors are among them: the collection reads the report folders.
    EXPECT_TRUE(paths.contains(QStringLiteral("/magnify.png"))) << paths.join(' ').toStdString();
    EXPECT_TRUE(paths.contains(QStringLiteral("/shrink.png")));

    // So are the designer window's icons: every picture its resource list holds is named by
    // the window's code (an .ico among them).
    QFile designerList(QStringLiteral(KRT_SOURCE_DIR "/report/designer/window/krtdesignerwindow.qrc"));
    ASSERT_TRUE(designerList.open(QIODevice::ReadOnly | QIODevice::Text));
    const QString qrc = QString::fromUtf8(designerList.readAll());
    QRegularExpressionMatchIterator alias = QRegularExpression(QStringLiteral("alias=\"([^\"]+)\"")).globalMatch(qrc);
    int icons = 0;
    while (alias.hasNext()) {
        const QString path = QStringLiteral("/resDesigner/") + alias.next().captured(1);
        EXPECT_TRUE(paths.contains(path)) << path.toStdString() << " is listed but named nowhere";
        ++icons;
    }
    EXPECT_GE(icons, 60);
    EXPECT_TRUE(paths.contains(QStringLiteral("/resDesigner/smallreportoption.ico")));
}

} // namespace krtresources_test
