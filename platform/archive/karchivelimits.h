#pragma once
// The one rule every zip and zlib reader of the suite applies before it inflates anything: what
// compressed data may honestly expand to. An expansion may reach the ratio cap times its
// compressed size (any ratio up to the grace size, so small, very regular data always expand), and
// never more than the cap per entry; the entries of one archive together obey the same ratio to
// the archive's size and a cap per archive. A declared size is checked against these before any
// memory or disk is taken, and an expansion that runs past its declared size is damage.
#include <QtGlobal>

namespace karchive {

struct KArchiveLimits {
    qint64 maxRatio = 200;                          // expansion per compressed byte
    qint64 ratioGrace = qint64(64) << 20;           // expansions up to this size may have any ratio
    qint64 maxEntry = qint64(256) << 20;            // one entry or zlib stream
    qint64 maxArchive = qint64(1) << 30;            // all entries of one archive together
};

// The limits in force; tests and fuzzers may tighten them for the process.
KArchiveLimits archiveLimits();
// Values of 0 or less take the defaults back.
void setArchiveLimits(const KArchiveLimits &limits);

// The most `compressed` bytes may expand to as one entry (or zlib stream).
qint64 entryExpansionLimit(qint64 compressed, const KArchiveLimits &limits = archiveLimits());
// The most all entries of an archive of `archiveBytes` bytes may expand to together.
qint64 archiveExpansionLimit(qint64 archiveBytes, const KArchiveLimits &limits = archiveLimits());

enum class KVerdict {
    Ok,
    Inconsistent, // the sizes contradict each other or the archive that holds them
    TooLarge,     // beyond the cap per entry or per archive
    Bomb,         // beyond the ratio cap
};

// What the readers of this process have inflated so far, counted where each checks its output
// against the limit: tests bound the work a refused container cost by it (what was inflated
// before the refusal), not by the clock. Counting is one relaxed atomic add per piece.
struct KInflated {
    qint64 bytes = 0;   // bytes an expansion yielded
    qint64 entries = 0; // entries and streams whose expansion began
};
// Every library that holds the rule exports these, so that the process counts in one place
// (the first definition the loader finds serves them all).
#define KARCHIVE_COUNTER __attribute__((visibility("default")))
KARCHIVE_COUNTER KInflated inflatedSoFar();
// Called by a reader for each piece its expansion yields, and as each entry's expansion begins.
KARCHIVE_COUNTER void countInflated(qint64 bytes);
KARCHIVE_COUNTER void countEntryInflating();

// The entries of one archive, admitted one by one from their declared sizes before any is
// inflated. `stored` entries are kept as they are: their size is their compressed size.
class KArchiveBudget {
public:
    explicit KArchiveBudget(qint64 archiveBytes, const KArchiveLimits &limits = archiveLimits());

    KVerdict admit(qint64 compressed, qint64 declared, bool stored = false);
    // The declared sizes admitted so far.
    qint64 admitted() const { return m_admitted; }
    const KArchiveLimits &limits() const { return m_limits; }

private:
    KArchiveLimits m_limits;
    qint64 m_archiveBytes;
    qint64 m_archiveLimit;
    qint64 m_admitted = 0;
};

} // namespace karchive
