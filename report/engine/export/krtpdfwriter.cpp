#include "krtexport.h"
#include "krterrors.h"
#include "krtpagecontainer.h"
#include "krtpreview.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QUrl>

namespace {

krtexport::PagePainter &painterSlot()
{
    static krtexport::PagePainter painter;
    return painter;
}

QColor rgbOf(uint32_t stored) { return QColor(QRgb(krtexport::qtRgb(stored))); }

void paintGrid(QPainter &p, CKRTPrevMatrix *grid)
{
    std::vector<int> xs(size_t(grid->colCount()) + 1, 0), ys(size_t(grid->rowCount()) + 1, 0);
    int x = grid->left(), y = grid->top();
    for (int c = 1; c < grid->colCount(); ++c) {
        xs[size_t(c)] = x;
        if (grid->colWidths(c) > 0)
            x += grid->colWidths(c) + 1;
    }
    xs[size_t(grid->colCount())] = x;
    for (int r = 1; r < grid->rowCount(); ++r) {
        ys[size_t(r)] = y;
        if (grid->rowHeights(r) > 0)
            y += grid->rowHeights(r) + 1;
    }
    ys[size_t(grid->rowCount())] = y;
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int c = 1; c < grid->colCount(); ++c) {
            if (grid->colWidths(c) <= 0 || grid->rowHeights(r) <= 0)
                continue;
            int l, t, rr, b;
            grid->mergeRect(c, r, l, t, rr, b);
            if (l != c || t != r)
                continue;
            const QRect rect(QPoint(xs[size_t(l)], ys[size_t(t)]), QPoint(xs[size_t(rr) + 1] - 1, ys[size_t(b) + 1] - 1));
            CKRTPrevCell *cell = grid->cellAt(c, r);
            IKRTCellFormat *f = cell->cellFormat();
            p.fillRect(rect, rgbOf(f->backColor()));
            QFont font(f->fontName());
            font.setPixelSize(qMax(1, f->fontSize() * 96 / 72));
            font.setBold(f->fontIsBold());
            font.setItalic(f->fontIsItalic());
            font.setUnderline(f->fontIsUnderLine());
            font.setStrikeOut(f->fontIsStrikeOut());
            p.setFont(font);
            p.setPen(rgbOf(f->fontColor()));
            static const int hflags[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
            static const int vflags[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
            const int h = int(f->horzAlignment()), v = int(f->vertAlignment());
            p.drawText(rect.adjusted(2, 1, -2, -1), (h >= 0 && h < 4 ? hflags[h] : Qt::AlignLeft) | (v >= 0 && v < 4 ? vflags[v] : Qt::AlignVCenter) | Qt::TextWordWrap,
                       cell->value());
            auto line = [&p](int width, QPoint a, QPoint b) {
                if (width <= 0)
                    return;
                p.fillRect(QRect(a, b).adjusted(0, 0, a.x() == b.x() ? width - 1 : 0, a.y() == b.y() ? width - 1 : 0), Qt::black);
            };
            line(f->leftLineWidth(), rect.topLeft(), rect.bottomLeft());
            line(f->topLineWidth(), rect.topLeft(), rect.topRight());
            line(f->rightLineWidth(), rect.topRight() - QPoint(f->rightLineWidth() - 1, 0), rect.bottomRight() - QPoint(f->rightLineWidth() - 1, 0));
            line(f->bottomLineWidth(), rect.bottomLeft() - QPoint(0, f->bottomLineWidth() - 1), rect.bottomRight() - QPoint(0, f->bottomLineWidth() - 1));
        }
}

} // namespace

namespace krtexport {
void setPagePainter(PagePainter painter) { painterSlot() = std::move(painter); }

QImage paintPage(CKRTPageContainer *container, int pageIndex)
{
    if (painterSlot())
        return painterSlot()(container, pageIndex);
    // The paper is a widget: without a widget application only the plain painting is there.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return paintPageStandIn(container, pageIndex);
    QWidget carrier;
    KRTGridBackground background(&carrier);
    CKRTPaper paper(&background, &carrier);
    paper.setFixed100(true);
    paper.setPageContainer(container);
    paper.setPageIndex(pageIndex);
    return paper.grab().toImage();
}

QImage paintPageStandIn(CKRTPageContainer *container, int pageIndex)
{
    CKRTPage *page = container->pageAt(pageIndex);
    int width = page->setting()->paperWidth(), height = page->setting()->paperHeight();
    for (int g = 0; g < page->gridCount(); ++g) {
        CKRTPrevMatrix *grid = page->gridAt(g);
        width = qMax(width, grid->left() + grid->totalSize(0));
        height = qMax(height, grid->top() + grid->totalSize(1));
    }
    QImage image(qBound(1, width, singlePageCap), qBound(1, height, singlePageCap), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    for (int g = 0; g < page->gridCount(); ++g)
        paintGrid(p, page->gridAt(g));
    return image;
}
} // namespace krtexport

CKRTDrawExport::CKRTDrawExport(CKRTPageContainer *container, CKRTExportContext *context)
    : CKRTBaseExport(container, context)
{
}

QImage CKRTDrawExport::paintedPage(int index) { return krtexport::paintPage(m_container, index); }

CKRTPdfWriter::CKRTPdfWriter(CKRTPageContainer *container, CKRTExportContext *context)
    : CKRTDrawExport(container, context)
{
    prepare();
}

bool CKRTPdfWriter::execute()
{
    const QString path = m_context->path();
    m_type = m_context->text(QStringLiteral("type"));
    if (m_type.isEmpty())
        m_type = QStringLiteral("open");
    const QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    if (path.isEmpty() || !QFileInfo(folder).isDir())
        krtError(QString::fromUtf8("指定的文件夹路径不存在！"));
    const bool open = m_type == QLatin1String("open");
    try {
        render(path);
    } catch (...) {
        if (open)
            krtexport::openWithDesktop(path);
        throw;
    }
    if (open)
        krtexport::openWithDesktop(path);
    return true;
}

void CKRTPdfWriter::render(const QString &path)
{
    QPdfWriter writer(path);
    writer.setResolution(96);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    IKRTMetaData *meta = m_container ? m_container->metaData() : nullptr;
    if (meta && meta->pageSetting()->orientation() == poLandscape)
        writer.setPageOrientation(QPageLayout::Landscape);
    else
        writer.setPageOrientation(QPageLayout::Portrait);
    QPainter painter;
    if (!painter.begin(&writer))
        krtErrorFmt(QString::fromUtf8("写入文件[%s]时发生错误！"), path);
    // Lossless, so the page reads as the preview shows it (no JPEG artefacts around lines).
    painter.setRenderHint(QPainter::LosslessImageRendering);
    const int pages = m_container ? m_container->pageCount() : 0;
    const QRect viewport = painter.viewport();
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        const QImage image = paintedPage(i);
        // Each page by its own factor, fitted whole: a page of another size is never cut.
        const double factor = qMin(double(viewport.width()) / image.width(), double(viewport.height()) / image.height());
        painter.save();
        painter.scale(factor, factor);
        painter.drawImage(QPoint(0, 0), image);
        painter.restore();
    }
    if (!painter.end())
        krtErrorFmt(QString::fromUtf8("写入文件[%s]时发生错误！"), path);
}
