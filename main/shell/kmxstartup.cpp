#include "kmxstartup.h"
#include "konestepperclick.h"

#include "kmxmain.h"
#include "flows/popup/kmxkce5valuawidget.h"
#include "kmxuserloadwidget.h"
#include "pages/kflowwindows.h"
#include "kpasswordstore.h"
#include "kshellservices.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "flows/civil/kmxcaluawidget.h"
#include "flows/rebar/kmxsteelwidget.h"
#include "flows/reports/kgetextractormessage.h"
#include "flows/valuation/kmxvaluawidget.h"
#include "flows/taxreform/kmxygzmainwidget.h"
#include "tools/ygzentries.h"
#include "view/ygzdelegate.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "widgets/kmxiconlineedit.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kadwindow.h"
#include "kregistry.h"
#include "kwinmsg.h"
#include "noticeboard.h"
#include "service/kactionbase.h"
#include "service/kactionservice.h"
#include "service/kreferencedata.h"
#include "text/kgbkcodec.h"
#include "text/ksecretmask.h"

#include "flows/kopenprojfile.h"
#include "flows/modelviewer/kkcemainview.h"
#include "widgets/kmxbrokennetwidget.h"

#include "kdialoglocale.h"
#include "kqttranslator.h"

#include <QPointer>
#include <QApplication>
#include <QDateTime>
#include <QDesktopWidget>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kshell {

namespace {

const QString kWorkFolder = QStringLiteral("C:/KMXCalculate/");

// The part of an item after its first colon.
QString itemValue(const QString &item)
{
    const int colon = item.indexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : item.mid(colon + 1);
}

int notBuilt(const QString &what, const char *library)
{
    reportMissing(what, QLatin1String(library));
    return 2;
}

// The library names a pricing file's province through the service's area list, which a logged-in
// start fetches with its first pricing file. The switches that convert fetch it themselves, and open
// their window once it is in (or has failed), so that they reach the province's page and fee files
// as the tile does.
bool convertsFiles(const QStringList &arguments)
{
    const QString mode = arguments.value(1).toLower();
    return mode == QLatin1String("-ygz") || mode == QLatin1String("-w") || mode == QLatin1String("--workbench");
}

int runTaxReform(QApplication &app, const QStringList &arguments)
{
    // Set once the window is up: a warning box closing before it would end the program.
    if (!convertsFiles(arguments) || !g_mapProjCity.isEmpty()) {
        startTaxReformWindow(arguments);
        app.setQuitOnLastWindowClosed(true);
        return app.exec();
    }
    auto *network = new QNetworkAccessManager(&app);
    auto *areas = new KGetProjCity(network, &app);
    QObject::connect(areas, &KActionBase::finished, &app, [areas, arguments](int) {
        areas->deleteLater();
        if (g_mapProjCity.isEmpty())
            writeLog(QStringLiteral("KMXMain: no area list from the service; regions stay as the files name them"));
        startTaxReformWindow(arguments);
        QGuiApplication::setQuitOnLastWindowClosed(true);
    });
    areas->onStart();
    return app.exec();
}

int runModelViewer(QApplication &app, const QStringList &)
{
    auto view = std::make_unique<KKCEMainView>();
    view->show();
    const int result = app.exec();
    view.reset();
    return result;
}

int runDiff(QApplication &app, const QStringList &arguments)
{
    startDiffWindow(arguments);
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}

int runAd(QApplication &app, const QStringList &)
{
    app.setQuitOnLastWindowClosed(true);
    auto *window = new KAdWindow(true);
    window->start();
    return app.exec();
}

// The switches in the order they are tried; a null entry point stands for a library that is not
// part of this build yet.
const ModeEntry kModes[] = {
    {"-ygz", nullptr, "LibTaxReform", runTaxReform},
    {"-rate", nullptr, "LibTaxReform", runTaxReform},
    {"-form", nullptr, "LibTaxReform", runTaxReform},
    {"-w", "--workbench", "LibTaxReform", runTaxReform},
    {"-kce", nullptr, "the model-table viewer", runModelViewer},
    {"-diff", nullptr, "the multi-project comparison views", runDiff},
    {"-ad", nullptr, "KAdWindow", runAd},
};

// The message centre every interactive start makes first.
void makeNoticeBoard(QApplication &app)
{
    g_pNoticeBoard = new NoticeBoard;
    kflows::registerPricingFlowWindow();
    KMXHXDBMainWidget::registerFlowWindow();
    KMXYGZMainWidget::registerFlowWindow();
    // Queued: the opener may ask to end before the event loop runs (another instance holds the
    // extraction library), and a quit before exec() would be lost.
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_finalQuitApp, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
}

void installExtractorMessageFilter()
{
    kflows::installExtractorMessageFilter();
    kflows::registerCivilWorksWindow();
    kflows::registerRebarWindow();
}

// The account a normal start remembered (its name in the configuration, its password in the
// keyring) logs in before the handed-over file is checked, so the job has its tenant. Without one
// the file goes to the account check at once.
class KRememberedLogin final : public ILoginActionObserver {
public:
    // The account as the configuration remembers it: a failed login forgets the account's name,
    // and a second try needs it.
    explicit KRememberedLogin(QString path)
        : m_path(std::move(path)), m_user(g_pUserInfo->m_strUserName), m_remembered(g_strRememberPass.toInt() == 1)
    {
    }
    ~KRememberedLogin() override
    {
        if (m_listening)
            stopLogin(this);
    }

    void start()
    {
        const QString user = m_user;
        QString password;
        const bool remembered = m_remembered && !user.isEmpty()
                                && KPasswordStore::instance()->read(user, &password) == KPasswordStore::Result::Ok
                                && !password.isEmpty();
        if (remembered) {
            m_listening = true;
            if (startLogin(this, user, password))
                return;
            m_listening = false;
        }
        checkAndOpenKCE5File(m_path);
    }

    void onLoginStatus(int nStatus, int) override
    {
        if (!m_listening)
            return;
        m_listening = false;
        stopLogin(this);
        if (nStatus != 1)
            writeLog(QStringLiteral("KMXMain: the remembered account could not log in"));
        // A failed login goes on as well: the account check decides.
        checkAndOpenKCE5File(m_path);
    }

private:
    QString m_path;
    QString m_user;
    bool m_remembered = false;
    bool m_listening = false;
};

// The pricing program's file could not be opened because the service gave no reference data:
// the box says so, naming the file, the address and the reason, with 重试 (the remembered login
// and the file's open again) and 关闭 (the program ends: this start has nothing else to show).
void showFileNotOpened(KRememberedLogin *start, const QString &path, const QString &address, const QString &reason,
                       bool answered)
{
    auto *box = new KMXBrokenNetWidget;
    box->setObjectName(QStringLiteral("serviceAwayBox"));
    box->setTitle(answered ? QStringLiteral("科尔万造价罗盘") : QStringLiteral("断网通知"));
    // What failed, why, the file and where the service was asked, a row each; a row wider than
    // the box is shortened in its middle, the whole text in its tip.
    box->setTextPos(30, 10);
    const int room = box->m_textFrame->width() - 2 * 30;
    box->setTextList({answered ? QStringLiteral("科尔万指标服务出错") : QStringLiteral("无法连接科尔万指标服务"), reason});
    const QString fileRow = QStringLiteral("%1 没有打开").arg(QFileInfo(path).fileName());
    const QString addressRow = QStringLiteral("地址：") + address;
    int y = 70;
    for (const QString &row : {fileRow, addressRow}) {
        auto *label = new QLabel(box->m_textFrame);
        label->setObjectName(QStringLiteral("warnLabel"));
        label->setStyleSheet(QStringLiteral("QLabel{font: 9pt; color: rgb(89, 89, 89);font-family:微软雅黑;}"));
        label->ensurePolished();
        label->setText(label->fontMetrics().elidedText(row, Qt::ElideMiddle, room));
        label->setToolTip(row == fileRow ? QDir::toNativeSeparators(path) : address);
        label->adjustSize();
        label->move(30, y);
        y += 24;
    }
    box->setButtonCount(2);
    box->setButtonPos(50, 128);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/tryagain.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/tryagain-hover.png);}"));
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/closepro.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/closepro-hover.png);}"));
    box->m_firstBtn->setFixedSize(107, 35);
    box->m_secondBtn->setFixedSize(107, 35);
    // Each answer after the box has gone. The cross closes the program as 关闭 does: a box
    // gone with nothing behind it would leave the program running unseen.
    QObject::connect(box->m_firstBtn, &QPushButton::clicked, qApp, [start] {
        QTimer::singleShot(0, qApp, [start] {
            // What the start asked of the service before the file failed it as well.
            loadPricingReferenceData();
            start->start();
        });
    });
    auto close = [] {
        QTimer::singleShot(0, qApp, [] {
            if (g_pNoticeBoard)
                Q_EMIT g_pNoticeBoard->sig_quitApp();
        });
    };
    QObject::connect(box->m_secondBtn, &QPushButton::clicked, qApp, close);
    QObject::connect(box->m_popCloseBtn, &QPushButton::clicked, qApp, close);
    const QRect desktop = QApplication::desktop()->geometry();
    box->move((desktop.width() - box->width()) / 2, (desktop.height() - box->height()) / 2);
    runModal(box);
}

// Without a job opener no job thread can run, so a quit request is the final quit.
void quitWithoutOpener(QApplication &app)
{
    QObject::connect(g_pNoticeBoard, &NoticeBoard::sig_quitApp, &app, &QCoreApplication::quit);
}

} // namespace

QWidget *startTaxReformWindow(const QStringList &arguments)
{
    const QList<QWidget *> before = QApplication::topLevelWidgets();
    const QString mode = arguments.value(1).toLower();
    if (mode == QLatin1String("-ygz")) {
        const std::u16string files = ygzFileList(arguments).toStdU16String();
        YGZ::showYGZ(files.c_str());
    } else if (mode == QLatin1String("-rate")) {
        YGZ::showRate(QString());
    } else if (mode == QLatin1String("-form")) {
        YGZ::showFormula(QString());
    } else if (mode == QLatin1String("-w") || mode == QLatin1String("--workbench")) {
        YGZ::showWorkbench(nullptr);
    }
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!before.contains(top) && top->isVisible())
            return top;
    return nullptr;
}

QWidget *startDiffWindow(const QStringList &)
{
    if (!g_pNoticeBoard)
        g_pNoticeBoard = new NoticeBoard;
    // The export groups the results by the comparison model the service sends.
    KActionService *service = KActionService::getInstance();
    service->addCompareModelObserver(KCompareModelManager::getInstance());
    service->loadCompareModel();
    auto *window = new KDiffViewTest(nullptr, true);
    window->show();
    return window;
}

bool parseFactsText(const QString &facts, KFromOtherAppArgument *record)
{
    const QStringList items = facts.split(QStringLiteral("|@|"));
    if (items.size() < 4)
        return false;
    if (items.at(0).contains(QLatin1String("BuildArea:")))
        record->m_dBuildArea = itemValue(items.at(0)).toDouble();
    if (items.at(1).contains(QLatin1String("ProjType:"))) {
        const QString value = itemValue(items.at(1));
        if (value.contains(QLatin1String("|#|"))) {
            const QStringList levels = value.split(QStringLiteral("|#|"));
            record->m_strProjType = levels.at(0);
            if (levels.size() > 1)
                record->m_strProjTypeLevel2 = levels.at(1);
        }
    }
    if (items.at(2).contains(QLatin1String("StructType:")))
        record->m_strStructType = itemValue(items.at(2));
    if (items.at(3).contains(QLatin1String("KCECategory:")))
        record->m_strKCECategory = itemValue(items.at(3));
    return true;
}

QStringList factsLogLines(const KFromOtherAppArgument &record)
{
    return {QString::number(record.m_dBuildArea, 'g', QLocale::FloatingPointShortest), record.m_strProjType,
            record.m_strProjTypeLevel2, record.m_strStructType, record.m_strKCECategory};
}

void takePricingArguments(const QStringList &arguments, KFromOtherAppArgument *record)
{
    record->m_strAppType = arguments.value(1);
    record->m_strFilePath = arguments.value(2);
    record->m_strExtra1 = arguments.value(3);
    record->m_strExtra2 = arguments.value(4);
    if (parseFactsText(arguments.value(5), record)) {
        g_strLogPathFileName = kglobal::programLogFile();
        writeTxtFile(g_strLogPathFileName, factsLogLines(*record));
    }
}

QByteArray handOverPayload(const QStringList &arguments)
{
    QJsonObject object;
    object.insert(QStringLiteral("argc"), arguments.size());
    for (int i = 0; i < arguments.size(); ++i)
        object.insert(QString::number(i), arguments.at(i));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + ' ';
}

bool handOverToRunningInstance(const QStringList &arguments)
{
    const kwin::HWND window = kwin::findWindow(KMXMain::handOverWindowTitle());
    if (!window)
        return false;
    return kwin::sendCopyData(window, 0, 10, handOverPayload(arguments)).delivered();
}

bool isInLauncherFolder()
{
    QString registered = kreg::value(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Bexmoor\\KPH"), QStringLiteral("Path")).toString();
    registered.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString folder = g_strAppPath;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder.contains(registered);
}

QString ygzFileList(const QStringList &arguments)
{
    QStringList files;
    for (int i = 2; i < arguments.size(); ++i) {
        const QFileInfo info(arguments.at(i));
        if (info.exists()) {
            files << info.absoluteFilePath();
            continue;
        }
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("造价罗盘"),
                                    QStringLiteral("输入文件 %1 不存在").arg(arguments.at(i)), QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        runModal(box);
        if (box->isVisible())
            box->close();
    }
    return files.join(QLatin1Char('|'));
}

const ModeEntry *findMode(const QString &argument1)
{
    const QString lowered = argument1.toLower();
    for (const ModeEntry &entry : kModes) {
        if (lowered == QLatin1String(entry.switchText)
            || (entry.otherSwitchText && lowered == QLatin1String(entry.otherSwitchText)))
            return &entry;
    }
    return nullptr;
}

StartRoute routeOf(const QString &argument1)
{
    if (argument1 == QLatin1String("KCE"))
        return StartRoute::Pricing;
    if (argument1 == QLatin1String("KRB") || argument1 == QLatin1String("KVQ"))
        return StartRoute::Quantity;
    return StartRoute::Normal;
}

QStringList localArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << kgbk::decode(QByteArray(argv[i]));
    return arguments;
}

int startNormal(QApplication &app)
{
    // A later hand-over by the launcher may still open the pop-up flow.
    kpopup::registerPopupPricingWindow();
    g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
    DeleteTempDir(kWorkFolder);
    makeNoticeBoard(app);
    ReadConfigFile::getInstance()->applyWebSettings();
    g_strMac = getMac();
    doUserBehavior(isInLauncherFolder() ? QStringLiteral("KPH") : QStringLiteral("KmxBoot"), QString());
    loadCompareModel();
    installExtractorMessageFilter();
    if (!createJobOpener(&app, true))
        quitWithoutOpener(app);

    auto login = std::make_unique<KMXUserLoadWidget>();
    // Automatic login needs the remembered password; without it the form shows.
    if (g_strAutoLoad.toInt() == 1 && !login->m_passwordEdit->isShowingHint())
        login->slot_loadClicked();
    const QRect desktop = QApplication::desktop()->geometry();
    login->move((desktop.width() - login->width()) / 2, (desktop.height() - login->height()) / 2);
    login->show();
    // Closing the login window without a main window ends the program.
    QObject::connect(login.get(), &QDialog::finished, &app, [&app] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<KMXMain *>(widget))
                return;
        }
        app.quit();
    });

    auto *ad = new KAdWindow(false);
    ad->start();

    const int result = app.exec();
    freeActionService();
    login.reset();
    // The main window a login made is kept when closed: it goes while the application lives, or
    // its pages' network managers would run their threads on under the static destructors.
    QList<QPointer<KMXMain>> mainWindows;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<KMXMain *>(widget))
            mainWindows << main;
    for (const QPointer<KMXMain> &main : qAsConst(mainWindows))
        delete main.data();
    return result;
}

int startBesidePricingProgram(QApplication &app, const QStringList &arguments)
{
    takePricingArguments(arguments, g_pFromOtherAppArg);
    kpopup::registerPopupPricingWindow();
    DeleteTempDir(kWorkFolder);
    makeNoticeBoard(app);
    ReadConfigFile::getInstance();
    installExtractorMessageFilter();
    g_strMac = getMac();
    doUserBehavior(QStringLiteral("C_KCE5_Start"), QString());
    loadPricingReferenceData();
    // Everything this start shows comes through the opener.
    if (!createJobOpener(&app, false))
        return 2;
    auto window = std::make_unique<KMXMain>();
    window->hide();
    KRememberedLogin remembered(g_pFromOtherAppArg->m_strFilePath);
    if (KOpenProjFile *opener = KOpenProjFile::instance())
        QObject::connect(opener, &KOpenProjFile::sig_handedOverFileNotOpened, &app,
                         [&remembered](const QString &path, const QString &address, const QString &reason, bool answered) {
                             // After the reply's handler: a modal box must not run inside it.
                             QTimer::singleShot(0, qApp, [&remembered, path, address, reason, answered] {
                                 showFileNotOpened(&remembered, path, address, reason, answered);
                             });
                         });
    remembered.start();
    setQ5KMXCost();
    setQ5KMXStructor();
    const int result = app.exec();
    freeActionService();
    window.reset();
    // The pricing window may still be open when the tray's 退出 ends the program: it goes while
    // the application lives, with its pages' network managers.
    QList<QPointer<QWidget>> jobWindows;
    for (QWidget *w : sessionJobWindows())
        jobWindows << w;
    for (const QPointer<QWidget> &w : qAsConst(jobWindows))
        delete w.data();
    return result;
}

void makeMessageCentre(QApplication &app) { makeNoticeBoard(app); }
void installReportReceiver() { installExtractorMessageFilter(); }

// Trace lines of the program's parts go to the program log; the console keeps what a user or an
// administrator must see. A message that quotes an address (a browser that could not be started,
// a failed request) never shows the secrets its query may carry.
void routeMessages(QtMsgType type, const QMessageLogContext &, const QString &raw)
{
    const QString text = ksecret::mask(raw);
    if (type == QtDebugMsg || type == QtInfoMsg) {
        // The switch modes and the prologue run before a start names the log: their lines go
        // to the program's log file all the same, without naming it for the rest of the program.
        if (g_strLogPathFileName.isEmpty())
            writeTxtFile(kglobal::programLogFile(),
                         {QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz ")) + text});
        else
            writeLog(text);
        return;
    }
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (type == QtFatalMsg)
        std::abort();
}

int runMain(int argc, char **argv)
{
    qInstallMessageHandler(&routeMessages);
    QApplication app(argc, argv);
    // One click is one step on every road: a double-click's second press goes to no button.
    takeDoubleClicksAsOneClick(&app);
    ktb::installQtTranslator(app);
    ktb::showFileDialogsInTheProgramLocale(app);
    // No application display name: the platform would add it to every window's title, so that
    // each read its own title and then the product's. A window without a title of its own takes
    // the program's name.
    initResources();
    // Every window without an icon of its own, the tray's included, shows the product's.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/Resources/kmxbig.ico")));
    // Quitting is decided by the close chain, not by the last window closing.
    app.setQuitOnLastWindowClosed(false);
    getPathOrFileName();
    ReadConfigFile::getInstance();

    const QStringList arguments = app.arguments();
    if (arguments.size() >= 2) {
        if (const ModeEntry *mode = findMode(arguments.at(1))) {
            if (!mode->run)
                return notBuilt(arguments.at(1).toLower(), mode->library);
            return mode->run(app, arguments);
        }
    }

    g_strLogPathFileName = kglobal::programLogFile();
    getPathOrFileName();
    if (existProcess()) {
        handOverToRunningInstance(arguments);
        return 0;
    }
    startNetworkDetect();
    g_strVersion = getVersion();

    const QStringList local = localArguments(argc, argv);
    switch (routeOf(local.value(1))) {
    case StartRoute::Pricing:
        return startBesidePricingProgram(app, local);
    case StartRoute::Quantity:
        return startFromQuantityProgram(app, local);
    case StartRoute::Normal:
        break;
    }
    return startNormal(app);
}

} // namespace kshell
