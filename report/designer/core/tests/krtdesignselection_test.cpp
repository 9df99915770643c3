// The design selection: defaults, kinds that ignore calls, the band each kind addresses and the
// one template reference it holds.
#include "krtdesigntemplate.h"
#include "krtfakes.h"
#include "krtreportdesignselectdata.h"
#include <functional>
#include <gtest/gtest.h>

namespace krtdesignselection_test {

using krtdesigntemplate::DesignTemplate;

// Every row and column getter's answer in one text.
QString lineProperties(const KRTReportDesignSelectData &s)
{
    // Bools come out as 0 or 1, and a null string becomes the word null, so a null answer can't
    // pass for an empty one.
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(s.columnWidth())
        .arg(s.colIsPageTotal())
        .arg(s.rowHeight())
        .arg(s.rowLevel())
        .arg(s.rowLevelExpr().isNull() ? QStringLiteral("null") : s.rowLevelExpr())
        .arg(s.rowType())
        .arg(s.rowExpand().isNull() ? QStringLiteral("null") : s.rowExpand());
}

// In getter order: width -1, column page total 0, height -1, level -1, null level expression, row
// type 0, null expand expression.
const char *const kDefaults = "-1 0 -1 -1 null 0 null";

// The same seven values in the same order as lineProperties, but read straight from the grid, so a
// setter's effect is checked without its getter. Column 2 and row 3 are fixed here; a selection
// compared with this text has to be made with row 3, column 2.
QString bodyLine(KRTDesignMatrix &m)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
        .arg(m.colWidths(2))
        .arg(m.colIsPageTotals(2))
        .arg(m.rowHeights(3))
        .arg(m.rowLevels(3))
        .arg(m.rowLevelExpr(3))
        .arg(m.rowType(3))
        .arg(m.rowExpandExpr(3));
}

// Each value differs from its counterpart in kDefaults, so a setter that wrongly gets through
// leaves a visible change.
void setEveryLineProperty(KRTReportDesignSelectData &s)
{
    s.setColumnWidth(77);
    s.setColIsPageTotal(true);
    s.setRowHeight(44);
    s.setRowLevel(2);
    s.setRowLevelExpr(QStringLiteral("Level()"));
    s.setRowType(rtPageTotal);
    s.setRowExpand(QStringLiteral("Qty>0"));
}

TEST(KrtDesignSelection, FreshAndReportKindsTouchNoTemplate)
{
    KRTReportDesignSelectData fresh;
    EXPECT_EQ(fresh.selectType(), rdstNone);
    EXPECT_TRUE(fresh.metaData().isNull());
    EXPECT_EQ(lineProperties(fresh), QLatin1String(kDefaults));
    // No expectation follows: with no template set, these calls only have to return without
    // touching a null one.
    setEveryLineProperty(fresh);

    KRTFakeLog log;
    KRTFakeMetaData fake(&log);
    for (KRTReportDesignSelectType kind : {rdstNone, rdstReport}) {
        KRTReportDesignSelectData s;
        s.setMetaData(KRTMetaData(&fake, true));
        s.setSelectType(kind, 3, 2);
        // Drops what setMetaData and setSelectType may have logged, so the check below covers the
        // getters and setters alone.
        log.calls.clear();
        EXPECT_EQ(lineProperties(s), QLatin1String(kDefaults)) << kind;
        setEveryLineProperty(s);
        EXPECT_EQ(log.calls, QStringList()) << kind;
        s.setMetaData(KRTMetaData());
    }
}

TEST(KrtDesignSelection, KindsIgnoreTheOtherLinesCalls)
{
    DesignTemplate t(6, 6);
    const QString untouched = bodyLine(t.matrix);
    for (KRTReportDesignSelectType kind : {rdstReport, rdstDetailRow, rdstDetailColumn}) {
        DesignTemplate each(6, 6);
        KRTReportDesignSelectData s;
        s.setMetaData(each.report);
        s.setSelectType(kind, 3, 2);
        setEveryLineProperty(s);
        // Seven items, of which the first two belong to the column and the last five to the row. A
        // row kind keeps items 0 and 1 and replaces the rest, a column kind does the reverse, and
        // the report kind keeps all seven. Empty expressions stay as empty items, so the positions
        // hold.
        QStringList want = untouched.split(QLatin1Char(' '));
        if (kind == rdstDetailRow)
            want = want.mid(0, 2) + QStringList({"44", "2", "Level()", "1", "Qty>0"});
        else if (kind == rdstDetailColumn)
            want = QStringList({"77", "1"}) + want.mid(2);
        EXPECT_EQ(bodyLine(each.matrix), want.join(QLatin1Char(' '))) << kind;
    }
    // The report calls work whatever the kind, straight on the template.
    KRTReportDesignSelectData s;
    s.setMetaData(t.report);
    s.setSelectType(rdstReport, -1, -1);
    s.setReportName(QStringLiteral("工程量汇总"));
    s.setHorzAlignment(haCenter);
    s.setCanSort(true);
    EXPECT_EQ(t.report.name(), QStringLiteral("工程量汇总"));
    EXPECT_EQ(s.horzAlignment(), haCenter);
    EXPECT_TRUE(t.report.canSort());
    EXPECT_EQ(lineProperties(s), QLatin1String(kDefaults));
}

TEST(KrtDesignSelection, PageKindsAddressTheBandTheirGridShows)
{
    DesignTemplate t(4, 4);
    KRTPageBandGroup header = t.report.pageBands().pageHeader();
    struct Case {
        KRTPageDisplayType display;
        bool extensionGrid;
        KRTPageBandType band;
    };
    // The main grid and the extension grid show different bands of one group. With odd/even pages
    // the main grid edits the odd band and the extension grid the even one; with first/others the
    // main grid has the others band and the extension grid the first.
    const Case cases[] = {
        {pdtSame, false, pbtSamePage},     {pdtOddEven, false, pbtOddPage},     {pdtOddEven, true, pbtEvenPage},
        {pdtFirstOthers, false, pbtOthersPage}, {pdtFirstOthers, true, pbtFirstPage}, {pdtFirstOnly, true, pbtFirstPage},
    };
    // Raised before each write, so the cases use 31 to 36 and no value repeats. The first-page
    // band is addressed twice, by the last two cases, and the 35 left by the former can't satisfy
    // the latter's check for 36.
    int height = 30;
    for (const Case &c : cases) {
        header.setDisplayType(c.display);
        KRTDesignMatrix shown = header.pageBand(c.band).designMatrix();
        // The selection addresses row 2, which exists only from three rows on.
        if (shown.rowCount() < 3)
            shown.setRowCount(3);
        KRTReportDesignSelectData s;
        s.setMetaData(t.report);
        s.setSelectType(rdstHeaderRow, 2, 0, c.extensionGrid);
        s.setRowHeight(++height);
        EXPECT_EQ(shown.rowHeights(2), height) << c.display << " " << c.extensionGrid;
        EXPECT_EQ(s.rowHeight(), height);
        for (KRTPageBandType other : {pbtSamePage, pbtOddPage, pbtEvenPage, pbtFirstPage, pbtOthersPage}) {
            KRTDesignMatrix m = header.pageBand(other).designMatrix();
            // Bands that no case has grown yet may lack row 2 and are skipped. The others may hold
            // heights from earlier cases, but not the current one.
            if (other != c.band && m.rowCount() > 2) {
                EXPECT_NE(m.rowHeights(2), height) << c.display << " band " << other;
            }
        }
    }
}

// A page-footer group that has no band of any type.
class EmptyGroup : public KRTFakePageBandGroup {
public:
    // Odd/even is a display type that the cases above map to a band, so what is missing here is
    // the band itself, not the choice of one.
    KRTPageDisplayType displayType() override { return pdtOddEven; }
};

TEST(KrtDesignSelection, GroupWithoutTheBandGivesDefaults)
{
    KRTFakeMetaData report;
    KRTFakePageBands bands;
    EmptyGroup footer;
    report.results["pageBands"] = static_cast<IKRTPageBands *>(&bands);
    bands.results["pageFooter"] = static_cast<IKRTPageBandGroup *>(&footer);
    KRTReportDesignSelectData s;
    s.setMetaData(KRTMetaData(&report, true));
    for (KRTReportDesignSelectType kind : {rdstFooterRow, rdstFooterColumn}) {
        s.setSelectType(kind, 2, 2);
        setEveryLineProperty(s);
        EXPECT_EQ(lineProperties(s), QLatin1String(kDefaults));
    }
    // The selection still holds the template here, so counts of one also show that it keeps no
    // reference to the bands or the group between calls.
    EXPECT_EQ(bands.refs, 1u);
    EXPECT_EQ(footer.refs, 1u);
    s.setMetaData(KRTMetaData());
}

TEST(KrtDesignSelection, HoldsOneTemplateReference)
{
    KRTFakeLog log;
    KRTFakeMetaData fake(&log);
    KRTMetaData held(&fake, true);
    {
        // Held by pointer so that the source can be destroyed before its copy. The counts go from
        // 2 (held and source) to 3 with the copy and back to 2, which shows that the copy owns a
        // reference of its own.
        auto source = std::make_unique<KRTReportDesignSelectData>();
        source->setMetaData(held);
        source->setSelectType(rdstDetailRow, 4, 0);
        EXPECT_EQ(fake.refs, 2u);
        KRTReportDesignSelectData copy(*source);
        EXPECT_EQ(fake.refs, 3u);
        source.reset();
        EXPECT_EQ(fake.refs, 2u);
        EXPECT_EQ(static_cast<IKRTMetaData *>(copy.metaData()), &fake);
        EXPECT_EQ(copy.rowIndex(), 4);
        // Neither drops the reference it keeps, not even for a moment.
        log.calls.clear();
        KRTReportDesignSelectData &alias = copy;
        // Self-assignment, then the same template set again. Releasing first and adding afterwards
        // would end at the same count, so the call log is checked as well.
        copy = alias;
        copy.setMetaData(held);
        EXPECT_EQ(log.calls, QStringList());
        EXPECT_EQ(fake.refs, 2u);
        KRTReportDesignSelectData other;
        other = copy;
        EXPECT_EQ(fake.refs, 3u);
        // Assigning an empty selection has to release the template that the target held.
        other = KRTReportDesignSelectData();
        EXPECT_EQ(fake.refs, 2u);
    }
    EXPECT_EQ(fake.refs, 1u);
    held.Detach();
}

} // namespace krtdesignselection_test
