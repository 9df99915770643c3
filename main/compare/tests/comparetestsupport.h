#pragma once
// What the comparison tests share: one offscreen application with private data, run-time and work
// folders, the message centre, and small model helpers.
#include "ktb/ktbhandles.h"
#include "ktestsupport.h"

#include <QString>
#include <QStringList>

#include <functional>

class KWebServiceStandin;

namespace kcomparetest {
void ensureApp();
// A generated pricing file of build/fixtures/pricing.
QString pricing(const char *relative);
// Processes events until done() or the time is up; true when done.
bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs);
// Each record of the table as "Field=value|..." over the fields, null values as "~".
QStringList rows(const KTBTable &table, const QStringList &fields);
// The template written without one table (a cut-down model as a broken copy would be).
QString templateWithout(const QString &table);
// The stand-in started and the program's service address pointed at it; the comparison model
// loaded from it as the program loads it, into a manager made anew. With keepObserving the
// manager goes on hearing the service's later loads.
void startStandinWithCompareModel(KWebServiceStandin &standin, bool keepObserving = false);
} // namespace kcomparetest
