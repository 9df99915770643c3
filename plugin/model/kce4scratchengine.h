#pragma once
// What the scratch models share: the data-model engine the plug-in loads for them itself, and a
// log that reports a swallowed failure once per call site.
#include "vasto/vastointf.h"

#include <QLoggingCategory>
#include <QString>
#include <exception>
#include <mutex>
#include <set>

struct IKTBEngine;
struct IKXPEngine;

Q_DECLARE_LOGGING_CATEGORY(lcKCE4Scratch)

// The process-wide engine of the plug-in's loader (its path: the one InitEngine stored, the
// engine beside the plug-in, else the "KTBEngine" variable); its loading errors pass.
TIntf<IKTBEngine> ScratchEngine();
// That engine's default expression engine.
TIntf<IKXPEngine> ScratchExpressionEngine();

// The text of an error caught at a boundary: the engine's message where it has one.
QString ErrorText(const std::exception &e);

// Several results must stay what the models expect ("" or 0) when a step fails; such a failure
// is logged once per call site (the call's argument list stands for it), not once per
// recalculated record. Safe on several threads.
class TKCE4OnceLog {
public:
    void Report(const void *site, const char *function, const QString &where, const std::exception &e);

private:
    std::mutex m_lock;
    std::set<const void *> m_sites;
};
