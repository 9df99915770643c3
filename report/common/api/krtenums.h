#pragma once
// The enumerations that cross the report interfaces, all stored as 32-bit values. Where only
// some values have a meaning the type still carries any value it is given.
#include <cstdint>
#include <vector>

enum KRTDataType : int32_t {
    rdtDefault = 1,
    rdtInteger = 2,
    rdtFloat = 3,
    rdtString = 4,
    rdtBoolean = 5,
    rdtDateTime = 6,
    rdtIntegerList = 7,
    rdtFloatList = 8,
    rdtStringList = 9,
    rdtBooleanList = 10,
    rdtDateTimeList = 11,
    rdtBlob = 12,
    rdtGUID = 13,
    rdtInt64 = 14,
    rdtUInt64 = 15,
    rdtGUIDList = 16,
    rdtInt64List = 17,
    rdtUInt64List = 18,
    rdtIntegerRecord = 100,
    rdtFloatRecord = 101,
    rdtStringRecord = 102,
    rdtBooleanRecord = 103,
    rdtDateTimeRecord = 104,
    rdtIntegerRecordList = 105,
    rdtFloatRecordList = 106,
    rdtStringRecordList = 107,
    rdtBooleanRecordList = 108,
    rdtDateTimeRecordList = 109,
    rdtIntegerGroup = 110,
    rdtFloatGroup = 111,
    rdtStringGroup = 112,
    rdtBooleanGroup = 113,
    rdtDateTimeGroup = 114,
    rdtNull = 115,
    rdtNullList = 116,
    rdtImage = 117,
    rdtVectorGraphic = 118,
    rdtChart = 119,
    rdtInt64RecordList = 120,
    rdtUInt64RecordList = 121,
    rdtGUIDRecordList = 122,
    rdtInt64Record = 123,
    rdtUInt64Record = 124,
    rdtGUIDRecord = 125,
    rdtInt64Group = 126,
    rdtUInt64Group = 127,
};

enum KRTCellEditStyle : int32_t {
    cesReadOnly = 1,
    cesTextBox = 2,
    cesDropDownList = 3,
    cesDate = 4,
    cesColor = 5,
    cesIncrement = 6,
};

enum KRTFieldKind : int32_t { rfkPrimaryKey = 0, rfkForeignKey = 1, rfkData = 2 };

enum KRTHorzAlignment : int32_t { haGeneral = 0, haLeft = 1, haRight = 2, haCenter = 3 };
// 0 and 3 both centre vertically.
enum KRTVertAlignment : int32_t { vaDefault = 0, vaTop = 1, vaBottom = 2, vaCenter = 3 };
// Values above 2 place the picture by the cell's alignment.
enum KRTPictureStyle : int32_t { psCenter = 0, psStretch = 1, psTile = 2 };
enum KRTCellStyle : int32_t { csFixed = 0, csAutoWrap = 1, csAutoStretch = 2 };
enum KRTContentMergeDirection : int32_t { cmdNone = 0, cmdLeft = 1, cmdUp = 2 };

// One per cell-format property, in the order of the format's XML keys.
enum KRTFormatType : int32_t {
    ftAllowRePrint, ftAllowSplitValue, ftAntiDiagonalWidth, ftBackColor, ftBackImageOpacity,
    ftBackImageStyle, ftBottomLineWidth, ftBottomMargin, ftCellStyle, ftDiagonalWidth,
    ftFontColor, ftFontIsBold, ftFontIsItalic, ftFontIsStrikeOut, ftFontIsUnderLine,
    ftFontName, ftFontSize, ftFormatString, ftHandleSymbol, ftHorzAlignment, ftImageStyle,
    ftLeftLineWidth, ftLeftMargin, ftRightLineWidth, ftRightMargin, ftTopLineWidth,
    ftTopMargin, ftVertAlignment,
};

enum KRTCellOptionType : int32_t {
    cotBreakAfterRow, cotBreakAfterCol, cotVisible, cotRowVisible, cotColVisible,
    cotLeastExtendCount, cotCanSort, cotContentMergeDirection,
};

enum KRTRowType : int32_t { rtData = 0, rtPageTotal = 1, rtTableFooter = 2 };
enum KRTExtendType : int32_t { etDefault = 0, etNone = 1, etDown = 2, etRight = 3 };
enum KRTReportItemType : int32_t { ritGrid = 0, ritTable = 1 };
enum KRTPageDisplayType : int32_t { pdtNone, pdtSame, pdtOddEven, pdtFirstOthers, pdtFirstOnly };
enum KRTPageBandType : int32_t { pbtSamePage, pbtOddPage, pbtEvenPage, pbtFirstPage, pbtOthersPage };

enum KRTOptionType : int32_t {
    otFullPaper, otCellAutoFit, otMultiColumns, otVertDivide, otHorzDivide, otNumericAutoWrap,
    otEnableNullCellData, otZeroAsEmptyText, otAllowRePrint, otColumnSpace, otBodyLeftLineWidth,
    otBodyTopLineWidth, otBodyRightLineWidth, otBodyBottomLineWidth, otRemainSpaceType,
    otBodyLineColor, otFullPaperWithOutFormat, otAllowNullFormat, otAutoFitToPage, otPrintBlack,
    otAutoCalcMasterRecord, otPrintTree, otAutoFitLastPage, otCanTreeCollapse,
    otCanColRowSizing, otChangeMetaData, otDrawTextOptimize,
};

enum KRTBindSideType : int32_t { bstNone = 0, bstLeft = 1, bstRight = 2, bstTop = 3, bstBottom = 4 };
enum KRTPrinterOrientation : int32_t { poPortrait = 0, poLandscape = 1 };
// 1 compresses a saved file; any other value writes plain XML.
enum KRTFileFormat : int32_t { ffXML = 0, ffCompressed = 1 };
// 2 is the default phase; 3 waits for finished paging.
enum KRTExprCalcPhase : int32_t { ecpDefault = 2, ecpAfterPaging = 3 };
// Interpreted by the preview; 4 fits the whole page.
enum KRTZoomType : int32_t { ztWholePage = 4 };
enum KRTAlign : int32_t {};
enum KRTWindowState : int32_t {};

// One produced cell handed to the rim calculation: its design position and its four side widths.
struct KRTCellRim {
    int32_t col = 0;
    int32_t row = 0;
    uint8_t left = 0;
    uint8_t top = 0;
    uint8_t right = 0;
    uint8_t bottom = 0;
};
// A block of cells, row after row.
using KRTCellRims = std::vector<KRTCellRim>;
