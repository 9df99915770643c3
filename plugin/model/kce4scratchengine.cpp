/*
 * Hands out the shared engine, turns caught errors into readable text and logs each failing call
 * site once.
 */
#include "model/kce4scratchengine.h"

#include "ktbengineinterfaces.h"
#include "ktbengineutils.h"
#include "kvnexception.h"
#include "kxpengineinterfaces.h"
#include "vasto/vastoerror.h"

Q_LOGGING_CATEGORY(lcKCE4Scratch, "kce4.scratch")

TIntf<IKTBEngine> ScratchEngine()
{
    return TIntf<IKTBEngine>::Adopt(GetEngine());
}

TIntf<IKXPEngine> ScratchExpressionEngine()
{
    return TIntf<IKXPEngine>::Adopt(ScratchEngine()->defaultKXPEngine());
}

QString ErrorText(const std::exception &e)
{
    // The specific types are tried first because they carry their own message; what() is only the
    // fallback.
    if (const auto *kvn = dynamic_cast<const KVNException *>(&e))
        return kvn->message();
    if (const auto *vasto = dynamic_cast<const EVastoError *>(&e))
        return vasto->Message();
    if (const auto *loader = dynamic_cast<const EKTBEngine *>(&e))
        return loader->message();
    return QString::fromUtf8(e.what());
}

void TKCE4OnceLog::Report(const void *site, const char *function, const QString &where, const std::exception &e)
{
    {
        // insert tells whether the site is new. The lock ends before the logging, so slow output
        // holds up no other thread.
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_sites.insert(site).second)
            return;
    }
    qCWarning(lcKCE4Scratch, "%s on %s: %s", function, qPrintable(where), qPrintable(ErrorText(e)));
}
