#include "kwsview.h"
#include "kvncommon/kvnfiguretext.h"
#include "kvncommon/kvnrounding.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>

namespace kwsview {

namespace {

using kwspage::Cell;
using kwspage::Table;

// The stand-in's own table: the reference range of an index per unit of its denominator. The
// service would derive these from its library of projects; here they are fixed figures of a
// typical residential building, enough to show how an index is checked.
struct Range {
    const char *name;
    const char *unit;
    double low;
    double high;
};
const Range kRanges[] = {
    {"工程造价", "元/m2", 1500, 3500},
    {"建筑工程", "元/m2", 1000, 3000},
    {"土石方工程", "元/m2", 50, 300},
    {"砌筑工程", "元/m2", 100, 450},
    {"其他工程", "元/m2", 500, 2000},
    {"土方工程量", "m3/m2", 0.05, 0.5},
    {"挖土方", "m3/m2", 0.05, 0.5},
    {"标准砖", "千块/m2", 0.005, 0.05},
    {"土石方工程", "工日/m2", 0.005, 0.1},
    {"混凝土", "m3/m2", 0.3, 0.6},
    {"砌体", "m3/m2", 0.1, 0.3},
    {"钢筋总量", "kg/m2", 30, 70},
};

// The groups of the uploads: the pricing flow's index kinds and the rebar calculators.
struct Group {
    int key;
    const char *title;
};
// The unit projects' group is their bill titles: each unit's bill items (分部分项), its measures apart.
const Group kPricingGroups[] = {{1, "单项工程造价指标"}, {5, "单位工程分部分项指标"}, {0, "专业造价指标"},
                                {2, "工程量指标"},       {3, "主要材料消耗量指标"}, {4, "人工消耗量指标"},
                                {6, "清单工程量"}};
const Group kRebarGroups[] = {{1, "钢筋汇总指标"}, {2, "楼层钢筋指标"}, {3, "构件钢筋指标"}, {4, "直径钢筋指标"},
                              {5, "钢筋明细指标"}};
constexpr int kNoGroup = -1;
constexpr int kDiameterModel = 4;
constexpr int kCategoryModel = 3;
constexpr int kQuantityModel = 2;
const char kUngrouped[] = "造价指标";

const QStringList kIndexHeadings{QStringLiteral("指标名称"), QStringLiteral("单位"), QStringLiteral("单方指标"),
                                 QStringLiteral("合计"), QStringLiteral("占比"), QStringLiteral("计算口径"),
                                 QStringLiteral("参考区间")};

// Every read of an uploaded row's field and every step past a code, in all.
std::atomic<qint64> g_reads{0};

bool has(const QJsonObject &o, const char *key)
{
    g_reads.fetch_add(1, std::memory_order_relaxed);
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() || (v.isString() && !v.toString().isEmpty());
}

double num(const QJsonObject &o, const char *key)
{
    g_reads.fetch_add(1, std::memory_order_relaxed);
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString().toDouble() : v.toDouble();
}

QString str(const QJsonObject &o, const char *key)
{
    g_reads.fetch_add(1, std::memory_order_relaxed);
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isDouble())
        return kwspage::numberText(v.toDouble());
    return v.toString();
}

bool isAmount(const QString &unit) { return unit.startsWith(QStringLiteral("元")); }

Cell figure(double value, bool amount) { return amount ? kwspage::amountCell(value) : kwspage::numberCell(value); }

// One index as the uploads carry it, whichever flow made it.
struct IndexRow {
    QString code;
    QString name;
    QString rangeName;          // the index as the range table knows it; empty: the name
    bool heading = false;       // a title over other indices, with no figure of its own
    QString unit;
    bool hasPer = false;
    double per = 0;
    bool hasValue = false;
    double value = 0;
    double share = 0;           // shown when not zero
    QString denominator;
    bool hasDenominatorValue = false;
    double denominatorValue = 0;
};

const Range *rangeOf(const IndexRow &r)
{
    const QString name = r.rangeName.isEmpty() ? r.name : r.rangeName;
    for (const Range &range : kRanges)
        if (name == QString::fromUtf8(range.name) && r.unit == QString::fromUtf8(range.unit))
            return &range;
    return nullptr;
}

// Drops the columns no row fills.
void dropEmptyColumns(Table &t)
{
    for (int c = t.headings.size() - 1; c >= 1; --c) {
        const bool empty = std::all_of(t.rows.begin(), t.rows.end(), [c](const QList<Cell> &row) {
            return c >= row.size() || row[c].text.isEmpty();
        });
        if (!empty)
            continue;
        t.headings.removeAt(c);
        for (QList<Cell> &row : t.rows)
            if (c < row.size())
                row.removeAt(c);
    }
}

// The codes above each code of a walk in code order: those before it that begin it. In code
// order they are one chain (each begins the next), held as a stack whose top is the nearest, so
// a walk of n codes takes n steps and no row is looked at again. Equal codes share an entry.
class CodeChain {
public:
    struct Entry {
        QString code;
        QList<int> rows;        // the rows of this code, in the walk's order
        int below = 0;          // rows of the entries under this one
        int marked = 0;         // rows of this entry and those under it that were marked
    };

    // Steps to the next code: the entries left under it are the codes that begin it.
    void step(const QString &code)
    {
        g_reads.fetch_add(1, std::memory_order_relaxed);
        while (!m_stack.isEmpty() && !begins(m_stack.last().code, code) && m_stack.last().code != code) {
            g_reads.fetch_add(1, std::memory_order_relaxed);
            m_stack.removeLast();
        }
        m_code = code;
    }
    // The rows whose codes begin the present one, and how many of them were marked.
    int depth() const { return aboveEnd() > 0 ? m_stack[aboveEnd() - 1].below + m_stack[aboveEnd() - 1].rows.size() : 0; }
    bool anyMarked() const { return aboveEnd() > 0 && m_stack[aboveEnd() - 1].marked > 0; }
    // The nearest row whose code begins the present one; -1 when none does.
    int nearest() const { return aboveEnd() > 0 ? m_stack[aboveEnd() - 1].rows.last() : -1; }
    // Every row whose code begins the present one, from the top.
    QList<int> above() const
    {
        QList<int> out;
        for (int i = 0; i < aboveEnd(); ++i)
            out += m_stack[i].rows;
        return out;
    }
    // The present code's row joins the chain; an empty code begins nothing.
    void add(int row, bool marked = false)
    {
        if (m_code.isEmpty())
            return;
        if (m_stack.isEmpty() || m_stack.last().code != m_code) {
            Entry e;
            e.code = m_code;
            e.below = depth();
            e.marked = anyMarked() ? 1 : 0;
            m_stack.append(e);
        }
        m_stack.last().rows.append(row);
        if (marked)
            ++m_stack.last().marked;
    }

    static bool begins(const QString &above, const QString &code)
    {
        return !above.isEmpty() && code.size() > above.size() && code.startsWith(above);
    }

private:
    int aboveEnd() const { return !m_stack.isEmpty() && m_stack.last().code == m_code ? m_stack.size() - 1 : m_stack.size(); }

    QVector<Entry> m_stack;
    QString m_code;
};

// Whether any of the codes, sorted, begins with `code` and is longer: those follow the codes
// equal to it, so the first code past it tells.
bool anyLongerBeginningWith(const QStringList &sortedCodes, const QString &code)
{
    const auto next = std::upper_bound(sortedCodes.begin(), sortedCodes.end(), code);
    return next != sortedCodes.end() && CodeChain::begins(code, *next);
}

// A parent whose parts in its own unit do not make up its figure gets the rest as a part of its
// own, "其他…" after its last part: on every page a parent is the sum of the rows under it.
void addRemainders(QList<IndexRow> &rows)
{
    // Each row's parts: the rows whose nearest row above is it, found in one walk.
    QVector<QList<int>> partsOf(rows.size());
    CodeChain chain;
    for (int r = 0; r < rows.size(); ++r) {
        chain.step(rows[r].code);
        if (chain.nearest() >= 0)
            partsOf[chain.nearest()] << r;
        chain.add(r);
    }
    QList<IndexRow> out;
    for (int p = 0; p < rows.size(); ++p) {
        const IndexRow &parent = rows[p];
        if (parent.heading || !parent.hasValue || parent.value <= 0)
            continue;
        const QList<int> &parts = partsOf[p];
        if (parts.isEmpty())
            continue;
        FigureTotal value(parent.value), per(parent.per);
        bool sameUnit = true, perAll = parent.hasPer, shares = false;
        for (int c : qAsConst(parts)) {
            const IndexRow &part = rows[c];
            sameUnit = sameUnit && !part.heading && part.hasValue && part.unit == parent.unit;
            perAll = perAll && part.hasPer;
            shares = shares || part.share != 0;
            value -= part.value;
            per -= part.per;
        }
        const double left = value.value();
        // What the parts leave beyond the rounding of their sum.
        if (!sameUnit || left <= 1e-9 * parent.value)
            continue;
        IndexRow rest;
        // After every row that begins with the parent's code.
        rest.code = parent.code + QLatin1Char('~');
        rest.name = parent.name.startsWith(QStringLiteral("其他")) ? parent.name : QStringLiteral("其他") + parent.name;
        rest.rangeName = QStringLiteral("~");
        rest.unit = parent.unit;
        rest.hasValue = true;
        rest.value = left;
        rest.hasPer = perAll;
        rest.per = perAll ? per.value() : 0;
        rest.share = shares ? left / parent.value : 0;
        rest.denominator = parent.denominator;
        rest.hasDenominatorValue = parent.hasDenominatorValue;
        rest.denominatorValue = parent.denominatorValue;
        out << rest;
    }
    rows += out;
    std::stable_sort(rows.begin(), rows.end(), [](const IndexRow &a, const IndexRow &b) { return a.code < b.code; });
}

// The section's table; every index outside its range becomes a problem.
Table indexTable(const QString &title, QList<IndexRow> rows, QList<Problem> *problems)
{
    // Codes grow by level: in their order every index follows the one it belongs to.
    std::stable_sort(rows.begin(), rows.end(), [](const IndexRow &a, const IndexRow &b) { return a.code < b.code; });
    addRemainders(rows);
    Table t;
    t.title = title;
    t.headings = kIndexHeadings;
    QList<std::pair<int, int>> problemRows;     // problem, row
    CodeChain chain;
    for (int at = 0; at < rows.size(); ++at) {
        const IndexRow &r = rows[at];
        // A row below the earlier ones whose codes begin its own.
        chain.step(r.code);
        const int indent = chain.depth();
        chain.add(at);
        const bool amount = isAmount(r.unit);
        QList<Cell> cells;
        cells << kwspage::textCell(r.name, indent);
        if (r.heading) {
            t.rows << cells;
            continue;
        }
        cells << kwspage::textCell(r.unit);
        Cell per = r.hasPer ? figure(r.per, amount) : Cell();
        cells << per;
        cells << (r.hasValue ? figure(r.value, amount) : Cell());
        cells << (r.share != 0 ? kwspage::percentCell(r.share) : Cell());
        cells << kwspage::textCell(r.denominator.isEmpty() ? QString()
                                   : r.denominator + (r.hasDenominatorValue ? QLatin1Char(' ') + kwspage::numberText(r.denominatorValue) : QString()));
        Cell range;
        if (const Range *ref = rangeOf(r)) {
            const QString low = figure(ref->low, amount).text, high = figure(ref->high, amount).text;
            range = kwspage::textCell(low + QStringLiteral("～") + high);
            if (r.hasPer && (r.per < ref->low || r.per > ref->high)) {
                per.flagged = range.flagged = true;
                cells[2] = per;
                if (problems) {
                    Problem p;
                    p.group = title;
                    QStringList names;
                    for (int above : chain.above())
                        names << rows[above].name;
                    p.name = (names + QStringList{r.name}).join(QStringLiteral(" / "));
                    p.unit = r.unit;
                    p.value = per;
                    p.value.flagged = false;
                    p.range = range.text;
                    p.rule = QStringLiteral("单方指标应在 %1～%2 %3 之间，本工程%4")
                                 .arg(low, high, r.unit, r.per < ref->low ? QStringLiteral("低于下限") : QStringLiteral("高于上限"));
                    problems->append(p);
                    problemRows.append({problems->size() - 1, t.rows.size()});
                }
            }
        }
        cells << range;
        t.rows << cells;
    }
    kwspage::alignDecimals(t);
    // A problem shows its figure as the table does.
    for (const auto &at : qAsConst(problemRows)) {
        (*problems)[at.first].value = t.rows[at.second][2];
        (*problems)[at.first].value.flagged = false;
    }
    dropEmptyColumns(t);
    return t;
}

// What the unit-price check finds wrong with an item's price: a supplementary item (its price
// was not built from norms), a price that does not give its amount, an amount without a price.
QString priceProblem(const QJsonObject &item, bool bill)
{
    const double rate = num(item, "rate"), quantity = num(item, "quantity"), amount = num(item, "amount");
    if (bill && num(item, "bqitemtype") == 1)
        return QStringLiteral("补充项目：综合单价未按定额组价，请复核");
    if (amount != 0 && rate == 0)
        return QStringLiteral("未组价：有合价而没有综合单价");
    // The price carries two decimals: half a cent per unit of quantity is its rounding.
    if (quantity != 0 && std::abs(figureDifference(rate * quantity, amount)) > std::max(0.01, 0.005 * std::abs(quantity)))
        return QStringLiteral("综合单价×工程量与合价不符");
    return QString();
}

// Marks the row's figures and says why in its last cell.
void markProblem(QList<Cell> &row, const QString &problem)
{
    for (Cell &c : row)
        if (c.kind != kwspage::CellKind::Text)
            c.flagged = true;
    Cell why = kwspage::textCell(problem);
    why.flagged = true;
    row << why;
}

QList<QJsonObject> rowsOf(const QList<kws::UploadedRow> &rows, const char *table)
{
    QList<QJsonObject> out;
    g_reads.fetch_add(rows.size(), std::memory_order_relaxed);
    for (const kws::UploadedRow &r : rows)
        if (r.table.compare(QLatin1String(table), Qt::CaseInsensitive) == 0)
            out << r.row;
    return out;
}

QString categoryOf(const Categories &categories, const QString &code1, const QString &code2)
{
    QStringList names;
    if (!code1.isEmpty() && categories.contains(code1))
        names << categories.value(code1);
    if (!code2.isEmpty() && code2 != code1 && categories.contains(code2))
        names << categories.value(code2);
    return names.join(QLatin1Char('-'));
}

// A dimension as its user reads it: "楼层名称:基础层" is the floor 基础层; several are joined.
QString dimensionText(const QString &otherdim)
{
    QStringList values;
    for (const QString &part : otherdim.split(QRegularExpression(QStringLiteral("[;；,，]")), Qt::SkipEmptyParts)) {
        const int colon = part.indexOf(QRegularExpression(QStringLiteral("[:：]")));
        const QString value = (colon < 0 ? part : part.mid(colon + 1)).trimmed();
        if (!value.isEmpty())
            values << value;
    }
    return values.isEmpty() ? otherdim : values.join(QStringLiteral("，"));
}

// The day a project was made, from the extraction's "yyyy-M-d H:mm:ss" or the day alone, shown as
// the other pages show a day; empty when it holds no day, so that the page shows the day received.
QString dayText(const QString &made)
{
    const QString day = made.trimmed().section(QLatin1Char(' '), 0, 0);
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString areaText(double value, const QString &unit)
{
    return kwspage::numberText(value) + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
}

// The figures of an index row, named alike in the uploads but for the figure per unit.
void readIndexFigures(IndexRow &r, const QJsonObject &e, const char *perKey)
{
    r.unit = str(e, "unit");
    r.hasPer = has(e, perKey);
    r.per = num(e, perKey);
    r.hasValue = has(e, "measurevalue");
    r.value = num(e, "measurevalue");
    r.share = num(e, "percent");
    r.denominator = str(e, "denominator");
    r.hasDenominatorValue = has(e, "denominatorvalue");
    r.denominatorValue = num(e, "denominatorvalue");
}

// Grouped by a key, in the order of the group table; rows without the key go first under a
// general title, rows of a key the table does not name are left out.
template <size_t N>
void addGroups(Project &p, const QList<std::pair<int, IndexRow>> &rows, const Group (&groups)[N], bool summary)
{
    QList<IndexRow> ungrouped;
    for (const auto &r : rows)
        if (r.first == kNoGroup)
            ungrouped << r.second;
    if (!ungrouped.isEmpty())
        p.indices << indexTable(QString::fromUtf8(kUngrouped), ungrouped, &p.problems);
    for (const Group &g : groups) {
        if (summary && !p.indices.isEmpty())
            return;
        QList<IndexRow> in;
        for (const auto &r : rows)
            if (r.first == g.key)
                in << r.second;
        if (!in.isEmpty())
            p.indices << indexTable(QString::fromUtf8(g.title), in, &p.problems);
    }
}

void pricing(Project &p, const QList<kws::UploadedRow> &rows, const Categories &categories, bool summary)
{
    QJsonObject head = rowsOf(rows, "tb_mcisingleproj").value(0);
    // The single-project form (api/ndb!insertSingleProj.do) sends the project's head as an
    // object of its own, outside any table, with its index rows inside.
    for (int i = 0; head.isEmpty() && i < rows.size(); ++i)
        if (rows[i].table.isEmpty() && has(rows[i].row, "mcisingleprojid") && has(rows[i].row, "name"))
            head = rows[i].row;
    p.name = str(head, "name");
    p.category = categoryOf(categories, str(head, "categorycode1"), str(head, "categorycode2"));
    p.areaLabel = has(head, "denominator") ? str(head, "denominator") : QStringLiteral("建筑面积");
    if (has(head, "floorarea"))
        p.area = areaText(num(head, "floorarea"), has(head, "denominatorunit") ? str(head, "denominatorunit") : QStringLiteral("m2"));

    QList<std::pair<int, IndexRow>> indices;
    for (const QJsonObject &e : rowsOf(rows, "tb_mciprojpbselement")) {
        IndexRow r;
        r.code = str(e, "pbselementcode");
        r.name = str(e, "pbselementname");
        readIndexFigures(r, e, "unitindex");
        indices.append({has(e, "modeltype") ? int(num(e, "modeltype")) : kNoGroup, r});
    }
    // Quantities of different things do not add up: a quantity index with others below it is
    // their title (the calculation gives it a 0 in place of a figure), unless it measured
    // bill items of its own.
    QStringList quantityCodes;
    for (const auto &index : qAsConst(indices))
        if (index.first == kQuantityModel)
            quantityCodes << index.second.code;
    std::sort(quantityCodes.begin(), quantityCodes.end());
    for (auto &parent : indices)
        if (parent.first == kQuantityModel && parent.second.value == 0 && anyLongerBeginningWith(quantityCodes, parent.second.code))
            parent.second.heading = true;
    addGroups(p, indices, kPricingGroups, summary);
    if (summary)
        return;

    // The bill items, per unit project, and the measure items: what the unit-price check read.
    QHash<QString, QString> units;
    QStringList unitOrder;
    QSet<QString> ordered;
    for (const QJsonObject &n : rowsOf(rows, "user_kcestructnode")) {
        units.insert(str(n, "kcestructnodeid"), str(n, "nodename"));
        unitOrder << str(n, "kcestructnodeid");
        ordered.insert(unitOrder.last());
    }
    // Each unit's items, in the order they came.
    const QList<QJsonObject> items = rowsOf(rows, "user_kcebqitem");
    QHash<QString, QList<int>> itemsOf;
    for (int at = 0; at < items.size(); ++at) {
        const QString unit = str(items[at], "kcestructnodeid");
        itemsOf[unit] << at;
        if (!ordered.contains(unit)) {
            ordered.insert(unit);
            unitOrder << unit;
        }
    }
    std::sort(unitOrder.begin(), unitOrder.end(), [&units](const QString &a, const QString &b) { return units.value(a) < units.value(b); });
    for (const QString &unit : unitOrder) {
        Table t;
        t.title = units.value(unit).isEmpty() ? QStringLiteral("分部分项清单") : QStringLiteral("分部分项清单 · ") + units.value(unit);
        t.headings = QStringList{QStringLiteral("项目编码"), QStringLiteral("项目名称"), QStringLiteral("项目特征"), QStringLiteral("单位"),
                                 QStringLiteral("工程量"), QStringLiteral("综合单价"), QStringLiteral("合价"), QStringLiteral("体检结果")};
        for (int at : itemsOf.value(unit)) {
            const QJsonObject &i = items[at];
            QList<Cell> row{kwspage::textCell(str(i, "code")), kwspage::textCell(str(i, "description")),
                            kwspage::textCell(str(i, "spec")), kwspage::textCell(str(i, "unit")),
                            kwspage::numberCell(num(i, "quantity")), kwspage::amountCell(num(i, "rate")),
                            kwspage::amountCell(num(i, "amount"))};
            const QString problem = priceProblem(i, true);
            p.checkedAmount += num(i, "amount");
            if (!problem.isEmpty()) {
                markProblem(row, problem);
                ++p.checkProblems;
                p.problemAmount += num(i, "amount");
            }
            t.rows << row;
        }
        if (!t.rows.isEmpty()) {
            kwspage::alignDecimals(t);
            dropEmptyColumns(t);
            p.checkItems << t;
        }
    }
    QList<QJsonObject> measures = rowsOf(rows, "kmxcsxmitem");
    std::stable_sort(measures.begin(), measures.end(),
                     [](const QJsonObject &a, const QJsonObject &b) { return str(a, "elementcode") < str(b, "elementcode"); });
    Table m;
    m.title = QStringLiteral("措施项目");
    m.headings = QStringList{QStringLiteral("项目编码"), QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("工程量"),
                             QStringLiteral("综合单价"), QStringLiteral("合价"), QStringLiteral("体检结果")};
    // Marked in the chain: the priced measures, whose parts are in their amounts.
    CodeChain chain;
    for (int at = 0; at < measures.size(); ++at) {
        const QJsonObject &i = measures[at];
        const QString code = str(i, "elementcode");
        chain.step(code);
        const int indent = chain.depth();
        if (str(i, "code").isEmpty() && num(i, "amount") == 0) {
            chain.add(at);
            m.rows << QList<Cell>{Cell(), kwspage::textCell(str(i, "description"), indent)};
            continue;
        }
        QList<Cell> row{kwspage::textCell(str(i, "code")), kwspage::textCell(str(i, "description"), indent),
                        kwspage::textCell(str(i, "unit")), kwspage::numberCell(num(i, "quantity")),
                        kwspage::amountCell(num(i, "rate")), kwspage::amountCell(num(i, "amount"))};
        // A measure inside a priced one is part of its amount: checked, not counted again.
        const bool inside = chain.anyMarked();
        chain.add(at, true);
        const QString problem = priceProblem(i, false);
        if (!inside)
            p.checkedAmount += num(i, "amount");
        if (!problem.isEmpty()) {
            markProblem(row, problem);
            ++p.checkProblems;
            if (!inside)
                p.problemAmount += num(i, "amount");
        }
        m.rows << row;
    }
    if (!m.rows.isEmpty()) {
        kwspage::alignDecimals(m);
        dropEmptyColumns(m);
        p.checkItems << m;
    }
}

void civil(Project &p, const QList<kws::UploadedRow> &rows, const Categories &categories, bool summary)
{
    const QJsonObject head = rowsOf(rows, "tb_qtyproj").value(0);
    p.name = str(head, "description");
    p.category = categoryOf(categories, str(head, "categorycode1"), str(head, "categorycode2"));
    p.areaLabel = QStringLiteral("建筑面积");
    if (has(head, "projectsize"))
        p.area = areaText(num(head, "projectsize"), QStringLiteral("m2"));
    p.date = dayText(str(head, "createdate"));

    QList<IndexRow> quantities;
    for (const QJsonObject &e : rowsOf(rows, "tb_projqtyelement")) {
        IndexRow r;
        r.code = str(e, "qtyelementcode");
        r.name = str(e, "qtyelementname");
        r.rangeName = r.name;
        if (has(e, "otherdim"))
            r.name += QStringLiteral("（") + dimensionText(str(e, "otherdim")) + QStringLiteral("）");
        readIndexFigures(r, e, "unitqty");
        quantities << r;
    }
    if (!quantities.isEmpty())
        p.indices << indexTable(QStringLiteral("工程量指标"), quantities, &p.problems);
    if (summary && !p.indices.isEmpty())
        return;

    // The structure's parts: concrete, formwork and steel of each, per unit of the denominator.
    static const struct {
        const char *label, *quantity, *perUnit, *unit;
    } parts[] = {{"混凝土", "concretequantity", "concreteunitqty", nullptr},
                 {"模板", "templatequantity", "templateunitqty", "m2/m2"},
                 {"钢筋", "steelquantity", "steelunitqty", "kg/m2"}};
    QList<IndexRow> structure;
    for (const QJsonObject &e : rowsOf(rows, "tb_sctqtyelement"))
        for (const auto &part : parts) {
            if (!has(e, part.quantity) && !has(e, part.perUnit))
                continue;
            IndexRow r;
            r.name = str(e, "qtyelementname") + QString::fromUtf8(part.label);
            r.unit = part.unit ? QString::fromUtf8(part.unit) : str(e, "unit");
            r.hasPer = has(e, part.perUnit);
            r.per = num(e, part.perUnit);
            r.hasValue = has(e, part.quantity);
            r.value = num(e, part.quantity);
            r.denominator = str(e, "denominator");
            r.hasDenominatorValue = has(e, "denominatorvalue");
            r.denominatorValue = num(e, "denominatorvalue");
            structure << r;
        }
    if (!structure.isEmpty())
        p.indices << indexTable(QStringLiteral("构件工程量指标"), structure, &p.problems);
    if (summary && !p.indices.isEmpty())
        return;

    // The floor table: its first row holds the headings.
    const QList<QJsonObject> cells = rowsOf(rows, "tb_pivottablecell");
    QHash<QString, QList<int>> cellsOf;
    for (int at = 0; at < cells.size(); ++at)
        cellsOf[str(cells[at], "pivottableid")] << at;
    for (const QJsonObject &pivot : rowsOf(rows, "tb_pivottable")) {
        const QString id = str(pivot, "pivottableid");
        QMap<int, QMap<int, QString>> grid;
        for (int at : cellsOf.value(id)) {
            const QJsonObject &c = cells[at];
            grid[int(num(c, "row"))][int(num(c, "col"))] = str(c, "value");
        }
        if (grid.isEmpty())
            continue;
        Table t;
        t.title = QStringLiteral("楼层工程量及含量");
        const QMap<int, QString> top = grid.first();
        t.headings = top.values();
        for (auto row = std::next(grid.begin()); row != grid.end(); ++row) {
            QList<Cell> line;
            for (auto col = top.begin(); col != top.end(); ++col) {
                const QString v = row.value().value(col.key());
                line << (col == top.begin() ? kwspage::textCell(v) : kwspage::numberTextCell(v));
            }
            t.rows << line;
        }
        kwspage::alignDecimals(t);
        p.indices << t;
        if (summary)
            return;
    }
}

void rebar(Project &p, const QList<kws::UploadedRow> &rows, const Categories &categories, bool summary)
{
    const QJsonObject head = rowsOf(rows, "KRBProj").value(0);
    const QJsonObject info = rowsOf(rows, "KRBProjInfo").value(0);
    p.name = str(head, "name");
    p.category = categoryOf(categories, str(info, "categorycode1"), str(info, "categorycode2"));
    p.areaLabel = QStringLiteral("建筑面积");
    if (has(info, "floorarea"))
        p.area = areaText(num(info, "floorarea"), has(info, "denominatorunit") ? str(info, "denominatorunit") : QStringLiteral("m2"));
    QList<std::pair<int, IndexRow>> indices;
    for (const QJsonObject &e : rowsOf(rows, "KRBProjElement")) {
        IndexRow r;
        r.code = str(e, "elementcode");
        const int model = has(e, "modelid") ? int(num(e, "modelid")) : kNoGroup;
        r.name = str(e, "elementname");
        // The diameter calculator names a group by its bar diameter alone.
        bool whole = false;
        r.name.toInt(&whole);
        if (model == kDiameterModel && whole)
            r.name.prepend(QChar(0x03A6));
        readIndexFigures(r, e, "unitindex");
        indices.append({model, r});
    }
    // The member categories carry each one's share of the one above; a top category is the
    // whole of its table.
    QStringList categoryCodes;
    for (const auto &index : qAsConst(indices))
        if (index.first == kCategoryModel)
            categoryCodes << index.second.code;
    std::sort(categoryCodes.begin(), categoryCodes.end());
    for (auto &top : indices)
        if (top.first == kCategoryModel && top.second.share == 0 && top.second.code.size() <= 3 &&
            anyLongerBeginningWith(categoryCodes, top.second.code))
            top.second.share = 1;
    addGroups(p, indices, kRebarGroups, summary);
}

} // namespace

namespace {

// A figure's own digits (the shortest text that reads back as it) as a whole number of units of
// 10^-decimals: 1234.56 is 123456 and 2. False for a figure of more than 34 digits in all.
bool decimalUnits(double value, __int128 *units, int *decimals)
{
    char text[400]; // the longest fixed text of a double, a subnormal's, is 330 characters
    const std::to_chars_result end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (end.ec != std::errc())
        return false;
    __int128 whole = 0;
    int digits = 0, after = -1;
    bool negative = false;
    for (const char *c = text; c != end.ptr; ++c) {
        if (*c == '-') {
            negative = true;
        } else if (*c == '.') {
            after = 0;
        } else {
            if (whole != 0 || *c != '0')
                ++digits;
            if (digits > 34)
                return false;
            whole = whole * 10 + (*c - '0');
            if (after >= 0)
                ++after;
        }
    }
    *units = negative ? -whole : whole;
    *decimals = std::max(after, 0);
    return true;
}

__int128 tenTo(int n)
{
    __int128 power = 1;
    while (n-- > 0)
        power *= 10;
    return power;
}

} // namespace

int Project::checkScore() const
{
    if (!(checkedAmount.value() > 0))
        return 100;
    // 100 x (checked - problem) / checked on the amounts' decimal digits, rounded once, half away
    // from zero: 1.87 of 2.00 with a problem is 6.5 points exactly, 7, where the binary quotient
    // took 6.499999999999995 and gave 6.
    __int128 checked = 0, problem = 0;
    int checkedDecimals = 0, problemDecimals = 0;
    if (decimalUnits(checkedAmount.value(), &checked, &checkedDecimals) && decimalUnits(problemAmount.value(), &problem, &problemDecimals)) {
        const int decimals = std::max(checkedDecimals, problemDecimals);
        // Both on the same decimals, each below 10^35, so 100 x their difference stays in 128 bits.
        const __int128 limit = tenTo(35);
        checked *= tenTo(decimals - checkedDecimals);
        problem *= tenTo(decimals - problemDecimals);
        if (checked < limit && problem < limit && problem > -limit) {
            const __int128 share = 100 * (checked - problem);
            const __int128 magnitude = share < 0 ? -share : share;
            __int128 points = magnitude / checked;
            if (2 * (magnitude % checked) >= checked)
                ++points;
            return int(share < 0 ? -points : points);
        }
    }
    // Figures beyond 34 digits: no cent of them decides a point.
    return int(roundShortestDecimal(100 * (1 - problemAmount.value() / checkedAmount.value()), 0));
}

qint64 rowReads()
{
    return g_reads.load();
}

Categories categories(const QByteArray &categoryListReply)
{
    Categories out;
    for (const QJsonValue &v : QJsonDocument::fromJson(categoryListReply).array()) {
        const QJsonObject c = v.toObject();
        const QString name = c.value(QLatin1String("categoryname")).toString();
        const QString code = c.value(QLatin1String("level")).toInt() == 1 ? str(c, "categorycode1") : str(c, "categorycode2");
        if (!code.isEmpty() && !name.isEmpty())
            out.insert(code, name);
    }
    return out;
}

Project project(const QList<kws::UploadedRow> &rows, const Categories &categories, const QDateTime &received, Reading reading)
{
    const bool summary = reading == Reading::Summary;
    Project p;
    if (rows.isEmpty())
        return p;
    QStringList tables;
    for (const kws::UploadedRow &r : rows)
        tables << r.table.toLower();
    if (tables.contains(QLatin1String("tb_mcisingleproj")) || tables.contains(QLatin1String("tb_mciprojpbselement"))) {
        p.kind = Project::Kind::Pricing;
        pricing(p, rows, categories, summary);
    } else if (tables.contains(QLatin1String("tb_qtyproj")) || tables.contains(QLatin1String("tb_projqtyelement"))) {
        p.kind = Project::Kind::Civil;
        civil(p, rows, categories, summary);
    } else if (tables.contains(QLatin1String("krbproj")) || tables.contains(QLatin1String("krbprojelement"))) {
        p.kind = Project::Kind::Rebar;
        rebar(p, rows, categories, summary);
    } else {
        return p;
    }
    if (p.date.isEmpty() && received.isValid())
        p.date = received.date().toString(QStringLiteral("yyyy-MM-dd"));
    // The key indices: the top rows of the first group.
    if (!p.indices.isEmpty()) {
        const Table &first = p.indices.first();
        const int per = first.headings.indexOf(QStringLiteral("单方指标"));
        const int unit = first.headings.indexOf(QStringLiteral("单位"));
        for (const QList<Cell> &row : first.rows) {
            if (p.keyIndices.size() == 2)
                break;
            if (per < 0 || row.value(0).indent != 0 || row.value(per).text.isEmpty())
                continue;
            p.keyIndices << row.value(0).text + QLatin1Char(' ') + row.value(per).text +
                                (unit < 0 ? QString() : QLatin1Char(' ') + row.value(unit).text);
        }
    }
    return p;
}

Table headTable(const Project &project)
{
    Table t;
    QList<Cell> row;
    const QList<std::pair<QString, QString>> facts{{QStringLiteral("工程名称"), project.name},
                                                   {QStringLiteral("工程类别"), project.category},
                                                   {project.areaLabel, project.area},
                                                   {QStringLiteral("日期"), project.date}};
    for (const auto &f : facts)
        if (!f.second.isEmpty()) {
            t.headings << f.first;
            row << kwspage::textCell(f.second);
        }
    t.rows << row;
    return t;
}

QString headHtml(const Project &project)
{
    const Table t = headTable(project);
    QString out = QStringLiteral("<table class=\"kws-head\"><tr>");
    for (const QString &h : t.headings)
        out += QStringLiteral("<th>") + kwspage::html(h) + QStringLiteral("</th>");
    out += QStringLiteral("</tr><tr class=\"kws-row\">");
    for (int c = 0; c < t.headings.size(); ++c) {
        const QString text = kwspage::html(t.rows.first()[c].text);
        out += c == 0 && !project.name.isEmpty() ? QStringLiteral("<td><b id=\"kws-name\">") + text + QStringLiteral("</b></td>")
                                                 : QStringLiteral("<td>") + text + QStringLiteral("</td>");
    }
    return out + QStringLiteral("</tr></table>");
}

Table problemTable(const Project &project)
{
    Table t;
    t.headings = QStringList{QStringLiteral("分类"), QStringLiteral("指标名称"), QStringLiteral("单位"), QStringLiteral("单方指标"),
                             QStringLiteral("参考区间"), QStringLiteral("规则说明")};
    for (const Problem &p : project.problems)
        t.rows << QList<Cell>{kwspage::textCell(p.group), kwspage::textCell(p.name), kwspage::textCell(p.unit), p.value,
                              kwspage::textCell(p.range), kwspage::textCell(p.rule)};
    return t;
}

} // namespace kwsview
