/*
 * Shows one of three results large and the other two as side buttons, swaps them on a click and
 * downloads the report of the large one. setResultType reads the job's figures and arranges the
 * views; swap then exchanges the main view with the one on a button and emits sig_changedWeb with
 * the new main view. The figures are kept as text, since their length decides where the digits go.
 * An export runs from slot_exportExcel through slot_httpReadyRead to slot_httpFinished, which
 * share m_reply, m_file and m_bWriteFailed; m_reply stays set while a download runs.
 */
#include "kmxvaluaresulttitle.h"

#include "flows/kflowurl.h"
#include "flows/valuation/kmxvalloadedtitle.h"
#include "kshellwindows.h"
#include "web/kpagenetwork.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSaveFile>

namespace kflows {

QString safeFileName(const QString &name)
{
    // Separators and control characters go first, since dropping them can bring dots together:
    // "../a" becomes "..a", then ".a" and at last "a".
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control || c.unicode() < 0x20)
            continue;
        out += c;
    }
    // One replacement pass can leave a new pair, so it repeats: "a...b" turns into "a..b" and then
    // "a.b".
    while (out.contains(QStringLiteral("..")))
        out.replace(QStringLiteral(".."), QStringLiteral("."));
    // A leading dot would hide the file.
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);
    out = out.trimmed();
    // A name made only of dropped characters, such as "/..", would otherwise leave the dialog
    // without a proposal.
    if (out.isEmpty())
        return QStringLiteral("工程");
    return out;
}

} // namespace kflows

namespace {

// What a view needs in either kind of place: the picture for a side button, the icon for the
// middle, the button's words, and two halves of its behaviour event, the prefix for when it leaves
// the middle and the suffix for when it enters.
struct ViewLooks {
    // Has to contain "Normal", which eventFilter exchanges for "Enter" while the pointer is over
    // the button.
    const char *normal;
    const char *mainIcon;
    // UTF-8 text. swap also recognises the view on a button by it, so a changed wording has to be
    // changed there as well.
    const char *buttonText;
    const char *eventPrefix;
    const char *eventSuffix;
};

const ViewLooks &looksOf(KMXValuaResultTitle::View view)
{
    static const ViewLooks exam{"ZhdjNormal.png", "ExaminationTitle.png", "分体检结果", "kceexam", "_exam"};
    static const ViewLooks problem{"ProgramItemNormal.png", "ProgarmTitle.png", "个问题指标项", "kceprogram", "_programitem"};
    static const ViewLooks result{"IndexResultNormal.png", "IndexItem.png", "个造价指标结果", "kceresult", "_result"};
    switch (view) {
    case KMXValuaResultTitle::ExamView:
        return exam;
    case KMXValuaResultTitle::ProblemView:
        return problem;
    default:
        return result;
    }
}

QString sideButtonStyle(const QString &objectName, KMXValuaResultTitle::View view)
{
    return QStringLiteral("QPushButton#%1{border-image: url(:/images/Resources/%2);}").arg(objectName, QString::fromUtf8(looksOf(view).normal));
}

QString textButtonStyle(const QString &objectName, bool underline)
{
    return QStringLiteral("QPushButton#%1{border:0px;background:transparent;color: rgb(255, 255, 255);font: 10pt;font-family:微软雅黑;text-align:left;%2}")
        .arg(objectName, underline ? QStringLiteral("text-decoration: underline;") : QString());
}

// Where a side number and the text beside it go, for one length of number. The main number has no
// text beside it, hence the empty points in its table.
struct Place {
    QRect number;
    QPoint text;
};

// By the number of characters (1 to 3); others leave the widgets where they are.
bool placeFor(int length, const Place (&table)[3], Place *out)
{
    // The table is indexed by length - 1, so an empty or four-character number has to stop here.
    if (length < 1 || length > 3)
        return false;
    *out = table[length - 1];
    return true;
}

const Place kLeftPlaces[3] = {{QRect(18, 64, 17, 22), QPoint(27, 70)},
                              {QRect(10, 64, 33, 22), QPoint(35, 70)},
                              {QRect(0, 64, 50, 22), QPoint(45, 70)}};
const Place kRightPlaces[3] = {{QRect(26, 64, 17, 22), QPoint(39, 70)},
                               {QRect(19, 64, 33, 22), QPoint(43, 70)},
                               {QRect(9, 64, 50, 22), QPoint(56, 70)}};
// The boxes widen around almost the same middle, x 72, 73 and 70, because the icon spans 30 to 114
// and has its centre at 72.
const Place kMainPlaces[3] = {{QRect(62, 33, 20, 30), QPoint()},
                              {QRect(53, 33, 40, 30), QPoint()},
                              {QRect(40, 33, 60, 30), QPoint()}};

QLabel *whiteLabel(QWidget *parent, const QString &name, const QString &text, int points)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setStyleSheet(QStringLiteral("QLabel#%1{color: rgb(255, 255, 255);font: %2pt;font-family:微软雅黑;}").arg(name).arg(points));
    return label;
}

} // namespace

KMXValuaResultTitle::KMXValuaResultTitle(const QString &uuid, QWidget *parent) : QFrame(parent), m_strUuid(uuid)
{
    setObjectName(QStringLiteral("ValuaResultTitle"));
    setFixedHeight(100);
    setMinimumWidth(990);
    setStyleSheet(QStringLiteral("QFrame#ValuaResultTitle{background-color: rgb(60, 157, 246);}"));

    auto *mainPart = new QFrame(this);
    mainPart->setMinimumWidth(468);
    m_iconLabel = new QLabel(mainPart);
    m_iconLabel->setObjectName(QStringLiteral("m_iconLabel"));
    m_iconLabel->setGeometry(30, 8, 84, 78);
    m_iconNumLabel = whiteLabel(mainPart, QStringLiteral("m_iconNumLabel"), QStringLiteral("100"), 23);
    m_iconNumLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel = whiteLabel(mainPart, QStringLiteral("m_titleLabel"), QStringLiteral("存在清单组价问题"), 21);
    m_titleLabel->setGeometry(124, 28, 242, 30);
    m_iconTitleLabel = new QLabel(mainPart);
    m_iconTitleLabel->setObjectName(QStringLiteral("m_iconTitleLabel"));
    m_iconTitleLabel->setGeometry(124, 68, 17, 18);
    m_iconTitleLabel->setStyleSheet(QStringLiteral("QLabel#m_iconTitleLabel{border-image: url(:/images/Resources/JijiaIcon.png);}"));
    m_projLabel = whiteLabel(mainPart, QStringLiteral("m_projLabel"), QStringLiteral("山东工程"), 12);
    m_projLabel->setGeometry(144, 65, 242, 18);

    // The side parts hold a number of up to three digits and its text ("999 个造价指标结果") whole.
    auto *leftPart = new QFrame(this);
    leftPart->setFixedWidth(170);
    m_leftBtn = new QPushButton(leftPart);
    m_leftBtn->setObjectName(QStringLiteral("m_leftBtn"));
    m_leftBtn->setGeometry(32, 0, 72, 72);
    m_leftNumLabel = whiteLabel(leftPart, QStringLiteral("m_leftNumLabel"), QString(), 20);
    m_leftTextBtn = new QPushButton(leftPart);
    m_leftTextBtn->setObjectName(QStringLiteral("m_leftTextBtn"));
    m_leftTextBtn->setFixedSize(100, 18);

    auto *rightPart = new QFrame(this);
    rightPart->setFixedWidth(170);
    m_rightBtn = new QPushButton(rightPart);
    m_rightBtn->setObjectName(QStringLiteral("m_rightBtn"));
    m_rightBtn->setGeometry(49, 0, 72, 72);
    m_rightNumLabel = whiteLabel(rightPart, QStringLiteral("m_rightNumLabel"), QString(), 20);
    m_rightTextBtn = new QPushButton(rightPart);
    m_rightTextBtn->setObjectName(QStringLiteral("m_rightTextBtn"));
    m_rightTextBtn->setFixedSize(100, 18);
    for (QPushButton *b : {m_leftBtn, m_leftTextBtn, m_rightBtn, m_rightTextBtn}) {
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
    }
    m_leftTextBtn->setStyleSheet(textButtonStyle(m_leftTextBtn->objectName(), false));
    m_rightTextBtn->setStyleSheet(textButtonStyle(m_rightTextBtn->objectName(), false));

    auto *savePart = new QFrame(this);
    savePart->setFixedWidth(180);
    m_saveBtn = new QPushButton(savePart);
    m_saveBtn->setObjectName(QStringLiteral("m_saveBtn"));
    m_saveBtn->setGeometry(48, 20, 107, 38);
    m_saveBtn->setCursor(Qt::PointingHandCursor);
    m_saveBtn->setAutoDefault(false);
    m_saveBtn->setStyleSheet(kflows::accountSavesAutomatically() ? kflows::editProjectButtonStyle() : kflows::saveButtonStyle());
    m_iconExprotLabel = new QLabel(savePart);
    m_iconExprotLabel->setObjectName(QStringLiteral("m_iconExprotLabel"));
    m_iconExprotLabel->setGeometry(60, 72, 11, 12);
    m_iconExprotLabel->setStyleSheet(QStringLiteral("QLabel#m_iconExprotLabel{border-image: url(:/images/Resources/ExportExcel.png);}"));
    m_exportBtn = new QPushButton(QStringLiteral("导出结果"), savePart);
    m_exportBtn->setObjectName(QStringLiteral("m_exportBtn"));
    m_exportBtn->setGeometry(65, 68, 80, 20);
    m_exportBtn->setFlat(true);
    m_exportBtn->setCursor(Qt::PointingHandCursor);
    m_exportBtn->setAutoDefault(false);
    m_exportBtn->setStyleSheet(QStringLiteral("QPushButton#m_exportBtn{border:0px;color: rgb(255, 255, 255);font: 9pt;font-family:微软雅黑;}"
                                              "QPushButton#m_exportBtn:hover{text-decoration: underline;}"));

    // The other three parts have fixed widths, so the main part takes all extra room: 468 + 170 +
    // 170 + 180 = 988 fits the minimum of 990.
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(mainPart);
    row->addWidget(leftPart);
    row->addWidget(rightPart);
    row->addWidget(savePart);

    // The sample arrangement until setResultType: examination in the middle.
    m_strExamScore = QStringLiteral("100");
    m_strProblemCount = QStringLiteral("8");
    m_strResultCount = QStringLiteral("9");
    arrange(ExamView, ProblemView, ResultView);
    // showAsMain reads the three characters of "100" as a healthy project, so the sample title is
    // put back afterwards.
    m_titleLabel->setText(QStringLiteral("存在清单组价问题"));
    // Only the stored figures return to 0; the labels keep the sample ones until the views are
    // arranged again.
    m_strExamScore = m_strProblemCount = m_strResultCount = QStringLiteral("0");

    connect(m_leftBtn, &QPushButton::clicked, this, &KMXValuaResultTitle::slot_leftBtnchanged);
    connect(m_leftTextBtn, &QPushButton::clicked, this, &KMXValuaResultTitle::slot_leftBtnchanged);
    connect(m_rightBtn, &QPushButton::clicked, this, &KMXValuaResultTitle::slot_rightBtnchanged);
    connect(m_rightTextBtn, &QPushButton::clicked, this, &KMXValuaResultTitle::slot_rightBtnchanged);
    connect(m_exportBtn, &QPushButton::clicked, this, &KMXValuaResultTitle::slot_exportExcel);
    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_changeResultTitleNum, this, &KMXValuaResultTitle::slot_changeResultTitleNum);
    // Picture, number and text of a side are watched together, so hovering over one of them lights
    // up the whole side.
    for (QWidget *w : {static_cast<QWidget *>(m_leftBtn), static_cast<QWidget *>(m_leftNumLabel), static_cast<QWidget *>(m_leftTextBtn),
                       static_cast<QWidget *>(m_rightBtn), static_cast<QWidget *>(m_rightNumLabel), static_cast<QWidget *>(m_rightTextBtn)})
        w->installEventFilter(this);
}

KMXValuaResultTitle::~KMXValuaResultTitle()
{
    if (m_reply) {
        // abort() emits finished, which would run slot_httpFinished on an object being destroyed,
        // so the disconnect has to come first.
        m_reply->disconnect(this);
        m_reply->abort();
    }
    if (m_file) {
        // The file has no parent and belongs to this object. Cancelling drops what has been
        // written and leaves a file already at the target as it was.
        m_file->cancelWriting();
        delete m_file;
    }
}

bool KMXValuaResultTitle::isViewMain(View view) const
{
    switch (view) {
    case ExamView:
        return !m_bExamNotMain;
    case ProblemView:
        return !m_bProblemNotMain;
    default:
        return !m_bResultNotMain;
    }
}

QString KMXValuaResultTitle::countOf(View view) const
{
    switch (view) {
    case ExamView:
        return m_strExamScore;
    case ProblemView:
        return m_strProblemCount;
    default:
        return m_strResultCount;
    }
}

void KMXValuaResultTitle::refreshFromJob()
{
    const KThreadData *data = g_pMapThreadData ? g_pMapThreadData->value(m_strUuid) : nullptr;
    // When the job's record is gone, the figures last read stay in place.
    if (!data)
        return;
    m_bSaved = data->indexSaved;
    m_strExamScore = QString::number(data->checkScore);
    m_strProblemCount = QString::number(data->problemCount);
    if (const KMatchResult *match = data->matchResult) {
        m_strProjName = match->name;
        int count = 0;
        for (const KMatchResultChildRecord *r : match->results) {
            // Null records and those with modeltype 6 do not count: of 12 records with one null
            // and two of type 6, 9 remain.
            if (r && r->modeltype != 6)
                ++count;
        }
        m_strResultCount = QString::number(count);
    }
}

bool KMXValuaResultTitle::setResultType(const QString &uuid, int type)
{
    if (uuid != m_strUuid)
        return false;
    // The figures come in before the views are arranged, because arrange copies them onto the
    // labels.
    refreshFromJob();
    m_projLabel->setText(geteElidedText(m_projLabel->font(), m_strProjName, m_projLabel->width()));
    m_projLabel->setToolTip(m_strProjName);
    if (m_bSaved)
        m_saveBtn->setStyleSheet(kflows::editProjectButtonStyle());
    // 0 puts the problems in the middle, 1 the examination and any other value the results.
    if (type == 0)
        arrange(ProblemView, ResultView, ExamView);
    else if (type == 1)
        arrange(ExamView, ProblemView, ResultView);
    else
        arrange(ResultView, ProblemView, ExamView);
    return true;
}

// The three arguments have to be different views; swap relies on each view being in exactly one
// place.
void KMXValuaResultTitle::arrange(View main, View left, View right)
{
    showAsMain(main);
    showOnButton(left, true);
    showOnButton(right, false);
}

void KMXValuaResultTitle::showOnButton(View view, bool left)
{
    const ViewLooks &looks = looksOf(view);
    QPushButton *button = left ? m_leftBtn : m_rightBtn;
    (left ? m_leftNumLabel : m_rightNumLabel)->setText(countOf(view));
    (left ? m_leftTextBtn : m_rightTextBtn)->setText(QString::fromUtf8(looks.buttonText));
    button->setStyleSheet(sideButtonStyle(button->objectName(), view));
    (left ? m_leftView : m_rightView) = view;
    switch (view) {
    case ExamView:
        m_bExamNotMain = true;
        break;
    case ProblemView:
        m_bProblemNotMain = true;
        break;
    default:
        m_bResultNotMain = true;
    }
    placeSideNumber(left);
}

void KMXValuaResultTitle::showAsMain(View view)
{
    const ViewLooks &looks = looksOf(view);
    m_mainView = view;
    m_bExamNotMain = view != ExamView;
    m_bProblemNotMain = view != ProblemView;
    m_bResultNotMain = view != ResultView;
    m_iconLabel->setStyleSheet(QStringLiteral("QLabel#m_iconLabel{border-image: url(:/images/Resources/%1);}").arg(QString::fromUtf8(looks.mainIcon)));
    m_iconNumLabel->setText(countOf(view));
    // A score of three characters is taken as full marks: "100" gets the healthy title, "98" the
    // one that speaks of problems.
    if (view == ExamView)
        m_titleLabel->setText(m_strExamScore.size() == 3 ? QStringLiteral("您的工程很健康") : QStringLiteral("存在清单组价问题"));
    else if (view == ProblemView)
        m_titleLabel->setText(QStringLiteral("发现问题指标项"));
    else
        m_titleLabel->setText(QStringLiteral("指标分析结果"));
    updateExportVisibility();
    placeMainNumber();
}

void KMXValuaResultTitle::updateExportVisibility()
{
    // slot_exportExcel has no report for the result view, so its button disappears there.
    const bool exportable = m_mainView != ResultView;
    m_iconExprotLabel->setVisible(exportable);
    m_exportBtn->setVisible(exportable);
}

void KMXValuaResultTitle::placeMainNumber()
{
    Place place;
    if (placeFor(m_iconNumLabel->text().size(), kMainPlaces, &place))
        m_iconNumLabel->setGeometry(place.number);
}

void KMXValuaResultTitle::placeSideNumber(bool left)
{
    QLabel *number = left ? m_leftNumLabel : m_rightNumLabel;
    Place place;
    if (!placeFor(number->text().size(), left ? kLeftPlaces : kRightPlaces, &place))
        return;
    // At its place, widened to the right where the digits' ink reaches further (a 20-point "17"
    // needs 34 pixels of the 33).
    number->ensurePolished();
    // ensurePolished has applied the style sheet's 20-point font; measured before that, the widths
    // could belong to another font.
    const QFontMetrics digits(number->font());
    QRect r = place.number;
    // right() is the last inked column counted from 0: ink ending at 32 needs 33 pixels, and one
    // more is spare, which makes 34.
    r.setWidth(qMax(r.width(), digits.tightBoundingRect(number->text()).right() + 2));
    number->setGeometry(r);
    // The text follows the number's digits on their line, never under them, as wide as it needs.
    const int digitsEnd = place.number.x() + digits.horizontalAdvance(number->text()) + 3;
    QPushButton *text = left ? m_leftTextBtn : m_rightTextBtn;
    text->ensurePolished();
    text->setFixedSize(qMax(100, QFontMetrics(text->font()).horizontalAdvance(text->text()) + 4), text->height());
    // With the gap of 3, digits at x 10 with an advance of 30 end at 43, past the table's 35, so
    // the text starts at 43; with an advance of 20 they end at 33 and the text keeps 35.
    text->move(qMax(place.text.x(), digitsEnd), place.text.y());
}

void KMXValuaResultTitle::swap(bool left)
{
    // Read before showOnButton overwrites the text, because it tells which view is coming to the
    // middle.
    const QString oldText = (left ? m_leftTextBtn : m_rightTextBtn)->text();
    // The view that goes onto the button: the main one, found in this order.
    View going = ResultView;
    if (!m_bProblemNotMain)
        going = ProblemView;
    else if (!m_bResultNotMain)
        going = ResultView;
    else if (!m_bExamNotMain)
        going = ExamView;
    View coming = ExamView;
    if (oldText.contains(QStringLiteral("问题指标项")))
        coming = ProblemView;
    else if (oldText.contains(QStringLiteral("造价指标结果")))
        coming = ResultView;
    // The other button keeps its view, so the three views stay spread over the three places
    // without a repeat.
    showOnButton(going, left);
    showAsMain(coming);
    Q_EMIT sig_changedWeb(m_strUuid, int(coming));
    // The event names both views and the side: problems moving from the left button into the
    // middle in place of the examination give "kceexam_programitem_l".
    doUserBehavior(QString::fromUtf8(looksOf(going).eventPrefix) + QString::fromUtf8(looksOf(coming).eventSuffix) +
                       (left ? QStringLiteral("_l") : QStringLiteral("_r")),
                   QString());
}

void KMXValuaResultTitle::slot_leftBtnchanged() { swap(true); }

void KMXValuaResultTitle::slot_rightBtnchanged() { swap(false); }

bool KMXValuaResultTitle::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        const bool left = watched == m_leftBtn || watched == m_leftNumLabel || watched == m_leftTextBtn;
        const bool right = watched == m_rightBtn || watched == m_rightNumLabel || watched == m_rightTextBtn;
        if (left || right) {
            QPushButton *button = left ? m_leftBtn : m_rightBtn;
            QPushButton *text = left ? m_leftTextBtn : m_rightTextBtn;
            // The style sheet is edited as text: "ZhdjNormal.png" becomes "ZhdjEnter.png", and
            // back again on leaving. Nothing else in the style contains either word.
            QString style = button->styleSheet();
            if (enter)
                style.replace(QStringLiteral("Normal"), QStringLiteral("Enter"));
            else
                style.replace(QStringLiteral("Enter"), QStringLiteral("Normal"));
            button->setStyleSheet(style);
            text->setStyleSheet(textButtonStyle(text->objectName(), enter));
        }
    }
    return QFrame::eventFilter(watched, event);
}

void KMXValuaResultTitle::slot_changeResultTitleNum(const QString &uuid, const QString &num)
{
    if (uuid != m_strUuid)
        return;
    m_strProblemCount = num;
    // The number goes where the problem view is shown now.
    if (m_mainView == ProblemView) {
        m_iconNumLabel->setText(num);
        placeMainNumber();
    } else {
        // If the problems are not in the middle they sit on one of the two buttons, so not left
        // means right.
        const bool left = m_leftView == ProblemView;
        (left ? m_leftNumLabel : m_rightNumLabel)->setText(num);
        placeSideNumber(left);
    }
    // Looked up now: the job's record goes when its thread is cleared away, and a title still
    // shown then must not write into it.
    if (KThreadData *data = g_pMapThreadData ? g_pMapThreadData->value(m_strUuid) : nullptr) {
        bool ok = false;
        // Anything but a whole number is stored as 0, although the label shows the text as it
        // came: "12" gives 12, "abc" gives 0.
        const int value = num.trimmed().toInt(&ok, 10);
        data->problemCount = ok ? value : 0;
    }
}

// ---- the report download ----

void KMXValuaResultTitle::slot_exportExcel()
{
    // One download at a time: slot_httpFinished clears m_reply, and only then can the next one
    // start.
    if (m_reply)
        return;
    QUrl address;
    QString proposed;
    if (m_mainView == ExamView) {
        doUserBehavior(QStringLiteral("exportzhdjexcel"), QString());
        address = kflows::serverUrl(QStringLiteral("/mci/userbq!exportExcel.do"), {{QStringLiteral("mcisingleprojid"), m_strUuid}});
        proposed = m_strProjName + QStringLiteral("-综合单价体检报告");
    } else if (m_mainView == ProblemView) {
        doUserBehavior(QStringLiteral("exportpricevolumnexcel"), QString());
        const QString tenant = g_pUserInfo ? g_pUserInfo->m_strTenantId : QString();
        address = kflows::serverUrl(QStringLiteral("/mci/mci-review!exprotReviewReprot.do"),
                                    {{QStringLiteral("tenantid"), tenant}, {QStringLiteral("mcisingleprojid"), m_strUuid}});
        proposed = m_strProjName + QStringLiteral("-审核报告");
    } else {
        return;
    }

    // The reports are workbooks: a name typed without extension gets ".xlsx"; an existing file is
    // replaced only when the user confirms it.
    auto *dialog = new QFileDialog(nullptr, QStringLiteral("另存为"), QString(), QStringLiteral("Excel 工作簿 (*.xlsx);;All Files (*)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The dialog must outlive its closing, since selectedFiles is read afterwards; the delete
    // below then ends it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->selectFile(kflows::safeFileName(proposed));
    const int answer = kshell::runModal(dialog);
    // Cancelling gives an empty path, and at that point nothing has been opened or requested yet.
    const QString path = answer == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    if (path.isEmpty())
        return;

    // QSaveFile writes to a temporary file and replaces the target at commit, so a failed download
    // leaves an older report untouched. Opening it before the request reports an unwritable place
    // without asking the service.
    m_file = new QSaveFile(path);
    if (!m_file->open(QIODevice::WriteOnly)) {
        const QString reason = kshell::fileWriteReason(path, m_file->errorString());
        delete m_file;
        m_file = nullptr;
        failDownload(path, reason);
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(address);
    request.setTransferTimeout(m_nTimeoutMs);
    // The report is the account's own: its address names the project alone.
    kshellweb::addAccountCredential(request);
    // Cleared for each download, or a write failure of the last one would make slot_httpReadyRead
    // ignore the new data.
    m_bWriteFailed = false;
    m_reply = m_network->get(request);
    m_exportBtn->setEnabled(false);
    connect(m_reply.data(), &QNetworkReply::readyRead, this, &KMXValuaResultTitle::slot_httpReadyRead);
    connect(m_reply.data(), &QNetworkReply::finished, this, &KMXValuaResultTitle::slot_httpFinished);
}

void KMXValuaResultTitle::slot_httpReadyRead()
{
    if (!m_reply || !m_file || m_bWriteFailed)
        return;
    // An error page is not the report: nothing of it reaches the file.
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // With no answer at all the status is 0 and counts as no report too. readAll empties the
    // buffer so that the page does not pile up.
    if (status != 200) {
        m_reply->readAll();
        return;
    }
    while (m_reply->bytesAvailable() > 0) {
        // Reading in pieces keeps each buffer small: 150 KB waiting pass as 64, 64 and 22.
        const QByteArray piece = m_reply->read(64 * 1024);
        if (m_file->write(piece) != piece.size()) {
            // Set before abort, which can emit finished at once: slot_httpFinished then finds the
            // flag, and its own call of slot_httpReadyRead turns back. After the abort m_reply and
            // m_file may be null, so the function leaves immediately.
            m_bWriteFailed = true;
            m_reply->abort();
            return;
        }
    }
}

void KMXValuaResultTitle::slot_httpFinished()
{
    QNetworkReply *reply = m_reply.data();
    if (!reply)
        return;
    // Fetches what arrived with the end of the transfer, while m_reply and m_file are still set.
    slot_httpReadyRead();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool received = reply->error() == QNetworkReply::NoError && status == 200 && !m_bWriteFailed;
    // The reply is still emitting its signal, so it is deleted later and not here.
    reply->deleteLater();
    m_reply.clear();
    m_exportBtn->setEnabled(true);
    // From here the local variable owns the file; with the member null, neither the destructor nor
    // a next export touches it.
    QSaveFile *file = m_file;
    m_file = nullptr;
    const QString path = file ? file->fileName() : QString();
    // commit runs only after an answer with status 200, no network error and no write error; it is
    // the step that puts the report in place.
    const bool saved = received && file && file->commit();
    // What went wrong, for the box: the service's answer, the connection, or the file.
    QString reason;
    if (!saved) {
        // A received report that was not saved means the commit failed. A 404 names its status; a
        // broken connection ends in the last case, even after a status of 200.
        if (m_bWriteFailed || (received && file))
            reason = kshell::fileWriteReason(path, file ? file->errorString() : QString());
        else if (status > 0 && status != 200)
            reason = QStringLiteral("服务答复 HTTP %1，未收到报告").arg(status);
        else
            reason = QStringLiteral("未能连接服务，请检查网络连接后重试");
    }
    if (file && !saved)
        file->cancelWriting();
    delete file;
    writeLog(QStringLiteral("EneNetwork : report download %1, status %2").arg(saved ? QStringLiteral("saved") : QStringLiteral("failed")).arg(status));
    if (!saved && status == 401) {
        // The login has expired: the main window says so and leads to the login, no box here.
        kglobal::reportRefusedCredential();
        Q_EMIT sig_exportFinished(false, QString());
        return;
    }
    if (!saved) {
        failDownload(path, reason);
        return;
    }
    Q_EMIT sig_exportFinished(true, path);
    kshell::showSavedFile(window(), QStringLiteral("报告已导出"), path);
}

void KMXValuaResultTitle::failDownload(const QString &path, const QString &reason)
{
    // Used both when the file cannot be opened and when the download fails; listeners get an empty
    // path before the user sees the message.
    Q_EMIT sig_exportFinished(false, QString());
    kshell::showUnsavedFile(window(), QStringLiteral("科尔万造价罗盘"), QStringLiteral("报告导出失败："), path, reason);
}
