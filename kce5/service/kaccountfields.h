#pragma once
// Reading the account replies into the user information: a text only from a JSON string, a
// number from any present value; a missing key leaves the field as it was.
#include <QJsonObject>
#include <QString>

class KUserInfo;

namespace kaccount {

// The tenant, pop-up, category and automatic-saving keys shared by the account login and the
// client login; "autosaveproject" absent switches automatic saving off.
void readCommon(const QJsonObject &object, KUserInfo *user);
// 4 company, 2 personal, 5 sub-account, else 2.
int accountKind(const QString &tenantType);

} // namespace kaccount
