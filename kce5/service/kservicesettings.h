#pragma once
// Settings of the web actions of this library. Each is read once from the group [KDoKCE5File] of
// the configuration file (g_strConfigFileName) and falls back on the process-wide addresses:
//   AccountServiceUrl  the account service's base address (default g_strAccountServiceUrl)
//   WebHost, WebPort   the product web host the reachability probe connects to (default the host
//                      of g_strServerUrl, port 80)
//   RequestTimeout     milliseconds before a request is aborted (default 30000)
//   MaxReplyBytes      replies larger than this are aborted (default 64 MiB)
//   SiteUrl            the product's web site as written into exported workbooks (default
//                      g_strZbUrl)
// A setter overrides the file for the rest of the process (tests, the main program's settings).
#include "kdokce5file_global.h"

#include <QString>

namespace kce5settings {

KDOKCE5FILE_EXPORT QString accountServiceUrl();
KDOKCE5FILE_EXPORT void setAccountServiceUrl(const QString &url);

KDOKCE5FILE_EXPORT QString webHost();
KDOKCE5FILE_EXPORT quint16 webPort();
KDOKCE5FILE_EXPORT void setWebHost(const QString &host, quint16 port = 80);

KDOKCE5FILE_EXPORT int requestTimeoutMs();
KDOKCE5FILE_EXPORT void setRequestTimeoutMs(int ms);

KDOKCE5FILE_EXPORT qint64 maxReplyBytes();
KDOKCE5FILE_EXPORT void setMaxReplyBytes(qint64 bytes);

KDOKCE5FILE_EXPORT QString siteUrl();
KDOKCE5FILE_EXPORT void setSiteUrl(const QString &url);

// The avatar file, kglobal::userIconFile(): the main program reads the avatar from there too.
KDOKCE5FILE_EXPORT QString userIconFile();
KDOKCE5FILE_EXPORT void setUserIconFile(const QString &path);

// Forgets the overrides and what was read; the next call reads the configuration file again.
KDOKCE5FILE_EXPORT void reload();

} // namespace kce5settings
