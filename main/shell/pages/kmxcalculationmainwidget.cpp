#include "kmxcalculationmainwidget.h"

#include "kflowwindows.h"
#include "kmxclicklabel.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QUrl>
#include <QVBoxLayout>

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initPageResourceData()
{
    Q_INIT_RESOURCE(kmxpages);
}

namespace {

const QString kFileFilter = QStringLiteral("*.KCE4 *.KHN4 *.KFJ4 *.KCE5");

const char kPageStyle[] =
    "QFrame#m_titleFrame{border-image: url(:/images/Resources/bg-new.jpg);}"
    "QLabel#m_valuationCLabel{border-image: url(:/images/Resources/valuation.png);}"
    "QLabel#m_valuationCLabel:hover{border-image: url(:/images/Resources/valuation-select.png);}"
    "KMXClickLabel#m_calculationCLabel{border-image: url(:/images/Resources/calculate.png);}"
    "KMXClickLabel#m_calculationCLabel:hover{border-image: url(:/images/Resources/calculate-select.png);}"
    "KMXClickLabel#m_steelCLabel{border-image: url(:/images/Resources/steel.png);}"
    "KMXClickLabel#m_steelCLabel:hover{border-image: url(:/images/Resources/stell-select.png);}"
    "KMXClickLabel#m_rationCLabel{border-image: url(:/images/Resources/hxdb-dlg.png);}"
    "KMXClickLabel#m_rationCLabel:hover{border-image: url(:/images/Resources/hxdb-dlg-hover.png);}"
    "KMXClickLabel#m_ygzLabel{border-image: url(:/images/Resources/ygz.png);}"
    "KMXClickLabel#m_ygzLabel:hover{border-image: url(:/images/Resources/ygz-select.png);}"
    "QWidget#mainwidget{background-color: rgb(238, 238, 238);}";

KMXClickLabel *entry(QFrame *frame, const char *name)
{
    auto *label = new KMXClickLabel(frame);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(130, 160);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

bool startedBy(const char *kind)
{
    return g_pFromOtherAppArg->m_strAppType.compare(QLatin1String(kind), Qt::CaseInsensitive) == 0;
}

} // namespace

KMXCalculationMainwidget::KMXCalculationMainwidget(QWidget *parent) : QWidget(parent)
{
    kshell::initResources();
    static std::once_flag once;
    std::call_once(once, initPageResourceData);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    m_titleFrame = new QFrame(this);
    m_titleFrame->setObjectName(QStringLiteral("m_titleFrame"));
    m_titleFrame->setFixedSize(990, 564);
    m_valuationCLabel = entry(m_titleFrame, "m_valuationCLabel");
    m_calculationCLabel = entry(m_titleFrame, "m_calculationCLabel");
    m_steelCLabel = entry(m_titleFrame, "m_steelCLabel");
    m_rationCLabel = entry(m_titleFrame, "m_rationCLabel");
    m_ygzLabel = entry(m_titleFrame, "m_ygzLabel");

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_titleFrame);
    auto *row = new QHBoxLayout(m_titleFrame);
    row->setContentsMargins(0, 20, 90, 100);
    row->setSpacing(0);
    row->addSpacing(76);
    row->addWidget(m_valuationCLabel);
    for (KMXClickLabel *label : {m_calculationCLabel, m_steelCLabel, m_rationCLabel, m_ygzLabel}) {
        row->addSpacing(47);
        row->addWidget(label);
    }
    row->addStretch();
    m_titleFrame->setStyleSheet(QLatin1String(kPageStyle));

    connect(m_valuationCLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXCalculationMainwidget::slot_openValuation);
    connect(m_calculationCLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXCalculationMainwidget::slot_openCalculation);
    connect(m_steelCLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXCalculationMainwidget::slot_openSteel);
    connect(m_rationCLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXCalculationMainwidget::slot_openRation);
    connect(m_ygzLabel, QOverload<>::of(&KMXClickLabel::sig_clicked), this, &KMXCalculationMainwidget::slot_openYGZ);
    if (NoticeBoard *board = g_pNoticeBoard) {
        connect(this, &KMXCalculationMainwidget::sig_openKCE5File, board, QOverload<int>::of(&NoticeBoard::slot_OpenKCE5File));
        connect(this, &KMXCalculationMainwidget::sig_openKVQFile, board, &NoticeBoard::slot_OpenKVQFile);
        connect(this, &KMXCalculationMainwidget::sig_openKRBFile, board, &NoticeBoard::slot_OpenKRBFile);
        connect(board, &NoticeBoard::sig_openKVQFileOk, this, &KMXCalculationMainwidget::slot_openCaluaWidget);
        connect(board, &NoticeBoard::sig_openKRBFileOk, this, &KMXCalculationMainwidget::slot_openSteelWidget);
        connect(board, &NoticeBoard::sig_openKCE5FileOk, this, &KMXCalculationMainwidget::slot_openValuationWidget);
        connect(board, &NoticeBoard::sig_popOpenActionError, this, &KMXCalculationMainwidget::slot_popOpenActionError);
        connect(board, &NoticeBoard::sig_updateWeb, this, &KMXCalculationMainwidget::slot_firstWebChanged);
        connect(board, &NoticeBoard::sig_quitLogin, this, &KMXCalculationMainwidget::slot_quitLogin);
        connect(board, &NoticeBoard::sig_openLoadDlg, this, &KMXCalculationMainwidget::slot_openLoadDlg);
        connect(this, &KMXCalculationMainwidget::sig_openCompare, board, &NoticeBoard::sig_openCompare);
        connect(board, &NoticeBoard::sig_openCompareFileOk, this, &KMXCalculationMainwidget::slot_openCompareFileOk);
    }
    setObjectName(QStringLiteral("mainwidget"));
}

KMXCalculationMainwidget::~KMXCalculationMainwidget() = default;

void KMXCalculationMainwidget::slot_openValuation()
{
    doUserBehavior(QStringLiteral("openkcefile"), QString());
    if (isLoginSuccess())
        Q_EMIT sig_openKCE5File(0);
    else
        slot_openLoadDlg();
}

void KMXCalculationMainwidget::slot_openCalculation()
{
    doUserBehavior(QStringLiteral("openkvqfile"), QString());
    if (isLoginSuccess())
        Q_EMIT sig_openKVQFile(1);
    else
        slot_openLoadDlg();
}

void KMXCalculationMainwidget::slot_openSteel()
{
    doUserBehavior(QStringLiteral("openkrbfile"), QString());
    if (isLoginSuccess())
        Q_EMIT sig_openKRBFile(2);
    else
        slot_openLoadDlg();
}

QStringList KMXCalculationMainwidget::askForFiles(const QString &folder)
{
    QPointer<QFileDialog> dialog = new QFileDialog(this, QString(), folder, kFileFilter);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The products' suffixes come in any letter case.
    dialog->setFilter(dialog->filter() & ~QDir::CaseSensitive);
    const int answer = kshell::runModal(dialog);
    const QStringList files = dialog && answer == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    delete dialog;
    return files;
}

void KMXCalculationMainwidget::slot_openRation()
{
    doUserBehavior(QStringLiteral("diff_start"), QString());
    const QStringList files = askForFiles(QString());
    if (files.isEmpty())
        return;
    if (QWidget *window = kshell::createFlowWindow(kshell::FlowKind::Comparison, files))
        window->show();
}

void KMXCalculationMainwidget::slot_openYGZ()
{
    doUserBehavior(QStringLiteral("openYGZ"), QString());
    ReadConfigFile *config = ReadConfigFile::getInstance();
    const QString stored = config->ygzPath();
    const QStringList files = askForFiles(stored);
    if (files.isEmpty())
        return;
    const QString first = files.first();
    const QString folder = first.left(first.lastIndexOf(QLatin1Char('/')));
    if (folder.compare(stored, Qt::CaseInsensitive) != 0)
        config->setYGZPath(folder);
    if (QWidget *window = kshell::createFlowWindow(kshell::FlowKind::TaxReform, {files.join(QLatin1Char('|'))})) {
        // A window whose files cannot be converted sends the user back to choosing them.
        if (window->metaObject()->indexOfSignal("sig_chooseFilesAgain()") >= 0)
            connect(window, SIGNAL(sig_chooseFilesAgain()), this, SLOT(slot_openYGZ()), Qt::QueuedConnection);
        window->show();
        return;
    }
    // The conversion library is not part of this build: the user hears what is missing.
    if (!kshell::isFlowWindowRegistered(kshell::FlowKind::TaxReform))
        kshell::showMessage(this, QStringLiteral("科尔万造价罗盘"),
                            {QStringLiteral("营改增转换组件尚未安装"), QStringLiteral("暂时无法转换所选的工程文件")});
}

void KMXCalculationMainwidget::slot_openValuationWidget(const QString strUUID)
{
    const kshell::FlowKind kind = g_pFromOtherAppArg->m_strAppType == QLatin1String("KCE") ? kshell::FlowKind::PopupPricing
                                                                                             : kshell::FlowKind::Pricing;
    if (QWidget *window = kshell::createFlowWindow(kind, {strUUID}))
        window->show();
}

void KMXCalculationMainwidget::slot_openCaluaWidget(const QString strUUID)
{
    QWidget *window = kshell::createFlowWindow(kshell::FlowKind::CivilWorks, {strUUID});
    if (!window)
        return;
    if (startedBy("KVQ"))
        kshell::showFlowWindow(window);
    else
        window->show();
}

void KMXCalculationMainwidget::slot_openSteelWidget(const QString strUUID)
{
    QWidget *window = kshell::createFlowWindow(kshell::FlowKind::Rebar, {strUUID});
    if (!window)
        return;
    if (startedBy("KRB"))
        kshell::showFlowWindow(window);
    else
        window->show();
}

QPoint KMXCalculationMainwidget::centreOf() const
{
    const QPoint global = mapToGlobal(pos());
    return QPoint(global.x() + width() / 2, global.y() + height() / 2);
}

void KMXCalculationMainwidget::slot_openLoadDlg()
{
    QWidget *login = kshell::createLoginWindow();
    if (!login)
        return;
    const QPoint centre = centreOf();
    login->move(centre.x() - 163, centre.y() - 156);
    kshell::runModal(login);
}

void KMXCalculationMainwidget::slot_popOpenActionError(int type)
{
    if (type < 14 || type > 16)
        return;
    if (g_pNoticeBoard)
        disconnect(g_pNoticeBoard, &NoticeBoard::sig_popOpenActionError, this, &KMXCalculationMainwidget::slot_popOpenActionError);
    if (!m_bErrorNoticeArmed)
        return;
    m_bErrorNoticeArmed = false;
    auto *notice = new KMXBrokenNetWidget;
    notice->setTitle(QStringLiteral("断网通知"));
    // The button is connected to Close by the box itself: it closes the notice.
    notice->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/returnfirst.png);}"
                                                     "QPushButton:hover{border-image:url(:/images/Resources/returnfirst-hover.png);}"));
    notice->m_firstBtn->move(115, 90);
    auto *warn = new QLabel(QStringLiteral("请稍后继续尝试"), notice->m_contentFrame);
    warn->setObjectName(QStringLiteral("warnLabel"));
    warn->setStyleSheet(QStringLiteral("QLabel{font: 8pt; color: rgb(226, 158, 59);font-family:微软雅黑;}"));
    warn->move(123, 135);
    const QPoint centre = centreOf();
    notice->move(centre.x() - 177, centre.y() - 110);
    kshell::runModal(notice);
}

void KMXCalculationMainwidget::slot_openQQ()
{
    // As the title bar's support chat: the messenger's link has no handler here, the web chat serves.
    QSettings ini(kglobal::readableIniFile(g_strConfigFileName), QSettings::IniFormat);
    const QString chat = ini.value(QStringLiteral("Url/SupportWebChatUrl"), g_strZbUrl + QStringLiteral("webchat.html")).toString();
    kshell::openInBrowser(QUrl(chat));
}

void KMXCalculationMainwidget::slot_loginSuccess(bool) {}
void KMXCalculationMainwidget::slot_firstWebChanged() {}
void KMXCalculationMainwidget::slot_updateUrl() {}
void KMXCalculationMainwidget::slot_quitLogin() {}
void KMXCalculationMainwidget::slot_openCompareFileOk(const QString &, const QString &, const QString &, int) {}
