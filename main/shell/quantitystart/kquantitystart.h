#pragma once
// The start from the quantity programs: after the small notice, a login in the background with
// the handed-over account, a hidden main window and the handed-over project opened as a
// civil-works or rebar job. Two steps driven by a small step machine.
#include "service/kactionbase.h"

#include <QObject>

class KMXMain;

class WorkOfKVQKRB : public QObject, public ILoginActionObserver {
    Q_OBJECT
public:
    // The one step machine, made on first use, gone at process exit.
    static WorkOfKVQKRB *getInstance();
    ~WorkOfKVQKRB() override;

    // Hears the first login answer only: a later login of the user (after an account change)
    // must not open the handed-over file again.
    void onLoginStatus(int nStatus, int nError) override;

    // The hidden main window made after the login; not owned by the machine.
    KMXMain *m_pMainWindow = nullptr;

Q_SIGNALS:
    void doNext(int step);

public Q_SLOTS:
    // 0 logs in, 1 opens the file; anything else does nothing.
    void doStep(int index);

private:
    WorkOfKVQKRB();
    bool m_bListening = false;
};
