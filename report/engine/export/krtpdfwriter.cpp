#include "krtexport.h"
#include "krterrors.h"
#include "krtpagecontainer.h"
#include "krtpreview.h"
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGlyphRun>
#include <QHash>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <QUrl>

namespace {

krtexport::PagePainter &painterSlot()
{
    static krtexport::PagePainter painter;
    return painter;
}

QColor rgbOf(uint32_t stored) { return QColor(QRgb(krtexport::qtRgb(stored))); }

// Every shown cell of a grid, once for a merged area: its rectangle on the page and the cell.
template <class Visit>
void eachCell(CKRTPrevMatrix *grid, Visit visit)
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
            visit(QRect(QPoint(xs[size_t(l)], ys[size_t(t)]), QPoint(xs[size_t(rr) + 1] - 1, ys[size_t(b) + 1] - 1)), grid->cellAt(c, r));
        }
}

// The cell's text as the paper writes it: its font, and its place in the cell.
void setCellFont(QPainter &p, IKRTCellFormat *f)
{
    QFont font(f->fontName());
    font.setPixelSize(qMax(1, f->fontSize() * 96 / 72));
    font.setBold(f->fontIsBold());
    font.setItalic(f->fontIsItalic());
    font.setUnderline(f->fontIsUnderLine());
    font.setStrikeOut(f->fontIsStrikeOut());
    p.setFont(font);
}

int cellTextFlags(IKRTCellFormat *f)
{
    static const int hflags[] = {Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    static const int vflags[] = {Qt::AlignVCenter, Qt::AlignTop, Qt::AlignBottom, Qt::AlignVCenter};
    const int h = int(f->horzAlignment()), v = int(f->vertAlignment());
    return (h >= 0 && h < 4 ? hflags[h] : Qt::AlignLeft) | (v >= 0 && v < 4 ? vflags[v] : Qt::AlignVCenter) | Qt::TextWordWrap;
}

QRect cellTextRect(const QRect &cell) { return cell.adjusted(2, 1, -2, -1); }

void paintGrid(QPainter &p, CKRTPrevMatrix *grid)
{
    eachCell(grid, [&p](const QRect &rect, CKRTPrevCell *cell) {
        IKRTCellFormat *f = cell->cellFormat();
        p.fillRect(rect, rgbOf(f->backColor()));
        setCellFont(p, f);
        p.setPen(rgbOf(f->fontColor()));
        p.drawText(cellTextRect(rect), cellTextFlags(f), cell->value());
        auto line = [&p](int width, QPoint a, QPoint b) {
            if (width <= 0)
                return;
            p.fillRect(QRect(a, b).adjusted(0, 0, a.x() == b.x() ? width - 1 : 0, a.y() == b.y() ? width - 1 : 0), Qt::black);
        };
        line(f->leftLineWidth(), rect.topLeft(), rect.bottomLeft());
        line(f->topLineWidth(), rect.topLeft(), rect.topRight());
        line(f->rightLineWidth(), rect.topRight() - QPoint(f->rightLineWidth() - 1, 0), rect.bottomRight() - QPoint(f->rightLineWidth() - 1, 0));
        line(f->bottomLineWidth(), rect.bottomLeft() - QPoint(0, f->bottomLineWidth() - 1), rect.bottomRight() - QPoint(0, f->bottomLineWidth() - 1));
    });
}

// The document names each glyph of its texts by a character (its ToUnicode map), and Qt takes the
// lowest code point the font maps to the glyph: a glyph a font shares between an ideograph and a
// radical (工 and ⼯, 页 and ⻚, as the CJK fonts do) reads as the radical, and a search for the
// ideograph finds nothing. This notes what each character drawn will read as and mends the map
// of the written document to read the characters drawn.
class TextReadBack {
public:
    void note(const QFont &font, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80 || c.isSurrogate())
                continue;
            const QString key = font.key() + c;
            if (m_seen.contains(key))
                continue;
            m_seen.insert(key);
            QTextLayout layout(QString(c), font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            const QList<QGlyphRun> runs = layout.glyphRuns();
            if (runs.isEmpty() || runs.first().glyphIndexes().isEmpty())
                continue;
            const QRawFont raw = runs.first().rawFont();
            const quint32 glyph = runs.first().glyphIndexes().first();
            const ushort readAs = lowestCodeOf(raw).value(glyph, 0);
            // Only the radicals and strokes such fonts draw as ideographs: another character read
            // otherwise may be one a font of the document draws as itself.
            const bool radical = (readAs >= 0x2E80 && readAs <= 0x2FDF) || (readAs >= 0x31C0 && readAs <= 0x31EF);
            if (radical && readAs != c.unicode())
                m_readAs.insert(readAs, c.unicode());
        }
    }

    // Every entry of the written maps that names a character read wrongly names the one drawn.
    // Both are four hexadecimal digits: the file keeps its length and its offsets.
    void mend(const QString &path) const
    {
        if (m_readAs.isEmpty())
            return;
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return;
        QByteArray bytes = in.readAll();
        in.close();
        bool changed = false;
        for (int at = bytes.indexOf("beginbfrange"); at >= 0; at = bytes.indexOf("beginbfrange", at)) {
            const int end = bytes.indexOf("endbfrange", at);
            if (end < 0)
                break;
            // Only the lists of single characters: a range's start also counts the glyphs after it.
            for (int open = bytes.indexOf('[', at); open >= 0 && open < end; open = bytes.indexOf('[', open)) {
                const int close = bytes.indexOf(']', open);
                if (close < 0 || close > end)
                    break;
                for (int h = bytes.indexOf('<', open); h >= 0 && h + 5 < close; h = bytes.indexOf('<', h + 1)) {
                    if (bytes.at(h + 5) != '>')
                        continue;
                    bool ok = false;
                    const ushort code = ushort(bytes.mid(h + 1, 4).toUInt(&ok, 16));
                    const auto drawn = m_readAs.constFind(code);
                    if (!ok || drawn == m_readAs.constEnd())
                        continue;
                    bytes.replace(h + 1, 4, QByteArray::number(*drawn, 16).rightJustified(4, '0').toUpper());
                    changed = true;
                }
                open = close;
            }
            at = end;
        }
        if (!changed)
            return;
        QSaveFile out(path);
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
            out.commit();
    }

private:
    // The lowest code point of each glyph of the font, as Qt's map names it.
    const QHash<quint32, ushort> &lowestCodeOf(const QRawFont &raw)
    {
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|') + QString::number(raw.weight());
        auto found = m_lowest.find(key);
        if (found != m_lowest.end())
            return *found;
        QString all;
        QVector<ushort> codes;
        for (uint uc = 1; uc < 0x10000; ++uc) {
            if (QChar::isSurrogate(uc))
                continue;
            all += QChar(ushort(uc));
            codes.append(ushort(uc));
        }
        const QVector<quint32> glyphs = raw.glyphIndexesForString(all);
        QHash<quint32, ushort> lowest;
        for (int i = 0; i < glyphs.size() && i < codes.size(); ++i)
            if (glyphs.at(i) != 0 && !lowest.contains(glyphs.at(i)))
                lowest.insert(glyphs.at(i), codes.at(i));
        return *m_lowest.insert(key, lowest);
    }

    QHash<QString, QHash<quint32, ushort>> m_lowest;
    QMap<ushort, ushort> m_readAs;
    QSet<QString> m_seen;
};

// The page's texts over its picture, in their cells, unseen: the document can be searched and
// its texts copied, while what it shows stays the picture of the paper.
void drawTextLayer(QPainter &p, CKRTPage *page, TextReadBack &readBack)
{
    if (!page)
        return;
    p.setPen(QColor(0, 0, 0, 0));
    for (int g = 0; g < page->gridCount(); ++g)
        eachCell(page->gridAt(g), [&p, &readBack](const QRect &rect, CKRTPrevCell *cell) {
            const int type = int(cell->dataType());
            if (type == rdtImage || type == rdtVectorGraphic || type == rdtChart)
                return;
            const QString text = cell->value();
            if (text.trimmed().isEmpty())
                return;
            IKRTCellFormat *f = cell->cellFormat();
            setCellFont(p, f);
            // A glyph shaping puts in the place of a character's own (a figure after a letter, in
            // some CJK fonts) has no character in the document's map and reads as nothing: the
            // unseen layer takes each character's own glyph.
            QFont font = p.font();
            font.setStyleStrategy(QFont::PreferNoShaping);
            p.setFont(font);
            readBack.note(p.font(), text);
            p.drawText(cellTextRect(rect), cellTextFlags(f), text);
        });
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
    TextReadBack readBack;
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            writer.newPage();
        const QImage image = paintedPage(i);
        // Each page by its own factor, fitted whole: a page of another size is never cut.
        const double factor = qMin(double(viewport.width()) / image.width(), double(viewport.height()) / image.height());
        painter.save();
        painter.scale(factor, factor);
        painter.drawImage(QPoint(0, 0), image);
        drawTextLayer(painter, m_container->pageAt(i), readBack);
        painter.restore();
    }
    if (!painter.end())
        krtErrorFmt(QString::fromUtf8("写入文件[%s]时发生错误！"), path);
    readBack.mend(path);
}
