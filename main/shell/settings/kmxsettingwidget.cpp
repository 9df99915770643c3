/*
 * Builds a fixed-size settings window whose controls take their first state from process-wide
 * globals and the log-in start entries. A click on a box or radio button reports a usage event,
 * but no choice is stored until slot_applyBtn runs. It calls applyLocalChanges before upload,
 * because the posted form is read from the user record which the local step has just set. m_reply
 * is the state they share: it is set while a post runs, holds off a second Apply, and is cleared
 * in slot_postSave. That slot lets settingsUploadTaken judge the answer, then closes the window or
 * leaves it ready for another try.
 */
#include "kmxsettingwidget.h"

#include "kshellweb.h"
#include "ksettingsresources.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kautostart.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

const QString kTextStyle = QStringLiteral("color: rgb(89, 89, 89);font: 10pt;font-family:微软雅黑;");
// Pixel sizes: the second control of a row starts at a fixed place, whatever font stands in.
const QString kCheckStyle = QStringLiteral(
    "QCheckBox{color: rgb(89, 89, 89);font-size:12px;font-family:微软雅黑;}"
    "QCheckBox::indicator:unchecked{image:url(:/images/Resources/checkbox.png);}"
    "QCheckBox::indicator:checked{image:url(:/images/Resources/checkbox_select.png);}");
const QString kRadioStyle = QStringLiteral(
    "QRadioButton{color: rgb(89, 89, 89);font-size:12px;font-family:微软雅黑;}"
    "QRadioButton::indicator:unchecked{image:url(:/images/Resources/radiubtn.png);}"
    "QRadioButton::indicator:checked{image:url(:/images/Resources/radiubtn-hover.png);}");

// Nothing lays out the children of the content frame, so the label has to size itself. The style
// sheet goes in first because the font decides the size that adjustSize measures.
QLabel *groupLabel(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(kTextStyle);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QCheckBox *checkBox(QWidget *parent, const QString &name, const QString &text, int x, int y)
{
    auto *box = new QCheckBox(text, parent);
    box->setObjectName(name);
    box->setCursor(Qt::PointingHandCursor);
    box->setStyleSheet(kCheckStyle);
    box->adjustSize();
    box->move(x, y);
    return box;
}

// A borderless group, so the pair excludes each other.
QGroupBox *radioGroup(QWidget *parent, int y)
{
    auto *group = new QGroupBox(parent);
    group->setFlat(true);
    group->setStyleSheet(QStringLiteral("QGroupBox{border:0px;}"));
    // The group begins at x = 50, so a button at x = 8 stands at 58 of the content and one at 235
    // stands at 285, one pixel beside the check boxes at 57 and 284.
    group->setFixedSize(400, 40);
    group->move(50, y);
    return group;
}

// The group must be the parent: Qt lets radio buttons with the same parent exclude each other, so
// two pairs placed directly on the content would act as one set of four.
QRadioButton *radio(QGroupBox *group, const QString &name, const QString &text, int x)
{
    auto *button = new QRadioButton(text, group);
    button->setObjectName(name);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(kRadioStyle);
    button->adjustSize();
    button->move(x, 0);
    return button;
}

// Passes on whether the write succeeded. Callers change the matching globals only on true, so
// memory does not run ahead of the file.
bool writeIni(const QString &group, const QString &key, const QString &value)
{
    return ReadConfigFile::getInstance()->setValue(group, key, value);
}

} // namespace

namespace kshell {

bool settingsUploadTaken(int status, bool networkError, const QByteArray &body)
{
    // A request that got no HTTP answer has status 0 and fails here too.
    if (networkError || status != 200)
        return false;
    // Trimming lets a page that begins with blank lines still be recognised by its first "<".
    const QByteArray text = body.trimmed();
    if (text.startsWith('<'))
        return false;
    // A body that does not parse to an object, such as an empty one, the plain text ok or a JSON
    // array, counts as taken on the strength of the 200 alone.
    const QJsonDocument document = QJsonDocument::fromJson(text);
    if (!document.isObject())
        return true;
    const QJsonObject object = document.object();
    // The lower-case key is looked up first and the first one present decides:
    // {"result":"fail","Result":"success"} gives false.
    for (const QString &key : {QStringLiteral("result"), QStringLiteral("Result")}) {
        const QJsonValue value = object.value(key);
        // toString gives an empty string for a value that is not a string, so {"result":true} and
        // {"result":null} both count as refused. The comparison is case-sensitive.
        if (!value.isUndefined())
            return value.toString() == QLatin1String("success");
    }
    // An object with neither key, such as {"code":5}, is taken as well.
    return true;
}

} // namespace kshell

KMXSettingWidget::KMXSettingWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    // Registers the images first, since the close button icon and the style sheets below name
    // paths inside that resource.
    kshell::initSettingsResources();
    setFixedSize(490, 427);
    setTitleBarHeight(32);
    setTitle(QStringLiteral("设置"));
    hideMinButton();
    setMaxButtonVisible(false);
    setSetButtonVisible(false);
    setCloseButtonIcon(QStringLiteral(":/images/Resources/popdelete.png"));
    setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));

    auto *content = new QFrame;
    content->setObjectName(QStringLiteral("settingContent"));
    // Bound to the object name because QLabel is a QFrame too: a plain QFrame rule would also
    // paint the labels in this frame.
    content->setStyleSheet(QStringLiteral("QFrame#settingContent{background-color: rgb(255, 255, 255);}"));

    groupLabel(content, QStringLiteral("启动"), 41, 20);
    m_autoBox = checkBox(content, QStringLiteral("autoBox"), QStringLiteral("开机自动启动"), 57, 50);
    m_everyBox = checkBox(content, QStringLiteral("everyBox"), QStringLiteral("每次启动自动登录"), 284, 50);

    groupLabel(content, QStringLiteral("退出"), 41, 80);
    QGroupBox *exitGroup = radioGroup(content, 110);
    m_minRaBtn = radio(exitGroup, QStringLiteral("minrabtn"), QStringLiteral("最小化至托盘,不退出程序"), 8);
    m_exitRaBtn = radio(exitGroup, QStringLiteral("exitrabtn"), QStringLiteral("直接退出"), 235);

    groupLabel(content, QStringLiteral("弹出信息"), 41, 140);
    QGroupBox *popGroup = radioGroup(content, 170);
    m_alRaBtn = radio(popGroup, QStringLiteral("alrabtn"), QStringLiteral("始终弹出(推荐)"), 8);
    m_raBtn = radio(popGroup, QStringLiteral("rabtn"), QStringLiteral("更新弹出"), 235);

    groupLabel(content, QStringLiteral("结果保存"), 41, 200);
    QGroupBox *saveGroup = radioGroup(content, 230);
    m_autoRaBtn = radio(saveGroup, QStringLiteral("autoraBtn"), QStringLiteral("自动保存指标结果"), 8);
    m_handRaBtn = radio(saveGroup, QStringLiteral("handraBtn"), QStringLiteral("手动保存指标结果"), 235);

    groupLabel(content, QStringLiteral("桌面搜索"), 41, 260);
    QGroupBox *searchGroup = radioGroup(content, 290);
    m_enableSearch = radio(searchGroup, QStringLiteral("enableDesktopSearch"), QStringLiteral("启用桌面搜索功能（资源占用非常小）"), 8);
    m_closeSearch = radio(searchGroup, QStringLiteral("m_pCloseDesktopSearch"), QStringLiteral("关闭桌面搜索功能"), 235);

    m_applyBtn = new QPushButton(content);
    m_applyBtn->setObjectName(QStringLiteral("applyBtn"));
    m_applyBtn->setFixedSize(105, 35);
    m_applyBtn->move(361, 340);
    m_applyBtn->setCursor(Qt::PointingHandCursor);
    // In a dialog, Enter presses an auto-default button; with this off, Enter does not trigger
    // Apply that way.
    m_applyBtn->setAutoDefault(false);
    m_applyBtn->setStyleSheet(QStringLiteral(
        "QPushButton#applyBtn{border:0px;border-image:url(:/images/Resources/apply.png);}"
        "QPushButton#applyBtn:hover,QPushButton#applyBtn:pressed{border-image:url(:/images/Resources/applysel.png);}"));

    auto *layout = new QVBoxLayout;
    layout->addWidget(content);
    setCentralLayout(layout);

    // Initial states. The start box shows the program's own entry, which is what it writes.
    m_autoBox->setChecked(isAutoStart(programEntryName()));
    // Only the exact text "1" means on. Anything else, an empty string included, leaves the box
    // clear.
    const bool autoLogin = g_strAutoLoad == QLatin1String("1");
    m_everyBox->setChecked(autoLogin);
    // Opening the window already brings this flag in line with the string, even if Apply is never
    // pressed.
    g_pSetting->m_bAutoLogin = autoLogin;
    (g_pSetting->m_bMinToTray ? m_minRaBtn : m_exitRaBtn)->setChecked(true);
    (g_pUserInfo->popupwindowstyle != 0 ? m_raBtn : m_alRaBtn)->setChecked(true);
    (g_pUserInfo->m_bAutoSave ? m_autoRaBtn : m_handRaBtn)->setChecked(true);
    (isAutoStart(searchEntryName()) ? m_enableSearch : m_closeSearch)->setChecked(true);

    // Qt runs slots in the order they were connected, so the closing is reported before the window
    // closes.
    connect(m_closeBtn, &QPushButton::clicked, this, &KMXSettingWidget::slot_close_md);
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_applyBtn, &QPushButton::clicked, this, &KMXSettingWidget::slot_applyBtn);
    // clicked is not emitted by setChecked, so a state set from code reports no usage event.
    connect(m_autoBox, &QCheckBox::clicked, this, &KMXSettingWidget::autoStart_md);
    connect(m_everyBox, &QCheckBox::clicked, this, &KMXSettingWidget::loginAfterStart_md);
    // With toggled, one change would report twice, once for the button going on and once for its
    // partner going off. The event does not tell which of the two was chosen.
    for (QRadioButton *button : {m_minRaBtn, m_exitRaBtn})
        connect(button, &QRadioButton::clicked, this, &KMXSettingWidget::exitStyle_md);
    for (QRadioButton *button : {m_alRaBtn, m_raBtn})
        connect(button, &QRadioButton::clicked, this, &KMXSettingWidget::msgOutStyle_md);
    for (QRadioButton *button : {m_autoRaBtn, m_handRaBtn})
        connect(button, &QRadioButton::clicked, this, &KMXSettingWidget::saveStyle_md);
    for (QRadioButton *button : {m_enableSearch, m_closeSearch})
        connect(button, &QRadioButton::clicked, this, &KMXSettingWidget::enableSearch_md);
}

KMXSettingWidget::~KMXSettingWidget()
{
    // A reply still running must not reach this window while it is being taken apart.
    if (m_reply)
        m_reply->disconnect(this);
    // The manager is the parent of its replies, so deleting it here ends a running upload while
    // the child widgets still exist. It is null when nothing was ever uploaded, which delete
    // accepts.
    delete m_network;
}

void KMXSettingWidget::slot_applyBtn()
{
    // Reported before the check below, so a call that is turned away during an upload still counts
    // as a press.
    doUserBehavior(QStringLiteral("ApplySetting"), QString());
    // The button is disabled during an upload, but the slot is public and can be called without
    // it.
    if (isUploading())
        return;
    applyLocalChanges();
    upload();
}

// An ini value is written only when its control differs from the state in memory, so an Apply
// without changes leaves the file alone. The start entries and the two fields of the user record
// are set on each run.
void KMXSettingWidget::applyLocalChanges()
{
    // Single keys through the settings object: a hand-edited file keeps its other lines.
    if (m_minRaBtn->isChecked() && !g_pSetting->m_bMinToTray) {
        // The file's digit runs against the flag: "0" is to the tray, where m_bMinToTray is true,
        // and "1" is direct exit. If the write fails, flag and string keep their old values and
        // the next Apply tries again.
        if (writeIni(QStringLiteral("System"), QStringLiteral("ExitStyle"), QStringLiteral("0"))) {
            g_pSetting->m_bMinToTray = true;
            g_strExitStyle = QStringLiteral("0");
        }
    } else if (m_exitRaBtn->isChecked() && g_pSetting->m_bMinToTray) {
        if (writeIni(QStringLiteral("System"), QStringLiteral("ExitStyle"), QStringLiteral("1"))) {
            g_pSetting->m_bMinToTray = false;
            g_strExitStyle = QStringLiteral("1");
        }
    }

    // Read afresh instead of kept from the constructor, since an earlier Apply in this window may
    // have changed it.
    const bool autoLogin = g_strAutoLoad == QLatin1String("1");
    if (m_everyBox->isChecked() && !autoLogin) {
        if (writeIni(QStringLiteral("UserInfo"), QStringLiteral("AotoLogin"), QStringLiteral("1"))) {
            g_strAutoLoad = QStringLiteral("1");
            g_pSetting->m_bAutoLogin = true;
        }
    } else if (!m_everyBox->isChecked() && autoLogin) {
        if (writeIni(QStringLiteral("UserInfo"), QStringLiteral("AotoLogin"), QStringLiteral("0"))) {
            g_strAutoLoad = QStringLiteral("0");
            g_pSetting->m_bAutoLogin = false;
        }
    }

    // In the lines below the call stands left of &&, so it runs even when an earlier one failed.
    // The other way round, a failed program entry would skip the search entry.
    bool entriesOk = true;
    if (m_autoBox->isChecked())
        entriesOk = kreg::setAutoStart(programEntryName(), QCoreApplication::applicationFilePath()) && entriesOk;
    else
        entriesOk = kreg::removeAutoStart(programEntryName()) && entriesOk;
    if (!m_closeSearch->isChecked())
        entriesOk = kreg::setAutoStart(searchEntryName(), g_strAppPath + QStringLiteral("/LocatorLoader"), {QStringLiteral("-autorun")}) && entriesOk;
    else
        entriesOk = kreg::removeAutoStart(searchEntryName()) && entriesOk;
    // A failed entry is only logged; the user record is still set and the upload still follows.
    if (!entriesOk)
        writeLog(QStringLiteral("settings: a log-in start entry could not be written"));

    // These two fields are what upload sends, and they are not put back when the upload fails.
    g_pUserInfo->m_bAutoSave = !m_handRaBtn->isChecked();
    // The style is narrowed to 0 or 1 here. A stored 2 shows m_raBtn when the window opens and
    // becomes 1 after Apply.
    g_pUserInfo->popupwindowstyle = m_alRaBtn->isChecked() ? 0 : 1;
}

void KMXSettingWidget::upload()
{
    // Made at the first upload and used again for retries.
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    // With tenant t1, the second pop-up choice and saving by hand, the body is
    // tenantid=t1&popupwindowstyle=1&autosaveproject=0.
    const QByteArray body = kshell::formBody({
        {QStringLiteral("tenantid"), g_pUserInfo->m_strTenantId},
        {QStringLiteral("popupwindowstyle"), QString::number(g_pUserInfo->popupwindowstyle)},
        {QStringLiteral("autosaveproject"), g_pUserInfo->m_bAutoSave ? QStringLiteral("1") : QStringLiteral("0")},
    });
    // Nothing is put between the two parts, so g_strServerUrl has to end in a slash.
    const QUrl url(g_strServerUrl + QStringLiteral("api/ndb!KMXUserSetting.do"), QUrl::TolerantMode);
    QNetworkRequest request = kshell::formRequest(url);
    kglobal::addBearer(request);
    m_reply = m_network->post(request, body);
    m_applyBtn->setEnabled(false);
    // Connecting after the post is early enough, because the reply finishes through the event loop
    // and not inside post.
    connect(m_reply, &QNetworkReply::finished, this, &KMXSettingWidget::slot_postSave);
}

void KMXSettingWidget::slot_postSave()
{
    // sender() is null when this public slot is called directly instead of by a reply's signal;
    // such a call does nothing.
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    // The reply is still emitting its signal, so it may not be deleted on the spot. It stays
    // readable for the rest of this slot.
    reply->deleteLater();
    if (reply != m_reply)
        return;
    // Cleared before the window closes or a box runs, so that code reacting to either finds
    // isUploading() false and can start a new upload.
    m_reply.clear();
    m_applyBtn->setEnabled(true);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool networkError = reply->error() != QNetworkReply::NoError;
    // At most 65536 bytes of the answer are read. After a network error the body is left out, as
    // the verdict is already no.
    const bool taken = kshell::settingsUploadTaken(status, networkError, networkError ? QByteArray() : reply->read(64 * 1024));
    if (taken) {
        close();
        Q_EMIT sig_uploadDone(true);
        return;
    }
    writeLog(QStringLiteral("settings upload failed: status %1, %2").arg(status).arg(reply->errorString()));
    // The account's sessions have ended: the main window says the login has expired and leads
    // to the login; a box of this window would say it wrongly.
    if (status == 401) {
        kglobal::reportRefusedCredential();
        Q_EMIT sig_uploadDone(false);
        return;
    }
    // The local changes stay; Apply may be pressed again.
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("提示"));
    box->setTextList({QStringLiteral("设置上传失败"), QStringLiteral("请检查网络连接后重试")});
    box->m_firstBtn->setStyleSheet(QStringLiteral(
        "QPushButton{border-image:url(:/images/Resources/confirm-load.png);}"
        "QPushButton:hover{border-image:url(:/images/Resources/confirm-load-hover.png);}"));
    // Places the box by its top left corner, relative to the window's centre. A window at (400,
    // 300) has its centre at (645, 513), so the box goes to (468, 403).
    box->move(x() + width() / 2 - 177, y() + height() / 2 - 110);
    kshell::runModal(box);
    Q_EMIT sig_uploadDone(false);
}

// These slots only report. The button's second connection does the closing, and choices not
// applied by then are dropped with the window.
void KMXSettingWidget::slot_close_md() { doUserBehavior(QStringLiteral("CloseSetting"), QString()); }
void KMXSettingWidget::autoStart_md() { doUserBehavior(QStringLiteral("setting_autoStart"), QString()); }
void KMXSettingWidget::loginAfterStart_md() { doUserBehavior(QStringLiteral("setting_loginAfterStart"), QString()); }
void KMXSettingWidget::exitStyle_md() { doUserBehavior(QStringLiteral("setting_exitstyle"), QString()); }
void KMXSettingWidget::msgOutStyle_md() { doUserBehavior(QStringLiteral("setting_msgOutStyle"), QString()); }
void KMXSettingWidget::saveStyle_md() { doUserBehavior(QStringLiteral("setting_saveStyle"), QString()); }
void KMXSettingWidget::enableSearch_md() { doUserBehavior(QStringLiteral("setting_enableSearch"), QString()); }
