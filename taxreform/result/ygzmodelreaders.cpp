/*
 * Reads facts, amounts and rates out of a conversion model, lays single records out as fixed rows,
 * and finds or replaces names in calculation text. The model is passed to each reader, so nothing
 * is remembered between calls. Bid node functions share one record lookup and one choice of field
 * by tax kind. Each analysis table has one row array from which its numbers, titles and values are
 * all built, so equal indexes mean the same row. FigureListTotal then sums such value lists over
 * several units, and both text functions work on the runs found by one scanner.
 */
#include "ygzmodelreaders.h"
#include "kvncommon/kvnfiguretext.h"
#include <QVariant>

namespace {

const QString kDB = QStringLiteral("DB");

KTBTable table(KTBModel &model, const char *name) { return model.findTable(kDB, QString::fromLatin1(name)); }

// The result may be a null record, so callers test it with isNull before they read or write a
// field.
KTBRecord bidNode(KTBModel &model, int bidNodeId)
{
    return table(model, "BidNode").locate(QStringLiteral("BidNodeID"), QVariant(bidNodeId));
}

// Picks the field name for the tax kind. The null pointer for other kinds is part of the contract:
// bidNodeText turns it into an empty string and writeFeeFileName skips the write.
const char *feeField(int kind, const char *yys, const char *zzs)
{
    return kind == 0 ? yys : kind == 1 ? zzs : nullptr;
}

QString bidNodeText(KTBModel &model, int bidNodeId, const char *field)
{
    const KTBRecord record = bidNode(model, bidNodeId);
    // The field test must come before fromLatin1 so that a kind without a field gives an empty
    // text just like a node without a record.
    if (record.isNull() || !field)
        return QString();
    return record.asString(QString::fromLatin1(field));
}

// One row of a catalogue: the business-tax field and the VAT field (null: the side reads nothing
// and gives -1).
struct CatalogueRow {
    const char *label;
    const char *title;
    const char *yys;
    const char *zzs;
};

// The array order is the row order on display, and callers get numbers, titles and values as
// separate lists. A row added or moved here therefore shifts all three together. Rows 11 to 13
// have no business-tax field, so values gives -1 for them on that side. The leading blanks of a
// title are its indentation.
const CatalogueRow kZjzc[] = {
    {"一", "  分部分项工程费", "Amount_Fbfx", "Amount_Fbfx"},
    {"1", "    人工费", "LaborAmount_Fbfx", "LaborAmount_Fbfx"},
    {"2", "    材料费", "MaterialAmount_Fbfx", "MaterialAmount_Fbfx"},
    {"3", "    机械费", "MachineAmount_Fbfx", "MachineAmount_Fbfx"},
    {"4", "    管理费", "OverheadAmount_Fbfx", "OverheadAmount_Fbfx"},
    {"5", "    利润", "ProfitAmount_Fbfx", "ProfitAmount_Fbfx"},
    {"二", "  措施项目费", "Amount_Csxm", "Amount_Csxm"},
    {"6", "    人工费", "LaborAmount_Csxm", "LaborAmount_Csxm"},
    {"7", "    材料费", "MaterialAmount_Csxm", "MaterialAmount_Csxm"},
    {"8", "    机械费", "MachineAmount_Csxm", "MachineAmount_Csxm"},
    {"9", "    管理费", "OverheadAmount_Csxm", "OverheadAmount_Csxm"},
    {"10", "    利润", "ProfitAmount_Csxm", "ProfitAmount_Csxm"},
    {"三", "  其他项目费", "Amount_Qtxm", "Amount_Qtxm"},
    {"四", "  规费", "LevyFeeAmount", "LevyFeeAmount"},
    {"五", "  税前造价", "PreTaxAmount", "PreTaxAmount"},
    {"六", "  税金", "Tax", "Tax"},
    {"11", "    进项税（可抵扣）", nullptr, "InputAmount_Deductible"},
    {"12", "    进项税（不可抵扣）", nullptr, "InputAmount_NoDeduction"},
    {"13", "    应纳税额", nullptr, "TaxableAmount"},
    {"七", "  工程造价", "Amount", "Amount"},
    {"八", "  修正利润", "ProfitAmount", "ProfitAmount"},
};

// Both sides name the same fields in each row, so the two value functions give the same figures
// for the same record; a difference comes from the record passed in. No row here produces the -1
// marker.
const CatalogueRow kZjbf[] = {
    {"一", "  分部分项工程费", "Amount_Fbfx", "Amount_Fbfx"},
    {"1", "    人工费", "LaborAmount_Fbfx", "LaborAmount_Fbfx"},
    {"2", "    材料费", "MaterialAmount_Fbfx", "MaterialAmount_Fbfx"},
    {"3", "    机械费", "MachineAmount_Fbfx", "MachineAmount_Fbfx"},
    {"4", "    管理费", "OverheadAmount_Fbfx", "OverheadAmount_Fbfx"},
    {"5", "    利润", "ProfitAmount_Fbfx", "ProfitAmount_Fbfx"},
    {"二", "  措施项目费", "Amount_Csxm", "Amount_Csxm"},
    {"6", "    人工费", "LaborAmount_Csxm", "LaborAmount_Csxm"},
    {"7", "    材料费", "MaterialAmount_Csxm", "MaterialAmount_Csxm"},
    {"8", "    机械费", "MachineAmount_Csxm", "MachineAmount_Csxm"},
    {"9", "    管理费", "OverheadAmount_Csxm", "OverheadAmount_Csxm"},
    {"10", "    利润", "ProfitAmount_Csxm", "ProfitAmount_Csxm"},
    {"三", "  其他项目费", "Amount_Qtxm", "Amount_Qtxm"},
    {"四", "  规费", "LevyFeeAmount", "LevyFeeAmount"},
    {"五", "  税金", "Tax", "Tax"},
    {"六", "  总造价", "Amount", "Amount"},
};

// The numbers 6 and 7 occur in both the first and the second group, so a row is identified by its
// position and not by its label. Rows 五 and 六 exist on the VAT side alone and read as -1 for
// business tax.
const CatalogueRow kZjbfCQ[] = {
    {"一", " 分部分项工程费", "Amount_Fbfx", "Amount_Fbfx"},
    {"1", "  人工费", "LaborAmount_Fbfx", "LaborAmount_Fbfx"},
    {"2", "  材料费", "MaterialAmount_Fbfx", "MaterialAmount_Fbfx"},
    {"3", "  机械费", "MachineAmount_Fbfx", "MachineAmount_Fbfx"},
    {"4", "  管理费", "OverheadAmount_Fbfx", "OverheadAmount_Fbfx"},
    {"5", "  利润", "ProfitAmount_Fbfx", "ProfitAmount_Fbfx"},
    {"6", "  风险费", "Risk_BQ", "Risk_BQ"},
    {"7", "  人材机价差", "JC_BQ", "JC_BQ"},
    {"二", " 措施项目费", "Amount_Csxm", "Amount_Csxm"},
    {"6", "  组织措施费", "ZZCS", "ZZCS"},
    {"7", "  技术措施费", "JSCS", "JSCS"},
    {"7.1", "   人工费", "Labor_JSCS", "Labor_JSCS"},
    {"7.2", "   材料费", "Material_JSCS", "Material_JSCS"},
    {"7.3", "   机械费", "Machine_JSCS", "Machine_JSCS"},
    {"7.4", "   管理费", "Overhead_JSCS", "Overhead_Measure"},
    {"7.5", "   利润", "Profit_JSCS", "Profit_JSCS"},
    {"7.6", "   风险费", "Risk_JSCS", "Risk_JSCS"},
    {"7.7", "   人材机价差", "JC_JSCS", "JC_JSCS"},
    {"三", " 其他项目费", "Amount_Qtxm", "Amount_Qtxm"},
    {"四", " 规费", "LevyFeeAmount", "LevyFeeAmount"},
    {"五", " 合计", nullptr, "SUM_Amount"},
    {"六", " 进项税", nullptr, "InputTax_Kdk"},
    {"七", " 税前造价", "PreTaxAmount", "PreTaxAmount"},
    {"八", " 税金/销项税", "Tax", "Tax"},
    {"九", " 工程造价", "Amount", "Amount"},
};

// N is deduced from the array, so the list has exactly one entry per catalogue row and needs no
// separate count.
template <size_t N> QStringList labels(const CatalogueRow (&rows)[N])
{
    QStringList out;
    for (const CatalogueRow &row : rows)
        out << QString::fromUtf8(row.label);
    return out;
}

template <size_t N> QStringList titles(const CatalogueRow (&rows)[N])
{
    QStringList out;
    for (const CatalogueRow &row : rows)
        out << QString::fromUtf8(row.title);
    return out;
}

template <size_t N> QVector<double> values(const CatalogueRow (&rows)[N], const KTBRecord &record, bool vat)
{
    QVector<double> out;
    // An empty list, rather than a list of zeros, lets a caller tell a missing record from one
    // whose amounts are 0.
    if (record.isNull())
        return out;
    out.reserve(int(N));
    for (const CatalogueRow &row : rows) {
        const char *field = vat ? row.zzs : row.yys;
        // The -1 marks a row that does not apply to this side, which keeps the list as long as the
        // label and title lists.
        out << (field ? record.asFloat(QString::fromLatin1(field)) : -1.0);
    }
    return out;
}

// Letters of any script count, so a Chinese name is one identifier. A digit may also come first:
// "3A" is a single run.
bool isWordCharacter(uint codePoint)
{
    return QChar::isLetter(codePoint) || QChar::isNumber(codePoint) || codePoint == '_';
}

struct Run {
    int start;
    int length;
};

// The runs of word characters, in UTF-16 positions; a character outside the Basic Multilingual
// Plane is one code point, so its two halves never split a run.
QVector<Run> identifierRuns(const QString &text)
{
    QVector<Run> runs;
    int start = -1;
    const int size = text.size();
    // Runs one step past the last character, with a blank standing in there. For "A1+B" the plus
    // closes the run at 0 with length 2, and the blank closes the run at 3 with length 1.
    for (int i = 0; i <= size;) {
        uint codePoint = ' '; // the blank after the text closes a run at its end
        int width = 1;
        if (i < size) {
            codePoint = text.at(i).unicode();
            // The bound check comes first because a high surrogate may be the last unit of the
            // text. A surrogate without its partner is no letter or number and ends the run like a
            // blank.
            if (QChar::isHighSurrogate(codePoint) && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
                codePoint = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
                width = 2;
            }
        }
        if (isWordCharacter(codePoint)) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            runs.append({start, i - start});
            start = -1;
        }
        // A surrogate pair advances by two, so the run lengths stay in UTF-16 units as
        // QString::mid and replace expect.
        i += width;
    }
    return runs;
}

} // namespace

void readProjectInfo(KTBModel &model, double &floorArea, QString &projectName, QString &province)
{
    if (model.isNull())
        return;
    const KTBTable info = table(model, "ProjectInfo");
    if (info.recordCount() < 1)
        return;
    const KTBRecord first = info.records(0);
    floorArea = first.asFloat(QStringLiteral("FloorArea"));
    projectName = first.asString(QStringLiteral("ProjectName"));
    province = first.asString(QStringLiteral("Province"));
}

double readFloorArea(KTBModel &model)
{
    // Must start at 0, because readProjectInfo leaves its outputs untouched for a null model or an
    // empty table.
    double floorArea = 0;
    QString name;
    QString province;
    readProjectInfo(model, floorArea, name, province);
    return floorArea;
}

QString readProvinceConfigFolder(KTBModel &model)
{
    const KTBTable info = table(model, "ProjectInfo");
    const QString folder = info.recordCount() > 0 ? info.records(0).asString(QStringLiteral("ProvinceConfigFolder")) : QString();
    // A first record whose folder text is empty takes the default as well, not just a table
    // without records.
    return folder.isEmpty() ? QStringLiteral("Beijing") : folder;
}

// Sums each tax table over all its records before dividing once by the floor area. Amounts of 300
// and 500 with an area of 400 give 2; with an area of 0, or without a project record, the result
// stays 800.
void readUnitAmounts(KTBModel &model, double &yysAmount, double &zzsAmount)
{
    FigureTotal sales, added;
    const KTBTable salesTax = table(model, "SalesTax");
    for (int i = 0; i < salesTax.recordCount(); ++i)
        sales += salesTax.records(i).asFloat(QStringLiteral("Amount"));
    const KTBTable addedTax = table(model, "AddedTax");
    for (int i = 0; i < addedTax.recordCount(); ++i)
        added += addedTax.records(i).asFloat(QStringLiteral("Amount"));
    yysAmount = sales.value();
    zzsAmount = added.value();
    const KTBTable info = table(model, "ProjectInfo");
    const double floorArea = info.recordCount() > 0 ? info.records(0).asFloat(QStringLiteral("FloorArea")) : 0.0;
    if (floorArea != 0) {
        yysAmount /= floorArea;
        zzsAmount /= floorArea;
    }
}

QString readTradeSummaryDesc(KTBModel &model, int bidNodeId) { return bidNodeText(model, bidNodeId, "TradeSummaryDesc"); }

QString readTradeSummaryId(KTBModel &model, int bidNodeId) { return bidNodeText(model, bidNodeId, "TradeSummaryID"); }

QString readFeeFileName(KTBModel &model, int bidNodeId, int kind)
{
    return bidNodeText(model, bidNodeId, feeField(kind, "FYFileName_YYS", "FYFileName_ZZS"));
}

QString readBidNodeFeeFileName(KTBModel &model, int bidNodeId, int kind)
{
    return bidNodeText(model, bidNodeId, feeField(kind, "YysFYFileName", "ZzsFYFileName"));
}

int writeFeeFileName(KTBModel &model, int bidNodeId, int kind, const QString &fileName)
{
    const KTBRecord record = bidNode(model, bidNodeId);
    if (record.isNull())
        return -1;
    // A kind that selects no field writes nothing and still returns 0; -1 is kept for a missing
    // record.
    if (const char *field = feeField(kind, "FYFileName_YYS", "FYFileName_ZZS"))
        record.setAsString(QString::fromLatin1(field), fileName);
    return 0;
}

double readProjectRate(KTBModel &model, int bidNodeId, const QString &rateCode)
{
    const KTBTable rows = model.executeSQL(
        ktbStatement(QStringLiteral("select * FROM ProjectRate where (BidNodeID=%1) and (RateCode='%2')"),
                     {bidNodeId, rateCode}),
        false);
    if (rows.recordCount() < 1)
        return 0;
    // Widened to double, a single-precision 0.1 reads as 0.100000001490116. The cast back to float
    // hands figureOf the single-precision value, so the extra digits do not enter the rate.
    return figureOf(static_cast<float>(rows.records(0).asFloat(QStringLiteral("RateZZS"))));
}

QStringList zjzcRowNumbers() { return labels(kZjzc); }
QStringList zjzcRowTitles() { return titles(kZjzc); }
QVector<double> zjzcValuesYys(KTBRecord record) { return values(kZjzc, record, false); }
QVector<double> zjzcValuesZzs(KTBRecord record) { return values(kZjzc, record, true); }
QStringList zjbfRowNumbers() { return labels(kZjbf); }
QStringList zjbfRowTitles() { return titles(kZjbf); }
QVector<double> zjbfValuesYys(KTBRecord record) { return values(kZjbf, record, false); }
QVector<double> zjbfValuesZzs(KTBRecord record) { return values(kZjbf, record, true); }
QStringList zjbfRowNumbersCQ() { return labels(kZjbfCQ); }
QStringList zjbfRowTitlesCQ() { return titles(kZjbfCQ); }
QVector<double> zjbfValuesYysCQ(KTBRecord record) { return values(kZjbfCQ, record, false); }
QVector<double> zjbfValuesZzsCQ(KTBRecord record) { return values(kZjbfCQ, record, true); }

void addValueList(const QVector<double> &values, QVector<double> &sums)
{
    // The sums must already have the length of the values; the test also keeps the index below
    // inside both lists.
    if (values.size() != sums.size())
        return;
    for (int i = 0; i < values.size(); ++i)
        sums[i] = figureSum(sums[i], values[i]);
}

// The first call creates one running total per position and later calls add to them. After {1, 2}
// and {3, 4} the totals are 4 and 6, and a following {5} is ignored.
void FigureListTotal::add(const QVector<double> &values)
{
    if (!m_started) {
        m_started = true;
        for (double v : values)
            m_totals.append(FigureTotal(v));
        return;
    }
    if (values.size() != m_totals.size())
        return;
    for (int i = 0; i < values.size(); ++i)
        m_totals[i] += values[i];
}

// Converts the running totals to plain numbers without changing them, so more lists may be added
// afterwards. Before the first add the list is empty.
QVector<double> FigureListTotal::values() const
{
    QVector<double> out;
    out.reserve(m_totals.size());
    for (const FigureTotal &total : m_totals)
        out.append(total.value());
    return out;
}

QStringList splitIdentifiers(const QString &text)
{
    QStringList out;
    for (const Run &run : identifierRuns(text))
        out << text.mid(run.start, run.length);
    return out;
}

QString replaceIdentifier(const QString &text, const QString &name, const QString &replacement)
{
    QString result = text;
    const QVector<Run> runs = identifierRuns(text);
    // Works from the last run to the first, because the positions were taken from the unchanged
    // text and a replacement of another length shifts what follows it. Replacing A by BB in
    // "A+AB+A" changes position 5 first, then position 0, and gives "BB+AB+BB". Inserted text is
    // not scanned again.
    for (int i = runs.size() - 1; i >= 0; --i)
        if (text.midRef(runs[i].start, runs[i].length) == name)
            result.replace(runs[i].start, name.size(), replacement);
    return result;
}
