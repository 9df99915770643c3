// Result cell formats: the pool, the adapter's move to pooled twins and the "CellFormat" element.
#include "krtprevformat.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <stdexcept>

namespace krtprevformat_test {

// Takes the document from the caller so that the tree stays alive with it after the helper
// returns; a call on the same document replaces what it held before.
QDomElement element(QDomDocument &doc, const QString &text = QStringLiteral("<CellFormat/>"))
{
    doc.setContent(text);
    return doc.documentElement();
}

TEST(ReportPrevFormat, FreshPoolAndEqualAssignsShareOneFormat)
{
    CKRTPrevCellFormats pool;
    // A new pool already lists one format, its default. A format from newCellFormat is not listed,
    // hence the -1, until an adapter's change brings an equal one into the pool.
    EXPECT_EQ(pool.count(), 1);
    EXPECT_EQ(pool.indexOf(pool.newCellFormat()), -1);

    CKRTPrevCellFormat source;
    source.setFontSize(14);
    source.setBackColor(0xFF102030u);
    // The adapters start on two separate unlisted formats, so ending on one pointer shows that
    // assign looked the values up in the pool. The count of 2 is the default plus the one 14-point
    // format.
    CKRTPrevCellFormatAdapter a(pool.newCellFormat()), b(pool.newCellFormat());
    a.assign(&source);
    b.assign(&source);
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(pool.count(), 2);
    // Without a source the initial values are the pool's default format.
    a.assign(nullptr);
    EXPECT_EQ(a.format(), pool.firstFormat());
}

TEST(ReportPrevFormat, AdapterSettersMoveToPooledTwinsAndLeaveOthersAlone)
{
    CKRTPrevCellFormats pool;
    CKRTPrevCellFormatAdapter a(pool.firstFormat()), b(pool.firstFormat());
    // The default size is already 9, so this setter changes nothing and must neither move the
    // adapter nor add a format.
    a.setFontSize(9);
    EXPECT_EQ(a.format(), pool.firstFormat());
    EXPECT_EQ(pool.count(), 1);

    // The shared format is not edited in place: the adapter moves to a bold twin, while b and the
    // pool's first format stay plain.
    a.setFontIsBold(true);
    EXPECT_NE(a.format(), pool.firstFormat());
    EXPECT_TRUE(a.fontIsBold());
    EXPECT_EQ(a.fontStyles() & CKRTPrevCellFormat::boldBit, CKRTPrevCellFormat::boldBit);
    EXPECT_FALSE(b.fontIsBold());
    EXPECT_FALSE(pool.firstFormat()->fontIsBold());

    // Going back finds the listed format instead of adding one.
    a.setFontIsBold(false);
    EXPECT_EQ(a.format(), pool.firstFormat());
    EXPECT_EQ(pool.count(), 2);
}

TEST(ReportPrevFormat, FormatStringAloneKeepsFormatsApart)
{
    CKRTPrevCellFormats pool;
    CKRTPrevCellFormatAdapter a(pool.firstFormat()), b(pool.firstFormat());
    a.setFormatString(QStringLiteral("#,##0.00"));
    EXPECT_EQ(a.formatString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(pool.count(), 2);
    EXPECT_EQ(b.formatString(), QString());
    // Reaches the same values as a by its own setter, so it must land on a's format and leave the
    // count at 2.
    b.setFormatString(QStringLiteral("#,##0.00"));
    EXPECT_EQ(a.format(), b.format());
    EXPECT_EQ(pool.count(), 2);
}

TEST(ReportPrevFormat, ElementFormAndItsDefaults)
{
    CKRTPrevCellFormat f;
    f.setFontIsBold(true);
    f.setFontIsUnderLine(true);
    f.setBackColor(0xFF112233u);
    f.setFontColor(0xFF0000FFu);
    QDomDocument doc;
    QDomElement e = element(doc);
    f.saveToXML(e);
    // Bold and underline are 1 + 4 = 5 in the file but 0x10 + 0x02 = 0x12 in memory, so saving and
    // loading have to translate the bits.
    EXPECT_EQ(e.attribute("FontStyles"), "5");
    // Red and blue swapped in the file, and swapped back on reading.
    EXPECT_EQ(e.attribute("BackColor").toUInt(), 0x332211u);
    CKRTPrevCellFormat back;
    back.loadFromXML(e);
    EXPECT_EQ(back.fontStyles(), 0x12u);
    EXPECT_EQ(back.backColor(), 0xFF112233u);
    EXPECT_EQ(back.fontColor(), 0xFF0000FFu);
    EXPECT_TRUE(back.isEqual(f));

    // Missing attributes read 0; out-of-range numbers are cut.
    QDomDocument other;
    CKRTPrevCellFormat bare;
    bare.loadFromXML(element(other, "<CellFormat LeftLineWidth='900' FontSize='99999999' TopMargin='-4'/>"));
    EXPECT_EQ(bare.fontSize(), CKRTPrevCellFormat::maxFontSize);
    EXPECT_EQ(bare.leftLineWidth(), CKRTPrevCellFormat::maxLineWidth);
    EXPECT_EQ(bare.topMargin(), 0);
    EXPECT_EQ(bare.rightLineWidth(), 0);
    EXPECT_EQ(bare.fontName(), QString());
    QDomDocument none;
    CKRTPrevCellFormat empty;
    // Loading does not keep earlier values: a size missing from the element becomes 0, not the
    // default 9.
    empty.loadFromXML(element(none));
    EXPECT_EQ(empty.fontSize(), 0);
}

TEST(ReportPrevFormat, PoolElementListsFormatsAndAnEmptyPoolWritesNothing)
{
    CKRTPrevCellFormats pool;
    CKRTPrevCellFormatAdapter a(pool.firstFormat());
    a.setFontName(QStringLiteral("Arial"));
    QDomDocument doc;
    QDomElement e = element(doc, "<CellFormats/>");
    pool.saveToXMLNode(e);
    EXPECT_EQ(e.childNodes().count(), 2);

    // Equal formats in a file stay apart: reading does not intern.
    QDomDocument twin;
    CKRTPrevCellFormats read;
    // The child named X counts as a format too, and the two children replace the default the pool
    // started with, which gives 2 rather than 3.
    read.loadFromXMLNode(element(twin, "<CellFormats><CellFormat/><X/></CellFormats>"));
    EXPECT_EQ(read.count(), 2);

    QDomDocument empty;
    read.loadFromXMLNode(element(empty, "<CellFormats/>"));
    // Loading an empty list removes even the default, so code that relies on firstFormat must
    // expect it to raise after such a load.
    EXPECT_EQ(read.count(), 0);
    EXPECT_THROW(read.firstFormat(), std::out_of_range);
    QDomDocument out;
    QDomElement written = element(out, "<CellFormats/>");
    read.saveToXMLNode(written);
    EXPECT_FALSE(written.hasChildNodes());
}

} // namespace krtprevformat_test
