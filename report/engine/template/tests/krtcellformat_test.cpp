// Pooled cell formats and options with copy on write, and the template's option set.
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtoptions.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

namespace krtcellformat_test {

// Checks format and option objects that share their values through records in a pool. A setter
// does not change the shared record: it looks for one with the new values, adds it if there is
// none, and moves the object over. A record goes when its last object leaves it, except the first,
// which holds the defaults and stays. Saving writes what differs from the defaults, and loading
// leads back to the same record. The closing tests cover the template's 27 options, which convert
// between Boolean, integer and text and are saved in full.
TEST(ReportFormatPool, NewFormatReadsTheDefaultsOfTheFirstRecord)
{
    CKRTCellFormatPool pool;
    CKRTCellFormat f(&pool);
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(f.record(), pool.recordAt(0));
    EXPECT_FALSE(f.allowRePrint());
    EXPECT_TRUE(f.allowSplitValue());
    EXPECT_FALSE(f.handleSymbol());
    EXPECT_EQ(f.cellStyle(), csFixed);
    EXPECT_EQ(f.horzAlignment(), haGeneral);
    EXPECT_EQ(f.bottomLineWidth(), 1);
    EXPECT_EQ(f.leftMargin(), 2);
    EXPECT_EQ(f.fontSize(), 9);
    EXPECT_EQ(f.fontStyles(), 0u);
    EXPECT_EQ(f.fontColor(), 0xFF000000u);
    EXPECT_EQ(f.backColor(), 0xFFFFFFFFu);
    EXPECT_EQ(f.fontName(), QString::fromUtf8("宋体"));
    EXPECT_TRUE(f.formatString().isEmpty());
    void *out = nullptr;
    EXPECT_EQ(f.QueryInterface(IID_IKRTCellFormat, &out), S_OK);
    // The cast gives the address of the interface part of the object, which with several bases
    // need not equal the address of the object itself.
    EXPECT_EQ(out, static_cast<IKRTCellFormat *>(&f));
}

TEST(ReportFormatPool, SettersMoveToPooledRecordsAndStoreTheFieldWidths)
{
    CKRTCellFormatPool pool;
    CKRTCellFormat f(&pool);

    // 265 is stored in eight bits as 9: the object stays on the default record.
    f.setFontSize(265);
    // 265 - 256 = 9, which is also the default size, so the lookup finds the first record again.
    EXPECT_EQ(f.fontSize(), 9);
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(f.record(), pool.recordAt(0));

    // Three signed bits: 5 reads back -3.
    f.setHorzAlignment(KRTHorzAlignment(5));
    // 5 is binary 101; read as a signed three-bit number that is 5 - 8 = -3.
    EXPECT_EQ(f.horzAlignment(), -3);
    EXPECT_EQ(pool.count(), 2);
    f.setHorzAlignment(haGeneral);
    EXPECT_EQ(pool.count(), 1) << "the lone object left its record, which goes";
    EXPECT_EQ(f.record(), pool.recordAt(0));

    f.setFontIsBold(true);
    EXPECT_EQ(f.fontStyles(), 0x2u);
    f.setFontIsStrikeOut(true);
    // The styles are bits of one number: 0x2 for bold plus 0x100 for strike-out. Setting one
    // leaves the other in place.
    EXPECT_EQ(f.fontStyles(), 0x102u);
    EXPECT_FALSE(f.fontIsItalic());
    EXPECT_TRUE(f.fontIsBold());
    EXPECT_TRUE(f.fontIsStrikeOut());
    EXPECT_EQ(pool.count(), 2) << "the bold-only record went when strike-out was added";
}

TEST(ReportFormatPool, EqualValuesShareOneRecordAndTextsCompareWithCase)
{
    CKRTCellFormatPool pool;
    auto a = std::make_unique<CKRTCellFormat>(&pool);
    auto b = std::make_unique<CKRTCellFormat>(&pool);
    // Both objects pass through the same steps. The records for the first two steps are dropped
    // once left, so the pool ends with the defaults and one shared record.
    for (CKRTCellFormat *f : {a.get(), b.get()}) {
        f->setBackColor(0xFF112233u);
        f->setLeftLineWidth(3);
        f->setFontName("Arial");
    }
    EXPECT_EQ(a->record(), b->record());
    EXPECT_EQ(a->record()->refCount(), 2);
    EXPECT_EQ(pool.count(), 2);

    b->setFontName("arial");
    EXPECT_NE(a->record(), b->record());
    EXPECT_EQ(pool.count(), 3);

    // A record already in the list is found wherever it stands; new values go to the end.
    CKRTCellFormatValues values = *a->record();
    // The values are a copy of the record, so changing the margin below cannot touch the objects
    // that share it.
    EXPECT_EQ(pool.findOrAdd(values), a->record());
    values.topMargin = 7;
    CKRTCellFormatRecord *added = pool.findOrAdd(values);
    EXPECT_EQ(pool.recordAt(pool.count() - 1), added);
    // Finding or adding a record takes no reference on it; the count rises when an object moves
    // there.
    EXPECT_EQ(added->refCount(), 0);

    CKRTCellFormat c(&pool);
    c.assign(*b);
    EXPECT_EQ(c.record(), b->record());
    a.reset();
    b.reset();
    // Setting the default values brings the object back to the first record, where it is now the
    // sole user, since the other two are gone.
    c.setValues(CKRTCellFormatValues());
    EXPECT_EQ(pool.recordAt(0)->refCount(), 1);
    EXPECT_EQ(c.pool(), &pool);
}

TEST(ReportFormatPool, TheFirstRecordStaysWhenEveryObjectHasLeftIt)
{
    CKRTCellFormatPool pool;
    {
        // The format leaves the first record for one with width 4, which goes with the format at
        // the end of the scope.
        CKRTCellFormat f(&pool);
        f.setTopLineWidth(4);
    }
    ASSERT_EQ(pool.count(), 1);
    EXPECT_EQ(pool.recordAt(0)->refCount(), 0);
    // Still 1: the setter moved the object and did not write into the record it shared.
    EXPECT_EQ(pool.recordAt(0)->topLineWidth, 1);
    EXPECT_THROW(pool.recordAt(1), std::out_of_range);
}

TEST(ReportFormatPool, FormatAttributesLeaveOutDefaultsAndLoadBackOntoTheSameRecord)
{
    CKRTCellFormatPool pool;
    CKRTCellFormat f(&pool);
    f.setFontIsItalic(true);
    f.setFontColor(0xFF0000FFu);
    f.setVertAlignment(vaBottom);
    f.setFormatString("0.00");
    f.setAllowSplitValue(false);
    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    f.saveToXML(e);
    // Five values were changed and five attributes are written; the rest stay out as defaults.
    EXPECT_EQ(e.attributes().count(), 5);
    // The colour is written as an unsigned decimal number: 0xFF0000FF is 4278190335.
    EXPECT_EQ(e.attribute("FontColor"), "4278190335");
    EXPECT_EQ(e.attribute("FontIsItalic"), "True");
    EXPECT_EQ(e.attribute("AllowSplitValue"), "False");

    CKRTCellFormat g(&pool);
    g.setLeftMargin(9); // every value comes from the element, not from before
    g.loadFromXML(e);
    // The margin 9 set before is gone because the element does not mention it, so the default 2
    // applies.
    EXPECT_EQ(g.record(), f.record());

    QDomElement plain = doc.createElement("Cell");
    CKRTCellFormat(&pool).saveToXML(plain);
    EXPECT_EQ(plain.attributes().count(), 0);
}

TEST(ReportFormatPool, CellOptionsShareRecordsAndDropThemWhenLeft)
{
    CKRTCellOptionPool pool;
    CKRTCellOption a(&pool);
    CKRTCellOption b(&pool);
    EXPECT_FALSE(a.breakAfterRow());
    EXPECT_FALSE(a.breakAfterCol());
    EXPECT_TRUE(a.cellVisible() && a.rowVisible() && a.colVisible() && a.canSort());
    EXPECT_EQ(a.contentMergeDirection(), cmdNone);
    EXPECT_EQ(a.leastExtendCount(), "1");

    a.setCellVisible(false);
    b.setCellVisible(false);
    EXPECT_EQ(a.record(), b.record());
    EXPECT_EQ(pool.count(), 2);
    // The record without visibility survives this call because the other option still uses it. It
    // goes with the next one.
    a.setCellVisible(true);
    b.setCellVisible(true);
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(a.record(), pool.recordAt(0));

    // "01" and "1" are compared as texts, so this is a new record although the numbers are equal.
    a.setLeastExtendCount("01");
    EXPECT_EQ(pool.count(), 2);
    EXPECT_NE(a.record(), b.record());
    a.setContentMergeDirection(cmdUp);

    QDomDocument doc;
    QDomElement e = doc.createElement("Cell");
    a.saveToXML(e);
    EXPECT_EQ(e.attribute("LeastExtendCount"), "01");
    // The merge direction is saved as the number of its enum value.
    EXPECT_EQ(e.attribute("ContentMergeDirection"), "2");
    EXPECT_EQ(e.attributes().count(), 2);
    b.loadFromXML(e);
    EXPECT_EQ(b.record(), a.record());
}

// ---- template options ----

TEST(ReportFormatPoolOptions, ANewSetSavesAllTwentySevenOptions)
{
    CKRTMetaDataOptions options;
    QDomDocument doc;
    QDomElement e = doc.createElement("Option");
    options.saveToXMLNode(e);
    EXPECT_EQ(options.count(), 27);
    // Unlike a cell format, the set writes options that still have their default value.
    EXPECT_EQ(e.attributes().count(), 27);
    const struct {
        const char *key;
        const char *text;
    } cases[] = {{"VertDivide", "True"},   {"BodyLineColor", "-16777216"}, {"CellAutoFit", "False"},
                 {"ColumnSpace", "0"},     {"BodyTopLineWidth", "2"},      {"PrintTree", "True"},
                 {"FullPaper", "False"},   {"DrawTextOptimize", "True"},   {"AutoCalcMasterRecord", "False"}};
    // The line colour is written as a signed number here: -16777216 has the same 32 bits as
    // 0xFF000000.
    for (const auto &c : cases)
        EXPECT_EQ(e.attribute(c.key), c.text) << c.key;
    EXPECT_EQ(CKRTMetaDataOptions::key(otChangeMetaData), "ChangeMetaData");
    // The valid indexes run from 0 to 26.
    EXPECT_THROW(options.optionObj(27), std::out_of_range);
}

TEST(ReportFormatPoolOptions, LoadingReadsTextsAsEachKindDoes)
{
    const struct {
        const char *key;
        const char *text;
        KRTOptionType type;
        const char *reads;
    } cases[] = {
        {"PrintTree", "false", otPrintTree, "False"},     {"PrintTree", "yes", otPrintTree, "False"},
        {"PrintTree", "tRUE", otPrintTree, "True"},       {"ColumnSpace", "x", otColumnSpace, "0"},
        {"ColumnSpace", "12", otColumnSpace, "12"},       {"BodyLineColor", "-1", otBodyLineColor, "-1"},
        {"FullPaper", "True", otFullPaper, "True"},
    };
    for (const auto &c : cases) {
        // A new set for each case, so that a value read before cannot pass for the one under test.
        CKRTMetaDataOptions options;
        QDomDocument doc;
        QDomElement e = doc.createElement("Option");
        e.setAttribute(c.key, c.text);
        options.loadFromXMLNode(e);
        EXPECT_EQ(options.items(c.type)->asString(), c.reads) << c.key << "=" << c.text;
    }

    CKRTMetaDataOptions options;
    QDomDocument doc;
    options.loadFromXMLNode(doc.createElement("Option"));
    EXPECT_TRUE(options.items(otVertDivide)->asBoolean()) << "an empty element keeps the defaults";
    // Attributes missing from the element leave their options at the defaults, here True and 2.
    EXPECT_EQ(options.items(otBodyLeftLineWidth)->asInteger(), 2);
}

TEST(ReportFormatPoolOptions, EachKindConvertsBetweenBooleanIntegerAndText)
{
    CKRTMetaDataOptions options;
    IKRTOption *boolOption = options.items(otPrintBlack);
    boolOption->setAsInteger(7);
    EXPECT_EQ(boolOption->asString(), "True");
    // A Boolean option keeps just true or false: the 7 is lost and reads back as 1.
    EXPECT_EQ(boolOption->asInteger(), 1);
    IKRTOption *intOption = options.items(otRemainSpaceType);
    intOption->setAsInteger(-1);
    // For an integer option a value other than zero is true, so -1 is true; setting true stores 1.
    EXPECT_TRUE(intOption->asBoolean());
    intOption->setAsBoolean(true);
    EXPECT_EQ(intOption->asInteger(), 1);

    // The plain base option stores nothing: after setting 5 it still reads 0 and an empty text.
    CKRTOption none;
    none.setAsInteger(5);
    EXPECT_EQ(none.asInteger(), 0);
    EXPECT_TRUE(none.asString().isEmpty());
    void *out = nullptr;
    EXPECT_EQ(options.QueryInterface(IID_IXMLPersistent, &out), S_OK);
    EXPECT_EQ(options.QueryInterface(IID_IKRTOptions, &out), S_OK);
}

} // namespace krtcellformat_test
