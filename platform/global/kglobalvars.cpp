// The process-wide variables with their defaults, the account settings and the records.
#include "kglobalfuncs.h"
#include "kglobalrecords.h"
#include "kglobalvars.h"
#include "kregistry.h"

#include <QFile>
#include <QSettings>

QString g_strServerUrl = QStringLiteral(KMX_DEFAULT_SERVER_URL);
QString g_strZbUrl = QStringLiteral(KMX_DEFAULT_SERVER_URL);
QString g_strCheckNetUrl = QStringLiteral(KMX_DEFAULT_CHECKNET_URL);
QString g_strCheckAllBrokenUrl1;
QString g_strCheckAllBrokenUrl2;
QString g_strCalUrl;
// This and the six variables below hold built-in values only until readAccountSettings() assigns
// all seven.
QString g_strAccountServiceUrl = QStringLiteral(KMX_DEFAULT_ACCOUNT_URL);
// The paths joined to the account address here are repeated in readAccountSettings(); a change to
// one has to be made in both places, or the address would differ before and after the settings are
// read.
QString g_strSSOBaseUrl = QStringLiteral(KMX_DEFAULT_ACCOUNT_URL "/oauth/token");
QString g_strgetLoginToken = QStringLiteral(KMX_DEFAULT_ACCOUNT_URL "/account/logintoken/");
QString g_strUserAuthorizedLocationURL = QStringLiteral(KMX_DEFAULT_ACCOUNT_URL "/authorizing/location");
QString g_strdelUserAuthorizedLocationURL = QStringLiteral(KMX_DEFAULT_ACCOUNT_URL "/authorizing/location/all");
QString g_strClientKey = QStringLiteral(KMX_DEFAULT_CLIENT_KEY);
QString g_strClientSecret = QStringLiteral(KMX_DEFAULT_CLIENT_SECRET);

QString g_strAppPath;
// readAccountSettings() opens the file named here, so the name has to be filled in before that
// call.
QString g_strConfigFileName;
QString g_strLogPathFileName;
QString g_strVersion;
QString g_strMac;
QString g_strReceiveMsgWindowName;
QString g_strExtractorDllName = QStringLiteral("MetricExtractor.dll");
int g_nAdSystemVertion = 0;

QString g_strAutoLoad;
QString g_strRememberPass;
QString g_strExitStyle;
QString g_strProxyType;
QString g_strProxyPlace;
QString g_strProxyPort;
KSetInfo *g_pSetting = new KSetInfo;

NoticeBoard *g_pNoticeBoard = nullptr;
// A raw pointer, so the end of the process does not destroy the object by itself. A log-out can
// empty it with clear() and leave the pointer valid.
KUserInfo *g_pUserInfo = new KUserInfo;
KFromOtherAppArgument *g_pFromOtherAppArg = new KFromOtherAppArgument;
KCurProjInfo *g_pCurCalProj = new KCurProjInfo;

KLockedMap<QString, QThread *> g_mapThread;
KLockedMap<QString, QHash<QString, QThread *>> g_mapCompareThread;
KLockedList<QString> g_lstDelThreadID;
KThreadDataHash *g_pMapThreadData = new KThreadDataHash;
KLockedHash<QString, KThreadDataHash *> *g_pMapCompareThreadData = new KLockedHash<QString, KThreadDataHash *>;
KLockedHash<QString, QString> g_mapTempDir;
KLockedMap<QString, QString> g_mapCurKCE5FileNames;
KLockedHash<QString, QHash<QString, QString>> g_mapCompareFullFileNames;
KLockedList<QString> g_lstBQNormal;
KLockedHash<QString, QString> g_hashSteelExtractorWidget;
KLockedHash<QString, QString> g_hashSteelCalProject;
KLockedMap<QString, KFloorFromExtractor *> g_mapFloorFromExtractor;

KLockedMap<QString, QString> g_mapProjCity;
namespace {
// Before the three tables that use it: one translation unit constructs in order.
QMutex g_projCategoryMutex;
} // namespace
// Shares its mutex with the two level maps, so that the three can be replaced and read as one set.
KLockedMap<QString, QStringList> g_mapProjCategory{g_projCategoryMutex};
KLockedMap<QString, QString> g_mapProjCategoryLevel1{g_projCategoryMutex};
KLockedMap<QString, QString> g_mapProjCategoryLevel2{g_projCategoryMutex};

namespace kglobal {

// One lock spans the three assignments. With a lock for each, a reader could meet a new tree
// beside the levels of the old one.
void setProjCategories(KProjCategories categories)
{
    QMutexLocker lock(&g_projCategoryMutex);
    g_mapProjCategory.held(lock) = std::move(categories.tree);
    g_mapProjCategoryLevel1.held(lock) = std::move(categories.level1);
    g_mapProjCategoryLevel2.held(lock) = std::move(categories.level2);
}

KProjCategories projCategories()
{
    QMutexLocker lock(&g_projCategoryMutex);
    // The three copies are made before the lock is released, so the caller holds tables of one
    // load and needs no lock to use them.
    return {g_mapProjCategory.held(lock), g_mapProjCategoryLevel1.held(lock), g_mapProjCategoryLevel2.held(lock)};
}

} // namespace kglobal
KLockedMap<QString, QString> g_mapProjKeyword;
KLockedMap<QString, QStringList> g_mapProjTypeUint;
KLockedMap<QString, QString> g_mapProjSpecialBQItem;
KLockedMap<QString, double> g_mapUnitConversion;
KLockedMap<QString, QString> g_mapQ5CostType;
KLockedMap<QString, QStringList> g_mapQ5KMXCost;
KLockedMap<QString, QString> g_mapKMXCostType;
KLockedMap<QString, QString> g_mapQ5StructorType;
KLockedMap<QString, QStringList> g_mapQ5KMXStructor;
KLockedMap<QString, QString> g_mapKMXStructorType;

namespace kglobal {

QString defaultServerUrl()
{
    return QStringLiteral(KMX_DEFAULT_SERVER_URL);
}

QString readableIniFile(const QString &path) { return kreg::iniFileReadable(path) ? path : QString(); }

QString defaultCheckNetUrl()
{
    return QStringLiteral(KMX_DEFAULT_CHECKNET_URL);
}

// Values not configured are taken from the built-in defaults, not from what the variables hold
// now, so a second call also undoes a setting that was removed from the file.
void readAccountSettings()
{
    QSettings settings(readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Account"));
    // An empty value counts as a missing one, so a key left blank in the file cannot blank an
    // address.
    auto text = [&settings](const char *key, const QString &fallback) {
        const QString value = settings.value(QLatin1String(key)).toString();
        return value.isEmpty() ? fallback : value;
    };
    QString service = text("ServiceUrl", QStringLiteral(KMX_DEFAULT_ACCOUNT_URL));
    // All trailing slashes go, because the paths added below begin with one: a service address
    // ending in "//" would otherwise give "///oauth/token".
    while (service.endsWith(QLatin1Char('/')))
        service.chop(1);
    g_strAccountServiceUrl = service;
    // Addresses not configured follow a configured service address.
    g_strSSOBaseUrl = text("SSOUrl", service + QLatin1String("/oauth/token"));
    // An address configured on its own is used as written; only the service address has its
    // trailing slashes removed.
    g_strgetLoginToken = text("LoginTokenUrl", service + QLatin1String("/account/logintoken/"));
    g_strUserAuthorizedLocationURL = text("AuthorizedLocationUrl", service + QLatin1String("/authorizing/location"));
    g_strdelUserAuthorizedLocationURL =
        text("DelAuthorizedLocationUrl", service + QLatin1String("/authorizing/location/all"));
    g_strClientKey = text("ClientKey", QStringLiteral(KMX_DEFAULT_CLIENT_KEY));
    g_strClientSecret = text("ClientSecret", QStringLiteral(KMX_DEFAULT_CLIENT_SECRET));
}

} // namespace kglobal

KUserInfo::KUserInfo(QObject *parent) : QObject(parent) {}

KUserInfo::~KUserInfo() = default;

// The file alone proves nothing: clear() leaves it in place, so an avatar from an earlier login
// may still be there when nobody is logged in.
bool KUserInfo::isUserIconStored() const
{
    return m_bLoginSuccess && QFile::exists(kglobal::userIconFile());
}

// Each field is reset by hand, so a new field of the class needs its line here or it would carry
// over to the next account. Copies made by kglobal::jobAccount() keep their token, and the session
// number does not move; that takes kglobal::endSession().
void KUserInfo::clear()
{
    m_strUserName.clear();
    m_strPassword.clear();
    m_strUserId.clear();
    m_strGlobalId.clear();
    m_strTenantId.clear();
    m_strTenantType.clear();
    m_strAccessToken.clear();
    m_strRefreshToken.clear();
    m_strLoginLocation.clear();
    m_strIconUrl.clear();
    m_strAccountInfo.clear();
    popupwindowstyle = 0;
    popupwinversion = 0;
    m_strKCECategory.clear();
    m_strKVQCategory.clear();
    m_strKRBCategory.clear();
    m_strCompareCategory.clear();
    // This is the value from before any login. Code that wants the 1 of a logged-out account has
    // to set it after clear().
    m_nAccountType = 0;
    m_bAutoSave = false;
    m_bLoginSuccess = false;
}

KCurProjInfo::KCurProjInfo(QObject *parent) : QObject(parent) {}

KCurProjInfo::~KCurProjInfo() = default;
