#pragma once
// The process-wide variables shared by the main program and its libraries.
//
// Texts and numbers are written at start-up (getPathOrFileName, the configuration reader, the
// login) on the GUI thread, before job threads read them. Everything that job threads and the GUI
// thread change while jobs run is a locked container (klockedcontainers.h): iterate over
// snapshot(), and change entries only through its operations.
#include "kglobalexport.h"
#include "klockedcontainers.h"

#include <QString>
#include <QStringList>

class QThread;
class NoticeBoard;
class KThreadData;
class KUserInfo;
class KSetInfo;
class KCurProjInfo;
class KFromOtherAppArgument;
class KFloorFromExtractor;

// ---- Addresses: settings with the deployment's defaults, never constants ----
// Product web service base address; paths are appended without a separator. Ends with "/".
KGLOBAL_EXPORT extern QString g_strServerUrl;
// Product web site (the index site) the pop-up links open. Ends with "/".
KGLOBAL_EXPORT extern QString g_strZbUrl;
// Host (numeric address, optionally ":port", default port 80) of the network check.
KGLOBAL_EXPORT extern QString g_strCheckNetUrl;
KGLOBAL_EXPORT extern QString g_strCheckAllBrokenUrl1;
KGLOBAL_EXPORT extern QString g_strCheckAllBrokenUrl2;
KGLOBAL_EXPORT extern QString g_strCalUrl;
// The account settings below come from the group [Account] of the configuration file
// (getPathOrFileName reads it): ServiceUrl, SSOUrl, LoginTokenUrl, AuthorizedLocationUrl,
// DelAuthorizedLocationUrl, ClientKey, ClientSecret.
// Account-service base address, without a trailing "/" ("/account/userinfo" is appended).
KGLOBAL_EXPORT extern QString g_strAccountServiceUrl;
// Single sign-on token address.
KGLOBAL_EXPORT extern QString g_strSSOBaseUrl;
// Login-token lookup address; the access token is appended.
KGLOBAL_EXPORT extern QString g_strgetLoginToken;
// Authorised-location registration and removal addresses.
KGLOBAL_EXPORT extern QString g_strUserAuthorizedLocationURL;
KGLOBAL_EXPORT extern QString g_strdelUserAuthorizedLocationURL;
// Client credentials of the token request (basic authorisation "key:secret").
KGLOBAL_EXPORT extern QString g_strClientKey;
KGLOBAL_EXPORT extern QString g_strClientSecret;

// ---- Files and identity ----
// The program's folder, without a trailing "/".
KGLOBAL_EXPORT extern QString g_strAppPath;
// The configuration file: the file $KMX_CONFIG_FILE names, else
// <user configuration folder>/KMXMain/config.ini.
KGLOBAL_EXPORT extern QString g_strConfigFileName;
KGLOBAL_EXPORT extern QString g_strLogPathFileName;
KGLOBAL_EXPORT extern QString g_strVersion;
KGLOBAL_EXPORT extern QString g_strMac;
// Title of the window the extraction library reports to.
KGLOBAL_EXPORT extern QString g_strReceiveMsgWindowName;
// File name of the extraction library, in the other platform's form ("MetricExtractor.dll").
KGLOBAL_EXPORT extern QString g_strExtractorDllName;
KGLOBAL_EXPORT extern int g_nAdSystemVertion;

// ---- Settings (filled by the configuration reader) ----
KGLOBAL_EXPORT extern QString g_strAutoLoad;
KGLOBAL_EXPORT extern QString g_strRememberPass;
KGLOBAL_EXPORT extern QString g_strExitStyle;
KGLOBAL_EXPORT extern QString g_strProxyType;
KGLOBAL_EXPORT extern QString g_strProxyPlace;
KGLOBAL_EXPORT extern QString g_strProxyPort;
KGLOBAL_EXPORT extern KSetInfo *g_pSetting;

// ---- Objects: made by the library and never null, except the message centre ----
// Null until the start-up creates the centre.
KGLOBAL_EXPORT extern NoticeBoard *g_pNoticeBoard;
KGLOBAL_EXPORT extern KUserInfo *g_pUserInfo;
KGLOBAL_EXPORT extern KFromOtherAppArgument *g_pFromOtherAppArg;
KGLOBAL_EXPORT extern KCurProjInfo *g_pCurCalProj;

// ---- Jobs ----
// Job uuid to job data, walked in the order the jobs were registered: a comparison's projects
// are listed in the order they were added.
using KThreadDataHash = KLockedOrderedHash<QString, KThreadData *>;
// Job uuid (or comparison window id) to its thread.
KGLOBAL_EXPORT extern KLockedMap<QString, QThread *> g_mapThread;
// Comparison window id to (worker thread id to thread).
KGLOBAL_EXPORT extern KLockedMap<QString, QHash<QString, QThread *>> g_mapCompareThread;
// Ids of jobs and comparison windows told to quit.
KGLOBAL_EXPORT extern KLockedList<QString> g_lstDelThreadID;
// Job uuid to job data.
KGLOBAL_EXPORT extern KThreadDataHash *g_pMapThreadData;
// Comparison window id to (job uuid to job data); whoever removes a window frees its table.
KGLOBAL_EXPORT extern KLockedHash<QString, KThreadDataHash *> *g_pMapCompareThreadData;
// Job or comparison thread id to its work folder.
KGLOBAL_EXPORT extern KLockedHash<QString, QString> g_mapTempDir;
// Job uuid to the pricing file it processes.
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapCurKCE5FileNames;
// Comparison window id to (job uuid to file name).
KGLOBAL_EXPORT extern KLockedHash<QString, QHash<QString, QString>> g_mapCompareFullFileNames;
// Uuids of every bill title read in the process, in reading order.
KGLOBAL_EXPORT extern KLockedList<QString> g_lstBQNormal;
// Quantity jobs: uuid to "true"/"false" (saved automatically), and uuid to project name.
KGLOBAL_EXPORT extern KLockedHash<QString, QString> g_hashSteelExtractorWidget;
KGLOBAL_EXPORT extern KLockedHash<QString, QString> g_hashSteelCalProject;
// Project id to the floor data of its check (owned by the map, see setFloorInfos).
KGLOBAL_EXPORT extern KLockedMap<QString, KFloorFromExtractor *> g_mapFloorFromExtractor;

// ---- Reference tables (filled by the web actions, never cleared by them) ----
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapProjCity;
// "<n>-<level-1 name>" to the names of its level-2 categories, and the codes of each level to
// their names. The three share one mutex: kglobal::setProjCategories replaces them in one step,
// and a reader of more than one takes kglobal::projCategories(), one snapshot of all three.
KGLOBAL_EXPORT extern KLockedMap<QString, QStringList> g_mapProjCategory;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapProjCategoryLevel1;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapProjCategoryLevel2;
struct KProjCategories {
    QMap<QString, QStringList> tree;
    QMap<QString, QString> level1;
    QMap<QString, QString> level2;
};
namespace kglobal {
KGLOBAL_EXPORT void setProjCategories(KProjCategories categories);
KGLOBAL_EXPORT KProjCategories projCategories();
} // namespace kglobal
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapProjKeyword;
// Category code to (denominator description, unit).
KGLOBAL_EXPORT extern KLockedMap<QString, QStringList> g_mapProjTypeUint;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapProjSpecialBQItem;
// Lower-cased "<unit1>-<unit2>" to the conversion factor.
KGLOBAL_EXPORT extern KLockedMap<QString, double> g_mapUnitConversion;
// The pricing program's cost and structure types and their codes here (setQ5KMXCost,
// setQ5KMXStructor): Q5 code to name; our key to the Q5 codes it covers; our key to our code.
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapQ5CostType;
KGLOBAL_EXPORT extern KLockedMap<QString, QStringList> g_mapQ5KMXCost;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapKMXCostType;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapQ5StructorType;
KGLOBAL_EXPORT extern KLockedMap<QString, QStringList> g_mapQ5KMXStructor;
KGLOBAL_EXPORT extern KLockedMap<QString, QString> g_mapKMXStructorType;
