#pragma once
// Whether the logged-in user may go on: is this program's login location still an authorised
// location of the account? A failing account service never blocks work.
#include "service/kactionbase.h"
#include "service/kwebrequest.h"

class KDOKCE5FILE_EXPORT KCheckUserIsExist : public KActionBase {
    Q_OBJECT
public:
    // The parent is not used.
    KCheckUserIsExist(QNetworkAccessManager *manager, QObject *parent);
    void setProjType(int nType) { m_nType = nType; }
    void setObserverList(const QList<IStatusCheckerObserver *> &observers) { m_lstCheckObservers = observers; }
    int onStart() override;
    void onReplyFinished() override;
    void evaluate(const kwebreq::Reply &reply);
    bool canContinue() const { return m_bContinue; }

Q_SIGNALS:
    void sig_loadUserIcon();
    void sig_loginPlaceOther(int kind);
    void sig_popOpenActionError(int code);

private:
    void onNotity();

    int m_nType = 0;
    bool m_bContinue = true;
    QList<IStatusCheckerObserver *> m_lstCheckObservers;
};
