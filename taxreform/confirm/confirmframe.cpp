/*
 * Builds and runs the page on which the user confirms name, region, floor area and a set of
 * drop-down choices before a comparison starts. A PageSpec drives it: build() and buildBody() make
 * the widgets, connectTo() wires them to the page's slots, and setProject() fills them from the
 * project's model. missingInput() is the one check behind both the look of the start button and
 * start() itself. When it passes, start() runs the steps of the spec in their order, writing
 * rates, facts and project data into the models. The free functions hold the queries, texts and
 * number rules used along the way.
 */
#include "confirmframe.h"
#include "core/ygzproject.h"
#include "core/ygzusermessage.h"
#include "global/kglobalfuncs.h"
#include "kvncommon/kvnnameentry.h"
#include "kvncommon/kvnfiguretext.h"
#include "lib/kfilecase.h"
#include <QComboBox>
#include <QDoubleValidator>
#include <QScrollBar>
#include <QFont>
#include <QCoreApplication>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace ygzconfirm {

const char *const kEnabledSheet =
    "QPushButton:hover{border-image:url(:/images/Resources/startYGZ_Over.png);color:white}"
    "QPushButton{border-image:url(:/images/Resources/startYGZ.png);color:white}";
const char *const kDisabledSheet = "QPushButton{border-image: url(:/images/Resources/startYGZ_Disable.png);color:white}";

namespace {

const char *const kConfirmEditSheet = "QLineEdit{border: 1px solid rgb(203, 203, 203);padding: 0px 10px 0px 10px;"
                               "color: rgb(102, 102, 102);font: 14px \"宋体\";}"
                               "QLineEdit:hover{border: 1px solid rgb(60, 157, 246);}";
const char *const kConfirmRegionSheet = "QLineEdit{border: 1px solid rgb(204, 204, 204);padding: 0px 10px 0px 10px;"
                                 "color: rgb(102, 102, 102);font: 14px \"宋体\";}";
// Set on the scroll area, so it cascades to the labels, edits and boxes inside. The item and list
// rules need the QListView that connectTo() gives each box.
const char *const kConfirmScrollSheet =
    "QScrollArea{background: rgba(255, 255, 255, 100%);}"
    "QLabel{margin-right: 5px;font: 14px \"宋体\";color: rgb(102, 102, 102);}"
    "QLineEdit, QComboBox{border: 1px solid rgb(203, 203, 203);padding: 0px 10px 0px 10px;"
    "color: rgb(102, 102, 102);font: 14px \"宋体\";}"
    "QLineEdit:hover, QComboBox:hover{border: 1px solid rgb(60, 157, 246);padding: 0px 10px 0px 10px;}"
    "QComboBox QAbstractItemView::item{height: 30px;padding-left: 10px;border: 0px solid rgb(203, 203, 203);"
    "color: rgb(102, 102, 102);}"
    "QComboBox QAbstractItemView::item:hover{color: rgb(60, 157, 246);}"
    "QListView{outline: none;font: 14px \"宋体\";color: rgb(102, 102, 102);background: rgb(255, 255, 255);}"
    "QComboBox::down-arrow{image: url(:/images/Resources/combobox-xia.png);}"
    "QComboBox::down-arrow:hover{image: url(:/images/Resources/combobox-hover.png);}"
    "QComboBox::drop-down{border: none;width: 28px;subcontrol-position: right;margin: 1px 1px 1px 0px;}";

// Gives a null table for a null model, so callers test only the table.
KTBTable confirmTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// A column that the record lacks reads as empty text, and as 0 in confirmFieldFloat, so a query
// that returns fewer columns does not stop the caller.
QString confirmFieldText(const KTBRecord &record, const QString &name)
{
    const KTBField field = record.findField(name);
    return field.isNull() ? QString() : field.asString();
}

double confirmFieldFloat(const KTBRecord &record, const QString &name)
{
    const KTBField field = record.findField(name);
    return field.isNull() ? 0.0 : field.asFloat();
}

} // namespace

bool areaAccepted(const QString &text)
{
    // Read as the figure the page computes with (the double nearest its digits): 1e-46 and 1e39
    // are areas as any other, where single precision read them as 0 and infinity.
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0;
}

// These lists share one form: the first line names the problem and the second says what to do.
// showLook() puts the first alone beside the button and all of them in the tooltip, so the first
// has to make sense by itself.
QStringList fillInLines(const QString &field)
{
    return {QStringLiteral("请先填写%1").arg(field), QStringLiteral("填写后再点击“开始对比”")};
}

QStringList chooseLines(const QString &field)
{
    return {QStringLiteral("请先选择%1").arg(field), QStringLiteral("选择后再点击“开始对比”")};
}

QStringList nameTooLongLines(const QString &name)
{
    // The result and 我的指标 show the name on one row: one longer than a row stretches them.
    return {knameentry::tooLongText(name, QStringLiteral("工程名称")), QStringLiteral("缩短后再点击“开始对比”")};
}

QStringList areaLines()
{
    return {QStringLiteral("请先填写建筑面积"), QStringLiteral("建筑面积须为大于 0 的数：填写后再点击“开始对比”")};
}

void tellMissingInput(QWidget *field, const QStringList &lines)
{
    if (!field)
        return;
    // The field may be destroyed while the user is being told. The QPointer turns null then, and
    // nothing below touches the dead widget.
    QPointer<QWidget> target(field);
    ygzTellUser(field, lines);
    if (!target)
        return;
    // Climbs to the nearest enclosing scroll area and brings the field into view there, so that
    // the focus set afterwards lands on something the user can see.
    for (QWidget *w = target->parentWidget(); w; w = w->parentWidget())
        if (auto *scroll = qobject_cast<QScrollArea *>(w)) {
            scroll->ensureWidgetVisible(target);
            break;
        }
    target->setFocus(Qt::OtherFocusReason);
}

// Turns a stored area into text that reads back to the same value, so that loading a project and
// writing it again does not shift the figure.
QString areaText(double stored)
{
    char buffer[400];
    const float narrow = static_cast<float>(stored);
    // Without an exponent wherever an area's digits read so (1000000, 0.0269); the shorter form
    // beyond (1e-46, 1e+39).
    const double magnitude = std::fabs(stored);
    // Given no precision, to_chars writes the fewest digits that read back to the same double. 0
    // is named apart because it lies below 1e-5 and would otherwise miss the fixed form. The
    // buffer has room for the longest whole double, about 309 digits.
    std::to_chars_result end = magnitude == 0 || (magnitude >= 1e-5 && magnitude < 1e16)
                                   ? std::to_chars(buffer, buffer + sizeof buffer, stored, std::chars_format::fixed)
                                   : std::to_chars(buffer, buffer + sizeof buffer, stored);
    // A double figure (at most 15 significant digits: 1234567.125) is kept whole. A value that
    // needs more digits and is a single-precision value widened (a file's 8.96f is
    // 8.960000038146973) was written as the float's own digits, which read back to it.
    char digitsText[40];
    // Written in scientific form just to count significant digits: there, no leading or padding
    // zeros appear before the 'e'. The count skips the sign and the point.
    const std::to_chars_result scientific =
        std::to_chars(digitsText, digitsText + sizeof digitsText, stored, std::chars_format::scientific);
    int digits = 0;
    for (const char *p = digitsText; scientific.ec == std::errc() && p < scientific.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    // Both conditions are needed. 8.960000038146973 has 16 digits and equals its float, so it
    // becomes "8.96". 1234567.125 equals its float too, but the float's shortest digits would lose
    // the end of it; with 10 digits it stays as it is.
    if (std::isfinite(stored) && static_cast<double>(narrow) == stored && digits > 15)
        end = std::to_chars(buffer, buffer + sizeof buffer, narrow, std::chars_format::fixed);
    if (end.ec != std::errc())
        return plainFigureText(stored);
    return QString::fromLatin1(buffer, int(end.ptr - buffer));
}

// A null model and a refused statement both come back as a null table, so callers treat a failed
// query like one without rows. Exceptions other than KVNException pass through.
KTBTable runQuery(const KTBModel &model, const QString &statement)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qDebug() << "confirmation page: the query was refused:" << e.message();
        return KTBTable();
    }
}

void loadRatioCatalog(QComboBox *box, const KTBModel &pageModel, YGZProject *project, const QString &query)
{
    if (!box)
        return;
    // Cleared before the checks, so that each early return leaves an empty list and not the
    // entries of an earlier project.
    box->clear();
    // No regional model, no query: the list stays empty and the check refuses where it must.
    if (pageModel.isNull() || !project)
        return;
    const KTBModel regional = project->regionalSpecialModel();
    if (regional.isNull())
        return;
    // The rows come from the project's regional model; pageModel serves only as a condition for
    // loading at all.
    const KTBTable rows = runQuery(regional, query);
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i) {
        const KTBRecord record = rows.records(i);
        const KTBField id = record.findField(QStringLiteral("RatioCatalogID"));
        // The text is what the user sees and the id travels as the item's user data, where
        // catalogueNumber() finds it. A record without the id column gets 0.
        box->addItem(confirmFieldText(record, QStringLiteral("Description")), QVariant(id.isNull() ? 0 : id.asInteger()));
    }
}

// 0 stands for a null box, for no current item and for an item without data, such as the fixed
// items added by connectTo().
int catalogueNumber(const QComboBox *box) { return box ? box->currentData(Qt::UserRole).toInt() : 0; }

namespace {

// An ignored wheel event goes on to the parents, that is to the page's scroll area.
class WheelWithFocusOnly : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && !widget->hasFocus()) {
                // Both steps are needed. Returning true keeps the box from changing its choice,
                // and ignoring the event lets Qt offer it to the parents. Without the ignore, the
                // wheel would do nothing while the pointer is over a box.
                event->ignore();
                return true;
            }
        }
        return false;
    }
};

// Runs its call after each resize of the watched widget.
class BodyResizeWatch : public QObject {
public:
    BodyResizeWatch(QObject *parent, std::function<void()> resized) : QObject(parent), m_resized(std::move(resized)) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt has already given the widget its new size when this event arrives, so the call can
        // read the new height. Returning false lets the widget handle its own resize as well.
        if (event->type() == QEvent::Resize)
            m_resized();
        return false;
    }

private:
    std::function<void()> m_resized;
};

} // namespace

void takeWheelOnlyWithFocus(QComboBox *box)
{
    // The default wheel focus would give the list focus on the first turn of the wheel.
    box->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the box and goes with it.
    box->installEventFilter(new WheelWithFocusOnly(box));
}

// One entry per matching node in the order of the query, duplicates included. A missing or
// non-numeric id becomes 0.
QList<int> tradeSummaryIds(const KTBModel &ygzModel)
{
    QList<int> ids;
    const KTBTable nodes = runQuery(ygzModel, QStringLiteral("select * from BidNode where NodeType=2"));
    const int count = nodes.isNull() ? 0 : nodes.recordCount();
    for (int i = 0; i < count; ++i)
        ids << confirmFieldText(nodes.records(i), QStringLiteral("TradeSummaryID")).toInt();
    return ids;
}

// Copies each row of the query into tradeRate under that table's own column names. The query must
// therefore return ZYDM, FYDM and Value; a missing one is written as 0 or as empty text. The
// result is the number of rows added, 0 when either table is null.
int appendTradeRates(const KTBTable &result, const KTBTable &tradeRate)
{
    if (result.isNull() || tradeRate.isNull())
        return 0;
    const int count = result.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord row = result.records(i);
        const KTBRecord rate = tradeRate.newRecord();
        rate.setAsInteger(QStringLiteral("TradeID"), confirmFieldText(row, QStringLiteral("ZYDM")).toInt());
        rate.setAsString(QStringLiteral("RateCode"), confirmFieldText(row, QStringLiteral("FYDM")));
        rate.setAsFloat(QStringLiteral("RateZZS"), confirmFieldFloat(row, QStringLiteral("Value")));
        tradeRate.append(rate);
    }
    return count;
}

int appendRateFileRows(const QString &folder, const QString &file, const QString &query, const KTBTable &tradeRate)
{
    if (tradeRate.isNull() || folder.isEmpty())
        return 0;
    KTBModel rates;
    // The file name is matched without regard to case, so a rate file is found even where the file
    // system tells cases apart. A file that cannot be loaded counts as 0 rows and is not reported.
    if (!loadModelFile(rates, klib::findFileIgnoringCase(folder, file), true))
        return 0;
    return appendTradeRates(runQuery(rates, query), tradeRate);
}

// ---- the frame ----

ConfirmFrame::ConfirmFrame(QWidget *page, PageSpec spec) : m_spec(std::move(spec)) { build(page); }

// Finds a drop-down by the object name that the spec gave it. A name that no row has gives null,
// which the callers allow for.
QComboBox *ConfirmFrame::combo(const QString &object) const
{
    for (QComboBox *box : m_combos)
        if (box->objectName() == object)
            return box;
    return nullptr;
}

KTBModel ConfirmFrame::regionalModel() const { return m_project ? m_project->regionalSpecialModel() : KTBModel(); }

// Makes the page from title, heading, body and footer. The widgets belong to the page through
// their parents; the frame keeps plain pointers to those it uses later, so it must not use them
// after the page is gone.
void ConfirmFrame::build(QWidget *page)
{
    const QByteArray context = m_spec.className.toUtf8();
    // Texts are looked up under the page's class name, as if the page had called tr() itself. The
    // lambda refers to the byte array, which has to stay alive beside it.
    auto tr = [&context](const char *text) { return QCoreApplication::translate(context.constData(), text); };
    page->setObjectName(m_spec.className);
    page->resize(m_spec.size);
    page->setWindowTitle(tr(context.constData()));

    auto *title = new QWidget(page);
    title->setObjectName(QStringLiteral("widget"));
    title->setFixedHeight(60);
    title->setStyleSheet(QStringLiteral("background-color: rgb(241, 241, 243);"));
    auto *titleLayout = new QHBoxLayout(title);
    titleLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    titleLayout->setSpacing(0);
    titleLayout->setContentsMargins(20, 0, 0, 0);
    auto *icon = new QLabel(title);
    icon->setObjectName(QStringLiteral("lblIcon"));
    icon->setFixedSize(32, 32);
    icon->setStyleSheet(QStringLiteral("background-image: url(:/images/Resources/title_ygz.png);"));
    auto *span = new QLabel(title);
    span->setObjectName(QStringLiteral("lblTitleSpan1"));
    span->setMinimumWidth(10);
    auto *titleText = new QLabel(tr("营改增指标对比"), title);
    titleText->setObjectName(QStringLiteral("lblTitle"));
    titleText->setStyleSheet(QStringLiteral("QLabel{font: 18px \"微软雅黑\";color: rgb(102, 102, 102)}"));
    auto *spacer = new QLabel(tr("|"), title);
    spacer->setObjectName(QStringLiteral("lblSpacer"));
    spacer->setMinimumSize(21, 21);
    spacer->setAlignment(Qt::AlignCenter);
    spacer->setStyleSheet(QStringLiteral("QLabel{font: 24px}"));
    auto *info = new QLabel(tr("确认工程信息"), title);
    info->setObjectName(QStringLiteral("lblInfo"));
    info->setStyleSheet(QStringLiteral("QLabel{font: 14px \"微软雅黑\";color: rgb(153, 153, 153)}"));
    for (QWidget *w : {static_cast<QWidget *>(icon), static_cast<QWidget *>(span), static_cast<QWidget *>(titleText),
                       static_cast<QWidget *>(spacer), static_cast<QWidget *>(info)})
        titleLayout->addWidget(w);
    titleLayout->addStretch();

    auto *heading = new QWidget(page);
    heading->setObjectName(QStringLiteral("widget_2"));
    heading->setFixedHeight(60);
    heading->setStyleSheet(QStringLiteral("background-color: rgb(247, 248, 250);"));
    auto *headingLayout = new QGridLayout(heading);
    headingLayout->setObjectName(QStringLiteral("gridLayout"));
    headingLayout->setSpacing(1);
    headingLayout->setContentsMargins(20, 18, 0, 0);
    auto *confirm = new QLabel(tr("请确认以下信息是否正确"), heading);
    confirm->setObjectName(QStringLiteral("lblConfirm"));
    confirm->setStyleSheet(QStringLiteral("QLabel{font: 16px \"微软雅黑\";color: rgb(102, 102, 102)}"));
    headingLayout->addWidget(confirm, 0, 0);
    headingLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);

    QWidget *body = buildBody(page);

    auto *separator = new QLabel(page);
    separator->setObjectName(QStringLiteral("label"));
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    auto *footer = new QWidget(page);
    footer->setObjectName(QStringLiteral("widget_4"));
    footer->setFixedHeight(111);
    footer->setAttribute(Qt::WA_StyledBackground);
    // The selector limits colour and picture to the footer itself; rules without one would also
    // reach the labels and the button inside it.
    footer->setStyleSheet(QStringLiteral("#widget_4{background-color: rgb(247, 248, 250);"
                                         "background-image: url(:/images/Resources/ygz_back.png);}"));
    auto *footerLayout = new QHBoxLayout(footer);
    footerLayout->setObjectName(QStringLiteral("horizontalLayout_3"));
    footerLayout->setSpacing(1);
    footerLayout->setContentsMargins(0, 7, 40, 0);
    footerLayout->addStretch();
    m_missing = new QLabel(footer);
    m_missing->setObjectName(QStringLiteral("lblMissing"));
    m_missing->setStyleSheet(QStringLiteral("QLabel{font: 14px \"宋体\";color: rgb(230, 80, 60);}"));
    m_missing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Hidden until showLook() has a line to show. The spacing after it stays, so the button does
    // not move when the text appears.
    m_missing->hide();
    footerLayout->addWidget(m_missing);
    footerLayout->addSpacing(16);
    m_start = new QPushButton(tr("开始对比"), footer);
    m_start->setObjectName(QStringLiteral("onStart"));
    m_start->setFixedSize(120, 40);
    m_start->setFlat(true);
    m_start->setCursor(Qt::PointingHandCursor);
    m_start->setStyleSheet(QLatin1String(kEnabledSheet) + QStringLiteral("QPushButton{font: 14px \"宋体\";}"));
    footerLayout->addWidget(m_start);

    // With fixed bands the page has no layout and each band starts where the last one ends: 60 +
    // 60 + 420 + 1 + 111 gives 652 in height. Otherwise a layout stacks them, and the body, the
    // one band without a fixed height, takes up whatever the page's height leaves.
    if (m_spec.fixedBands) {
        title->setGeometry(0, 0, 911, 60);
        heading->setGeometry(0, 60, 911, 60);
        body->setGeometry(0, 120, 911, 420);
        separator->setGeometry(0, 540, 911, 1);
        footer->setGeometry(0, 541, 911, 111);
    } else {
        auto *outer = new QVBoxLayout(page);
        outer->setObjectName(QStringLiteral("verticalLayout"));
        outer->setSpacing(0);
        outer->setContentsMargins(0, m_spec.outerTopMargin, 0, 0);
        for (QWidget *band : {title, heading, body, static_cast<QWidget *>(separator), footer})
            outer->addWidget(band);
    }
}

QWidget *ConfirmFrame::buildBody(QWidget *page)
{
    const QByteArray context = m_spec.className.toUtf8();
    auto tr = [&context](const QString &text) {
        return QCoreApplication::translate(context.constData(), text.toUtf8().constData());
    };
    auto *body = new QWidget(page);
    body->setObjectName(QStringLiteral("widget_3"));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    bodyLayout->setSpacing(0);
    bodyLayout->setContentsMargins(0, 1, 0, 1);
    auto *scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("scrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QLatin1String(kConfirmScrollSheet));
    if (!m_spec.scrollBarSheet.isEmpty())
        scroll->verticalScrollBar()->setStyleSheet(m_spec.scrollBarSheet);
    // Made without a parent, because setWidget() below hands it to the scroll area.
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setMinimumHeight(400);
    contents->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));

    QGridLayout *rows = nullptr;
    // The fixed page puts the rows in a holder at a set place, and its contents have no layout of
    // their own. The other page lays out the contents directly, which refit() relies on to move
    // the top margin. In both, the two expanding spacers keep the rows at the top left.
    if (m_spec.fixedBands) {
        auto *holder = new QWidget(contents);
        holder->setObjectName(QStringLiteral("layoutWidget"));
        holder->setGeometry(11, 52, 975, 318);
        auto *outer = new QGridLayout(holder);
        outer->setObjectName(QStringLiteral("gridLayout_3"));
        outer->setContentsMargins(0, 0, 0, 0);
        rows = new QGridLayout();
        rows->setObjectName(QStringLiteral("gridLayout_2"));
        rows->setSpacing(6);
        rows->setVerticalSpacing(28);
        outer->addLayout(rows, 0, 0);
        outer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
        outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    } else {
        auto *outer = new QGridLayout(contents);
        outer->setObjectName(QStringLiteral("gridLayout_2"));
        outer->setContentsMargins(0, 50, 0, 0);
        rows = new QGridLayout();
        rows->setObjectName(QStringLiteral("gLayMain"));
        rows->setHorizontalSpacing(0);
        rows->setVerticalSpacing(28);
        outer->addLayout(rows, 0, 0);
        outer->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 1);
        outer->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    }

    m_rows = rows;
    m_contents = contents;
    // The index is the grid row as well as the place in labelObjects, so this order must match the
    // rows given to the name, region and area fields below.
    const char *const captions[3] = {"工程名称：", "地    区：", "建筑面积："};
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(tr(QString::fromUtf8(captions[i])), contents);
        label->setObjectName(m_spec.labelObjects[i]);
        label->setFixedWidth(228);
        label->setFont(QFont(QStringLiteral("宋体")));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        rows->addWidget(label, i, 0);
    }
    m_name = new QLineEdit(contents);
    m_name->setObjectName(QStringLiteral("lineEdit_GCMC"));
    m_name->setMinimumWidth(580);
    m_name->setFixedHeight(32);
    m_region = new QLineEdit(tr(m_spec.region), contents);
    m_region->setObjectName(QStringLiteral("lineEdit_DQ"));
    m_region->setReadOnly(true);
    m_region->setFixedHeight(32);
    m_region->setMaximumWidth(240);
    m_region->setStyleSheet(QLatin1String(kConfirmRegionSheet));
    m_area = new QLineEdit(contents);
    m_area->setObjectName(QStringLiteral("lineEdit_JZMJ"));
    m_area->setFixedHeight(32);
    m_area->setMaximumWidth(240);
    m_area->setPlaceholderText(tr(QStringLiteral("点击填写建筑面积")));
    // The validator only filters typing, and empty text gets past it as an unfinished entry.
    // areaAccepted() still decides whether the figure counts.
    if (m_spec.areaValidator)
        m_area->setValidator(new QDoubleValidator(m_area));
    for (QLineEdit *edit : {m_name, m_region, m_area}) {
        edit->setContextMenuPolicy(Qt::NoContextMenu);
        if (edit != m_region)
            edit->setStyleSheet(QLatin1String(kConfirmEditSheet));
    }
    rows->addWidget(m_name, 0, 1);
    rows->addWidget(m_region, 1, 1);
    auto *areaRow = new QHBoxLayout();
    areaRow->setSpacing(0);
    areaRow->addWidget(m_area);
    auto *unit = new QLabel(tr(QStringLiteral("m2")), contents);
    unit->setObjectName(QStringLiteral("lbldanwei"));
    unit->setStyleSheet(
        QStringLiteral("QLabel{margin-left:1px;margin-right:5px;font: 14px \"宋体\";color: rgb(102, 102, 102)}"));
    areaRow->addWidget(unit);
    areaRow->addStretch();
    rows->addLayout(areaRow, 2, 1);

    // Rows 0 to 2 hold the name, region and area; the rows of the spec follow from 3.
    int row = 3;
    for (const RowSpec &spec : m_spec.rows) {
        auto *label = new QLabel(tr(spec.labelText), contents);
        label->setObjectName(spec.labelObject);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (spec.wideLabel)
            label->setMinimumWidth(228);
        auto *box = new QComboBox(contents);
        box->setObjectName(spec.comboObject);
        takeWheelOnlyWithFocus(box);
        box->setFixedSize(240, 32);
        box->setEditable(false);
        if (spec.editSheet)
            box->setStyleSheet(QLatin1String(kConfirmEditSheet));
        if (!spec.catalogueQuery.isEmpty())
            box->setMaxVisibleItems(5);
        rows->addWidget(label, row, 0);
        rows->addWidget(box, row, 1, Qt::AlignLeft);
        // Label and box are added together, so one index serves m_rowLabels, m_combos and
        // m_spec.rows alike. connectTo(), loadCatalogues() and missingInput() depend on that.
        m_rowLabels << label;
        m_combos << box;
        ++row;
    }
    scroll->setWidget(contents);
    bodyLayout->addWidget(scroll);
    m_scroll = scroll;
    // The call holds this frame's address, so the frame must stay where it is and live as long as
    // the scroll area can be resized.
    scroll->installEventFilter(new BodyResizeWatch(scroll, [this] { refit(); }));
    return body;
}

// Says how many rows the body has to fit, and keeps the number for later resizes. Below 1, refit()
// leaves the layout alone.
void ConfirmFrame::fitRows(int rows)
{
    m_fitRows = rows;
    refit();
}

void ConfirmFrame::refit()
{
    const int n = m_fitRows;
    if (n < 1 || !m_scroll || !m_contents || m_spec.fixedBands)
        return;
    auto *outer = qobject_cast<QGridLayout *>(m_contents->layout());
    // The frame's look: 50 above the rows, 28 between them, 18 below; closer where the body is
    // lower than that, down to 16, 8 and 8.
    const int height = m_scroll->height();
    int top = 50, spacing = 28, bottom = 18;
    const int rowsHeight = 32 * n; // no figure summed: pixels
    // Takes five rows, 160 high: the full look needs 50 + 160 + 112 + 18 = 340. At a height of
    // 260, the room left is 260 - 16 - 8 - 160 = 76, so the gaps become 19 and all rows fit
    // exactly. At 200 the gaps would be 4, are held at 8, and the contents come to 216 and scroll.
    if (top + rowsHeight + spacing * (n - 1) + bottom > height) { // no figure summed: pixels
        top = 16;
        bottom = 8;
        const int room = height - top - bottom - rowsHeight; // no figure summed: pixels
        // A single row has no gaps, and the test keeps the division away from zero.
        spacing = n > 1 ? std::max(8, std::min(28, room / (n - 1))) : 28; // no figure summed: pixels
    }
    m_rows->setVerticalSpacing(spacing);
    if (outer)
        outer->setContentsMargins(0, top, 0, 0);
    // A fixed height also replaces the minimum of 400 set in buildBody(), which would otherwise
    // force scrolling in a low body.
    m_contents->setFixedHeight(top + rowsHeight + spacing * (n - 1) + bottom); // no figure summed: pixels
}

// The slots come as strings made by SLOT(), so the page must declare them as slots with matching
// arguments; a mismatch shows up only when the program runs.
void ConfirmFrame::connectTo(QWidget *page, const char *textSlot, const char *startSlot)
{
    if (!m_spec.onlyAreaEdit)
        QObject::connect(m_name, SIGNAL(textChanged(QString)), page, textSlot);
    QObject::connect(m_area, SIGNAL(textChanged(QString)), page, textSlot);
    if (!m_spec.onlyAreaEdit)
        QObject::connect(m_region, SIGNAL(textChanged(QString)), page, textSlot);
    QObject::connect(m_start, SIGNAL(clicked(bool)), page, startSlot);
    for (int i = 0; i < m_combos.size(); ++i) {
        // A plain list as the pop-up, so the sheet's list rules reach it; the box owns it.
        QComboBox *box = m_combos[i];
        box->setView(new QListView());
        for (const QString &item : m_spec.rows[i].items)
            box->addItem(item, QVariant());
    }
    // A non-empty recheckCombos limits the connection to the boxes it names, even when
    // combosRecheck is set. The fixed items are already in place here, so filling them does not
    // call the slot.
    if (m_spec.combosRecheck || !m_spec.recheckCombos.isEmpty())
        for (QComboBox *box : m_combos)
            if (m_spec.recheckCombos.isEmpty() || m_spec.recheckCombos.contains(box->objectName()))
                QObject::connect(box, SIGNAL(currentTextChanged(QString)), page, textSlot);
    // Adding items to an empty box makes the first one current, so the choice is taken back after
    // the filling. Boxes connected just above can call the page's text slot from here.
    if (m_spec.noCurrentItems)
        for (QComboBox *box : m_combos)
            box->setCurrentIndex(-1);
}

// The model is set first because loadProjectInfo() reads it. The look is updated explicitly at the
// end, since a field that receives the text it already had sends no signal. With a null project
// the model is null, and the name, region and area keep their texts.
void ConfirmFrame::setProject(YGZProject *project)
{
    m_project = project;
    m_model = project ? project->ygzModel() : KTBModel();
    loadProjectInfo();
    updateLook();
}

// Reads the model and project kept by setProject(), so it has to be called after it. Rows without
// a query keep their fixed items.
void ConfirmFrame::loadCatalogues()
{
    for (int i = 0; i < m_combos.size() && i < m_spec.rows.size(); ++i)
        if (!m_spec.rows[i].catalogueQuery.isEmpty())
            loadRatioCatalog(m_combos[i], m_model, m_project, m_spec.rows[i].catalogueQuery);
}

void ConfirmFrame::loadProjectInfo()
{
    // Where the spec supplies categories, the first row is the category row. It is refilled for
    // each project, and without a project the callback gets a null model.
    if (m_spec.categories && !m_combos.isEmpty()) {
        QComboBox *box = m_combos.first();
        box->clear();
        const QStringList items = m_spec.categories(m_project ? m_project->ygzModel() : KTBModel());
        // Hiding the row also changes the rules: missingInput() then no longer asks for a choice
        // there, and writeFacts() leaves out the facts tied to it.
        m_categoryShown = !(m_spec.hideEmptyCategory && items.isEmpty());
        box->setVisible(m_categoryShown);
        m_rowLabels.first()->setVisible(m_categoryShown);
        for (const QString &item : items)
            box->addItem(item, QVariant());
    }
    const KTBTable info = confirmTable(m_model, "ProjectInfo");
    if (info.isNull() || info.recordCount() < 1)
        return;
    const KTBRecord first = info.records(0);
    m_name->setText(first.asString(QStringLiteral("ProjectName")));
    m_region->setText(first.asString(QStringLiteral("Province")));
    // A stored area of 0 shows as "0", which areaAccepted() refuses, so the user has to enter a
    // figure before starting.
    m_area->setText(areaText(first.asFloat(QStringLiteral("FloorArea"))));
}

bool ConfirmFrame::checkInput() const { return missingInput(nullptr) == nullptr; }

// Returns the first field that needs attention, in the order of the page, or null when all is in
// place. The lines may be null, as in checkInput(), and are left untouched when nothing is
// missing.
QWidget *ConfirmFrame::missingInput(QStringList *lines) const
{
    const auto missing = [lines](QWidget *field, const QStringList &text) {
        if (lines)
            *lines = text;
        return field;
    };
    if (m_name->text().isEmpty())
        return missing(m_name, fillInLines(QStringLiteral("工程名称")));
    if (knameentry::tooLong(m_name->text()))
        return missing(m_name, nameTooLongLines(m_name->text()));
    if (!areaAccepted(m_area->text()))
        return missing(m_area, areaLines());
    for (const QString &object : m_spec.checkedCombos) {
        QComboBox *box = combo(object);
        // A name in checkedCombos without a box is passed over, and so is the category box while
        // it is hidden, as the user could not choose there. A box found means that m_combos is not
        // empty, so first() is valid.
        if (!box || (box == m_combos.first() && !m_categoryShown))
            continue;
        // An empty box has index -1 too, so a catalogue that failed to load is refused here and
        // not taken as a choice.
        if (box->currentIndex() == -1) {
            const int at = m_combos.indexOf(box);
            QString title = at >= 0 ? m_rowLabels.at(at)->text() : QString();
            // Makes a field name out of the label: "地    区：" would give "地区". Without the
            // full-width colon, indexOf gives -1 and left(-1) keeps the whole text.
            title = title.left(title.indexOf(QStringLiteral("："))).remove(QLatin1Char(' '));
            return missing(box, chooseLines(title));
        }
    }
    return nullptr;
}

void ConfirmFrame::updateLook()
{
    QStringList lines;
    if (!missingInput(&lines))
        lines.clear();
    showLook(lines);
}

// Changes only the looks: the button is never disabled, so a click on the grey one still reaches
// start(), which then tells the user what is missing and goes to the field.
void ConfirmFrame::showLook(const QStringList &missingLines)
{
    const bool ok = missingLines.isEmpty();
    m_start->setCursor(ok ? Qt::PointingHandCursor : Qt::ArrowCursor);
    m_start->setStyleSheet(QLatin1String(ok ? kEnabledSheet : kDisabledSheet));
    m_start->setToolTip(missingLines.join(QLatin1Char('\n')));
    // value(0) gives empty text for an empty list, where indexing would be out of range.
    m_missing->setText(missingLines.value(0));
    m_missing->setVisible(!ok);
}

QString ConfirmFrame::factValue(const FactSpec &fact) const
{
    switch (fact.source) {
    case Source::Name:
        return m_name->text();
    case Source::Region:
        return m_region->text();
    case Source::Area:
        return m_area->text();
    case Source::Combo:
        // A fact that names an unknown box is written with empty content, not left out.
        if (const QComboBox *box = combo(fact.comboObject))
            return box->currentText();
        return QString();
    }
    return QString();
}

// Adds one title and content record per fact, in the order of the spec. start() uses it for the
// project's model and for the regional one, and a null table means nothing is written.
void ConfirmFrame::writeFacts(const KTBTable &baseInfo) const
{
    if (baseInfo.isNull())
        return;
    for (const FactSpec &fact : m_spec.facts) {
        if (fact.onlyWhenCategoryShown && !m_categoryShown)
            continue;
        const KTBRecord record = baseInfo.newRecord();
        record.setAsString(QStringLiteral("title"), fact.caption);
        record.setAsString(QStringLiteral("Content"), factValue(fact));
        baseInfo.append(record);
    }
}

// Writes the name and area back to the record they were loaded from, the first of ProjectInfo. The
// region is read-only on the page and is not written. The area is parsed just as areaAccepted()
// does it, so the figure stored is the one that was checked.
void ConfirmFrame::writeProjectInfo() const
{
    const KTBTable info = confirmTable(m_model, "ProjectInfo");
    if (info.isNull() || info.recordCount() < 1)
        return;
    const KTBRecord first = info.records(0);
    first.setAsString(QStringLiteral("ProjectName"), m_name->text());
    // Stored as the figure typed, the double nearest its digits: 4000.0001 computes as 4000.0001.
    first.setAsFloat(QStringLiteral("FloorArea"), m_area->text().trimmed().toDouble());
}

void ConfirmFrame::writeRateFiles() const
{
    if (!m_project)
        return;
    const KTBTable tradeRate = confirmTable(regionalModel(), "TradeRate");
    for (const RateFileSpec &file : m_spec.rateFiles) {
        QString query = file.query;
        // The text of the marked box replaces %1 in the query, without padding; an unknown box
        // puts in empty text. A query without a marker box skips arg() and is run exactly as the
        // spec has it.
        if (!file.markerCombo.isEmpty())
            query = query.arg(combo(file.markerCombo) ? combo(file.markerCombo)->currentText() : QString(), 0,
                              QLatin1Char(' '));
        appendRateFileRows(m_project->provinceConfigFolder(), file.file, query, tradeRate);
    }
}

// Checks the input again whatever the button looks like. On false, the user has been told and none
// of the steps has run. True means that the steps were run, not that each found something to
// write: a null table or a missing rate file passes silently.
bool ConfirmFrame::start()
{
    QStringList lines;
    if (QWidget *field = missingInput(&lines)) {
        tellMissingInput(field, lines);
        return false;
    }
    doUserBehavior(QStringLiteral("startYGZCompare"), QString());
    // The spec sets the order, so a step that reads what another writes has to stand after it. The
    // Custom and Ratios steps call functions that may be unset, and are then skipped.
    for (Step step : m_spec.steps) {
        switch (step) {
        case Step::RateFiles:
            writeRateFiles();
            break;
        case Step::Facts:
            writeFacts(confirmTable(m_model, "BaseInfo"));
            break;
        case Step::RegionalFacts:
            writeFacts(confirmTable(regionalModel(), "BaseInfo"));
            break;
        case Step::ProjectInfo:
            writeProjectInfo();
            break;
        case Step::Custom:
            if (m_custom)
                m_custom();
            break;
        case Step::Ratios:
            if (m_ratios)
                m_ratios();
            break;
        }
    }
    return true;
}

} // namespace ygzconfirm
