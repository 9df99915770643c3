/*
 * Builds a table for one trade, with a row per job that has records and a column per series, and
 * answers the chart's questions from it. loadTrade asks seriesNamesOfTrade for each job's names,
 * totals each name with sumUnder and finally has sortSeries number the columns. Cells are kept by
 * job id and series name, so renumbering the columns leaves them valid. The accessors read this
 * table, except that rowName goes back to the job data on each call.
 */
#include "kmxtradedatasource.h"
#include "kvncommon/kvnfiguretext.h"

#include "kmxcomparejobs.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

namespace {

KCompareModelManager *model()
{
    return KCompareModelManager::getInstance();
}

} // namespace

KMXTradeDataSource::KMXTradeDataSource(const QString &windowId)
    : m_strWindowId(windowId)
{
    // QColor made from a QRgb ignores the alpha byte, so these values give opaque colours.
    for (QRgb rgb : {0x926000, 0xded165, 0x1493ff, 0x5749e4, 0xbaa423, 0x819f08, 0x9890e8, 0x6599de, 0x3d4cab, 0x918734})
        colors << QColor(rgb);
}

void KMXTradeDataSource::loadTrade(const QString &trade)
{
    m_strTrade = trade;
    // Cleared first, so that nothing of the trade loaded before mixes with the new one.
    m_lstRows.clear();
    m_mapSeries.clear();
    m_hashValues.clear();
    for (const kmxdetail::Job &job : kmxdetail::jobsWithRecords(m_strWindowId)) {
        const Records records = job.result->results;
        const int category = job.result->bqEstiStyle;
        // The row is added before any sum is known: a job without a figure for this trade keeps
        // its row, with cells that report no value.
        m_lstRows << job.id;
        QHash<QString, double> values;
        for (const QString &name : seriesNamesOfTrade(trade, records, category)) {
            QSet<QString> path;
            QHash<QString, Sum> done;
            const Sum sum = sumUnder(model()->getElementCode(name), records, category, path, done);
            // Tells a missing figure from a total of zero: a zero total still gets its cell.
            if (!sum.found)
                continue;
            bool known = false;
            for (const QString &series : qAsConst(m_mapSeries))
                known = known || series == name;
            // The next number is the current size, so the series count up from 0 without gaps.
            if (!known)
                m_mapSeries.insert(m_mapSeries.size(), name);
            values.insert(name, sum.value);
        }
        m_hashValues.insert(job.id, values);
    }
    // Has to wait for the last job, since each job can bring new names.
    sortSeries();
}

QStringList KMXTradeDataSource::seriesNamesOfTrade(const QString &trade, const Records &records, int category)
{
    QStringList names;
    const QString tradeCode = model()->getElementCode(trade);
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString t = model()->getTradeName(record->pbselementname, 1, category);
        if (t.isEmpty())
            continue;
        QString name;
        // A record of the trade itself contributes its own standard name. A record of a trade one
        // level below contributes that trade's name: for the trade "001", one with the code
        // "001002" counts if a leaf lies under it.
        if (t == trade) {
            name = model()->getStandElementName(record->pbselementname, 1, category);
        } else {
            const QString code = model()->getElementCode(t);
            QSet<QString> path;
            if (kmxdetail::parentCode(code) == tradeCode && hasLeafUnder(code, records, category, path))
                name = t;
        }
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

bool KMXTradeDataSource::hasLeafUnder(const QString &code, const Records &records, int category, QSet<QString> &path)
{
    // A code already on the path is a cycle in the model: nothing lies under it that is not
    // being looked at already.
    if (code.isEmpty() || path.contains(code))
        return false;
    path.insert(code);
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString standard = model()->getStdCodeByCode(record->pbselementcode, category);
        // Codes of three characters or fewer have an empty parent and cannot match, since an empty
        // code was refused above.
        if (kmxdetail::parentCode(standard) != code)
            continue;
        if (model()->hasChild(model()->getStandElementName(record->pbselementname, 1, category)))
            return hasLeafUnder(standard, records, category, path);
        return true;
    }
    return false;
}

// Totals the figures below a code. A child that has children itself adds its subtotal and not its
// own figure, which would count twice: under "001", a leaf "001001" of 2.5 and a parent "001002"
// with a leaf of 4 give 6.5.
KMXTradeDataSource::Sum KMXTradeDataSource::sumUnder(const QString &code, const Records &records, int category, QSet<QString> &path,
                                                     QHash<QString, Sum> &done)
{
    // Each code is summed once per column; a code on the path is a cycle and adds nothing.
    if (done.contains(code))
        return done.value(code);
    Sum sum;
    // This empty sum is not stored in done, because the code's real sum is still being built
    // further up the path.
    if (path.contains(code))
        return sum;
    path.insert(code);
    FigureTotal total;
    for (const KMatchResultChildRecord *record : records) {
        if (!record || record->modeltype != 1)
            continue;
        const QString name = model()->getStandElementName(record->pbselementname, 1, category);
        if (name.isEmpty())
            continue;
        const QString c = model()->getElementCode(name);
        const bool parent = model()->hasChild(name);
        if (kmxdetail::parentCode(c) == code) {
            if (parent) {
                const Sum below = sumUnder(c, records, category, path, done);
                total += below.value;
                sum.found = sum.found || below.found;
            } else {
                total += record->unitindex;
                sum.found = true;
            }
        } else if (!parent && c == code) {
            // Covers a series that is itself an element without children: its own record is the
            // figure.
            total += record->unitindex;
            sum.found = true;
        }
    }
    sum.value = total.value();
    // From here on done answers for this code, so the path holds just the codes still being
    // summed.
    path.remove(code);
    done.insert(code, sum);
    return sum;
}

void KMXTradeDataSource::sortSeries()
{
    // The names are taken out and put back under new numbers from 0 in model order.
    QStringList left = m_mapSeries.values();
    m_mapSeries.clear();
    while (!left.isEmpty()) {
        int best = 0;
        int bestOrder = model()->getOrder(left.at(0), 1);
        for (int i = 1; i < left.size(); ++i) {
            // On equal orders the name nearer the end wins.
            const int order = model()->getOrder(left.at(i), 1);
            if (order <= bestOrder) {
                best = i;
                bestOrder = order;
            }
        }
        m_mapSeries.insert(m_mapSeries.size(), left.takeAt(best));
    }
}

int KMXTradeDataSource::seriesCount()
{
    return m_mapSeries.size();
}

QString KMXTradeDataSource::seriesName(int series)
{
    return m_mapSeries.value(series);
}

QColor KMXTradeDataSource::seriesColor(int series)
{
    // The modulo below needs at least one colour.
    if (colors.isEmpty())
        return QColor(0x0000ff);
    const int n = colors.size();
    // Wraps around in both directions: with ten colours, series 12 takes colour 2 and series -1
    // takes colour 9.
    return colors.at(((series % n) + n) % n);
}

double KMXTradeDataSource::value(int row, int series, bool *hasValue)
{
    bool has = false;
    double v = 0;
    // A row or series out of range, or a job without this series, returns 0 with hasValue false,
    // so callers have to check the flag to tell it from a real zero.
    if (row >= 0 && row < m_lstRows.size() && m_mapSeries.contains(series)) {
        const auto values = m_hashValues.constFind(m_lstRows.at(row));
        if (values != m_hashValues.cend()) {
            const auto cell = values->constFind(m_mapSeries.value(series));
            if (cell != values->cend()) {
                has = true;
                v = cell.value();
            }
        }
    }
    if (hasValue)
        *hasValue = has;
    return v;
}

int KMXTradeDataSource::rowCount()
{
    return m_lstRows.size();
}

QString KMXTradeDataSource::rowName(int row)
{
    if (row < 0 || row >= m_lstRows.size())
        return QString();
    // Looked up by id each time: once the job's result is gone the name turns empty, while the
    // loaded values stay.
    const KMatchResult *result = kmxdetail::matchResultOf(m_strWindowId, m_lstRows.at(row));
    return result ? result->name : QString();
}

int KMXTradeDataSource::count()
{
    // Lists the series names through count and text as well, with the same numbering.
    return seriesCount();
}

QString KMXTradeDataSource::text(int i)
{
    return seriesName(i);
}
