#include "kmxcontactinfo.h"

#include "global/kglobalvars.h"
#include "global/kglobalfuncs.h"
#include "text/kgbkcodec.h"

#include <QFile>
#include <QSettings>
#include <QTextCodec>

#include <mutex>

static void initAboutResourceData()
{
    Q_INIT_RESOURCE(kmxabout);
}

KMXContactInfo KMXContactInfo::read()
{
    QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    // Hand-written values are UTF-8 text; values Qt wrote escaped read the same.
    ini.setIniCodec("UTF-8");
    const auto value = [&ini](const char *key, const QString &fallback) {
        const QString text = ini.value(QStringLiteral("Contact/") + QLatin1String(key)).toString();
        return text.isEmpty() ? fallback : text;
    };
    KMXContactInfo info;
    info.company = value("Company", QStringLiteral("科尔万软件 客户服务中心"));
    info.workdayHotline = value("WorkdayHotline", QStringLiteral("400-000-0000"));
    info.holidayHotline = value("HolidayHotline", QStringLiteral("400-000-0001"));
    info.address = value("Address", QStringLiteral("科技园区创新路 1 号"));
    info.addressContinued = value("AddressContinued", QStringLiteral("科尔万大厦 8 层"));
    info.email = value("Email", QStringLiteral("support@example.com"));
    info.supportAccount = value("SupportAccount", QStringLiteral("800000000"));
    info.chatLink = value("ChatLink", QStringLiteral("kmxchat://chat?account=") + info.supportAccount);
    // The same web chat as the title bar's support link.
    const QString webChat = ini.value(QStringLiteral("Url/SupportWebChatUrl")).toString();
    info.webChatLink = webChat.isEmpty() ? g_strZbUrl + QStringLiteral("webchat.html") : webChat;
    info.webSite = value("WebSite", g_strZbUrl);
    info.rights = value("Rights", QStringLiteral("版权所有 © 科尔万软件，保留一切权利。"));
    return info;
}

namespace kshell {

QString readInstallText(const QString &relativePath)
{
    QFile file(g_strAppPath + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return decodeInstallText(file.read(kMaxInstallTextBytes));
}

QString decodeInstallText(const QByteArray &bytes)
{
    // A stateful decoder keeps a character cut at the limit out of the count of invalid ones.
    QTextCodec::ConverterState state;
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return text;
    return kgbk::decode(bytes);
}

void initAboutResources()
{
    static std::once_flag once;
    std::call_once(once, initAboutResourceData);
}

} // namespace kshell
