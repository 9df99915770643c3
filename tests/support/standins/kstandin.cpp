#include "kstandin.h"
#include "ktestsupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <atomic>

namespace ktest {

QString standInPath(const QString &name)
{
    return QStringLiteral(KTB_STANDIN_DIR "/") + name;
}

QList<QJsonObject> readRecords(const QString &file)
{
    QList<QJsonObject> records;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return records;
    // A line caught half written parses to an empty object; the next read gets it whole.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.isEmpty())
            records.append(QJsonDocument::fromJson(line).object());
    return records;
}

QList<QJsonObject> recordsOf(const QString &file, const QString &event)
{
    QList<QJsonObject> out;
    for (const QJsonObject &r : readRecords(file))
        if (r.value("event").toString() == event)
            out.append(r);
    return out;
}

bool waitForRecord(const QString &file, const std::function<bool(const QJsonObject &)> &match, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // The file is checked at least once, even with a time-out of 0.
    do {
        for (const QJsonObject &r : readRecords(file))
            if (match(r))
                return true;
        QThread::msleep(10);
    } while (timer.elapsed() < timeoutMs);
    return false;
}

QByteArray recordedBytes(const QJsonObject &record)
{
    return QByteArray::fromHex(record.value("data").toString().toLatin1());
}

StandIn::StandIn(const QString &program)
    : m_program(program), m_env(QProcessEnvironment::systemEnvironment())
{
    static std::atomic<int> counter{0};
    // The counter separates the objects of one test process, and removing a leftover keeps old
    // records from satisfying a wait.
    m_record = tempDir() + QStringLiteral("/standin-%1.jsonl").arg(++counter);
    QFile::remove(m_record);
    m_env.insert("KTB_STANDIN_RECORD", m_record);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

StandIn::~StandIn()
{
    if (m_process.state() != QProcess::NotRunning)
        kill();
}

void StandIn::setTitles(const QStringList &titles)
{
    setEnv("KTB_STANDIN_TITLES", titles.join('|'));
}

bool StandIn::start(const QStringList &arguments, bool waitReady)
{
    m_process.setProcessEnvironment(m_env);
    m_process.start(m_program, arguments);
    if (!m_process.waitForStarted(ktest::kEventWaitMs))
        return false;
    return !waitReady ||
           waitForRecord(m_record, [](const QJsonObject &r) { return r.value("event") == "ready"; });
}

bool StandIn::waitForMessages(int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (messages().size() < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(10);
    }
    return true;
}

void StandIn::kill()
{
    m_process.kill();
    m_process.waitForFinished(ktest::kEventWaitMs);
}

bool StandIn::waitForExit(int timeoutMs)
{
    // The state is asked first because waitForFinished returns false for a process that has
    // already ended.
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(timeoutMs);
}

} // namespace ktest
