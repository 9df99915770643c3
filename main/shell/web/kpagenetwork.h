#pragma once
// The network of the service's pages in the program's views. The service shows a project's
// pages, scores and workbooks only to the account the project belongs to, and most of their
// addresses carry the project's id alone: every request to the configured service goes with the
// account's access token as a bearer header (never in the address), unless it brings a
// credential of its own.
#include <QNetworkAccessManager>

#include <functional>

class QNetworkRequest;

namespace kshellweb {

// The account's bearer header on a request to the configured service that carries none, while
// the account is logged in: the pages of a logged-out program go without.
void addAccountCredential(QNetworkRequest &request);

// Every request of the manager ends after requestTimeoutMs() without data and carries the
// account's credential (addAccountCredential); a reply that refuses the credential is handed to
// `refused` as its headers come, a page's synchronous request's before it is handed back.
class KPageNetwork : public QNetworkAccessManager {
public:
    KPageNetwork(QObject *parent, std::function<void(QNetworkReply *)> refused);

protected:
    QNetworkReply *createRequest(Operation op, const QNetworkRequest &original, QIODevice *outgoingData) override;

private:
    int m_timeoutMs;
    std::function<void(QNetworkReply *)> m_refused;
};

} // namespace kshellweb
