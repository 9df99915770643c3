#pragma once
// Runs the stand-in programs of the tests as real processes and reads what they recorded.
#include "ktestsupport.h"
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>

#include <functional>

namespace ktest {

// build/bin/standins/<name>
QString standInPath(const QString &name);

QList<QJsonObject> readRecords(const QString &file);
// Polls the record file until a record matches; false after the time-out.
bool waitForRecord(const QString &file, const std::function<bool(const QJsonObject &)> &match, int timeoutMs = ktest::kEventWaitMs);
// The bytes of a recorded message or argument.
QByteArray recordedBytes(const QJsonObject &record);
QList<QJsonObject> recordsOf(const QString &file, const QString &event);

class StandIn {
public:
    // The stand-in records to a file of its own in the test's temporary folder.
    explicit StandIn(const QString &program = standInPath(QStringLiteral("KMXMain")));
    // Never leaves the process running.
    ~StandIn();

    void setEnv(const QString &name, const QString &value) { m_env.insert(name, value); }
    void setTitles(const QStringList &titles);
    // Waits for the "ready" record unless told otherwise.
    bool start(const QStringList &arguments = QStringList(), bool waitReady = true);
    qint64 pid() const { return m_process.processId(); }
    QProcess &process() { return m_process; }
    QString recordFile() const { return m_record; }
    QList<QJsonObject> records() const { return readRecords(m_record); }
    QList<QJsonObject> messages() const { return recordsOf(m_record, QStringLiteral("message")); }
    bool waitForMessages(int count, int timeoutMs = ktest::kEventWaitMs) const;
    // SIGKILL, then reaps the process so that its pid is free.
    void kill();
    bool waitForExit(int timeoutMs = ktest::kEventWaitMs);

private:
    QString m_program;
    QString m_record;
    QProcessEnvironment m_env;
    QProcess m_process;
};

} // namespace ktest
