#include "kquantitystart.h"

#include "kmxminiwindow.h"

#include "kmxmain.h"
#include "kmxstartup.h"
#include "kshellservices.h"
#include "readconfigfile.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "service/kactionservice.h"

#include <QApplication>

#include <memory>

WorkOfKVQKRB *WorkOfKVQKRB::getInstance()
{
    static WorkOfKVQKRB machine;
    return &machine;
}

WorkOfKVQKRB::WorkOfKVQKRB() : QObject(nullptr)
{
    connect(this, &WorkOfKVQKRB::doNext, this, &WorkOfKVQKRB::doStep);
}

WorkOfKVQKRB::~WorkOfKVQKRB() = default;

void WorkOfKVQKRB::doStep(int index)
{
    const KFromOtherAppArgument *record = g_pFromOtherAppArg;
    switch (index) {
    case 0:
        m_bListening = true;
        if (!kshell::startLogin(this, record->m_strUserName, record->m_strPassword))
            m_bListening = false;
        break;
    case 1:
        kshell::checkAndOpenFile(record->m_strFilePath, record->m_strAppType == QLatin1String("KVQ") ? 1 : 2);
        break;
    default:
        break;
    }
}

void WorkOfKVQKRB::onLoginStatus(int, int)
{
    if (!m_bListening)
        return;
    m_bListening = false;
    kshell::stopLogin(this);
    // A failed login goes on as well: the opener's account check decides whether the file opens.
    m_pMainWindow = new KMXMain;
    m_pMainWindow->hide();
    Q_EMIT doNext(1);
}

namespace kshell {

int startFromQuantityProgram(QApplication &app, const QStringList &arguments)
{
    // The password came on the command line (the quantity programs' interface); it goes only to
    // the login and is never logged.
    KFromOtherAppArgument *record = g_pFromOtherAppArg;
    record->m_strAppType = arguments.value(1);
    record->m_strStartTag = arguments.value(2);
    record->m_strFilePath = arguments.value(3);
    record->m_strUserName = arguments.value(4);
    record->m_strPassword = arguments.value(5);

    auto notice = std::make_unique<KMiniWindow>();
    notice->show();

    DeleteTempDir(QStringLiteral("C:/KMXCalculate/"));
    makeMessageCentre(app);
    ReadConfigFile::getInstance();
    installReportReceiver();
    g_strMac = getMac();
    KActionService::getInstance()->loadCategory();
    doUserBehavior(QStringLiteral("%1_%2").arg(arguments.value(1), arguments.value(2)), QString());
    createJobOpener(&app, true);

    WorkOfKVQKRB *machine = WorkOfKVQKRB::getInstance();
    machine->doStep(0);

    const int result = app.exec();
    freeActionService();
    // The windows go before the application does.
    delete machine->m_pMainWindow;
    machine->m_pMainWindow = nullptr;
    return result;
}

} // namespace kshell
