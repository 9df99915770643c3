/*
 * Draws and drives the rows of a comparison: each row shows a progress bar, an error text, or an
 * editable name and floor area. Edits travel from a row's fields to its stored name, area text and
 * two validity flags, then by signal to the panel, which looks for equal names and reports whether
 * at least two good rows stand ready. The panel finds rows by project id and keeps their numbers,
 * layout slots and one running index in step, so rows are added and removed only through it. An
 * outer widget can fill the panel from a source object, mapping status codes to row states.
 */
#include "kmxprocesspanel.h"

#include "kcompareresources.h"
#include "kvncommon/kvnnameentry.h"
#include "flows/widgets/kmxfacteditors.h"
#include "kvncommon/kvnfiguretext.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initCentreResourceData()
{
    Q_INIT_RESOURCE(kmxcomparecentre);
}

namespace kprocess {

void initResources()
{
    static std::once_flag once;
    // Registration runs once per process; a caller on another thread waits until the first run has
    // finished.
    std::call_once(once, initCentreResourceData);
    // The progress bar's groove and the scroll bar's page come with the comparison's images.
    kcompare::initResources();
}

} // namespace kprocess

namespace {

using kprocess::initResources;

const QString kAreaNotNumber = QStringLiteral("建筑面积只能为数字");
const QString kAreaZero = QStringLiteral("建筑面积不能为0");
const QString kSameName = QStringLiteral("已有相同工程名，请修改");

// The handle's minimum and maximum heights are equal, so it stays 190 px tall however many rows
// there are.
const QString kScrollStyle = QStringLiteral(
    "QScrollArea{background-color: rgba(255, 255, 255, 100%);}"
    "QScrollBar:vertical{width: 12px;background: transparent;margin: 0px;}"
    "QScrollBar::handle:vertical{width: 7px;min-height: 190px;max-height: 190px;background: rgb(204,204,204);"
    "border-radius: 2px;margin-right: 5px;}"
    "QScrollBar::handle:vertical:hover{width: 7px;min-height: 190px;max-height: 190px;background: rgb(204,204,204);"
    "border-radius: 2px;margin-right: 5px;}"
    "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical{width: 0px;height: 0px;}"
    "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical{border-image: url(:/images/Resources/progressbg.png) 0 8 0 3;}");

const QString kBarStyle = QStringLiteral(
    "QProgressBar{border: 0px solid #999;border-radius: 2px;color: rgb(102, 102, 102);font: 14px \"Arial\";"
    "text-align: center;background: white;border-color: rgb(204, 204, 204);"
    "border-image: url(:/images/Resources/itembarback.png);}"
    "QProgressBar::chunk{border: solid;border-bottom: 1px solid rgba(0,102,255,255);border-radius: 2px;"
    "background: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 rgba(3, 119, 236, 255), "
    "stop:1 rgba(51, 153, 255, 255));}");

// The area, bar and error frames share this one size because they take turns in the same place of
// the row: hidden widgets take no layout space, so swapping them does not shift what stands to
// their right.
QFrame *exchangeFrame(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFixedSize(389, 80);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setStyleSheet(QStringLiteral("QFrame#%1{background:transparent;}").arg(name));
    return frame;
}

// A column: a gap from the top, then the widgets.
QVBoxLayout *column(int top)
{
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addSpacing(top);
    return layout;
}

// No margins and no spacing: the gaps inside a row come only from explicit addSpacing() calls,
// which keeps the pixel positions exact.
QHBoxLayout *row()
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

// The holder has no parent yet; it gets one when the layout it is added to is set on a widget, and
// from then on that widget owns it together with the label inside.
QWidget *indented(QWidget *w, int by)
{
    auto *holder = new QWidget;
    auto *layout = row();
    layout->addSpacing(by);
    layout->addWidget(w);
    holder->setLayout(layout);
    return holder;
}

// Without a file name the button has no image (the comparison's calculation offers no delete):
// an address without a name is no image to ask for.
QString iconStyle(const QString &selector, const QString &fileName)
{
    const QString image = fileName.isEmpty() ? QStringLiteral("none") : QStringLiteral("url(:/images/Resources/%1)").arg(fileName);
    // The two-argument arg() fills both markers in one pass, so a percent sign followed by a digit
    // inside the selector is not taken for the second marker.
    return QStringLiteral("QPushButton#%1{background-image: %2;}"
                          "QPushButton#%1{border-top:transparent;}QPushButton#%1{border-bottom:transparent;}"
                          "QPushButton#%1{border-right:transparent;}QPushButton#%1{border-left:transparent;}")
        .arg(selector, image);
}

// The selector comes from the button's object name, so that name must be set before an icon is
// given; the row's constructor does so. Without an image the hand cursor goes too, as nothing is
// there to click.
void styleIconButton(QPushButton *button, const QString &fileName)
{
    button->setStyleSheet(iconStyle(button->objectName(), fileName));
    if (fileName.isEmpty())
        button->unsetCursor();
    else
        button->setCursor(Qt::PointingHandCursor);
}

// A QWidget subclass does not paint its style sheet background by itself; drawing this primitive
// from paintEvent() does it. The painter ends with this function, before the base class paints.
void paintStyled(QWidget *w)
{
    QStyleOption option;
    option.initFrom(w);
    QPainter painter(w);
    w->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, w);
}

} // namespace

namespace kprocess {

// Accepts plain figures without a sign or exponent, and also an empty text or a lone tab. "0",
// "12" and "12.5" pass; "012", ".5", "12.", "-3" and "1e3" do not. At most 41 digits may stand
// before the point and 15 after it.
bool isAreaText(const QString &text)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("^([0]|[1-9][0-9]{0,40})(?:\\.\\d{1,15})?$|(^\\t?$)")));
    return pattern.match(text).hasMatch();
}

// Turns area text into a figure rounded up to hundredths: "12.341" gives 12.35, "12.34" stays
// 12.34, and "-1.239" gives -1.23. Text that is no number, an infinite value and zero all give 0.
double roundedUpArea(const QString &text)
{
    // On the decimal digits, typed or, for another form of a number (1.1e0, +7), those of the
    // figure's shortest text: a binary ceil(x * 100) turns 1.10 into 1.11.
    static const QRegularExpression decimal(QStringLiteral("^\\s*(-?)(\\d+)(?:\\.(\\d*))?\\s*$"));
    QRegularExpressionMatch m = decimal.match(text);
    if (!m.hasMatch()) {
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return 0.0;
        // The 'f' format writes no exponent, so the digits can be matched by the same pattern:
        // "+7" becomes "7" and ".5" becomes "0.5".
        m = decimal.match(QString::number(value, 'f', QLocale::FloatingPointShortest));
        if (!m.hasMatch())
            return 0.0;
    }
    const bool negative = !m.captured(1).isEmpty();
    const QString fraction = m.captured(3);
    // The hundredths as digits; a further digit that is not 0 raises them by one (up, so a
    // negative figure only loses its further digits).
    QString hundredths = m.captured(2) + fraction.left(2).leftJustified(2, QLatin1Char('0'));
    if (!negative && fraction.mid(2).contains(QRegularExpression(QStringLiteral("[1-9]")))) {
        int i = hundredths.size() - 1;
        // Carries through trailing nines: "9.999" has the hundredths digits "999", which turn into
        // "000", and the prepended 1 makes "1000", read below as 10.00.
        while (i >= 0 && hundredths.at(i) == QLatin1Char('9'))
            hundredths[i--] = QLatin1Char('0');
        if (i < 0)
            hundredths.prepend(QLatin1Char('1'));
        else
            hundredths[i] = QChar(hundredths.at(i).unicode() + 1);
    }
    // The integer part has at least one digit and the fraction was padded to two, so at least
    // three digits stand here and the point falls after the first or later.
    hundredths.insert(hundredths.size() - 2, QLatin1Char('.'));
    const double area = hundredths.toDouble();
    // Catches small negative figures as well: "-0.001" keeps only "0.00", and returning here
    // avoids a negative zero.
    if (!std::isfinite(area) || area == 0)
        return 0.0;
    return negative ? -area : area;
}

} // namespace kprocess

// Builds the row in its running state: the bar shows, while the area frame, error frame and edit
// button wait hidden. The project id goes into the object names of the buttons and percent label,
// so that their style sheets select just this row's widgets.
KMXProcessItem::KMXProcessItem(const QString &projectId, QWidget *parent)
    : QWidget(parent)
    , m_strProjID(projectId)
{
    initResources();
    m_pNumberLabel = new QLabel(this);
    m_pNumberLabel->setFixedSize(48, 80);
    m_pNumberLabel->setAlignment(Qt::AlignCenter);
    m_pNumberLabel->setStyleSheet(QStringLiteral("color: rgb(60, 157, 246);font: 48px \"Arial\";"));
    m_pAreaCaptionLabel = new QLabel(this);
    m_pAreaCaptionLabel->setFixedWidth(75);
    m_pUnitLabel = new QLabel(this);
    m_pUnitLabel->setFixedWidth(39);
    for (QLabel *l : {m_pAreaCaptionLabel, m_pUnitLabel})
        l->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102);font: 14px \"Arial\";"));
    m_pEditButton = new QPushButton(this);
    m_pEditButton->setFixedSize(16, 16);
    m_pEditButton->setFlat(true);
    m_pEditButton->setObjectName(projectId + QStringLiteral("_editprojname"));
    m_pDeleteButton = new QPushButton(this);
    m_pDeleteButton->setFixedSize(32, 32);
    m_pDeleteButton->setFlat(true);
    m_pDeleteButton->setObjectName(projectId + QStringLiteral("_deleteitem"));
    m_pPercentLabel = new QLabel(this);
    m_pPercentLabel->setFixedSize(49, 20);
    m_pPercentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pPercentLabel->setContentsMargins(0, 0, 0, 0);
    m_pPercentLabel->setObjectName(projectId + QStringLiteral("_processpercent"));
    m_pPercentLabel->setStyleSheet(
        QStringLiteral("QLabel#%1_processpercent{color: rgb(102, 102, 102);font: 14px \"Arial\";}").arg(projectId));
    m_pPercentBar = new QProgressBar(this);
    m_pPercentBar->setObjectName(QStringLiteral("m_pPercentBar"));
    m_pPercentBar->setFixedSize(340, 20);
    m_pPercentBar->setTextVisible(false);
    m_pPercentBar->setRange(0, 100);
    m_pPercentBar->setValue(0);
    m_pPercentBar->setStyleSheet(kBarStyle);
    m_pFloorAreaFrame = exchangeFrame(QStringLiteral("m_pFloorAreaFrame"), this);
    m_pProcessBarFrame = exchangeFrame(QStringLiteral("m_pProcessBarFrame"), this);
    m_pErrorMessageFrame = exchangeFrame(QStringLiteral("m_pErrorMessageFrame"), this);
    m_pEditFrame = new QFrame(this);
    m_pEditFrame->setObjectName(QStringLiteral("m_pEditFrame"));
    m_pEditFrame->setFixedSize(16, 16);
    m_pEditFrame->setStyleSheet(QStringLiteral("QFrame#m_pEditFrame{background:transparent;}"));
    m_pNameEdit = new KMXInfoEdit(this);
    m_pNameEdit->setEditSize(310, 32);
    m_pNameEdit->setHintText(QStringLiteral("点击填写工程名称"));
    m_pAreaEdit = new KMXInfoEdit(this);
    m_pAreaEdit->setEditSize(255, 32);
    m_pAreaEdit->setHintText(QStringLiteral("点击填写建筑面积"));
    m_pAreaErrorLabel = new QLabel(this);
    m_pNameErrorLabel = new QLabel(this);
    for (QLabel *l : {m_pAreaErrorLabel, m_pNameErrorLabel})
        l->setStyleSheet(QStringLiteral("color: rgb(255, 51, 51);font: 12px \"宋体\";"));
    m_pAreaErrorLabel->hide();
    m_pErrorMessageLabel = new QLabel(this);
    m_pErrorMessageLabel->setFixedWidth(379);
    // A file's reason names its unit and data: two lines of the row rather than one cut short.
    m_pErrorMessageLabel->setWordWrap(true);
    // Plain text, so that a file name or reason holding angle brackets is shown as written.
    m_pErrorMessageLabel->setTextFormat(Qt::PlainText);
    m_pErrorMessageLabel->setStyleSheet(QStringLiteral("color: rgb(255, 51, 51);font: 14px \"宋体\";"));

    auto *editLayout = row();
    editLayout->addWidget(m_pEditButton);
    m_pEditFrame->setLayout(editLayout);

    auto *areaLayout = row();
    areaLayout->addSpacing(10);
    QVBoxLayout *caption = column(32);
    caption->addWidget(m_pAreaCaptionLabel);
    caption->addStretch();
    areaLayout->addLayout(caption);
    QVBoxLayout *areaField = column(24);
    areaField->addWidget(m_pAreaEdit);
    areaField->addSpacing(5);
    areaField->addWidget(indented(m_pAreaErrorLabel, 10));
    areaField->addStretch();
    areaLayout->addLayout(areaField);
    areaLayout->addSpacing(10);
    QVBoxLayout *unit = column(34);
    unit->addWidget(m_pUnitLabel);
    unit->addStretch();
    areaLayout->addLayout(unit);
    areaLayout->addStretch();
    m_pFloorAreaFrame->setLayout(areaLayout);

    auto *barLayout = row();
    QVBoxLayout *bar = column(30);
    bar->addWidget(m_pPercentBar);
    bar->addStretch();
    barLayout->addLayout(bar);
    QVBoxLayout *percent = column(34);
    percent->addWidget(m_pPercentLabel);
    percent->addStretch();
    barLayout->addLayout(percent);
    m_pProcessBarFrame->setLayout(barLayout);

    auto *errorLayout = row();
    errorLayout->addSpacing(10);
    QVBoxLayout *message = column(34);
    message->addWidget(m_pErrorMessageLabel);
    message->addStretch();
    errorLayout->addLayout(message);
    errorLayout->addStretch();
    m_pErrorMessageFrame->setLayout(errorLayout);

    auto *layout = row();
    layout->addSpacing(28);
    layout->addWidget(m_pNumberLabel);
    layout->addSpacing(14);
    QVBoxLayout *name = column(24);
    name->addWidget(m_pNameEdit);
    name->addSpacing(5);
    name->addWidget(indented(m_pNameErrorLabel, 10));
    name->addStretch();
    layout->addLayout(name);
    layout->addSpacing(10);
    QVBoxLayout *edit = column(32);
    edit->addWidget(m_pEditFrame);
    edit->addStretch();
    layout->addLayout(edit);
    layout->addSpacing(63);
    layout->addWidget(m_pFloorAreaFrame);
    layout->addWidget(m_pProcessBarFrame);
    layout->addWidget(m_pErrorMessageFrame);
    layout->addSpacing(34);
    layout->addWidget(m_pDeleteButton);
    layout->addStretch();
    setLayout(layout);

    // The edits and buttons must exist before this call, since connect() needs both ends.
    initConnections();

    m_pFloorAreaFrame->hide();
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &KMXProcessItem::slot_timerOut);
    // Progress is polled: setPercent() only stores a number, and this tick copies it to the label
    // and bar every 50 ms. A burst of reports thus costs one redraw per tick.
    m_pTimer->start(50);
    m_pProcessBarFrame->show();
    m_pErrorMessageFrame->hide();
    m_pEditButton->hide();
}

// Each edit has three stages: gaining focus puts the full text back, typing updates the stored
// value and its validity, and losing focus checks or shortens what is displayed.
void KMXProcessItem::initConnections()
{
    connect(m_pDeleteButton, &QPushButton::clicked, this, &KMXProcessItem::slot_delete);
    connect(m_pEditButton, &QPushButton::clicked, this, &KMXProcessItem::slot_setProjNameEdit);
    connect(m_pAreaEdit, &KMXInfoEdit::killFocus, this, &KMXProcessItem::slot_areaChanged);
    connect(m_pNameEdit, &KMXInfoEdit::killFocus, this, &KMXProcessItem::slot_namefocuskill);
    connect(m_pNameEdit, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_projnameChanged);
    connect(m_pNameEdit, &KMXInfoEdit::fillFocus, this, &KMXProcessItem::slot_projnameFocusIn);
    connect(m_pAreaEdit, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_areaTextChanged);
    connect(m_pAreaEdit, &KMXInfoEdit::fillFocus, this, &KMXProcessItem::slot_areaFocusIn);
}

void KMXProcessItem::paintEvent(QPaintEvent *event)
{
    paintStyled(this);
    QWidget::paintEvent(event);
}

void KMXProcessItem::setItemNumber(int index)
{
    m_nIndex = index;
    m_pNumberLabel->setText(QString::number(index));
}

// Changes what a field displays without changing what the row stores. The textChanged slot is cut
// off meanwhile, because otherwise a shortened name such as "Long proj…" would be taken for a new
// name typed by the user, stored and compared with the other rows.
void KMXProcessItem::setFieldText(KMXInfoEdit *field, const QString &text, bool name)
{
    if (name)
        disconnect(field, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_projnameChanged);
    else
        disconnect(field, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_areaTextChanged);
    field->setValueText(text);
    field->showLabel()->setText(text);
    if (name)
        connect(field, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_projnameChanged);
    else
        connect(field, &KMXInfoEdit::textChanged, this, &KMXProcessItem::slot_areaTextChanged);
}

void KMXProcessItem::setName(const QString &name)
{
    // Stored first, because slot_namefocuskill() below shortens this member and ignores its
    // argument.
    m_strProjName = name;
    m_pNameEdit->setValueText(name);
    m_pNameEdit->showLabel()->setText(name);
    slot_namefocuskill(name);
    // Judged from the full name after the field is filled, since the field may by now hold only
    // the shortened form.
    m_bNameValid = !name.isEmpty() && !knameentry::tooLong(name);
    showNameError();
}

// An area of 0 or one that is not finite leaves the field empty with its hint showing again. The
// field stays in edit mode, unlike the name, which the user opens with the edit button.
void KMXProcessItem::setFloorArea(double area)
{
    m_bAreaValid = area > 0;
    m_strFloorArea = area == 0 || !std::isfinite(area) ? QString() : figureText(area, 2);
    setFieldText(m_pAreaEdit, m_strFloorArea, false);
    m_pAreaEdit->setEditMode(true);
    if (m_strFloorArea.isEmpty())
        m_pAreaEdit->restoreHint();
}

// Area before name: a name change reports both validity flags together, so the area's flag must
// already be up to date.
void KMXProcessItem::setItemInfo(const QString &name, double area)
{
    setFloorArea(area);
    setName(name);
}

void KMXProcessItem::setEditIcon(const QString &fileName) { styleIconButton(m_pEditButton, fileName); }

void KMXProcessItem::setDeleteIcon(const QString &fileName) { styleIconButton(m_pDeleteButton, fileName); }

void KMXProcessItem::setMeasureCaption(const QString &text) { m_pAreaCaptionLabel->setText(text); }
void KMXProcessItem::setUnitText(const QString &text) { m_pUnitLabel->setText(text); }
// Clamped to the bar's range, so a report of 130 shows 100. The timer displays it on its next
// tick.
void KMXProcessItem::setPercent(int percent) { m_nPercent = qBound(0, percent, 100); }

void KMXProcessItem::slot_timerOut()
{
    m_pPercentLabel->setText(QString::number(m_nPercent) + QLatin1Char('%'));
    m_pPercentBar->setValue(m_nPercent);
}

void KMXProcessItem::showRunning(bool running)
{
    if (running) {
        // The constructor or an earlier call may have made this connection already;
        // UniqueConnection keeps the slot from running twice per tick.
        connect(m_pTimer, &QTimer::timeout, this, &KMXProcessItem::slot_timerOut, Qt::UniqueConnection);
        m_pTimer->start(50);
        m_pProcessBarFrame->show();
    } else {
        disconnect(m_pTimer, &QTimer::timeout, this, &KMXProcessItem::slot_timerOut);
        m_pProcessBarFrame->hide();
    }
}

// Replaces whatever the row shows with the error text and marks the row as failed, so the panel
// leaves it out of its count of usable projects.
void KMXProcessItem::showError(const QString &text)
{
    m_pFloorAreaFrame->hide();
    disconnect(m_pTimer, &QTimer::timeout, this, &KMXProcessItem::slot_timerOut);
    m_pProcessBarFrame->hide();
    m_pErrorMessageFrame->show();
    m_bError = true;
    m_pErrorMessageLabel->setText(text);
    // Here true does not mean that this row is valid: it asks the panel to judge all rows again.
    // The error flag is set above because that pass reads it.
    Q_EMIT sig_infoIsValid(true);
}

// Resets the flag along with the text, as the panel skips a row for as long as the flag is set.
void KMXProcessItem::clearError()
{
    m_bError = false;
    m_pErrorMessageLabel->clear();
    m_pErrorMessageFrame->hide();
}

void KMXProcessItem::setDeleteLocked(int locked)
{
    m_nDeleteLocked = locked;
    if (locked == 1)
        m_pDeleteButton->hide();
}

void KMXProcessItem::setFloorAreaFrameVisible(bool visible) { m_pFloorAreaFrame->setVisible(visible); }
void KMXProcessItem::setErrorFrameVisible(bool visible) { m_pErrorMessageFrame->setVisible(visible); }
void KMXProcessItem::setEditButtonVisible(bool visible) { m_pEditButton->setVisible(visible); }

// The stored full name, as the field may hold a shortened one; empty when the field counts as
// empty.
QString KMXProcessItem::projectName() const { return m_pNameEdit->isEmpty() ? QString() : m_strProjName; }

// Worked out from the stored digits rather than the two-decimal form on display, so with "12.341"
// typed the result is 12.35.
double KMXProcessItem::floorArea() const { return kprocess::roundedUpArea(m_strFloorArea); }

// The text is kept even while a too-long message takes its place, and shows once the name is short
// enough.
void KMXProcessItem::setNameErrorText(const QString &text)
{
    m_strNameError = text;
    showNameError();
}

void KMXProcessItem::showNameError()
{
    // A name too long for the comparison's rows and charts says so first: no rename settles it.
    const QString tooLong = knameentry::tooLongText(m_strProjName, QStringLiteral("工程名称"));
    m_pNameErrorLabel->setText(tooLong.isEmpty() ? m_strNameError : tooLong);
}

// The list holds the ids of rows with the same name. The first clash sets the warning; further
// ones leave the style as it is, and normal style returns only when the last clash is gone.
void KMXProcessItem::applySameNameStyle()
{
    if (m_sameNames.isEmpty())
        m_pNameEdit->setNormalStyle();
    else if (m_sameNames.size() == 1)
        m_pNameEdit->setWarnStyle();
}

void KMXProcessItem::addSameName(const QString &id)
{
    // An id must appear once at most, since removeSameName() takes out a single entry; a second
    // one would keep the warning alive after the clash is settled.
    if (!m_sameNames.contains(id))
        m_sameNames.append(id);
    applySameNameStyle();
}

void KMXProcessItem::removeSameName(const QString &id)
{
    m_sameNames.removeOne(id);
    applySameNameStyle();
}

void KMXProcessItem::slot_setProjNameEdit()
{
    // A field already being edited is left alone, so a second click does not set its focus again.
    if (!m_pNameEdit->isEditMode()) {
        m_pNameEdit->setEditMode(true);
        m_pNameEdit->setEditFocus();
    }
}

// The row does not remove itself. The request goes through the panel to its listener, and the row
// stays until removeItem() is called.
void KMXProcessItem::slot_delete() { Q_EMIT sig_delete(m_strProjID); }

// Leaves edit mode and shows the name cut to the field's width with an ellipsis; the full name
// stays in m_strProjName. An empty field stays open for typing.
void KMXProcessItem::slot_namefocuskill(const QString &strName)
{
    Q_UNUSED(strName);
    if (m_pNameEdit->isEmpty())
        return;
    m_pNameEdit->setEditMode(false);
    const QFontMetrics metrics(m_pNameEdit->editFont());
    setFieldText(m_pNameEdit, metrics.elidedText(m_strProjName, Qt::ElideRight, m_pNameEdit->editWidth() - 18), true);
}

void KMXProcessItem::slot_projnameChanged(const QString &strName)
{
    QString reported = strName;
    // The field itself says whether it is empty; in that case an empty name is reported, which the
    // panel answers with not valid.
    if (m_pNameEdit->isEmpty()) {
        reported.clear();
        m_bNameValid = false;
    } else {
        m_bNameValid = !knameentry::tooLong(strName);
    }
    m_strProjName = strName;
    showNameError();
    // Sent before the name: the first signal judges rows by the clashes known so far, and the name
    // check that follows updates those clashes and judges again, so its answer is the last one the
    // panel sends.
    Q_EMIT sig_infoIsValid(m_bNameValid && m_bAreaValid);
    Q_EMIT sig_editprojname(m_strProjID, reported);
}

// Puts the full name back in place of the shortened one before the user types, then reports it
// again so that the panel repeats its search for equal names.
void KMXProcessItem::slot_projnameFocusIn()
{
    setFieldText(m_pNameEdit, m_strProjName, true);
    applySameNameStyle();
    Q_EMIT sig_editprojname(m_strProjID, m_strProjName);
}

void KMXProcessItem::slot_areaFocusIn() { setFieldText(m_pAreaEdit, m_strFloorArea, false); }

void KMXProcessItem::slot_areaTextChanged(const QString &strArea)
{
    m_bAreaValid = !strArea.isEmpty() && figureText(strArea.toDouble(), 2) != QLatin1String("0.00");
    m_strFloorArea = strArea;
    Q_EMIT sig_infoIsValid(m_bNameValid && m_bAreaValid);
}

// Runs when the field loses focus, with three outcomes: a malformed text stays as typed with an
// error, an empty one is invalid without a message, and a figure is rewritten with two decimals,
// with an error if it shows as zero.
void KMXProcessItem::slot_areaChanged(const QString &strArea)
{
    if (!kprocess::isAreaText(strArea)) {
        m_bAreaValid = false;
        m_pAreaErrorLabel->setText(kAreaNotNumber);
        m_pAreaErrorLabel->show();
        m_pAreaEdit->setWarnStyle();
        return;
    }
    if (strArea.isEmpty() || strArea == QLatin1String("\t")) {
        m_bAreaValid = false;
        m_pAreaErrorLabel->hide();
        m_pAreaEdit->setNormalStyle();
        return;
    }
    m_pAreaEdit->setNormalStyle();
    const QString shown = figureText(strArea.toDouble(), 2);
    // Only the display changes: m_strFloorArea keeps the typed digits, which floorArea() rounds up
    // and which return when the field regains focus.
    setFieldText(m_pAreaEdit, shown, false);
    if (shown != QLatin1String("0.00")) {
        m_bAreaValid = true;
        m_pAreaErrorLabel->hide();
    } else {
        m_bAreaValid = false;
        m_pAreaErrorLabel->setText(kAreaZero);
        m_pAreaErrorLabel->show();
    }
}

// Sets up an empty scrolling stack. The closing stretch stays last in the layout, and rows are
// inserted ahead of it.
KMXProcessPanel::KMXProcessPanel(QWidget *parent)
    : QWidget(parent)
{
    initResources();
    m_pMainFrame = new QFrame;
    m_pMainFrame->setObjectName(QStringLiteral("m_pMainFrame"));
    m_pMainFrame->setFrameStyle(QFrame::NoFrame);
    m_pMainFrame->setContentsMargins(0, 0, 0, 0);
    m_pMainFrame->setStyleSheet(QStringLiteral("QFrame#m_pMainFrame{background:transparent;}"));
    m_pLayout = new QVBoxLayout(m_pMainFrame);
    m_pLayout->setSpacing(0);
    m_pLayout->setContentsMargins(0, 0, 0, 0);
    m_pLayout->addStretch();
    m_pScrollArea = new QScrollArea(this);
    m_pScrollArea->setContentsMargins(0, 0, 0, 0);
    m_pScrollArea->setStyleSheet(kScrollStyle);
    m_pScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the frame. The frame's layout is set before this call, as
    // Qt needs for the content to become visible.
    m_pScrollArea->setWidget(m_pMainFrame);
    m_pScrollArea->setFrameShape(QFrame::NoFrame);
}

KMXProcessPanel::~KMXProcessPanel() = default;

void KMXProcessPanel::paintEvent(QPaintEvent *event)
{
    paintStyled(this);
    QWidget::paintEvent(event);
}

void KMXProcessPanel::setPanelWidth(int width)
{
    setFixedWidth(width);
    m_pMainFrame->setFixedWidth(width);
}

// The height goes only to the scroll area; the panel's own height follows its rows. With 400, five
// rows of 80 px fit before scrolling starts.
void KMXProcessPanel::setPanelSize(int width, int height)
{
    m_pScrollArea->setGeometry(0, 0, width, height);
    setPanelWidth(width);
}

// Remembered for rows added later and applied at once to the present ones; the other three setters
// below work the same way.
void KMXProcessPanel::setEditIcon(const QString &fileName)
{
    m_strEditIcon = fileName;
    for (KMXProcessItem *i : qAsConst(m_items))
        i->setEditIcon(fileName);
}

void KMXProcessPanel::setDeleteIcon(const QString &fileName)
{
    m_strDeleteIcon = fileName;
    for (KMXProcessItem *i : qAsConst(m_items))
        i->setDeleteIcon(fileName);
}

void KMXProcessPanel::setMeasureCaption(const QString &text)
{
    m_strAreaCaption = text;
    for (KMXProcessItem *i : qAsConst(m_items))
        i->setMeasureCaption(text);
}

void KMXProcessPanel::setUnitText(const QString &text)
{
    m_strUnit = text;
    for (KMXProcessItem *i : qAsConst(m_items))
        i->setUnitText(text);
}

void KMXProcessPanel::sot_AddTaskItem(const QString &strProjID, const QString &strFileName)
{
    // A second row under one id would leave the first one unreachable.
    if (m_items.contains(strProjID))
        return;
    auto *item = new KMXProcessItem(strProjID, this);
    item->setFixedSize(990, 80);
    item->setItemNumber(m_nIndex);
    // The name is set before the row's signals are connected, so filling the row does not set off
    // checks for a row that is not in m_items yet.
    item->setName(strFileName);
    item->setEditIcon(m_strEditIcon);
    item->setMeasureCaption(m_strAreaCaption);
    item->setUnitText(m_strUnit);
    item->setDeleteIcon(m_strDeleteIcon);
    const QString name = QStringLiteral("processitem_") + strProjID;
    item->setObjectName(name);
    item->setStyleSheet(QStringLiteral("KMXProcessItem#%1{background-image: url(:/images/Resources/ItemBack.png);}"
                                       "KMXProcessItem#%1:hover{background-color: rgb(247, 248, 249);background-image:url();}")
                            .arg(name));
    connect(item, &KMXProcessItem::sig_delete, this, &KMXProcessPanel::sot_delete);
    connect(item, &KMXProcessItem::sig_infoIsValid, this, &KMXProcessPanel::sot_ValidCheck);
    connect(item, &KMXProcessItem::sig_editprojname, this, &KMXProcessPanel::sot_projnameCheck);
    // m_nIndex is the number of the row being added and its slot is one less: row 3 goes into slot
    // 2, behind rows 1 and 2 and ahead of the stretch.
    m_pLayout->insertWidget(m_nIndex - 1, item);
    m_items.insert(strProjID, item);
    // 80 is the fixed row height set above, so three rows make 240 px; the two values must change
    // together.
    m_pMainFrame->setFixedHeight(80 * m_items.size());
    setFixedHeight(80 * m_items.size());
    sot_ValidCheck(true);
    m_pScrollArea->verticalScrollBar()->setValue(m_pScrollArea->verticalScrollBar()->maximum());
    ++m_nIndex;
}

void KMXProcessPanel::sot_complutepercent(const QString &strProjID, int nPercent)
{
    if (KMXProcessItem *i = item(strProjID))
        i->setPercent(nPercent);
}

void KMXProcessPanel::sot_delete(const QString &strProjID) { Q_EMIT sig_delete(strProjID); }

// A false is passed on at once, while a true only asks for a look at all rows. Failed rows neither
// block the result nor count: of three rows with one failed, the other two must be complete and
// differently named, as 3 - 1 = 2 is just enough.
void KMXProcessPanel::sot_ValidCheck(bool bIsValid)
{
    if (!bIsValid) {
        Q_EMIT sig_isValid(false);
        return;
    }
    bool result = true;
    int failed = 0;
    for (KMXProcessItem *i : qAsConst(m_items)) {
        if (i->hasError()) {
            ++failed;
            continue;
        }
        if (result && (!i->isInfoValid() || i->hasSameName()))
            result = false;
    }
    Q_EMIT sig_isValid(result && m_items.size() - failed >= 2);
}

// Compares one row's name with the others and keeps clashes in pairs: both rows list each other's
// id, and both drop it once the names differ. If A and B are both "x" and B is renamed "y", each
// loses the other and its warning. After a removal the id has no row, so own is null and the
// others merely forget it.
void KMXProcessPanel::sot_projnameCheck(const QString &strProjID, const QString &strProjName)
{
    if (strProjName.isEmpty()) {
        Q_EMIT sig_isValid(false);
        return;
    }
    KMXProcessItem *own = item(strProjID);
    bool same = false;
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        KMXProcessItem *other = it.value();
        if (it.key() == strProjID) {
            other->setNameErrorText(QString());
            continue;
        }
        if (other->projectName() == strProjName) {
            same = true;
            other->setNameErrorText(QString());
            if (own) {
                other->addSameName(strProjID);
                own->addSameName(it.key());
            } else {
                other->removeSameName(strProjID);
            }
        } else {
            other->removeSameName(strProjID);
            if (own)
                own->removeSameName(it.key());
        }
        // A row left with no name like its own must not keep telling the user to rename it.
        if (!other->hasSameName())
            other->setNameErrorText(QString());
    }
    // A removed row leaves no pair behind: what the remaining rows hold decides.
    sot_ValidCheck(!same || !own);
    // Comes last because the loop clears this row's message. Only the row just edited is asked to
    // change; its namesake shows the warning style without the text.
    if (same && own)
        own->setNameErrorText(kSameName);
}

// Takes a row out and closes the gap. Number and name are read first, since the name check needs
// the old name to undo clashes and must find the row already gone from m_items.
void KMXProcessPanel::removeItem(const QString &id)
{
    int index = 0;
    QString name;
    if (KMXProcessItem *i = item(id)) {
        index = i->index();
        name = i->projectName();
        m_pLayout->removeWidget(i);
        m_items.remove(id);
        --m_nIndex;
        // Later: the removal may come from the row's own delete button.
        i->hide();
        i->deleteLater();
    }
    sot_projnameCheck(id, name);
    if (index > 0) {
        int height = 0;
        int good = 0;
        for (KMXProcessItem *i : qAsConst(m_items)) {
            // Removing row 2 of 4 turns 3 and 4 into 2 and 3, and m_nIndex has dropped from 5 to
            // 4, so numbers and layout slots agree for the next added row.
            if (i->index() > index)
                i->setItemNumber(i->index() - 1);
            height += i->height();
            good += i->hasError() ? 0 : 1;
        }
        m_pMainFrame->setFixedHeight(height);
        setFixedHeight(height);
        if (good == 1)
            Q_EMIT sig_isValid(false);
    }
}

void KMXProcessPanel::setPanelFocus()
{
    setFocus(Qt::OtherFocusReason);
}

// Ends the running state: the values are filled in, then the area frame takes the bar's place and
// the name can be edited. An id without a row is ignored.
void KMXProcessPanel::setItemResult(const QString &id, const QString &name, double area)
{
    KMXProcessItem *i = item(id);
    if (!i)
        return;
    i->setItemInfo(name, area);
    i->showRunning(false);
    i->setErrorFrameVisible(false);
    i->setFloorAreaFrameVisible(true);
    i->setEditButtonVisible(true);
}

// A failed row also loses its edit button, as its name no longer counts for the comparison.
void KMXProcessPanel::showItemError(const QString &id, const QString &text)
{
    KMXProcessItem *i = item(id);
    if (!i)
        return;
    i->showError(text);
    i->setEditButtonVisible(false);
}

void KMXProcessPanel::showItemRunning(const QString &id)
{
    KMXProcessItem *i = item(id);
    if (!i)
        return;
    i->setFloorAreaFrameVisible(false);
    i->setErrorFrameVisible(false);
    i->showRunning(true);
    i->setEditButtonVisible(false);
    i->setDeleteLocked(0);
}

// Shows the bar without a delete button, for a page where projects can no longer be taken out. The
// error is cleared rather than just hidden, because a retried row that had failed comes through
// here and must count again.
void KMXProcessPanel::showItemLocked(const QString &id)
{
    KMXProcessItem *i = item(id);
    if (!i)
        return;
    i->setFloorAreaFrameVisible(false);
    i->clearError();
    i->showRunning(true);
    i->setEditButtonVisible(false);
    i->setDeleteLocked(1);
}

// Both outputs keep the caller's values when the id has no row, so the caller should initialise
// them.
void KMXProcessPanel::itemInfo(const QString &id, QString &name, double &area)
{
    KMXProcessItem *i = item(id);
    if (!i)
        return;
    name = i->projectName();
    area = i->floorArea();
}

// Wraps a panel with fixed icons, caption and unit, and fills it from m_source. Here a click on
// delete removes the row at once, with no question in between.
KCompareProcessPanel::KCompareProcessPanel(QWidget *parent)
    : QWidget(parent)
{
    m_pPanel = new KMXProcessPanel(this);
    m_pPanel->setPanelSize(990, 800);
    m_pPanel->setPanelWidth(990);
    m_pPanel->setEditIcon(QStringLiteral("editprojname.png"));
    m_pPanel->setDeleteIcon(QStringLiteral("deleteitem.png"));
    m_pPanel->setMeasureCaption(QStringLiteral("建筑面积"));
    m_pPanel->setUnitText(QStringLiteral("m2"));
    m_pPanel->move(0, 0);
    connect(m_pPanel, &KMXProcessPanel::sig_delete, this, &KCompareProcessPanel::slot_onDelete);
}

// Deleting the child here also takes it off the parent's list, so the base destructor does not
// delete it again.
KCompareProcessPanel::~KCompareProcessPanel() { delete m_pPanel; }

// m_ids keeps the removed id, so refresh() does not add the row again while the source still lists
// it.
void KCompareProcessPanel::slot_onDelete(const QString &strProjID) { m_pPanel->removeItem(strProjID); }

// Brings the rows in line with the source: with rows a and b and a source listing b and c, a goes,
// b becomes number 1 and c is appended as 2. A change of order alone moves no row. Without a
// source nothing happens.
void KCompareProcessPanel::refresh()
{
    if (!m_source)
        return;
    QVector<QString> ids;
    for (int i = 0, n = m_source->count(); i < n; ++i)
        ids << m_source->projectId(i);
    for (const QString &id : qAsConst(m_ids))
        if (!ids.contains(id))
            m_pPanel->removeItem(id);
    for (const QString &id : qAsConst(ids))
        if (!m_ids.contains(id))
            m_pPanel->sot_AddTaskItem(id, m_source->fileName(id));
    m_ids = ids;
    for (const QString &id : qAsConst(m_ids))
        apply(id);
    QString caption = QStringLiteral("建筑面积");
    QString unit = QStringLiteral("m2");
    // The caption and unit start with the usual texts and are applied only if the source answers
    // true.
    if (m_source->captions(caption, unit)) {
        m_pPanel->setMeasureCaption(caption);
        m_pPanel->setUnitText(unit);
    }
}

void KCompareProcessPanel::updateItem(const QString &id)
{
    if (m_source)
        apply(id);
}

// Maps the source's status code to a row state; an unlisted code leaves the row as it is. m_source
// must be set, which both callers check.
void KCompareProcessPanel::apply(const QString &id)
{
    switch (m_source->status(id)) {
    case 0:
        m_pPanel->showItemRunning(id);
        break;
    case 1:
    case 5:
        // Moves only the number: a new row shows its bar from construction, and codes 0 and 4
        // bring the bar back.
        m_pPanel->sot_complutepercent(id, m_source->percent(id));
        break;
    case 2: {
        QString name;
        // Starting from an empty name and 0 means that values the source does not fill in appear
        // as empty fields for the user to complete.
        double area = 0;
        m_source->projectInfo(id, name, area);
        m_pPanel->setItemResult(id, name, area);
        break;
    }
    case 3:
    case 6:
        m_pPanel->showItemError(id, m_source->errorText(id));
        break;
    case 4:
        m_pPanel->showItemLocked(id);
        break;
    default:
        break;
    }
}
