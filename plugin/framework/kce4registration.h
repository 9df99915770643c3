#pragma once
// Registration of the plug-in's functions with a host's expression engine, one set per engine
// in a process-wide table keyed by the engine's address; the exports call these.
#include "framework/kce4functiontable.h"

#include <QByteArray>
#include <QString>

struct IKXPEngine;
class TStrKeyIntfListHash;

namespace kce4 {

// Creates every function of the build's rows and adds it to the engine's function centre. A
// second call with the same engine adds a second set under the same key. What the host raises
// leaves at once; the functions handled so far stay.
void RegisterFunctions(IKXPEngine *engine, KCE4Build build);
// Removes what RegisterFunctions added for this engine, last first; frees the table when it
// holds no engine any more. Nothing happens for an engine never registered.
void UnRegisterFunctions(IKXPEngine *engine);
// Stores the engine library's path for the engine loader; a path that is not empty also goes
// into the environment variable "KTBEngine".
void InitEnginePath(const QString &path);

// The table's key of an engine: its address in decimal.
QByteArray EngineKey(IKXPEngine *engine);
// The registration table, null while no engine is registered.
TStrKeyIntfListHash *RegisteredFunctions();

// Runs an export's work so that nothing thrown crosses into the host: the error is reported
// through ReportBoundaryError instead.
template <class Work>
void AtBoundary(const char *exportName, Work work);
void ReportBoundaryError(const char *exportName, const QString &message);

} // namespace kce4

#include <exception>
#include "vasto/vastoerror.h"

template <class Work>
void kce4::AtBoundary(const char *exportName, Work work)
{
    try {
        work();
    } catch (const EVastoError &e) {
        ReportBoundaryError(exportName, e.Message());
    } catch (const std::exception &e) {
        ReportBoundaryError(exportName, QString::fromUtf8(e.what()));
    } catch (...) {
        ReportBoundaryError(exportName, QStringLiteral("unknown error"));
    }
}
