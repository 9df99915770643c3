#pragma once
// The user's own folders: where per-user configuration lives, and a private run-time folder for
// sockets and locks.
#include <QString>

namespace kuser {

// The user's configuration folder ($XDG_CONFIG_HOME, else ~/.config), without a trailing "/".
QString configFolder();

// A folder under the user's run-time folder ($XDG_RUNTIME_DIR when it is a folder of this user,
// else a 0700 folder of ours under the temporary folder), created on demand with mode 0700 and
// checked to belong to this user. Empty when no such folder can be had.
QString privateRuntimeFolder(const QString &name);

} // namespace kuser
