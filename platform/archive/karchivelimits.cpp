/*
 * Keeps the process-wide expansion limits and counters in atomics and judges declared sizes
 * against those limits. A snapshot of the limits passes through boundOf to give the bound for an
 * entry or an archive. A budget holds its own copy, so a later setArchiveLimits does not reach a
 * budget already built. The budget's running total is plain state without a lock, unlike the
 * shared values.
 */
#include "archive/karchivelimits.h"

#include <atomic>

namespace karchive {

namespace {

std::atomic<qint64> g_ratio{KArchiveLimits().maxRatio};
std::atomic<qint64> g_grace{KArchiveLimits().ratioGrace};
std::atomic<qint64> g_entry{KArchiveLimits().maxEntry};
std::atomic<qint64> g_archive{KArchiveLimits().maxArchive};
std::atomic<qint64> g_inflatedBytes{0};
std::atomic<qint64> g_inflatedEntries{0};

qint64 orDefault(qint64 value, qint64 fallback)
{
    return value > 0 ? value : fallback;
}

// min(cap, max(grace, ratio * compressed)) without overflow.
qint64 boundOf(qint64 compressed, qint64 ratio, qint64 grace, qint64 cap)
{
    compressed = qMax<qint64>(compressed, 0);
    qint64 byRatio = cap;
    // Dividing first shows that the product stays below the cap before it is formed, so it cannot
    // overflow. With the default entry cap, 268435456 / 200 is 1342177: 1,000,000 bytes give
    // 200,000,000, while 2,000,000 bytes keep the cap. The ratio must not be 0.
    if (compressed < cap / ratio)
        byRatio = compressed * ratio;
    return qMin(cap, qMax(grace, byRatio));
}

} // namespace

KArchiveLimits archiveLimits()
{
    KArchiveLimits limits;
    limits.maxRatio = g_ratio.load();
    limits.ratioGrace = g_grace.load();
    limits.maxEntry = g_entry.load();
    limits.maxArchive = g_archive.load();
    return limits;
}

void setArchiveLimits(const KArchiveLimits &limits)
{
    const KArchiveLimits defaults;
    g_ratio.store(orDefault(limits.maxRatio, defaults.maxRatio));
    g_grace.store(orDefault(limits.ratioGrace, defaults.ratioGrace));
    g_entry.store(orDefault(limits.maxEntry, defaults.maxEntry));
    g_archive.store(orDefault(limits.maxArchive, defaults.maxArchive));
}

KInflated inflatedSoFar()
{
    KInflated inflated;
    inflated.bytes = g_inflatedBytes.load(std::memory_order_relaxed);
    inflated.entries = g_inflatedEntries.load(std::memory_order_relaxed);
    return inflated;
}

void countInflated(qint64 bytes)
{
    g_inflatedBytes.fetch_add(bytes, std::memory_order_relaxed);
}

void countEntryInflating()
{
    g_inflatedEntries.fetch_add(1, std::memory_order_relaxed);
}

qint64 entryExpansionLimit(qint64 compressed, const KArchiveLimits &limits)
{
    return boundOf(compressed, limits.maxRatio, qMin(limits.ratioGrace, limits.maxEntry), limits.maxEntry);
}

qint64 archiveExpansionLimit(qint64 archiveBytes, const KArchiveLimits &limits)
{
    return boundOf(archiveBytes, limits.maxRatio, qMin(limits.ratioGrace, limits.maxArchive), limits.maxArchive);
}

KArchiveBudget::KArchiveBudget(qint64 archiveBytes, const KArchiveLimits &limits)
    : m_limits(limits), m_archiveBytes(qMax<qint64>(archiveBytes, 0)),
      m_archiveLimit(archiveExpansionLimit(archiveBytes, limits))
{
}

KVerdict KArchiveBudget::admit(qint64 compressed, qint64 declared, bool stored)
{
    if (compressed < 0 || declared < 0 || compressed > m_archiveBytes)
        return KVerdict::Inconsistent;
    // A stored entry is its own expansion (an enciphered one carries a few bytes more).
    if (stored && declared > compressed)
        return KVerdict::Inconsistent;
    if (declared > m_limits.maxEntry)
        return KVerdict::TooLarge;
    if (declared > entryExpansionLimit(compressed, m_limits))
        return KVerdict::Bomb;
    // The admitted total never passes the archive limit, so the remainder is not negative.
    if (declared > m_archiveLimit - m_admitted) {
        // The cap is told from the ratio here. A 1,000,000-byte archive may expand to 200,000,000
        // by default; with 150,000,000 admitted, 60,000,000 more is refused as Bomb, since
        // 210,000,000 is still under the 1 GiB cap.
        return m_admitted + declared > m_limits.maxArchive ? KVerdict::TooLarge : KVerdict::Bomb;
    }
    // Only an entry judged Ok is charged; a refused one leaves the budget as it was.
    m_admitted += declared;
    return KVerdict::Ok;
}

} // namespace karchive
