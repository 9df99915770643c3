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

// Where a detail row's values stand in the rows the readers' peers step through; description
// -1 where no lookup by description is made.
struct DetailColumns {
    int dbid, item, code, description, amount, costType;
};

// Both tax readers' passes over the detail rows bound: every material (and in the VAT pass every
// machine) gets its rate by item, else by code, else by description, 0.17 and deductible when
// none; the business tax sums materials tax included, VAT every row tax excluded.
template <class Figures>
void readSplits(sqlite3_stmt *rows, const DetailColumns &c, sqlite3_stmt *byItem, sqlite3_stmt *byCode,
                sqlite3_stmt *byDescription, Figures &f)
{
    auto text = [rows](int column) { return reinterpret_cast<const char *>(sqlite3_column_text(rows, column)); };
    for (int pass = 0; pass < 2; ++pass) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            const int costType = sqlite3_column_int(rows, c.costType);
            if (pass == 0 && costType == 3)
                continue;
            double rate = 0.17;
            bool deductible = true;
            const int dbid = sqlite3_column_int(rows, c.dbid);
            sqlite3_bind_int(byItem, 1, dbid);
            sqlite3_bind_int(byItem, 2, sqlite3_column_int(rows, c.item));
            if (!lookupRate(byItem, &rate, &deductible)) {
                sqlite3_bind_int(byCode, 1, dbid);
                sqlite3_bind_text(byCode, 2, text(c.code), -1, SQLITE_TRANSIENT);
                if (!lookupRate(byCode, &rate, &deductible) && byDescription) {
                    sqlite3_bind_int(byDescription, 1, dbid);
                    sqlite3_bind_text(byDescription, 2, text(c.description), -1, SQLITE_TRANSIENT);
                    lookupRate(byDescription, &rate, &deductible);
                }
            }
            const double amount = sqlite3_column_double(rows, c.amount);
            if (pass == 0)
                f.businessSplit[deductible ? 0 : 1] += amount;
            else if (costType == 3)
                f.vatMachines += amount / (rate + 1);
            else
                f.vatSplit[deductible ? 0 : 1] += amount / (rate + 1);
        }
        sqlite3_reset(rows);
    }
}

} // namespace benchsqlite
