#pragma once
// The engine's log file and the small process services of the server and the tool kit.
#include <QByteArray>
#include <QString>

class KATLog {
public:
    // The one log: "KAT.log" in the current folder of the program under test.
    static KATLog &instance();
    QString path() const { return m_path; }

    // Each call opens the file, writes one line ending in CR LF (GBK) and closes it; a file that
    // cannot be opened loses the line silently. A line that would take the file past kMaxSize
    // first moves it to "KAT.log.1" (replacing the one before) and starts a new one.
    static constexpr qint64 kMaxSize = 1024 * 1024;
    void error(const QString &text);
    void info(const QString &text);
    void clear();

private:
    KATLog();
    void append(const char *prefix, const QString &text);
    QString m_path;
};

namespace kat {

// Whether another holder (this process included) holds any of the comma-separated names.
bool namedMutexExists(const QByteArray &names);
inline bool mutexExists(const QByteArray &names) { return namedMutexExists(names); }
// Takes the name for the rest of the process's life; failures are not reported.
void holdNamedMutex(const QByteArray &name);
// The first process whose executable's file name is exactly the text; 0 when none.
quint32 processIdByName(const QString &fileName);
inline quint32 findProcessIdByName(const QString &fileName) { return processIdByName(fileName); }
// The version a program carries: with `full` the four numbers, else the first and the fourth;
// the program's own file for an empty name; "" for a file without a version.
QString fileVersionText(const QString &fileName, bool full);

} // namespace kat
