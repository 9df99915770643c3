#include "service/kaccountfields.h"

#include "global/kglobalrecords.h"

#include <QJsonValue>

namespace kaccount {

namespace {

void text(const QJsonObject &object, const char *key, QString &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isString())
        field = value.toString();
}

void integer(const QJsonObject &object, const char *key, int &field)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isUndefined())
        field = value.toInt();
}

} // namespace

void readCommon(const QJsonObject &o, KUserInfo *user)
{
    text(o, "tenantid", user->m_strTenantId);
    text(o, "tenanttype", user->m_strTenantType);
    integer(o, "popupwindowstyle", user->popupwindowstyle);
    integer(o, "popupwinversion", user->popupwinversion);
    text(o, "kcecategory", user->m_strKCECategory);
    text(o, "kvqcategory", user->m_strKVQCategory);
    text(o, "krbcategory", user->m_strKRBCategory);
    text(o, "comparecategory", user->m_strCompareCategory);
    const QJsonValue save = o.value(QLatin1String("autosaveproject"));
    user->m_bAutoSave = !save.isUndefined() && save.toInt() != 0;
}

int accountKind(const QString &tenantType)
{
    if (tenantType.contains(QStringLiteral("企业账号")))
        return 4;
    if (tenantType.contains(QStringLiteral("个人账号")))
        return 2;
    if (tenantType.contains(QStringLiteral("子账号")))
        return 5;
    return 2;
}

} // namespace kaccount
