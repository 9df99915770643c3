/*
 * Lays a guide picture over the host windows of a comparison and then marks the guide's first-use
 * file as used. The two public show functions pass showGuide a file name and a way to make the
 * picture source. showGuide checks the shown set and the file, puts one mask on each matching host
 * and spends the file once at the end. A mask takes its picture path from its source, paints it
 * over its whole area and closes on a mouse press.
 */
#include "kmxcomparemask.h"

// The host header needs the comparison window complete.
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"

#include "global/kglobalvars.h"
#include "global/kglobalfuncs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSettings>

#include <functional>

namespace {

// Both texts are seven bytes long, so writing one over the other changes the digit and moves
// nothing behind it.
const QByteArray kFirst = QByteArrayLiteral("first=1");
const QByteArray kUsed = QByteArrayLiteral("first=0");

// The first-use files whose guide this process has shown: one that could not be marked used
// shows no second time.
QSet<QString> g_shownGuides;

QString firstUsePath(const QString &fileName)
{
    return KMXCompareMask::firstUseFolder() + QLatin1Char('/') + fileName;
}

// Writes "first=0" over the first seven characters; the rest of the file stays.
void spendFirstUse(const QString &fileName)
{
    const QString path = firstUsePath(fileName);
    // ReadWrite would create a missing file, so a path that is not a file ends here.
    if (!QFileInfo(path).isFile())
        return;
    // ReadWrite keeps the present content; WriteOnly alone would truncate the file.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return;
    file.seek(0);
    file.write(kUsed);
    file.flush();
    file.close();
}

// Takes a maker instead of a finished source because each mask deletes its own: two matching hosts
// need two sources.
void showGuide(const QString &fileName, const std::function<KMXCompareMaskDataSource *()> &make,
               const QString &compareWinId)
{
    const QString path = firstUsePath(fileName);
    if (g_shownGuides.contains(path) || !KMXCompareMask::isFirstUse(fileName))
        return;
    bool shown = false;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *host = qobject_cast<KMXHXDBMainWidget *>(window);
        if (!host || host->compareWinId() != compareWinId)
            continue;
        auto *mask = new KMXCompareMask(host);
        mask->setDataSource(make());
        // Leaves a margin of six pixels on each side: a host of 800 by 600 gets a mask of 788 by
        // 588 at (6, 6).
        mask->resize(host->width() - 12, host->height() - 12);
        mask->move(6, 6);
        mask->show();
        g_shownGuides.insert(path);
        shown = true;
    }
    // Without a matching host neither the set nor the file is touched, so a later call can still
    // show the guide.
    if (shown)
        spendFirstUse(fileName);
}

} // namespace

QString KMXCompareMaskZBDBDataSource::imagePath()
{
    return QStringLiteral(":/images/Resources/hxdb-fbfx-zbdb.png");
}

QString KMXCompareMaskLZBDataSource::imagePath()
{
    return QStringLiteral(":/images/Resources/hxdb-fbfx-lzb.png");
}

KMXCompareMask::KMXCompareMask(QWidget *host)
    : QWidget(host)
    , m_pHost(host)
{
}

KMXCompareMask::~KMXCompareMask()
{
    delete m_pDataSource;
}

void KMXCompareMask::setDataSource(KMXCompareMaskDataSource *source)
{
    // Setting the same source again must not delete it; its path is just read anew.
    if (source != m_pDataSource)
        delete m_pDataSource;
    m_pDataSource = source;
    m_strImagePath = source ? source->imagePath() : QString();
    update();
}

void KMXCompareMask::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_strImagePath.isEmpty())
        return;
    QPainter painter(this);
    painter.drawPixmap(QRect(0, 0, width(), height()), QPixmap(m_strImagePath));
}

void KMXCompareMask::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // Hides the mask without deleting it; as a child of the host it is deleted with the host.
    close();
}

bool KMXCompareMask::isFirstUse(const QString &fileName)
{
    const QString path = firstUsePath(fileName);
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Byte for byte: a file that starts with a byte-order mark does not say "first=1".
    return file.read(kFirst.size()) == kFirst;
}

void KMXCompareMask::showPriceGuide(const QString &compareWinId)
{
    showGuide(QStringLiteral("firstUse.ini"), [] { return new KMXCompareMaskZBDBDataSource; }, compareWinId);
}

void KMXCompareMask::showQuantityGuide(const QString &compareWinId)
{
    showGuide(QStringLiteral("firstUse1.ini"), [] { return new KMXCompareMaskLZBDataSource; },
              compareWinId);
}

QString KMXCompareMask::firstUseFolder()
{
    QString folder;
    if (!g_strConfigFileName.isEmpty() && QFileInfo(g_strConfigFileName).isFile())
        folder = QSettings(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat).value(QStringLiteral("Compare/FirstUseFolder")).toString();
    return folder.isEmpty() ? g_strAppPath + QStringLiteral("/KMX") : folder;
}


