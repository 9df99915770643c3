#include "kmxiderawidget.h"

#include "kmxcontactinfo.h"
#include "kmxfeedbacktextbox.h"
#include "settings/kshellweb.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QStackedLayout>
#include <QUrl>
#include <QUuid>
#include <QVBoxLayout>

namespace {

const QString kFont10 = QStringLiteral("QLabel{font: 10pt;font-family:微软雅黑;}");
// A reply larger than this is no answer of the table-writing action.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

QFrame *whitePage()
{
    auto *page = new QFrame;
    page->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    return page;
}

QLabel *placed(QWidget *parent, const QString &style, int x, int y)
{
    auto *label = new QLabel(parent);
    label->setStyleSheet(style);
    label->move(x, y);
    return label;
}

QPushButton *imageButton(const QString &normal, const QString &hover)
{
    auto *button = new QPushButton;
    button->setFixedSize(72, 28);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton{ border-image:url(:/images/Resources/%1);}"
                                         "QPushButton:hover{border-image:url(:/images/Resources/%2)}"
                                         "QPushButton:pressed{border-image:url(:/images/Resources/%2)}")
                              .arg(normal, hover));
    return button;
}

void writeFeedbackLog(const QStringList &lines)
{
    writeTxtFile(g_strLogPathFileName, lines);
}

} // namespace

namespace kshell {

FeedbackOutcome feedbackOutcome(int status, bool networkError, const QByteArray &body)
{
    if (networkError || status != 200)
        return FeedbackOutcome::Failure;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return FeedbackOutcome::Failure;
    const QJsonValue result = document.object().value(QStringLiteral("Result"));
    return result.isString() && result.toString() == QLatin1String("success") ? FeedbackOutcome::Success : FeedbackOutcome::Failure;
}

QByteArray feedbackBody(const QString &message, const QString &contact, const QString &tenantId, const QString &recordId)
{
    // changeHttpCode gives the inside of a JSON string, so the record is written as text.
    const QString json = QStringLiteral("{\"TableName\":\"tb_kmxFeedback\",\"Data\":[{\"contactway\":\"%1\",\"content\":\"%2\","
                                        "\"tenantid\":\"%3\",\"kmxFeedbackid\":\"%4\"}]}")
                             .arg(changeHttpCode(contact), changeHttpCode(message), changeHttpCode(tenantId), changeHttpCode(recordId));
    return formBody({{QStringLiteral("UpdateContent"), json}});
}

bool isEmptyFeedback(const QString &message)
{
    return message.trimmed().isEmpty() || message == widget::promptText();
}

} // namespace kshell

KMXFeedbackForm::KMXFeedbackForm(QWidget *parent) : QWidget(parent)
{
    kshell::initAboutResources();

    // Page 0: the message and the contact.
    QFrame *input = whitePage();
    auto *inputLayout = new QVBoxLayout(input);
    inputLayout->setContentsMargins(10, 10, 10, 10);
    auto *heading = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("反馈内容"));
    title->setStyleSheet(QStringLiteral(" font: 10pt; font-family:微软雅黑;"));
    auto *required = new QLabel(QStringLiteral("(必填)"));
    required->setObjectName(QStringLiteral("sulabel"));
    required->setStyleSheet(QStringLiteral("QLabel#sulabel{color:rgb(255,0,0);font: 10pt; font-family:微软雅黑;}"));
    heading->addWidget(title);
    heading->addSpacing(0);
    heading->addWidget(required);
    heading->addStretch();
    inputLayout->addLayout(heading);
    m_ideaWidget = new widget(input);
    inputLayout->addWidget(m_ideaWidget);
    auto *contactTitle = new QLabel(QStringLiteral("联系方式"));
    contactTitle->setStyleSheet(kFont10);
    inputLayout->addWidget(contactTitle);
    m_contactEdit = new QLineEdit;
    m_contactEdit->setStyleSheet(QStringLiteral("QLineEdit{font: 10pt;font-family:微软雅黑;}"));
    m_contactEdit->setPlaceholderText(QStringLiteral("请留下您的QQ或邮箱，以便我们及时回复您"));
    m_contactEdit->setFixedHeight(27);
    inputLayout->addWidget(m_contactEdit);
    m_submitBtn = imageButton(QStringLiteral("commitFk.png"), QStringLiteral("commitFk_over.png"));
    m_cancelBtn = imageButton(QStringLiteral("quxiao.png"), QStringLiteral("quxiao_over.png"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_submitBtn);
    buttons->addWidget(m_cancelBtn);
    inputLayout->addLayout(buttons);
    m_warningLabel = new QLabel(QStringLiteral("反馈内容不能为空"), input);
    m_warningLabel->move(15, 222);
    m_warningLabel->setFixedWidth(140);
    m_warningLabel->setStyleSheet(QStringLiteral("QLabel{color:rgb(255,0,0);font: 10pt;font-family:微软雅黑;}"));
    m_warningLabel->hide();

    // Page 1: waiting.
    QFrame *waiting = whitePage();
    QLabel *waitText = placed(waiting, QStringLiteral("QLabel{font: 12pt;font-family:微软雅黑;}"), 164, 72);
    waitText->setText(QStringLiteral("正在提交，请稍候..."));
    waitText->adjustSize();
    QLabel *animation = placed(waiting, QString(), 120, 62);
    auto *movie = new QMovie(QStringLiteral(":/images/Resources/commiting.gif"), QByteArray(), animation);
    animation->setMovie(movie);
    animation->setFixedSize(32, 32);
    movie->start();

    // Page 2: the result.
    QFrame *result = whitePage();
    m_resultIcon = placed(result, QStringLiteral("QLabel{border-image:url(:/images/Resources/power.png);}"), 83, 63);
    m_resultIcon->setFixedSize(32, 32);
    m_resultTitle = placed(result, QStringLiteral("QLabel{font: 12pt;font-family:微软雅黑;}"), 130, 66);
    m_resultLine1 = placed(result, kFont10, 130, 108);
    m_resultLine2 = placed(result, kFont10, 130, 125);

    m_pageLayout = new QStackedLayout(this);
    m_pageLayout->setContentsMargins(0, 0, 0, 0);
    m_pageLayout->addWidget(input);
    m_pageLayout->addWidget(waiting);
    m_pageLayout->addWidget(result);

    connect(m_cancelBtn, &QPushButton::clicked, this, &KMXFeedbackForm::sig_cancel);
    connect(m_submitBtn, &QPushButton::clicked, this, &KMXFeedbackForm::slot_submit);
    connect(m_contactEdit, &QLineEdit::textEdited, this, &KMXFeedbackForm::slot_textEdit);
    connect(m_ideaWidget, &widget::sig_getFouse, this, &KMXFeedbackForm::slot_hideWarningTitle);
}

KMXFeedbackForm::~KMXFeedbackForm()
{
    // A reply still running must not reach the form while it is being taken apart.
    if (m_reply)
        m_reply->disconnect(this);
    delete m_network;
}

int KMXFeedbackForm::currentPage() const
{
    return m_pageLayout->currentIndex();
}

void KMXFeedbackForm::slot_submit()
{
    const QString message = m_ideaWidget->toPlainText();
    writeFeedbackLog({QStringLiteral("m_ideaWidget->toPlainText ") + message});
    if (kshell::isEmptyFeedback(message)) {
        m_ideaWidget->setFocus();
        m_warningLabel->show();
        return;
    }
    if (isSubmitting())
        return;
    m_warningLabel->hide();
    m_pageLayout->setCurrentIndex(1);

    const QString tenant = g_pUserInfo->m_strAccessToken.isEmpty() ? QString() : g_pUserInfo->m_strTenantId;
    const QByteArray body = kshell::feedbackBody(message, m_contactEdit->text(), tenant, QUuid::createUuid().toString());
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    const QUrl url(g_strServerUrl + QStringLiteral("api/write-table!write.do?"), QUrl::TolerantMode);
    QNetworkRequest request = kshell::formRequest(url);
    // A logged-in user's feedback names the account, so it goes with the account's credential.
    if (!tenant.isEmpty())
        kglobal::addBearer(request);
    m_reply = m_network->post(request, body);
    connect(m_reply, &QNetworkReply::finished, this, &KMXFeedbackForm::slot_Result);
}

void KMXFeedbackForm::slot_Result()
{
    writeFeedbackLog({QStringLiteral("ideraWidget slot_Result")});
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply || reply != m_reply)
        return;
    reply->deleteLater();
    m_reply.clear();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool networkError = reply->error() != QNetworkReply::NoError;
    const QByteArray body = networkError ? QByteArray() : reply->read(kMaxReplyBytes);
    Q_EMIT sig_replyRead(status, networkError, body);
    // Every ending shows its texts: a network error or another status is a failure too.
    showResult(kshell::feedbackOutcome(status, networkError, body) == kshell::FeedbackOutcome::Success);
}

void KMXFeedbackForm::showResult(bool success)
{
    writeFeedbackLog({QStringLiteral("ideraWidget slot_Result"), QStringLiteral("QByteArray sReply ok"), QString::number(success ? 1 : 0)});
    if (success) {
        m_resultIcon->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/images/Resources/commitSuccess.png);}"));
        m_resultTitle->setText(QStringLiteral("提交成功"));
        m_resultLine1->setText(QStringLiteral("我们将在第一时间对您的反馈进行回复,"));
        m_resultLine2->setText(QStringLiteral("感谢您对科尔万造价罗盘的支持"));
    } else {
        m_resultIcon->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/images/Resources/commitFailure.png);}"));
        m_resultTitle->setText(QStringLiteral("提交失败"));
        m_resultLine1->setText(QStringLiteral("请您联系造价罗盘客服qq:") + KMXContactInfo::read().supportAccount + QStringLiteral("直接交流"));
        m_resultLine2->clear();
    }
    for (QLabel *label : {m_resultTitle, m_resultLine1, m_resultLine2})
        label->adjustSize();
    m_pageLayout->setCurrentIndex(2);
    Q_EMIT sig_resultShown(success);
}

void KMXFeedbackForm::slot_textEdit(const QString &)
{
    m_warningLabel->hide();
}

void KMXFeedbackForm::slot_hideWarningTitle()
{
    m_warningLabel->hide();
}

KMXIderaWidget::KMXIderaWidget(QWidget *parent) : KYJBaseWindow(parent)
{
    setFixedSize(483, 311);
    setTitleBarHeight(32);
    setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));
    hideMinButton();
    setMaxButtonVisible(false);
    setSetButtonVisible(false);
    setTitle(QStringLiteral("意见反馈"));

    m_form = new KMXFeedbackForm;
    m_ideaWidget = m_form->m_ideaWidget;
    m_contactEdit = m_form->m_contactEdit;
    m_submitBtn = m_form->m_submitBtn;
    m_cancelBtn = m_form->m_cancelBtn;
    m_pageLayout = m_form->m_pageLayout;
    m_resultIcon = m_form->m_resultIcon;
    m_resultTitle = m_form->m_resultTitle;
    m_resultLine1 = m_form->m_resultLine1;
    m_resultLine2 = m_form->m_resultLine2;
    m_warningLabel = m_form->m_warningLabel;
    auto *layout = new QVBoxLayout;
    layout->addWidget(m_form);
    setCentralLayout(layout);

    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);
    connect(m_form, &KMXFeedbackForm::sig_cancel, this, &QWidget::close);
}

KMXIderaWidget::~KMXIderaWidget() = default;

void KMXIderaWidget::slot_submit() { m_form->slot_submit(); }
void KMXIderaWidget::slot_Result() { m_form->slot_Result(); }
void KMXIderaWidget::slot_textEdit(const QString &text) { m_form->slot_textEdit(text); }
void KMXIderaWidget::slot_hideWarningTitle() { m_form->slot_hideWarningTitle(); }
