// Every field of a report cell's format, for the checks of the benchmarks that set or read
// formats: a case that sets one field must find every other field as it was, so a setter that
// also changes another field, or a load that reads one field into another, fails its check.
// The expectation is a plain record of its own with the defaults written out here, not the
// engine's.
#pragma once
#include "benchratio.h"
#include "ikrtformat.h"
#include <QString>
#include <cstdint>
#include <string>

namespace benchformat {

// A cell's format as a plain record; the defaults are those of a new cell: 宋体 9, black on
// white, margins 2, lines 1 but the diagonals, split allowed, everything else off.
struct Fields {
    bool allowRePrint = false;
    bool allowSplitValue = true;
    bool handleSymbol = false;
    int cellStyle = 0;
    int backImageStyle = 0;
    int imageStyle = 0;
    int horzAlignment = 0;
    int vertAlignment = 0;
    int antiDiagonalWidth = 0;
    int bottomLineWidth = 1;
    int diagonalWidth = 0;
    int fontSize = 9;
    int leftMargin = 2;
    int topMargin = 2;
    int rightMargin = 2;
    int bottomMargin = 2;
    int leftLineWidth = 1;
    int rightLineWidth = 1;
    int topLineWidth = 1;
    bool bold = false;
    bool italic = false;
    bool underLine = false;
    bool strikeOut = false;
    uint32_t fontColor = 0xFF000000u;
    uint32_t backColor = 0xFFFFFFFFu;
    std::string fontName = "宋体";
    std::string formatString;
};

inline void into(benchratio::Digest &d, const Fields &f)
{
    d.integer(f.allowRePrint).integer(f.allowSplitValue).integer(f.handleSymbol);
    d.integer(f.cellStyle).integer(f.backImageStyle).integer(f.imageStyle).integer(f.horzAlignment).integer(f.vertAlignment);
    d.integer(f.antiDiagonalWidth).integer(f.bottomLineWidth).integer(f.diagonalWidth).integer(f.fontSize);
    d.integer(f.leftMargin).integer(f.topMargin).integer(f.rightMargin).integer(f.bottomMargin);
    d.integer(f.leftLineWidth).integer(f.rightLineWidth).integer(f.topLineWidth);
    d.integer(f.bold).integer(f.italic).integer(f.underLine).integer(f.strikeOut);
    d.integer(f.fontColor).integer(f.backColor).text(f.fontName).text(f.formatString);
}

// The format as its getters give it, every one.
inline Fields read(IKRTCellFormat &f)
{
    Fields v;
    v.allowRePrint = f.allowRePrint();
    v.allowSplitValue = f.allowSplitValue();
    v.handleSymbol = f.handleSymbol();
    v.cellStyle = int(f.cellStyle());
    v.backImageStyle = int(f.backImageStyle());
    v.imageStyle = int(f.imageStyle());
    v.horzAlignment = int(f.horzAlignment());
    v.vertAlignment = int(f.vertAlignment());
    v.antiDiagonalWidth = f.antiDiagonalWidth();
    v.bottomLineWidth = f.bottomLineWidth();
    v.diagonalWidth = f.diagonalWidth();
    v.fontSize = f.fontSize();
    v.leftMargin = f.leftMargin();
    v.topMargin = f.topMargin();
    v.rightMargin = f.rightMargin();
    v.bottomMargin = f.bottomMargin();
    v.leftLineWidth = f.leftLineWidth();
    v.rightLineWidth = f.rightLineWidth();
    v.topLineWidth = f.topLineWidth();
    v.bold = f.fontIsBold();
    v.italic = f.fontIsItalic();
    v.underLine = f.fontIsUnderLine();
    v.strikeOut = f.fontIsStrikeOut();
    v.fontColor = f.fontColor();
    v.backColor = f.backColor();
    v.fontName = f.fontName().toStdString();
    v.formatString = f.formatString().toStdString();
    return v;
}

inline void into(benchratio::Digest &d, IKRTCellFormat &f) { into(d, read(f)); }

} // namespace benchformat
