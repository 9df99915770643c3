#pragma once
// The process-wide records: the logged-in user, the program settings, the current calculation
// project, the hand-over from another program and the floor data of a quantity project check.
// Fields are public and read and written directly; their initial values are the ones below.
// Passwords and tokens stay in memory: nothing here writes or prints them.
#include "kglobalexport.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>

// The logged-in account (g_pUserInfo), filled by the login.
class KGLOBAL_EXPORT KUserInfo : public QObject {
public:
    explicit KUserInfo(QObject *parent = nullptr);
    ~KUserInfo() override;

    QString m_strUserName;
    QString m_strPassword;
    QString m_strUserId;
    QString m_strGlobalId;
    QString m_strTenantId;
    QString m_strTenantType;
    QString m_strAccessToken;
    QString m_strRefreshToken;
    // A fresh uuid for every login, registered with the account service.
    QString m_strLoginLocation;
    QString m_strIconUrl;
    // "content=" and the account service's user-information reply.
    QString m_strAccountInfo;
    int popupwindowstyle = 0;
    int popupwinversion = 0;
    // The remembered category codes of the pricing, civil-works, rebar and comparison flows.
    QString m_strKCECategory;
    QString m_strKVQCategory;
    QString m_strKRBCategory;
    QString m_strCompareCategory;
    // 4 company, 2 personal, 5 sub-account; 1 after a log-out; 0 before any login.
    int m_nAccountType = 0;
    bool m_bAutoSave = false;
    bool m_bLoginSuccess = false;

    // Logged in and the avatar stored at kglobal::userIconFile().
    bool isUserIconStored() const;
    // Forgets the account: every text empty, every flag and number back to its initial value.
    void clear();
};

// The account a job was started under, copied from g_pUserInfo on the GUI thread as the job
// starts (kglobal::jobAccount). The job's requests carry this copy, never the account logged in
// by the time they go out, and the job's thread never reads g_pUserInfo.
struct KGLOBAL_EXPORT KJobAccount {
    QString tenantId;
    QString accessToken;
    bool autoSave = false;
    // The session it belongs to (kglobal::sessionNumber at the copy, from 1 on); 0 binds it to no
    // session (data made by hand, as tests do), and no session's end stops it.
    quint64 session = 0;
};

// Program settings (g_pSetting).
class KGLOBAL_EXPORT KSetInfo {
public:
    // The close button hides the main window instead of quitting.
    bool m_bMinToTray = false;
    // Log in at start without asking (mirrors "UserInfo/AotoLogin").
    bool m_bAutoLogin = false;
};

// The current calculation project (g_pCurCalProj): the project lists of the account login, each
// a list of (id, name) entries.
class KGLOBAL_EXPORT KCurProjInfo : public QObject {
public:
    explicit KCurProjInfo(QObject *parent = nullptr);
    ~KCurProjInfo() override;

    QList<QList<QPair<QString, QString>>> m_lstProjectLists;
};

// What a producing program handed over (g_pFromOtherAppArg).
class KGLOBAL_EXPORT KFromOtherAppArgument {
public:
    // "KCE", "KRB", "KVQ", or "Whole" in the normal mode; empty before a start sets it.
    QString m_strAppType;
    QString m_strFilePath;
    QString m_strExtra1;
    QString m_strExtra2;
    double m_dBuildArea = 0.0;
    QString m_strProjType;
    QString m_strProjTypeLevel2;
    QString m_strStructType;
    QString m_strKCECategory;
    QString m_strStartTag;
    QString m_strUserName;
    QString m_strPassword;
};

// One floor of a project check.
struct KGLOBAL_EXPORT KFloorRecord {
    // Position in the check's floor list, from 0.
    int m_nOrder = 0;
    int m_nID = 0;
    QString m_strName;
    // A decimal text, as the check wrote it.
    QString m_strArea;
    // 0 foundation, 1 above ground, 2 underground.
    int m_nPos = 1;
    // The order as decimal text: the key under which the pages keep the floor.
    QString m_strKey;
};

// The floor data of a quantity project check (values of g_mapFloorFromExtractor), made by
// setFloorInfos. The map owns them: a newer check of the same project replaces and frees it.
class KGLOBAL_EXPORT KFloorFromExtractor {
public:
    QString m_strProjId;
    QString m_strProjName;
    QString m_strFloorArea;
    QString m_strUnderArea;
    QList<KFloorRecord> m_lstFloors;
};
