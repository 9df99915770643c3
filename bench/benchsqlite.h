// Helpers the benchmarks' SQLite peers share.
#pragma once
#include <sqlite3.h>

namespace benchsqlite {

// Runs a prepared rate lookup once: the first row's rate and deductible flag, when there is one.
inline bool lookupRate(sqlite3_stmt *s, double *rate, bool *deductible)
{
    const bool found = sqlite3_step(s) == SQLITE_ROW;
    if (found) {
        *rate = sqlite3_column_double(s, 0);
        *deductible = sqlite3_column_int(s, 1) != 0;
    }
    sqlite3_reset(s);
    return found;
}

} // namespace benchsqlite
