// The extended grid built from a design grid: its cells and lines, cell values and display
// texts, the instance index with line deletion, the merge map and the fitting of lines.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtexprparser.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krtdbhelp.h"
#include "krtextendmatrix.h"
#include "krtmemorydatasource.h"
#include "krtmetadata.h"
#include "krtrecorddata.h"
#include "krttable.h"
#include "ktestsupport.h"
#include <QBuffer>
#include <QFontInfo>
#include <QImage>
#include <QGuiApplication>
#include <functional>
#include <map>
#include <stdexcept>
#include <gtest/gtest.h>

namespace krtextendmatrix_test {

// A call that raises nothing gives back a fixed marker text, so a test can compare one string
// whether or not an error came. Exceptions of other types are not caught here and fail the test.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("<nothing raised>");
}

// The pools are declared before the matrix because the matrix is given their addresses. Members
// are destroyed in reverse order, so the matrix lets go of its own reference while the pools still
// exist.
struct Design {
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> matrix;
    // Every cell starts as a text cell, as a compiled template would type an empty one.
    explicit Design(int cols = 4, int rows = 4) : matrix(new CKRTDesignMatrix(&formats, &options, cols, rows))
    {
        matrix->setExprFormatPool(&exprFormats);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                matrix->designCellObj(c, r)->setDataType(rdtString);
    }
    // Notation counts from the first body cell: row 0 and column 0 are the title lines, so "A1" is
    // column 1, row 1. A design of 3 by 3 therefore has just A1, B1, A2 and B2 as body cells.
    CKRTDesignCell *at(const char *address) { return matrix->designCellByNotation(QString::fromLatin1(address)); }
    // The grid takes its masters, spans and extend types from the design as it stands at this
    // call, so the tests set those on the design first.
    KComPtr<CKRTExtendMatrix> extend() { return KComPtr<CKRTExtendMatrix>(new CKRTExtendMatrix(matrix)); }
};

// Text is measured against the aliased CJK font on the offscreen platform at 96 dpi.
QGuiApplication *fontApp()
{
    // Fontconfig reads this variable when it initialises, so it has to be set before the
    // application loads its fonts.
    QGuiApplication *app = &ktest::application<QGuiApplication>(
        "krtextend_tests", ktest::KPlatform::Offscreen, [] { qputenv("FONTCONFIG_FILE", KRT_FONTS_CONF); });
    // A missing font would measure with whatever the machine has; say so instead.
    const QString family = QFontInfo(QFont(QString::fromUtf8("宋体"))).family();
    // ADD_FAILURE marks the test as failed but lets it run on, so measuring checks further down
    // may fail too; this message is then the one to read first.
    if (!family.contains(QStringLiteral("CJK")))
        ADD_FAILURE() << "the CJK font is missing: install fonts-noto-cjk (make deps); got " << family.toStdString();
    return app;
}

TEST(ReportExtendMatrix, MirrorsTheDesignGrid)
{
    Design d(3, 3);
    d.at("A1")->setValueExpr(QStringLiteral("1"));
    // The qualified name runs the base class's setter rather than any version the design cell
    // class has of its own.
    d.at("A1")->CKRTCell::setColSpan(1);
    d.matrix->merge(2, 1, 2, 2); // B1:B2
    // The master is named by notation in the design. When the grid is built it becomes a pointer
    // to the extended cell of A1, which is checked further down.
    d.at("B1")->setDesignLeftMasterCell(QStringLiteral("A1"));
    d.at("A2")->setDataType(rdtIntegerList);
    d.at("A2")->setExtendType(KRTExtendType(1));
    KComPtr<CKRTExtendMatrix> m = d.extend();
    ASSERT_EQ(m->colCount(), 3);
    ASSERT_EQ(m->rowCount(), 3);
    EXPECT_EQ(m->cells(0, 0)->designCell(), d.matrix->cells(0, 0));
    // Coordinates are column first, so these are the left title cell of row 1 and the top title
    // cell of column 1. Both are built as expanding main cells although nothing here gave them an
    // extend type.
    EXPECT_TRUE(dynamic_cast<CKRTExtendMainCell *>(m->cells(0, 1)));
    EXPECT_TRUE(dynamic_cast<CKRTExtendMainCell *>(m->cells(1, 0)));
    // The covered position holds no cell but answers the owner.
    EXPECT_EQ(m->cells(2, 2), nullptr);
    EXPECT_EQ(m->mergedCells(2, 2), m->cells(2, 1));
    EXPECT_EQ(m->cells(2, 1)->rowSpan(), 2);
    // A list cell that does not expand is plain.
    CKRTExtendCell *a2 = m->cells(1, 2);
    EXPECT_FALSE(dynamic_cast<CKRTExtendAwareCell *>(a2));
    // Masters are extended cells.
    EXPECT_EQ(m->cells(2, 1)->leftMasterCell(), m->cells(1, 1));
    // A lookup by notation answers null for an empty name or one outside the grid, while a lookup
    // by coordinates outside the grid raises an error. Callers have to handle the two differently.
    EXPECT_EQ(m->cellsByNotation(QString()), nullptr);
    EXPECT_EQ(m->cellsByNotation(QStringLiteral("Z9")), nullptr);
    EXPECT_EQ(m->cellsByNotation(QStringLiteral("A1")), m->cells(1, 1));
    EXPECT_EQ(raised([&] { m->cells(1, 7); }), QString::fromUtf8("获取行信息时发生存取访问越界！"));
    // QueryInterface hands out a counted reference, which is given back below; the smart pointer
    // keeps its own.
    IKRTExtendMatrix *face = nullptr;
    ASSERT_EQ(m->QueryInterface(IID_IKRTExtendMatrix, reinterpret_cast<void **>(&face)), S_OK);
    face->Release();
}

TEST(ReportExtendMatrix, NewLinesAndTheirFlags)
{
    Design d(2, 2);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    // The lines go in at index 1, in front of the existing body lines, and carry defaults rather
    // than the values of a neighbour: visible, expanded, level 0, 18 high or 100 wide, no page
    // break.
    m->insertRow(1);
    m->insertCol(1);
    EXPECT_TRUE(m->rowVisibles(1));
    EXPECT_TRUE(m->rowExpanded(1));
    EXPECT_EQ(m->rowLevels(1), 0);
    EXPECT_EQ(m->rowHeights(1), 18);
    EXPECT_FALSE(m->rowPageBreaks(1));
    EXPECT_TRUE(m->colVisibles(1));
    EXPECT_EQ(m->colWidths(1), 100);
    EXPECT_FALSE(m->colPageBreaks(1));
    // Page break and visibility must not disturb each other in either order: first a break is set
    // and the row hidden, then the row is hidden and a break set. Each flag has to survive the
    // change of the other.
    m->setRowPageBreaks(1, true);
    m->setRowVisibles(1, false);
    EXPECT_TRUE(m->rowPageBreaks(1));
    m->setRowVisibles(1, true);
    m->setRowPageBreaks(1, false);
    m->setRowVisibles(1, false);
    m->setRowPageBreaks(1, true);
    EXPECT_FALSE(m->rowVisibles(1));
    m->setColVisibles(1, false);
    m->setColPageBreaks(1, true);
    EXPECT_FALSE(m->colVisibles(1));
    // Design-row sizes, through the names as written.
    m->setDesignRowHeigh(0, 30);
    EXPECT_EQ(m->designRowHeigh(0), 30);
    // The size set through the extended grid lands in the design matrix itself, so it outlives
    // this grid.
    EXPECT_EQ(d.matrix->rowHeights(0), 30);
}

TEST(ReportExtendCell, EmptyOrNullTypedCellsAreNullWithoutEvaluation)
{
    // Two ways to have nothing to evaluate: A1 has an expression but a type that yields no value,
    // B1 has a type but no expression. Both end as null and calcCount stays 0, so they never count
    // as calculated.
    Design d(3, 3);
    d.at("A1")->setDataType(KRTDataType(115));
    d.at("A1")->setValueExpr(QStringLiteral("1"));
    d.at("B1")->setDataType(rdtInteger);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    // The old value 5 shows that the calculation really clears the cell and does not just skip it.
    m->cells(2, 1)->setAsInteger(5);
    for (CKRTExtendCell *c : {m->cells(1, 1), m->cells(2, 1)}) {
        c->calcValue(true);
        EXPECT_TRUE(c->isNull());
        EXPECT_EQ(c->calcCount, 0u);
    }
}

TEST(ReportExtendCell, ASecondCheckedCalculationIsACycle)
{
    Design d(3, 3);
    d.at("B2")->setValueExpr(QStringLiteral("1+2"));
    d.at("B2")->determineDataType();
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *c = m->cells(2, 2);
    // The first checked run finds calcCount at 0 and raises it. The second finds it above 0 and
    // takes that as the cell having been reached again through its own dependencies.
    c->calcValue(true);
    EXPECT_EQ(c->asInteger(), 3);
    EXPECT_EQ(raised([&] { c->calcValue(true); }), QString::fromUtf8("Extend Cell B2, Design Cell B2:发生循环计算"));
    // Unchecked evaluations only count, and past 255 the check still holds.
    c->calcCount = 0;
    for (int i = 0; i < 300; ++i)
        c->calcValue(false);
    EXPECT_NE(raised([&] { c->calcValue(true); }), QStringLiteral("<nothing raised>"));
}

TEST(ReportExtendCell, ListResultsByCellKind)
{
    Design d(3, 3);
    for (const char *a : {"A1", "B1"}) {
        d.at(a)->setValueExpr(QStringLiteral("StrToStrList('a,b,c', ',')"));
        d.at(a)->determineDataType();
    }
    // Same expression, different kinds: without expansion A1 becomes a plain cell that holds the
    // whole list, while B1, expanding down, becomes a main cell that shows one entry per instance.
    d.at("A1")->setExtendType(etNone);
    d.at("B1")->setExtendType(etDown);
    d.at("B2")->setValueExpr(QStringLiteral("'x'"));
    d.at("B2")->determineDataType();
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *plain = m->cells(1, 1);
    auto *main = dynamic_cast<CKRTExtendMainCell *>(m->cells(2, 1));
    ASSERT_TRUE(main);
    EXPECT_FALSE(dynamic_cast<CKRTExtendAwareCell *>(plain));
    plain->calcValue(true);
    EXPECT_EQ(plain->displayValue(), QStringLiteral("'a', 'b', 'c'")); // the list's own text form
    // The main cell has to be calculated before its instances, because they read their entry from
    // the list it holds. It takes entry 0 itself.
    main->calcValue(true);
    EXPECT_EQ(main->displayValue(), QStringLiteral("a"));
    // Instance numbers count from 0 along the main cell's list: of a, b, c, number 2 shows "c".
    CKRTExtendedCell second(&d.formats, &d.options, main, 2);
    second.copyFrom(main);
    second.calcValue(true);
    EXPECT_EQ(second.displayValue(), QStringLiteral("c"));
    // A scalar result leaves an aware cell's value as it was.
    CKRTExtendAwareCell aware(&d.formats, &d.options);
    // The copy brings B2's expression 'x' along. Had the scalar result been taken, the cell would
    // show "x" and not "kept".
    aware.copyFrom(m->cells(2, 2));
    aware.setAsString(QStringLiteral("kept"));
    aware.calcValue(true);
    EXPECT_EQ(aware.displayValue(), QStringLiteral("kept"));
}

TEST(ReportExtendCell, TemplateOptionsShapeTheDisplay)
{
    Design d(3, 3);
    d.at("A1")->setDataType(rdtFloat);
    d.at("B1")->setDataType(rdtString);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    KComPtr<CKRTMetaData> meta(new CKRTMetaData);
    // The display options are read through the grid's metadata, so it has to be set before any
    // display text is asked for.
    m->setMetaData(meta);
    // With this option on, a float cell whose value is zero or empty shows nothing; 2.5 is shown
    // as before, and so is the text in B1.
    meta->options()->items(KRTOptionType(7))->setAsBoolean(true);
    CKRTExtendCell *number = m->cells(1, 1);
    for (const char *text : {"0", "0.00", ""}) {
        number->setAsString(QString::fromLatin1(text));
        EXPECT_EQ(number->displayValue(), QString()) << text;
    }
    number->setAsString(QStringLiteral("2.5"));
    EXPECT_EQ(number->displayValue(), QStringLiteral("2.5"));
    m->cells(2, 1)->setAsString(QStringLiteral("abc"));
    EXPECT_EQ(m->cells(2, 1)->displayValue(), QStringLiteral("abc"));
    meta->options()->items(KRTOptionType(7))->setAsBoolean(false);
    // A null float with a format string: unformatted unless null formatting is allowed.
    CKRTCellFormatValues v;
    v.formatString = QStringLiteral("0.00");
    number->formatObj()->setValues(v);
    number->setIsNull(true);
    meta->options()->items(KRTOptionType(17))->setAsBoolean(false);
    // What an unformatted null shows is left open here; it must just differ from the formatted
    // zero. With the option on, the null is formatted as 0 and gives "0.00".
    const QString plain = number->displayValue();
    EXPECT_NE(plain, QStringLiteral("0.00"));
    meta->options()->items(KRTOptionType(17))->setAsBoolean(true);
    EXPECT_EQ(number->displayValue(), QStringLiteral("0.00"));
}

// A fixed-decimal format shows the figure as the engine rounds it: a computed 3.3 x 0.15 (stored
// as 0.49499999999999994) as 0.50, -2.675 away from zero, a large figure with its cent.
TEST(ReportExtendCell, FixedDecimalFormatsShowTheEnginesRounding)
{
    // 1.5 * 12.35 is 18.525, a tie at two decimals, and goes up to 18.53; 0.10 * 0.35 is 0.035 and
    // fills the optional second place as 0.04. Near 68719476736, which is 2^36, neighbouring
    // doubles lie about 0.000015 apart, so .005 cannot be stored exactly and still has to show as
    // .01.
    const struct { const char *expr, *format, *shown; } cases[] = {
        {"3.3 * 0.15", "0.00", "0.50"},
        {"1.5 * 12.35", "#,##0.00", "18.53"},
        {"-2.675", "0.00", "-2.68"},
        {"68719476736.005", "#,##0.00", "68,719,476,736.01"},
        {"0.10 * 0.35", "0.0#", "0.04"},
    };
    for (const auto &c : cases) {
        // A fresh design and grid per case keeps calcCount at 0; a second checked calculation of
        // one cell would raise the cycle error.
        Design d(2, 2);
        d.at("A1")->setValueExpr(QString::fromLatin1(c.expr));
        d.at("A1")->determineDataType();
        KComPtr<CKRTExtendMatrix> m = d.extend();
        CKRTExtendCell *cell = m->cells(1, 1);
        CKRTCellFormatValues v;
        v.formatString = QString::fromLatin1(c.format);
        cell->formatObj()->setValues(v);
        cell->calcValue(true);
        EXPECT_EQ(cell->displayValue(), QString::fromLatin1(c.shown)) << c.expr << " " << c.format;
    }
}

TEST(ReportExtendCell, AnInstancePastTheListAnswersTheTablesNullRecord)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    KRTMemoryDataSource *orders = krtfixture::orders();
    store->add(orders, QString(), QString());
    // The test gives up its own reference once the store has taken the source, so the store is
    // what keeps it alive from here on.
    orders->Release();
    // The null records are looked up by table name, so the store has to be registered before
    // nullValue is asked for "Orders".
    CKRTDBHelp::instance().registerStore(store);
    CKRTDataWithRecord *first = CKRTDBHelp::instance().nullValue(QStringLiteral("Orders"), rdtInteger);
    CKRTDataWithRecord *second = CKRTDBHelp::instance().nullValue(QStringLiteral("Orders"), rdtString);
    ASSERT_TRUE(first && second);
    // Custom data starts with the creator's reference.
    KComPtr<CKRTIntegerRecordListData> list(new CKRTIntegerRecordListData, true);
    list->addRecord(first);
    list->addRecord(second);
    Design d(3, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    auto *main = static_cast<CKRTExtendMainCell *>(m->cells(0, 1));
    main->setListData(list);
    // The list has two entries, so number 1 is the last valid one and 5 lies past the end.
    CKRTExtendedCell one(&d.formats, &d.options, main, 1), far(&d.formats, &d.options, main, 5);
    EXPECT_EQ(main->record(), first);
    EXPECT_EQ(one.record(), second);
    // Past the end the instance answers the very object nullValue gave for the table and the
    // integer type, hence the comparison by address.
    EXPECT_EQ(far.record(), first);
    main->setListData(nullptr);
    // Without a list there is no table to take a null record from, so the answer is a null
    // pointer.
    EXPECT_EQ(far.record(), nullptr);
    store->clear();
}

TEST(ReportExtendCell, ACyclicMasterChainEndsWithAnError)
{
    Design d(3, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *a = m->cells(1, 1), *b = m->cells(2, 1);
    // The two cells become each other's master. No cell in this ring belongs to A2, so a walk
    // looking for A2 can end neither by finding it nor by running out of masters.
    a->setLeftMasterCell(b);
    b->setLeftMasterCell(a);
    EXPECT_TRUE(raised([&] { a->leftAncestorOfDesign(d.at("A2")); }).contains(QString::fromUtf8("循环")));
    // The grid's own search climbs the same chain and must stop with the same kind of error; the
    // word looked for in both messages means cycle.
    EXPECT_TRUE(raised([&] { m->leftMasterInstanceOf(a, d.at("A2")); }).contains(QString::fromUtf8("循环")));
}

TEST(ReportExtendCell, ACloneIsPlain)
{
    Design d(3, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    auto *main = static_cast<CKRTExtendMainCell *>(m->cells(0, 1));
    CKRTExtendedCell instance(&d.formats, &d.options, main, 2);
    instance.setDesignCell(d.matrix->cells(1, 1));
    // The caller owns a clone until it is placed in a grid. It keeps the design cell but not the
    // kind or instance number of its source, and it has no left master, so whoever places it must
    // link it.
    std::unique_ptr<CKRTExtendCell> copy(instance.clone());
    EXPECT_FALSE(dynamic_cast<CKRTExtendAwareCell *>(copy.get()));
    EXPECT_EQ(copy->designCell(), instance.designCell());
    EXPECT_EQ(copy->leftMasterCell(), nullptr);
}

// The index's table of lists grows, reuses removed slots and cleans them out; it must answer
// as an ordinary map would after every step. Keys are addresses only, never followed.
TEST(ReportCellListMap, AnswersAsAMapThroughGrowthAndRemovals)
{
    std::vector<char> block(16 * 4096);
    // Keys lie 16 bytes apart, much as separately allocated cells would, which gives the table
    // realistic addresses to spread.
    auto key = [&](int i) { return reinterpret_cast<CKRTExtendCell *>(&block[size_t(i) * 16]); };
    CKRTCellListMap map;
    std::map<CKRTExtendCell *, QList<CKRTExtendCell *>> want;
    // All 4096 keys are asked, absent ones included: they must answer false and an empty list. A
    // failed ASSERT leaves just this lambda, so the later steps still run.
    auto same = [&](const char *step) {
        for (int i = 0; i < 4096; ++i) {
            const auto it = want.find(key(i));
            ASSERT_EQ(map.contains(key(i)), it != want.end()) << step << " " << i;
            ASSERT_EQ(map.value(key(i)), it != want.end() ? it->second : QList<CKRTExtendCell *>()) << step << " " << i;
        }
        int lists = 0;
        // Counting the visited lists shows that slots left behind by removals are not handed out.
        map.forEachList([&](QList<CKRTExtendCell *> &) { ++lists; });
        EXPECT_EQ(lists, int(want.size())) << step;
    };
    // The first removal takes 1000 of 3000 keys. The refill covers 1500 even keys: 500 of them
    // come back with a fresh list, 1000 get a second entry, so 2500 are held. The next step
    // empties the table and also removes keys from 3000 up that were never in it. The last one
    // adds 3096 keys.
    struct Step {
        const char *name;
        int from, to, stride;
        bool remove;
    } steps[] = {
        {"grow", 0, 3000, 1, false},      {"remove every third", 0, 3000, 3, true},
        {"refill", 0, 3000, 2, false},    {"remove nearly all", 0, 4000, 1, true},
        {"after the clean-out", 1000, 4096, 1, false},
    };
    for (const Step &step : steps) {
        for (int i = step.from; i < step.to; i += step.stride) {
            if (step.remove) {
                map.remove(key(i));
                want.erase(key(i));
            } else {
                // Indexing creates the list when the key is new, so one line serves both first and
                // later entries. The entry is the following key, with 4095 wrapping round to 0.
                map[key(i)].append(key((i + 1) % 4096));
                want[key(i)].append(key((i + 1) % 4096));
            }
        }
        same(step.name);
    }
    // A key made without a list is held, with nothing under it.
    map[key(5)];
    EXPECT_TRUE(map.contains(key(5)));
    EXPECT_TRUE(map.value(key(5)).isEmpty());
    // Key 2000 was appended under key 1999 in the last step, so exactly such a search through the
    // lists has to find it.
    EXPECT_TRUE(map.anyList([&](const QList<CKRTExtendCell *> &list) { return list.contains(key(2000)); }));
}

// A run of slaves keeps its single cell in place and moves to a list at the second; through
// appends and removals it must read as the plain list it stands for.
TEST(ReportCellListMap, ARunOfCellsReadsAsItsList)
{
    std::vector<char> block(16 * 8);
    auto cell = [&](int i) { return reinterpret_cast<CKRTExtendCell *>(&block[size_t(i) * 16]); };
    CKRTCellRun run;
    QList<CKRTExtendCell *> want;
    // The steps pass through each change of form: removing from an empty run, removing a cell not
    // held, going back from one cell to none, and 1, 2, 1 with 1 removed, which must take out both
    // copies and leave 2. Later a run shrinks from two cells to one and grows again.
    const struct {
        char op; // a append, r remove all
        int cell;
    } steps[] = {{'r', 0}, {'a', 0}, {'r', 1}, {'r', 0}, {'a', 1}, {'a', 2}, {'a', 1}, {'r', 1},
                 {'r', 2}, {'a', 3}, {'a', 4}, {'r', 3}, {'a', 5}, {'r', 4}, {'r', 5}, {'a', 6}};
    int n = 0;
    for (const auto &step : steps) {
        if (step.op == 'a') {
            run.append(cell(step.cell));
            want.append(cell(step.cell));
        } else {
            run.removeAll(cell(step.cell));
            want.removeAll(cell(step.cell));
        }
        ++n;
        // Each reading method is compared after every step, since a wrong switch between the
        // single cell and the list may show in just one of them.
        ASSERT_EQ(run.toList(), want) << "step " << n;
        ASSERT_EQ(run.size(), want.size()) << "step " << n;
        for (int i = 0; i < want.size(); ++i)
            EXPECT_EQ(run.at(i), want.at(i)) << "step " << n;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(run.contains(cell(i)), want.contains(cell(i))) << "step " << n << " cell " << i;
    }
    // A null cell is refused with an exception, so it never becomes an entry of a run.
    EXPECT_THROW(run.append(nullptr), std::invalid_argument);
    // Under a map the runs of the index answer as lists do.
    CKRTCellRunMap map;
    map[cell(0)].append(cell(1));
    map[cell(0)].append(cell(2));
    map[cell(3)].append(cell(4));
    EXPECT_EQ(map.value(cell(0)), QList<CKRTExtendCell *>({cell(1), cell(2)}));
    EXPECT_EQ(map.value(cell(3)), QList<CKRTExtendCell *>({cell(4)}));
    EXPECT_TRUE(map.value(cell(5)).isEmpty());
}

TEST(ReportInstanceIndex, InstancesByNumber)
{
    Design d(3, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *main = m->cells(1, 1);
    CKRTExtendInstanceIndex *index = m->instanceIndexOf(main->designCellObj());
    ASSERT_TRUE(index);
    // An unexpanded cell is its own instance 0. Numbers outside the existing instances, negative
    // ones included, answer null and raise nothing.
    EXPECT_EQ(index->instance(main, 0), main);
    EXPECT_EQ(index->instance(main, 1), nullptr);
    EXPECT_EQ(index->instance(main, -1), nullptr);
}

// A1 is the master of A2 (left) and B1 (top); A2 and B1 each have their own row below.
struct SlaveGrid {
    Design d{3, 5};
    KComPtr<CKRTExtendMatrix> m;
    SlaveGrid()
    {
        // As linked here, B2 hangs on A1 from the left and B3 hangs on it from the top; in row 4,
        // A4 hangs on B2 and B4 on B3. Row 4 is thus reached from A1 by two paths, which is what
        // the deletion tests rely on.
        d.at("B2")->setDesignLeftMasterCell(QStringLiteral("A1"));
        d.at("B3")->setDesignTopMasterCell(QStringLiteral("A1"));
        d.at("A4")->setDesignLeftMasterCell(QStringLiteral("B2"));
        d.at("B4")->setDesignLeftMasterCell(QStringLiteral("B3"));
        // Built last, so that the links set above are turned into links between the extended
        // cells.
        m = d.extend();
    }
};

TEST(ReportInstanceIndex, DependentRowsListLeftSlavesFirst)
{
    SlaveGrid g;
    std::vector<int> rows;
    // The walk goes depth first: B2 in row 2, its slave A4 in row 4, then B3 in row 3 and its
    // slave B4 in row 4. The cell's own row is left out and row 4 stays in twice, so a caller that
    // deletes must drop duplicates.
    g.m->collectDependentRows(g.m->cells(1, 1), rows);
    EXPECT_EQ(rows, (std::vector<int>{2, 4, 3, 4}));
}

TEST(ReportInstanceIndex, DeleteSharedSlaveRowsOnceHighestFirst)
{
    SlaveGrid g;
    // After the deletion this pointer serves as a lookup key only. Its cell sat in row 1 and is
    // gone, so it must not be followed.
    CKRTExtendCell *survivor = g.m->cells(1, 1);
    // Rows 1 to 4 go, row 4 just once although it is listed twice, and title row 0 stays. Deleting
    // from the highest down keeps the remaining numbers valid, because a deletion shifts only the
    // rows after it. The smallest deleted row is returned.
    const int smallest = g.m->deleteRowWithDependents(1);
    EXPECT_EQ(smallest, 1);
    EXPECT_EQ(g.m->rowCount(), 1);
    // No index hands out a destroyed cell.
    for (int r = 1; r <= 4; ++r)
        for (int c = 0; c < 3; ++c)
            if (CKRTDesignCell *dc = g.d.matrix->designCellObj(c, r))
                if (CKRTExtendInstanceIndex *index = g.m->instanceIndexOf(dc))
                    EXPECT_TRUE(index->leftSlavesOf(survivor).isEmpty() && index->topSlavesOf(survivor).isEmpty());
}

TEST(ReportInstanceIndex, DeleteLeavesNoIndexEntryForADestroyedCell)
{
    SlaveGrid g;
    CKRTExtendCell *b2 = g.m->cells(2, 2);
    CKRTDesignCell *a4 = g.d.at("A4");
    // B2 is destroyed with row 2 while its slave A4 lives on and moves from row 4 to row 3. Both
    // the index of A4 and the link in A4 itself have to forget B2.
    g.m->deleteRow(2);
    CKRTExtendInstanceIndex *index = g.m->instanceIndexOf(a4);
    ASSERT_TRUE(index);
    EXPECT_FALSE(index->holds(b2));
    EXPECT_EQ(g.m->cells(1, 3)->leftMasterCell(), nullptr);
}

// What a scan of the whole grid answers: the cells of the design whose left master chain meets
// the master's design cell first at the master, in grid order.
QList<IKRTExtendCell *> scannedUnderLeft(CKRTExtendMatrix *m, CKRTExtendCell *master, CKRTDesignCell *design)
{
    QList<IKRTExtendCell *> out;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->colCount(); ++c) {
            CKRTExtendCell *g = m->extCell(c, r);
            if (!g || g->designCellObj() != design)
                continue;
            // The climb stops at the nearest ancestor of the master's design. If that is another
            // instance of the design, the cell belongs to that one, even when the given master
            // stands further up. There is no cycle check, so chains must end.
            CKRTExtendCell *up = g->leftMasterCell();
            while (up && up->designCellObj() != master->designCellObj())
                up = up->leftMasterCell();
            if (up == master)
                out.append(g);
        }
    return out;
}

// The answer is kept between questions; every change to the grid or to a cell's links must
// show in the next one.
TEST(ReportInstanceIndex, InstancesUnderAMasterFollowEveryChange)
{
    Design d(3, 4);
    d.at("B2")->setDesignLeftMasterCell(QStringLiteral("A1"));
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *a1 = m->cells(1, 1), *b2 = m->cells(2, 2), *a2 = m->cells(1, 2);
    CKRTDesignCell *design = d.at("B2");
    ASSERT_EQ(b2->leftMasterCell(), a1);
    CKRTExtendCell *copy = nullptr;
    // The steps run in order on one grid and each builds on the one before. The grid is asked
    // after each step, so every change meets an answer already kept from the previous question.
    struct Step {
        const char *name;
        std::function<void()> change;
        int count;
    } steps[] = {
        {"as built", [] {}, 1},
        {"a copy in a new row",
         [&] {
             m->insertRow(3);
             copy = b2->clone();
             // The grid takes over the clone here. Position and master are set by hand afterwards,
             // since a clone comes without a master.
             m->setCells(2, 3, copy);
             copy->setRow(3);
             copy->setCol(2);
             copy->setLeftMasterCell(a1);
         },
         2},
        {"the copy's row moved above", [&] { m->moveRow(3, 2); }, 2},
        {"the copy hangs on a cell outside the chain", [&] { copy->setLeftMasterCell(a2); }, 1},
        {"that cell hangs on the master", [&] { a2->linkLeftMaster(a1); }, 2},
        {"the copy's row deleted", [&] { m->deleteRow(copy->row()); }, 1},
        {"the last one made another design's", [&] { b2->setDesignCell(d.at("C2")); }, 0},
    };
    for (const Step &step : steps) {
        step.change();
        const QList<IKRTExtendCell *> answer = m->instancesUnderLeft(a1, design);
        EXPECT_EQ(answer, scannedUnderLeft(m, a1, design)) << step.name;
        EXPECT_EQ(answer.size(), step.count) << step.name;
    }
}

// A window hands out exactly the instances whose rows it holds, in the unlimited answer's order,
// also when a cell no longer answers the row it sits in.
TEST(ReportInstanceIndex, AWindowKeepsTheInstancesOfItsRows)
{
    Design d(3, 10);
    d.at("B2")->setDesignLeftMasterCell(QStringLiteral("A1"));
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *a1 = m->cells(1, 1), *b2 = m->cells(2, 2);
    CKRTDesignCell *design = d.at("B2");
    // With B2 itself in row 2 this gives eight instances, one in each of the rows 2 to 9.
    for (int r = 3; r < 10; ++r) {
        CKRTExtendCell *copy = b2->clone();
        m->setCells(2, r, copy);
        copy->setRow(r);
        copy->setCol(2);
        copy->setLeftMasterCell(a1);
    }
    // Rows 4 to 6 give three instances; 5 to 7 with title rows 2 and 3 give five. Rows 3 to 8 with
    // 4, 2, 2 give seven, as a row named twice or already inside the stretch counts once. A first
    // row above the last is an empty stretch, leaving rows 3 and 9, in grid order and not in the
    // order named.
    struct Case {
        const char *name;
        int first, last;
        QList<int32_t> rows;
    } cases[] = {
        {"a stretch", 4, 6, {}},
        {"a stretch and title rows", 5, 7, {2, 3}},
        {"title rows inside the stretch and twice", 3, 8, {4, 2, 2}},
        {"title rows only", 1, 0, {9, 3}},
        {"past the grid", 12, 20, {}},
        {"everything", 0, 100, {}},
    };
    auto check = [&](const char *when) {
        const QList<IKRTExtendCell *> all = m->instancesUnderLeft(a1, design);
        for (const Case &c : cases) {
            KRTRowWindow window;
            window.firstRow = c.first;
            window.lastRow = c.last;
            window.rows = c.rows;
            QList<IKRTExtendCell *> want;
            for (IKRTExtendCell *g : all)
                if (window.holds(g->row()))
                    want.append(g);
            EXPECT_EQ(m->instancesUnderLeftIn(a1, design, window), want) << when << ": " << c.name;
        }
    };
    check("in place");
    // A cell told another row than the one it sits in: its own answer counts.
    m->extCell(2, 5)->setRow(7);
    check("one cell answering another row");
}

// Past the length where the walk starts checking for cycles, the ancestor is still found.
TEST(ReportInstanceIndex, ALongMasterChainReachesItsAncestor)
{
    Design d(3, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *root = m->cells(1, 1);
    // The clones are never placed in the grid, so this vector owns them. It is declared after the
    // grid and is therefore destroyed before the cells the chain hangs on.
    std::vector<std::unique_ptr<CKRTExtendCell>> chain;
    CKRTExtendCell *last = root;
    for (int i = 0; i < 200; ++i) {
        chain.emplace_back(m->cells(2, 2)->clone());
        chain.back()->linkLeftMaster(last);
        chain.back()->linkTopMaster(last);
        last = chain.back().get();
    }
    EXPECT_EQ(last->leftAncestorOfDesign(root->designCellObj()), root);
    EXPECT_EQ(last->topAncestorOfDesign(root->designCellObj()), root);
    EXPECT_EQ(last->leftAncestorOfDesign(d.at("C2")), nullptr);
    // Closed into a cycle far from its start, the walk raises instead of running on.
    chain.front()->linkLeftMaster(last);
    EXPECT_TRUE(raised([&] { last->leftAncestorOfDesign(d.at("C2")); }).contains(QString::fromUtf8("循环")));
}

TEST(ReportInstanceIndex, RecalcCoversTreeAncestorsAndDependentsOnceEach)
{
    Design d(4, 3);
    // The expected values build on each other: A1 is 10, B1 is 10 + 1 = 11, and C1 is 10 + 11 =
    // 21, which comes out only if B1's new value is there when C1 is evaluated.
    const struct {
        const char *at, *expr;
    } exprs[] = {{"A1", "10"}, {"B1", "A1+1"}, {"C1", "A1+B1"}, {"A2", "5"}};
    for (const auto &e : exprs) {
        d.at(e.at)->setDataType(rdtInteger);
        d.at(e.at)->setValueExpr(QString::fromLatin1(e.expr));
    }
    d.at("B1")->setDesignLeftMasterCell(QStringLiteral("A1"));
    d.at("C1")->setDesignLeftMasterCell(QStringLiteral("A1"));
    for (const auto &e : exprs)
        d.at(e.at)->determineDataType();
    // The dependents are entered by hand. C1 is reached both from A1 directly and through B1,
    // which is the case that could calculate it twice.
    d.at("A1")->dependentCells() = {d.at("B1"), d.at("C1")};
    d.at("B1")->dependentCells() = {d.at("C1")};
    KComPtr<CKRTExtendMatrix> m = d.extend();
    // The run binds every parser to the grid it calculates.
    for (const auto &e : exprs)
        d.at(e.at)->valueParserObj()->setExtendMatrix(m);
    // Level 1 in row 2 below level 0 in row 1 makes A1 the tree ancestor of A2. Recalculating for
    // A2 therefore reaches A1, and through its dependents B1 and C1.
    m->setRowLevels(2, 1);
    m->calcDependedCell(m->cells(1, 2));
    EXPECT_EQ(m->cells(1, 2)->asInteger(), 5);
    EXPECT_EQ(m->cells(1, 1)->asInteger(), 10);
    EXPECT_EQ(m->cells(2, 1)->asInteger(), 11);
    EXPECT_EQ(m->cells(3, 1)->asInteger(), 21);
    // A count of exactly 1 per cell shows that the two paths to C1 were merged; a second checked
    // calculation would have raised the cycle error.
    for (auto pos : {qMakePair(1, 2), qMakePair(1, 1), qMakePair(2, 1), qMakePair(3, 1)})
        EXPECT_EQ(m->cells(pos.first, pos.second)->calcCount, 1u) << pos.first << "," << pos.second;
}

TEST(ReportInstanceIndex, RecalcTakesTheCellsNamingTheUpdateField)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    KRTMemoryDataSource *orders = krtfixture::orders();
    store->add(orders, QString(), QString());
    Design d(4, 3);
    d.at("A1")->setUpdateTable(store->tableAt(0));
    d.at("A1")->setUpdateFieldSchema(orders->fieldSchemasByName(QStringLiteral("City")));
    // Both expressions are plain string literals, so the cell is picked by the field's name in the
    // expression text. C2 names another field of the same table and must stay uncalculated.
    d.at("B2")->setValueExpr(QStringLiteral("'Orders.City'"));
    d.at("C2")->setValueExpr(QStringLiteral("'Orders.Amount'"));
    d.at("B2")->determineDataType();
    d.at("C2")->determineDataType();
    KComPtr<CKRTExtendMatrix> m = d.extend();
    m->calcDependedCell(m->cells(1, 1));
    EXPECT_EQ(m->cells(2, 2)->asString(), QStringLiteral("Orders.City"));
    EXPECT_EQ(m->cells(2, 2)->calcCount, 1u);
    EXPECT_EQ(m->cells(3, 2)->calcCount, 0u);
    // The design cell is detached before the test gives up its reference to the source that the
    // schema came from.
    d.at("A1")->setUpdateTable(nullptr);
    d.at("A1")->setUpdateFieldSchema(nullptr);
    orders->Release();
}

TEST(ReportInstanceIndex, RecalcHidesTheRowsOfALastColumnCell)
{
    Design d(4, 4);
    // C is the last column of this grid. With a span of 2 the cell in row 2 also covers row 3, so
    // its hidden option has to reach both rows.
    d.at("C2")->CKRTCell::setRowSpan(2);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTCellOptionValues hidden;
    hidden.rowVisible = false;
    m->cells(3, 2)->optionObj()->setValues(hidden);
    m->cells(3, 2)->CKRTViewCell::setRowSpan(2);
    // The recalculation starts from A2, another cell of the same row. Row 1 is outside the span
    // and stays visible.
    m->calcDependedCell(m->cells(1, 2));
    EXPECT_FALSE(m->rowVisibles(2));
    EXPECT_FALSE(m->rowVisibles(3));
    EXPECT_TRUE(m->rowVisibles(1));
}

TEST(ReportFitting, MergeMapEntries)
{
    Design d(4, 4);
    d.matrix->merge(1, 1, 2, 2);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    m->rebuildMergeMap();
    EXPECT_EQ(m->mergeMap().rangeCount(), 1);
    // Each covered position has an entry, so a 2 by 2 range gives one range and four entries. A
    // position outside any range answers itself.
    EXPECT_EQ(m->mergeMap().entryCount(), 4);
    for (auto pos : {qMakePair(1, 1), qMakePair(2, 1), qMakePair(1, 2), qMakePair(2, 2)})
        EXPECT_EQ(m->mergeMap().topLeftOf(pos.first, pos.second), qMakePair(1, 1));
    EXPECT_EQ(m->mergeMap().topLeftOf(3, 3), qMakePair(3, 3));
}

struct FitGrid {
    Design d{3, 3};
    KComPtr<CKRTExtendMatrix> m;
    explicit FitGrid(int style, const QString &text)
    {
        // Text measuring needs the application and its font, so this comes before any cell is
        // fitted.
        fontApp();
        CKRTCellFormatValues v;
        v.cellStyle = int8_t(style);
        d.at("A1")->formatObj()->setValues(v);
        m = d.extend();
        m->cells(1, 1)->setAsString(text);
        // A column of 40 is far too narrow for the twenty full-width characters most of these
        // tests use.
        m->setColWidths(1, 40);
    }
};

TEST(ReportFitting, StylesDecideTheDirection)
{
    const QString longText = QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十");
    struct Case {
        // Style 0 leaves both sizes alone, style 1 wraps the text and raises the row, and style 2
        // keeps the row and widens the column.
        int style;
        bool raisesRow, widensCol;
    } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        FitGrid g(c.style, longText);
        EXPECT_EQ(g.m->fitRowHeight(1, 18, nullptr) > 18, c.raisesRow);
        EXPECT_EQ(g.m->fitColWidth(1) > 40, c.widensCol);
    }
}

TEST(ReportFitting, EmptyTextNeedsTheFontSizeAndMargins)
{
    FitGrid g(1, QString());
    // The sum is 13, below both the row height of 18 and the column width of 40, so an empty cell
    // never makes its line grow.
    EXPECT_EQ(g.m->cellTextHeight(g.m->cells(1, 1), 40), 9 + 2 + 2);
    EXPECT_EQ(g.m->cellTextWidth(g.m->cells(1, 1)), 9 + 2 + 2);
}

TEST(ReportFitting, TitleLinesNeverTakePart)
{
    FitGrid g(1, QString());
    CKRTCellFormatValues v;
    v.cellStyle = 1;
    // This is the left title cell of row 1. Its 200 letters would wrap and raise the row if title
    // cells were measured, yet the row keeps the 18 passed in.
    g.m->cells(0, 1)->formatObj()->setValues(v);
    g.m->cells(0, 1)->setAsString(QString(200, QChar('x')));
    g.m->cells(1, 0)->formatObj()->setValues(v);
    g.m->cells(1, 1)->setAsString(QString());
    EXPECT_EQ(g.m->fitRowHeight(1, 18, nullptr), 18);
    EXPECT_EQ(g.m->fitColWidth(1), 40);
}

TEST(ReportFitting, APictureRaisesTheRowAndWidensTheColumn)
{
    fontApp();
    QImage image(120, 60, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QBuffer png;
    // QImage saves only into a device that is open for writing.
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    for (int style : {1, 2}) {
        SCOPED_TRACE(style);
        Design d(3, 3);
        d.at("A1")->setDataType(KRTDataType(117));
        CKRTCellFormatValues v;
        v.cellStyle = int8_t(style);
        d.at("A1")->formatObj()->setValues(v);
        KComPtr<CKRTExtendMatrix> m = d.extend();
        // The cell holds its picture as text: a prefix up to the equals sign, then the image bytes
        // in Base64.
        m->cells(1, 1)->setAsString(QStringLiteral("TPngImage;a.png=") + QString::fromLatin1(png.data().toBase64()));
        // Unlike text, a picture counts in both directions under either style: 60 high and 120
        // wide, plus 2 pixels of margin on each side.
        EXPECT_EQ(m->fitRowHeight(1, 18, nullptr), 60 + 4);
        EXPECT_EQ(m->fitColWidth(1), 120 + 4);
    }
}

TEST(ReportFitting, AMergedTextRaisesItsLastVisibleRowByTheExcess)
{
    fontApp();
    Design d(3, 5);
    CKRTCellFormatValues v;
    v.cellStyle = 1;
    d.at("A1")->formatObj()->setValues(v);
    d.matrix->merge(1, 1, 1, 3);
    KComPtr<CKRTExtendMatrix> m = d.extend();
    CKRTExtendCell *cell = m->cells(1, 1);
    cell->setAsString(QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十"));
    m->setColWidths(1, 40);
    // With row 3 of the merged range A1:A3 hidden, row 2 is the last visible one and has to take
    // the extra height.
    m->setRowVisibles(3, false);
    m->rebuildMergeMap();
    const int need = m->cellTextHeight(cell, 40 - 4);
    // The text must need more than the two visible rows offer, 36 in all; otherwise the expected
    // height of row 2 below would not hold.
    ASSERT_GT(need, 2 * 18);
    EXPECT_EQ(m->fitRowHeight(1, 18, nullptr), 18);
    // Row 1 keeps its 18 and row 2 gets the rest. If the text needed 100, row 2 would become 82
    // and the two would add up to 100.
    EXPECT_EQ(m->fitRowHeight(2, 18, nullptr), need - 18);
}

// Indents of ten pixels per level.
struct Indents : IKRTTreeIndentCalculator {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    // The object lives on the stack of the test, so counting does nothing and it never deletes
    // itself.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    bool indentEnabled() override { return true; }
    int32_t indent(int32_t level) override { return 10 * level; }
};

TEST(ReportFitting, ATreeRowsFirstVisibleColumnLosesTheIndent)
{
    FitGrid g(1, QString::fromUtf8("一二三四五六七八九十一二三四五六七八九十"));
    g.m->setRowLevels(1, 2);
    Indents indents;
    CKRTExtendCell *cell = g.m->cells(1, 1);
    EXPECT_TRUE(g.m->isTreeIndentCol(1, 1));
    // Level 2 gives an indent of 20, which leaves 40 - 20 - 4 = 16 for the text.
    EXPECT_EQ(g.m->fitRowHeight(1, 18, &indents), g.m->cellTextHeight(cell, 40 - 20 - 4));
    // Without a calculator no indent is taken off; the text is instead measured at 40 + 6 - 4 =
    // 42.
    EXPECT_EQ(g.m->fitRowHeight(1, 18, nullptr), g.m->cellTextHeight(cell, 40 + 6 - 4));
    // At level 0 the row is no longer indented, so none of its columns counts as the indent
    // column.
    g.m->setRowLevels(1, 0);
    EXPECT_FALSE(g.m->isTreeIndentCol(1, 1));
}

TEST(ReportFitting, DefaultFontAlias)
{
    fontApp();
    QFont font(QString::fromUtf8("宋体"));
    // QFontInfo answers the family that was really matched, whereas the QFont would just repeat
    // the name asked for.
    const QString family = QFontInfo(font).family();
    ASSERT_TRUE(family.contains(QStringLiteral("CJK")))
        << "the CJK font is missing: install fonts-noto-cjk (make deps); got " << family.toStdString();
}

} // namespace krtextendmatrix_test
