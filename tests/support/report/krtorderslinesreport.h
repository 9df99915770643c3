#pragma once
// The Orders/Lines report that the report runs share: orders grouped by city, each with its
// line, a city total, a page total of the amounts and the page number in the page footer; and
// its data of any number of orders.
#include "ikrtdata.h"
#include <QString>

namespace krtfixture {

extern const char *const orderCities[5];

// Orders 1..n: order i lies in city (i - 1) mod 5 (alphabetical), amounts i * 1.5; with lines,
// one line each of quantity i mod 7 + 1.
void fillOrdersLines(IKRTDataStore *store, int orders, bool withLines = true);

// Rows: 1 the header repeated on every page, 2 the city, 3 the order, 4 its line (with lines
// only), then the city's "Total" row (with city sums, the sum of the city's amounts under
// Amount) and the page total of the amounts. Numbers do not wrap, so every row is 18 pixels;
// the paper is A4 with margins of 15 mm.
QString ordersLinesReportXml(bool withLines = true, bool withPageTotal = true, bool withCitySums = false);

} // namespace krtfixture
