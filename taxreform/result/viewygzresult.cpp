/*
 * Shows the result of a conversion as a banner with the project's name, an optional notice below
 * it, a column of five entries and the page belonging to the chosen entry. One index from 0 to 4
 * links the marker, the text and the page in the stack, so the three must keep the same order. The
 * constructor builds everything with placeholder texts; setProject then hands the project to the
 * five tabs and fills in the name and area. Clicks on the entries arrive through the event filter
 * and end in selectPage, which moves page and highlight together. The analysis tables and unit
 * amounts are taken from the tabs themselves.
 */
#include "viewygzresult.h"
#include "confirm/confirmframe.h"
#include "result/tabbkdk.h"
#include "result/tabgcxx.h"
#include "result/tabzjbf.h"
#include "result/tabzjhz.h"
#include "result/tabzjzc.h"
#include "result/ygzmodelreaders.h"
#include "kvncommon/kvnfiguretext.h"
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPixmap>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
const char kPlainStyle[] = "font: 12px \"微软雅黑\"; color: rgb(102, 102, 102);";
// Setting a style sheet replaces the previous one entirely, so the marked style repeats the font
// and colour of the plain one and adds just the background.
const char kMarkedStyle[] = "font: 12px \"微软雅黑\"; color: rgb(102, 102, 102); background-color: rgb(235, 245, 255);";
const char kMarker[] = ":/images/Resources/left-select.png";
const char kBlue[] = "background-color: rgb(60, 157, 246);";
} // namespace

// Holds plain pointers to widgets that are owned by their Qt parents. markers[i] and texts[i] form
// the entry for page i.
struct ViewYGZResult::Form {
    QLabel *markers[5] = {};
    QLabel *texts[5] = {};
    QLabel *label_Name = nullptr;
    QLabel *label_JZMJ = nullptr;
    QWidget *widget_Client = nullptr;
    QWidget *widget_Center = nullptr;
};

// Lays out a grid of two columns: banner and notice span both in rows 0 and 1, and row 2 holds the
// entries on the left and the pages on the right.
ViewYGZResult::ViewYGZResult(QWidget *parent)
    : QWidget(parent), m_ui(new Form)
{
    resize(732, 505);
    setWindowTitle(QStringLiteral("ViewYGZResult"));
    auto *grid = new QGridLayout(this);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *banner = new QWidget(this);
    banner->setObjectName(QStringLiteral("widget"));
    banner->setFixedHeight(97);
    banner->setStyleSheet(QString::fromUtf8(kBlue));
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setSpacing(0);
    bannerLayout->setContentsMargins(30, 0, 0, 0);
    auto *sign = new QLabel(banner);
    sign->setObjectName(QStringLiteral("label_5"));
    sign->setPixmap(QPixmap(QStringLiteral(":/images/Resources/ygz-result.jpg")));
    bannerLayout->addWidget(sign);
    auto *gap = new QLabel(banner);
    gap->setObjectName(QStringLiteral("label_6"));
    gap->setFixedWidth(16);
    bannerLayout->addWidget(gap);
    // Placeholder until setProject puts in the name from the model.
    m_ui->label_Name = new QLabel(QStringLiteral("单项工程"), banner);
    m_ui->label_Name->setObjectName(QStringLiteral("label_Name"));
    m_ui->label_Name->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255); font: 27px \"微软雅黑\";"));
    bannerLayout->addWidget(m_ui->label_Name);
    bannerLayout->addItem(new QSpacerItem(492, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addWidget(banner, 0, 0, 1, 2);

    // What the result lacks, under the banner for as long as the page shows it.
    m_lacking = new QLabel(this);
    m_lacking->setObjectName(QStringLiteral("lblLacking"));
    m_lacking->setWordWrap(true);
    // Plain text keeps the line breaks set by showLacking and shows characters such as <
    // literally; with automatic detection, a line that looked like markup would be rendered as
    // rich text.
    m_lacking->setTextFormat(Qt::PlainText);
    m_lacking->setStyleSheet(QStringLiteral("QLabel{font: 13px \"微软雅黑\"; color: rgb(160, 70, 0);"
                                            "background-color: rgb(255, 243, 224); border-bottom: 1px solid rgb(240, 180, 110);"
                                            "padding: 8px 30px;}"));
    // A hidden widget takes no space in the layout, so the pages sit directly under the banner
    // until there is something to show.
    m_lacking->hide();
    grid->addWidget(m_lacking, 1, 0, 1, 2);

    auto *tabColumn = new QWidget(this);
    tabColumn->setObjectName(QStringLiteral("widget_Tab"));
    tabColumn->setFixedWidth(180);
    auto *column = new QVBoxLayout(tabColumn);
    column->setSpacing(0);
    column->setContentsMargins(0, 1, 0, 0);
    auto *header = new QHBoxLayout;
    header->setSpacing(0);
    auto *strip = new QLabel(tabColumn);
    strip->setObjectName(QStringLiteral("label_2"));
    strip->setFixedWidth(20);
    strip->setStyleSheet(QString::fromUtf8(kBlue));
    header->addWidget(strip);
    auto *title = new QLabel(QStringLiteral("营改增指标"), tabColumn);
    title->setObjectName(QStringLiteral("label_8"));
    title->setFixedSize(160, 30);
    title->setStyleSheet(QStringLiteral("background-color: rgb(60, 157, 246); color: rgb(255, 255, 255); font: 12px \"微软雅黑\";"));
    header->addWidget(title);
    column->addLayout(header);
    // These three arrays run in page order and are indexed together with the stack. The object
    // names are ASCII and can be read as Latin-1, but the texts are Chinese and need fromUtf8.
    static const char *const markerNames[5] = {"label_1_gcxx", "label_3hz", "label_4zc", "label_5bf", "label_1_bkdk"};
    static const char *const textNames[5] = {"label_3_gcxx", "label_zjhz", "label_zjzc", "label_zjbf", "label_3_bkdk"};
    static const char *const texts[5] = {"·工程信息", "·造价汇总对比表", "·造价与费用组成增减分析表", "·造价变幅分析表",
                                         "·不可抵扣进项税分析表"};
    for (int i = 0; i < 5; ++i) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        auto *marker = new QLabel(tabColumn);
        marker->setObjectName(QLatin1String(markerNames[i]));
        // In the last row the text gets no fixed height, so the marker's height of 30 is what
        // keeps that row from becoming lower than the others.
        if (i == 0 || i == 4)
            marker->setFixedSize(13, 30);
        else
            marker->setFixedWidth(13);
        auto *text = new QLabel(QString::fromUtf8(texts[i]), tabColumn);
        text->setObjectName(QLatin1String(textNames[i]));
        if (i != 4)
            text->setFixedHeight(30);
        text->setStyleSheet(QString::fromUtf8(kPlainStyle));
        row->addWidget(marker);
        row->addWidget(text);
        column->addLayout(row);
        m_ui->markers[i] = marker;
        m_ui->texts[i] = text;
    }
    // Takes up the spare height, so the entries stay together at the top when the window grows.
    column->addItem(new QSpacerItem(20, 139, QSizePolicy::Minimum, QSizePolicy::Expanding));
    grid->addWidget(tabColumn, 2, 0);

    m_ui->widget_Client = new QWidget(this);
    m_ui->widget_Client->setObjectName(QStringLiteral("widget_Client"));
    auto *client = new QVBoxLayout(m_ui->widget_Client);
    client->setSpacing(0);
    client->setContentsMargins(1, 1, 0, 0);
    auto *bar = new QWidget(m_ui->widget_Client);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedHeight(30);
    bar->setStyleSheet(QStringLiteral("background-color: rgb(60, 157, 246); color: rgb(255, 255, 255);"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(0);
    barLayout->setContentsMargins(0, 0, 5, 0);
    barLayout->addItem(new QSpacerItem(412, 30, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *areaTitle = new QLabel(QStringLiteral("建筑面积："), bar);
    areaTitle->setStyleSheet(QStringLiteral("font: 12px \"微软雅黑\";"));
    barLayout->addWidget(areaTitle);
    // Also a placeholder, replaced in setProject.
    m_ui->label_JZMJ = new QLabel(QStringLiteral("10000m2"), bar);
    m_ui->label_JZMJ->setObjectName(QStringLiteral("label_JZMJ"));
    m_ui->label_JZMJ->setStyleSheet(QStringLiteral("font: 12px \"微软雅黑\";"));
    barLayout->addWidget(m_ui->label_JZMJ);
    client->addWidget(bar);
    m_ui->widget_Center = new QWidget(m_ui->widget_Client);
    m_ui->widget_Center->setObjectName(QStringLiteral("widget_Center"));
    m_ui->widget_Center->setStyleSheet(QStringLiteral("font: 12px \"微软雅黑\";"));
    // The stretch of 1 gives the pages all the height left under the 30 pixel bar.
    client->addWidget(m_ui->widget_Center, 1);
    grid->addWidget(m_ui->widget_Client, 2, 1);

    // The tabs start as children of widget_Client; setting the stack as the layout of
    // widget_Center moves them under that widget, which then owns them.
    m_zjhz = new TabZJHZ(m_ui->widget_Client);
    m_zjzc = new TabZJZC(m_ui->widget_Client);
    m_zjbf = new TabZJBF(m_ui->widget_Client);
    m_bkdk = new TabBKDK(m_ui->widget_Client);
    m_gcxx = new TabGCXX(m_ui->widget_Client);
    m_stack = new QStackedLayout;
    // The order of these calls, not the order of creation above, defines the page index: 0 is
    // m_gcxx, 1 m_zjhz, 2 m_zjzc, 3 m_zjbf and 4 m_bkdk. Reordering them would make an entry open
    // a page other than the one it names.
    m_stack->addWidget(m_gcxx);
    m_stack->addWidget(m_zjhz);
    m_stack->addWidget(m_zjzc);
    m_stack->addWidget(m_zjbf);
    m_stack->addWidget(m_bkdk);
    m_ui->widget_Center->setLayout(m_stack);
    // Puts page 0 into the state selectPage(0) would give; the other entries were already created
    // plain.
    m_stack->setCurrentIndex(0);
    m_ui->markers[0]->setPixmap(QPixmap(QString::fromUtf8(kMarker)));
    m_ui->texts[0]->setStyleSheet(QString::fromUtf8(kMarkedStyle));

    // QLabel has no clicked signal, so presses on the entries are caught by this filter.
    for (QLabel *text : m_ui->texts)
        text->installEventFilter(this);
    m_ui->markers[0]->installEventFilter(this);
}

ViewYGZResult::~ViewYGZResult()
{
    // Frees only the struct of pointers; the widgets themselves are deleted by Qt as children of
    // this widget.
    delete m_ui;
}

// Needs a non-null project, since its model and province are read directly. The base class and the
// tabs receive it before the header is filled.
void ViewYGZResult::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_gcxx->setProject(project);
    m_zjhz->setProject(project);
    m_zjzc->setProject(project);
    m_zjbf->setProject(project);
    m_bkdk->setProject(project);
    // readProjectInfo leaves its outputs untouched when there is no project record, so these start
    // values are what the header then shows: an empty name and an area of 0.
    double area = 0;
    QString name;
    QString province;
    KTBModel model = project->ygzModel();
    readProjectInfo(model, area, name, province);
    m_ui->label_Name->setText(name);
    // The area as the confirmation page shows and stores it: 1234567.125 whole.
    m_ui->label_JZMJ->setText(ygzconfirm::areaText(area) + QStringLiteral("m2"));
    // For these provinces the last entry is hidden. The check uses the project's own province, not
    // the one read from the model, and page 4 stays in the stack so that the indexes do not shift.
    static const QStringList withoutInputTax{QStringLiteral("重庆"), QStringLiteral("辽宁"), QStringLiteral("河北"),
                                             QStringLiteral("山西")};
    if (withoutInputTax.contains(project->province())) {
        m_ui->markers[4]->hide();
        m_ui->texts[4]->hide();
    }
    // Page 0 is the one open after construction, so hiding its entry has to go with a move to page
    // 1; otherwise the page on view would have no entry in the column.
    if (name == QStringLiteral("河北某办公楼")) {
        m_ui->texts[0]->hide();
        m_ui->markers[0]->hide();
        selectPage(1);
    }
    // Changes only the caption of the last entry; its index and its page stay the same.
    if (project->provinceIndex() == 12)
        m_ui->texts[4]->setText(QStringLiteral("·甲供材料除税分析表"));
}

// Shows one line of text per item. An empty list clears the notice and hides it again, so the
// method can be called after each change.
void ViewYGZResult::showLacking(const QStringList &lines)
{
    m_lacking->setText(lines.join(QLatin1Char('\n')));
    m_lacking->setVisible(!lines.isEmpty());
}

QLabel *ViewYGZResult::lackingLabel() const { return m_lacking; }

// Clears all five entries before marking one, so the previous selection need not be remembered. An
// index outside 0 to 4 leaves no entry marked.
void ViewYGZResult::selectPage(int index)
{
    m_stack->setCurrentIndex(index);
    for (int i = 0; i < 5; ++i) {
        // An empty pixmap removes the arrow, while the fixed width of 13 keeps the texts from
        // moving sideways.
        m_ui->markers[i]->setPixmap(QPixmap());
        m_ui->texts[i]->setStyleSheet(QString::fromUtf8(kPlainStyle));
    }
    if (index >= 0 && index < 5) {
        m_ui->markers[index]->setPixmap(QPixmap(QString::fromUtf8(kMarker)));
        m_ui->texts[index]->setStyleSheet(QString::fromUtf8(kMarkedStyle));
    }
}

// A press of any mouse button on an entry's text selects its page. The event is not consumed: it
// goes on to the base class and then to the label as usual.
bool ViewYGZResult::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 5; ++i)
            if (watched == m_ui->texts[i])
                selectPage(i);
    }
    return QWidget::eventFilter(watched, event);
}

// Collects the tables of four tabs whichever page is open, and also when the last entry is hidden.
// The array has no keys, so its order is what tells the tables apart. The project information page
// is not included.
void ViewYGZResult::writeAnalysisTables(QJsonObject &json)
{
    QJsonObject zjhz, zjzc, zjbf, bkdk;
    m_zjhz->toJson(zjhz);
    m_zjzc->toJson(zjzc);
    m_zjbf->toJson(zjbf);
    m_bkdk->toJson(bkdk);
    json.insert(QStringLiteral("analysisTables"), QJsonArray{zjhz, zjzc, zjbf, bkdk});
}

// Passes on the figures of the summary tab; both arguments are outputs.
void ViewYGZResult::getUnitAmount(double &yys, double &zzs) const
{
    m_zjhz->getUnitAmount(yys, zzs);
}

int ViewYGZResult::currentPage() const { return m_stack->currentIndex(); }
// The index is not checked here or in textLabel; callers must keep it between 0 and 4.
QLabel *ViewYGZResult::markerLabel(int index) const { return m_ui->markers[index]; }
QLabel *ViewYGZResult::textLabel(int index) const { return m_ui->texts[index]; }
QLabel *ViewYGZResult::nameLabel() const { return m_ui->label_Name; }
QLabel *ViewYGZResult::areaLabel() const { return m_ui->label_JZMJ; }
