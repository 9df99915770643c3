// The pricing-model utilities: rounding, section scopes, packed arrays and their texts, the
// option and precision readers over generated models, and cost-item texts in saved models.
#include "model/kce4modelutils.h"

#include "kfixturedescription.h"
#include "ktb/ktb.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktestsupport.h"
#include "shared/kce4convert.h"
#include "ktb/ktbexceptions.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace kce4modelutils_test {

using Items = TCostItemArr;

// Gives the packed form of the items, so that the tests can build the bytes they read back or
// store in a model.
QByteArray textOf(const Items &items)
{
    return TKCE4CostItemArrayUtils::CostItemsToStr(items);
}

// Order counts and the values are compared exactly, without tolerance; the sums used here, such as
// 2.0 + 0.5, have exact binary forms. The size check must come first, because the loop indexes
// both arrays by the length of a.
bool same(const Items &a, const Items &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].ID != b[i].ID || a[i].Value != b[i].Value)
            return false;
    return true;
}

// Tells a conversion error from a normal return. An exception of another type is not caught here
// and fails the calling test instead of counting as a refusal.
bool raisesConversionError(const std::function<void()> &action)
{
    try {
        action();
    } catch (const EConvertError &) {
        return true;
    }
    return false;
}

TEST(PluginFrameworkModelUtils, RoundValueGoesHalfAwayFromZero)
{
    // 2.675 has no exact binary form and is stored slightly below that figure, so rounding the
    // stored value strictly would give 2.67. The expected 2.68, and -2.68 for its negative, pin
    // rounding by the decimal figure as written.
    const struct {
        int digits;
        double value;
        double expected;
    } cases[] = {
        {2, 2.675, 2.68}, {2, -2.675, -2.68}, {0, 2.5, 3.0}, {2, 1.004, 1.0}, {0, -2.5, -3.0},
        {3, 0.0005, 0.001}, {2, 0.0, 0.0}, {8, 1.123456785, 1.12345679}, {10, 0.12345678905, 0.1234567891},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(RoundValue(c.digits, 1e-12, c.value), c.expected) << c.digits << " " << c.value;
    // Past 8 digits the figure is rounded on its shortest decimal text: an epsilon added first
    // would show in the kept digits (1.5 to 15 digits would gain 2e-12, 0 would become 1e-10).
    EXPECT_EQ(RoundValue(15, 1e-12, 1.5), 1.5);
    // At 12 digits this value is -12.5 units of the last place; half goes away from zero, to -13
    // units.
    EXPECT_EQ(RoundValue(12, 1e-12, -0.0000000000125), -0.000000000013);
    EXPECT_EQ(RoundValue(10, 1e-10, 0.0), 0.0);
}

TEST(PluginFrameworkModelUtils, SectionScopesCoverTheirWidth)
{
    // The trailing zeros of a scope set how far it reaches: 1200 has width 99 and covers 1200 to
    // 1299, so 1250 is in and 1300 is out, while 1234 has width 0 and covers itself alone. In
    // "7,0" the entry 7 does not cover 5, but the entry 0, with width 999999, does.
    const struct {
        int section;
        QByteArray scope;
        bool in;
    } cases[] = {
        {1250, "1200", true}, {1300, "1200", false}, {1234, "1234", true}, {1235, "1234", false},
        {1999999, "1000000", true}, {125000, "120000", true}, {130000, "120000", false},
        {5, "7,0", true}, {2000000, "1000000", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TKCE4AddiCostUtils::InSectionScope(c.section, c.scope), c.in) << c.section << " " << c.scope.constData();
    EXPECT_EQ(SectionScopeWidth(0), 999999);
    EXPECT_EQ(SectionScopeWidth(30000), 9999);
    EXPECT_EQ(SectionScopeWidth(1200), 99);
    EXPECT_EQ(SectionScopeWidth(1234), 0);
    // Section 1 is outside 12, so the search goes on to the second entry, which is no number and
    // raises instead of counting as no match.
    EXPECT_TRUE(raisesConversionError([] { TKCE4AddiCostUtils::InSectionScope(1, "12,x"); }));
}

TEST(PluginFrameworkModelUtils, CostItemsMergeReadAndSearch)
{
    Items merged;
    // Equal IDs are added up, 2.0 + 0.5 = 2.5 for ID 1, and the result is in ascending ID order
    // although ID 2 comes from the second list.
    TKCE4CostItemArrayUtils::MergeCostItems({{1, 2.0}, {3, 1.0}}, {{1, 0.5}, {2, 4.0}}, merged);
    EXPECT_TRUE(same(merged, {{1, 2.5}, {2, 4.0}, {3, 1.0}}));
    // The output still holds three items from the merge before; they must be replaced, not added
    // to.
    TKCE4CostItemArrayUtils::MergeCostItems({}, {{2, 4.0}}, merged);
    EXPECT_TRUE(same(merged, {{2, 4.0}}));

    Items buffer{{1, 1.0}, {3, 1.0}};
    const Items add{{2, 5.0}, {3, 2.0}, {9, 1.0}};
    // The in-place merge has to cover three positions: ID 2 goes between existing items, ID 3 adds
    // up to 3.0, and ID 9 goes past the end.
    TKCE4CostItemArrayUtils::MergeCostItemsInto(buffer, add.data(), int(add.size()));
    EXPECT_TRUE(same(buffer, {{1, 1.0}, {2, 5.0}, {3, 3.0}, {9, 1.0}}));

    const QByteArray text = textOf({{1, 2.5}, {7, -1.0}});
    // An item takes 12 bytes, a 4-byte ID and an 8-byte value, so two items make 24. The appended
    // byte allows a length of 25. An incomplete item at the end is dropped: 23 bytes give one item
    // and 11 give none.
    const struct {
        int length;
        size_t count;
    } lengths[] = {{25, 2}, {24, 2}, {23, 1}, {11, 0}, {0, 0}};
    for (const auto &c : lengths) {
        Items read;
        TKCE4CostItemArrayUtils::StrToCostItems((text + QByteArray(1, 'x')).left(c.length), read);
        EXPECT_EQ(read.size(), c.count) << c.length;
    }
    Items read;
    TKCE4CostItemArrayUtils::StrToCostItems(text, read);
    EXPECT_TRUE(same(read, {{1, 2.5}, {7, -1.0}}));
    EXPECT_EQ(TKCE4CostItemArrayUtils::IndexOfCostItem(read, 7), 1);
    EXPECT_EQ(TKCE4CostItemArrayUtils::IndexOfCostItem(read, 3), -1);
    // The 99 is a marker: a failed lookup must leave the caller's variable as it was.
    double value = 99;
    EXPECT_FALSE(TKCE4CostItemArrayUtils::TryGetCostItemValue(read, 3, value));
    EXPECT_EQ(value, 99);
    EXPECT_TRUE(TKCE4CostItemArrayUtils::TryGetCostItemValue(read, 1, value));
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(TKCE4CostItemArrayUtils::CostItemBufferToStr(nullptr, 0).isEmpty());
}

TEST(PluginFrameworkModelUtils, AdditionalCostRecordsAreCopiedOutOfTheirText)
{
    TKCE4AddiCostRecArray recs{{4, 1.0, 2.0, 3.0}, {2, 0.5, 0.0, 0.25}};
    TKCE4AddiCostUtils::SortAddiCostRecs(recs);
    EXPECT_EQ(recs[0].RuleID, 2);
    QByteArray text = TKCE4AddiCostUtils::AddiCostRecsToStr(recs);
    // Two records of 32 bytes each. The five bytes of "short" added below are less than a record
    // and must not change the count of 2.
    ASSERT_EQ(text.size(), 64);
    TKCE4AddiCostRecArray read;
    EXPECT_EQ(TKCE4AddiCostUtils::StrToAddiCostRecs(text + "short", read), 2);
    // A copy: the text may change afterwards.
    text.fill('\0');
    EXPECT_EQ(read[1].RuleID, 4);
    EXPECT_EQ(read[1].MachineAmount, 3.0);
    EXPECT_EQ(TKCE4AddiCostUtils::StrToAddiCostRecs(QByteArray(31, 'x'), read), 0);

    const TKCE4AddiCostRec more[] = {{2, 1.0, 1.0, 1.0}, {3, 0.0, 0.0, 1.0}};
    // Merging adds up by RuleID: rule 2 gets a LaborAmount of 0.5 + 1.0 = 1.5, and rule 3 is
    // placed between 2 and 4, giving three records.
    TKCE4AddiCostUtils::MergeAddiCostRecs(recs, more, 2);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].LaborAmount, 1.5);
    EXPECT_EQ(recs[1].RuleID, 3);

    TKCE4AddiCostRuleIDMatchArray matches{{7, 1, -1, true}, {8, 2, 5, false}};
    TKCE4AddiCostRuleIDMatchArray back;
    TKCE4AddiCostUtils::StrToRuleIDMatches(TKCE4AddiCostUtils::RuleIDMatchesToStr(matches), back);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].RuleID, -1);
    EXPECT_TRUE(back[0].Selected);
    EXPECT_EQ(back[1].RuleID, 5);
    // Fifteen bytes yield no match, and the two entries read before must be gone from the output
    // as well.
    TKCE4AddiCostUtils::StrToRuleIDMatches(QByteArray(15, 'x'), back);
    EXPECT_TRUE(back.empty());
}

TEST(PluginFrameworkModelUtils, IntegerArraysSplitAtTheirSeparator)
{
    // An empty text with the one-character separator is an empty array; with "||" the same text is
    // a conversion error, as the list of bad texts below shows. Callers that change the separator
    // therefore change what an empty text does.
    const struct {
        QByteArray text;
        QByteArray separator;
        std::vector<int32_t> expected;
    } cases[] = {
        {"1,2,3", ",", {1, 2, 3}}, {"", ",", {}}, {"1||2", "||", {1, 2}}, {"7", "||", {7}}, {"-4|5", "|", {-4, 5}},
    };
    for (const auto &c : cases) {
        std::vector<int32_t> values;
        TKCE4ModelStrUtils::StrToIntArray(c.text, c.separator, values);
        EXPECT_EQ(values, c.expected) << c.text.constData();
    }
    std::vector<int32_t> values;
    const QByteArray bad[][2] = {{"", "||"}, {"1,,2", ","}, {"1||x", "||"}};
    for (const auto &b : bad)
        EXPECT_TRUE(raisesConversionError([&] { TKCE4ModelStrUtils::StrToIntArray(b[0], b[1], values); }))
            << b[0].constData();
    EXPECT_EQ(TKCE4ModelStrUtils::IntArrayToStr({1, 22, -3}, "||"), QByteArray("1||22||-3"));
    EXPECT_TRUE(TKCE4ModelStrUtils::IntArrayToStr({}, ",").isEmpty());
    // The value 5 stands at positions 1 and 2, and the expected answer is 2. A search that returns
    // the first of equal values would fail here.
    EXPECT_EQ(TKCE4ModelStrUtils::IndexOfSortedInt(5, {1, 5, 5, 9}), 2);
    EXPECT_EQ(TKCE4ModelStrUtils::IndexOfSortedInt(6, {1, 5, 5, 9}), -1);
}

// The fixtures are read from the build directory, so they must have been generated before the
// tests run. The returned handle has to outlive the pointer got from its intf(), which the tests
// use without releasing it.
KTBModel loadFixture(const char *name)
{
    const KTBModel model = ktbEngine().createModel(false);
    KTBModelPersistent(model).loadFromFile(QStringLiteral(KMX_BUILD_DIR "/fixtures/plugin/") + QLatin1String(name));
    return model;
}

TEST(PluginFrameworkModelUtils, OptionAndPrecisionReadersTakeTheModelOrTheirDefaults)
{
    // The same expectations run over the binary and the XML fixture, so a reader may not depend on
    // the form a model was loaded from.
    for (const char *file : {"pricingmodel.KTB", "pricingmodel.xml"}) {
        const KTBModel pricing = loadFixture(file);
        IKTBModel *m = pricing.intf();
        EXPECT_EQ(GetEstiType(m), 7) << file;
        EXPECT_EQ(GetGrossRateCalcStyle(m), 3) << file;
        EXPECT_EQ(GetGrossRatePrecision(m), 3) << file;
        EXPECT_EQ(GetGrossAmountPrecision(m), 4) << file;
        EXPECT_EQ(GetUsagePrecision(m), 1) << file;
        EXPECT_EQ(GetNormQuantityPrecision(m), 6) << file;
        // The default of 0 stands in for a parameter that is absent, not for one whose text is no
        // integer; that case raises.
        EXPECT_TRUE(raisesConversionError([&] { GetModelParamInt(m, QStringLiteral("prcBroken"), 0); })) << file;
        // findTable and records hand out counted references as plain pointers, so each is released
        // by hand at the end of the pass.
        IKTBTable *option = m->findTable(QStringLiteral("FBFX"), QStringLiteral("Option"));
        IKTBRecord *record = option->records(0);
        EXPECT_EQ(TKCE4AddiCostUtils::GetBQAddiCostStyle(record), 1);
        EXPECT_EQ(TKCE4AddiCostUtils::GetNormAddiFee(record), 5);
        EXPECT_FALSE(TKCE4AddiCostUtils::AddiCostTypeIs2(record));
        record->Release();
        option->Release();
    }

    // A coded norm item without a database: no DBID, a type other than 100 and 200, a code.
    const KTBModel pricing = loadFixture("pricingmodel.KTB");
    IKTBTable *norms = pricing.intf()->findTable(QStringLiteral("FBFX"), QStringLiteral("NormItem"));
    // The two answers are independent: row 0 meets both tests, row 2 has the cost type 2 without
    // being a coded item, and the other rows meet neither.
    const struct {
        int row;
        bool coded;
        bool type2;
    } normCases[] = {{0, true, true}, {1, false, false}, {2, false, true}, {3, false, false}, {4, false, false},
                     {5, false, false}}; // the engine keeps an empty text as null
    for (const auto &c : normCases) {
        IKTBRecord *norm = norms->records(c.row);
        EXPECT_EQ(IsCodedNormItemWithoutDBID(norm), c.coded) << c.row;
        EXPECT_EQ(TKCE4AddiCostUtils::AddiCostTypeIs2(norm), c.type2) << c.row;
        norm->Release();
    }
    norms->Release();

    // This model lacks usable settings, so the readers fall back to their defaults: 2 digits for
    // rates, amounts and usage, but 5 for norm quantities.
    const KTBModel bare = loadFixture("bare.KTB");
    IKTBModel *m = bare.intf();
    // Two records in BusinessDB's Option: not a single-row table.
    EXPECT_EQ(GetEstiType(m), 0);
    EXPECT_EQ(GetGrossRatePrecision(m), 2);
    EXPECT_EQ(GetGrossAmountPrecision(m), 2);
    EXPECT_EQ(GetUsagePrecision(m), 2);
    EXPECT_EQ(GetNormQuantityPrecision(m), 5);
    IKTBTable *option = m->findTable(QStringLiteral("FBFX"), QStringLiteral("Option"));
    IKTBRecord *record = option->records(0);
    EXPECT_EQ(TKCE4AddiCostUtils::GetBQAddiCostStyle(record), 2);
    EXPECT_EQ(TKCE4AddiCostUtils::GetNormAddiFee(record), 0);
    // A null record is accepted and gives the same style, 2, as a record without the setting.
    EXPECT_EQ(TKCE4AddiCostUtils::GetBQAddiCostStyle(nullptr), 2);
    record->Release();
    option->Release();
}

// Writes the model in one form and reads it into a new model: binary forms through the file
// interface, the JSON form through its own.
KTBModel saveAndReload(const KTBModel &model, const QString &path, int format)
{
    // The cases reuse the same paths. A file left by an earlier case could otherwise be loaded as
    // if just saved, or break the check that a refused save leaves no file.
    QFile::remove(path);
    const KTBModel back = ktbEngine().createModel(false);
    if (format >= 0) {
        // When the save refuses the model, its exception leaves from here, before the load is
        // tried.
        KTBModelPersistent(model).saveAs(path, format);
        KTBModelPersistent(back).loadFromFile(path);
        return back;
    }
    void *p = nullptr;
    // A model without the JSON interface gives an empty handle, which the caller must test before
    // use.
    if (model.intf()->QueryInterface(IID_IKTBModelJSONPersistent, &p) != S_OK)
        return KTBModel();
    static_cast<IKTBModelJSONPersistent *>(p)->saveJsonToFile(path, false, false);
    static_cast<IKTBModelJSONPersistent *>(p)->Release();
    back.intf()->QueryInterface(IID_IKTBModelJSONPersistent, &p);
    static_cast<IKTBModelJSONPersistent *>(p)->loadJsonFromFile(path, false, 0);
    static_cast<IKTBModelJSONPersistent *>(p)->Release();
    return back;
}

// CostTextBytes undoes the CostTextString of setCostDetail; the two must stay a matching pair, or
// the comparison would test the conversion and not the saved form.
QByteArray costDetail(const KTBModel &model)
{
    IKTBTable *table = model.intf()->findTable(QStringLiteral("FBFX"), QStringLiteral("CostItem"));
    IKTBRecord *record = table->records(0);
    const QByteArray bytes = CostTextBytes(record->asString(QStringLiteral("CostDetail")));
    record->Release();
    table->Release();
    return bytes;
}

void setCostDetail(const KTBModel &model, const QByteArray &bytes)
{
    IKTBTable *table = model.intf()->findTable(QStringLiteral("FBFX"), QStringLiteral("CostItem"));
    IKTBRecord *record = table->records(0);
    record->setAsString(QStringLiteral("CostDetail"), CostTextString(bytes));
    record->Release();
    table->Release();
}

// A cost-item text in a model field comes back byte for byte from every saved form; the plain
// XML form, which cannot carry a NUL or other control bytes, refuses to write such a text and
// leaves no file.
TEST(PluginFrameworkSaveReload, CostItemTextsSurviveEveryFormOrAreRefused)
{
    TCostItem withNulAnd80;
    withNulAnd80.ID = 0x00800080;
    // The literal holds NUL bytes, so it is copied by its length of 8; a string copy would stop at
    // the second byte.
    std::memcpy(&withNulAnd80.Value, "\x80\x00\x7F\x80\x00\x00\x10\x40", 8);
    TCostItem xmlSafe; // tab, line breaks and markup characters, but no NUL
    // In little-endian memory these are the bytes 3C 09 0D 0A: a less-than sign, a tab, a carriage
    // return and a line feed. The value adds the ampersand, both quotes and the greater-than sign,
    // which XML has to escape.
    xmlSafe.ID = 0x0A0D093C;
    std::memcpy(&xmlSafe.Value, "\x26\x27\x3E\x22\xFF\x80\x41\x42", 8);
    const struct {
        Items items;
        // Even the plain item 101 is refused by XML: its ID is stored as 65 00 00 00. In the last
        // case one such item is enough to refuse a text that also holds an item XML can carry.
        bool xmlCarries;
    } cases[] = {{{{101, 0.5}}, false}, {{withNulAnd80}, false}, {{xmlSafe}, true}, {{{101, 0.5}, xmlSafe}, false}};
    const struct {
        const char *file;
        int format; // -1: the JSON form
        bool isXml;
    } forms[] = {{"m.KTB", ffBinary1, false}, {"m2.KTB", ffBinary2, false}, {"m.xml", ffPlainXml, true},
                 {"m8.xml", ffPlainXmlNested, true}, {"m0.KTB", ffEnciphered, false},
                 {"m.json", -1, false}};
    const QString folder = ktest::tempDir();
    for (const auto &c : cases) {
        const QByteArray bytes = textOf(c.items);
        for (const auto &form : forms) {
            // A fresh model for each form keeps a text set in an earlier pass from hiding a failed
            // write.
            const KTBModel model = loadFixture("pricingmodel.KTB");
            setCostDetail(model, bytes);
            const QString path = QDir(folder).filePath(QLatin1String(form.file));
            if (form.isXml && !c.xmlCarries) {
                // The exception must come from the save, and the file check after it catches a
                // writer that opens its file before it finds the bytes it cannot write.
                EXPECT_THROW(saveAndReload(model, path, form.format), KVNException) << bytes.toHex().constData();
                EXPECT_FALSE(QFile::exists(path));
                continue;
            }
            const KTBModel back = saveAndReload(model, path, form.format);
            // An assertion, not an expectation: costDetail would use the interface of an empty
            // handle.
            ASSERT_TRUE(back) << form.file;
            // Compared as hex so that a failure message shows NUL and control bytes legibly.
            EXPECT_EQ(costDetail(back).toHex(), bytes.toHex()) << form.file;
        }
    }
}

} // namespace kce4modelutils_test
