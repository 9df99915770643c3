/*
 * Builds one job's page of three cards and turns a click on a card into sig_setResultType with the
 * job's uuid and a view number. The constructor runs initUI, which creates the widgets at fixed
 * pixel positions with sample texts and then connects clicks, hover filter and notice board.
 * Calling loadCounts is left to the owner; until then the samples show, afterwards the figures
 * found under the uuid in the shared job map. loadCounts also shifts labels by the number of
 * digits, so its coordinates and those of initUI have to be changed together. Object names tie the
 * widgets to the style sheet rules, so renaming one means changing both.
 */
#include "kmxvaluaresultwidget.h"

#include "kmxclicklabel.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QEvent>
#include <algorithm>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Matched by object name, so a rule works only while its name equals the one passed to place().
// The :hover rules cover the pointer being on the picture or prompt itself; eventFilter extends
// the effect to the whole card.
const char kCardStyle[] =
    "QLabel#m_ProblemCLabel{border-image: url(:/images/Resources/SectionNormal.png);}"
    "QLabel#m_ProblemCLabel:hover{border-image: url(:/images/Resources/SectionEnter.png);}"
    "KMXClickLabel#m_CheckCLabel{border-image: url(:/images/Resources/ComPriceNormal.png);}"
    "KMXClickLabel#m_CheckCLabel:hover{border-image: url(:/images/Resources/ComPriceEnter.png);}"
    "KMXClickLabel#m_ResultCLabel{border-image: url(:/images/Resources/ResultNormal.png);}"
    "KMXClickLabel#m_ResultCLabel:hover{border-image: url(:/images/Resources/ResultEnter.png);}"
    "KMXClickLabel#m_problemIconCLabel,KMXClickLabel#m_checkIconCLabel,KMXClickLabel#m_resultIconCLabel"
    "{border-image: url(:/images/Resources/ResultMessage.png);}"
    "KMXClickLabel#m_resultNumLabel{font: 26pt;color: rgb(60, 157, 246);font-family:微软雅黑;}"
    "KMXClickLabel#m_resultSLabel{font: 14pt;color: rgb(60, 157, 246);font-family:微软雅黑;}"
    "KMXClickLabel#m_checkNumLabel,KMXClickLabel#m_problemNumLabel{font: 26pt;color: rgb(255, 68, 0);font-family:微软雅黑;}"
    "KMXClickLabel#m_checkSLabel,KMXClickLabel#m_problemSLabel{font: 14pt;color: rgb(255, 68, 0);font-family:微软雅黑;}"
    "QPushButton#m_problemPromptLabel,QPushButton#m_checkPromptLabel,QPushButton#m_resultPromptLabel"
    "{border:0px;color: rgb(89, 89, 89);font: 12pt;font-family:微软雅黑;}"
    "QPushButton#m_problemPromptLabel:hover,QPushButton#m_checkPromptLabel:hover,QPushButton#m_resultPromptLabel:hover"
    "{text-decoration: underline;}"
    "QLabel#m_problemLabel,QLabel#m_checkLabel,QLabel#m_resultLabel{color: rgb(89, 89, 89);font: 10pt;font-family:微软雅黑;}";

// The two-argument arg() fills both places in one pass. With underline false %2 becomes empty,
// which leaves the plain look that kCardStyle also gives a prompt.
QString promptStyle(const QString &name, bool underline)
{
    return QStringLiteral("QPushButton#%1{border:0px;color: rgb(89, 89, 89);font: 12pt ;font-family:微软雅黑;%2}")
        .arg(name, underline ? QStringLiteral("text-decoration: underline;") : QString());
}

// Takes a widget created without a parent and hands it to parent, which then owns and deletes it.
// x and y count from the parent's corner, since no layout manages these widgets. Returning W *
// keeps the concrete type for the caller.
template <typename W>
W *place(W *w, QWidget *parent, const char *name, int x, int y, int width, int height, bool hand = true)
{
    w->setParent(parent);
    w->setObjectName(QString::fromLatin1(name));
    w->setGeometry(x, y, width, height);
    if (hand)
        w->setCursor(Qt::PointingHandCursor);
    return w;
}

KMXClickLabel *clickLabel(QWidget *parent, const char *name, int x, int y, int w, int h, const QString &text = QString(),
                          bool hand = true)
{
    auto *label = place(new KMXClickLabel, parent, name, x, y, w, h, hand);
    label->setText(text);
    return label;
}

QPushButton *prompt(QWidget *parent, const char *name, int x, int y, const QString &text)
{
    auto *button = place(new QPushButton(text), parent, name, x, y, 100, 30);
    button->setFlat(true);
    button->setAutoDefault(false);
    return button;
}

// The line of text inside a hover bubble. It starts hidden and eventFilter shows it; an explicit
// hide() is needed because children otherwise appear together with their parent.
QLabel *message(QWidget *parent, const char *name, int x, int y, const QString &text)
{
    auto *label = place(new QLabel(text), parent, name, x, y, 194, 17, false);
    label->hide();
    return label;
}

} // namespace

KMXValuaResultwidget::KMXValuaResultwidget(const QString &uuid, QWidget *parent) : QWidget(parent), m_strUuid(uuid)
{
    // Qt::Tool makes this a window of its own even with a parent. Being reparented with plain
    // setParent(), as adding it to another widget's layout does, turns it back into an embedded
    // child.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    initUI();
    setObjectName(QStringLiteral("valuaResultWidget"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

KMXValuaResultwidget::~KMXValuaResultwidget() = default;

// Meant to run once, from the constructor: a second call would create a second set of widgets and
// connect the notice board again.
void KMXValuaResultwidget::initUI()
{
    m_cardFrame = new QFrame(this);
    m_cardFrame->setFixedSize(820, 290);
    QFrame *f = m_cardFrame;

    // The digits and counts in these texts are samples that loadCounts overwrites. The bubble is
    // created before its message because later siblings lie on top; in the other order the picture
    // would cover the text. Bubbles start at y 220, below the prompts, which end at 185 + 30 =
    // 215, so a bubble that appears does not take the pointer from the widget that raised it.
    m_ProblemCLabel = clickLabel(f, "m_ProblemCLabel", 10, 0, 122, 125);
    m_problemNumLabel = clickLabel(f, "m_problemNumLabel", 0, 135, 64, 30, QStringLiteral("90"));
    m_problemSLabel = clickLabel(f, "m_problemSLabel", 64, 145, 130, 20, QStringLiteral("个问题指标项"));
    m_problemPromptLabel = prompt(f, "m_problemPromptLabel", 35, 185, QStringLiteral("指标区间审核"));
    m_problemIconCLabel = clickLabel(f, "m_problemIconCLabel", 0, 220, 224, 67, QString(), false);
    m_problemIconCLabel->hide();
    m_problemLabel = message(f, "m_problemLabel", 15, 250, QStringLiteral("10个指标项有偏差，请点击查看"));

    m_CheckCLabel = clickLabel(f, "m_CheckCLabel", 334, 0, 122, 125);
    m_checkNumLabel = clickLabel(f, "m_checkNumLabel", 315, 135, 64, 30, QStringLiteral("5"));
    m_checkSLabel = clickLabel(f, "m_checkSLabel", 379, 145, 100, 20, QStringLiteral("分体检结果"));
    m_checkPromptLabel = prompt(f, "m_checkPromptLabel", 350, 185, QStringLiteral("综合单价体检"));
    m_checkIconCLabel = clickLabel(f, "m_checkIconCLabel", 294, 220, 224, 67, QString(), false);
    m_checkIconCLabel->hide();
    m_checkLabel = message(f, "m_checkLabel", 314, 250, QStringLiteral("存在清单组价问题，请点击查看"));

    m_ResultCLabel = clickLabel(f, "m_ResultCLabel", 653, 0, 122, 125);
    m_resultNumLabel = clickLabel(f, "m_resultNumLabel", 640, 135, 64, 30, QStringLiteral("9"));
    m_resultSLabel = clickLabel(f, "m_resultSLabel", 704, 145, 130, 20, QStringLiteral("个造价指标"));
    m_resultPromptLabel = prompt(f, "m_resultPromptLabel", 675, 185, QStringLiteral("指标分析结果"));
    m_resultIconCLabel = clickLabel(f, "m_resultIconCLabel", 596, 220, 224, 67, QString(), false);
    m_resultIconCLabel->hide();
    m_resultLabel = message(f, "m_resultLabel", 616, 250, QStringLiteral("分析出100个指标，请点击查看"));

    setStyleSheets();

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cardFrame);
    row->addStretch();
    // Stretches above and below centre the cards and the notice as one block. The notice has the
    // 820 pixel width of the card frame, so the two line up.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch();
    column->addLayout(row);
    m_partialLabel = new QLabel(this);
    m_partialLabel->setObjectName(QStringLiteral("partialLabel"));
    m_partialLabel->setWordWrap(true);
    m_partialLabel->setFixedWidth(820);
    m_partialLabel->setStyleSheet(QStringLiteral("QLabel#partialLabel{color: rgb(255, 68, 0);font: 11pt;font-family:微软雅黑;}"));
    m_partialLabel->hide();
    auto *notice = new QHBoxLayout;
    notice->addStretch();
    notice->addWidget(m_partialLabel);
    notice->addStretch();
    column->addSpacing(12);
    column->addLayout(notice);
    column->addStretch();

    // Four widgets of a card share one slot, so a click on the picture, number, caption or prompt
    // does the same. A clickable widget added here also needs an entry in the table of
    // eventFilter, or hovering over it has no effect. The filters go in last, when the pointers
    // that eventFilter reads are all set.
    const struct {
        KMXClickLabel *card, *number, *caption;
        QPushButton *prompt;
        void (KMXValuaResultwidget::*open)();
    } cards[] = {{m_ProblemCLabel, m_problemNumLabel, m_problemSLabel, m_problemPromptLabel, &KMXValuaResultwidget::slot_openProblem},
                 {m_CheckCLabel, m_checkNumLabel, m_checkSLabel, m_checkPromptLabel, &KMXValuaResultwidget::slot_openCheck},
                 {m_ResultCLabel, m_resultNumLabel, m_resultSLabel, m_resultPromptLabel, &KMXValuaResultwidget::slot_openResult}};
    for (const auto &c : cards) {
        for (KMXClickLabel *label : {c.card, c.number, c.caption}) {
            label->installEventFilter(this);
            // qOverload<>() picks the form of sig_clicked that has no arguments, matching the
            // slots.
            connect(label, qOverload<>(&KMXClickLabel::sig_clicked), this, c.open);
        }
        c.prompt->installEventFilter(this);
        connect(c.prompt, &QPushButton::clicked, this, c.open);
    }
    // Without a notice board the page still works; the problem count then changes only through
    // loadCounts.
    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_changeResultTitleNum, this, &KMXValuaResultwidget::slot_changeResultTitleNum);
}

// Set on the frame, so it reaches the cards inside it but not m_partialLabel, which lies outside
// and carries its own sheet.
void KMXValuaResultwidget::setStyleSheets() { m_cardFrame->setStyleSheet(QString::fromUtf8(kCardStyle)); }

// These numbers follow KMXValuaResultTitle::setResultType, not its View enum: 1 means the
// examination here, whereas ExamView is 0.
void KMXValuaResultwidget::slot_openProblem() { Q_EMIT sig_setResultType(m_strUuid, 0); }
void KMXValuaResultwidget::slot_openCheck() { Q_EMIT sig_setResultType(m_strUuid, 1); }
void KMXValuaResultwidget::slot_openResult() { Q_EMIT sig_setResultType(m_strUuid, 2); }

// The signal carries a uuid, and numbers for other jobs are ignored.
void KMXValuaResultwidget::slot_changeResultTitleNum(const QString &uuid, const QString &strNum)
{
    if (uuid == m_strUuid)
        m_problemNumLabel->setText(strNum);
}

// The job is looked up afresh on each call, and a missing map or unknown uuid gives a null pointer
// and zero counts. The pointer is borrowed; this class never deletes it.
void KMXValuaResultwidget::loadCounts()
{
    m_pThreadData = g_pMapThreadData ? g_pMapThreadData->value(m_strUuid) : nullptr;
    QString check = QStringLiteral("0");
    QString problem = QStringLiteral("0");
    if (m_pThreadData) {
        check = QString::number(m_pThreadData->checkScore);
        problem = QString::number(m_pThreadData->problemCount);
    }
    // Names the units left out, one per line under the heading. An empty list clears and hides the
    // notice, so one from an earlier call does not linger.
    const QStringList without = m_pThreadData ? m_pThreadData->unitsWithoutTemplate : QStringList();
    m_partialLabel->setText(without.isEmpty() ? QString()
                                              : QStringLiteral("部分结果：以下单位工程没有计算指标，这里的指标只含其余单位工程\n")
                                                    + without.join(QLatin1Char('\n')));
    m_partialLabel->setVisible(!without.isEmpty());
    m_checkNumLabel->setText(check);
    m_problemNumLabel->setText(problem);
    m_problemLabel->setText(problem + QStringLiteral("个指标项有偏差，请点击查看"));

    // The text length stands for the digit count, and the caption follows 3 pixels behind the
    // number: "5" ends at 335 + 21 = 356 with the caption at 359, "85" ends at 320 + 41 = 361 with
    // the caption at 364. Three characters, as in "100", change the bubble to the healthy message
    // instead.
    if (check.size() <= 1) {
        m_checkNumLabel->setGeometry(335, 135, 21, 30);
        m_checkSLabel->move(359, 145);
    } else if (check.size() == 2) {
        m_checkNumLabel->setGeometry(320, 135, 41, 30);
        m_checkSLabel->move(364, 145);
    } else {
        m_checkLabel->move(354, 250);
        m_checkLabel->setText(QStringLiteral("您的工程很健康"));
    }

    // Same scheme with a gap of 2 pixels: 5 + 21 = 26 and caption at 28, or 5 + 41 = 46 and
    // caption at 48. The message moves left as its text grows, from 23 to 19; initUI's 15
    // continues that step for three digits.
    if (problem.size() <= 1) {
        m_problemNumLabel->setGeometry(5, 136, 21, 30);
        m_problemSLabel->move(28, 145);
        m_problemLabel->move(23, 250);
    } else if (problem.size() == 2) {
        m_problemNumLabel->setGeometry(5, 136, 41, 30);
        m_problemSLabel->move(48, 145);
        m_problemLabel->move(19, 250);
    }

    QString result = QStringLiteral("0");
    if (m_pThreadData && m_pThreadData->matchResult) {
        int count = 0;
        // Null entries and those of modeltype 6 are left out, so ten entries with one null and two
        // of type 6 give 7. Without a match result the count stays "0".
        for (const KMatchResultChildRecord *r : m_pThreadData->matchResult->results) {
            if (r && r->modeltype != 6)
                ++count;
        }
        result = QString::number(count);
    }
    m_resultNumLabel->setText(result);
    m_resultLabel->setText(QStringLiteral("分析出") + result + QStringLiteral("个指标，请点击查看"));
    if (result.size() <= 1) {
        m_resultNumLabel->setGeometry(650, 135, 21, 30);
        m_resultSLabel->move(670, 145);
        m_resultLabel->move(626, 250);
    } else if (result.size() == 2) {
        m_resultNumLabel->setGeometry(645, 135, 41, 30);
        m_resultSLabel->move(689, 145);
        m_resultLabel->move(621, 250);
    }
}

// Hovering over any of a card's four widgets lights up the whole card and opens its bubble;
// leaving undoes it. Events are passed on to the base class, so clicks still reach the labels and
// buttons.
bool KMXValuaResultwidget::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        const struct {
            QObject *widgets[4];
            KMXClickLabel *card;
            const char *cardClass;
            const char *image;
            QPushButton *prompt;
            QWidget *icon;
            QLabel *message;
        } cards[] = {
            {{m_ProblemCLabel, m_problemNumLabel, m_problemSLabel, m_problemPromptLabel}, m_ProblemCLabel, "m_ProblemCLabel", "Section",
             m_problemPromptLabel, m_problemIconCLabel, m_problemLabel},
            {{m_CheckCLabel, m_checkNumLabel, m_checkSLabel, m_checkPromptLabel}, m_CheckCLabel, "m_CheckCLabel", "ComPrice",
             m_checkPromptLabel, m_checkIconCLabel, m_checkLabel},
            {{m_ResultCLabel, m_resultNumLabel, m_resultSLabel, m_resultPromptLabel}, m_ResultCLabel, "m_ResultCLabel", "Result",
             m_resultPromptLabel, m_resultIconCLabel, m_resultLabel},
        };
        for (const auto &c : cards) {
            // A widget belongs to one card, so at most one row gets past this test.
            if (!std::count(std::begin(c.widgets), std::end(c.widgets), watched))
                continue;
            // A widget's own sheet wins over one inherited from the frame, so from the first hover
            // on this rule decides the picture rather than kCardStyle. "ComPrice" with enter true
            // gives ComPriceEnter.png, so the resource names must keep this pattern.
            c.card->setStyleSheet(QStringLiteral("KMXClickLabel#%1{border-image: url(:/images/Resources/%2%3.png);}")
                                      .arg(QString::fromLatin1(c.cardClass), QString::fromLatin1(c.image),
                                           enter ? QStringLiteral("Enter") : QStringLiteral("Normal")));
            // Replaces the sheet of the whole page, so it holds the rule of the last prompt
            // touched; the other prompts keep their look from the frame's sheet. Anything else set
            // as this widget's style sheet would be lost here.
            setStyleSheet(promptStyle(c.prompt->objectName(), enter));
            c.icon->setVisible(enter);
            c.message->setVisible(enter);
        }
    }
    return QWidget::eventFilter(watched, event);
}
