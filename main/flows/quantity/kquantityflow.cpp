#include "kquantityflow.h"

#include "flows/kextractorbridge.h"
#include "flows/kflowurl.h"

#include "kshellwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kvncommon/kvnfiguretext.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

#include <cmath>

namespace kflows {

namespace {
constexpr int kSettingTimeoutMs = 30000;
const QString kSettingManagerName = QStringLiteral("autoSaveSettingPost");
const QString kImages = QStringLiteral(":/images/Resources/");
} // namespace

QPoint popupPosition(const QWidget *owner)
{
    if (!owner)
        return QPoint();
    return QPoint(owner->x() + owner->width() / 2 - 177, owner->y() + owner->height() / 2 - 110);
}

QString imageButtonStyle(const QString &normal, const QString &hover)
{
    return QStringLiteral("QPushButton{border-image:url(%1%2);}QPushButton:hover{border-image:url(%1%3);}")
        .arg(kImages, normal, hover);
}

KMXBrokenNetWidget *makeFlowMessageBox(QWidget *owner, const QString &title, const QStringList &lines, int buttons)
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(title);
    box->setTextList(lines);
    box->setButtonCount(2);
    if (buttons < 2)
        box->m_secondBtn->hide();
    box->move(popupPosition(owner));
    return box;
}

QNetworkReply *postAutoSaveSetting(bool autoSave)
{
    const QUrl url = serverUrl(QStringLiteral("api/ndb!KMXUserSetting.do"));
    if (!url.isValid() || url.scheme().isEmpty())
        return nullptr;
    const QByteArray form = encodeItems(
        {{QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
         {QStringLiteral("popupwindowstyle"), QString::number(g_pUserInfo ? g_pUserInfo->popupwindowstyle : 0)},
         {QStringLiteral("autosaveproject"), autoSave ? QStringLiteral("1") : QStringLiteral("0")}});
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(kSettingTimeoutMs);
    kglobal::addBearer(request);
    // The manager belongs to no window: the post still goes out when the window closes at once.
    // It belongs to the application, though: the program often ends right after the window.
    auto *manager = new QNetworkAccessManager(QCoreApplication::instance());
    manager->setObjectName(kSettingManagerName);
    QNetworkReply *reply = manager->post(request, form);
    QObject::connect(reply, &QNetworkReply::finished, manager, [manager, reply] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200)
            writeLog(QStringLiteral("KMXUserSetting.do failed: %1 (%2)").arg(reply->errorString()).arg(status));
        // The account's sessions have ended: the main window says the login has expired.
        if (status == 401)
            kglobal::reportRefusedCredential();
        reply->deleteLater();
        manager->deleteLater();
    });
    return reply;
}

int autoSaveSettingPostsInFlight()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return 0;
    return app->findChildren<QNetworkAccessManager *>(kSettingManagerName, Qt::FindDirectChildrenOnly).size();
}

QString chosenLevel2Name(const QString &selectedText, const QString &level1Name)
{
    const QString prefix = level1Name + QLatin1Char('-');
    if (!selectedText.startsWith(prefix))
        return QString();
    return selectedText.mid(prefix.size());
}

QString level2CategoryCode(const QString &name, const QString &level1Name)
{
    if (name.isEmpty())
        return QString();
    // A level-2 name may repeat under other level-1 categories; a level-2 code begins with the
    // code of its level-1 category.
    const KProjCategories categories = kglobal::projCategories();
    const QString level1 = level1Name.isEmpty() ? QString() : categories.level1.key(level1Name);
    const QMap<QString, QString> &level2 = categories.level2;
    QString first;
    for (auto it = level2.cbegin(); it != level2.cend(); ++it) {
        if (it.value() != name)
            continue;
        if (level1.isEmpty() || it.key().startsWith(level1))
            return it.key();
        if (first.isEmpty())
            first = it.key();
    }
    return first;
}

QJsonArray startRequestFloors(const QHash<int, QString> &areas, const QHash<int, QString> &kindById)
{
    // In floor ID order, so the request does not depend on the hash's order.
    QList<int> ids = areas.keys();
    std::sort(ids.begin(), ids.end());
    QJsonArray floors;
    for (int id : ids) {
        QJsonObject floor{{QStringLiteral("ID"), id}, {QStringLiteral("area"), areas.value(id)}};
        const auto kind = kindById.constFind(id);
        if (kind != kindById.constEnd())
            floor.insert(QStringLiteral("pos"), *kind);
        floors.append(floor);
    }
    return floors;
}

QString withoutUnit(const QString &text)
{
    const int unit = text.indexOf(QLatin1Char('m'));
    return unit < 0 ? text : text.left(unit);
}

QString areaDisplayText(const QString &area, bool *missing)
{
    bool ok = false;
    const double value = area.toDouble(&ok);
    const bool none = !ok || !std::isfinite(value) || value < 0.01;
    if (missing)
        *missing = none;
    return (none ? QStringLiteral("0.000") : figureText(value, 3)) + QStringLiteral("m2");
}

namespace {
ExtractorErrorLook lookOf(int code, const QString &fileError, const QString &rebarNotSummed, const QString &network,
                          const QString &civilNotSummed, const QString &unknown)
{
    const QString again = QStringLiteral("newselect.png"), againHover = QStringLiteral("newselect-hover.png");
    switch (code) {
    case 1:
    case 5: // damaged
    case 6: // not a civil-works project
    case 7: // not a rebar project
    case 8: // lacks data
    case 9: // empty
        return {again, againHover, false, fileError, true};
    case 2:
        return {again, againHover, false, rebarNotSummed, true};
    case 3:
        return {QStringLiteral("returnfirst.png"), QStringLiteral("returnfirst-hover.png"), false, network};
    case 4:
        return {again, againHover, false, civilNotSummed, true};
    case 99:
        return {QStringLiteral("qq-hover.png"), QStringLiteral("qq-bluehover.png"), true, unknown};
    default:
        // A code the table does not know: its text says to ask support, so the button does,
        // rather than stand blank. The statistics keep no short name for it.
        return {QStringLiteral("qq-hover.png"), QStringLiteral("qq-bluehover.png"), true, QString()};
    }
}
} // namespace

namespace {
QHash<QString, QString> &errorCauses()
{
    static QHash<QString, QString> causes;
    return causes;
}
} // namespace

void setExtractorErrorCause(const QString &uuid, const QString &cause)
{
    if (cause.isEmpty())
        errorCauses().remove(uuid);
    else
        errorCauses().insert(uuid, cause);
}

QStringList extractorErrorLines(const QString &uuid, int code)
{
    QStringList lines = getExtractorErrorCode2String(code).split(QLatin1Char('\n'));
    const QString cause = errorCauses().take(uuid);
    const KOpenExtractorFile *job = g_hashExtractorFile.value(uuid);
    const QString file = job ? QFileInfo(job->filePath()).fileName() : QString();
    if (lookOf(code, {}, {}, {}, {}, {}).chooseAgain && !file.isEmpty()) {
        // What went wrong, then which file and why, then what to do.
        QString second = file;
        if (!cause.isEmpty())
            second += QStringLiteral("：") + cause;
        return {lines.value(0), second + QLatin1Char('\n') + lines.mid(1).join(QLatin1Char('\n'))};
    }
    // The box has two lines: the code's text shares the first, the cause takes the second.
    if (!cause.isEmpty())
        lines = QStringList{lines.join(QLatin1Char(' ')), cause};
    return lines;
}

ExtractorErrorLook civilErrorLook(int code)
{
    return lookOf(code, QStringLiteral("文件错误"), QStringLiteral("钢筋算量文件没做汇总"), QStringLiteral("网络连接失败"),
                  QStringLiteral("土建算量文件没做汇总"), QStringLiteral("未知错误"));
}

ExtractorErrorLook rebarErrorLook(int code)
{
    return lookOf(code, QStringLiteral("非法文件"), QStringLiteral("钢筋算量没有汇总"), QStringLiteral("网络连接失败"),
                  QStringLiteral("土建算量没有汇总"), QStringLiteral("未知计算错误"));
}

} // namespace kflows
