#include "kmxygzmainwidget.h"

#include "kmxmain.h"
#include "kshellwindows.h"
#include "pages/kflowwindows.h"
#include "widgets/kmxbrokennetwidget.h"

#include "service/kreferencedata.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <algorithm>
#include <QEvent>
#include <QJsonArray>
#include <QLabel>
#include <QMetaMethod>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Results larger than this are not parsed; the record then carries an empty object.
constexpr int kMaxResultBytes = 16 * 1024 * 1024;
int g_uploadTimeout = 30000;
// Shows the widest result table whole and fits a 1366 x 768 screen below its task bar.
constexpr int kInitialWidth = 1200;
constexpr int kInitialHeight = 720;

// Outlives the windows, so that an upload whose window has closed is still sent and answered.
QNetworkAccessManager *uploadNetwork()
{
    static QPointer<QNetworkAccessManager> network;
    if (!network)
        network = new QNetworkAccessManager(QCoreApplication::instance());
    return network;
}

// What failed, with 重试 and 关闭; true when the user chose 重试.
bool askAfterUploadFailure()
{
    auto *box = new KMXBrokenNetWidget;
    box->setTitle(QStringLiteral("上传失败"));
    box->setTextList({QStringLiteral("请检查网络连接后重试")});
    box->setButtonCount(2);
    box->setButtonPos(51, 98);
    // The box's buttons have no face of their own: without one each is an empty plate.
    box->m_firstBtn->setObjectName(QStringLiteral("retryButton"));
    box->m_firstBtn->setFixedSize(107, 35);
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/tryagain.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/tryagain-hover.png);}"));
    box->m_secondBtn->setFixedSize(107, 35);
    box->m_secondBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/closepro.png);}"
                                                   "QPushButton:hover{border-image:url(:/images/Resources/closepro-hover.png);}"));
    bool retry = false;
    QObject::connect(box->m_firstBtn, &QPushButton::clicked, box, [&retry] { retry = true; });
    // The box deletes itself once closed, which may come before the modal loop returns.
    QPointer<KMXBrokenNetWidget> guard(box);
    kshell::runModal(box);
    delete guard.data();
    return retry;
}

// The record to the service; one the service did not take is said with 重试, which sends it again
// under the login as it is then.
void postRecord(const QByteArray &body)
{
    QNetworkRequest request(QUrl(g_strServerUrl + QStringLiteral("api/ndb!insertZlibObjs.do")));
    // The type the network layer would put (warning on every upload) and the other uploads name.
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
    request.setTransferTimeout(g_uploadTimeout);
    kglobal::addBearer(request);
    QNetworkReply *reply = uploadNetwork()->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply, body] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool failed = reply->error() != QNetworkReply::NoError || status != 200;
        reply->deleteLater();
        // Sent again once this reply's handling has ended, not from within it.
        if (failed && askAfterUploadFailure())
            QMetaObject::invokeMethod(uploadNetwork(), [body] { postRecord(body); }, Qt::QueuedConnection);
    });
}

// The program's message box for what the conversion reports: the first line says what, the rest
// (where the program looked, which files or units) wraps below it.
void showConversionMessage(QWidget *owner, const QString &title, const QStringList &lines)
{
    auto *box = new KMXBrokenNetWidget;
    box->setObjectName(QStringLiteral("KMXYGZMessageBox"));
    box->setTitle(title);
    QString rest = lines.mid(1).join(QLatin1Char('\n'));
    // Paths may break after a separator.
    rest.replace(QLatin1Char('/'), QStringLiteral("/\u200b"));
    box->setTextList({lines.value(0), rest});
    box->setTextPos(20, 16);
    box->m_markLabel->setWordWrap(true);
    box->m_markLabel->setFixedWidth(305);
    box->m_markLabel->adjustSize();
    box->m_secondLabel->setWordWrap(true);
    box->m_secondLabel->setFixedWidth(305);
    box->m_secondLabel->setStyleSheet(QStringLiteral("font: 9pt;"));
    box->m_secondLabel->move(20, box->m_markLabel->geometry().bottom() + 8);
    box->m_secondLabel->adjustSize();
    box->m_firstBtn->setStyleSheet(QStringLiteral("QPushButton{border-image:url(:/images/Resources/confirm-load.png);}"
                                                  "QPushButton:hover{border-image:url(:/images/Resources/confirm-load-hover.png);}"));
    // The box grows with its text, so that the button always sits below it, inside the box.
    const int buttonTop = std::max(120, box->m_secondLabel->geometry().bottom() + 16);
    box->m_firstBtn->move(120, buttonTop);
    const int textHeight = buttonTop + box->m_firstBtn->height() + 16;
    box->m_textFrame->setFixedHeight(textHeight);
    box->m_contentFrame->setFixedHeight(textHeight);
    const QMargins margins = box->m_mainLayout->contentsMargins();
    box->setFixedHeight(margins.top() + box->m_titleBar->height() + textHeight + margins.bottom());
    if (owner && owner->isVisible()) {
        const QPoint at = owner->mapToGlobal(QPoint(0, 0));
        box->move(at.x() + owner->width() / 2 - box->width() / 2, at.y() + owner->height() / 2 - box->height() / 2);
    }
    QPointer<KMXBrokenNetWidget> guard(box);
    kshell::runModal(box);
    delete guard.data();
}

} // namespace

KMXYGZMainWidget::KMXYGZMainWidget(QWidget *parent, const QString &files)
    : KMXValuationBaseWidget(parent)
{
    setTitleBarHeight(28);
    // The title bar's text is the window's title too, as the system's task list shows it.
    setTitle(QStringLiteral("科尔万造价罗盘—营改增对比"), 0);
    setWindowTitle(QStringLiteral("科尔万造价罗盘—营改增对比"));
    setSetButtonVisible(false);
    // The result tables are wider than the flow windows' fixed size: the window opens wide enough
    // for the cost summary on a 1366 x 768 screen and may be maximised.
    setMaxButtonVisible(true);
    setMinimumSize(1002, 704);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(initialSize(screen->availableGeometry().size()));

    auto *layout = new QVBoxLayout;
    // The library names a file's province through the area list; a program that has not fetched
    // it yet (no pricing file opened since login) fetches it first, and the view opens the files
    // once it is in.
    const bool needsAreas = g_mapProjCity.isEmpty();
    m_view = new ViewYGZMain(this, needsAreas ? QString() : files, needsAreas);
    m_view->setYGZDelegate(this);
    m_view->setFailureHandler([this](const QString &, const QStringList &lines) {
        showConversionMessage(this, QStringLiteral("营改增对比"), lines);
        // Files that give nothing to convert: back to choosing files, as the box says, where the
        // opener can ask for them; otherwise the window stays with the reason on its page.
        if (m_view && m_view->filesUnreadable() && isSignalConnected(QMetaMethod::fromSignal(&KMXYGZMainWidget::sig_chooseFilesAgain))) {
            Q_EMIT sig_chooseFilesAgain();
            close();
        }
    });
    // 重新选择文件 on a stopped page: the opener's file dialog where it listens, else the view's.
    m_view->setChooseFilesHandler([this] {
        if (isSignalConnected(QMetaMethod::fromSignal(&KMXYGZMainWidget::sig_chooseFilesAgain))) {
            Q_EMIT sig_chooseFilesAgain();
            close();
        } else if (m_view) {
            m_view->chooseFilesHere();
        }
    });
    layout->addWidget(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    setContentLayout(layout);

    if (needsAreas) {
        auto *areas = new KGetProjCity(uploadNetwork(), this);
        connect(areas, &KActionBase::finished, this, [this, areas, files](int) {
            areas->deleteLater();
            if (m_view) {
                m_view->openFiles(files);
                m_view->doOpenProgress();
            }
        });
        areas->onStart();
    }

    connect(m_closeBtn, &QPushButton::clicked, this, &KMXYGZMainWidget::onCloseButtonClicked);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (qobject_cast<KMXMain *>(top)) {
            if (m_main)
                m_main->removeEventFilter(this);
            m_main = top;
            top->installEventFilter(this);
        }
    }
}

KMXYGZMainWidget::~KMXYGZMainWidget()
{
    if (m_main)
        m_main->removeEventFilter(this);
    // The view deletes itself when closed; delete it here only while it still exists.
    if (m_view) {
        ViewYGZMain *view = m_view;
        m_view = nullptr;
        view->setYGZDelegate(nullptr);
        delete view;
    }
}

QSize KMXYGZMainWidget::initialSize(const QSize &available)
{
    // Never beyond the screen it opens on, never below the flow windows' size.
    return QSize(kInitialWidth, kInitialHeight).boundedTo(available).expandedTo(QSize(1002, 704));
}

void KMXYGZMainWidget::resizeEvent(QResizeEvent *event)
{
    KMXValuationBaseWidget::resizeEvent(event);
    slot_widgetZoom(isZoomed());
}

void KMXYGZMainWidget::setUploadTimeout(int milliseconds) { g_uploadTimeout = milliseconds; }

int KMXYGZMainWidget::uploadTimeout() { return g_uploadTimeout; }

QByteArray KMXYGZMainWidget::uploadRecord(const QString &json) const
{
    QJsonObject data;
    const QByteArray bytes = json.toUtf8();
    if (bytes.size() <= kMaxResultBytes) {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        if (document.isObject())
            data = document.object();
    }
    QString name;
    QString province;
    double floorArea = 0;
    double yys = 0;
    double zzs = 0;
    QString uuid;
    if (m_view) {
        m_view->getProjectInfo(name, floorArea, province);
        m_view->getUnitAmount(yys, zzs);
        uuid = m_view->getUUID();
    }
    const QJsonObject row{{QStringLiteral("ygzprojectid"), uuid},
                          {QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
                          {QStringLiteral("description"), name},
                          {QStringLiteral("floorarea"), floorArea},
                          {QStringLiteral("province"), province},
                          {QStringLiteral("unitindexyys"), yys},
                          {QStringLiteral("unitindexzzs"), zzs},
                          {QStringLiteral("data"), data}};
    const QJsonObject element{{QStringLiteral("tbname"), QStringLiteral("ygzproject")},
                              {QStringLiteral("data"), QJsonArray{row}}};
    return QJsonDocument(QJsonArray{element}).toJson(QJsonDocument::Compact);
}

void KMXYGZMainWidget::onResultReady(const QString &json)
{
    // The library is still inside its call: send and return at once, the reply comes later.
    postRecord(zipData(uploadRecord(json)));
}

void KMXYGZMainWidget::onCloseButtonClicked()
{
    doUserBehavior(QStringLiteral("closeYGZDialog"), QString());
    close();
}

bool KMXYGZMainWidget::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::Close && object == m_main)
        close();
    return KMXValuationBaseWidget::eventFilter(object, event);
}

void KMXYGZMainWidget::registerFlowWindow()
{
    kshell::registerFlowWindow(kshell::FlowKind::TaxReform, [](const QStringList &files) -> QWidget * {
        return new KMXYGZMainWidget(nullptr, files.value(0));
    });
}
