// The feedback text box and form against the stand-in, the about window with its text windows,
// the contact window, and how the main window and the settings menu open them.
#include "shelltestsupport.h"
#include "ktestsupport.h"

#include "about/kmxaboutme.h"
#include "about/kmxcontactinfo.h"
#include "about/kmxfeedbacktextbox.h"
#include "about/kmxiderawidget.h"
#include "about/kmxtouchwidget.h"
#include "kmxclicklabel.h"
#include "kmxmain.h"
#include "kshellwindows.h"
#include "readconfigfile.h"
#include "settings/kmxsetdialog.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kstandinsignon.h"
#include "kwebservicestandin.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTextCodec>

#include <gtest/gtest.h>

#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace feedback_test {

using Fault = KWebServiceStandin::Fault;

// Catches what the desktop would open.
class OpenCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    // Called by name through the meta-object system: SetUp passes the text "open" to
    // setUrlHandler, so renaming this slot still compiles but leaves urls empty.
    void open(const QUrl &url) { urls << url; }
};

namespace {

// Has to equal the box's own prompt word for word. It is also used as input, because a message
// equal to the prompt counts as no message.
const QString kPrompt = QStringLiteral("欢迎提出您在使用中遇到的问题或宝贵意见");
const QString kFeedbackPath = QStringLiteral("api/write-table!write.do");

// Hands the focus event straight to the widget, so its handler has run when this returns, even if
// the window is not active or shown.
void focus(QWidget *target, bool in)
{
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(target, &event);
}

// Typed key by key, as a keyboard would; characters beyond ASCII come as text of their own.
void typeText(QWidget *target, const QString &text)
{
    // Goes through UTF-16 units: 'a' (0x61) is a plain key click, while '中' or a control character
    // falls outside 0x20 to 0x7e and is sent as an event with an unknown key and the character as
    // its text.
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7f)
            QTest::keyClick(target, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

struct ShellFeedbackUi : ::testing::Test {
    QTemporaryDir dir;
    std::unique_ptr<KWebServiceStandin> standin;
    QString tenant;
    OpenCatcher catcher;
    QStringList modalClasses;
    std::function<void(QWidget *)> driver;

    void SetUp() override
    {
        shelltest::init();
        ReadConfigFile::getInstance();
        ASSERT_TRUE(dir.isValid());
        g_strConfigFileName = dir.path() + QStringLiteral("/config.ini");
        writeFile(g_strConfigFileName, "[Contact]\nSupportAccount=12345\nWebSite=http://site.test/kmx/\n");
        standin = std::make_unique<KWebServiceStandin>();
        QString error;
        ASSERT_TRUE(standin->start(&error)) << qPrintable(error);
        g_strServerUrl = g_strZbUrl = standin->productUrl();
        tenant = standin->demoAccount().profile.value(QStringLiteral("tenantid")).toString();
        g_pUserInfo->m_strTenantId = tenant;
        g_pUserInfo->m_strAccessToken = ksignon::accessToken(*standin);
        ASSERT_FALSE(g_pUserInfo->m_strAccessToken.isEmpty());
        g_pUserInfo->m_bLoginSuccess = true;
        g_pFromOtherAppArg->m_strAppType = QStringLiteral("Whole");
        // No opener of its own: links go on to QDesktopServices, where the handlers set next pass
        // them to the catcher.
        kshell::setUrlOpener({});
        for (const char *scheme : {"http", "https", "kmxchat"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
        kshell::setModalAnswerer([this](QWidget *window) {
            modalClasses << QLatin1String(window->metaObject()->className());
            if (driver)
                driver(window);
            return 0;
        });
        shelltest::takeUsageEvents();
    }

    void TearDown() override
    {
        kshell::setModalAnswerer({});
        kshell::setUrlOpener([](const QUrl &) { return true; });
        for (const char *scheme : {"http", "https", "kmxchat"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        g_pUserInfo->m_strAccessToken.clear();
        g_pUserInfo->m_bLoginSuccess = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (standin)
            standin->stop();
    }

    // Types the message and contact, submits and waits for the result page.
    static bool submit(KMXIderaWidget &form, const QString &message, const QString &contact)
    {
        // The focus-in removes the prompt; without it the text would be typed into the prompt. The
        // focus-out then finds a message and leaves it alone. An empty message would get the
        // prompt back and be refused.
        focus(form.m_ideaWidget, true);
        typeText(form.m_ideaWidget, message);
        focus(form.m_ideaWidget, false);
        typeText(form.m_contactEdit, contact);
        // Made before the click, so that it misses no result. Page 0 takes the input, 1 waits and
        // 2 shows the result.
        QSignalSpy shown(form.form(), &KMXFeedbackForm::sig_resultShown);
        QTest::mouseClick(form.m_submitBtn, Qt::LeftButton);
        EXPECT_EQ(form.m_pageLayout->currentIndex(), 1);
        if (!shown.wait(ktest::kEventWaitMs))
            return false;
        EXPECT_EQ(form.m_pageLayout->currentIndex(), 2);
        // The signal's first argument tells success. False also stands for a time-out, so a caller
        // that expects a failure has to check the texts of the result page as well.
        return shown.first().first().toBool();
    }

    // Reads the first element of Data in the newest post, whose body has the shape {"TableName":
    // ..., "Data": [{...}]}. With no post, or a body of another shape, the object is empty and
    // each key read from it gives an empty string.
    QJsonObject lastRecord() const
    {
        const QList<KWsRecordedRequest> posts = standin->requests(kFeedbackPath);
        if (posts.isEmpty())
            return QJsonObject();
        const QJsonObject document = posts.last().body.json.object();
        return document.value(QStringLiteral("Data")).toArray().first().toObject();
    }
};

} // namespace

TEST_F(ShellFeedbackUi, TextBoxSwapsItsPromptAndReportsEveryChange)
{
    widget box;
    QSignalSpy changes(&box, &widget::sig_getFouse);
    EXPECT_EQ(box.toPlainText(), kPrompt);
    EXPECT_EQ(box.styleSheet(), widget::promptStyle());
    EXPECT_TRUE(box.styleSheet().contains(QStringLiteral("rgb(181, 181, 181)")));

    // Focused and left without typing: prompt out, prompt back, grey again.
    focus(&box, true);
    EXPECT_TRUE(box.toPlainText().isEmpty());
    EXPECT_EQ(box.styleSheet(), widget::typingStyle());
    focus(&box, false);
    // One report for the prompt going out and one for it coming back; the two style changes add
    // none.
    EXPECT_EQ(changes.size(), 2);
    EXPECT_EQ(box.toPlainText(), kPrompt);
    EXPECT_EQ(box.styleSheet(), widget::promptStyle());

    // Blanks stay; the prompt typed by the user goes at the next focus-in.
    focus(&box, true);
    typeText(&box, QStringLiteral("  "));
    focus(&box, false);
    EXPECT_EQ(box.toPlainText(), QStringLiteral("  "));
    EXPECT_EQ(box.styleSheet(), widget::typingStyle());
    box.setPlainText(kPrompt);
    focus(&box, true);
    EXPECT_TRUE(box.toPlainText().isEmpty());
}

// Each row goes through a refused click, the warning with page 0 kept, and the warning gone after
// one more key. In the first row the box holds the prompt, the click is refused, and "q" in the
// contact field hides the warning.
TEST_F(ShellFeedbackUi, EmptyMessageShowsTheWarningUntilEitherFieldIsTyped)
{
    KMXIderaWidget form;
    form.show();
    EXPECT_EQ(form.size(), QSize(483, 311));
    EXPECT_EQ(form.m_titleLabel->text(), QStringLiteral("意见反馈"));
    EXPECT_EQ(form.m_submitBtn->size(), QSize(72, 28));
    EXPECT_EQ(form.m_warningLabel->text(), QStringLiteral("反馈内容不能为空"));
    EXPECT_EQ(form.m_contactEdit->placeholderText(), QStringLiteral("请留下您的QQ或邮箱，以便我们及时回复您"));

    const struct {
        const char *name;
        QString typed; // empty: nothing typed at all
        bool viaContact;
    } rows[] = {
        {"nothing typed, hidden by the contact field", QString(), true},
        {"the prompt itself, hidden by the message box", kPrompt, false},
        {"only blanks", QStringLiteral("   "), false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // An untouched box holds the prompt, so an empty typed stands for that. setPlainText sends
        // no focus event, which keeps the prompt in place.
        form.m_ideaWidget->setPlainText(row.typed.isEmpty() ? kPrompt : row.typed);
        QTest::mouseClick(form.m_submitBtn, Qt::LeftButton);
        EXPECT_TRUE(form.m_warningLabel->isVisible());
        EXPECT_EQ(form.m_pageLayout->currentIndex(), 0);
        if (row.viaContact)
            typeText(form.m_contactEdit, QStringLiteral("q"));
        else
            typeText(form.m_ideaWidget, QStringLiteral("x"));
        EXPECT_FALSE(form.m_warningLabel->isVisible());
        form.m_contactEdit->clear();
    }
    EXPECT_TRUE(standin->requests(kFeedbackPath).isEmpty());
    QTest::mouseClick(form.m_cancelBtn, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ShellFeedbackUi, TheRecordReachesTheServiceExactlyAndSuccessSaysSo)
{
    KMXIderaWidget form;
    form.show();
    // Characters that suffer when an encoding step is left out: &, +, % and = have a meaning in a
    // form body, the straight quotes and the backslash in JSON. Each has to arrive as typed.
    const QString message = QStringLiteral("a&b+c%d \"引号\" \\ 第二行=好");
    ASSERT_TRUE(submit(form, message, QStringLiteral("a&b+c%d")));
    const QJsonObject record = lastRecord();
    EXPECT_EQ(record.value(QStringLiteral("content")).toString(), message);
    EXPECT_EQ(record.value(QStringLiteral("contactway")).toString(), QStringLiteral("a&b+c%d"));
    EXPECT_EQ(record.value(QStringLiteral("tenantid")).toString(), tenant);
    // Within the braces stand 36 characters, a UUID's 32 hexadecimal digits and 4 hyphens.
    // Upper-case digits fail the check.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9a-f-]{36}\\}$")).match(record.value(QStringLiteral("kmxFeedbackid")).toString()).hasMatch());
    const KWsRecordedRequest request = standin->requests(kFeedbackPath).last();
    EXPECT_EQ(request.body.json.object().value(QStringLiteral("TableName")).toString(), QStringLiteral("tb_kmxFeedback"));
    EXPECT_TRUE(request.rawBody.startsWith("UpdateContent="));
    // "UpdateContent=" is 14 characters long, so this looks at the value alone. A raw & there
    // would end the field early and cut the record.
    EXPECT_FALSE(request.rawBody.mid(14).contains('&'));
    // The record names the account, so it goes with the account's credential.
    EXPECT_EQ(request.header("Authorization"), "Bearer " + g_pUserInfo->m_strAccessToken.toLatin1());

    EXPECT_EQ(form.m_resultTitle->text(), QStringLiteral("提交成功"));
    EXPECT_EQ(form.m_resultLine1->text(), QStringLiteral("我们将在第一时间对您的反馈进行回复,"));
    EXPECT_EQ(form.m_resultLine2->text(), QStringLiteral("感谢您对科尔万造价罗盘的支持"));
    EXPECT_TRUE(form.m_resultIcon->styleSheet().contains(QStringLiteral("commitSuccess.png")));

    // Without a login token the record names no tenant.
    g_pUserInfo->m_strAccessToken.clear();
    KMXIderaWidget second;
    second.show();
    ASSERT_TRUE(submit(second, QStringLiteral("再来一条"), QString()));
    // m_strTenantId is still set here; the missing token alone empties the field.
    EXPECT_EQ(lastRecord().value(QStringLiteral("tenantid")).toString(), QString());
    EXPECT_EQ(lastRecord().value(QStringLiteral("contactway")).toString(), QString());
    EXPECT_TRUE(standin->requests(kFeedbackPath).last().header("Authorization").isEmpty());
}

// Each row is one way to miss success: a transport fault, or a body in which Result at the top
// level is not the text "success". For instance, [{"Result":"success"}] fails because the outer
// value is an array.
TEST_F(ShellFeedbackUi, EveryOtherReplyShowsTheFailureTexts)
{
    // writeFile replaces the whole file, so the account number, which the failure text quotes, is
    // given again. The 400 ms limit is what ends the row that gets no reply.
    writeFile(g_strConfigFileName, "[Contact]\nSupportAccount=12345\n[Network]\nRequestTimeoutMs=400\n");
    const struct {
        const char *name;
        Fault fault;
        // How many requests the fault meets; 0 scripts none, and the row's fault value is then
        // unused. The closed connection is scripted for two, so a repeated request meets it as
        // well.
        int times;
        QByteArray body; // a reply made in code when not empty
    } rows[] = {
        {"empty 200", Fault::Empty, 1, {}},
        {"500", Fault::Http500, 1, {}},
        {"HTML page", Fault::Html, 1, {}},
        {"connection closed", Fault::CloseBeforeReply, 2, {}},
        {"no reply before the time-out", Fault::Never, 1, {}},
        {"not JSON", Fault::Delay, 0, "ok"},
        {"an array", Fault::Delay, 0, "[{\"Result\":\"success\"}]"},
        {"Result not a text", Fault::Delay, 0, "{\"Result\":1}"},
        {"another Result", Fault::Delay, 0, "{\"Result\":\"fail\"}"},
        {"lower-case key", Fault::Delay, 0, "{\"result\":\"success\"}"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.times > 0)
            standin->scriptFault(kFeedbackPath, row.fault, row.times);
        // A route added here outlasts its row, so the rows with a body stand after the scripted
        // faults. Each of them puts its own reply in place of the one from the row before.
        if (!row.body.isEmpty()) {
            const QByteArray body = row.body;
            standin->addRoute(KWsService::Product, kFeedbackPath, "POST",
                              [body](const KWsRecordedRequest &) { return KWsReply::text(body); });
        }
        KMXIderaWidget form;
        form.show();
        EXPECT_FALSE(submit(form, QStringLiteral("内容"), QStringLiteral("联系")));
        EXPECT_EQ(form.m_resultTitle->text(), QStringLiteral("提交失败"));
        EXPECT_EQ(form.m_resultLine1->text(), QStringLiteral("请您联系造价罗盘客服qq:12345直接交流"));
        EXPECT_TRUE(form.m_resultLine2->text().isEmpty());
        EXPECT_TRUE(form.m_resultIcon->styleSheet().contains(QStringLiteral("commitFailure.png")));
    }
}

// The request gets no answer, so the form is closed with the submission still under way. The
// driver does this from inside the modal call, and the window has to be gone when
// runFeedbackDialog returns.
TEST_F(ShellFeedbackUi, ClosingWhileSubmittingDropsTheReply)
{
    standin->scriptFault(kFeedbackPath, Fault::Never, 1);
    QPointer<QWidget> seen;
    driver = [&seen](QWidget *window) {
        seen = window;
        auto *form = qobject_cast<KMXIderaWidget *>(window);
        ASSERT_NE(form, nullptr);
        form->show();
        form->m_ideaWidget->setPlainText(QStringLiteral("内容"));
        QTest::mouseClick(form->m_submitBtn, Qt::LeftButton);
        EXPECT_TRUE(form->form()->isSubmitting());
        QTest::mouseClick(form->m_closeBtn, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
    };
    kshell::runFeedbackDialog();
    EXPECT_EQ(modalClasses, QStringList{"KMXIderaWidget"});
    EXPECT_TRUE(seen.isNull());
}

TEST_F(ShellFeedbackUi, AboutWindowShowsTheVersionTheDeclarationAndItsTexts)
{
    g_strVersion = QStringLiteral("3.2.1.0");
    ASSERT_TRUE(writeFile(g_strAppPath + "/KMX/declaration.txt", QStringLiteral("声明的全文\n第二行").toUtf8()));
    ASSERT_TRUE(writeFile(g_strAppPath + "/KMX/protocol.txt", QStringLiteral("许可协议").toUtf8()));
    ASSERT_TRUE(writeFile(g_strAppPath + "/KMX/another.txt", QStringLiteral("其他版本").toUtf8()));
    KMXAboutMe about;
    EXPECT_EQ(about.size(), QSize(430, 443));
    EXPECT_EQ(about.m_titleLabel->text(), QStringLiteral("关于科尔万造价罗盘"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("nameLabel"))->text(), QStringLiteral("科尔万造价罗盘"));
    EXPECT_EQ(about.findChild<QLabel *>(QStringLiteral("typeLabel"))->text(), QStringLiteral("版本号：3.2.1.0"));
    EXPECT_TRUE(about.findChild<QLabel *>(QStringLiteral("phoneLabel"))->text().startsWith(QStringLiteral("服务QQ号：12345\n客服中心：")));
    EXPECT_EQ(about.m_declarationEdit->toPlainText(), QStringLiteral("声明的全文\n第二行"));
    EXPECT_TRUE(about.m_declarationEdit->isReadOnly());
    EXPECT_EQ(about.m_linkBtn->text(), QStringLiteral("http://site.test/kmx/"));

    QStringList shown;
    // Writes each text window as title|path|content, so a single comparison covers the order of
    // the windows, the file each button opens and what was read from it.
    driver = [&](QWidget *window) {
        auto *text = qobject_cast<KMXProtocolDlg *>(window);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->size(), QSize(430, 443));
        shown << text->m_titleLabel->text() + QLatin1Char('|') + text->filePath() + QLatin1Char('|') + text->m_textEdit->toPlainText();
    };
    QTest::mouseClick(about.m_protocolBtn, Qt::LeftButton);
    QTest::mouseClick(about.m_anotherBtn, Qt::LeftButton);
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(shown, (QStringList{"最终用户许可协议|/KMX/protocol.txt|许可协议", "其他版本和版权信息|/KMX/another.txt|其他版本"}));
    QTest::mouseClick(about.m_linkBtn, Qt::LeftButton);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://site.test/kmx/"))});
    about.show();
    QTest::mouseClick(about.m_confirmBtn, Qt::LeftButton);
    EXPECT_FALSE(about.isVisible());
}

// Missing and empty files both give an empty text, a file in GBK is recognised as such, and
// anything past kMaxInstallTextBytes is cut off. Each row is checked in readInstallText and in the
// window.
TEST_F(ShellFeedbackUi, InstallationTextsThatAreMissingOddOrLarge)
{
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // '中' takes three bytes in UTF-8 and starts at the last byte within the limit, so the cut
    // leaves one byte of it. The expected text is 'a' repeated limit - 1 times: the broken
    // character is dropped, not shown as a replacement character.
    const QByteArray cutCharacter = QByteArray(int(kshell::kMaxInstallTextBytes) - 1, 'a') + QStringLiteral("中").toUtf8();
    const struct {
        const char *name;
        bool exists;
        QByteArray bytes;
        QString shown;
    } rows[] = {
        {"missing", false, {}, QString()},
        {"empty", true, {}, QString()},
        {"GBK", true, gbk->fromUnicode(QStringLiteral("国标编码的声明")), QStringLiteral("国标编码的声明")},
        {"larger than the limit", true, QByteArray(int(kshell::kMaxInstallTextBytes) + 4096, 'x'),
         QString(int(kshell::kMaxInstallTextBytes), QLatin1Char('x'))},
        {"a character cut at the limit", true, cutCharacter, QString(int(kshell::kMaxInstallTextBytes) - 1, QLatin1Char('a'))},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = g_strAppPath + "/KMX/declaration.txt";
        QFile::remove(path);
        if (row.exists) {
            ASSERT_TRUE(writeFile(path, row.bytes));
        }
        EXPECT_EQ(kshell::readInstallText(QStringLiteral("/KMX/declaration.txt")), row.shown);
        KMXAboutMe about;
        EXPECT_EQ(about.m_declarationEdit->toPlainText(), row.shown);
    }
    // Not text at all: shown as read, no crash.
    ASSERT_TRUE(writeFile(g_strAppPath + "/KMX/declaration.txt", QByteArray("\xff\xfe\x00\x01\x80", 5)));
    EXPECT_FALSE(kshell::readInstallText(QStringLiteral("/KMX/declaration.txt")).isEmpty());
}

TEST_F(ShellFeedbackUi, TheInstallationTextsShipBesideTheProgram)
{
    for (const char *name : {"declaration.txt", "protocol.txt", "another.txt"}) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(KMX_BIN "/KMX/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // Collects the decoding errors; without a state, toUnicode puts replacement characters in
        // and reports nothing.
        QTextCodec::ConverterState state;
        const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
        EXPECT_EQ(state.invalidChars, 0);
        EXPECT_GT(text.size(), 100);
    }
}

TEST_F(ShellFeedbackUi, ContactWindowShowsTheSettingsAndOpensHelpAndChat)
{
    writeFile(g_strConfigFileName, "[Contact]\nCompany=测试公司 服务部\nEmail=help@kmx.test\nSupportAccount=12345\n"
                                   "ChatLink=kmxchat://chat?account=12345\n[Url]\nSupportWebChatUrl=http://chat.test/web\n");
    KMXTouchWidget contact;
    EXPECT_EQ(contact.size(), QSize(376, 246));
    EXPECT_EQ(contact.m_titleLabel->text(), QStringLiteral("联系我们"));
    QStringList texts;
    for (QLabel *label : contact.findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("测试公司 服务部")));
    EXPECT_TRUE(texts.contains(QStringLiteral("电子邮件 : help@kmx.test")));

    QTest::mouseClick(contact.contactFrame()->m_helpLabel, Qt::LeftButton);
    QTest::mouseClick(contact.contactFrame()->m_chatLabel, Qt::LeftButton);
    EXPECT_EQ(catcher.urls, (QList<QUrl>{QUrl(standin->productUrl() + "helpcenter.html"), QUrl("kmxchat://chat?account=12345")}));
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"connect_help", "connect_openqq"}));

    // No program takes the chat link: the web chat opens instead.
    catcher.urls.clear();
    QDesktopServices::unsetUrlHandler(QStringLiteral("kmxchat"));
    // Returning false tells the caller that no program took the link; other links are recorded and
    // reported as opened.
    kshell::setUrlOpener([this](const QUrl &url) {
        if (url.scheme() == QLatin1String("kmxchat"))
            return false;
        catcher.urls << url;
        return true;
    });
    QTest::mouseClick(contact.contactFrame()->m_chatLabel, Qt::LeftButton);
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl("http://chat.test/web")});
}

TEST_F(ShellFeedbackUi, MainWindowLinksAndTheMenuOpenTheirWindowsAndDeleteThem)
{
    // Guarded pointers, so the loop at the end can tell that each window was destroyed, not just
    // closed.
    QList<QPointer<QWidget>> runs;
    driver = [&](QWidget *window) { runs << window; };
    KMXMain main;
    main.show();
    QTest::mouseClick(main.findChild<QPushButton *>(QStringLiteral("m_viewBtn")), Qt::LeftButton);
    QTest::mouseClick(main.findChild<QPushButton *>(QStringLiteral("m_touchmeBtn")), Qt::LeftButton);
    QTest::mouseClick(main.m_setButton, Qt::LeftButton);
    auto *menu = main.findChild<KMXSetDialog *>();
    ASSERT_NE(menu, nullptr);
    // The menu is opened again for each item, as choosing one hides it. The first item adds
    // main_dropmenu and MyIdea to the events, the second main_dropmenu and aboutkmx.
    for (const QString &item : {QStringLiteral("我要反馈"), QStringLiteral("关于科尔万造价罗盘")}) {
        QTest::mouseClick(main.m_setButton, Qt::LeftButton);
        for (QAction *action : menu->menuActions()) {
            if (action->text() == item)
                action->trigger();
        }
        EXPECT_FALSE(menu->isVisible());
    }
    EXPECT_EQ(modalClasses, (QStringList{"KMXIderaWidget", "KMXTouchWidget", "KMXIderaWidget", "KMXAboutMe"}));
    EXPECT_EQ(shelltest::takeUsageEvents(), (QStringList{"feedback", "connecttous", "main_dropmenu", "main_dropmenu", "MyIdea",
                                                         "main_dropmenu", "aboutkmx"}));
    for (const QPointer<QWidget> &window : runs)
        EXPECT_TRUE(window.isNull());
}

// For a person: `ctest -R ShellAboutScreens` runs it on a display of its own and leaves about.png
// in build/screens/ShellAboutScreens: the about window with the shipped declaration, the contact
// window and the feedback form with its failure page.
TEST(ShellAboutScreens, AboutContactAndFeedbackForAPerson)
{
    shelltest::init();
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || QGuiApplication::platformName() == "offscreen")
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    // The about window reads the shipped texts from KMX_BIN while it is made. The path is put back
    // straight after, so that later tests in this process write where they did before.
    const QString appPath = g_strAppPath;
    g_strAppPath = QStringLiteral(KMX_BIN);
    g_strVersion = QStringLiteral("1.0.0.1");
    KMXAboutMe about;
    about.move(10, 10);
    about.show();
    g_strAppPath = appPath;
    KMXTouchWidget contact;
    contact.move(460, 10);
    contact.show();
    KMXIderaWidget input;
    input.move(460, 280);
    input.show();
    KMXIderaWidget result;
    result.m_ideaWidget->setPlainText(QStringLiteral("内容"));
    // Port 1 of this machine, where normally nothing listens: the post fails and the form turns to
    // its failure page.
    g_strServerUrl = QStringLiteral("http://127.0.0.1:1/");
    QSignalSpy shown(result.form(), &KMXFeedbackForm::sig_resultShown);
    result.m_submitBtn->click();
    // wait sees only signals that come after it starts, so a result that came during the click is
    // looked for first.
    ASSERT_TRUE(shown.count() > 0 || shown.wait(ktest::kEventWaitMs));
    result.move(10, 470);
    result.show();
    for (QWidget *w : {static_cast<QWidget *>(&about), static_cast<QWidget *>(&contact), static_cast<QWidget *>(&input),
                       static_cast<QWidget *>(&result)})
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w, ktest::kEventWaitMs));
    QCoreApplication::processEvents();
    // Window 0 stands for the whole screen, so one picture takes in the four windows together.
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(shots + QStringLiteral("/about.png")));
}

} // namespace feedback_test

#include "feedback_test.moc"
