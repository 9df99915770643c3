#include "katengineobject.h"
#include "katclassgroup.h"
#include "katlog.h"
#include "katrequest.h"
#include "katserver.h"
#include "kattaskcenter.h"

#include <QCoreApplication>

KATEngine *KATEngine::instance()
{
    static KATEngine *engine = new KATEngine;
    return engine;
}

KATEngine::~KATEngine()
{
    stop();
}

void KATEngine::start()
{
    kat::registerBuiltInInterfaces();
    kat::registerRequestMetaTypes();
    KATLog::instance().clear();
    // The kind files are made now that the application (and so the program's folder) is known.
    KATIniClassGroup::instance();
    KATCheckEnabledMethodGroup::instance();
    m_daemon = new KATHttpDaemon(this);
    connect(m_daemon, &QThread::finished, m_daemon, &QObject::deleteLater);
    connect(m_daemon, &QObject::destroyed, this, [this] { m_daemon = nullptr; });
    m_daemon->start(QThread::InheritPriority);
}

void KATEngine::stop()
{
    if (m_stopped)
        return;
    KATTaskCenter::instance()->stop();
    kat::releaseClassGroups();
    kat::releaseMethodGroups();
    m_stopped = true;
}

namespace kat {

void startEngine()
{
    static bool started = false;
    QCoreApplication *application = QCoreApplication::instance();
    if (started || !application)
        return;
    started = true;
    KATEngine *engine = KATEngine::instance();
    if (engine->thread() != application->thread())
        engine->moveToThread(application->thread());
    engine->start();
    KATTaskCenter::instance()->start();
    QObject::connect(application, &QCoreApplication::aboutToQuit, engine, [engine] {
        if (engine->daemon()) {
            // The listener ends first, so that no new request meets a stopped engine.
            engine->daemon()->finish();
            engine->daemon()->wait(5000);
        }
        engine->stop();
    }, Qt::DirectConnection);
}

} // namespace kat
