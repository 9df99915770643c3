/*
 * Presents a bar-chart source with some of its series left out, by translating each index the
 * chart uses into an index of the source. The switches live in a map keyed by the source's index,
 * while the series arguments of the name, colour and value calls count only the shown ones. After
 * the source gains series, reset has to run, since a series without an entry is not shown.
 */
#include "kmxtradecolorfilterdatasource.h"

KMXTradeColorFilterDataSource::KMXTradeColorFilterDataSource(KMXBarChartDataSource *source)
    : m_source(source)
{
    reset();
}

void KMXTradeColorFilterDataSource::reset()
{
    m_shown.clear();
    const int n = m_source ? m_source->seriesCount() : 0;
    for (int i = 0; i < n; ++i)
        m_shown.insert(i, true);
}

int KMXTradeColorFilterDataSource::sourceIndex(int series) const
{
    if (series < 0 || !m_source)
        return -1;
    // Entries the source does not have (any more) are never asked for.
    const int total = m_source->seriesCount();
    int shown = 0;
    // QMap iterates in key order, which keeps the source's order. With four series and series 1
    // off, shown 0, 1 and 2 give 0, 2 and 3, and shown 3 gives -1.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it) {
        if (!it.value() || it.key() < 0 || it.key() >= total)
            continue;
        if (shown == series)
            return it.key();
        ++shown;
    }
    return -1;
}

int KMXTradeColorFilterDataSource::seriesCount()
{
    const int total = m_source ? m_source->seriesCount() : 0;
    int n = 0;
    // Uses the same tests as sourceIndex, so every index below this count has a series behind it.
    for (auto it = m_shown.cbegin(); it != m_shown.cend(); ++it)
        n += it.value() && it.key() >= 0 && it.key() < total ? 1 : 0;
    return n;
}

QString KMXTradeColorFilterDataSource::seriesName(int series)
{
    const int s = sourceIndex(series);
    return s < 0 || !m_source ? QString() : m_source->seriesName(s);
}

QColor KMXTradeColorFilterDataSource::seriesColor(int series)
{
    const int s = sourceIndex(series);
    return s < 0 || !m_source ? QColor() : m_source->seriesColor(s);
}

double KMXTradeColorFilterDataSource::value(int row, int series, bool *hasValue)
{
    const int s = sourceIndex(series);
    if (s < 0 || !m_source) {
        if (hasValue)
            *hasValue = false;
        return 0;
    }
    return m_source->value(row, s, hasValue);
}

int KMXTradeColorFilterDataSource::rowCount()
{
    return m_source ? m_source->rowCount() : 0;
}

QString KMXTradeColorFilterDataSource::rowName(int row)
{
    return m_source ? m_source->rowName(row) : QString();
}

int KMXTradeColorFilterDataSource::totalCount()
{
    return m_shown.size();
}

void KMXTradeColorFilterDataSource::setShown(int series, bool shown)
{
    // The index here is the source's own, not a position among the shown series.
    m_shown.insert(series, shown);
}

bool KMXTradeColorFilterDataSource::isShown(int series)
{
    auto it = m_shown.find(series);
    if (it == m_shown.end())
        it = m_shown.insert(series, false);
    return it.value();
}
