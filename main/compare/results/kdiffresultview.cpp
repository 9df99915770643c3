/*
 * Builds the page in code, with a title bar over a navigation column and a client area, and
 * switches the client area between three result pages. The constructor relies on setupForm having
 * made the client area and the navigation items before it adds pages and copies styles. An index
 * from 0 to 2 means the same page in the texts, the event names, the item arrays and the outer
 * stack. The second page is itself a stack of a list and its detail, switched by
 * slot_onFBFXChange. One data source pointer goes to the pages and is kept for the export.
 */
#include "kdiffresultview.h"

#include "kdiffdialogs.h"
#include "kdiffexceldatasource.h"
#include "kdiffresultcommon.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxdetailview.h"
#include "kdiffresultfbfxview.h"
#include "kdiffresultkvqview.h"

#include "compare/kexportcompareresult.h"
#include "global/kglobalfuncs.h"
#include "kshellwindows.h"

#include <QDir>
#include <QFileInfo>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpacerItem>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// Entry i belongs to navigation item i and to page i of m_stack. Reordering it means reordering
// kEvents, the addWidget calls in the constructor and the pages array in eventFilter as well. The
// literals are narrow strings, so they are decoded with QString::fromUtf8 where they are used.
const char *const kItemTexts[3] = {"· 各单项工程指标对比", "· 分部分项指标对比", "· 主要工程量指标对比"};
const char *const kEvents[3] = {"diff_dxgc", "diff_fbfx", "diff_kvq"};
} // namespace

KDiffResultView::KDiffResultView(QWidget *parent)
    : QWidget(parent)
{
    // Called ahead of setupForm, whose style sheets refer to images under :/images.
    kdiffresult::initResources();
    setupForm();

    // Created without a parent; insertLayout below hands it to the client area's layout. The order
    // of the addWidget calls fixes the page indexes: 0 is m_dxgc, 1 is m_fbfxBox, 2 is m_kvq.
    m_stack = new QStackedLayout;
    m_dxgc = new KDiffResultDXGCView(m_client);
    m_stack->addWidget(m_dxgc);
    // The list and its detail share this one outer page, so opening the detail leaves the outer
    // index at 1 and the same navigation item highlighted.
    m_fbfxBox = new QWidget(m_client);
    m_fbfxBox->setObjectName(QStringLiteral("widgetFBFX"));
    auto *boxLayout = new QVBoxLayout(m_fbfxBox);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(0);
    m_fbfxStack = new QStackedLayout;
    m_fbfx = new KDiffResultFBFXView(m_fbfxBox);
    m_detail = new KDiffResultFBFXDetailView(m_fbfxBox);
    // Inner index 0 is the list and 1 the detail, the same numbers that slot_onFBFXChange takes as
    // its key.
    m_fbfxStack->addWidget(m_fbfx);
    m_fbfxStack->addWidget(m_detail);
    boxLayout->addLayout(m_fbfxStack);
    m_stack->addWidget(m_fbfxBox);
    m_kvq = new KDiffResultKVQView(m_client);
    m_stack->addWidget(m_kvq);
    // The column already holds two one-pixel lines from setupForm, so index 1 places the pages
    // between them, and stretch 1 gives them the spare height. The cast is needed because layout()
    // returns a QLayout, which has no insertLayout.
    static_cast<QBoxLayout *>(m_client->layout())->insertLayout(1, m_stack, 1);
    m_stack->setCurrentWidget(m_dxgc);

    connect(m_fbfx, &KDiffResultFBFXView::sig_tabChange, this, &KDiffResultView::slot_onFBFXChange);
    connect(m_detail, &KDiffResultFBFXDetailView::sig_tabChange, this, &KDiffResultView::slot_onFBFXChange);

    // The two labels fill their item, as its row has no margins or spacing and the text label
    // stretches, so watching them is enough to catch clicks on the item.
    for (int i = 0; i < 3; ++i) {
        m_icons[i]->installEventFilter(this);
        m_texts[i]->installEventFilter(this);
    }
    // setupForm styled item 0 as selected and the others as unselected, so these two serve as the
    // patterns for select. They must be read before the first selection change.
    m_selectedStyle = m_items[0]->styleSheet();
    m_unselectedStyle = m_items[1]->styleSheet();
    m_current = m_items[0];

    setMouseTracking(true);
    connect(m_export, &QPushButton::clicked, this, &KDiffResultView::slot_exportCompareResult);
}

KDiffResultView::~KDiffResultView() = default;

void KDiffResultView::setupForm()
{
    setObjectName(QStringLiteral("KDiffResultView"));
    resize(697, 555);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget"));
    bar->setFixedHeight(60);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("background-color: rgb(241,241,242);"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    auto gap = [bar] {
        auto *label = new QLabel(bar);
        label->setFixedWidth(20);
        return label;
    };
    barRow->addWidget(gap());
    auto *icon = new QLabel(bar);
    icon->setObjectName(QStringLiteral("lblIcon"));
    icon->setFixedSize(32, 32);
    icon->setStyleSheet(QStringLiteral("border-image:url(:/images/Resources/title_compare.png);"));
    barRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("指标横向对比"), bar);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setStyleSheet(QStringLiteral("font-family: \"微软雅黑\"; font-size: 18px; color: rgb(102, 102, 102);"));
    barRow->addWidget(title);
    // The expanding spacer takes the free width and so keeps the export button at the right edge.
    barRow->addItem(new QSpacerItem(333, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_export = new QPushButton(QStringLiteral("导出对比报表"), bar);
    m_export->setObjectName(QStringLiteral("pushButton"));
    m_export->setStyleSheet(QStringLiteral("height: 30px; width: 100px; border: none; font: 14px \"微软雅黑\"; color: white; "
                                           "border-image: url(:/images/Resources/diff-proj-cancel-button-blue.png);"));
    barRow->addWidget(m_export);
    barRow->addWidget(gap());
    outer->addWidget(bar);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("widgetLeft"));
    left->setFixedWidth(150);
    left->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the border on this widget; a bare declaration would be inherited by
    // the child widgets too.
    left->setStyleSheet(QStringLiteral("QWidget#widgetLeft { font: 12px \"微软雅黑\"; border-right: 1px solid rgb(230,233,236); }"));
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    auto *head = new QWidget(left);
    head->setObjectName(QStringLiteral("widgetLeftHead"));
    head->setFixedHeight(30);
    head->setAttribute(Qt::WA_StyledBackground);
    head->setStyleSheet(QStringLiteral("background-color: rgb(234,245,255);"));
    auto *headRow = new QHBoxLayout(head);
    // The left margin equals the 13 pixel width of the icon labels below, so the caption label
    // starts where the item texts start.
    headRow->setContentsMargins(13, 0, 0, 0);
    auto *caption = new QLabel(QStringLiteral("  指标与综合单价对比"), head);
    caption->setStyleSheet(QStringLiteral("color: rgb(102,102,102);"));
    caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    headRow->addWidget(caption);
    leftColumn->addWidget(head);
    auto *area = new QWidget(left);
    area->setObjectName(QStringLiteral("widgetItems"));
    area->setAttribute(Qt::WA_StyledBackground);
    area->setStyleSheet(QStringLiteral("QWidget#widgetItems { background-color: white; } QLabel { color: rgb(102,102,102); }"));
    auto *areaColumn = new QVBoxLayout(area);
    areaColumn->setContentsMargins(0, 0, 0, 0);
    areaColumn->setSpacing(0);
    // The QWidget rule also matches the labels, hence their transparent background. The white text
    // overrides the grey that widgetItems sets for its labels; the unselected sheet names no
    // colour, so the grey shows through again.
    const QString selected = QStringLiteral("QWidget { background-color: rgb(51,153,254); } "
                                            "QLabel { color: white; background: transparent; min-height: 30px; }");
    const QString unselected = QStringLiteral("QLabel { background: transparent; min-height: 30px; }");
    for (int i = 0; i < 3; ++i) {
        auto *item = new QWidget(area);
        item->setObjectName(QStringLiteral("widget_Item%1").arg(i + 1));
        item->setAttribute(Qt::WA_StyledBackground);
        item->setCursor(Qt::PointingHandCursor);
        item->setStyleSheet(i == 0 ? selected : unselected);
        auto *row = new QHBoxLayout(item);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        m_icons[i] = new QLabel(item);
        m_icons[i]->setObjectName(QStringLiteral("labelIcon%1").arg(i + 1));
        m_icons[i]->setFixedSize(13, 30);
        m_texts[i] = new QLabel(QString::fromUtf8(kItemTexts[i]), item);
        m_texts[i]->setObjectName(QStringLiteral("labelText%1").arg(i + 1));
        row->addWidget(m_icons[i]);
        row->addWidget(m_texts[i], 1);
        areaColumn->addWidget(item);
        m_items[i] = item;
    }
    areaColumn->addItem(new QSpacerItem(20, 178, QSizePolicy::Minimum, QSizePolicy::Expanding));
    leftColumn->addWidget(area, 1);
    body->addWidget(left);

    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("widgetClient"));
    m_client->setAttribute(Qt::WA_StyledBackground);
    m_client->setStyleSheet(QStringLiteral("QWidget#widgetClient { background-color: white; }"));
    auto *clientColumn = new QVBoxLayout(m_client);
    clientColumn->setContentsMargins(0, 0, 0, 0);
    clientColumn->setSpacing(0);
    // The constructor inserts the page stack at index 1, between these two lines, so adding or
    // removing a widget here moves the pages.
    for (int i = 0; i < 2; ++i) {
        auto *line = new QWidget(m_client);
        line->setFixedHeight(1);
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("border-top: 1px solid rgb(230,233,236);"));
        clientColumn->addWidget(line);
    }
    body->addWidget(m_client, 1);
    outer->addLayout(body, 1);
}

// Passes the same pointer to the four result views and keeps it for the export. The view never
// deletes the source, so it has to stay alive as long as it is used here.
void KDiffResultView::setDataSource(KDiffDataSource *source)
{
    m_source = source;
    m_dxgc->setDataSource(source);
    m_fbfx->setDataSource(source);
    m_detail->setDataSource(source);
    m_kvq->setDataSource(source);
}

// Fills the pages from the source given to setDataSource, so that call comes first. The page on
// show and the highlighted item stay as they are.
void KDiffResultView::refresh()
{
    m_dxgc->reload();
    m_fbfx->reloadTabs();
    m_detail->reloadTabs();
    m_kvq->refresh();
    doUserBehavior(QStringLiteral("diff_dxgc"), QString());
}

// Expects i from 0 to 2 and does no range check; its caller, eventFilter, passes a loop index
// within that range.
void KDiffResultView::select(int i)
{
    static_cast<QStackedLayout *>(m_stack)->setCurrentIndex(i);
    // The old item is reset before the new one is styled. When the current item is clicked again
    // both are the same widget, and the reverse order would leave it unselected.
    if (m_current)
        m_current->setStyleSheet(m_unselectedStyle);
    m_items[i]->setStyleSheet(m_selectedStyle);
    m_current = m_items[i];
    doUserBehavior(QString::fromUtf8(kEvents[i]), QString());
}

bool KDiffResultView::eventFilter(QObject *object, QEvent *event)
{
    // The type is tested before the cast, as only a mouse event may be read as QMouseEvent. Other
    // buttons do nothing.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        const QObject *pages[3] = {m_dxgc, m_fbfxBox, m_kvq};
        for (int i = 0; i < 3; ++i) {
            if (object == m_icons[i] || object == m_texts[i] || object == pages[i]) {
                select(i);
                break;
            }
        }
    }
    // The base implementation returns false, so the label still receives the click after the page
    // has changed.
    return QWidget::eventFilter(object, event);
}

// Switches the inner stack: 0 shows the list, 1 the detail, and other keys are ignored.
void KDiffResultView::slot_onFBFXChange(int key)
{
    if (key != 0 && key != 1)
        return;
    m_fbfxStack->setCurrentIndex(key);
    if (key == 1) {
        // The detail takes its trade and row from the list's present state. Both are set before
        // reloadTabs so that the reload works on the chosen row and not on the one shown before.
        m_detail->setTradeCode(m_fbfx->currentCode());
        m_detail->setCurrentRow(m_fbfx->detailRow());
        m_detail->reloadTabs();
    }
}

// Builds a workbook source from the current data, exports it and ends in one of three ways:
// silence when no file was chosen, a success message, or a failure message with the reason.
void KDiffResultView::slot_exportCompareResult()
{
    doUserBehavior(QStringLiteral("diff_export"), QString());
    auto *source = new KDiffExcelDatasource;
    source->setSource(m_source);
    // The workbook source is loaded before the exporter gets it, and it is deleted only after the
    // exporter is gone.
    source->reload();
    auto *exporter = new KExportCompareResult(this, true);
    exporter->setDatasource(source);
    const bool written = exporter->exportExcel();
    // Copies the path out while the exporter still exists; the messages below need it after the
    // delete.
    const QFileInfo path(exporter->lastPath());
    delete exporter;
    delete source;
    // No file chosen: nothing was exported and nothing is said.
    if (written && path.filePath().isEmpty())
        return;
    // A workbook that could not be written is no finished export: the box names it and says why;
    // a written one says where it went.
    KDiffQuestionDlg::inform(written ? QStringLiteral("导出完成!\n文件：%1\n位置：%2")
                                           .arg(path.fileName(), QDir::toNativeSeparators(path.absolutePath()))
                                     : QStringLiteral("导出失败!\n文件：%1\n原因：%2")
                                           .arg(path.fileName(), kshell::fileWriteReason(path.filePath())));
}
