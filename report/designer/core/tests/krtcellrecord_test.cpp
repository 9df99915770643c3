// Carrying constant expressions into the concrete format and option, and the cell record text
// that restores a deleted cell, over cells of a real template.
#include "krtdesigncellrecord.h"
#include "krtdesigntemplate.h"
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

namespace krtcellrecord_test {

using krtdesigntemplate::DesignTemplate;

// Everything the record text is meant to carry, read through the wrappers.
QStringList cellState(KRTDesignCell cell)
{
    // The texts go into one flat list in a fixed order, so two cells compare equal only if each
    // attribute read here matches.
    QStringList s;
    s << cell.valueExpr() << cell.displayValueExpr() << cell.backImage() << QString::number(cell.designDataType())
      << QString::number(cell.extendType()) << QString::number(cell.designExtendType())
      << QString::number(cell.editStyle()) << QString::number(cell.isMerged()) << QString::number(cell.dataType())
      << QString::number(cell.colSpan()) << QString::number(cell.rowSpan()) << cell.designLeftMasterCell()
      << cell.designTopMasterCell() << cell.dropDownValueExpr() << cell.dropDownDisplayExpr();
    KRTCellExprFormat formats = cell.exprFormat();
    // Reads the expression texts of format items 0 to 27; an item numbered higher would go
    // uncompared.
    for (int i = 0; i < 28; ++i)
        s << formats.expr(KRTFormatType(i));
    KRTCellExprOption options = cell.exprOption();
    for (int i = 0; i < 8; ++i)
        s << options.expr(KRTCellOptionType(i));
    // Only five concrete format values are sampled. They are kept apart from the expressions above
    // because a text can be stored without having been carried into the format.
    KRTCellFormat f = cell.format();
    s << f.fontName() << QString::number(f.fontSize()) << QString::number(f.backColor())
      << QString::number(f.fontIsBold()) << QString::number(f.topLineWidth());
    s << cell.option().leastExtendCount();
    // A null list and an empty list both add nothing, so the state doesn't tell them apart.
    if (KRTExtPropDefs props = cell.extPropDefs(); !props.isNull())
        for (int i = 0; i < props.count(); ++i)
            s << props.items(i).code() + QLatin1Char('=') + props.items(i).value();
    // Starts as null so that a cell without this interface simply skips the block. On success
    // QueryInterface hands out a counted reference, which the Release below gives back.
    IKRTCellEditStyleInfo *info = nullptr;
    cell->QueryInterface(IID_IKRTCellEditStyleInfo, reinterpret_cast<void **>(&info));
    if (info) {
        s << info->savedTable() << info->savedField();
        info->Release();
    }
    return s;
}

// The cases run in order on one format object, so each starts from what the one before left. The
// four bold cases expect 1, 0, 1, 0: from the second on, a text that was ignored would leave the
// previous value and fail.
TEST(KrtCellRecord, FormatTextsSetTheConcreteItem)
{
    DesignTemplate t(3, 3);
    KRTCellFormat format = t.at(1, 1).format();
    // Each case brings its own getter because the items have different accessors. The results are
    // widened to qint64 so that 0xFFFFFFFF compares as 4294967295 and not as -1.
    struct Case {
        KRTFormatType item;
        const char *text;
        std::function<qint64()> read;
        qint64 expected;
    };
    // An empty text and a text that is no number are different cases: for the font size the empty
    // text gives the default 9, while "large" gives 0. The lambdas hold the format by reference,
    // so it has to outlive the table.
    const Case cases[] = {
        {ftBackColor, "", [&] { return qint64(format.backColor()); }, 0xFFFFFFFF},
        {ftBackColor, "255", [&] { return qint64(format.backColor()); }, 255},
        {ftFontIsBold, "TRUE", [&] { return qint64(format.fontIsBold()); }, 1},
        {ftFontIsBold, "no", [&] { return qint64(format.fontIsBold()); }, 0},
        {ftFontIsBold, "2", [&] { return qint64(format.fontIsBold()); }, 1},
        {ftFontIsBold, "0", [&] { return qint64(format.fontIsBold()); }, 0},
        {ftAllowSplitValue, "", [&] { return qint64(format.allowSplitValue()); }, 1},
        {ftFontColor, "", [&] { return qint64(format.fontColor()); }, 0xFF000000},
        {ftFontSize, "", [&] { return qint64(format.fontSize()); }, 9},
        // A text that is no number counts as 0.
        {ftFontSize, "large", [&] { return qint64(format.fontSize()); }, 0},
        {ftTopLineWidth, "", [&] { return qint64(format.topLineWidth()); }, 1},
        {ftLeftMargin, "", [&] { return qint64(format.leftMargin()); }, 2},
        // Byte items hold a number beyond their range at the nearer end.
        {ftBottomLineWidth, "300", [&] { return qint64(format.bottomLineWidth()); }, 255},
        {ftBottomLineWidth, "-4", [&] { return qint64(format.bottomLineWidth()); }, 0},
        {ftHorzAlignment, "3", [&] { return qint64(format.horzAlignment()); }, 3},
    };
    for (const Case &c : cases) {
        evaluateFormatItem(format, c.item, QString::fromUtf8(c.text));
        EXPECT_EQ(c.read(), c.expected) << "item " << c.item << " text '" << c.text << "'";
    }
    // Text items take a quoted constant's text, anything else as it is.
    evaluateFormatItem(format, ftFontName, QStringLiteral("'黑体'"));
    EXPECT_EQ(format.fontName(), QStringLiteral("黑体"));
    evaluateFormatItem(format, ftFontName, QString());
    // The name was 黑体 just before, so this shows that an empty text resets the item to its default
    // and doesn't merely skip it.
    EXPECT_EQ(format.fontName(), QStringLiteral("宋体"));
    evaluateFormatItem(format, ftFormatString, QStringLiteral("0.00"));
    EXPECT_EQ(format.formatString(), QStringLiteral("0.00"));
}

TEST(KrtCellRecord, PictureOpacityChangesNothing)
{
    DesignTemplate t(3, 3);
    KRTDesignCell cell = t.at(1, 1);
    const QStringList before = cellState(cell);
    // An empty text, a number and a text that is no number: the three kinds the other items react
    // to differently. This item must leave the whole cell state alone for each of them.
    for (const char *text : {"", "50", "x"})
        evaluateFormatItem(cell.format(), ftBackImageOpacity, QString::fromLatin1(text));
    EXPECT_EQ(cellState(cell), before);
}

TEST(KrtCellRecord, OptionTextsSetTheConcreteItem)
{
    DesignTemplate t(3, 3);
    KRTCellOption option = t.at(1, 1).option();
    // The count is kept as text but passes through a number: "007" comes back as "7", "x" as "0",
    // and the empty text as the default "1".
    const struct {
        const char *text;
        const char *stored;
    } counts[] = {{"", "1"}, {"3", "3"}, {"x", "0"}, {"007", "7"}};
    for (const auto &c : counts) {
        evaluateOptionItem(option, cotLeastExtendCount, QString::fromLatin1(c.text));
        EXPECT_EQ(option.leastExtendCount(), QString::fromLatin1(c.stored)) << c.text;
    }
    // Hides the cell first, so that the empty text below has something to reset.
    evaluateOptionItem(option, cotVisible, QStringLiteral("0"));
    EXPECT_FALSE(option.cellVisible());
    evaluateOptionItem(option, cotVisible, QString());
    EXPECT_TRUE(option.cellVisible());
    evaluateOptionItem(option, cotCanSort, QStringLiteral("True"));
    EXPECT_TRUE(option.canSort());
}

// A record is a run of parts, each a name, a bar and a value, closed by a caret. An empty text
// still writes its part, with nothing between bar and caret, and an untouched cell has spans of 1.
TEST(KrtCellRecord, EmptyCellRecordOpensWithTheTextsAndClosesWithTheSpans)
{
    DesignTemplate t(3, 3);
    const QString record = cellRecordText(t.at(1, 1));
    EXPECT_TRUE(record.startsWith(QStringLiteral("valueExpr|^displayValueExpr|^backImage|^"))) << record.toStdString();
    EXPECT_TRUE(record.endsWith(QStringLiteral("^colSpan|1^rowSpan|1^"))) << record.toStdString();
}

TEST(KrtCellRecord, RecordReadsBackExactly)
{
    DesignTemplate t(4, 4);
    KRTDesignCell source = t.at(2, 2);
    // The values contain the bar and the caret on purpose. Those characters separate fields and
    // parts in the record, so the values survive only if they are encoded before being written.
    source.setValueExpr(QStringLiteral("'合计|^\"工程量\"'"));
    source.setDisplayValueExpr(QStringLiteral("'显示^值|'"));
    source.setDesignDataType(rdtFloat);
    source.setDesignExtendType(etDown);
    source.setExtendType(etRight);
    source.setDataType(rdtString);
    source.setEditStyle(cesTextBox);
    source.setDesignLeftMasterCell(QStringLiteral("A1"));
    source.setDesignTopMasterCell(QStringLiteral("B1"));
    source.exprFormat().setExpr(ftFontSize, QStringLiteral("14"));
    source.exprFormat().setExpr(ftFontName, QStringLiteral("'楷体|^'"));
    source.exprOption().setExpr(cotLeastExtendCount, QStringLiteral("5"));
    // setExpr stores only the text. Without these two calls the source's concrete format would
    // still hold its defaults, while the target gets the evaluated values, and the states would
    // differ.
    evaluateFormatItems(source.format(), source.exprFormat());
    evaluateOptionItems(source.option(), source.exprOption());
    IKRTCellEditStyleInfo *info = nullptr;
    source->QueryInterface(IID_IKRTCellEditStyleInfo, reinterpret_cast<void **>(&info));
    ASSERT_NE(info, nullptr);
    info->setSavedTable(QStringLiteral("清单"));
    info->setSavedField(QStringLiteral("数量"));
    // Gives back the reference from QueryInterface; cellState asks for the interface anew when it
    // reads the two fields.
    info->Release();
    KRTExtPropDefs props = source.extPropDefs();
    ASSERT_FALSE(props.isNull());
    KRTExtPropDef prop = props.insert(-1);
    prop.setCode(QStringLiteral("单位^"));
    prop.setValue(QStringLiteral("m|3"));

    // The target sits at another position than the source, so its matching state can only have
    // come through the record.
    KRTDesignCell target = t.at(3, 3);
    applyCellRecordText(target, cellRecordText(source));
    // Joined into one string with a line per attribute, so that a failure prints the differing
    // lines readably.
    EXPECT_EQ(cellState(target).join(QLatin1Char('\n')).toStdString(), cellState(source).join(QLatin1Char('\n')).toStdString());
    EXPECT_EQ(target.format().fontSize(), 14);
    EXPECT_EQ(target.format().fontName(), QStringLiteral("楷体|^"));
    EXPECT_EQ(target.option().leastExtendCount(), QStringLiteral("5"));
    // Applied twice, the extended properties stay one list.
    applyCellRecordText(target, cellRecordText(source));
    // Applying a record replaces the extended properties; if it appended them, the second run
    // would leave 2.
    EXPECT_EQ(target.extPropDefs().count(), 1);
}

// The bad texts are applied one after another to the same cell without a reset and compared with
// the same starting state, so one wrongly accepted text also fails the cases after it.
TEST(KrtCellRecord, MissingAndBadPartsLeaveAttributesAsTheyWere)
{
    DesignTemplate t(4, 4);
    KRTDesignCell cell = t.at(1, 1);
    cell.setValueExpr(QStringLiteral("'old'"));
    cell.setDisplayValueExpr(QStringLiteral("'shown'"));
    cell.setDesignExtendType(etDown);
    cell.exprFormat().setExpr(ftFontSize, QStringLiteral("12"));
    const QStringList before = cellState(cell);
    // Among the refused forms are an item number that is out of range or no number, a value that
    // can't be decoded, a span of 0, a surplus field, a number too big for 32 bits, an unknown
    // name and a name in the wrong case.
    const char *bad[] = {
        "Format|999|MTI=^", "Format|3|!!!^", "Format|x|MTI=^", "Option|-1|MTI=^", "colSpan|x^", "rowSpan|0^",
        "Merged^", "^^^", "|^", "valueExpr|bm90 base64^", "valueExpr|MTI=|extra^", "designExtendType|99999999999^",
        "displayDataType|3^", "unknown|MTI=^", "ValueExpr|MTI=^", "extProp|MTI=^",
    };
    for (const char *text : bad) {
        applyCellRecordText(cell, QString::fromLatin1(text));
        EXPECT_EQ(cellState(cell).join(QLatin1Char('\n')).toStdString(), before.join(QLatin1Char('\n')).toStdString()) << text;
    }
    // One good part among bad ones changes only its attribute.
    applyCellRecordText(cell, QStringLiteral("Format|999|MTQ=^valueExpr|") +
                                  QString::fromLatin1(QByteArray("'new'").toBase64()) + QStringLiteral("^^colSpan|^"));
    // The good part stands between an unknown format item and an empty part, so reading has to go
    // on past a bad part instead of stopping at it.
    EXPECT_EQ(cell.valueExpr(), QStringLiteral("'new'"));
    EXPECT_EQ(cell.displayValueExpr(), QStringLiteral("'shown'"));
    EXPECT_EQ(cell.designExtendType(), etDown);
    EXPECT_EQ(cell.exprFormat().expr(ftFontSize), QStringLiteral("12"));
}

TEST(KrtCellRecord, ColumnTitlesFollowTheEngineCellNames)
{
    DesignTemplate t(2, 60);
    EXPECT_EQ(krt::designColumnTitle(0), QStringLiteral("@"));
    // The picked columns surround the carries: 26 is Z and 27 is AA, 52 is AZ and 53 is BA. 59 is
    // the last column of a 60-column matrix, as counting starts at 0. Adding the row number 1
    // makes the title comparable with the engine's cell name.
    for (int c : {1, 2, 26, 27, 28, 52, 53, 59})
        EXPECT_EQ(krt::designColumnTitle(c) + QStringLiteral("1"), t.at(c, 1).notation()) << c;
    // There are 26 one-letter and 676 two-letter titles, so 702 is the last with two letters and
    // 703 the first with three.
    EXPECT_EQ(krt::designColumnTitle(702), QStringLiteral("ZZ"));
    EXPECT_EQ(krt::designColumnTitle(703), QStringLiteral("AAA"));
}

} // namespace krtcellrecord_test
