#pragma once
// The user's desktop sessions as the login manager (logind, asked through loginctl) reports them,
// and the environment a program started in one of them needs.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace klogin {

using Properties = QMap<QString, QString>;

// "Name=Value" lines, as loginctl show-user / show-session and systemctl show-environment print
// them; a line without "=" is passed over.
Properties parseProperties(const QByteArray &text);

struct Session {
    QString id;
    QString type;
    QString display;
    QString seat;
    QString desktop;
};

// The first session of the list (show-session's properties) that is the user's active desktop:
// active on its seat, of the user's own class (no greeter, lock screen or background session),
// and graphical (an X11, Wayland or Mir session, or one with a display). Empty id when none is.
Session activeDesktopSession(const QList<Properties> &sessions);

// The environment of a program started in the session: `base` without the display and session
// variables of wherever the caller itself started, then the user's run-time folder, the session's
// identity and display, and from the user manager's environment (which the desktop fills as it
// starts) the Wayland display and the X authority file. `runtimeEntries` are the names in the
// run-time folder, where a Wayland compositor that exported nothing has its socket.
QProcessEnvironment sessionEnvironment(const QProcessEnvironment &base, const Session &session, const QString &runtimePath,
                                       const Properties &managerEnvironment, const QStringList &runtimeEntries);

struct Answer {
    // The login manager told the user's sessions; otherwise `reason` says why it did not.
    bool answered = false;
    QString reason;
    // The active desktop session (empty id when there is none) and the user's run-time folder.
    Session session;
    QString runtimePath;
};

// Asks the login manager about the user this process runs as.
Answer ask();

// The user manager's environment (systemctl --user show-environment); empty when it does not answer.
Properties managerEnvironment();

// The folder the login manager keeps its sessions' state in: a change there is a session that
// came, went or changed state. /run/systemd unless $KTB_LOGIND_STATE_DIR names the folder of a
// stand-in of the login manager.
QString stateFolder();

} // namespace klogin
