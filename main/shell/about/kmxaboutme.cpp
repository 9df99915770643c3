/*
 * Builds the about window and the plain text window it opens for the licence and the other
 * notices. Both get their frame from the same setup helper and their text from files read through
 * kshell::readInstallText. The about window fills itself completely in its constructor, while the
 * text window stays empty until it is given a title and a path. A click on one of the two text
 * links creates such a window, runs it modally and destroys it; the site link goes to the browser
 * instead.
 */
#include "kmxaboutme.h"

#include "kmxcontactinfo.h"
#include "kshellwindows.h"

#include "global/kglobalvars.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kDeclarationPath = QStringLiteral("/KMX/declaration.txt");
const QString kProtocolPath = QStringLiteral("/KMX/protocol.txt");
const QString kAnotherPath = QStringLiteral("/KMX/another.txt");

// The style must select by the same name that is passed in, as in QLabel#nameLabel for nameLabel,
// or it will not apply. The label has no parent yet; the layout it is added to has to give it one.
QLabel *styledLabel(const QString &text, const QString &name, const QString &style)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    label->setStyleSheet(style);
    return label;
}

QPushButton *linkButton(const QString &text, const QString &name)
{
    auto *button = new QPushButton(text);
    button->setObjectName(name);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    // In a dialog an auto-default button can be pressed by the Enter key, so a link would open
    // without being clicked.
    button->setAutoDefault(false);
    // arg replaces both %1 marks, so the name linkBtn yields one rule for QPushButton#linkBtn and
    // one for its hover state. The name has to equal the object name set above.
    button->setStyleSheet(QStringLiteral("QPushButton#%1{border:0px solid lightgray; font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;}"
                                         "QPushButton#%1:hover{font: 10pt; color: rgb(60, 157, 246);font-family:微软雅黑;text-decoration: underline;}")
                              .arg(name));
    return button;
}

QTextEdit *readOnlyText()
{
    auto *edit = new QTextEdit;
    edit->setReadOnly(true);
    edit->setStyleSheet(QStringLiteral("font: 12pt;font-family:微软雅黑;"));
    edit->verticalScrollBar()->setStyleSheet(kshell::aboutScrollBarStyle());
    return edit;
}

// The frame both windows have in common. The size is fixed, so a long text scrolls inside its edit
// field rather than growing the window.
void setUpTextWindow(KYJBaseWindow *window)
{
    window->setFixedSize(430, 443);
    window->setTitleBarHeight(32);
    window->setStyleSheet(QStringLiteral("color: rgb(89, 89, 89);"));
    window->setSetButtonVisible(false);
    QObject::connect(window->m_closeBtn, &QPushButton::clicked, window, &QWidget::close);
}

} // namespace

namespace kshell {

// The numbers depend on each other: the 18px margins at top and bottom leave the room in which the
// two 18px arrow buttons are placed, since their origin is the margin. Change one and the other
// must follow, or the buttons overlap the groove or leave a gap.
QString aboutScrollBarStyle()
{
    return QStringLiteral(
        "QScrollBar:vertical{border:1px solid rgb(181,181,181);background:rgb(246,246,246);width:18px;margin:18px 0px 18px 0px;}"
        "QScrollBar::handle:vertical{border-top:1px solid rgb(181,181,181);border-bottom:1px solid grey;"
        "background:rgb(220,220,220);min-height:20px;}"
        "QScrollBar::add-line:vertical{border:1px solid rgb(181,181,181);background:rgb(246,246,246);height:18px;"
        "subcontrol-position:bottom;subcontrol-origin:margin;}"
        "QScrollBar::sub-line:vertical{border:1px solid rgb(181,181,181);background:rgb(246,246,246);height:18px;"
        "subcontrol-position:top;subcontrol-origin:margin;}"
        "QScrollBar::up-arrow:vertical{width:8px;height:4px;border-image:url(:/images/Resources/scolbar-up.png);}"
        "QScrollBar::down-arrow:vertical{width:8px;height:4px;border-image:url(:/images/Resources/scolbar-down.png);}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}");
}

// Comes without a parent and without a click handler; each window places it in a layout and
// connects it itself.
QPushButton *aboutConfirmButton()
{
    auto *button = new QPushButton;
    button->setObjectName(QStringLiteral("confirmBtn"));
    button->setFixedSize(107, 35);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    button->setStyleSheet(QStringLiteral("QPushButton#confirmBtn{border:0px solid lightgray; border-image:url(:/images/Resources/oksub.png);}"
                                         "QPushButton#confirmBtn:hover{border-image:url(:/images/Resources/oksub-hove.png);}"));
    return button;
}

} // namespace kshell

KMXAboutMe::KMXAboutMe(QWidget *parent) : KYJBaseWindow(parent)
{
    kshell::initAboutResources();
    setUpTextWindow(this);
    hideMinButton();
    setMaxButtonVisible(false);
    setTitle(QStringLiteral("关于科尔万造价罗盘"));

    // Read once while the window is built, so changed contact data shows only in a window created
    // later.
    const KMXContactInfo contact = KMXContactInfo::read();
    auto *content = new QVBoxLayout;
    content->setContentsMargins(20, 10, 20, 10);
    content->addWidget(styledLabel(QStringLiteral("科尔万造价罗盘"), QStringLiteral("nameLabel"),
                                   QStringLiteral("QLabel#nameLabel{font: 14pt; font-family:微软雅黑;}")));
    // g_strVersion is copied into the text here and must be filled before the window is created.
    content->addWidget(styledLabel(QStringLiteral("版本号：") + g_strVersion, QStringLiteral("typeLabel"),
                                   QStringLiteral("QLabel#typeLabel{font: 14pt; font-family:微软雅黑;}")));
    content->addWidget(styledLabel(contact.rights, QStringLiteral("owerLabel"),
                                   QStringLiteral("QLabel#owerLabel{font: 10pt;color: rgb(89, 89, 89); font-family:微软雅黑;}")));
    m_declarationEdit = readOnlyText();
    // Set as plain text, so tags in the file appear literally instead of being rendered.
    m_declarationEdit->setPlainText(kshell::readInstallText(kDeclarationPath));
    content->addWidget(m_declarationEdit);

    m_protocolBtn = linkButton(QStringLiteral("查看最终用户许可协议"), QStringLiteral("protocolBtn"));
    m_anotherBtn = linkButton(QStringLiteral("查看其它版本和版权信息"), QStringLiteral("anotherBtn"));
    auto *texts = new QHBoxLayout;
    texts->addWidget(m_protocolBtn);
    texts->addSpacing(20);
    texts->addWidget(m_anotherBtn);
    texts->addStretch();
    content->addLayout(texts);

    // The same string is the caption and the target, so a click opens exactly the address that is
    // shown.
    m_strWebSite = contact.webSite;
    m_linkBtn = linkButton(contact.webSite, QStringLiteral("linkBtn"));
    auto *site = new QHBoxLayout;
    site->addWidget(styledLabel(QStringLiteral("科尔万指标信息网："), QStringLiteral("netLabel"),
                                QStringLiteral("QLabel#netLabel{font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;}")));
    site->addSpacing(20);
    site->addWidget(m_linkBtn);
    site->addStretch();
    content->addLayout(site);

    // One arg call with three strings fills the marks in a single pass. With chained calls, a
    // first value containing %2 would have that part replaced by the second.
    QLabel *phone = styledLabel(QStringLiteral("服务QQ号：%1\n客服中心：%2（工作日） %3（节假日）")
                                    .arg(contact.supportAccount, contact.workdayHotline, contact.holidayHotline),
                                QStringLiteral("phoneLabel"),
                                QStringLiteral("QLabel#phoneLabel{font: 10pt; color: rgb(89, 89, 89);font-family:微软雅黑;}"));
    phone->setWordWrap(true);
    content->addWidget(phone);
    auto *line = new QFrame;
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(QStringLiteral("background-color: rgb(238, 238, 238);color: rgb(201,201,201);"));
    content->addWidget(line);
    m_confirmBtn = kshell::aboutConfirmButton();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmBtn);
    content->addLayout(buttons);
    setCentralLayout(content);
    // The margins above are the content's own.
    content->setContentsMargins(20, 10, 20, 10);

    connect(m_confirmBtn, &QPushButton::clicked, this, &KMXAboutMe::slot_confirm);
    connect(m_protocolBtn, &QPushButton::clicked, this, &KMXAboutMe::slot_openProtocolDlg);
    connect(m_anotherBtn, &QPushButton::clicked, this, &KMXAboutMe::slot_openAnotherDlg);
    connect(m_linkBtn, &QPushButton::clicked, this, &KMXAboutMe::slot_openLink);
}

KMXAboutMe::~KMXAboutMe() = default;

void KMXAboutMe::slot_confirm()
{
    close();
}

// The window has no parent and belongs to the unique_ptr, which deletes it once runModal returns.
// It must therefore not delete itself on closing, or it would be freed twice. The text is loaded
// before the window is run.
void KMXAboutMe::runTextWindow(const QString &title, const QString &path)
{
    std::unique_ptr<KMXProtocolDlg> window(new KMXProtocolDlg);
    window->setTitle(title);
    window->setFilePath(path);
    kshell::runModal(window.get());
}

void KMXAboutMe::slot_openProtocolDlg()
{
    runTextWindow(QStringLiteral("最终用户许可协议"), kProtocolPath);
}

void KMXAboutMe::slot_openAnotherDlg()
{
    runTextWindow(QStringLiteral("其他版本和版权信息"), kAnotherPath);
}

// QUrl takes the text as it stands: without a scheme such as https: it becomes a relative URL, so
// the contact data has to carry the scheme.
void KMXAboutMe::slot_openLink()
{
    kshell::openInBrowser(QUrl(m_strWebSite));
}

// Leaves the title and the text to the caller, who sets them through setTitle and setFilePath
// before running the window.
KMXProtocolDlg::KMXProtocolDlg(QWidget *parent) : KYJBaseWindow(parent)
{
    kshell::initAboutResources();
    setUpTextWindow(this);
    m_textEdit = readOnlyText();
    m_confirmBtn = kshell::aboutConfirmButton();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirmBtn);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(20, 10, 20, 10);
    column->addWidget(m_textEdit);
    column->addLayout(buttons);
    // The margins sit on the inner column, so whatever happens to the outer layout's margins
    // leaves them alone. The about window has no such wrapper and sets its margins again after
    // setCentralLayout.
    auto *central = new QHBoxLayout;
    central->addLayout(column);
    setCentralLayout(central);
    connect(m_confirmBtn, &QPushButton::clicked, this, &QWidget::close);
}

KMXProtocolDlg::~KMXProtocolDlg() = default;

// Reads the file at once and replaces the previous text, so a second call switches documents,
// while a later change to the file is not picked up.
void KMXProtocolDlg::setFilePath(const QString &path)
{
    m_filePath = path;
    m_textEdit->setPlainText(kshell::readInstallText(path));
}
