#include "kwbscrollstyle.h"

#include "kvncommon/kvncommonfuncs.h"
#include "themeengine/kvnthemeengine.h"

KWBScrollStyle::KWBScrollStyle(QObject *parent, bool flag, QString iniPath)
    : KVNScrollStyle(parent, flag)
{
    if (!iniPath.isEmpty() && fileExists(iniPath))
        loadStyleIniFile(iniPath);
    else
        loadStyleIniFile(getIniFilePath(this));
}

KWBScrollStyle::~KWBScrollStyle() = default;

void KWBScrollStyle::loadStyleIniFile(const QString &path)
{
    KVNScrollStyle::loadStyleIniFile(path);
}
