#include "archive/karchivelimits.h"
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace karchivelimits_test {

using karchive::KArchiveBudget;
using karchive::KVerdict;

constexpr qint64 MiB = qint64(1) << 20;

TEST(ArchiveLimits, WhatCompressedDataMayExpandTo)
{
    const struct {
        qint64 compressed;
        qint64 entry;
        qint64 archive;
    } cases[] = {
        {0, 64 * MiB, 64 * MiB},             // small data expand with any ratio
        {100 * 1024, 64 * MiB, 64 * MiB},
        {MiB, 200 * MiB, 200 * MiB},         // beyond the grace size 200 bytes per byte
        {2 * MiB, 256 * MiB, 400 * MiB},     // one entry never beyond its cap
        {10 * MiB, 256 * MiB, 1024 * MiB},   // an archive never beyond its own
        {qint64(1) << 40, 256 * MiB, 1024 * MiB},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(karchive::entryExpansionLimit(c.compressed), c.entry) << c.compressed;
        EXPECT_EQ(karchive::archiveExpansionLimit(c.compressed), c.archive) << c.compressed;
    }
}

TEST(ArchiveLimits, TheBudgetAdmitsEntriesByTheirDeclaredSizes)
{
    const struct {
        const char *label;
        qint64 archive;
        QList<QList<qint64>> entries; // compressed, declared, stored
        KVerdict last;
    } cases[] = {
        {"ordinary entries", 10 * MiB, {{MiB, 5 * MiB, 0}, {MiB, MiB, 1}}, KVerdict::Ok},
        {"a declared size beyond the entry cap", 10 * MiB, {{2 * MiB, 300 * MiB, 0}}, KVerdict::TooLarge},
        {"zeros at a ratio of a thousand", 10 * MiB, {{100 * 1024, 100 * MiB, 0}}, KVerdict::Bomb},
        {"entries within the grace size that the archive's size cannot carry", 200 * 1024,
         {{100 * 1024, 60 * MiB, 0}, {100 * 1024, 60 * MiB, 0}}, KVerdict::Bomb},
        {"entries beyond the archive cap", 20 * MiB,
         {{5 * MiB, 250 * MiB, 0}, {5 * MiB, 250 * MiB, 0}, {5 * MiB, 250 * MiB, 0}, {5 * MiB, 250 * MiB, 0},
          {5 * MiB, 250 * MiB, 0}},
         KVerdict::TooLarge},
        {"compressed data larger than the archive", MiB, {{2 * MiB, MiB, 0}}, KVerdict::Inconsistent},
        {"a stored entry claiming more than it holds", 10 * MiB, {{16, 1000, 1}}, KVerdict::Inconsistent},
        {"a negative size", 10 * MiB, {{-1, 10, 0}}, KVerdict::Inconsistent},
    };
    for (const auto &c : cases) {
        KArchiveBudget budget(c.archive);
        KVerdict verdict = KVerdict::Ok;
        for (const QList<qint64> &e : c.entries)
            verdict = budget.admit(e[0], e[1], e[2] != 0);
        EXPECT_EQ(int(verdict), int(c.last)) << c.label;
    }
}

TEST(ArchiveLimits, TighterLimitsForTheProcessAndTheDefaultsBack)
{
    karchive::KArchiveLimits tight;
    tight.maxEntry = MiB;
    tight.ratioGrace = 1024;
    karchive::setArchiveLimits(tight);
    EXPECT_EQ(karchive::entryExpansionLimit(0), 1024);
    EXPECT_EQ(karchive::entryExpansionLimit(100 * 1024), MiB);
    karchive::setArchiveLimits(karchive::KArchiveLimits{0, 0, 0, 0});
    EXPECT_EQ(karchive::archiveLimits().maxEntry, 256 * MiB);
    EXPECT_EQ(karchive::archiveLimits().ratioGrace, 64 * MiB);
}

} // namespace karchivelimits_test
