#include "kpasswordstore.h"

#include <QEventLoop>
#include <QTimer>

#include <memory>

#include <qt5keychain/keychain.h>

namespace {

KPasswordStore *g_store = nullptr;

// Runs the job to its end on a local loop; a job that does not answer in time counts as no keyring.
KPasswordStore::Result runJob(QKeychain::Job *job, int timeoutMs)
{
    job->setAutoDelete(false);
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    KPasswordStore::Result result = KPasswordStore::Result::Unavailable;
    if (finished) {
        switch (job->error()) {
        case QKeychain::NoError:
            result = KPasswordStore::Result::Ok;
            break;
        case QKeychain::EntryNotFound:
            result = KPasswordStore::Result::NotFound;
            break;
        default:
            result = KPasswordStore::Result::Unavailable;
            break;
        }
    }
    // A job still running is left to finish on its own and free itself then.
    if (finished)
        delete job;
    else
        job->setAutoDelete(true);
    return result;
}

} // namespace

KPasswordStore *KPasswordStore::instance()
{
    static KKeychainPasswordStore keyring;
    return g_store ? g_store : &keyring;
}

void KPasswordStore::setInstance(KPasswordStore *store)
{
    g_store = store;
}

KKeychainPasswordStore::KKeychainPasswordStore(const QString &service, int timeoutMs)
    : m_service(service), m_timeoutMs(timeoutMs)
{
}

KPasswordStore::Result KKeychainPasswordStore::store(const QString &user, const QString &password)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(user);
    job->setTextData(password);
    return runJob(job, m_timeoutMs);
}

KPasswordStore::Result KKeychainPasswordStore::read(const QString &user, QString *password)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(user);
    job->setAutoDelete(false);
    // Shared, since a job that outlives its wait still answers.
    auto text = std::make_shared<QString>();
    QObject::connect(job, &QKeychain::Job::finished, job, [job, text] {
        if (job->error() == QKeychain::NoError)
            *text = job->textData();
    });
    const Result result = runJob(job, m_timeoutMs);
    if (result == Result::Ok && password)
        *password = *text;
    return result;
}

KPasswordStore::Result KKeychainPasswordStore::remove(const QString &user)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setInsecureFallback(false);
    job->setKey(user);
    return runJob(job, m_timeoutMs);
}

KPasswordStore::Result KMemoryPasswordStore::store(const QString &user, const QString &password)
{
    entries.insert(user, password);
    return Result::Ok;
}

KPasswordStore::Result KMemoryPasswordStore::read(const QString &user, QString *password)
{
    if (!entries.contains(user))
        return Result::NotFound;
    if (password)
        *password = entries.value(user);
    return Result::Ok;
}

KPasswordStore::Result KMemoryPasswordStore::remove(const QString &user)
{
    return entries.remove(user) ? Result::Ok : Result::NotFound;
}
