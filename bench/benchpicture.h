// What a painted table frame shows, read from its picture: each cell's text as ink (the pixels
// darker than mid grey), against the cell's text drawn alone in the view's font, black on white.
// The benchmarks of the table views hold their frames to this, so that a view that paints
// another text, or none, fails however its model answers.
#pragma once
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTableView>

#include <algorithm>
#include <climits>
#include <string>

namespace benchpicture {

// Whether a pixel is ink: darker than mid grey over white (a pixel the view left transparent is
// white paper).
inline bool inked(const QImage &image, int x, int y)
{
    const QRgb p = image.pixel(x, y);
    const int a = qAlpha(p);
    const auto over = [a](int v) { return (v * a + 255 * (255 - a)) / 255; };
    return qGray(over(qRed(p)), over(qGreen(p)), over(qBlue(p))) < 128;
}

// The ink in a part of a picture, as rows of marks from its first inked row and column to its
// last; empty without ink.
inline QStringList inkOf(const QImage &image, const QRect &part)
{
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (inked(image, x, y)) {
                top = std::min(top, y), bottom = std::max(bottom, y);
                left = std::min(left, x), right = std::max(right, x);
            }
    QStringList rows;
    for (int y = top; y <= bottom; ++y) {
        QString row;
        for (int x = left; x <= right; ++x)
            row += inked(image, x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

// A text's ink as the font draws it alone.
inline QStringList inkOfText(const QString &text, const QFont &font)
{
    QImage alone(400, 120, QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::white);
    {
        QPainter painter(&alone);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPoint(20, 80), text);
    }
    return inkOf(alone, alone.rect());
}

// Each cell wholly in the picture whose text fits in it, against its text drawn alone: "<n> cells
// show their texts", or the first that does not. span(r, c) gives a cell's rows and columns (0 0
// for a cell a merged area covers), text(r, c) what it must show, indent(r, c) the pixels before
// its text where the view draws a tree's lines and boxes; a cell's text is looked for one pixel
// inside its borders. Cells above clearTop are left out: a view's fixed rows are painted there
// over the scrolled ones.
template <typename Span, typename Text, typename Indent>
std::string check(QTableView &view, const QImage &image, Span span, Text text, Indent indent, int clearTop = 0)
{
    // The viewport's part of the picture: the rest was never painted.
    const QRect shown = image.rect() & view.viewport()->rect();
    const int first = std::max(view.rowAt(0), 0), last = view.rowAt(shown.height() - 1);
    const int columns = view.model()->columnCount();
    int cells = 0;
    for (int r = first; r <= last && r >= 0; ++r) {
        if (view.isRowHidden(r))
            continue;
        const int y = view.rowViewportPosition(r);
        for (int c = 0; c < columns; ++c) {
            const std::pair<int, int> size = span(r, c);
            if (size.first == 0 || view.isColumnHidden(c))
                continue;
            int height = 0, width = 0;
            for (int k = 0; k < size.first; ++k)
                height += view.rowHeight(r + k);
            for (int k = 0; k < size.second; ++k)
                width += view.columnWidth(c + k);
            const int x = view.columnViewportPosition(c);
            const QRect cell(x, y, width, height);
            if (x < 0 || y < clearTop || width < 8 || !shown.contains(cell.adjusted(0, 0, -1, -1)))
                continue;
            const QRect inside = cell.adjusted(1 + indent(r, c), 1, -2, -2);
            const QString want = text(r, c);
            // A text wider than its cell, with the style's margin of 3 pixels on either side, is cut.
            if (QFontMetrics(view.font()).horizontalAdvance(want) + 6 > inside.width())
                continue;
            if (inkOf(image, inside) != inkOfText(want, view.font()))
                return "cell " + std::to_string(r) + "," + std::to_string(c) + " does not show " + want.toStdString();
            ++cells;
        }
    }
    return std::to_string(cells) + " cells show their texts";
}

// The check's answer as a case compares it: every cell right when at least `least` cells were
// held to their texts (a frame of the benchmarks' size shows some hundreds).
inline std::string verdict(const std::string &answer, int least)
{
    const bool whole = answer.find(" cells show their texts") != std::string::npos && std::stoi(answer) >= least;
    return whole ? "every cell in view shows its text" : answer;
}

} // namespace benchpicture
