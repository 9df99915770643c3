#pragma once
// What the server's tests share: probe controls whose adapter commands take every argument type
// and open windows, and a request sent from a worker thread while this thread runs the events.
#include "katrequest.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>

class QPushButton;
struct QMetaObject;
class QWidget;

namespace katprobe_test {

// The probe adapters and the engine's interfaces, registered once.
void ensureRegistered();
// A base for fixtures whose members are widgets.
struct Registered {
    Registered() { ensureRegistered(); }
};

// The probe adapter's command interface, "IKatProbe".
const QMetaObject *probeInterface();
// A button that the probe adapter drives.
QPushButton *newProbeButton(const QString &caption, QWidget *parent);

// Sends the path as a connection thread would; `afterReply` runs in this thread once the reply is
// there (inside a window the command still holds open, if any).
kat::TestReply request(const QString &path, const std::function<void()> &afterReply = {});

// Windows the probe commands opened.
void closeOpenedWindows();
int visibleProbeBoxes();
void closeProbeBoxes();
// The command `slow` returns once the connection side has its reply.

// The environment that loads the engine into a program: the sanitizer runtime first where the
// engine is instrumented.
QString engineLibrary();
QString preloadValue();
// The port whose lock file, in the runtime folder of `runtimeDir` (the current one when empty),
// names the process (any process for -1); 0 until there is one.
quint16 portOfProcess(qint64 pid, const QString &runtimeDir = QString());

// A copy of the demo program in `folder`, to run there: the engine writes its group files beside
// the program, and a demo that a test kills leaves them behind, so never beside the built one.
QString demoProgramIn(const QString &folder);

// A current folder of its own for the log, restored afterwards.
class WorkFolder {
public:
    WorkFolder();
    ~WorkFolder();
    QString logText() const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_previous;
};

} // namespace katprobe_test
