#pragma once
// The maker's contact details, the product web site and the notice of rights: settings of the
// group [Contact] of the configuration file, with the deployment's defaults; and the reading of
// the text files that ship in the program folder's "KMX" folder.
#include <QString>

struct KMXContactInfo {
    QString company;
    QString workdayHotline;
    QString holidayHotline;
    QString address;
    QString addressContinued;
    QString email;
    // The support account of the instant messenger, its chat link and the web chat page.
    QString supportAccount;
    QString chatLink;
    QString webChatLink;
    QString webSite;
    QString rights;

    static KMXContactInfo read();
};

namespace kshell {

// Largest part of an installation text that is shown.
constexpr qint64 kMaxInstallTextBytes = 1024 * 1024;

// The file at the program folder followed by relativePath ("/KMX/declaration.txt"): at most
// kMaxInstallTextBytes of it, as UTF-8, or as GBK when it is not UTF-8; empty when unreadable.
QString readInstallText(const QString &relativePath);
// The bytes of an installation text as shown: UTF-8, or GBK when they are not UTF-8.
QString decodeInstallText(const QByteArray &bytes);

// Registers the about, contact and feedback images (once).
void initAboutResources();

} // namespace kshell
