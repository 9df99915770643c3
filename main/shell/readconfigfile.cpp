/*
 * Loads the main program's INI file into the process-wide settings when the object is made, and
 * writes single values back through QSettings objects that live for one call. The constructor runs
 * readAll, which ends with readProxy. The path setters and markUsed change their member first and
 * then hand the value to setValue, while saveProxy writes the file alone and leaves the proxy
 * globals to readProxy. replaceLine goes round QSettings and rewrites the file as text. The file
 * name is taken from g_strConfigFileName at each access.
 */
#include "readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QFile>
#include <QSettings>
#include <QTextStream>
#include <QWebSettings>

#include <memory>

namespace {

// An empty address becomes a lone slash. The defaults in readAll stand in for a missing key only,
// so a key with an empty value ends up that way.
QString withSlash(const QString &url)
{
    return url.endsWith(QLatin1Char('/')) ? url : url + QLatin1Char('/');
}

} // namespace

ReadConfigFile *ReadConfigFile::getInstance()
{
    // A function-local static: two first calls make one object.
    static ReadConfigFile *instance = new ReadConfigFile;
    return instance;
}

// On the first getInstance call this runs while the static there is still being initialised, so
// nothing reached from readAll may call getInstance: entering that initialisation again is
// undefined behaviour.
ReadConfigFile::ReadConfigFile()
{
    readAll();
}

void ReadConfigFile::readAll()
{
    {
        QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
        // QSettings folds repeated slashes in a key, so Url//KQRSUrl and Url/KQRSUrl name the same
        // entry. In the same way readProxy finds what saveProxy stored with single slashes.
        g_strZbUrl = withSlash(ini.value(QStringLiteral("Url//KQRSUrl"), kglobal::defaultServerUrl()).toString());
        g_strServerUrl = withSlash(ini.value(QStringLiteral("Url//KMXUrl"), kglobal::defaultServerUrl()).toString());
        g_strCheckNetUrl = ini.value(QStringLiteral("Url//NetCheckUrl"), kglobal::defaultCheckNetUrl()).toString();
        g_strCheckAllBrokenUrl1 = ini.value(QStringLiteral("Url//CheckAllBrokenUrl1")).toString();
        g_strCheckAllBrokenUrl2 = ini.value(QStringLiteral("Url//CheckAllBrokenUrl2")).toString();
        // One entry feeds two settings: ExitStyle=0 gives the text 0 and m_bMinToTray true, while
        // ExitStyle=1 or no entry gives 1 and false.
        g_strExitStyle = QString::number(ini.value(QStringLiteral("System//ExitStyle"), 1).toInt());
        g_pSetting->m_bMinToTray = !ini.value(QStringLiteral("System//ExitStyle"), true).toBool();
    }
    {
        QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
        g_strAutoLoad = ini.value(QStringLiteral("UserInfo/AotoLogin")).toString();
        g_strRememberPass = ini.value(QStringLiteral("UserInfo/RememberPassword")).toString();
        // The remembered password lives in the keyring, never in this file.
        g_pUserInfo->m_strUserName = aesEncrypt(ini.value(QStringLiteral("UserInfo/UserName")).toString(), false);
        // Without a user name both flags are switched off in memory; the file keeps its values.
        if (g_pUserInfo->m_strUserName.isEmpty()) {
            g_strAutoLoad = QStringLiteral("0");
            g_strRememberPass = QStringLiteral("0");
        }
    }
    {
        QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
        m_strKCEPath = ini.value(QStringLiteral("SelectFile//KCEPath")).toString();
        m_strKVQPath = ini.value(QStringLiteral("SelectFile//KVQPath")).toString();
        m_strKRBPath = ini.value(QStringLiteral("SelectFile//KRBPath")).toString();
        m_strYGZPath = ini.value(QStringLiteral("SelectFile//YGZPath")).toString();
    }
    {
        QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
        m_nUsed = ini.value(QStringLiteral("Option/used"), 0u).toUInt();
        m_bWebDebug = ini.value(QStringLiteral("Option/WebDebug"), false).toBool();
    }
    readProxy();
}

bool ReadConfigFile::setValue(const QString &group, const QString &key, const QVariant &value)
{
    const QString file = kglobal::readableIniFile(g_strConfigFileName);
    if (file.isEmpty())
        return false;
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(group + QLatin1Char('/') + key, value);
    // Writes now, so that status() can report a failure. Left to the destructor, the write would
    // come after the result was taken.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

void ReadConfigFile::setKCEPath(const QString &path)
{
    m_strKCEPath = path;
    setValue(QStringLiteral("SelectFile"), QStringLiteral("KCEPath"), path);
}

void ReadConfigFile::setKVQPath(const QString &path)
{
    m_strKVQPath = path;
    setValue(QStringLiteral("SelectFile"), QStringLiteral("KVQPath"), path);
}

void ReadConfigFile::setKRBPath(const QString &path)
{
    m_strKRBPath = path;
    setValue(QStringLiteral("SelectFile"), QStringLiteral("KRBPath"), path);
}

void ReadConfigFile::setYGZPath(const QString &path)
{
    m_strYGZPath = path;
    setValue(QStringLiteral("SelectFile"), QStringLiteral("YGZPath"), path);
}

void ReadConfigFile::markUsed()
{
    m_nUsed = 1;
    setValue(QStringLiteral("Option"), QStringLiteral("used"), 1);
}

void ReadConfigFile::saveProxy(const QStringList &proxy)
{
    QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    // value() gives an empty text past the end, so a list holding only a type stores empty texts
    // for the position and the port.
    ini.setValue(QStringLiteral("Proxy/Type"), proxy.value(0));
    ini.setValue(QStringLiteral("Proxy/Position"), proxy.value(1));
    ini.setValue(QStringLiteral("Proxy/Port"), proxy.value(2));
}

QStringList ReadConfigFile::readProxy()
{
    QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    g_strProxyType = ini.value(QStringLiteral("Proxy//Type")).toString();
    g_strProxyPlace = ini.value(QStringLiteral("Proxy//Position")).toString();
    g_strProxyPort = ini.value(QStringLiteral("Proxy//Port")).toString();
    return {g_strProxyType, g_strProxyPlace, g_strProxyPort};
}

bool ReadConfigFile::replaceLine(const QPair<QString, QString> &pair)
{
    m_lstLines = readTxtFile(g_strConfigFileName);
    // A match on the last line does not count, as no line follows it. With the lines a, b, c and
    // the pair (b, x) the file becomes a, b, x.
    for (int i = 0; i + 1 < m_lstLines.size(); ++i) {
        if (!m_lstLines.at(i).contains(pair.first))
            continue;
        QFile file(g_strConfigFileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            continue;
        m_lstLines[i + 1] = pair.second;
        QTextStream out(&file);
        out.setCodec("UTF-8");
        for (const QString &line : qAsConst(m_lstLines))
            out << line << "\n";
        // The stream buffers its text, so a write error shows in the file only after the flush.
        out.flush();
        return file.error() == QFileDevice::NoError;
    }
    return false;
}

void ReadConfigFile::applyWebSettings()
{
    if (!m_bWebDebug)
        return;
    // Sets the defaults for all pages, which a page's own settings can still override.
    QWebSettings *web = QWebSettings::globalSettings();
    for (QWebSettings::WebAttribute attribute :
         {QWebSettings::PluginsEnabled, QWebSettings::JavaEnabled, QWebSettings::JavascriptEnabled,
          QWebSettings::JavascriptCanOpenWindows, QWebSettings::JavascriptCanAccessClipboard,
          QWebSettings::DeveloperExtrasEnabled, QWebSettings::SpatialNavigationEnabled,
          QWebSettings::LinksIncludedInFocusChain, QWebSettings::AcceleratedCompositingEnabled,
          QWebSettings::AutoLoadImages})
        web->setAttribute(attribute, true);
}
